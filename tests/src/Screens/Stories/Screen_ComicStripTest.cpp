/*
 * Plays the shipped comic strip frame by frame and checks how taps, time and the back key carry it
 * from panel to panel and on to the level chooser. Taps are made by building a finger catcher and
 * handing its event straight to the screen. Results are read from the strip's panel counter, its
 * running transition and the recorded list of pushed screens. That list is cleared once the screen
 * is open, so it holds what the strip itself pushes.
 */
#include "support/ScreenContentFixture.h"

#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "ScreenManagement/ComicStrip.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Stories/Screen_ComicStrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rururuvo::Screen_ComicStrip;

// Twenty frames make one second.
const float kStep = 0.05f;

class Screen_ComicStripTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        // The strip's data has to be in the memory files before the screen opens.
        files->add("/Data/SN_ComicStrip.xml",
                   ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_ComicStrip.xml"));
        screen = open<Screen_ComicStrip>(Rururuvo::ST_ComicStrip, Torvane::PropertyList());
        ASSERT_NE(screen, nullptr);
        ScreensTest::pushedScreens().clear();
    }

    // Fingers going down on the catcher in one frame.
    void fingersDown(int count)
    {
        // The caught fingers and the count in valInt1 are kept in step, and the catcher outlives
        // the call that receives its address.
        Torvane::Widget_FingerCatcher catcher(0, Torvane::Vector2(), Torvane::Vector2(1.0f, 1.0f));
        for (int finger = 0; finger < count; ++finger)
            catcher.mCaughtFingers[finger] = Torvane::Widget_FingerCatcher::CaughtFingerInfo{0, nullptr};
        Torvane::Widget::WidgetActionRet ret;
        ret.valInt1 = count;
        screen->handleEvent(Screen_ComicStrip::W_FINGER_CATCHER, ret, &catcher);
    }

    int shown() const { return screen->mComic->mNextPanel - 1; }
    bool fading() const { return screen->mComic->mRunningTransition != nullptr; }

    // Runs until the panel is on show and no transition runs.
    void runTo(int panel)
    {
        // Gives up after 2000 frames, or 100 seconds, so a strip that is stuck fails instead of
        // hanging.
        for (int i = 0; i < 2000 && (shown() != panel || fading()); ++i)
            frames(1, kStep);
        ASSERT_EQ(shown(), panel);
    }

    Screen_ComicStrip* screen = nullptr;
};

TEST_F(Screen_ComicStripTest, UntouchedItPlaysEveryPanelThenFadesToTheLevelChooserOnce)
{
    // Pauses and moves of all eight panels, before any transition.
    const float moves = (4 + 5 + 3) + (4 + 2) + 3 + 2 + 3 + 2 + 2 + 4;
    float t = 0.0f;
    // The moves add up to 34 seconds, so the push must come after 34 and before 38.5; stopping at
    // 60 ends a strip that never finishes.
    while (ScreensTest::pushedScreens().empty() && t < 60.0f) {
        frames(1, kStep);
        t += kStep;
    }
    EXPECT_GT(t, moves);
    EXPECT_LT(t, moves + 1.5f + 0.5f + 1.5f + 1.0f);
    // Five more seconds would reveal a second push.
    frames(100, kStep);
    EXPECT_EQ(ScreensTest::pushedScreens(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}));
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}));
}

TEST_F(Screen_ComicStripTest, TapsSkipAPanelOrItsTransitionAndATapInAFadeEnds)
{
    EXPECT_EQ(shown(), 0);
    fingersDown(1);
    EXPECT_TRUE(fading()) << "panel 0 leaves through its fade";
    // Two frames put the second tap a tenth of a second into the fade.
    frames(2, kStep);
    fingersDown(1);
    frames(60, kStep);
    EXPECT_EQ(ScreensTest::pushedScreens(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}))
        << "a tap in the fade ends the strip";
}

TEST_F(Screen_ComicStripTest, FingersOnPanelsWithAndWithoutTransitions)
{
    runTo(1);
    fingersDown(1);
    runTo(2);
    frames(2, kStep);
    fingersDown(1);
    EXPECT_EQ(shown(), 3) << "panel 2 has no transition: a tap goes straight on";

    // Starts the strip over from panel 0, with a new screen manager and loader; the old screen
    // pointer is replaced at once.
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    screen = open<Screen_ComicStrip>(Rururuvo::ST_ComicStrip, Torvane::PropertyList());
    ScreensTest::pushedScreens().clear();
    runTo(1);
    fingersDown(1);
    runTo(2);
    frames(2, kStep);
    fingersDown(2);
    EXPECT_EQ(shown(), 4) << "two fingers in one frame skip two panels";
    EXPECT_TRUE(ScreensTest::pushedScreens().empty());

    runTo(7);
    fingersDown(1);
    frames(1, kStep);
    EXPECT_EQ(shown(), 7);
    EXPECT_TRUE(ScreensTest::pushedScreens().empty()) << "a tap in the last panel's move does nothing";
}

TEST_F(Screen_ComicStripTest, TwoFingersOnAPanelWithATransitionStartItAndEnd)
{
    // The first finger starts panel 1's transition and the second counts as a tap inside it, which
    // ends the strip.
    runTo(1);
    fingersDown(2);
    frames(60, kStep);
    EXPECT_EQ(ScreensTest::pushedScreens(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}));
}

TEST_F(Screen_ComicStripTest, TheBackKeyPopsAtOnceAndNothingFollows)
{
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(2, kStep);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_MainMenu}));
    // 800 frames are 40 seconds, longer than the whole strip, so a leftover push would have come
    // by then.
    frames(800, kStep);
    EXPECT_TRUE(ScreensTest::pushedScreens().empty());
}

} // namespace
