/*
 * Checks how the screen manager queues stack changes, applies them, runs transitions and hands out
 * updates, drawing and input. The manager's state is static, so the fixture resets it around each
 * test and registers a loader that makes recording screens. A typical test builds a stack, queues
 * operations, commits them and calls update(), because queued changes are applied in update() and
 * not when they are requested. It then compares the names on the stack, bottom first, or the calls
 * in the shared log. Several tests also read or set the manager's members directly.
 */
#include "Torvane/ScreenManagement/RecordingScreen.h"

#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace Torvane;
using ScreenTestSupport::callLog;
using ScreenTestSupport::RecordingScreen;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Gives each test an empty manager, a known screen size and one loader for the names 1 to 9. The
// helpers are static because they work on the manager's static state and not on the fixture
// object.
class ScreenManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreenManager::reset();
        TransitionLoader::reset();
        // The screen size is a global that other tests may read, so it is kept here and put back
        // in TearDown().
        mSavedScreenSize = ScreenCoord::sScreenSize;
        // With this size simple fractions become whole points: 0.5 across is 160 and 0.25 down is
        // 120.
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        // Priority 50 leaves room in front: a test that registers its own loader at 10 is asked
        // before this one.
        ScreenManager::addScreenLoader(
            SharedPtr<Callback>(new Callback(&ScreenTestSupport::loadRecordingScreen)), 50);
        // Cleared last, so that anything recorded during the resets can't show up in a test's
        // expected list.
        callLog().clear();
    }

    void TearDown() override
    {
        // Screens, callbacks and transitions left in static members would otherwise reach the next
        // test.
        ScreenManager::reset();
        TransitionLoader::reset();
        ScreenCoord::sScreenSize = mSavedScreenSize;
    }

    Vector2 mSavedScreenSize;

    // Pushes the screens and applies them at once, then forgets their calls.
    static void stack(const std::vector<std::pair<unsigned int, PropertyList>>& screens)
    {
        for (const auto& screen : screens)
            ScreenManager::pushScreen(screen.first, screen.second);
        // After the first flush the manager holds its queue, so the commit is needed whenever a
        // test has already run an update. The zero time step applies the changes without moving
        // any clock.
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        callLog().clear();
    }

    // Shorthand for screens without properties, as in stack({1, 2}), which leaves 2 on top.
    // Passing the finished vector selects the other overload, so this doesn't call itself.
    static void stack(std::initializer_list<unsigned int> names)
    {
        std::vector<std::pair<unsigned int, PropertyList>> screens;
        for (unsigned int name : names)
            screens.emplace_back(name, PropertyList());
        stack(screens);
    }

    static PropertyList flag(const std::string& key, int value)
    {
        PropertyList list;
        list.setValueForKey(key, Property(value));
        return list;
    }

    // Reads the stack from bottom to top, so the last name is the top screen. The name is the one
    // the screen was built with, which may differ from the one that was pushed.
    static std::vector<unsigned int> names()
    {
        std::vector<unsigned int> result;
        for (GameScreen* screen : ScreenManager::mScreenStack)
            result.push_back(screen->mName);
        return result;
    }
};

TEST_F(ScreenManagerTest, LifecycleCallsComeInOrder)
{
    PropertyList list;
    list.setValueForKey("anything", Property(1));
    ScreenManager::pushScreen(1, list);
    // No commit is needed here, because the first flush after a reset goes through by itself.
    ScreenManager::update(0.1f);
    EXPECT_THAT(callLog(), ElementsAre("1:load", "1:enter", "1:update(top)"));

    callLog().clear();
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.1f);
    // The new screen enters before the covered one hears of it.
    EXPECT_THAT(callLog(), ElementsAre("2:load", "2:enter", "1:stacked", "2:update(top)", "1:update"));

    callLog().clear();
    // The first argument forces the pop even if the screen is not poppable, the second puts it at
    // the front of the queue. Here it is an ordinary pop at the end.
    ScreenManager::popScreen(false, false);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.1f);
    // The popped screen is gone before the one below hears that it is on top again, so
    // regainedTop() must not rely on the screen that covered it.
    EXPECT_THAT(callLog(), ElementsAre("2:exit", "2:deleted", "1:regainedTop", "1:update(top)"));
}

TEST_F(ScreenManagerTest, FirstFlushIsFreeThenChangesWaitForACommit)
{
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u));
    // Applying the queue switches the manager to holding, and from here on a change needs a
    // commit.
    EXPECT_EQ(ScreenManager::mFlushMethod, ScreenManager::SCM_HOLD);

    ScreenManager::pushScreen(2);
    ScreenManager::update(0.0f);
    // A second update shows that the push keeps waiting and is not merely one frame late.
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u));

    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u, 2u));

    // Held every frame, as the host does while its restore screen is up: a
    // commit in between does not get through.
    ScreenManager::popScreen(false, false);
    ScreenManager::commitScreenChanges();
    // Setting the hold after the commit takes the commit back, while the pop itself stays queued.
    ScreenManager::beginScreenChanges(ScreenManager::SCM_HOLD);
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u, 2u));
    // Choosing the flush mode releases the waiting pop without another commit.
    ScreenManager::beginScreenChanges(ScreenManager::SCM_FLUSH);
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u));
}

// One row of the table: the starting stack from bottom to top, the calls that fill the queue, the
// names left after one committed update, and the number of operations still queued then.
struct QueueCase {
    const char* name;
    std::vector<std::pair<unsigned int, int>> stack; // name, poppable
    std::function<void()> queue;
    std::vector<unsigned int> expected;
    size_t remaining;
};

TEST_F(ScreenManagerTest, QueuedOperationsApplyInOrder)
{
    const QueueCase cases[] = {
        {"pop-all counts the screens stacked when called",
         {{1, 1}, {2, 1}},
         [] {
             // Two screens are stacked when pop-all is called, so it stands for two pops, although
             // a third screen is already queued. In order: 3 goes on top of 1 and 2, the pops take
             // 3 and 2, and 4 lands on 1.
             ScreenManager::pushScreen(3);
             ScreenManager::popAllScreens();
             ScreenManager::pushScreen(4);
         },
         {1, 4},
         0},
        {"a pop at the front runs before everything queued",
         {{1, 1}},
         [] {
             ScreenManager::pushScreen(2);
             ScreenManager::pushScreen(3);
             // Running first, the pop takes screen 1 and leaves 2 and 3. At the end of the queue
             // it would have taken 3 instead.
             ScreenManager::popScreen(false, true);
         },
         {2, 3},
         0},
        {"a stop marker at the end leaves nothing queued",
         {{1, 1}},
         [] {
             // The marker is used up when it is reached, so it doesn't count as a remaining
             // operation.
             ScreenManager::pushScreen(2);
             ScreenManager::stopFlush();
         },
         {1, 2},
         0},
        {"a stop marker keeps what follows it",
         {{1, 1}},
         [] {
             ScreenManager::pushScreen(2);
             ScreenManager::stopFlush();
             ScreenManager::pushScreen(3);
             // The push of 3 and this pop are the two operations that remain. Had they run, they
             // would have cancelled out, so the queue size is what shows that they are waiting.
             ScreenManager::popScreen(false, false);
         },
         {1, 2},
         2},
        {"a normal pop leaves a non-poppable screen, later operations still run",
         {{1, 1}, {2, 0}},
         [] {
             // Screen 2 refuses the pop. The refused operation is dropped rather than retried, so
             // it can't block the push behind it.
             ScreenManager::popScreen(false, false);
             ScreenManager::pushScreen(3);
         },
         {1, 2, 3},
         0},
        {"forced pops ignore the poppable flag",
         {{1, 0}, {2, 0}},
         [] { ScreenManager::popAllScreens(); },
         {},
         0},
        {"a pop of more screens than stacked empties the stack",
         {{1, 1}},
         [] {
             // The forced pop empties the stack, and the normal one then finds no screen and does
             // nothing.
             ScreenManager::popScreen(true, false);
             ScreenManager::popScreen(false, false);
         },
         {},
         0},
        {"an unknown screen is skipped and the rest applied",
         {{1, 1}},
         [] {
             // The loader makes no screen for 42, so this push adds nothing to the stack.
             ScreenManager::pushScreen(42);
             ScreenManager::pushScreen(2);
         },
         {1, 2},
         0},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A reset also removes the loaders, so each case has to register its own again. It also
        // keeps one case's leftover queue out of the next.
        ScreenManager::reset();
        ScreenManager::addScreenLoader(
            SharedPtr<Callback>(new Callback(&ScreenTestSupport::loadRecordingScreen)), 50);
        std::vector<std::pair<unsigned int, PropertyList>> screens;
        for (const auto& s : c.stack)
            screens.emplace_back(s.first, flag("poppable", s.second));
        stack(screens);

        c.queue();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        EXPECT_THAT(names(), ElementsAreArray(c.expected));
        EXPECT_EQ(ScreenManager::mPrepList.size(), c.remaining);
        // The manager holds again even when a stop marker ended the flush early, so what remains
        // needs a new commit.
        EXPECT_EQ(ScreenManager::mFlushMethod, ScreenManager::SCM_HOLD);
    }
}

TEST_F(ScreenManagerTest, OperationsAfterAStopMarkerWaitForTheNextCommit)
{
    stack({1});
    ScreenManager::pushScreen(2);
    ScreenManager::stopFlush();
    ScreenManager::pushScreen(3);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // The marker ends the whole commit and not just one frame, so another update changes nothing.
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u, 2u));

    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u, 2u, 3u));
    EXPECT_THAT(ScreenManager::mPrepList, IsEmpty());
}

TEST_F(ScreenManagerTest, RefusedPopTellsTheSameScreenItHasTheTop)
{
    stack({{1, PropertyList()}, {2, flag("poppable", 0)}});
    ScreenManager::popScreen(false, false);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // Screen 2 gets neither exit() nor a delete, yet it is told it regained the top although it
    // was never covered. A screen must therefore cope with regainedTop() without an earlier
    // beingStacked().
    EXPECT_THAT(callLog(), ElementsAre("2:regainedTop", "2:update(top)", "1:update"));
}

TEST_F(ScreenManagerTest, OperationsQueuedDuringTheFlushAreAppliedByIt)
{
    // Screen 1 queues the push of 2 while it is entering. By then 3 is already waiting, so 2 goes
    // in behind it and the stack ends as 1, 3, 2, all in one update.
    ScreenManager::pushScreen(1, flag("pushOnEnter", 2));
    ScreenManager::pushScreen(3);
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u, 3u, 2u));
    EXPECT_THAT(ScreenManager::mPrepList, IsEmpty());
}

TEST_F(ScreenManagerTest, PopQueuedAtTheFrontDuringAFlushDoesNotReplayAppliedOperations)
{
    // Asks for its own removal while it is being pushed: the pop is forced and goes to the front
    // of the queue that is being worked through.
    class PoppingScreen : public RecordingScreen {
    public:
        PoppingScreen() : RecordingScreen(5) {}
        void enter() override
        {
            RecordingScreen::enter();
            ScreenManager::popScreen(true, true);
        }
    };
    ScreenManager::addScreenLoader(SharedPtr<Callback>(new Callback([](void* data) {
                                       auto* params = static_cast<ScreenManager::ScreenLoadParams*>(data);
                                       // For other names the result is left unset, so the manager
                                       // goes on to the fixture's loader, which makes screens 1
                                       // and 2. Priority 10 matters, because the fixture's loader
                                       // would make a plain screen for 5.
                                       if (params->screenName == 5)
                                           params->screen = new PoppingScreen();
                                   })),
                                   10);
    stack({1});
    ScreenManager::pushScreen(5);
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // The pop runs right after the push that queued it, before the push of 2.
    EXPECT_THAT(names(), ElementsAre(1u, 2u));
}

TEST_F(ScreenManagerTest, SwapReplacesTheTopWithoutDisturbingTheScreenBelow)
{
    stack({1, 2});
    // The swap is written straight into the manager's queue, so it takes its turn there like the
    // other operations.
    ScreenManager::mPrepList.push_back({ScreenManager::SO_SWAP, 1, 3, PropertyList()});
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_THAT(names(), ElementsAre(1u, 3u));
    // The new screen is loaded before the old one leaves and enters only after the old one is
    // deleted. Screen 1 gets no regainedTop() or beingStacked(), which a separate pop and push
    // would have caused.
    EXPECT_THAT(callLog(), ElementsAre("3:load", "2:exit", "2:deleted", "3:enter", "3:update(top)", "1:update"));
}

TEST_F(ScreenManagerTest, LoadersAreAskedByPriorityUntilOneMakesTheScreen)
{
    std::vector<std::string> asked;
    // The loaders are lambdas without captures, so they reach the local list through a static
    // pointer. It is set anew on each run, since the list dies with the test.
    static std::vector<std::string>* sAsked = nullptr;
    sAsked = &asked;
    ScreenManager::addScreenLoader(SharedPtr<Callback>(new Callback([](void* data) {
                                       auto* params = static_cast<ScreenManager::ScreenLoadParams*>(data);
                                       sAsked->push_back("early" + std::to_string(params->screenName));
                                       // Name 7 yields a screen called 70, which the fixture's
                                       // loader could not have made. That tells which loader
                                       // answered.
                                       if (params->screenName == 7)
                                           params->screen = new RecordingScreen(70);
                                   })),
                                   10);
    ScreenManager::addScreenLoader(SharedPtr<Callback>(new Callback([](void* data) {
                                       auto* params = static_cast<ScreenManager::ScreenLoadParams*>(data);
                                       sAsked->push_back("late" + std::to_string(params->screenName));
                                       params->screen = new RecordingScreen(params->screenName + 100);
                                   })),
                                   50);
    ScreenManager::pushScreen(7);
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    // The second loader at 50 was registered after the fixture's and is
    // asked after it, so it never gets to make screen 1.
    EXPECT_THAT(names(), ElementsAre(70u, 1u));
    // No "late" entry appears: the early loader made a screen for 7, and the fixture's loader made
    // 1 before the late one had its turn.
    EXPECT_THAT(asked, ElementsAre("early7", "early1"));
}

TEST_F(ScreenManagerTest, PushWithoutAnyLoaderIsDropped)
{
    // Takes away the loader that SetUp() registered.
    ScreenManager::reset();
    ScreenManager::pushScreen(1);
    EXPECT_THAT(ScreenManager::mPrepList, IsEmpty());
    // A pop needs no loader, so it is queued even when a push is not.
    ScreenManager::popScreen(false, false);
    EXPECT_EQ(ScreenManager::mPrepList.size(), 1u);
}

TEST_F(ScreenManagerTest, LookupsByPositionAndName)
{
    // The same name may be stacked twice. The lookup by name then finds the lower of the two, at
    // index 0, and not the top one.
    stack({1, 2, 1});
    EXPECT_EQ(ScreenManager::peekTop(), ScreenManager::getScreenAt(2));
    EXPECT_EQ(ScreenManager::getScreenWithName(1), ScreenManager::getScreenAt(0));
    EXPECT_EQ(ScreenManager::getScreenWithName(2), ScreenManager::getScreenAt(1));
    EXPECT_EQ(ScreenManager::getScreenWithName(9), nullptr);
    ScreenManager::recreateGraphicsContext();
    EXPECT_THAT(callLog(), ElementsAre("1:recreate", "2:recreate", "1:recreate"));

    ScreenManager::reset();
    EXPECT_EQ(ScreenManager::peekTop(), nullptr);
}

TEST_F(ScreenManagerTest, ScreenIndexPastTheTopIsAProgrammingError)
{
    stack({1});
    // The death test runs the call in a child process, so this process keeps its stack. The
    // pattern is matched against the error output, hence the escaped parentheses. With one screen,
    // index 1 is the first invalid one.
    EXPECT_DEATH(ScreenManager::getScreenAt(1), "i < mScreenStack.size\\(\\)");
}

TEST_F(ScreenManagerTest, UpdateRunsFromTheTopWhileScreensLetThrough)
{
    stack({{1, PropertyList()}, {2, flag("updateBelow", 0)}, {3, PropertyList()}});
    ScreenManager::update(0.0f);
    // Screen 2 blocks updates for those below it but is still updated itself, so only screen 1 is
    // left out.
    EXPECT_THAT(callLog(), ElementsAre("3:update(top)", "2:update"));

    callLog().clear();
    ScreenManager::mLayerCount = 2;
    ScreenManager::draw(ScreenManager::DM_SCREENS);
    // Frozen screens still draw, every layer 0 before any layer 1.
    EXPECT_THAT(callLog(), ElementsAre("1:draw0", "2:draw0", "3:draw0", "1:draw1", "2:draw1", "3:draw1"));

    callLog().clear();
    // The argument is a set of flags for the parts of the frame to draw, so with none set nothing
    // is drawn.
    ScreenManager::draw(0);
    EXPECT_THAT(callLog(), IsEmpty());
}

// A covering layer of n hides the screens below in layers 0 to n, and -1 hides nothing. In each
// case screen 1 is plain, and screens 2 and 3 get the lower and the upper value.
TEST_F(ScreenManagerTest, ACoveringScreenHidesTheScreensBelowUpToItsCoveringLayer)
{
    ScreenManager::mLayerCount = 3;
    const struct {
        int lowerCovers;
        int upperCovers;
        std::vector<std::string> drawn;
    } cases[] = {
        {-1, -1, {"1:draw0", "2:draw0", "3:draw0", "1:draw1", "2:draw1", "3:draw1", "1:draw2", "2:draw2", "3:draw2"}},
        // Below the cover only the layers drawn after it.
        {-1, 1, {"3:draw0", "3:draw1", "1:draw2", "2:draw2", "3:draw2"}},
        {-1, 2, {"3:draw0", "3:draw1", "3:draw2"}},
        // The higher cover hides more; the lower one still hides its own.
        {2, 0, {"3:draw0", "2:draw1", "3:draw1", "2:draw2", "3:draw2"}},
        {0, 2, {"3:draw0", "3:draw1", "3:draw2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lowerCovers) + " " + std::to_string(c.upperCovers));
        ScreenManager::reset();
        // Has to follow the reset and come before drawing, because the expected lists assume three
        // layers.
        ScreenManager::mLayerCount = 3;
        ScreenManager::addScreenLoader(
            SharedPtr<Callback>(new Callback(&ScreenTestSupport::loadRecordingScreen)), 50);
        stack({{1, PropertyList()}, {2, flag("covers", c.lowerCovers)}, {3, flag("covers", c.upperCovers)}});
        callLog().clear();
        ScreenManager::draw(ScreenManager::DM_SCREENS);
        EXPECT_EQ(callLog(), c.drawn);

        callLog().clear();
        // Turned off only for this second draw, which then gives 3 screens times 3 layers, or 9
        // calls. The next case expects skipping again and relies on the reset for it.
        ScreenManager::mSkipCoveredScreens = false;
        ScreenManager::draw(ScreenManager::DM_SCREENS);
        EXPECT_EQ(callLog().size(), 9u) << "every screen in every layer";
    }
}

TEST_F(ScreenManagerTest, CallbacksFrameTheScreensUpdateAndDraw)
{
    static std::vector<std::string>* sLog = nullptr;
    sLog = &callLog();
    // The update callbacks receive a pointer to the time step. Cutting the text "0.250000" to four
    // characters gives "0.25".
    ScreenManager::mPreUpdateCallback = SharedPtr<Callback>(new Callback(
        [](void* data) { sLog->push_back("preUpdate" + std::to_string(*static_cast<float*>(data)).substr(0, 4)); }));
    ScreenManager::mPostUpdateCallback = SharedPtr<Callback>(new Callback(
        [](void* data) { sLog->push_back("postUpdate" + std::to_string(*static_cast<float*>(data)).substr(0, 4)); }));
    // The draw callbacks are expected to get a null pointer, and a question mark in the log would
    // reveal anything else.
    ScreenManager::mPreDrawCallback =
        SharedPtr<Callback>(new Callback([](void* data) { sLog->push_back(data ? "preDraw?" : "preDraw"); }));
    ScreenManager::mPostDrawCallback =
        SharedPtr<Callback>(new Callback([](void* data) { sLog->push_back(data ? "postDraw?" : "postDraw"); }));
    // Building the stack runs an update and with it the callbacks, but stack() clears the log
    // afterwards.
    stack({1});

    ScreenManager::update(0.25f);
    EXPECT_THAT(callLog(), ElementsAre("preUpdate0.25", "1:update(top)", "postUpdate0.25"));

    callLog().clear();
    ScreenManager::draw(15);
    EXPECT_THAT(callLog(), ElementsAre("preDraw", "1:draw0", "postDraw"));

    callLog().clear();
    // With this flag alone, the screens and the callback before them are skipped.
    ScreenManager::draw(ScreenManager::DM_POST_DRAW);
    EXPECT_THAT(callLog(), ElementsAre("postDraw"));
}

TEST_F(ScreenManagerTest, EmptyStackFrameRunsOnlyTheCallbacks)
{
    static int sCalls = 0;
    // A static keeps its value if the test runs again in the same process, so it is set back here.
    sCalls = 0;
    ScreenManager::mPreUpdateCallback = SharedPtr<Callback>(new Callback([](void*) { ++sCalls; }));
    ScreenManager::mBackKeyPressed = true;
    ScreenManager::update(1.0f / 15.0f);
    ScreenManager::draw(15);
    ScreenManager::touchDown(0, Vector2(0.5f, 0.5f));
    ScreenManager::touchUp(0, Vector2(0.5f, 0.5f));
    ScreenManager::accelerometerChanged(0.0f, -1.0f, 0.0f);
    EXPECT_EQ(sCalls, 1);
    // The key press is used up even though no screen was there to get it, so a screen pushed later
    // won't receive it.
    EXPECT_FALSE(ScreenManager::mBackKeyPressed);
    EXPECT_THAT(callLog(), IsEmpty());
}

TEST_F(ScreenManagerTest, BackKeyReachesTheTopScreenOnce)
{
    stack({1, 2});
    ScreenManager::mBackKeyPressed = true;
    ScreenManager::update(0.0f);
    ScreenManager::update(0.0f);
    // The top screen gets the key ahead of its update, and the first update clears the flag, so
    // the second one brings no further "back".
    EXPECT_THAT(callLog(), ElementsAre("2:back", "2:update(top)", "1:update", "2:update(top)", "1:update"));
}

TEST_F(ScreenManagerTest, TouchesAreScaledToPointsAndStopAtTheFirstScreenThatConsumes)
{
    // Screen 3 lets input pass and screen 2 consumes it by default, so screen 1 hears nothing.
    stack({{1, PropertyList()}, {2, PropertyList()}, {3, flag("passInput", 1)}});
    ScreenManager::touchDown(4, Vector2(0.5f, 0.25f));
    ScreenManager::touchMoved(4, Vector2(1.0f, 1.0f), Vector2(0.5f, 0.25f));
    ScreenManager::touchUp(4, Vector2(0.0f, 1.0f));
    // Positions arrive as fractions of the screen and are multiplied by its size: (0.5, 0.25) of
    // 320 by 480 is (160, 120). The previous position of a move is scaled in the same way.
    EXPECT_THAT(callLog(), ElementsAre("3:down#4(160,120)", "2:down#4(160,120)",
                                       "3:moved#4(320,480)from(160,120)", "2:moved#4(320,480)from(160,120)",
                                       "3:up#4(0,480)", "2:up#4(0,480)"));

    callLog().clear();
    ScreenManager::accelerometerChanged(1.0f, 2.0f, 3.0f);
    // Accelerometer values are passed on unscaled but stop at the same screen as touches.
    EXPECT_THAT(callLog(), ElementsAre("3:accel(1,2,3)", "2:accel(1,2,3)"));
}

TEST_F(ScreenManagerTest, FirstResponderSeesTouchesFirstAndMayKeepThem)
{
    // Static, so that the lambda can use them without captures. The list is emptied below because
    // it would survive into a repeated run.
    static std::vector<ScreenManager::TouchResponderParams> sSeen;
    static bool sConsume = false;
    sSeen.clear();
    ScreenManager::mTouchFirstResponderCallback = SharedPtr<Callback>(new Callback([](void* data) {
        auto* params = static_cast<ScreenManager::TouchResponderParams*>(data);
        // The copy is taken before the answer is written, so the stored entry shows what the
        // responder was given.
        sSeen.push_back(*params);
        params->consumed = sConsume;
    }));
    stack({1});

    sConsume = false;
    ScreenManager::touchMoved(2, Vector2(0.5f, 0.5f), Vector2(0.25f, 0.5f));
    ASSERT_EQ(sSeen.size(), 1u);
    EXPECT_EQ(sSeen[0].event, ScreenManager::TE_MOVED);
    EXPECT_EQ(sSeen[0].position, Vector2(160.0f, 240.0f));
    // The responder gets points too, not fractions: 0.25 of 320 is 80.
    EXPECT_EQ(sSeen[0].previousPosition, Vector2(80.0f, 240.0f));
    EXPECT_EQ(sSeen[0].fingerId, 2);
    EXPECT_THAT(callLog(), ElementsAre("1:moved#2(160,240)from(80,240)"));

    callLog().clear();
    sConsume = true;
    ScreenManager::touchDown(3, Vector2(0.5f, 0.5f));
    EXPECT_EQ(sSeen.back().event, ScreenManager::TE_DOWN);
    // A new touch has no earlier position, so zero is passed instead.
    EXPECT_EQ(sSeen.back().previousPosition, Vector2::Zero);
    // The responder kept the touch, so screen 1 never hears of it.
    EXPECT_THAT(callLog(), IsEmpty());
}

TEST_F(ScreenManagerTest, DuringATransitionOnlyTheFirstResponderAndTheAccelerometerGetThrough)
{
    static int sResponderCalls = 0;
    sResponderCalls = 0;
    // This responder never consumes, so it can't be the reason why the screen misses the touches
    // below.
    ScreenManager::mTouchFirstResponderCallback =
        SharedPtr<Callback>(new Callback([](void*) { ++sResponderCalls; }));
    stack({1});
    // A commit with a transition type starts the transition at once, before the next update.
    ScreenManager::commitScreenChanges(TransitionLoader::TT_FADE, 0.5f);
    ASSERT_TRUE(ScreenManager::isTransitioning());

    ScreenManager::touchDown(0, Vector2(0.5f, 0.5f));
    ScreenManager::touchUp(0, Vector2(0.5f, 0.5f));
    ScreenManager::accelerometerChanged(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(sResponderCalls, 2);
    EXPECT_THAT(callLog(), ElementsAre("1:accel(0,1,0)"));
}

// Steps of 1/32 s keep the clock exact: a 0.5 s fade covers in 8 updates.
constexpr float kStep = 1.0f / 32.0f;

TEST_F(ScreenManagerTest, ChangeBehindAFadeIsAppliedTheUpdateAfterTheMiddle)
{
    stack({1});
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges(TransitionLoader::TT_FADE, 0.5f);

    std::vector<std::vector<unsigned int>> stacks;
    // The fade takes 0.5 times 32, or 16 updates, so 21 run past its end.
    for (int i = 0; i < 21; ++i) {
        ScreenManager::update(kStep);
        stacks.push_back(names());
    }
    // Updates 1-8 cover (the 8th completes it), the 9th reports the middle,
    // the 10th flushes.
    for (int i = 0; i < 9; ++i)
        EXPECT_THAT(stacks[i], ElementsAre(1u)) << "update " << i + 1;
    // Index 9 is the 10th update, the first to show the new stack.
    EXPECT_THAT(stacks[9], ElementsAre(2u));
    EXPECT_FALSE(ScreenManager::isTransitioning());
    EXPECT_EQ(ScreenManager::mCurrentTransitionPhase, Transition::TP_DONE);

    std::vector<std::string> phases;
    for (const std::string& call : callLog())
        if (call.find("phase") != std::string::npos || call.find("enter") != std::string::npos ||
            call.find("exit") != std::string::npos)
            phases.push_back(call);
    // Phases 1 and 2 go to the old screen and 3 and 4 to the new one, so neither screen sees a
    // whole transition. Code that pairs the first phase with the last can't count on getting both.
    EXPECT_THAT(phases, ElementsAre("1:phase1", "1:phase2", "1:exit", "2:enter", "2:phase3", "2:phase4"));
}

TEST_F(ScreenManagerTest, HoldOnTheTopScreenStopsTransitionsUnlessOverridden)
{
    stack({1});
    ScreenManager::commitScreenChanges(TransitionLoader::TT_FADE, 0.5f);
    // Set before the first update, so the fade never starts to run.
    ScreenManager::peekTop()->mTransitionHold = true;
    for (int i = 0; i < 40; ++i)
        ScreenManager::update(kStep);
    // 40 updates would be enough for the 16 that this fade needs, so only the hold can keep it at
    // zero elapsed time.
    EXPECT_TRUE(ScreenManager::isTransitioning());
    EXPECT_EQ(ScreenManager::mCurrentTransitionPhase, Transition::TP_NONE);
    EXPECT_FLOAT_EQ(ScreenManager::mTransitions[0]->mElapsed, 0.0f);

    // The hold stays set and the override outweighs it. The 20 updates that follow again leave
    // room for the 16 needed.
    ScreenManager::peekTop()->mTransitionHoldOverride = true;
    for (int i = 0; i < 20; ++i)
        ScreenManager::update(kStep);
    EXPECT_FALSE(ScreenManager::isTransitioning());
}

TEST_F(ScreenManagerTest, UnknownTransitionTypeStartsNothingAndTheQueueWaits)
{
    stack({1});
    ScreenManager::pushScreen(2);
    // A commit that finds no transition doesn't fall back to a plain flush, so the push stays
    // queued until the commit without a type below.
    ScreenManager::commitScreenChanges(99, 0.5f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    ScreenManager::update(kStep);
    EXPECT_THAT(names(), ElementsAre(1u));
    ScreenManager::commitScreenChanges();
    ScreenManager::update(kStep);
    EXPECT_THAT(names(), ElementsAre(1u, 2u));
}

TEST_F(ScreenManagerTest, FirstTransitionAloneDrivesThePhaseAndEndsThemAll)
{
    stack({1});
    ScreenManager::pushScreen(2);
    // The unknown type 42 is left out without stopping the others, so two transitions start.
    ScreenManager::commitScreenChanges({TransitionLoader::TT_FADE, 42, TransitionLoader::TT_WIPE}, 0.25f);
    ASSERT_EQ(ScreenManager::mTransitions.size(), 2u);
    // Stretches the second transition to 4 s, or 128 updates. If it had a say in the end, the loop
    // would run into its limit of 100 instead of stopping at 8.
    ScreenManager::mTransitions[1]->setup(4.0f);

    int updates = 0;
    while (ScreenManager::isTransitioning() && updates < 100) {
        ScreenManager::update(kStep);
        ++updates;
    }
    // The fade's run: 4 covering updates, the middle, then out to 0.25 s.
    EXPECT_EQ(updates, 8);
    EXPECT_THAT(names(), ElementsAre(1u, 2u));
    int phaseCalls = 0;
    for (const std::string& call : callLog())
        phaseCalls += call.find("phase") != std::string::npos;
    // Phase changes go to all stacked screens. Screen 2 arrives between the middle and the way
    // out, so the first two phases make one call each and the last two make two, 6 in all.
    EXPECT_EQ(phaseCalls, 1 + 1 + 2 + 2); // IN, MIDDLE to 1; OUT, DONE to both
}

TEST_F(ScreenManagerTest, TransitionCommittedWhenTheLastOneEndsKeepsRunning)
{
    // Starts a new fade from inside the notification that the old one is done, at the moment the
    // manager is finishing its transitions.
    class RefadingScreen : public RecordingScreen {
    public:
        RefadingScreen() : RecordingScreen(6) {}
        void notifyTransitionPhaseChange(unsigned int phase) override
        {
            RecordingScreen::notifyTransitionPhaseChange(phase);
            // Without the flag, the end of the second fade would start a third, and so on without
            // end.
            if (phase == Transition::TP_DONE && !mRefaded) {
                mRefaded = true;
                ScreenManager::commitScreenChanges(TransitionLoader::TT_FADE, 0.5f);
            }
        }
        bool mRefaded = false;
    };
    ScreenManager::addScreenLoader(SharedPtr<Callback>(new Callback([](void* data) {
                                       auto* params = static_cast<ScreenManager::ScreenLoadParams*>(data);
                                       if (params->screenName == 6)
                                           params->screen = new RefadingScreen();
                                   })),
                                   10);
    stack({6});
    ScreenManager::commitScreenChanges(TransitionLoader::TT_FADE, 0.125f);
    // 0.125 s: two covering updates, the middle, then done at the 4th.
    for (int i = 0; i < 4; ++i)
        ScreenManager::update(kStep);
    ASSERT_TRUE(ScreenManager::isTransitioning());
    // The duration tells the fades apart: 0.5 s is the new one, so ending the old one did not
    // clear it away.
    EXPECT_FLOAT_EQ(ScreenManager::mTransitions[0]->mDuration, 0.5f);

    callLog().clear();
    ScreenManager::update(kStep);
    // The new fade begins with its own first phase, and the screens are updated before the phase
    // is reported.
    EXPECT_THAT(callLog(), ElementsAre("6:update(top)", "6:phase1"));
}

} // namespace
