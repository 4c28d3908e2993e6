/*
 * Drives a page slide by hand over three labels and checks how far the widgets move, when the
 * slide ends and what the next screen receives. Each test starts a slide in or out, feeds it time
 * steps and reads the widgets back through position(). The steps used here put the length of a
 * slide at a quarter of a second and its distance at 320. A slide out goes on to leave(), which
 * opens the next screen with the tile offset and the direction, and the next page reads these
 * through readKeys(). The tests share one set of widgets per fixture, so loops put moved widgets
 * back between cases.
 */
#include "support/ScreenContentFixture.h"

#include "Game/RururuvoConstants.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/Menus/SettingsPageSlide.h"

#include <gtest/gtest.h>

using Rururuvo::SettingsPageSlide;
using ScreensTest::stackIds;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// A page of a tiled background (0) and two sliding widgets (20, 21), moved
// by the slide without an easing curve: linear from 1 at the start to 0.
class SettingsPageSlideTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        widgets = std::make_unique<Torvane::WidgetManager>(nullptr, Torvane::ScreenCoord::sScreenSize);
        // The manager owns the label once it is added; this pointer is kept so that tests can set
        // and read its tile offset directly.
        background = new Torvane::Widget_Label(0, Vector2(160, 240), Vector2(320, 480));
        widgets->addWidget(background, 0);
        widgets->addWidget(new Torvane::Widget_Label(20, Vector2(100, 100), Vector2(50, 20)), 0);
        widgets->addWidget(new Torvane::Widget_Label(21, Vector2(100, 200), Vector2(50, 20)), 0);
    }

    void TearDown() override
    {
        // The widgets were made with new and handed over, so they are destroyed through the
        // manager before it goes itself. After this, background points at nothing.
        widgets->clearAndDestroyAllWidgets();
        widgets.reset();
        ScreenContentTest::TearDown();
    }

    // The widget is used without a null check, so the id must be one that SetUp added: 0, 20 or
    // 21.
    Vector2 position(int id) { return widgets->getWidget(id)->getLocalPosition(); }

    std::unique_ptr<Torvane::WidgetManager> widgets;
    Torvane::Widget_Label* background = nullptr;
};

TEST_F(SettingsPageSlideTest, ASlideMovesItsWidgetsByTheCurvesSpanTimesTheDistance)
{
    // Linear curve: total = (c(0) - c(1)) x (a - b) = b - a.
    const struct {
        bool out;
        bool reversed;
        // In and out share a sign: forward, a page enters from +320 to 0 and leaves from 0 to
        // -320, both a move of -320. Reversing mirrors both.
        float totalX;
    } cases[] = {{false, false, -320.0f}, {true, false, -320.0f}, {false, true, 320.0f}, {true, true, 320.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.out ? "out" : "in") + (c.reversed ? " reversed" : ""));
        SettingsPageSlide slide;
        const Vector2 start = position(20);
        if (c.out) {
            slide.startOut(25, c.reversed);
        } else {
            // startIn() takes no direction, unlike startOut(), so the flag has to be set before
            // the slide starts.
            slide.mReversed = c.reversed;
            slide.startIn();
        }
        int updates = 0;
        bool ended = false;
        float halfway = 0.0f;
        while (slide.isSliding()) {
            // 1/64 has an exact float value, so the steps add up without rounding: 16 of them make
            // 0.25 s, and the eighth falls exactly halfway.
            ended = slide.updateDelta(1.0f / 64.0f, *widgets, 20, 21);
            if (++updates == 8)
                halfway = position(20).x - start.x;
        }
        EXPECT_EQ(updates, 16);
        EXPECT_EQ(ended, c.out) << "only a slide out ends in a hand-over";
        EXPECT_NEAR(position(20).x - start.x, c.totalX, 1e-3f);
        EXPECT_NEAR(halfway, c.totalX * 0.5f, 1e-3f);
        EXPECT_NEAR(position(21).x - position(20).x, 0.0f, 1e-3f) << "the page moves as one";
        EXPECT_EQ(position(20).y, start.y);
        // The cases share the widgets, and a finished slide leaves them displaced by 320. Both go
        // back, since the next case compares 21 with 20.
        widgets->getWidget(20)->setLocalPosition(start);
        widgets->getWidget(21)->setLocalPosition(Vector2(start.x, 200));
    }
}

TEST_F(SettingsPageSlideTest, APageStartsOneScreenToTheSideItEntersFrom)
{
    for (bool reversed : {false, true}) {
        SettingsPageSlide slide;
        PropertyList keys;
        // The forward case stores 2 instead of omitting the key, which shows that the value counts
        // and not the mere presence of the key.
        keys.setValueForKey("ReverseIntro", Property(reversed ? 1 : 2));
        slide.readKeys(keys);
        EXPECT_EQ(slide.mReversed, reversed) << "only 1 reverses";
        slide.placeOffside(*widgets, 20, 21);
        // Forward, the widget waits at 100 + 320 = 420 and slides by -320; reversed, it waits at
        // -220 and slides by +320. Both end at 100.
        EXPECT_EQ(position(20).x, reversed ? 100.0f - 320.0f : 100.0f + 320.0f);
        slide.startIn();
        while (slide.isSliding())
            slide.updateDelta(0.1f, *widgets, 20, 21);
        EXPECT_NEAR(position(20).x, 100.0f, 1e-3f) << "back at its layout place";
    }
}

TEST_F(SettingsPageSlideTest, AFrameLongerThanTheRestHandsOverInThatUpdate)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "forward");
        // Gives the hand-over a screen to replace: the stack must later hold 26 alone, without
        // this 6.
        Torvane::ScreenManager::pushScreen(6);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        SettingsPageSlide slide;
        background->setTileOffset(Vector2(0.25f, 0.5f));
        slide.startOut(26, reversed);
        // 0.2 s is still inside the slide of 0.25 s. The next step reaches 0.4 s, and the excess
        // must not carry the page beyond 320.
        EXPECT_FALSE(slide.updateDelta(0.2f, *widgets, 20, 21));
        ASSERT_TRUE(slide.updateDelta(0.2f, *widgets, 20, 21));
        EXPECT_NEAR(position(20).x, reversed ? 100.0f + 320.0f : 100.0f - 320.0f, 1e-3f) << "curve(0) reached";
        PropertyList extra;
        extra.setValueForKey("SkipIntro", Property(0));
        slide.leave(*widgets, extra);
        EXPECT_FALSE(slide.updateDelta(0.2f, *widgets, 20, 21)) << "one hand-over only";
        // The change of screens asked for by leave() shows on the stack after a frame has run.
        frames(1);
        ASSERT_EQ(stackIds(), std::vector<unsigned int>{26});
        auto* next = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->properties["TileOffset"].asVector2().x, 0.25f);
        EXPECT_EQ(next->properties["TileOffset"].asVector2().y, 0.5f);
        EXPECT_EQ(next->properties["SkipIntro"].asInt(), 0);
        // Forward, the key is left out altogether, so the next page falls back to its forward
        // entry.
        EXPECT_EQ(next->properties.keyExists("ReverseIntro"), reversed);
        if (reversed) {
            EXPECT_EQ(next->properties["ReverseIntro"].asInt(), 1);
        }
        widgets->getWidget(20)->setLocalPosition(Vector2(100, 100));
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
    }
}

TEST_F(SettingsPageSlideTest, TheAbsoluteMethodGivesTheOffsetOfEachUpdate)
{
    SettingsPageSlide slide;
    // Starts as true so that the idle call has to clear it.
    bool ended = true;
    EXPECT_EQ(slide.updateAbsolute(0.1f, ended).x, 0.0f) << "idle";
    EXPECT_FALSE(ended);
    slide.startIn();
    // 0.0625 s is a quarter of the slide, so three quarters of the distance remain: 320 x 0.75 =
    // 240.
    EXPECT_NEAR(slide.updateAbsolute(0.0625f, ended).x, 240.0f, 1e-3f);
    EXPECT_NEAR(slide.updateAbsolute(0.5f, ended).x, 0.0f, 1e-3f);
    EXPECT_FALSE(ended);
    slide.startOut(6, true);
    // Going out, the offset grows from 0, so the same quarter gives 320 x 0.25 = 80.
    EXPECT_NEAR(slide.updateAbsolute(0.0625f, ended).x, 80.0f, 1e-3f) << "reversed: out to the right";
    EXPECT_FALSE(ended);
    EXPECT_NEAR(slide.updateAbsolute(1.0f, ended).x, 320.0f, 1e-3f);
    EXPECT_TRUE(ended);
}

TEST_F(SettingsPageSlideTest, TheBackgroundScrollsOnFromTheHandedOverOffset)
{
    const struct {
        bool handed;
        Vector2 offset;
    } cases[] = {{false, Vector2()}, {true, Vector2(0.5f, 0.25f)}};
    for (const auto& c : cases) {
        SettingsPageSlide slide;
        PropertyList keys;
        if (c.handed)
            keys.setValueForKey("TileOffset", Property(c.offset));
        slide.readKeys(keys);
        slide.startBackground(*widgets);
        // One step of TILE_SPEED is already added at the start, before any widget update. The
        // second case also shows that the offset is set afresh and not added to what the first
        // case left.
        EXPECT_NEAR(background->mBGUVRect.position.x, c.offset.x + RururuvoConstants::TILE_SPEED.x, 1e-6f);
        EXPECT_NEAR(background->mBGUVRect.position.y, c.offset.y + RururuvoConstants::TILE_SPEED.y, 1e-6f);
        EXPECT_EQ(background->mTileAnimation.x, RururuvoConstants::TILE_SPEED.x);
        EXPECT_EQ(background->mTileAnimation.y, RururuvoConstants::TILE_SPEED.y);
    }
}

TEST_F(SettingsPageSlideTest, TextGrowsWithTheScreenWidthUpToTwice)
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    ASSERT_NE(font, nullptr);
    // Guards the division below.
    ASSERT_GT(font->getLineHeight(), 0.0f);
    const float base = 21.0f / font->getLineHeight();
    const struct {
        float width;
        // The factor grows by 1 over 448 units of width beyond 320: at 544 it is 1 + 224 / 448 =
        // 1.5. It stays at 1 below 320 and at 2 above 768.
        float factor;
    } cases[] = {{320, 1.0f}, {544, 1.5f}, {768, 2.0f}, {1024, 2.0f}, {240, 1.0f}};
    for (const auto& c : cases) {
        Torvane::ScreenCoord::sScreenSize = Vector2(c.width, 480);
        EXPECT_NEAR(SettingsPageSlide::textScale(*font), base * c.factor, 1e-4f) << c.width;
    }
}

} // namespace
