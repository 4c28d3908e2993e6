#pragma once

#include "Graphics/GLHeaders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& out, const Pixel& p);

// One OpenGL ES 1.1 context for the whole test process, on Mesa's surfaceless
// EGL platform (no display needed), rendering into a frame buffer object.
class HeadlessGL {
public:
    static HeadlessGL& instance();

    bool ok() const { return mOk; }
    const std::string& error() const { return mError; }

    // (Re)creates the colour target and its depth buffer at this size, binds
    // it and sets the viewport.
    void useTarget(int width, int height);
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    GLuint framebuffer() const { return mFramebuffer; }

    // Pixel in window coordinates with y pointing down (row 0 is the top).
    Pixel pixel(int x, int y) const;
    std::vector<uint8_t> readAll() const;
    bool savePNG(const std::string& path) const;

private:
    HeadlessGL();
    bool mOk = false;
    std::string mError;
    GLuint mFramebuffer = 0;
    GLuint mColorTexture = 0;
    GLuint mDepthBuffer = 0;
    int mWidth = 0;
    int mHeight = 0;
};

// Base fixture of `gl` tests: a fresh target of the given size, cleared to
// transparent black, identity matrices. Skips nothing: a missing context fails.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    virtual int targetWidth() const { return 64; }
    virtual int targetHeight() const { return 64; }
    HeadlessGL& gl() { return HeadlessGL::instance(); }

    // For drawing through the engine: its GL state record matched to the
    // target again, the screen the target's size under the screen projection
    // (y down, origin top-left), ordinary alpha blending.
    void useScreenProjection();
};

// While it lives the engine believes the context lacks frame buffer objects,
// as a driver without the extension would report it.
class NoFramebufferObjects {
public:
    NoFramebufferObjects();
    ~NoFramebufferObjects();
    NoFramebufferObjects(const NoFramebufferObjects&) = delete;
    NoFramebufferObjects& operator=(const NoFramebufferObjects&) = delete;

private:
    bool mHad;
};

} // namespace TestSupport
