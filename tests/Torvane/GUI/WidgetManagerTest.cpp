/*
 * Feeds touches, updates and draws to a WidgetManager with a 320 by 480 area and checks which
 * probe widgets they reach and in what order. The probes write the calls they get, and the handler
 * writes focus events, into one shared log, so a single list shows how the two interleave. Most
 * tests add widgets, call touchDown, touchMoved or touchUp, run update, and compare what take()
 * returns. A landing finger is only recorded at first; update routes it, unless a touchUp or a
 * repeated touchDown finishes it sooner. Many tests therefore call take() after their setup, to
 * drop lines that aren't under test.
 */
#include "GUITestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using GUITest::CallLog;
using GUITest::ProbeWidget;
using GUITest::RecordingHandler;
using Torvane::AABB;
using Torvane::Vector2;
using Torvane::WidgetManager;
using Lines = std::vector<std::string>;

class WidgetManagerTest : public ::testing::Test {
protected:
    // The tests don't delete the probe: removeAndDestroyWidget and clearAndDestroyAllWidgets do
    // that through the manager. The returned pointer must not be used after either call.
    ProbeWidget* add(int id, Vector2 position, Vector2 size, int priority)
    {
        ProbeWidget* widget = new ProbeWidget(log, id, position, size);
        manager.addWidget(widget, priority);
        return widget;
    }

    // The calls logged since the last take.
    Lines take()
    {
        Lines lines = log.lines;
        log.clear();
        return lines;
    }

    GUITest::QuietLog quiet;
    // The order of these members matters. The handler is built from the log and the manager takes
    // the handler's address, so each is constructed after what it refers to and destroyed before
    // it.
    CallLog log;
    RecordingHandler handler{log};
    WidgetManager manager{&handler, Vector2(320, 480)};
};

// A finger going down is offered first to the widget drawn on top: the
// highest layer, then on one layer the lower priority, then the widget drawn
// later (root children stand in reverse order of addition and are drawn in
// that order, so the earlier widget). The same holds for a finger that went
// down and up between two updates.
TEST_F(WidgetManagerTest, NewFingerGoesToTheWidgetDrawnOnTop)
{
    // One widget's settings in a case: accepts is its answer when a new finger is offered, and
    // blocks stops the finger from going further down even when the widget refuses it.
    struct Side {
        int layer, priority;
        bool accepts, blocks;
    };
    struct Case {
        const char* what;
        Side one, two;
        Lines expected;
    };
    const Case cases[] = {
        {"one layer, one priority: the earlier added is drawn later",
         {3, 3, true, false}, {3, 3, true, false}, {"1 acceptDown 0", "focus 1 DOWN"}},
        {"a fixed button over a scrolled one added after it",
         {7, 0, true, false}, {3, 0, true, false}, {"1 acceptDown 0", "focus 1 DOWN"}},
        {"the higher layer, whichever was added first",
         {3, 0, true, false}, {7, 0, true, false}, {"2 acceptDown 0", "focus 2 DOWN"}},
        {"the layer before the priority",
         {7, 5, true, false}, {3, 0, true, false}, {"1 acceptDown 0", "focus 1 DOWN"}},
        {"on one layer the lower priority",
         {3, 5, true, false}, {3, 0, true, false}, {"2 acceptDown 0", "focus 2 DOWN"}},
        {"a refusal passes the finger down",
         {7, 0, false, false}, {3, 0, true, false}, {"1 acceptDown 0", "2 acceptDown 0", "focus 2 DOWN"}},
        {"a cover that refuses keeps it from what lies under it",
         {7, 0, false, true}, {3, 0, true, false}, {"1 acceptDown 0"}},
        {"a cover under the finger's taker changes nothing",
         {7, 0, true, false}, {3, 0, false, true}, {"1 acceptDown 0", "focus 1 DOWN"}},
    };
    // Each case runs twice. Without tap, the update routes the finger; with tap, touchUp has to
    // route it because no update has run in between. The choice of widget must be the same.
    for (const bool tap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (tap ? ", as a tap" : ""));
            manager.clearAndDestroyAllWidgets();
            manager._clearFingers();
            // Both widgets lie under the touch at x 100: the first covers 75 to 125 and the second
            // 85 to 135. So only layer, priority and order of addition decide between them.
            ProbeWidget* added[2] = {add(1, Vector2(100, 100), Vector2(50, 50), c.one.priority),
                                     add(2, Vector2(110, 100), Vector2(50, 50), c.two.priority)};
            const Side* sides[2] = {&c.one, &c.two};
            for (int i = 0; i < 2; ++i) {
                added[i]->setLayer(sides[i]->layer);
                added[i]->acceptDown = sides[i]->accepts;
                added[i]->mBlocksTouches = sides[i]->blocks;
            }
            // Drops whatever the resets above logged, such as the lost or lifted fingers of the
            // case before.
            take();
            manager.touchDown(0, Vector2(100, 100));
            if (tap)
                manager.touchUp(0, Vector2(100, 100));
            else
                manager.update(0.016f);
            Lines expected = c.expected;
            const std::string& last = expected.back();
            // A tap adds the lift to the expected lines. With widget 2 as taker, "focus 2 DOWN" is
            // followed by "2 up 0" and "focus 2 UP". If nobody took the finger, the last line is
            // an acceptDown and nothing is added.
            if (tap && last.rfind("focus ", 0) == 0) {
                // "focus " is six characters long, so the id stands at index 6, and reading one
                // character limits the ids here to a single digit. The id is copied out before the
                // first push_back, which may move the strings and leave last dangling.
                const std::string taker = last.substr(6, 1);
                expected.push_back(taker + " up 0");
                expected.push_back("focus " + taker + " UP");
            }
            EXPECT_EQ(take(), expected);
            if (!tap)
                manager.touchUp(0, Vector2(100, 100));
        }
    }
}

// Dragging is handed over by priority, not by what is drawn on top: a
// scroll view under the buttons still claims a finger that moves.
TEST_F(WidgetManagerTest, MovingFreeFingerIsOfferedByPriorityNotByLayer)
{
    // The scroll view has the better priority, 0 against 2, but the lower layer, 1 against 3, so
    // the two orders disagree and the test can tell which one is used.
    ProbeWidget* scroller = add(1, Vector2(100, 100), Vector2(100, 100), 0);
    ProbeWidget* button = add(2, Vector2(100, 100), Vector2(50, 50), 2);
    scroller->setLayer(1);
    button->setLayer(3);
    // Both refuse the landing finger, so it is still free when it moves. The take() below drops
    // those two refusals.
    scroller->acceptDown = false;
    button->acceptDown = false;
    manager.touchDown(0, Vector2(100, 100));
    manager.update(0.016f);
    take();
    manager.touchMoved(0, Vector2(102, 100), Vector2(100, 100));
    manager.update(0.016f);
    const Lines lines = take();
    ASSERT_FALSE(lines.empty());
    // Only the first line is checked, because the point is who is asked first; what follows
    // depends on the answer.
    EXPECT_EQ(lines.front(), "1 acceptEntered 0");
}

// A held finger can change hands on a move, but only to a widget whose priority value is lower
// than its holder's.
TEST_F(WidgetManagerTest, MovingFingerIsOfferedOnlyToWidgetsOfLowerPriorityValue)
{
    ProbeWidget* low = add(1, Vector2(100, 100), Vector2(100, 100), 5);   // x 50..150
    ProbeWidget* high = add(2, Vector2(160, 100), Vector2(100, 100), 0);  // x 110..210
    (void)low;
    (void)high;

    // Held by the priority-5 widget, moving into the overlap: offered to priority 0.
    manager.touchDown(0, Vector2(60, 100));
    manager.update(0.016f);
    take();
    manager.touchMoved(0, Vector2(130, 100), Vector2(60, 100));
    manager.update(0.016f);
    // At x 130 the finger lies in both boxes, 50 to 150 and 110 to 210. Widget 2 has priority 0,
    // below the holder's 5, so it is asked and accepts. The old holder is told of the loss before
    // either focus event goes out, and LOST precedes ENTERED.
    EXPECT_EQ(take(), (Lines{"2 acceptEntered 0", "1 lost 0", "focus 1 LOST", "focus 2 ENTERED"}));
    EXPECT_EQ(manager.mFingers.at(0)->capturedWidget, high);
    // Multi-touch is off, so finger 1 would be ignored below if finger 0 were still down.
    manager.touchUp(0, Vector2(130, 100));
    take();

    // Held by priority 0, moving into the overlap: priority 5 is never asked.
    manager.touchDown(1, Vector2(200, 100));
    manager.update(0.016f);
    take();
    manager.touchMoved(1, Vector2(130, 100), Vector2(200, 100));
    manager.update(0.016f);
    // x 130 is inside widget 1 as well, but its priority 5 is not below the holder's 0, so the
    // holder simply gets the move.
    EXPECT_EQ(take(), (Lines{"2 moved 1"}));
}

// No update runs here. touchUp finds the finger still unrouted, offers it, then lifts it from the
// widget that took it and drops its entry, which gives all four lines in one call.
TEST_F(WidgetManagerTest, FingerDownAndUpBetweenUpdatesStillReachesAWidget)
{
    add(1, Vector2(100, 100), Vector2(50, 50), 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    EXPECT_EQ(take(), (Lines{"1 acceptDown 0", "focus 1 DOWN", "1 up 0", "focus 1 UP"}));
    EXPECT_TRUE(manager.mFingers.empty());
}

TEST_F(WidgetManagerTest, HeldFingerIsAskedToStayMoveOrLeaveEachUpdate)
{
    // Finger 0 stays down for the whole test, so finger 1 further on is recorded only with
    // multi-touch on.
    manager.mMultiTouch = true;
    ProbeWidget* widget = add(1, Vector2(100, 100), Vector2(50, 50), 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.update(0.016f);
    take();

    // Three updates, one question each. Without a move the finger stays; at x 110 it is still
    // within 75 to 125 and counts as moved; at x 300 it is outside, so the widget is told it left
    // and the LEFT event follows.
    manager.update(0.016f);
    manager.touchMoved(0, Vector2(110, 100), Vector2(100, 100));
    manager.update(0.016f);
    manager.touchMoved(0, Vector2(300, 100), Vector2(110, 100));
    manager.update(0.016f);
    EXPECT_EQ(take(), (Lines{"1 stayed 0", "1 moved 0", "1 left 0", "focus 1 LEFT"}));
    // Leaving a widget doesn't end the finger. Its entry remains without a holder until touchUp,
    // already brought up to date with the last position.
    EXPECT_EQ(manager.mFingers.at(0)->capturedWidget, nullptr);
    EXPECT_EQ(manager.mFingers.at(0)->lastPosition, Vector2(300, 100));
    EXPECT_EQ(manager.mFingers.at(0)->state, Torvane::FS_RESTING);

    // A finger that leaves while resting (the widget moved away) is let go too.
    manager.touchDown(1, Vector2(300, 300));
    widget->setLocalPosition(Vector2(300, 300));
    manager.update(0.016f);
    take();
    // The finger itself doesn't move here. The update tests its position against the widget's
    // present box, and x 300 is no longer within 75 to 125.
    widget->setLocalPosition(Vector2(100, 100));
    manager.update(0.016f);
    EXPECT_EQ(take(), (Lines{"1 left 1", "focus 1 LEFT"}));
}

TEST_F(WidgetManagerTest, FingerLetGoOnAMoveIsTakenAgainOnlyAtALaterMove)
{
    ProbeWidget* first = add(1, Vector2(100, 100), Vector2(50, 50), 0);
    ProbeWidget* second = add(2, Vector2(100, 100), Vector2(50, 50), 5);
    // The first widget gives the finger up when it moves and refuses it when it enters again, so
    // the second can get it only through a fresh offer.
    first->letGoMoved = true;
    first->acceptEntered = false;
    manager.touchDown(0, Vector2(100, 100));
    manager.update(0.016f);
    take();

    manager.touchMoved(0, Vector2(105, 100), Vector2(100, 100));
    manager.update(0.016f);
    // The second widget also lies under the finger, yet it isn't asked in the update in which the
    // first lets go. The focus event names the cause, MOVED, and not LOST.
    EXPECT_EQ(take(), (Lines{"1 moved 0", "focus 1 MOVED"}));
    // A free finger at rest is offered to nobody, so this update logs nothing.
    manager.update(0.016f);
    EXPECT_EQ(take(), Lines{});

    manager.touchMoved(0, Vector2(110, 100), Vector2(105, 100));
    manager.update(0.016f);
    // The next move starts the offers again in priority order: the widget with value 0 refuses,
    // then the one with value 5 accepts.
    EXPECT_EQ(take(), (Lines{"1 acceptEntered 0", "2 acceptEntered 0", "focus 2 ENTERED"}));
    EXPECT_EQ(manager.mFingers.at(0)->capturedWidget, second);
}

TEST_F(WidgetManagerTest, OneResultRecordServesTheWholeUpdatePass)
{
    ProbeWidget* later = add(1, Vector2(10, 10), Vector2(5, 5), 0);
    ProbeWidget* earlier = add(2, Vector2(10, 10), Vector2(5, 5), 0);  // visited first
    // The two widgets share one record during a pass. Widget 2 writes 7 and is visited first, so
    // widget 1's event carries the 7 as well, though widget 1 was not told to write it. A widget
    // that reports must therefore set the fields its event relies on.
    earlier->writeFloat1 = 7.0f;
    earlier->reports = true;
    later->reports = true;

    manager.update(0.016f);
    ASSERT_EQ(handler.events.size(), 2u);
    EXPECT_EQ(handler.events[0].id, 2);
    EXPECT_EQ(handler.events[1].id, 1);
    EXPECT_EQ(handler.events[1].widget, later);
    EXPECT_FLOAT_EQ(handler.events[1].ret.valFloat1, 7.0f);

    // Cleared again for the next pass.
    earlier->writeFloat1 = -1.0f;
    manager.update(0.016f);
    // Widget 2 is the first one visited, so a 0 here shows that the 7 from the previous pass was
    // wiped before this one began.
    EXPECT_FLOAT_EQ(earlier->seen.valFloat1, 0.0f);
}

TEST_F(WidgetManagerTest, DisabledInputFreezesWidgetsButKeepsDrawing)
{
    ProbeWidget* widget = add(1, Vector2(100, 100), Vector2(50, 50), 0);
    // With input off, touchDown records no finger and update reaches no widget, but drawing
    // doesn't look at the flag.
    manager.mInputEnabled = false;
    manager.touchDown(0, Vector2(100, 100));
    manager.update(0.016f);
    EXPECT_TRUE(manager.mFingers.empty());
    EXPECT_EQ(widget->updates, 0);
    EXPECT_EQ(take(), Lines{});

    Torvane::SpriteBatch batch;
    manager.drawAll(batch);
    EXPECT_EQ(widget->draws, 1);
}

TEST_F(WidgetManagerTest, InvisibleWidgetsAreSkippedButKeepAFingerTheyHold)
{
    ProbeWidget* hidden = add(1, Vector2(100, 100), Vector2(50, 50), 0);
    ProbeWidget* shown = add(2, Vector2(100, 100), Vector2(50, 50), 5);
    // The hidden widget has the better priority, 0 against 5, and would be in the running for the
    // finger if it were visible. Instead it is neither asked nor updated.
    hidden->mVisible = false;
    manager.touchDown(0, Vector2(100, 100));
    manager.update(0.016f);
    EXPECT_EQ(take(), (Lines{"2 acceptDown 0", "focus 2 DOWN"}));
    EXPECT_EQ(hidden->updates, 0);
    EXPECT_EQ(shown->updates, 1);

    // Hiding a widget doesn't take its finger away. The holder is still asked whether the finger
    // stays, so code that hides a widget must expect further finger calls on it.
    shown->mVisible = false;
    manager.update(0.016f);
    EXPECT_EQ(take(), (Lines{"2 stayed 0"}));
}

TEST_F(WidgetManagerTest, DrawsVisibleOnScreenWidgetsWithinTheLayerRange)
{
    ProbeWidget* layer1 = add(1, Vector2(100, 100), Vector2(50, 50), 0);
    ProbeWidget* layer2 = add(2, Vector2(100, 100), Vector2(50, 50), 0);
    ProbeWidget* layer3 = add(3, Vector2(100, 100), Vector2(50, 50), 0);
    // This box covers x 375 to 425, wholly to the right of the 320-wide screen.
    ProbeWidget* offScreen = add(4, Vector2(400, 100), Vector2(50, 50), 0);
    ProbeWidget* touching = add(5, Vector2(345, 100), Vector2(50, 50), 0);  // left edge on x = 320
    layer2->setLayer(2);
    layer3->setLayer(3);
    // The layer count is the highest layer used plus one, here 3 + 1.
    EXPECT_EQ(manager.mLayerCount, 4);

    struct Case {
        int first, last;
        std::vector<int> expected;  // draws of widgets 1, 2, 3, 4, 5
    };
    // Both ends of the range are included, and -1 leaves that end open. The range 2..-1 draws
    // layers 2 and 3 but not widgets 1 and 5, which keep their starting layer below 2. Widget 4 is
    // drawn in none of these cases, while widget 5, which just touches the screen edge, counts as
    // on screen.
    const Case cases[] = {
        {2, -1, {0, 1, 1, 0, 0}},
        {-1, 2, {1, 1, 0, 0, 1}},
        {-1, -1, {1, 1, 1, 0, 1}},
        {3, 3, {0, 0, 1, 0, 0}},
    };
    ProbeWidget* widgets[] = {layer1, layer2, layer3, offScreen, touching};
    Torvane::SpriteBatch batch;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        // The probes' draw counts add up over calls, so they start from zero for each range.
        for (ProbeWidget* w : widgets)
            w->draws = 0;
        manager.drawLayerRange(batch, c.first, c.last);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(widgets[i]->draws, c.expected[static_cast<size_t>(i)]) << "widget " << i + 1;
    }
}

TEST_F(WidgetManagerTest, SingleTouchIgnoresFurtherFingersUntilMultiTouchIsOn)
{
    add(1, Vector2(100, 100), Vector2(50, 50), 0);
    manager.touchDown(0, Vector2(100, 100));
    // The second finger is dropped on landing, not queued. Its later touchUp finds no entry and
    // must leave finger 0 alone.
    manager.touchDown(1, Vector2(100, 100));
    EXPECT_EQ(manager.mFingers.size(), 1u);
    manager.touchUp(1, Vector2(100, 100));
    EXPECT_EQ(manager.mFingers.size(), 1u);
    // No update has run, and touchDown only records the finger, so nothing has been asked yet.
    EXPECT_EQ(take(), Lines{});

    manager.mMultiTouch = true;
    // The flag is read when a finger lands, so switching it on takes effect from this touch.
    manager.touchDown(1, Vector2(100, 100));
    EXPECT_EQ(manager.mFingers.size(), 2u);
}

TEST_F(WidgetManagerTest, RepeatedFingerIdFinishesTheStaleFingerFirst)
{
    manager.mMultiTouch = true;
    ProbeWidget* widget = add(1, Vector2(100, 100), Vector2(50, 50), 0);

    // Held: lifted from its holder.
    manager.touchDown(0, Vector2(100, 100));
    manager.update(0.016f);
    take();
    // The id is in use, so the old finger is finished first: its holder gets the lift and the UP
    // event. Only then is a new entry made at the new position, to be routed by the next update.
    manager.touchDown(0, Vector2(10, 10));
    EXPECT_EQ(take(), (Lines{"1 up 0", "focus 1 UP"}));
    EXPECT_EQ(manager.mFingers.at(0)->state, Torvane::FS_NEW);
    EXPECT_EQ(manager.mFingers.at(0)->curPosition, Vector2(10, 10));

    // Not held and already routed: still offered as a tap, unlike touchUp.
    manager.update(0.016f);
    // Brings the finger over the widget without being held: it was routed at (10, 10), where there
    // is nothing, and the widget then refuses it on entry.
    manager.touchMoved(0, Vector2(100, 100), Vector2(10, 10));
    widget->acceptEntered = false;
    manager.update(0.016f);
    take();
    manager.touchDown(0, Vector2(10, 10));
    // The old finger is offered where it last was, at (100, 100). The widget refuses entering
    // fingers but accepts landing ones, so it gets a full down and up before the new finger takes
    // over the id.
    EXPECT_EQ(take(), (Lines{"1 acceptDown 0", "focus 1 DOWN", "1 up 0", "focus 1 UP"}));
    EXPECT_EQ(manager.mFingers.size(), 1u);
}

TEST_F(WidgetManagerTest, DestroyedHolderIsNeverReachedAgain)
{
    manager.mMultiTouch = true;
    ProbeWidget* holder = add(1, Vector2(100, 100), Vector2(50, 50), 0);
    add(2, Vector2(300, 300), Vector2(20, 20), 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchDown(1, Vector2(300, 300));
    manager.update(0.016f);
    take();

    // Removing the widget also clears it from the finger that it held. The finger remains known,
    // and its move and lift below must find no holder instead of following a dangling pointer.
    manager.removeAndDestroyWidget(holder);
    EXPECT_EQ(manager.getWidget(1), nullptr);
    EXPECT_EQ(manager.mFingers.at(0)->capturedWidget, nullptr);
    manager.touchMoved(0, Vector2(105, 100), Vector2(100, 100));
    manager.update(0.016f);
    manager.touchUp(0, Vector2(105, 100));
    EXPECT_EQ(take(), Lines{"2 stayed 1"}) << "only the other finger's holder is asked";

    // The same must hold when all widgets go at once: finger 1 loses its holder, and its lift only
    // removes its entry.
    manager.clearAndDestroyAllWidgets();
    manager.update(0.016f);
    manager.touchUp(1, Vector2(300, 300));
    EXPECT_EQ(take(), Lines{});
    EXPECT_TRUE(manager.mFingers.empty());
}

TEST_F(WidgetManagerTest, WidgetDestroyedByAnEventHandlerIsNotUpdatedLater)
{
    ProbeWidget* victim = add(1, Vector2(10, 10), Vector2(5, 5), 0);
    // The widget added last is visited first, so its event fires while widget 1 is still waiting
    // for its turn in the same pass.
    ProbeWidget* killer = add(2, Vector2(10, 10), Vector2(5, 5), 0);  // updated first
    killer->reports = true;
    handler.onEvent = [&](int id) {
        // The check with getWidget keeps a later event of widget 2 from removing the same pointer
        // twice.
        if (id == 2 && manager.getWidget(1))
            manager.removeAndDestroyWidget(victim);
    };
    manager.update(0.016f);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(handler.events[0].id, 2);
    EXPECT_EQ(manager.getWidget(1), nullptr);
}

TEST_F(WidgetManagerTest, ClearingFingersTellsHoldersAndResetsEveryWidget)
{
    manager.mMultiTouch = true;
    ProbeWidget* holder = add(1, Vector2(100, 100), Vector2(50, 50), 0);
    ProbeWidget* idle = add(2, Vector2(300, 300), Vector2(20, 20), 0);
    // Hidden and holding no finger, this widget must still be reset when the fingers are cleared.
    idle->mVisible = false;
    manager.touchDown(0, Vector2(100, 100));
    manager.touchDown(1, Vector2(10, 10));
    manager.update(0.016f);
    take();

    manager._clearFingers();
    // Only finger 0 has a holder, so one line is logged; finger 1 landed at (10, 10), where no
    // widget is. No focus event goes out, unlike when another widget takes a finger over.
    EXPECT_EQ(take(), (Lines{"1 lost 0"}));
    EXPECT_TRUE(manager.mFingers.empty());
    EXPECT_EQ(holder->resets, 1);
    EXPECT_EQ(idle->resets, 1);
    // A lift that arrives after the clearing finds no entry and must do nothing.
    manager.touchUp(0, Vector2(100, 100));
    EXPECT_EQ(take(), Lines{});
}

TEST_F(WidgetManagerTest, CustomiseModeDragsAndSnapsInsteadOfOperating)
{
    ProbeWidget* widget = add(1, Vector2(100, 100), Vector2(40, 40), 0);
    ProbeWidget* fixed = add(2, Vector2(200, 200), Vector2(40, 40), 0);
    fixed->mCustomizable = false;
    manager.mCustomizeMode = true;

    manager.touchDown(0, Vector2(105, 100));
    manager.update(0.016f);
    EXPECT_TRUE(manager.mCustomizeDragged);
    EXPECT_EQ(manager.mFingers.at(0)->capturedWidget, widget);
    // The finger landed 5 to the right of the centre. This offset is taken off later positions, so
    // the widget doesn't jump to centre itself under the finger.
    EXPECT_EQ(manager.mGrabOffsets.at(widget), Vector2(5, 0));

    manager.touchMoved(0, Vector2(35, 300), Vector2(105, 100));
    manager.update(0.016f);
    // 35 less the offset of 5 puts the centre at 30 and the left edge at 10. That is near enough
    // to the border to be pulled until the edge is 4 inside it, with the centre at 24.
    EXPECT_EQ(widget->getLocalPosition(), Vector2(24, 300));  // x 30 snaps to the left edge
    EXPECT_EQ(widget->updates, 0);
    EXPECT_EQ(take(), Lines{}) << "no finger questions or focus events in customise mode";
    manager.touchUp(0, Vector2(35, 300));
    // The grab itself raised no DOWN event, but the lift still goes to the holder and raises UP,
    // so a handler can see an UP without a DOWN before it.
    EXPECT_EQ(take(), (Lines{"1 up 0", "focus 1 UP"}));

    manager.touchDown(1, Vector2(200, 200));
    manager.update(0.016f);
    EXPECT_EQ(manager.mFingers.at(1)->capturedWidget, nullptr);
    EXPECT_EQ(manager.mFingers.at(1)->state, Torvane::FS_NEW) << "tried again next frame";
}

TEST_F(WidgetManagerTest, CustomiseModeJigglesEveryCustomisableWidgetUntilOneIsGrabbed)
{
    // This box lies wholly outside the screen, so an ordinary draw would pass it over.
    ProbeWidget* offScreen = add(1, Vector2(-100, -100), Vector2(20, 20), 0);
    ProbeWidget* fixed = add(2, Vector2(100, 100), Vector2(20, 20), 0);
    fixed->mCustomizable = false;
    manager.mCustomizeMode = true;
    // A fixed seed makes the jiggle the same on each run.
    Torvane::Random::seed(7);
    Torvane::SpriteBatch batch;
    for (int frame = 0; frame < 20; ++frame) {
        manager.drawAll(batch);
        // (rand AND 100) / 100 takes only these values.
        const float length = offScreen->mDrawOffset.length();
        bool allowed = false;
        // 100 is 64 + 32 + 4, so the AND leaves only sums of those three bits: 0, 4, 32, 36, 64,
        // 68, 96 and 100. The tolerance covers the rounding in length().
        for (float m : {0.0f, 0.04f, 0.32f, 0.36f, 0.64f, 0.68f, 0.96f, 1.0f})
            allowed = allowed || std::fabs(length - m) < 1e-4f;
        EXPECT_TRUE(allowed) << length;
    }
    EXPECT_EQ(offScreen->draws, 20) << "jiggling widgets skip the screen test";
    EXPECT_EQ(fixed->mDrawOffset, Vector2(0, 0));

    // Once a widget is being dragged the jiggle stops. The screen test applies again, so the draw
    // count stays at 20, and the last offset is left as it was, not set back to zero.
    manager.mCustomizeDragged = true;
    const Vector2 kept = offScreen->mDrawOffset;
    manager.drawAll(batch);
    EXPECT_EQ(offScreen->draws, 20);
    EXPECT_EQ(offScreen->mDrawOffset, kept);
}

TEST_F(WidgetManagerTest, SnappingPullsWithinTwelvePointsAndKeepsTheCentreInside)
{
    ProbeWidget* widget = add(1, Vector2(0, 0), Vector2(40, 40), 0);
    const AABB bounds(Vector2(0, 0), Vector2(320, 480));
    struct Case {
        float targetX;
        int snapCentre;
        float expectedX;
    };
    // With a half width of 20, edges snap to 4 inside the bounds, so the centre goes to 24 or 296.
    // 36.9 is 12.9 away from 24 and is pulled; 37 is 13 away and stays. At -50 no edge is near, so
    // the centre is merely clamped to 0. With snapCentre set, the centre itself snaps to the
    // border: 10 goes to 0 and 13 stays.
    const Case cases[] = {
        {30, 0, 24}, {37, 0, 37}, {36.9f, 0, 24}, {300, 0, 296}, {-50, 0, 0}, {400, 0, 320},
        {10, 1, 0},  {13, 1, 13}, {310, 1, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetX);
        widget->mSnapCentre = c.snapCentre;
        const Vector2 p = manager._snapWidget(widget, Vector2(c.targetX, 200), bounds);
        EXPECT_FLOAT_EQ(p.x, c.expectedX);
        EXPECT_FLOAT_EQ(p.y, 200);
    }
    widget->mSnapCentre = 0;
    // The same rule holds for the height: 460 puts the lower edge at 480, which is pulled to 476.
    // At 470 that edge is at 490, 14 away, and the centre is still inside, so nothing changes.
    EXPECT_FLOAT_EQ(manager._snapWidget(widget, Vector2(100, 460), bounds).y, 456);
    EXPECT_FLOAT_EQ(manager._snapWidget(widget, Vector2(100, 470), bounds).y, 470);
}

TEST_F(WidgetManagerTest, BoundingAreaEnclosesEveryWidgetVisibleOrNot)
{
    // With no widgets the box is all zeros and marked invalid, so callers have to look at Valid
    // before they use the corners.
    const AABB empty = manager.getBoundingArea();
    EXPECT_FALSE(empty.Valid);
    EXPECT_EQ(empty.Min, Vector2(0, 0));
    EXPECT_EQ(empty.Max, Vector2(0, 0));

    add(1, Vector2(100, 100), Vector2(20, 20), 0);
    add(2, Vector2(300, 400), Vector2(40, 10), 0)->mVisible = false;
    const AABB area = manager.getBoundingArea();
    EXPECT_TRUE(area.Valid);
    // The first box covers 90 to 110 both ways; the hidden one covers x 280 to 320 and y 395 to
    // 405. The union runs from the first one's minimum to the second one's maximum.
    EXPECT_EQ(area.Min, Vector2(90, 90));
    EXPECT_EQ(area.Max, Vector2(320, 405));
}

TEST_F(WidgetManagerTest, FindsWidgetsByIdAndTracksTheHighestId)
{
    ProbeWidget* seven = add(7, Vector2(0, 0), Vector2(1, 1), 3);
    add(3, Vector2(0, 0), Vector2(1, 1), 0);
    EXPECT_EQ(manager.getWidget(7), seven);
    EXPECT_EQ(manager.getWidget(8), nullptr);
    EXPECT_EQ(manager.mHighestWidgetId, 7);
    // getId() returns the priority given to addWidget, here 3, and not the id 7 by which getWidget
    // finds the widget. The two numbers are easily confused.
    EXPECT_EQ(seven->getId(), 3);
    EXPECT_EQ(seven->mWidgetManager, &manager);
}

} // namespace
