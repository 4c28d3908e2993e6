/*
 * Renders widgets, a font label and shipped objects into an offscreen target and reads pixels back
 * to check how alpha is blended. The widget tests put a label into the fixture's widget manager,
 * draw it through the layer code that the menu screens use, and sample the result over a known
 * grey. The object test skips the widgets and draws sprites through its own batch over a
 * transparent clear, where the alpha left in each pixel can be compared with its colour.
 */
#include "support/ScreenGLFixture.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/MemoryFiles.h"

#include "Effects/Blending.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/InteractiveObject.h"
#include "Screens/Base/VLScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

// The one alpha convention: pictures load premultiplied through the shipped
// texture settings, and the game's drawers lay them over with factor one.
namespace {

using TestSupport::Pixel;
using Torvane::Color;
using Torvane::SharedPtr;
using Torvane::Texture;
using Torvane::Vector2;

class BlendingGLTest : public ShippedContent::ScreenGLTest {
protected:
    void SetUp() override
    {
        ScreenGLTest::SetUp();
        extraFiles = std::make_unique<TestSupport::MemoryFiles>(0);
        widgets = std::make_unique<Torvane::WidgetManager>(nullptr, Vector2(320.0f, 480.0f));
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp, so the widgets and the added files go while
        // the base fixture they were built on is still up.
        widgets.reset();
        extraFiles.reset();
        ScreenGLTest::TearDown();
    }

    SharedPtr<Texture> texture(const std::string& name)
    {
        return Torvane::TextureManager::getManager()->getTexture(name, SharedPtr<Torvane::Callback>(),
                                                                 Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    }

    // Draws the widgets as every menu screen does, over a clear of one grey.
    void drawWidgetsOver(float grey)
    {
        widgets->update(0.0f);
        useScreenProjection();
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Rururuvo::VLScreen::setScreenProjection();
        Torvane::SpriteBatch batch;
        Rururuvo::VLScreen::drawWidgetLayers(*widgets, batch);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    std::unique_ptr<TestSupport::MemoryFiles> extraFiles;
    std::unique_ptr<Torvane::WidgetManager> widgets;
};

TEST_F(BlendingGLTest, AWhiteWidgetFadedToHalfOverGreyShowsThreeQuartersOfWhite)
{
    // The picture has to be added before texture() asks for it by name, because it exists only in
    // memory.
    extraFiles->add("/Textures/test_white.png", TestSupport::encodePNG(8, 8, TestSupport::solidRGBA(8, 8, 255, 255,
                                                                                                   255, 255)));
    SharedPtr<Texture> white = texture("/Textures/test_white.png");
    ASSERT_NE(white->name_, Torvane::NO_TEXTURE);
    auto* panel = new Torvane::Widget_Label(1, Vector2(160.0f, 240.0f), Vector2(100.0f, 100.0f), white);
    // Half white in premultiplied form: the colour channels are scaled down along with alpha. With
    // factor one the panel adds 128 and lets 127/255 of the grey 128 through, about 64, which
    // makes roughly 191.
    panel->mBGColor = Color(128, 128, 128, 128);
    panel->setLayer(2);
    widgets->addWidget(panel, 0);

    drawWidgetsOver(0.5f);
    // 128/255 of white over half of the grey: 0.752 (darkening twice would
    // give 0.5).
    const Pixel middle = gl().pixel(160, 240);
    EXPECT_NEAR(middle.r, 191, 2) << middle;
    EXPECT_NEAR(middle.g, 191, 2) << middle;
    EXPECT_NEAR(middle.b, 191, 2) << middle;
    // A pixel far outside the 100 x 100 panel must keep the clear colour, which shows that the
    // change in the middle comes from the panel alone.
    EXPECT_NEAR(gl().pixel(20, 20).r, 128, 1) << "the grey around it";
}

TEST_F(BlendingGLTest, APlainFontLabelLightsItsGlyphsButNoBoxAroundThem)
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    ASSERT_NE(font, nullptr);
    auto* label = new Torvane::Widget_Label(1, Vector2(160.0f, 240.0f), Vector2(300.0f, 100.0f));
    label->setFont("normal");
    label->mTextColor = Color::White;
    label->setText("O");
    label->setLayer(2);
    widgets->addWidget(label, 0);

    drawWidgetsOver(0.0f);
    // The bounds start inverted, so the first lit pixel sets all four. If nothing lights up, right
    // - left is -321 and the size check below fails instead of the corner checks passing on an
    // empty screen.
    int left = 320, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x)
            if (gl().pixel(x, y).r > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The size also matters for the samples that follow: the box must be wide enough for its
    // middle to fall into the hole of the ring and not onto the stroke.
    ASSERT_GT(right - left, 8) << "the letter shows";
    // The ring's inside and the corners of the rectangle around it: a page
    // whose clear texels kept their white lights the whole glyph box.
    const struct {
        const char* where;
        int x, y;
    } dark[] = {
        {"inside the ring", (left + right) / 2, (top + bottom) / 2},
        {"top left", left, top},
        {"top right", right, top},
        {"bottom left", left, bottom},
        {"bottom right", right, bottom},
    };
    for (const auto& d : dark)
        EXPECT_LT(gl().pixel(d.x, d.y).r, 40) << d.where << " " << gl().pixel(d.x, d.y);
}

// A shipped object's sprites, laid over a transparent clear as the world
// draws objects: every pixel is then premultiplied, so a colour above its
// alpha is a fringe brighter than the sprite.
TEST_F(BlendingGLTest, ObjectSpriteEdgesShowNoFringeBrighterThanTheirColour)
{
    struct Case {
        const char* file;
        // Width of the camera view in world units, chosen per object. The height is 1.5 times as
        // much, matching the 320 x 480 target, so a side of 6 gives a 6 x 9 view at about 53
        // pixels per unit.
        float side;
    };
    const Case cases[] = {
        {"/Objects/basic_drain.hs", 6.0f},
        {"/Objects/bomb.hs", 6.0f},
        {"/Objects/balloon.hs", 8.0f},
        {"/Objects/fan_blower.hs", 8.0f},
        // The glow the icy-hot multiplies onto the world.
        {"/Objects/icicle.hs", 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Rururuvo::InteractiveObject object(Vector2(), 0.0f, Vector2(1.0f, 1.0f), true, false);
        object.init(c.file, Torvane::PropertyList(), SharedPtr<Torvane::Callback>());
        // An object without sprites would draw nothing and leave no fringe to find, so loading is
        // checked first.
        ASSERT_FALSE(object.mSprites.empty());

        useScreenProjection();
        Vector2 centre;
        Vector2 view(c.side, c.side * 1.5f);
        Torvane::SpriteBatch::setCameraProjectionMatrix(centre, view);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Torvane::SpriteBatch batch;
        // The blend mode is set once the batch has started and before any sprite is drawn. The
        // flush has to come before the pixels are read, since the batch may still hold back
        // sprites until then.
        batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        Rururuvo::Blending::premultiplied();
        object.drawBackground(&batch, false, 0.0f);
        object.draw(&batch, false, 0.0f);
        object.drawForeground(&batch, false, 0.0f);
        batch.flush();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        int edges = 0;
        int brighter = 0;
        Pixel worst{0, 0, 0, 0};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 320; ++x) {
                const Pixel p = gl().pixel(x, y);
                // Only partly covered pixels can tell anything: clear ones hold no sprite, and at
                // alpha 255 no channel can be larger than alpha.
                if (p.a == 0 || p.a == 255)
                    continue;
                ++edges;
                // One level of slack absorbs rounding. With alpha 100, a channel of 101 still
                // passes and 102 counts as a fringe.
                if (std::max({p.r, p.g, p.b}) > p.a + 1) {
                    ++brighter;
                    // Each hit replaces the one before, so the failure message shows the last such
                    // pixel as an example.
                    worst = p;
                }
            }
        // Guards against an empty pass: without soft pixels the fringe count would be zero
        // whatever the blending did.
        EXPECT_GT(edges, 0) << "the sprite has soft edges";
        EXPECT_EQ(brighter, 0) << "e.g. " << worst;
    }
}

} // namespace
