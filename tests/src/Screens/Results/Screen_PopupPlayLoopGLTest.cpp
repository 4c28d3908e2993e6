#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Screens/Results/Screen_Popup.h"

using LevelEndSupport::LevelEndTest;
using Rururuvo::GameSettings;
using Rururuvo::Screen_Popup;

namespace {

// A won level of the pack of three, with the real results pop-up over it.
class PopupPlayLoopTest : public LevelEndTest {
protected:
    void SetUp() override
    {
        LevelEndTest::SetUp();
        for (const char* level : {"end_a", "end_b", "end_c"}) {
            files->add(std::string("/Levels/") + level + ".png",
                       LevelEndSupport::readFixture("levels/level_end/wins_alone.png"));
            files->add(std::string("/Levels/") + level + ".xml", std::string("<Objects/>"));
        }
        ScreensTest::screenMakers()[Rururuvo::ST_Popup] = [] { return new Screen_Popup(); };
        playerDatabase();
    }

    static Screen_Popup* popup()
    {
        return dynamic_cast<Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
    }

    // Wins the first level and waits until the results wait for the player.
    Screen_Popup* winToIdleResults()
    {
        if (!play("end_a"))
            return nullptr;
        win(2);
        if (secondsUntilPushed(Rururuvo::ST_Popup, 6.0f) < 0.0f)
            return nullptr;
        for (int i = 0; i < 600 && popup() && popup()->mState != 7; ++i)
            frames(1);
        return popup() && popup()->mState == 7 ? popup() : nullptr;
    }

    static void press(Screen_Popup* results, int id)
    {
        results->handleEvent(id, Torvane::Widget::WidgetActionRet(), results->mWidgetMgr->getWidget(id));
    }

    // Frames until the pop-up has left; the frames that took, or -1.
    static int framesUntilUncovered()
    {
        for (int i = 0; i < 600; ++i) {
            frames(1);
            if (!popup())
                return i + 1;
        }
        return -1;
    }
};

TEST_F(PopupPlayLoopTest, ReplayUncoversTheSameLevelAgain)
{
    Screen_Popup* results = winToIdleResults();
    ASSERT_NE(results, nullptr);
    Rururuvo::Screen_WaterTest* level = screen;
    press(results, 0);
    EXPECT_GT(framesUntilUncovered(), 0);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest}));
    EXPECT_EQ(Torvane::ScreenManager::peekTop(), level) << "the level screen plays on";
    EXPECT_TRUE(level->finishedLoading());
    EXPECT_EQ(level->mLevelName, "/Levels/end_a.png");
    EXPECT_EQ(GameSettings::currentLevelName, "LN_END_A");
    EXPECT_FALSE(level->mIsDrawPause);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowLoadedInterstitial), 1);
}

TEST_F(PopupPlayLoopTest, NextUncoversTheNextLevel)
{
    Screen_Popup* results = winToIdleResults();
    ASSERT_NE(results, nullptr);
    press(results, 1);
    EXPECT_GT(framesUntilUncovered(), 0);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest}));
    EXPECT_EQ(screen->mLevelName, "/Levels/end_b.png");
    EXPECT_EQ(GameSettings::currentLevelName, "LN_END_B");
    EXPECT_TRUE(screen->finishedLoading());
}

TEST_F(PopupPlayLoopTest, LevelsLeavesForTheLevelChooser)
{
    Screen_Popup* results = winToIdleResults();
    ASSERT_NE(results, nullptr);
    press(results, 2);
    frames(60);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}));
}

} // namespace
