/*
 * Exercises a render target against a GL context: its size, formats, saved state, sampling
 * settings, use as a sprite texture, and destruction. Binding a target redirects drawing into its
 * frame buffer, and unbinding puts back the frame buffer, viewport and matrices from before, so
 * the two calls normally come in pairs. The fixture first tells GraphicsGL about the test
 * surface's frame buffer and viewport, which are the values a target later restores. Small helpers
 * ask GL itself for the current state. The last test takes frame buffer support away and puts it
 * back.
 */
#include "FontTestSupport.h"

#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/RenderTexture2D.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using Torvane::GraphicsGL;
using Torvane::RenderTexture2D;
using Torvane::SharedPtr;
using Torvane::Texture;
using Torvane::Vector2;
using TestSupport::Pixel;

std::array<GLfloat, 16> currentMatrix(GLenum which)
{
    // glGet writes nothing when it fails, so the zeros give a defined result.
    std::array<GLfloat, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

GLint currentInteger(GLenum which)
{
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

GLint textureParameter(GLuint texture, GLenum parameter)
{
    // Goes through GraphicsGL so that its record of the bound texture stays right; the texture is
    // left bound afterwards.
    GraphicsGL::bindTexture(texture);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

class RenderTextureGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        GraphicsGL::resetState();
        GraphicsGL::bindFramebuffer(static_cast<int>(gl().framebuffer()));
        GraphicsGL::setViewport(0, 0, targetWidth(), targetHeight());
    }

    // A GL error stays recorded until it is read, so this one check catches an error left by the
    // test body.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    TestSupport::QuietLogger mQuiet;
};

TEST_F(RenderTextureGLTest, SizeRoundsUpToPowersOfTwo)
{
    struct Case {
        unsigned width, height;
        uint32_t glWidth, glHeight;
        Vector2 maxUV;
    };
    const Case cases[] = {
        {300, 200, 512, 256, {0.5859375f, 0.78125f}},
        {64, 64, 64, 64, {1.0f, 1.0f}},
        {1, 3, 1, 4, {1.0f, 0.75f}},
    };
    // The allocated side is the next power of two and maxUV is the requested part of it: 300 / 512
    // = 0.5859375, 200 / 256 = 0.78125, 3 / 4 = 0.75. 64 and 1 are powers of two and stay as they
    // are.
    for (const Case& c : cases) {
        RenderTexture2D target(c.width, c.height, RenderTexture2D::BF_RGBA8888);
        EXPECT_EQ(target.width_, c.glWidth);
        EXPECT_EQ(target.height_, c.glHeight);
        EXPECT_EQ(target.maxUV_, c.maxUV);
        EXPECT_EQ(target.minUV_, Vector2(0, 0));
        EXPECT_EQ(target.contentSize_, Vector2(static_cast<float>(c.width), static_cast<float>(c.height)));
        EXPECT_EQ(target.textureType_, Torvane::TT_RENDER_TEXTURE);
        EXPECT_EQ(target.getFileName(), "Render_To_Texture2D");
    }
    // Making one leaves the frame buffer that was bound.
    EXPECT_EQ(currentInteger(GL_FRAMEBUFFER_BINDING_OES), static_cast<GLint>(gl().framebuffer()));
}

TEST_F(RenderTextureGLTest, EveryFormatEndsUpWithACompleteFrameBuffer)
{
    // 16-bit targets may be refused by the driver; they then fall back to 8888.
    for (RenderTexture2D::BufferFormat format :
         {RenderTexture2D::BF_RGBA4444, RenderTexture2D::BF_RGBA5551, RenderTexture2D::BF_RGB565,
          RenderTexture2D::BF_RGBA8888, static_cast<RenderTexture2D::BufferFormat>(9)}) {
        RenderTexture2D target(16, 16, format);
        // The completeness check and glReadPixels both act on the bound frame buffer, so they have
        // to run between bind and unbind.
        target.bind();
        EXPECT_EQ(Torvane::OES::glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES))
            << "format " << format;
        // A new target starts cleared to black (transparent where it has alpha).
        Pixel p{1, 1, 1, 1};
        glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        // Alpha is left out because it depends on the format: RGB565 has none and reads back as
        // opaque. The start value of 1 in p would show a read that did nothing.
        EXPECT_EQ(p.r + p.g + p.b, 0) << "format " << format;
        target.unbind();
    }
}

TEST_F(RenderTextureGLTest, BindAndUnbindRestoreFrameBufferViewportAndMatrices)
{
    RenderTexture2D target(32, 32, RenderTexture2D::BF_RGBA8888);
    GraphicsGL::setViewport(4, 5, 50, 40);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 64, 64, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 0);
    const auto projection = currentMatrix(GL_PROJECTION_MATRIX);
    const auto modelview = currentMatrix(GL_MODELVIEW_MATRIX);

    target.bind();
    EXPECT_EQ(currentInteger(GL_FRAMEBUFFER_BINDING_OES), static_cast<GLint>(target.framebuffer_));
    // Overwrites the viewport and both matrices while the target is bound, so that the old values
    // found below can come only from unbind.
    GraphicsGL::setViewport(0, 0, 32, 32);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    target.unbind();

    EXPECT_EQ(currentInteger(GL_FRAMEBUFFER_BINDING_OES), static_cast<GLint>(gl().framebuffer()));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 4);
    EXPECT_EQ(viewport[1], 5);
    EXPECT_EQ(viewport[2], 50);
    EXPECT_EQ(viewport[3], 40);
    EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), modelview);
    // The matrix mode is not put back: it was GL_MODELVIEW both before bind and before unbind.
    // Code that goes on with matrix calls after unbind has to select its mode first.
    EXPECT_EQ(currentInteger(GL_MATRIX_MODE), GL_PROJECTION);
}

TEST_F(RenderTextureGLTest, SettingsDecideFiltersAndWrapping)
{
    RenderTexture2D plain(16, 16, RenderTexture2D::BF_RGBA8888);
    EXPECT_EQ(textureParameter(plain.name_, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(plain.name_, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(plain.name_, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(plain.name_, GL_TEXTURE_WRAP_T), GL_REPEAT);

    Torvane::TextureSettings settings;
    settings.minFilter = GL_NEAREST;
    settings.magFilter = GL_NEAREST;
    // The two directions get different modes so that an exchange of S and T would be noticed.
    settings.wrapU = GL_CLAMP_TO_EDGE;
    settings.wrapV = GL_REPEAT;
    RenderTexture2D set(16, 16, settings, RenderTexture2D::BF_RGBA8888);
    EXPECT_EQ(textureParameter(set.name_, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(set.name_, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(set.name_, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(set.name_, GL_TEXTURE_WRAP_T), GL_REPEAT);
}

TEST_F(RenderTextureGLTest, DrawnIntoThenDrawnFrom)
{
    SharedPtr<RenderTexture2D> target(new RenderTexture2D(32, 32, RenderTexture2D::BF_RGBA8888));
    target->bind();
    GraphicsGL::setViewport(0, 0, 32, 32);
    // The size has to be set before the projection that is built from it, and it must match the
    // target, or the quad would not cover exactly the left half.
    Torvane::ScreenCoord::sScreenSize = Vector2(32, 32);
    Torvane::SpriteBatch::setDefaultProjectionMatrix();
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Torvane::SpriteBatch batch;
    batch.start();
    // Covers x 0 to 16 over the full height, so the probes at x = 4 and x = 28 do not depend on
    // which way up the rows are read.
    batch.drawQuadColored(Vector2(8, 16), 0, Vector2(16, 32), Torvane::Color(255, 0, 0, 255)); // left half
    batch.flush();

    Pixel inside{}, outside{};
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &inside);
    glReadPixels(28, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &outside);
    EXPECT_EQ(inside, (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(outside, (Pixel{0, 0, 0, 0}));
    target->unbind();

    // The texture on screen: its left half red, its right half untouched.
    Torvane::ScreenCoord::sScreenSize = Vector2(64, 64);
    Torvane::SpriteBatch::setDefaultProjectionMatrix();
    batch.start();
    batch.drawQuad(Torvane::static_pointer_cast<Texture>(target), Vector2(32, 32), 0, Vector2(64, 64),
                   Torvane::Color::White, Torvane::VCBM_MODULATE);
    batch.flush();
    // Drawn at twice the size, target x 4 and 28 appear at 8 and 56. The right half has alpha 0,
    // so blending leaves the screen colour there.
    EXPECT_EQ(gl().pixel(8, 32), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(gl().pixel(56, 32), (Pixel{0, 0, 0, 0}));
}

TEST_F(RenderTextureGLTest, DestructionDeletesItsObjectsUnlessInvalidated)
{
    GLuint texture = 0, framebuffer = 0;
    {
        RenderTexture2D target(16, 16, RenderTexture2D::BF_RGBA8888);
        texture = target.name_;
        framebuffer = target.framebuffer_;
        // Invalidating forgets the names without deleting the objects, so the copies taken above
        // are needed to delete them by hand afterwards.
        target.invalidate();
        EXPECT_EQ(target.name_, Torvane::NO_TEXTURE);
        EXPECT_EQ(target.framebuffer_, 0u);
    }
    EXPECT_TRUE(glIsTexture(texture)); // a lost context's names are not ours to delete
    glDeleteTextures(1, &texture);
    Torvane::OES::glDeleteFramebuffersOES(1, &framebuffer);
    GraphicsGL::clearTextureBindings();

    {
        RenderTexture2D target(16, 16, RenderTexture2D::BF_RGBA8888);
        texture = target.name_;
        target.bind(); // destroyed while bound: GL falls back to the default frame buffer
    }
    EXPECT_FALSE(glIsTexture(texture));
    // GL falls back to frame buffer 0 when the bound one is deleted, and GraphicsGL's record has
    // to follow, or it would name a frame buffer that is gone.
    EXPECT_EQ(GraphicsGL::getState().framebuffer, 0);
    EXPECT_EQ(currentInteger(GL_FRAMEBUFFER_BINDING_OES), 0);
}

// A context without frame buffer objects (extension not listed, or an entry
// point the loader could not find): targets are refused and logged, every
// call on them is harmless, and nothing reaches the missing functions.
TEST_F(RenderTextureGLTest, WithoutFrameBufferObjectsTargetsAreRefusedCleanly)
{
    const struct {
        const char* name;
        bool unlisted;
        bool entryPointMissing;
    } cases[] = {{"extension not listed", true, false}, {"entry point not found", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GLint bound = currentInteger(GL_FRAMEBUFFER_BINDING_OES);
        const auto projection = currentMatrix(GL_PROJECTION_MATRIX);
        std::unique_ptr<TestSupport::NoFramebufferObjects> unlisted;
        if (c.unlisted)
            unlisted.reset(new TestSupport::NoFramebufferObjects());
        // The entry point is a global function pointer, so it is saved here and restored below;
        // otherwise the null would carry over into later tests.
        const auto generate = Torvane::OES::glGenFramebuffersOES;
        if (c.entryPointMissing)
            Torvane::OES::glGenFramebuffersOES = nullptr;
        EXPECT_FALSE(GraphicsGL::hasFramebufferObjects());

        testing::internal::CaptureStderr();
        {
            // The inner scope makes the destructor run while support is still missing, so
            // construction, bind, unbind and destruction are covered alike.
            RenderTexture2D target(300, 200, Torvane::TextureSettings(), RenderTexture2D::BF_RGBA8888);
            EXPECT_FALSE(target.isValid());
            EXPECT_EQ(target.name_, Torvane::NO_TEXTURE);
            target.bind();
            glMatrixMode(GL_PROJECTION);
            target.unbind();
            GraphicsGL::bindFramebuffer(0);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        Torvane::OES::glGenFramebuffersOES = generate;
        unlisted.reset();

        EXPECT_NE(log.find("ERROR:RenderTexture2D: no frame buffer objects"), std::string::npos) << log;
        // The bindFramebuffer(0) above must not reach GL either: the binding is still the one read
        // at the start of the case.
        EXPECT_EQ(currentInteger(GL_FRAMEBUFFER_BINDING_OES), bound);
        EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Support is back once both changes are undone, so the answer cannot be one kept from the
    // calls in the loop.
    EXPECT_TRUE(GraphicsGL::hasFramebufferObjects());
    EXPECT_TRUE(RenderTexture2D(8, 8, RenderTexture2D::BF_RGBA8888).isValid());
}

} // namespace
