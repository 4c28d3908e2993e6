/*
 * Keeps one off-screen GL context for the process and the frame buffer that tests draw into, and
 * reads the drawn pixels back. GLTest::SetUp makes the context current, asks HeadlessGL for a
 * target and returns GL to its defaults before each test. The engine has its own record of GL
 * state, so code here that goes around the engine resets that record afterwards.
 */
#include "support/HeadlessGL.h"

#include "support/SurfacelessGL.h"

#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCapture.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"

#include <ostream>

namespace TestSupport {

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

HeadlessGL& HeadlessGL::instance()
{
    // Built on the first call and never again, so a context that could not be made is not retried:
    // ok() stays false and each GLTest fails with the stored error.
    static HeadlessGL gl;
    return gl;
}

HeadlessGL::HeadlessGL()
{
    mOk = makeSurfacelessGLContextCurrent(mError);
}

void HeadlessGL::useTarget(int width, int height)
{
    if (!mOk)
        return;
    // A target of the same size is kept, along with its old contents; clearing it is left to
    // SetUp.
    if (width != mWidth || height != mHeight || mFramebuffer == 0) {
        if (mFramebuffer)
            Torvane::OES::glDeleteFramebuffersOES(1, &mFramebuffer);
        if (mColorTexture)
            glDeleteTextures(1, &mColorTexture);
        if (mDepthBuffer)
            Torvane::OES::glDeleteRenderbuffersOES(1, &mDepthBuffer);
        glGenTextures(1, &mColorTexture);
        glBindTexture(GL_TEXTURE_2D, mColorTexture);
        // Only level 0 is allocated, while GL's default minifying filter expects mipmaps, so a
        // filter that needs none is set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        Torvane::OES::glGenFramebuffersOES(1, &mFramebuffer);
        Torvane::OES::glBindFramebufferOES(GL_FRAMEBUFFER_OES, mFramebuffer);
        Torvane::OES::glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                                mColorTexture, 0);
        // The level draws its layers with the depth test, which needs a depth buffer to test against.
        Torvane::OES::glGenRenderbuffersOES(1, &mDepthBuffer);
        Torvane::OES::glBindRenderbufferOES(GL_RENDERBUFFER_OES, mDepthBuffer);
        Torvane::OES::glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT24_OES, width, height);
        Torvane::OES::glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                                   mDepthBuffer);
        Torvane::OES::glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
        mWidth = width;
        mHeight = height;
    }
    // Done for a kept target too, since the previous test may have left another frame buffer or
    // viewport in place.
    Torvane::OES::glBindFramebufferOES(GL_FRAMEBUFFER_OES, mFramebuffer);
    glViewport(0, 0, width, height);
}

std::vector<uint8_t> HeadlessGL::readAll() const
{
    return Torvane::ScreenCapture::readPixels(0, 0, mWidth, mHeight);
}

// GL counts rows from the bottom, so in a target 64 high y = 0 reads row 63. The read comes from
// whichever frame buffer is bound, and x and y must lie inside the target.
Pixel HeadlessGL::pixel(int x, int y) const
{
    uint8_t rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, mHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

bool HeadlessGL::savePNG(const std::string& path) const
{
    return Torvane::ScreenCapture::writePNG(path, mWidth, mHeight, readAll());
}

void GLTest::SetUp()
{
    HeadlessGL& context = HeadlessGL::instance();
    ASSERT_TRUE(context.ok()) << context.error();
    // A test that opened a window made the window's context current.
    ASSERT_TRUE(keepSurfacelessGLContextCurrent()) << "the headless context was lost";
    // GL keeps an error until someone asks for it: one a previous test
    // caused and never asked for would be reported to the first test here
    // that checks its own drawing. A context holds a few flags at most.
    for (int flag = 0; flag < 8 && glGetError() != GL_NO_ERROR; ++flag) {
    }
    context.useTarget(targetWidth(), targetHeight());
    // Checked before anything is drawn, because drawing into an incomplete frame buffer only
    // raises a GL error.
    ASSERT_EQ(Torvane::OES::glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    // Every test starts from GL's defaults, whatever the previous test left.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        // Unit 0 comes last in the list, so it is the active one when the loop ends.
        glActiveTexture(unit);
        glClientActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(1, 1, 1, 1);
    // The raw GL calls above bypass the engine, whose record would otherwise still describe the
    // previous test's state.
    Torvane::GraphicsGL::resetState();
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    // glClear obeys the depth and colour masks, so both are opened before it. The scissor test,
    // which would limit it too, is already off.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLTest::useScreenProjection()
{
    Torvane::GraphicsGL::resetState();
    // Bound and sized through the engine, so that its freshly reset record agrees with GL.
    Torvane::GraphicsGL::bindFramebuffer(static_cast<int>(gl().framebuffer()));
    Torvane::GraphicsGL::setViewport(0, 0, targetWidth(), targetHeight());
    // Set ahead of the projection, which is meant for a screen of this size. The value stays after
    // the call, so a fixture that needs another size must restore it.
    Torvane::ScreenCoord::sScreenSize =
        Torvane::Vector2(static_cast<float>(targetWidth()), static_cast<float>(targetHeight()));
    Torvane::SpriteBatch::setDefaultProjectionMatrix();
    Torvane::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace TestSupport

namespace TestSupport {

NoFramebufferObjects::NoFramebufferObjects() : mHad(Torvane::GraphicsGL::getExtensions().hasRenderToTexture)
{
    Torvane::GraphicsGL::getExtensions().hasRenderToTexture = false;
}

NoFramebufferObjects::~NoFramebufferObjects()
{
    // Puts back the saved value instead of true, so nested objects and contexts without the
    // extension end up as they were.
    Torvane::GraphicsGL::getExtensions().hasRenderToTexture = mHad;
    // Binds were skipped meanwhile, so the state record may not match GL.
    Torvane::GraphicsGL::resetState();
}

} // namespace TestSupport
