/*
 * Checks how the frame loop measures time, when it runs, how it rebuilds graphics and in what
 * order a frame does its work. The tests move a clock of their own and draw frames by hand, then
 * look at the loop, the list of surface calls and the screen stack. Screens and sound are global
 * engine state, so the fixture resets them before and after each test.
 */
#include "Host/FrameLoop.h"

#include "HostTestSupport.h"

#include "Game/GameSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>

using namespace HostTestSupport;
using Rururuvo::FrameLoop;
using Torvane::ScreenManager;

namespace {

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreenManager::reset();
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        Rururuvo::GameSettings::resetState();
        installStubLoader();
    }
    void TearDown() override
    {
        ScreenManager::reset();
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
    }

    // A running loop on a clock the test moves.
    FrameLoop& runningLoop()
    {
        // The order matters: while the loop is booting up, startAnimation does nothing.
        mLoop.setBootingUp(false);
        mLoop.startAnimation();
        return mLoop;
    }

    CountingSurface mSurface;
    double mNow = 1000.0;
    // Declared after the surface and the clock it uses, because members are initialised in
    // declaration order.
    FrameLoop mLoop{mSurface, [this] { return mNow; }};
};

} // namespace

TEST_F(FrameLoopTest, FirstFrameAndFirstAfterAStopStepAFifteenthOfASecond)
{
    FrameLoop& loop = runningLoop();
    loop.drawFrame();
    EXPECT_FLOAT_EQ(loop.lastElapsed(), 0.0666667f);
    EXPECT_EQ(mSurface.calls, (std::vector<std::string>{"reset", "set", "clear", "present"}));

    mNow += 0.010;
    loop.drawFrame();
    EXPECT_NEAR(loop.lastElapsed(), 0.010f, 1e-6);
    // Five seconds is not passed on as elapsed time; the step falls back to a fifteenth of a
    // second.
    mNow += 5.0;
    loop.drawFrame();
    EXPECT_FLOAT_EQ(loop.lastElapsed(), 0.0666667f);

    // A stop shorter than a frame still restarts the clock.
    loop.stopAnimation();
    mNow += 0.001;
    loop.startAnimation();
    loop.drawFrame();
    EXPECT_FLOAT_EQ(loop.lastElapsed(), 0.0666667f);

    // A fixed step takes the place of the fifteenth after a restart.
    loop.setFixedStep(0.016);
    loop.stopAnimation();
    loop.startAnimation();
    loop.drawFrame();
    EXPECT_FLOAT_EQ(loop.lastElapsed(), 0.016f);
    EXPECT_EQ(Rururuvo::GameSettings::CurrentDeviceOrientation, 0);
}

TEST_F(FrameLoopTest, TheLoopWaitsForTheGameAndIgnoresIntervalsBelowOne)
{
    mLoop.startAnimation();
    EXPECT_FALSE(mLoop.isAnimating());
    mLoop.setBootingUp(false);
    mLoop.startAnimation();
    EXPECT_TRUE(mLoop.isAnimating());
    // Both are dropped without changing the interval from 1; the later 2 is accepted while
    // running.
    for (int64_t ignored : {0, -1})
        mLoop.setAnimationFrameInterval(ignored);
    EXPECT_EQ(mLoop.animationFrameInterval(), 1);
    mLoop.setAnimationFrameInterval(2);
    EXPECT_EQ(mLoop.animationFrameInterval(), 2);
    EXPECT_TRUE(mLoop.isAnimating());
}

TEST_F(FrameLoopTest, GraphicsRestorePushesScreenTwentyOnceAndHoldsChangesUntilItIsDone)
{
    FrameLoop& loop = runningLoop();
    ScreenManager::pushScreen(3);
    ScreenManager::commitScreenChanges();
    loop.drawFrame();
    ASSERT_EQ(stackNames(), (std::vector<unsigned int>{3}));

    loop.setNeedsGraphicsRestore();
    loop.drawFrame();
    EXPECT_FALSE(loop.needsGraphicsRestore());
    EXPECT_EQ(static_cast<HostTestSupport::StubScreen*>(ScreenManager::mScreenStack[0])->recreated, 1);
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{3, 20}));
    EXPECT_EQ(mSurface.calls.front(), "reset");

    // Flagged again while 20 is on top: rebuilt, not pushed twice.
    loop.setNeedsGraphicsRestore();
    loop.drawFrame();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{3, 20}));

    // A screen asks for a change while the textures reload: it waits.
    ScreenManager::pushScreen(4);
    ScreenManager::commitScreenChanges();
    loop.drawFrame();
    loop.drawFrame();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{3, 20}));

    // Once screen 20 is done, a single frame takes it off and lets the pending 4 in on top of 3.
    static_cast<HostTestSupport::StubRestoreScreen*>(ScreenManager::peekTop())->finish();
    loop.drawFrame();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{3, 4}));
    // Each screen was loaded once, which also shows that the second flag did not load another 20.
    EXPECT_EQ(loadedScreens(), (std::vector<unsigned int>{3, 20, 4}));
}

TEST_F(FrameLoopTest, EachFrameRunsWhatWorkersPostedBeforeTheScreensUpdate)
{
    Torvane::MainThreadQueue::reset();
    FrameLoop& loop = runningLoop();
    std::vector<std::string> seen;
    // Records the last surface call at the moment it runs, which places it within the frame.
    Torvane::MainThreadQueue::post([&] { seen.push_back(mSurface.calls.empty() ? "before" : mSurface.calls.back()); });
    loop.drawFrame();
    // Drained after the first-frame reset, before the frame buffer is set.
    EXPECT_EQ(seen, std::vector<std::string>{"reset"});
    EXPECT_EQ(Torvane::MainThreadQueue::pendingCount(), 0u);
}
