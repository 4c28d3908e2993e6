/*
 * Tests a push button in two settings. The first fixture puts it in a real widget manager and
 * plays touches through that, then reads what a recording handler received after each update;
 * touches only change the button's state, and the event follows with the next update. The second
 * fixture works on a button alone, fits its text with the fixture font and inspects the vertices
 * it draws. Both rest on the order of calls: touch before update, and text and font before fitting
 * or drawing.
 */
#include "../Graphics/FontTestSupport.h"
#include "GUITestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GUITest::boxOf;
using GUITest::CallLog;
using GUITest::layerVerts;
using GUITest::RecordingHandler;
using Torvane::Color;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using Torvane::Widget_PushButton;

// Button events as the screen sees them, one entry per update: "-" for no
// event, "T"/"F" for valBool.
class PushButtonTest : public ::testing::Test {
protected:
    // The button covers x 60..140 and y 80..120, so (110, 105) is inside and (300, 300) is well
    // off it. It is made with new because the manager destroys it later, through
    // removeAndDestroyWidget or clearAndDestroyAllWidgets; a test must not delete it.
    Widget_PushButton* addButton(bool reactOnDown = false, int priority = 0)
    {
        Widget_PushButton* button = new Widget_PushButton(10, Vector2(100, 100), Vector2(80, 40),
                                                          Torvane::SharedPtr<Torvane::Texture>(), reactOnDown);
        // Several tests put down a second finger, which has to reach the widgets for them to
        // refuse it.
        manager.mMultiTouch = true;
        manager.addWidget(button, priority);
        return button;
    }

    std::string step()
    {
        // Comparing the number of events before and after finds those of this update only, since
        // the handler keeps the earlier ones.
        const size_t before = handler.events.size();
        manager.update(0.016f);
        if (handler.events.size() == before)
            return "-";
        // One update may deliver at most one event for the button; a press and a release that are
        // both waiting take two updates.
        EXPECT_EQ(handler.events.size(), before + 1);
        return handler.events.back().ret.valBool ? "T" : "F";
    }

    GUITest::QuietLog quiet;
    // The order of these members matters: the handler is built from the log and the manager from
    // the handler, and they are destroyed in reverse, so nothing outlives what it uses.
    CallLog log;
    RecordingHandler handler{log};
    Torvane::WidgetManager manager{&handler, Vector2(320, 480)};
};

TEST_F(PushButtonTest, PlainButtonFiresOnceWhenLiftedInside)
{
    Widget_PushButton* button = addButton();
    manager.touchDown(0, Vector2(100, 100));
    EXPECT_EQ(step(), "-");
    EXPECT_TRUE(button->mHighlighted);
    manager.touchMoved(0, Vector2(110, 105), Vector2(100, 100));
    EXPECT_EQ(step(), "-");
    manager.touchUp(0, Vector2(110, 105));
    // The highlight goes at the moment of the lift, while the event waits for the next update.
    EXPECT_FALSE(button->mHighlighted);
    EXPECT_EQ(step(), "T");
    // The event is handed out once; a further update without touches must stay silent.
    EXPECT_EQ(step(), "-");
    EXPECT_EQ(handler.events.back().id, 10);
}

TEST_F(PushButtonTest, SlidingOffOrLosingTheFingerCancels)
{
    Widget_PushButton* button = addButton();
    manager.touchDown(0, Vector2(100, 100));
    step();
    manager.touchMoved(0, Vector2(300, 300), Vector2(100, 100));
    EXPECT_EQ(step(), "-");
    EXPECT_FALSE(button->mHighlighted);
    // Returning to the button does not revive the press: once the finger has slid off, it has to
    // be put down anew.
    manager.touchMoved(0, Vector2(100, 100), Vector2(300, 300));
    EXPECT_EQ(step(), "-") << "a plain button takes no sliding finger";
    manager.touchUp(0, Vector2(100, 100));
    EXPECT_EQ(step(), "-");

    manager.touchDown(1, Vector2(100, 100));
    step();
    // Dropping the fingers is not a lift. The button must let go of its finger without firing, and
    // -1 in mHeldFinger marks that it holds none, so the next touch can be taken.
    manager._clearFingers();
    EXPECT_EQ(step(), "-");
    EXPECT_EQ(button->mHeldFinger, -1);
    EXPECT_FALSE(button->mHighlighted);
}

TEST_F(PushButtonTest, DisabledButtonSwallowsFingersWithoutEvents)
{
    // The probe covers the button entirely and comes after it at priority 5, so its capturing a
    // finger proves that the button turned that finger down.
    GUITest::ProbeWidget* below = new GUITest::ProbeWidget(log, 20, Vector2(100, 100), Vector2(200, 200));
    manager.addWidget(below, 5);
    for (bool reactOnDown : {false, true}) {
        SCOPED_TRACE(reactOnDown);
        Widget_PushButton* button = addButton(reactOnDown, 0);
        button->setEnabled(false);
        log.clear();
        manager.touchDown(0, Vector2(100, 100));
        EXPECT_EQ(step(), "-");
        // A disabled button still takes the first finger; otherwise the touch would fall through
        // to the widget below.
        EXPECT_EQ(manager.mFingers.at(0)->capturedWidget, button);
        // A second finger on a disabled button neither fires nor is taken.
        manager.touchDown(1, Vector2(105, 100));
        EXPECT_EQ(step(), "-");
        EXPECT_EQ(manager.mFingers.at(1)->capturedWidget, below);
        manager.touchUp(1, Vector2(105, 100));
        manager.touchUp(0, Vector2(100, 100));
        // Two updates are checked because a button reacting on down could have a press and a
        // release waiting, one for each.
        EXPECT_EQ(step(), "-");
        EXPECT_EQ(step(), "-");
        // The next round adds its own button at the same place, so this one has to go first.
        manager.removeAndDestroyWidget(button);
    }
}

TEST_F(PushButtonTest, SecondFingerIsRefusedAndChangesNothing)
{
    Widget_PushButton* button = addButton();
    manager.touchDown(0, Vector2(100, 100));
    step();
    manager.touchDown(1, Vector2(90, 100));
    EXPECT_EQ(step(), "-");
    // With no other widget under it, the refused finger belongs to nobody.
    EXPECT_EQ(manager.mFingers.at(1)->capturedWidget, nullptr);
    // The second finger slides off and lifts away from the button. Neither may cancel the press of
    // finger 0, which still fires at its own lift.
    manager.touchMoved(1, Vector2(300, 300), Vector2(90, 100));
    step();
    manager.touchUp(1, Vector2(300, 300));
    EXPECT_EQ(step(), "-");
    EXPECT_EQ(button->mHeldFinger, 0);
    manager.touchUp(0, Vector2(100, 100));
    EXPECT_EQ(step(), "T");
}

TEST_F(PushButtonTest, ReactOnDownReportsPressThenRelease)
{
    struct Case {
        const char* name;
        // 0: lift, 1: slide off, 2: down and up before any update
        int ending;
        std::vector<std::string> expected;
    };
    // Steps are taken after the touch, once more while it is held, and twice after the ending. A
    // press gives "T" and the end of the press "F", each once, and sliding off counts as an end
    // too. For a tap that is over before the first update, neither report is lost: they come out
    // in order, one per update.
    const Case cases[] = {
        {"lift", 0, {"T", "-", "F", "-"}},
        {"slide off", 1, {"T", "-", "F", "-"}},
        {"tap between updates", 2, {"T", "F", "-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a single new button, so no state or waiting report carries over
        // from the case before.
        manager.clearAndDestroyAllWidgets();
        addButton(true);
        std::vector<std::string> seen;
        manager.touchDown(0, Vector2(100, 100));
        if (c.ending == 2)
            manager.touchUp(0, Vector2(100, 100));
        seen.push_back(step());
        seen.push_back(step());
        if (c.ending == 0)
            manager.touchUp(0, Vector2(100, 100));
        if (c.ending == 1)
            manager.touchMoved(0, Vector2(300, 300), Vector2(100, 100));
        seen.push_back(step());
        seen.push_back(step());
        EXPECT_EQ(seen, c.expected);
        // The slide-off case never lifts its finger, so it is dropped here before the same finger
        // number goes down again.
        manager._clearFingers();
    }
}

TEST_F(PushButtonTest, ResetDropsPendingReports)
{
    Widget_PushButton* button = addButton(true);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    // Without the reset, the next two updates would report "T" and then "F", as in the tap case
    // above.
    button->reset();
    EXPECT_EQ(step(), "-");
    EXPECT_FALSE(button->mHighlighted);
}

// Text fitting and drawing with the fixture font: letters 5 wide, lines 10 high.
class PushButtonDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
        font.addPageTexture(TestSupport::fakeTexture(9));
    }

    TestSupport::QuietLogger quiet;
    Torvane::BitmapFont font;
};

TEST_F(PushButtonDrawTest, TextShrinksToFitInsideThePaddingsAndNeverGrows)
{
    struct Case {
        Vector2 size;
        std::string text;
        float scale;
    };
    const std::string wide(40, 'a');  // 200 x 10
    // The paddings take 20 from the width and 5 from the height, and a margin of 2 on each side
    // goes as well; the smaller of the two ratios wins. "aaaa" is 20 wide with 96 to fill, yet the
    // scale stays at 1 because text is never enlarged. Empty text has no width to divide by and
    // also keeps 1.
    const Case cases[] = {
        {{120, 40}, wide + "\na", 0.48f},  // 200 x 20: width limits, (120 - 20 - 2 x 2) / 200
        {{120, 40}, "aaaa", 1.0f},
        {{300, 12}, "aaaa", 0.3f},          // height limits: (12 - 5 - 2 x 2) / 10
        {{120, 40}, "", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Widget_PushButton button(1, Vector2(0, 0), c.size);
        button.mText = c.text;
        button.mFont = &font;
        button._resizeFont();
        EXPECT_FLOAT_EQ(button.mTextScale, c.scale);
    }

    Widget_PushButton button(1, Vector2(0, 0), Vector2(120, 40));
    button.mText = wide;
    button.mFont = &font;
    // Changing the scale fits the text again without a call to _resizeFont. The width becomes 60,
    // but the paddings and the margin are not scaled, so 60 - 20 - 4 = 36 remain for the 200 wide
    // text.
    button.setLocalScale(Vector2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(button.mTextScale, 36.0f / 200.0f);
}

TEST_F(PushButtonDrawTest, QuadMovesByTwiceTheDrawOffsetAndTextByOnce)
{
    Widget_PushButton button(1, Vector2(100, 100), Vector2(80, 40), TestSupport::fakeTexture(5), false);
    button.mText = "abc";
    button.mFont = &font;
    // Each call draws into its own batch and returns the vertices by value, so two drawings can be
    // compared after their batches are gone.
    const auto drawn = [&](Vector2 offset) {
        button.mDrawOffset = offset;
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        button.draw(&batch);
        return layerVerts(batch);
    };

    auto still = drawn(Vector2(0, 0));
    auto moved = drawn(Vector2(3, 4));
    ASSERT_EQ(still.count(1), 1u);
    ASSERT_EQ(still.count(2), 1u) << "text goes on the layer above the button";
    const Torvane::AABB quad = boxOf(still[1]);
    EXPECT_EQ(quad.getCenter(), Vector2(100, 100));
    // An offset of (3, 4) moves the quad by (6, 8), from (100, 100) to (106, 108), whereas the
    // text moves by (3, 4).
    EXPECT_EQ(boxOf(moved[1]).getCenter(), Vector2(106, 108));
    EXPECT_EQ(boxOf(moved[2]).Min - boxOf(still[2]).Min, Vector2(3, 4));

    // Text and font are still set here, so the empty batch shows that the text depends on the
    // texture too.
    button.mNormalTexture.reset();
    SpriteBatch batch;
    batch.start();
    button.draw(&batch);
    EXPECT_TRUE(batch.getDrawActions().empty()) << "no texture: nothing at all";
}

TEST_F(PushButtonDrawTest, ColoursFollowEnabledAndHighlightedAndReachAttachedLabels)
{
    Widget_PushButton button(1, Vector2(100, 100), Vector2(80, 40), TestSupport::fakeTexture(5), false);
    button.mText = "abc";
    button.mFont = &font;
    // Each colour has its own red value from 1 to 6, so a single channel tells which of them was
    // used.
    button.mColor = Color(1, 1, 1);
    button.mHighlightColor = Color(2, 2, 2);
    button.mDisabledColor = Color(3, 3, 3);
    button.mTextColor = Color(4, 4, 4);
    button.mTextHighlightColor = Color(5, 5, 5);
    button.mDisabledTextColor = Color(6, 6, 6);
    button.mTextOffset = Vector2(1, 0);
    button.mTextHighlightOffset = Vector2(0, 2);
    Torvane::Widget_Label label(2, Vector2(100, 130), Vector2(50, 10));
    button.addLabel(&label);

    struct Case {
        bool enabled, highlighted;
        uint8_t quad, text;
        Vector2 labelOffset;
    };
    // For colours, disabled wins over highlighted. The text offset looks at the highlight alone,
    // so a disabled but highlighted button uses the highlight offset. That offset replaces the
    // normal one: the result is (0, 2), not the sum (1, 2).
    const Case cases[] = {
        {true, false, 1, 4, {1, 0}},
        {true, true, 2, 5, {0, 2}},
        {false, false, 3, 6, {1, 0}},
        {false, true, 3, 6, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.highlighted);
        button.setEnabled(c.enabled);
        button.mHighlighted = c.highlighted;
        SpriteBatch batch;
        batch.start();
        button.draw(&batch);
        auto verts = layerVerts(batch);
        EXPECT_EQ(verts[1].front().color.r, c.quad);
        EXPECT_EQ(verts[2].front().color.r, c.text);
        // Drawing the button is what passes the text colour and offset on to its labels, so they
        // are checked after draw.
        EXPECT_EQ(label.mTextColor.r, c.text);
        EXPECT_EQ(label.mDrawOffset, c.labelOffset);
    }

    // Attached labels move with the button.
    button.setLocalPosition(Vector2(50, 60));
    EXPECT_EQ(label.getLocalPosition(), Vector2(50, 90));
    button.applyPositionOffset(Vector2(5, 5));
    EXPECT_EQ(label.getLocalPosition(), Vector2(55, 95));
}

} // namespace
