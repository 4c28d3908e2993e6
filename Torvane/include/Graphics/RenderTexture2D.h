#pragma once

#include "Graphics/Textures/Texture.h"

#include <cstdint>

namespace Torvane {

// A texture that is drawn into: a colour texture attached to its own OES frame
// buffer object. Bind, draw, unbind, then draw it like any other texture. It
// never passes through the texture manager, and nothing recreates it after
// the GL context is lost.
class RenderTexture2D : public Texture {
public:
    enum BufferFormat : uint32_t {
        BF_RGBA4444 = 0,
        BF_RGBA5551 = 1,
        BF_RGB565 = 2,
        BF_RGBA8888 = 3,
    };

    // Needs a current GL context. The first form applies the settings'
    // filters and wrap modes; the second keeps linear filters and GL's
    // default wrap mode.
    RenderTexture2D(unsigned int width, unsigned int height, TextureSettings settings, BufferFormat format);
    RenderTexture2D(unsigned int width, unsigned int height, BufferFormat format);
    ~RenderTexture2D() override;

    // Without frame buffer objects nothing is created: the failure is logged
    // and isValid() stays false.
    void initWithSize(unsigned int width, unsigned int height, BufferFormat format);

    // False when the GL objects could not be made (no frame buffer objects)
    // or were forgotten with the context: callers then draw without it.
    bool isValid() const { return framebuffer_ != 0; }

    // Makes this the render target, remembering the frame buffer, viewport
    // and both matrices it replaces; unbind() restores them (matrix mode left
    // at GL_PROJECTION). Pairs must not nest. Both do nothing when not valid.
    void bind();
    void unbind();

    // Forgets the GL objects without GL calls (the context is gone).
    void invalidate() override;
    void clearGlMem() override;

    uint32_t framebuffer_;
    uint32_t savedFramebuffer_;
    int32_t savedViewport_[4];
    float savedModelview_[16];
    float savedProjection_[16];

protected:
    void _applySettings() override;
};

// One debug line with every load setting.
void debugLog(const TextureSettings& settings);

} // namespace Torvane
