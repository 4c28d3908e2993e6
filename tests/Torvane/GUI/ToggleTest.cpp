/*
 * Covers an on/off switch from touch to event and from state to picture. The ToggleTest fixture
 * taps it through a WidgetManager and collects what each update reports; a flip becomes visible as
 * an event only at the next update. The drawing tests leave the manager out: they set the toggle's
 * fields, draw it into a SpriteBatch and identify picture and captions by the texture numbers of
 * the recorded actions.
 */
#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using Torvane::SpriteBatch;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Toggle;

// Records the state carried by each event, so the length of the list also shows how many events
// there were.
struct States : Torvane::WidgetManagerEventHandler {
    void handleEvent(int, const Widget::WidgetActionRet& ret, Widget*) override { reported.push_back(ret.valBool); }
    std::vector<bool> reported;
};

struct ToggleTest : ::testing::Test {
    ToggleTest() : manager(&states, Vector2(320, 480)), toggle(new Widget_Toggle(4, Vector2(100, 100), Vector2(60, 30)))
    {
        manager.addWidget(toggle, 0);
    }

    // Lands and lifts without an update in between, so several taps can pile up before the toggle
    // gets to report.
    void tap(int finger)
    {
        manager.touchDown(finger, Vector2(100, 100));
        manager.touchUp(finger, Vector2(100, 100));
    }

    // Must stay above the manager: members are built in this order, the manager is given this
    // object's address, and it is destroyed first.
    States states;
    Torvane::WidgetManager manager;
    Widget_Toggle* toggle;
};

TEST_F(ToggleTest, EachUpdateReportsTheStateAfterTheFlipsSinceTheLast)
{
    tap(1);
    manager.update(0.016f);
    tap(2);
    manager.update(0.016f);
    EXPECT_EQ(states.reported, (std::vector<bool>{true, false}));

    // Three flips between two updates: one event, with the final state.
    tap(3);
    // Starting from off, the three taps give on, off, on. The first update reports the final true
    // and the second finds nothing new.
    tap(4);
    tap(5);
    manager.update(0.016f);
    manager.update(0.016f);
    EXPECT_EQ(states.reported, (std::vector<bool>{true, false, true}));
}

TEST_F(ToggleTest, DisabledToggleRefusesTheFinger)
{
    toggle->setEnabled(false);
    tap(1);
    manager.update(0.016f);
    EXPECT_FALSE(toggle->mOn);
    // No event at all is expected, not even one that repeats the unchanged state.
    EXPECT_TRUE(states.reported.empty());
}

TEST_F(ToggleTest, FingerThatLeavesAndComesBackDoesNotFlipAgain)
{
    manager.touchDown(1, Vector2(100, 100));
    manager.update(0.016f);
    // The box spans x 70 to 130, so 200 is well outside. The finger stays down throughout, and the
    // updates in between let the manager handle leaving and coming back as separate steps. The
    // whole press must count as one flip and one event.
    manager.touchMoved(1, Vector2(200, 100), Vector2(100, 100));
    manager.update(0.016f);
    manager.touchMoved(1, Vector2(100, 100), Vector2(200, 100));
    manager.update(0.016f);
    manager.touchUp(1, Vector2(100, 100));
    manager.update(0.016f);
    EXPECT_TRUE(toggle->mOn);
    EXPECT_EQ(states.reported, (std::vector<bool>{true}));
}

// Textures and vertex counts of what a toggle drew on its layer.
std::map<uint32_t, size_t> drawnOnLayer1(Widget_Toggle& toggle)
{
    // Vertices are summed per texture, so text split over several draw actions still gives one
    // count for its font page.
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    toggle.draw(&batch);
    std::map<uint32_t, size_t> drawn;
    for (const auto& layer : batch.getDrawActions()) {
        EXPECT_EQ(layer.first, 1);
        for (const SpriteBatch::DrawAction* action : layer.second)
            drawn[action->textureName] += action->verts.size();
    }
    return drawn;
}

// The picture needs both textures; the captions are drawn whatever the state.
TEST(ToggleDrawTest, PictureNeedsBothTexturesCaptionsAlwaysShow)
{
    Torvane::BitmapFont font;
    ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
    // Texture 9 marks the captions; the pictures use 5 and 6, so the two can be told apart in the
    // recorded actions.
    font.addPageTexture(TestSupport::fakeTexture(9));

    // Has captions but no picture, which gives the vertex count that each case below must reach in
    // either state.
    Widget_Toggle reference(4, Vector2(100, 100), Vector2(60, 30));
    reference.mFont = &font;
    reference.mTextOn = "on";
    reference.mTextOff = "off";
    const size_t captionVerts = drawnOnLayer1(reference)[9];
    // Without this check a font that drew nothing would make the later comparisons pass as 0 == 0.
    ASSERT_GT(captionVerts, 0u);

    struct Case {
        const char* name;
        bool on;
        bool withOff;
        uint32_t picture; // 0: none
    };
    // In the last case the toggle is on and its own texture is set, but the missing off texture
    // still suppresses the picture.
    const Case cases[] = {
        {"on", true, true, 5},
        {"off", false, true, 6},
        {"off texture missing", true, false, 0},
    };
    for (const Case& c : cases) {
        Widget_Toggle toggle(4, Vector2(100, 100), Vector2(60, 30));
        toggle.setTextureOn(TestSupport::fakeTexture(5));
        if (c.withOff)
            toggle.setTextureOff(TestSupport::fakeTexture(6));
        toggle.mFont = &font;
        toggle.mTextOn = "on";
        toggle.mTextOff = "off";
        toggle.mOn = c.on;

        std::map<uint32_t, size_t> drawn = drawnOnLayer1(toggle);
        EXPECT_EQ(drawn[9], captionVerts) << c.name;
        // Once the font page is removed, whatever remains is the picture.
        drawn.erase(9);
        if (c.picture) {
            ASSERT_EQ(drawn.size(), 1u) << c.name;
            EXPECT_EQ(drawn.begin()->first, c.picture) << c.name;
        } else {
            EXPECT_TRUE(drawn.empty()) << c.name;
        }
    }
}

TEST(ToggleDrawTest, CaptionLayouts)
{
    Torvane::BitmapFont font;
    ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
    font.addPageTexture(TestSupport::fakeTexture(9));
    // Measured at scale 1 and doubled, to match the text scale of 2 set on each toggle below.
    const Vector2 on = font.measureString("on", 1.0f) * 2.0f;
    const Vector2 off = font.measureString("off", 1.0f) * 2.0f;

    // The pen position of each caption, relative to the widget centre.
    struct Case {
        int layout;
        bool onCaption;
        Vector2 pen;
    };
    // Side by side, the captions stand 16 away from the box, whose half width is 30; the left one
    // also moves back by its own width so that its right edge meets that gap. Stacked, both start
    // at x 30.6, just right of the box, with "on" beginning at the top edge, -15, and "off" ending
    // at the bottom edge, 15.
    const Case cases[] = {
        {Widget_Toggle::CL_LEFT_RIGHT, true, Vector2(30 + 16, on.y * 0.5f)},
        {Widget_Toggle::CL_LEFT_RIGHT, false, Vector2(-30 - 16 - off.x, off.y * 0.5f)},
        {Widget_Toggle::CL_RIGHT_STACKED, true, Vector2(60 * 0.51f, -15)},
        {Widget_Toggle::CL_RIGHT_STACKED, false, Vector2(60 * 0.51f, 15 - off.y)},
    };
    for (const Case& c : cases) {
        Widget_Toggle toggle(4, Vector2(100, 100), Vector2(60, 30));
        toggle.mFont = &font;
        (c.onCaption ? toggle.mTextOn : toggle.mTextOff) = c.onCaption ? "on" : "off";
        toggle.mTextScale = 2.0f;
        toggle.mCaptionLayout = c.layout;
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        toggle.draw(&batch);
        const auto& actions = batch.getDrawActions().at(1);
        // Only one of the two captions has text and no picture is set, so a single action is
        // expected and its vertices belong to that caption alone.
        ASSERT_EQ(actions.size(), 1u);
        Vector2 least(1e9f, 1e9f);
        for (const auto& vert : actions[0]->verts) {
            least.x = std::min(least.x, vert.position.x - 100.0f);
            least.y = std::min(least.y, vert.position.y - 100.0f);
        }
        // The fixture's letters sit 4 below the pen (8 at scale 2).
        EXPECT_NEAR(least.x, c.pen.x, 0.01f) << c.layout << c.onCaption;
        EXPECT_NEAR(least.y, c.pen.y + 8.0f, 0.01f) << c.layout << c.onCaption;
    }

    Widget_Toggle hidden(4, Vector2(100, 100), Vector2(60, 30));
    hidden.mFont = &font;
    hidden.mTextOn = "on";
    // Font and text are set, yet with this layout value no caption is drawn. There are no picture
    // textures either, so the batch stays empty.
    hidden.mCaptionLayout = 5;
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    hidden.draw(&batch);
    EXPECT_TRUE(batch.getDrawActions().empty());
}

} // namespace
