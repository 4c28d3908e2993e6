/*
 * Runs touches through a real WidgetManager into the canvas, finger catcher and classic controls
 * widgets, and checks the event that comes out of each update. A test adds one widget, moves
 * fingers on the manager, and calls step(), which runs one update and hands back the newest event
 * record. canvasStep() turns that record into text so that a whole gesture can be compared at a
 * glance. In that text the first number is the kind: 1 down, 2 drag, 3 tap, 4 release, 5 pinch.
 */
#include "GUITestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_ClassicControls.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using GUITest::CallLog;
using GUITest::RecordingHandler;
using Torvane::Vector2;
using Torvane::Widget_Canvas;

// The widget's event of one manager update as text: "-" for none, else the
// fields the kind fills.
class GestureTest : public ::testing::Test {
protected:
    // Pinches need two fingers, and with multi-touch off the manager would drop the second.
    void SetUp() override { manager.mMultiTouch = true; }

    template <typename W>
    W* add(W* widget)
    {
        manager.addWidget(widget, 0);
        return widget;
    }

    // Returns null if the update raised no event, otherwise the record of the last one. It points
    // into the handler's list, which may move when it grows, so callers fetch it again after the
    // next step.
    const Torvane::Widget::WidgetActionRet* step(float elapsed = 0.016f)
    {
        const size_t before = handler.events.size();
        manager.update(elapsed);
        return handler.events.size() == before ? nullptr : &handler.events.back().ret;
    }

    // For example, "2 f3 5,3" is a drag of finger 3 by (5, 3). For downs, taps and releases the
    // last two numbers are a position; for drags and pinches they are a change.
    std::string canvasStep(float elapsed = 0.016f)
    {
        const Torvane::Widget::WidgetActionRet* ret = step(elapsed);
        if (!ret)
            return "-";
        char text[64];
        std::snprintf(text, sizeof text, "%d f%d %g,%g", ret->valInt1, ret->valInt2, ret->valFloat1, ret->valFloat2);
        return text;
    }

    GUITest::QuietLog quiet;
    CallLog log;
    RecordingHandler handler{log};
    Torvane::WidgetManager manager{&handler, Vector2(320, 480)};
};

TEST_F(GestureTest, CanvasTurnsOneFingerIntoDownDragTapAndRelease)
{
    add(new Widget_Canvas(1, Vector2(160, 240), Vector2(320, 480)));
    std::vector<std::string> seen;

    manager.touchDown(3, Vector2(100, 100));
    seen.push_back(canvasStep());
    seen.push_back(canvasStep());
    manager.touchMoved(3, Vector2(105, 103), Vector2(100, 100));
    seen.push_back(canvasStep());
    manager.touchUp(3, Vector2(105, 103));
    seen.push_back(canvasStep());
    seen.push_back(canvasStep());
    // A finger at rest still reports a drag of 0,0 in each update. The lift counts as a tap
    // because the finger went only 5 and 3 away within a short time, and the update after it
    // reports nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 f3 100,100", "2 f3 0,0", "2 f3 5,3", "3 f3 105,103", "-"}));

    // Farther than the tap distance, or longer than the tap duration: a release.
    manager.touchDown(4, Vector2(100, 100));
    canvasStep();
    // 11 down from the landing point is too far for a tap, however quick the touch was.
    manager.touchMoved(4, Vector2(100, 111), Vector2(100, 100));
    canvasStep();
    manager.touchUp(4, Vector2(100, 111));
    EXPECT_EQ(canvasStep(), "4 f4 100,111");

    manager.touchDown(5, Vector2(50, 50));
    // The finger doesn't move, but two updates of 0.2 add up to 0.4 seconds, which is too long for
    // a tap.
    canvasStep(0.2f);
    canvasStep(0.2f);
    manager.touchUp(5, Vector2(50, 50));
    EXPECT_EQ(canvasStep(), "4 f5 50,50");
}

TEST_F(GestureTest, CanvasReportsPinchWithTwoFingersAndPromotesTheSecond)
{
    add(new Widget_Canvas(1, Vector2(160, 240), Vector2(320, 480)));
    manager.touchDown(0, Vector2(100, 100));
    manager.touchDown(1, Vector2(200, 100));
    // Both fingers land before the first update, yet only one event results. It carries the id of
    // the first finger and the position of the second.
    EXPECT_EQ(canvasStep(), "1 f0 200,100") << "the second landing is a down at its position";
    EXPECT_EQ(canvasStep(), "5 f0 0,0");
    manager.touchMoved(1, Vector2(250, 100), Vector2(200, 100));
    EXPECT_EQ(canvasStep(), "5 f0 50,0");  // distance 100 -> 150

    manager.touchMoved(0, Vector2(80, 80), Vector2(100, 100));
    // The long step uses up the tap time, so the lift at the end is a release. Its own event isn't
    // checked.
    canvasStep(0.5f);
    manager.touchUp(0, Vector2(80, 80));
    // When the first finger lifts, the second takes its place and its id shows up in the events.
    EXPECT_EQ(canvasStep(), "2 f1 0,0") << "no release: the second finger drags on";
    manager.touchUp(1, Vector2(250, 100));
    EXPECT_EQ(canvasStep(), "4 f1 250,100");
}

TEST_F(GestureTest, AMoveBeforeTheFirstUpdateIsReportedOnce)
{
    // The desktop's wheel lands two fingers and moves them within one frame.
    add(new Widget_Canvas(1, Vector2(160, 240), Vector2(320, 480)));
    manager.touchDown(0, Vector2(100, 100));
    manager.touchDown(1, Vector2(200, 100));
    manager.touchMoved(1, Vector2(208, 100), Vector2(200, 100));
    EXPECT_EQ(canvasStep(), "1 f0 208,100");
    // The down event already gave the moved position, 208. The move of 8 is still owed to the
    // pinch, so it appears in the next update, and once only.
    EXPECT_EQ(canvasStep(), "5 f0 8,0");
    EXPECT_EQ(canvasStep(), "5 f0 0,0") << "a resting finger has no move left to report";
    manager.touchMoved(1, Vector2(216, 100), Vector2(208, 100));
    EXPECT_EQ(canvasStep(), "5 f0 8,0");
    EXPECT_EQ(canvasStep(), "5 f0 0,0");
}

TEST_F(GestureTest, CanvasTakesSlidingFingersWithoutDownOrTap)
{
    Widget_Canvas* canvas = add(new Widget_Canvas(1, Vector2(100, 100), Vector2(100, 100)));
    // The canvas covers x 50 to 150, so a finger landing at 250 isn't offered to it. It is taken
    // only on sliding in to 140.
    manager.touchDown(0, Vector2(250, 100));
    EXPECT_EQ(canvasStep(), "-");
    manager.touchMoved(0, Vector2(140, 100), Vector2(250, 100));
    EXPECT_EQ(canvasStep(), "-");
    EXPECT_EQ(manager.mFingers.at(0)->capturedWidget, canvas);
    manager.touchUp(0, Vector2(140, 100));
    // The touch was short, but a finger that slid in never gave a down, so its lift is a release
    // and not a tap.
    EXPECT_EQ(canvasStep(), "4 f0 140,100");

    canvas->mAcceptsSlidingFingers = false;
    manager.touchDown(1, Vector2(250, 100));
    canvasStep();
    manager.touchMoved(1, Vector2(140, 100), Vector2(250, 100));
    canvasStep();
    EXPECT_EQ(manager.mFingers.at(1)->capturedWidget, nullptr);
}

TEST_F(GestureTest, FingerCatcherReportsEveryFrameAndRemembersLostFingers)
{
    Torvane::Widget_FingerCatcher* catcher =
        add(new Torvane::Widget_FingerCatcher(1, Vector2(160, 240), Vector2(320, 480)));
    // The catcher reports in each update even with no finger on it. valInt1 is the number of
    // fingers held now, and valInt2 the number lost and not yet marked as handled.
    const Torvane::Widget::WidgetActionRet* ret = step();
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->valInt1, 0);
    EXPECT_EQ(ret->valInt2, 0);

    manager.touchDown(7, Vector2(10, 10));
    manager.touchDown(8, Vector2(20, 20));
    ret = step();
    EXPECT_EQ(ret->valInt1, 2);
    manager.touchMoved(7, Vector2(30, 40), Vector2(10, 10));
    step();
    EXPECT_EQ(catcher->mCaughtFingers.at(7).reportCount, 1);
    manager.touchUp(7, Vector2(30, 40));
    ret = step();
    EXPECT_EQ(ret->valInt1, 1);
    EXPECT_EQ(ret->valInt2, 1);
    EXPECT_EQ(catcher->getLostFingerPosition(7), Vector2(30, 40));
    // An unknown id gives (0, 0), the same as a finger lost in that corner, so callers must know
    // that the id was lost.
    EXPECT_EQ(catcher->getLostFingerPosition(99), Vector2(0, 0));

    // A lost finger goes on being counted until it is acknowledged here.
    catcher->lostFingerHandled(7);
    ret = step();
    EXPECT_EQ(ret->valInt2, 0);
    catcher->reset();
    EXPECT_TRUE(catcher->mCaughtFingers.empty());
    EXPECT_EQ(catcher->getLostFingerPosition(7), Vector2(30, 40)) << "reset keeps the last positions";
}

TEST_F(GestureTest, ClassicControlsReportSideAndPinchEveryFrame)
{
    Torvane::Widget_ClassicControls* controls =
        add(new Torvane::Widget_ClassicControls(1, Vector2(160, 240), Vector2(320, 480)));
    EXPECT_FALSE(controls->mCustomizable);
    const Torvane::Widget::WidgetActionRet* ret = step();
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->valFloat1, 0.0f);
    EXPECT_EQ(ret->valFloat2, 0.0f);

    // A finger right of and below the centre.
    manager.touchDown(0, Vector2(200, 300));
    struct Case {
        Torvane::WidgetOrientation orientation;
        float side;
    };
    // The finger is at (200, 300) and the centre at (160, 240), so it is on the positive side on
    // both axes. The two "down" orientations turn the sign round.
    const Case cases[] = {
        {Torvane::WO_PORTRAIT, 1},
        {Torvane::WO_PORTRAIT_DOWN, -1},
        {Torvane::WO_LANDSCAPE_UP, 1},
        {Torvane::WO_LANDSCAPE_DOWN, -1},
    };
    for (const Case& c : cases) {
        controls->mOrientation = c.orientation;
        ret = step();
        EXPECT_EQ(ret->valFloat1, c.side) << c.orientation;
    }
    controls->mOrientation = Torvane::WO_PORTRAIT;

    manager.touchDown(1, Vector2(100, 300));
    step();
    manager.touchMoved(1, Vector2(140, 300), Vector2(100, 300));
    ret = step();
    // The fingers are 100 apart at first and 60 after the move, so the pinch is -40. The side
    // still comes from the first finger alone.
    EXPECT_FLOAT_EQ(ret->valFloat2, -40.0f);
    EXPECT_EQ(ret->valFloat1, 1.0f);

    manager.touchUp(0, Vector2(200, 300));
    ret = step();
    // The remaining finger is at x 140, left of the centre at 160, hence -1. With one finger there
    // is no distance to compare, so the pinch falls back to 0.
    EXPECT_EQ(ret->valFloat1, -1.0f) << "the second finger became the first";
    EXPECT_EQ(ret->valFloat2, 0.0f);
}

} // namespace
