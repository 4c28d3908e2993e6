/*
 * Runs the widget slide transition in fixed frame steps and checks where widgets stand at chosen
 * moments. A small screen class with buttons at known positions is built by a load callback, so a
 * test only pushes or pops screen numbers and commits the change with transition properties. Tests
 * either let ScreenManager drive the transition through its phases, or create one with
 * TransitionLoader and call setup and update themselves to look at its countdowns. ScreenManager,
 * the screen size and the log level are global state, so the fixture sets them before a test and
 * restores the last two afterwards.
 */
#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_WidgetSlide.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace Torvane;
using ::testing::IsEmpty;

namespace {

// A power of two, so adding steps up in a float stays exact: 32 frames make one second, and the
// frame counts expected below do not drift by one.
constexpr float kStep = 1.0f / 32.0f;

// Screens 1, 2 and 4 have widgets (ids from 1, 20 x 20 points), screen 1
// also a group; screen 3 has no widget manager, as every game screen.
class WidgetScreen : public GameScreen {
public:
    // Ids run on without a gap from 1, because widgets() stops at the first id it cannot find. On
    // screen 1 the buttons get 1 and 2 and the group gets 3. A name without positions returns
    // before a manager is made.
    explicit WidgetScreen(unsigned int name) : GameScreen(name)
    {
        std::vector<Vector2> positions;
        if (name == 1)
            positions = {Vector2(100, 100), Vector2(200, 400)};
        else if (name == 2)
            positions = {Vector2(60, 300), Vector2(260, 40)};
        else if (name == 4)
            positions = {Vector2(10, 10)};
        if (positions.empty())
            return;
        // The screen size is read here, so it must be set before a screen is loaded; SetUp does
        // this first.
        mManager.reset(new WidgetManager(nullptr, ScreenCoord::sScreenSize));
        int id = 1;
        for (const Vector2& position : positions)
            mManager->addWidget(new Widget(id++, WT_PUSH_BUTTON, position, Vector2(20, 20), WO_PORTRAIT, 0), 0);
        if (name == 1)
            mManager->addWidget(new Widget(id, WT_GROUP, Vector2(300, 300), Vector2(20, 20), WO_PORTRAIT, 0), 0);
        // The base class only gets the raw pointer; mManager keeps ownership.
        mWidgetManager = mManager.get();
    }
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}

    // Collects by id, so index i holds the widget with id i + 1: on screen 1, [0] is the upper
    // button, [1] the lower one and [2] the group. Without a manager the result is empty.
    std::vector<Widget*> widgets()
    {
        std::vector<Widget*> all;
        for (int id = 1; mManager && mManager->getWidget(id); ++id)
            all.push_back(mManager->getWidget(id));
        return all;
    }

private:
    std::unique_ptr<WidgetManager> mManager;
};

// The loader passes its request as an untyped pointer; the new screen goes back through the same
// structure.
void loadWidgetScreen(void* data)
{
    auto* params = static_cast<ScreenManager::ScreenLoadParams*>(data);
    params->screen = new WidgetScreen(params->screenName);
}

// The unchecked cast holds because loadWidgetScreen is the one loader registered here, and it
// makes a WidgetScreen for whatever name it is given.
WidgetScreen* screen(unsigned int name)
{
    return static_cast<WidgetScreen*>(ScreenManager::getScreenWithName(name));
}

class WidgetSlideTest : public ::testing::Test {
protected:
    // The screen size is in place before any screen can load, and the loader is added after the
    // reset so that it belongs to the fresh state.
    void SetUp() override
    {
        mSavedScreenSize = ScreenCoord::sScreenSize;
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEVERITY_ERROR;
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        ScreenManager::reset();
        TransitionLoader::reset();
        ScreenManager::addScreenLoader(SharedPtr<Callback>(new Callback(&loadWidgetScreen)), 50);
    }
    // Screens go first, while the size they were built with still applies; only then do the saved
    // globals return.
    void TearDown() override
    {
        ScreenManager::reset();
        ScreenCoord::sScreenSize = mSavedScreenSize;
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Pushes in the order given, so the last name ends on top: {1, 4, 2} leaves 2 above 4 above 1.
    static void stack(std::initializer_list<unsigned int> names)
    {
        for (unsigned int name : names)
            ScreenManager::pushScreen(name);
        ScreenManager::commitScreenChanges();
        // A frame of zero length processes the change without using up any time.
        ScreenManager::update(0.0f);
    }

    // Gives null both when nothing is running and when the first transition is of another type.
    static Transition_Widget_Slide* running()
    {
        return ScreenManager::mTransitions.empty()
                   ? nullptr
                   : dynamic_cast<Transition_Widget_Slide*>(ScreenManager::mTransitions[0]);
    }

    // Frames until the transition is gone.
    static void runToEnd(float step = kStep)
    {
        // The bound keeps a transition that does not finish from hanging the run: 1000 frames at
        // kStep are a little over 31 seconds, far beyond the durations used here.
        for (int i = 0; i < 1000 && ScreenManager::isTransitioning(); ++i)
            ScreenManager::update(step);
    }

    Vector2 mSavedScreenSize;
    int32_t mSavedSeverity;
};

::testing::AssertionResult at(Widget* widget, float x, float y)
{
    const Vector2 p = widget->getWorldPosition();
    // A hundredth of a point per axis absorbs float rounding from the accumulated movement.
    if (std::fabs(p.x - x) < 1e-2f && std::fabs(p.y - y) < 1e-2f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << p.x << "," << p.y << "), expected (" << x << "," << y << ")";
}

TEST_F(WidgetSlideTest, OldWidgetsDropAwayStaggeredAndNewOnesComeDownIntoPlace)
{
    stack({1});
    std::vector<Widget*> old = screen(1)->widgets();
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges(TransitionLoader::TT_WIDGET_SLIDE, 1.0f, PropertyList());
    ASSERT_NE(running(), nullptr);

    // Halfway through the first quarter the box has reached the lower widget
    // only.
    for (int i = 0; i < 4; ++i)
        ScreenManager::update(kStep);
    // Four frames are 0.125 s. The button at y 400 has begun to move while the one at y 100 has
    // not, which shows that the sweep starts at the bottom.
    EXPECT_GT(old[1]->getWorldPosition().y, 400.0f);
    EXPECT_TRUE(at(old[0], 100, 100));

    // Stops on the frame that reports the middle phase, before the next update brings in the new
    // screen. With a height of 480, y 100 becomes 580 and y 400 becomes 880.
    while (ScreenManager::mCurrentTransitionPhase != Transition::TP_MIDDLE)
        ScreenManager::update(kStep);
    // One box height (the screen's) down; the group stays.
    EXPECT_TRUE(at(old[0], 100, 580));
    EXPECT_TRUE(at(old[1], 200, 880));
    EXPECT_TRUE(at(old[2], 300, 300));

    // The flush puts screen 2 on top; its widgets start a box height above.
    ScreenManager::update(kStep);
    // Fetched only after the flush. The start positions are the final ones less 480: 300 gives
    // -180 and 40 gives -440.
    std::vector<Widget*> arriving = screen(2)->widgets();
    EXPECT_TRUE(at(arriving[0], 60, -180));
    EXPECT_TRUE(at(arriving[1], 260, -440));
    runToEnd();
    EXPECT_TRUE(at(arriving[0], 60, 300));
    EXPECT_TRUE(at(arriving[1], 260, 40));
}

TEST_F(WidgetSlideTest, StartPosSetsBothDirectionsSoNewWidgetsRiseFromBelow)
{
    stack({1});
    PropertyList properties;
    // Only the "in" direction is set, yet the checks below are on the arriving widgets, so the one
    // property has to steer both halves.
    properties.setValueForKey(Transition::tk_slideDirectionIn, Property(Vector2(0, 1)));
    // Pop and push go into the same commit, so screen 2 replaces screen 1 instead of covering it.
    ScreenManager::popScreen(true, false);
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges(TransitionLoader::TT_WIDGET_SLIDE, 1.0f, properties);
    while (ScreenManager::mCurrentTransitionPhase != Transition::TP_MIDDLE)
        ScreenManager::update(kStep);
    ScreenManager::update(kStep);
    std::vector<Widget*> arriving = screen(2)->widgets();
    // A full box height below would be 780 and 520; the bounds leave room for some movement but
    // still rule out a start from above.
    EXPECT_GT(arriving[0]->getWorldPosition().y, 700.0f);
    EXPECT_GT(arriving[1]->getWorldPosition().y, 480.0f);
    runToEnd();
    EXPECT_TRUE(at(arriving[0], 60, 300));
    EXPECT_TRUE(at(arriving[1], 260, 40));
}

TEST_F(WidgetSlideTest, CollectsTheTopScreenAndAsManyMoreAsAsked)
{
    stack({1, 4, 2});
    std::set<Widget*> top, second, bottom;
    for (Widget* w : screen(2)->widgets())
        top.insert(w);
    for (Widget* w : screen(4)->widgets())
        second.insert(w);
    for (Widget* w : screen(1)->widgets())
        if (w->mWidgetType != WT_GROUP)
            bottom.insert(w);

    // From the top down the screens hold 2, 1 and 2 buttons, so one more screen gives 3 and two
    // more give 5. A negative number counts as none, and 7 stops at the bottom of the stack. The
    // group is not counted.
    struct Case {
        int more;
        size_t expected;
    } cases[] = {{-1, 2}, {0, 2}, {1, 3}, {2, 5}, {7, 5}};
    for (const Case& c : cases) {
        std::unique_ptr<Transition> transition(TransitionLoader::createTransition(TransitionLoader::TT_WIDGET_SLIDE));
        PropertyList properties;
        properties.setValueForKey(Transition::tk_numScreensInStack, Property(c.more));
        // Collecting happens in setup, so the countdowns can be checked without a single update.
        transition->setup(1.0f, properties);
        const auto& collected = static_cast<Transition_Widget_Slide*>(transition.get())->mWidgetCountdowns;
        EXPECT_EQ(collected.size(), c.expected) << c.more;
        for (Widget* w : top)
            EXPECT_EQ(collected.count(w), 1u) << c.more;
        if (c.more >= 1) {
            for (Widget* w : second)
                EXPECT_EQ(collected.count(w), 1u) << c.more;
        }
    }
}

TEST_F(WidgetSlideTest, ScreensWithoutWidgetManagersOnlyKeepTime)
{
    stack({3});
    std::unique_ptr<Transition> transition(TransitionLoader::createTransition(TransitionLoader::TT_WIDGET_SLIDE));
    PropertyList pause;
    pause.setValueForKey(Transition::tk_pauseLength, Property(0.125f));
    transition->setup(0.5f, pause);
    std::vector<unsigned int> phases;
    for (int i = 0; i < 21; ++i)
        phases.push_back(transition->update(kStep));
    // Half of 0.5 s is 8 frames of phase 1, then one frame of phase 2. The pause adds to the
    // duration instead of being taken from it: 0.625 s is 20 frames, so the 20th update is the
    // first to return 4.
    const std::vector<unsigned int> expected = {1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4};
    EXPECT_EQ(phases, expected);
    EXPECT_THAT(static_cast<Transition_Widget_Slide*>(transition.get())->mWidgetCountdowns, IsEmpty());
}

TEST_F(WidgetSlideTest, EachWidgetMovesForAQuarterStaggeredOrHalfTheDurationInOneBlock)
{
    struct Case {
        int stagger;
        float moveTime;
    } cases[] = {{1, 0.25f}, {0, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stagger);
        // The previous case has moved the widgets, so each one starts from a newly loaded screen
        // and registers the loader again.
        ScreenManager::reset();
        ScreenManager::addScreenLoader(SharedPtr<Callback>(new Callback(&loadWidgetScreen)), 50);
        stack({1});
        Widget* lower = screen(1)->widgets()[1];
        std::unique_ptr<Transition> transition(
            TransitionLoader::createTransition(TransitionLoader::TT_WIDGET_SLIDE));
        PropertyList properties;
        properties.setValueForKey(Transition::tk_slideStagger, Property(c.stagger));
        transition->setup(1.0f, properties);
        // A reference, so that the loop reads the live countdowns after each update. -1 marks a
        // widget the box has not reached, 0 one that has finished.
        auto& countdowns = static_cast<Transition_Widget_Slide*>(transition.get())->mWidgetCountdowns;
        int started = -1, stopped = -1;
        // 16 frames are the first half of the one second run, the part in which the old widgets
        // leave.
        for (int i = 0; i < 16; ++i) {
            transition->update(kStep);
            if (started < 0 && countdowns[lower] != -1.0f) {
                started = i;
                // The frame that starts a widget already takes its own step off, so adding kStep
                // back gives the full move time.
                EXPECT_NEAR(countdowns[lower] + kStep, c.moveTime, 1e-5f);
            }
            if (started >= 0 && stopped < 0 && countdowns[lower] == 0.0f)
                stopped = i;
        }
        ASSERT_GE(started, 0);
        if (c.stagger) {
            EXPECT_TRUE(at(lower, 200, 880));
            // 0.25 s at 1/32 s is 8 frames, counting both the first and the last; the 0.5 guards
            // the cast against a quotient just under 8.
            EXPECT_EQ(stopped - started + 1, static_cast<int>(c.moveTime / kStep + 0.5f));
        } else {
            EXPECT_EQ(stopped, -1);
            // In one block the move is still under way when the half ends. A start in frame 1, for
            // example, leaves 0.5 - 15/32 = 1/32 s.
            EXPECT_NEAR(countdowns[lower], c.moveTime - (16 - started) * kStep, 1e-5f);
        }
    }
}

TEST_F(WidgetSlideTest, WithoutTheInMovementOldWidgetsStayAndNewOnesStillArrive)
{
    stack({1});
    std::vector<Widget*> old = screen(1)->widgets();
    PropertyList properties;
    properties.setValueForKey(Transition::tk_widgetSlideIn, Property(0));
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges(TransitionLoader::TT_WIDGET_SLIDE, 1.0f, properties);
    // With the movement switched off, setup collects nothing, so the old buttons have no countdown
    // that could move them.
    EXPECT_THAT(running()->mWidgetCountdowns, IsEmpty());
    while (ScreenManager::mCurrentTransitionPhase != Transition::TP_MIDDLE)
        ScreenManager::update(kStep);
    EXPECT_TRUE(at(old[0], 100, 100));
    EXPECT_TRUE(at(old[1], 200, 400));
    ScreenManager::update(kStep);
    std::vector<Widget*> arriving = screen(2)->widgets();
    EXPECT_LT(arriving[0]->getWorldPosition().y, 0.0f);
    runToEnd();
    EXPECT_TRUE(at(arriving[0], 60, 300));
}

TEST_F(WidgetSlideTest, EndsWithEveryNewWidgetInPlaceWhateverTheFrames)
{
    // Stagger off, the box can miss widgets; long frames on a short run can
    // end it right after the flush that deleted the departing widgets.
    struct Case {
        // With 0.1 s and frames of 1/15 s, the first frame already passes the half and the second
        // passes the end. Frames of 0.3 s pass the half at 0.6 s and the end at 1.2 s. A duration
        // of zero must finish as well.
        int stagger;
        float duration;
        float frame;
    } cases[] = {{0, 1.0f, kStep}, {1, 0.1f, 1.0f / 15.0f}, {0, 0.0f, 1.0f / 15.0f}, {1, 1.0f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        ScreenManager::reset();
        ScreenManager::addScreenLoader(SharedPtr<Callback>(new Callback(&loadWidgetScreen)), 50);
        stack({1});
        PropertyList properties;
        properties.setValueForKey(Transition::tk_slideStagger, Property(c.stagger));
        ScreenManager::popScreen(true, false);
        ScreenManager::pushScreen(2);
        ScreenManager::commitScreenChanges(TransitionLoader::TT_WIDGET_SLIDE, c.duration, properties);
        runToEnd(c.frame);
        // Fatal on purpose: the lines below index into screen 2's widgets, which needs that screen
        // to have arrived.
        ASSERT_EQ(ScreenManager::peekTop()->mName, 2u);
        std::vector<Widget*> arrived = screen(2)->widgets();
        EXPECT_TRUE(at(arrived[0], 60, 300));
        EXPECT_TRUE(at(arrived[1], 260, 40));
    }
}

} // namespace
