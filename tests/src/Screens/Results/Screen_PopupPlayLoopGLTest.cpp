#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Database/DatabaseIterator.h"
#include "Graphics/GUI/Widget_Label.h"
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

    // Waits out the title card and the intro's camera moves; the player's
    // clock has not started by then.
    bool untilThePlayerCanAct()
    {
        for (int i = 0; i < 1200; ++i) {
            if (screen->mTitleTimer <= 0.0f && screen->mFocusTimer <= 0.0f && !screen->mIntroPan)
                return true;
            frames(1);
        }
        return false;
    }

    // Plays `playFrames` frames of 1/60 s, wins, and waits for the results.
    Screen_Popup* playAndWin(int playFrames)
    {
        if (!untilThePlayerCanAct())
            return nullptr;
        frames(playFrames);
        win(1);
        if (secondsUntilPushed(Rururuvo::ST_Popup, 6.0f) < 0.0f)
            return nullptr;
        for (int i = 0; i < 600 && popup() && popup()->mState != 7; ++i)
            frames(1);
        return popup() && popup()->mState == 7 ? popup() : nullptr;
    }

    struct Booked {
        int timesPlayed = -1;
        int playTime = -1;
    };
    static Booked booked(const char* level)
    {
        Torvane::DatabaseIterator row("TimesPlayed, PlayTime", "LevelInfo", "Name = ?", "",
                                      Torvane::DatabaseValues{Torvane::DatabaseValue(level)});
        Booked b;
        if (row.next()) {
            b.timesPlayed = row.getIntAtIndex(0);
            b.playTime = row.getIntAtIndex(1);
        }
        return b;
    }

    static std::string timeBonus(Screen_Popup* results)
    {
        auto* label = dynamic_cast<Torvane::Widget_Label*>(results->mWidgetMgr->getWidget(12));
        return label ? label->mText : "(no label)";
    }

    // Presses a pop-up button that swaps the level and keeps the new level's
    // own judge away, as play() does, from its first frame; then waits until
    // the pop-up has left.
    bool swapAndUncover(Screen_Popup* results, int button)
    {
        const int loaded = bus->count(Rururuvo::MID_AnnounceLevelLoaded);
        press(results, button);
        // The swap loads the new world and ends its frame: it has not been
        // stepped when its load is announced.
        for (int i = 0; i < 600 && bus->count(Rururuvo::MID_AnnounceLevelLoaded) == loaded; ++i)
            frames(1);
        if (bus->count(Rururuvo::MID_AnnounceLevelLoaded) == loaded || !screen->mWorld || !screen->mWorld->mGameState)
            return false;
        holdVerdict();
        return framesUntilUncovered() > 0;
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

// Each play is booked once, to its own level, with the seconds the player
// played: the first level's row had been left at 0 s while the next one got
// both plays, and the title card and intro counted as play time.
TEST_F(PopupPlayLoopTest, NextBooksEachPlayToTheLevelThatWasPlayed)
{
    ASSERT_NE(play("end_a"), nullptr);
    Screen_Popup* results = playAndWin(150); // 2.5 s
    ASSERT_NE(results, nullptr);
    // Par 10 s, 2 whole seconds played: 8 s under par at 10 points each.
    EXPECT_EQ(timeBonus(results), "80");
    ASSERT_TRUE(swapAndUncover(results, 1));
    ASSERT_EQ(GameSettings::currentLevelName, "LN_END_B");

    results = playAndWin(210); // 3.5 s
    ASSERT_NE(results, nullptr);
    // Par 20 s, 3 whole seconds played.
    EXPECT_EQ(timeBonus(results), "170");

    const Booked a = booked("LN_END_A");
    EXPECT_EQ(a.timesPlayed, 1);
    EXPECT_EQ(a.playTime, 7 + 2) << "the row kept 7 s from before";
    const Booked b = booked("LN_END_B");
    EXPECT_EQ(b.timesPlayed, 1);
    EXPECT_EQ(b.playTime, 3);
}

// A replay from the results is one more play of the same level, not two.
TEST_F(PopupPlayLoopTest, ReplayFromTheResultsCountsOneMorePlay)
{
    ASSERT_NE(play("end_a"), nullptr);
    Screen_Popup* results = playAndWin(90);
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(swapAndUncover(results, 0));
    results = playAndWin(90);
    ASSERT_NE(results, nullptr);
    const Booked a = booked("LN_END_A");
    EXPECT_EQ(a.timesPlayed, 2);
    EXPECT_EQ(a.playTime, 7 + 1 + 1);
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
