/*
 * Draws through SpriteBatch into a headless GL target and reads pixels back, so the checks cover
 * projection, blending and draw order as they end up on screen. The tests share one path: start(),
 * draw calls, flush(), then a look at the target or at the batch's state. The base fixture sets
 * the screen projection, builds small textures by hand and remembers their names; its TearDown
 * deletes them and fails the test if GL recorded an error. A second fixture enlarges the target,
 * loads a shipped font through the managers and compares the drawn text with a version composited
 * on the CPU.
 */
#include "FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Texture;
using Torvane::Vector2;
using TestSupport::Pixel;

// What a probe expects where nothing was drawn. It relies on the target starting out cleared to
// transparent black.
const Pixel kClear{0, 0, 0, 0};

// Draws through the batch into the headless target with the screen projection
// (y down, origin top-left) and ordinary alpha blending set by the caller.
class SpriteBatchGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        // The base comes first because setting the projection needs the GL context that it
        // provides.
        GLTest::SetUp();
        useScreenProjection();
    }

    void TearDown() override
    {
        // GL silently ignores names that no longer exist, so a texture that was already deleted
        // does no harm here.
        for (GLuint name : mTextures)
            glDeleteTextures(1, &name);
        GraphicsGL::clearTextureBindings();
        // An error stays recorded in GL until it is asked for, so this one check fails the test
        // for a bad GL call made anywhere in it.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // A texture of RGBA rows (top row first), sampled with nearest filtering.
    SharedPtr<Texture> makeTexture(int width, int height, const std::vector<uint8_t>& rgba)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        mTextures.push_back(name);
        // The calls below act on whatever texture is bound. Clearing the bindings first makes sure
        // that bindTexture starts from a known state and the new name really is the one being
        // filled.
        GraphicsGL::clearTextureBindings();
        GraphicsGL::bindTexture(name);
        // The default minifying filter needs mipmaps, and a texture without them counts as
        // incomplete and is not sampled. Nearest filtering also keeps texel colours unmixed, so
        // that probes can compare exact values.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        SharedPtr<Texture> texture(new Texture("test", Torvane::TT_TEXTURE_2D));
        // No file is loaded, so the fields the batch reads are filled in by hand. With maxUV_ at
        // (1, 1), a quad drawn without a texture rectangle reaches the far edge of the image.
        texture->name_ = name;
        texture->width_ = static_cast<uint32_t>(width);
        texture->height_ = static_cast<uint32_t>(height);
        texture->maxUV_ = Vector2(1, 1);
        return texture;
    }

    SharedPtr<Texture> white() { return makeTexture(1, 1, {255, 255, 255, 255}); }

    struct Probe {
        int x, y;
        Pixel expected;
    };

    // Uses EXPECT rather than ASSERT, so one run reports every wrong probe with its coordinates,
    // counted from the top-left corner.
    void expectPixels(std::initializer_list<Probe> probes)
    {
        for (const Probe& p : probes)
            EXPECT_EQ(gl().pixel(p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
    }

    TestSupport::QuietLogger mQuiet;
    std::vector<GLuint> mTextures;
};

TEST_F(SpriteBatchGLTest, QuadsLandWhereTheScreenProjectionPutsThem)
{
    // 2 x 2 checker: white, blue / green, black. Vertices sit at z = 0, so a
    // projection whose depth range left that out would show nothing at all.
    SharedPtr<Texture> checker =
        makeTexture(2, 2, {255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 255});
    SpriteBatch batch;
    batch.start();
    batch.drawQuad(checker, Vector2(40, 40), 0.0f, Vector2(32, 32), Color::White, Torvane::VCBM_MODULATE);
    batch.drawQuadColored(Vector2(8, 8), 0.0f, Vector2(16, 16), Color(255, 0, 0, 255));
    batch.flush();

    // The checker quad is centred on (40, 40) and 32 wide, so it spans 24 to 56 and each texel
    // covers 16 pixels; x 30 falls in the left column and x 50 in the right. The red quad spans 0
    // to 16, which leaves (18, 8) just outside it.
    expectPixels({
        {30, 30, {255, 255, 255, 255}}, // texel (0, 0) at the quad's top-left
        {50, 30, {0, 0, 255, 255}},
        {30, 50, {0, 255, 0, 255}},
        {50, 50, {0, 0, 0, 255}},
        {2, 2, {255, 0, 0, 255}},       // the untextured quad
        {14, 14, {255, 0, 0, 255}},
        {18, 8, kClear},
        {60, 10, kClear},
    });
}

// With centre 32 and radius 20 the axis vertices lie at 12 and 52, and the diagonal ones 20 *
// 0.7071 = 14.1 from the centre on both axes. Pixel (44, 44) is 12 away and inside; (48, 48) is 16
// away and outside.
TEST_F(SpriteBatchGLTest, CircleFillsItsOctagon)
{
    SpriteBatch batch;
    batch.start();
    batch.drawCircleColored(Vector2(32, 32), 20.0f, Color(0, 255, 0, 255));
    batch.flush();
    const Pixel green{0, 255, 0, 255};
    expectPixels({
        {32, 32, green},
        {32, 13, green},  // just inside the top vertex (y 12)
        {13, 32, green},
        {44, 44, green},  // inside the diagonal edge
        {32, 10, kClear}, // beyond the top vertex
        {15, 15, kClear}, // a circle would cover this corner, the octagon does not
        {48, 48, kClear},
    });
}

// The two drops differ in place and in the last argument, which fades the tail. With radius 10 the
// head reaches 10 beyond its centre, to y 50, and the tip 0.3 * 10 = 3 beyond the tail position,
// to y 7.
TEST_F(SpriteBatchGLTest, TeardropNarrowsTowardsItsTail)
{
    SpriteBatch batch;
    batch.start();
    // Head at the bottom, tail straight up (screen y grows downward).
    batch.drawTeardropColored(0, Vector2(20, 40), Vector2(20, 10), 10.0f, Color(255, 0, 0, 255),
                              Torvane::VCBM_MODULATE, false);
    batch.drawTeardropColored(0, Vector2(50, 40), Vector2(50, 10), 10.0f, Color(255, 0, 0, 255),
                              Torvane::VCBM_MODULATE, true);
    batch.flush();
    const Pixel red{255, 0, 0, 255};
    expectPixels({
        {20, 45, red},    // head
        {20, 20, red},    // the body on the way to the tail
        {20, 9, red},     // near the tip (tail points reach y 7)
        {13, 14, kClear}, // beside the narrow tail
        {20, 52, kClear}, // below the head
        {8, 40, kClear},
    });
    // A fading tail is transparent at its tip and opaque at the head.
    EXPECT_LT(gl().pixel(50, 10).a, 40);
    EXPECT_EQ(gl().pixel(50, 45), red);
}

// All quads of a case cover the same area, so the centre pixel shows which one was drawn last. The
// colours therefore reveal the drawing order without looking into the batch.
TEST_F(SpriteBatchGLTest, ModeAndLayerRulesDecideWhatEndsOnTop)
{
    // A marker that selects the drawQuad overload without a layer argument. It is never passed to
    // the batch, so it must differ from the layers used in the table.
    constexpr int kNoLayer = -1000;
    struct Draw {
        int layer;
        int texture; // 1 or 2
        Color color;
    };
    struct Case {
        const char* name;
        SpriteBatch::BatchMode mode;
        std::vector<Draw> draws;
        Color top;
    };
    const Color red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    // In the second case red and blue share texture 1 and are drawn together, then green with
    // texture 2 covers both, although blue was called last. The same three draws in mode 2 keep
    // call order and end with blue.
    const Case cases[] = {
        {"mode 3: later draws without a layer go higher", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{kNoLayer, 1, red}, {kNoLayer, 2, green}, {kNoLayer, 1, blue}}, blue},
        {"mode 3: one layer draws its textures in order of first use", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{2, 1, red}, {2, 2, green}, {2, 1, blue}}, green},
        {"mode 3: a layer moves the counter past it", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{5, 1, red}, {kNoLayer, 2, green}}, green},
        {"mode 3: negative layers first", SpriteBatch::BM_OPTIMAL_LAYERED, {{0, 1, red}, {-1, 2, green}}, red},
        {"mode 2: call order within a layer", SpriteBatch::BM_IMMEDIATE_LAYERED,
         {{2, 1, red}, {2, 2, green}, {2, 1, blue}}, blue},
        {"mode 2: merged runs keep their order", SpriteBatch::BM_IMMEDIATE_LAYERED,
         {{2, 1, red}, {2, 1, green}, {2, 2, blue}, {2, 1, red}}, red},
        {"mode 1: layers ignored, call order kept", SpriteBatch::BM_IMMEDIATE, {{9, 1, red}, {0, 2, green}}, green},
        {"mode 4: layers ignored, grouped by texture", SpriteBatch::BM_OPTIMAL,
         {{9, 1, red}, {0, 2, green}, {0, 1, blue}}, green},
    };
    // Both textures look the same but have separate GL names, which is what the batch groups by.
    // Slot 0 stays empty so that the table's 1 and 2 can be used as indices directly.
    SharedPtr<Texture> textures[3] = {SharedPtr<Texture>(), white(), white()};
    for (const Case& c : cases) {
        // The cases share one target. Without the clear, a case that draws nothing could pass on
        // the pixel left by the one before it.
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start(c.mode);
        for (const Draw& d : c.draws) {
            if (d.layer == kNoLayer)
                batch.drawQuad(textures[d.texture], Vector2(32, 32), 0, Vector2(20, 20), d.color,
                               Torvane::VCBM_MODULATE);
            else
                batch.drawQuad(d.layer, textures[d.texture], Vector2(32, 32), 0, Vector2(20, 20), d.color,
                               Torvane::VCBM_MODULATE);
        }
        batch.flush();
        EXPECT_EQ(gl().pixel(32, 32), (Pixel{c.top.r, c.top.g, c.top.b, 255})) << c.name;
        EXPECT_EQ(batch.getBatchMode(), SpriteBatch::BM_NONE) << c.name;
    }
}

TEST_F(SpriteBatchGLTest, AdditiveSectionsBlendByAlphaAndLeaveTheCallersState)
{
    SharedPtr<Texture> texture = white();
    // A blend function that simply overwrites, unlike the one additive drawing needs. If flush()
    // left it active for the additive quad, the centre would read 255 in red instead of 128.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ZERO);
    SpriteBatch batch;
    batch.start();
    batch.drawQuad(texture, Vector2(32, 32), 0, Vector2(64, 64), Color(0, 0, 255, 255), Torvane::VCBM_MODULATE);
    // Texture white plus vertex colour black is white; its alpha 128 blends it half over the blue.
    batch.drawQuad(texture, Vector2(32, 32), 0, Vector2(20, 20), Color(0, 0, 0, 128), Torvane::VCBM_ADDITIVE);
    batch.flush();

    const Pixel mixed = gl().pixel(32, 32);
    // Half of white over blue gives 255 * 128 / 255 = 128 in red and green, while blue gets 128 +
    // 127 = 255. The tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(mixed.r, 128, 2);
    EXPECT_NEAR(mixed.g, 128, 2);
    EXPECT_EQ(mixed.b, 255);
    EXPECT_EQ(gl().pixel(2, 2), (Pixel{0, 0, 255, 255}));

    // flush() has to put back both the blend function and the texture environment it changed for
    // the additive section, or drawing code that runs after it would inherit them.
    GLint src = 0, dst = 0, env = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ZERO);
    EXPECT_EQ(env, GL_MODULATE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(SpriteBatchGLTest, EmptyFlushDrawsNothingAndCloses)
{
    // Blending is switched off beforehand so that a flush which sets up GL state although it has
    // nothing to draw would be noticed.
    GraphicsGL::setBlending(false);
    SpriteBatch batch;
    batch.start();
    batch.flush();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(batch.getBatchMode(), SpriteBatch::BM_NONE);

    // The next batch hands out layer 0 again.
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    batch.drawQuadColored(Vector2(1, 1), 0, Vector2(1, 1), Color::Red);
    EXPECT_EQ(batch.getDrawActions().begin()->first, 0);
    batch.flush();
}

// The camera shows world y 68 to 132 around its centre at 100. The quad covers 100 to 132, which
// must appear in the upper rows of the target; with y pointing down, pixel (32, 56) would be red
// instead.
TEST_F(SpriteBatchGLTest, CameraProjectionHasYUp)
{
    Vector2 centre(100, 100), size(64, 64);
    SpriteBatch::setCameraProjectionMatrix(centre, size);
    SpriteBatch batch;
    batch.start();
    batch.drawQuadColored(Vector2(100, 116), 0, Vector2(64, 32), Color(255, 0, 0, 255)); // upper half of the world
    batch.flush();
    expectPixels({{32, 8, {255, 0, 0, 255}}, {32, 56, kClear}});
}

TEST_F(SpriteBatchGLTest, ADrawThatWouldPassTheBoundIsRefusedWholeAndToldOnce)
{
    TestSupport::QuietLogger quiet;
    // The refusal message is counted from stderr further down, so errors have to pass the logger's
    // threshold.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    Torvane::BitmapFont font;
    ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
    font.addPageTexture(TestSupport::fakeTexture(21));
    font.addPageTexture(TestSupport::fakeTexture(22));
    const SharedPtr<Texture> texture = TestSupport::fakeTexture(7);
    // A glyph takes 6 vertices, so this length needs more than MAX_VERTICES even when the bound is
    // not a multiple of 6.
    const std::string tooLong(SpriteBatch::MAX_VERTICES / 6 + 1, 'a');
    const std::string fits(100, 'a');

    const std::string logFile = ::testing::TempDir() + "sprite-batch-bound.log";
    TestSupport::StderrCapture capture(logFile);
    SpriteBatch batch;
    // Two frames on the same batch show that the vertex count starts again from zero, while the
    // message is not repeated.
    for (int frame = 0; frame < 2; ++frame) {
        batch.start();
        batch.drawString(&font, tooLong, Vector2(0, 0), 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
        batch.drawStringClipped(0, &font, tooLong, Vector2(0, 0), Torvane::Rect(0, 0, 9, 9), 0.0f, 1.0f, Color::White,
                                SpriteBatch::JUSTIFY_LEFT);
        EXPECT_EQ(batch.getVertexCount(), 0u) << "a refused text adds not even a part of itself";
        batch.drawString(&font, fits, Vector2(0, 0), 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
        EXPECT_EQ(batch.getVertexCount(), 600u);
        // Quads fill the batch up to the bound exactly, and not one vertex further.
        for (uint32_t quad = 0; quad < (SpriteBatch::MAX_VERTICES - 600u) / 6u + 10u; ++quad)
            batch.drawQuad(0, texture, Vector2(-100, -100), 0.0f, Vector2(1, 1), Color::White, Torvane::VCBM_MODULATE);
        const uint32_t full = SpriteBatch::MAX_VERTICES - (SpriteBatch::MAX_VERTICES - 600u) % 6u;
        EXPECT_EQ(batch.getVertexCount(), full);
        // Adds up the vertices actually held by the actions, so a counter that drifted from the
        // stored data would show.
        size_t stored = 0;
        for (const auto& layer : batch.getDrawActions()) {
            for (const SpriteBatch::DrawAction* action : layer.second)
                stored += action->verts.size();
        }
        EXPECT_EQ(stored, full);
        batch.flush();
        EXPECT_EQ(batch.getVertexCount(), 0u) << "every batch starts empty";
    }
    const std::string log = capture.release();
    // Each frame has 2 refused texts and 10 refused quads, 24 refusals in total, yet the message
    // may appear a single time.
    size_t told = 0;
    for (size_t at = log.find("SpriteBatch: a draw of"); at != std::string::npos;
         at = log.find("SpriteBatch: a draw of", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << log;
}


// A line of text in the shipped font, compared pixel by pixel with its glyph
// images composited on the CPU.
class SpriteBatchTextGLTest : public SpriteBatchGLTest {
protected:
    int targetWidth() const override { return 256; }
    int targetHeight() const override { return 64; }

    void SetUp() override
    {
        SpriteBatchGLTest::SetUp();
        // The file manager must know the content folder before addFont, which reads the font
        // description and its page through it.
        Torvane::FileManager::reset();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::TextureManager::reset();
        Torvane::FontManager* fonts = Torvane::FontManager::getInstancePtr();
        fonts->mTextureFolder = "/Fonts/";
        fonts->addFont("normal", "/Fonts/DejaVuSans-42.fnt");
        font = fonts->getFont("normal");
    }

    void TearDown() override
    {
        // Fonts and textures are let go while the GL context still exists, and before the base
        // TearDown, whose error check then covers their release too. The font manager itself is
        // not reset, so its texture folder is cleared by hand to keep it out of later tests.
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
        Torvane::TextureManager::reset();
        Torvane::FileManager::reset();
        SpriteBatchGLTest::TearDown();
    }

    // Borrowed from the font manager and not deleted here. It must not be used after
    // removeAllFonts().
    Torvane::BitmapFont* font = nullptr;
};

TEST_F(SpriteBatchTextGLTest, TextMatchesItsGlyphImages)
{
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->getPageTextures().size(), 1u);
    const std::string text = "Rururuvo!";
    const Vector2 pen(4, 6);
    SpriteBatch batch;
    batch.start();
    batch.drawString(font, text, pen, 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
    batch.flush();
    const std::vector<uint8_t> drawn = gl().readAll();

    int pageW = 0, pageH = 0, channels = 0;
    const std::string pagePath = std::string(CONTENT_DIR) + "/Fonts/" + font->getPageFiles()[0];
    stbi_uc* page = stbi_load(pagePath.c_str(), &pageW, &pageH, &channels, 4);
    ASSERT_NE(page, nullptr);

    // At scale 1 and whole-pixel positions every screen pixel samples one
    // texel centre; the glyphs are white, blended in drawing order.
    const int w = targetWidth();
    std::vector<float> expected(drawn.size(), 0.0f);
    float x = pen.x;
    int inkedPixels = 0;
    // The text is plain ASCII, so one byte is one glyph and the index can simply count up.
    for (unsigned index = 0; index < text.size(); ++index) {
        const Torvane::BitmapFont::GlyphInfo* g = font->getGlyph(index, text);
        const int left = static_cast<int>(x + g->offset.x);
        const int top = static_cast<int>(pen.y + g->offset.y);
        // The rectangle is stored as a fraction of the page. Rounding undoes the float error of
        // that division, where plain truncation could land one texel too low.
        const int texX = static_cast<int>(std::lround(g->textureRect.position.x * pageW));
        const int texY = static_cast<int>(std::lround(g->textureRect.position.y * pageH));
        for (int py = 0; py < static_cast<int>(g->size.y); ++py) {
            for (int px = 0; px < static_cast<int>(g->size.x); ++px) {
                const float alpha = page[((texY + py) * pageW + texX + px) * 4 + 3] / 255.0f;
                float* out = &expected[(static_cast<size_t>(top + py) * w + left + px) * 4];
                for (int c = 0; c < 3; ++c)
                    out[c] = 255.0f * alpha + out[c] * (1.0f - alpha);
                // The blend weights the source alpha by itself, so coverage 0.5 on an empty pixel
                // gives 127.5 in the colours but only 63.75 in alpha.
                out[3] = 255.0f * alpha * alpha + out[3] * (1.0f - alpha);
                inkedPixels += alpha > 0.5f ? 1 : 0;
            }
        }
        x += g->advance;
    }
    stbi_image_free(page);
    // Guards against an empty comparison: if no glyph had any ink, two blank images would match.
    EXPECT_GT(inkedPixels, 1000);

    // Counts differing channel values and reports one number, instead of a failure for each byte.
    // The margin of 2 covers 8-bit rounding where glyphs are blended over each other.
    int mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        mismatches += std::fabs(expected[i] - drawn[i]) > 2.0f ? 1 : 0;
    EXPECT_EQ(mismatches, 0);
}

} // namespace
