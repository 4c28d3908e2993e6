#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Database/DatabaseIterator.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/Results/Screen_Popup.h"
#include "Utilities/Callback.h"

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
        for (const char* level : {"end_a", "end_b", "end_c", "end_a__m", "end_bonus", "end_secret"}) {
            files->add(std::string("/Levels/") + level + ".png",
                       LevelEndSupport::readFixture("levels/level_end/wins_alone.png"));
            files->add(std::string("/Levels/") + level + ".xml", std::string("<Objects/>"));
        }
        ScreensTest::screenMakers()[Rururuvo::ST_Popup] = [] { return new Screen_Popup(); };
        // A bonus pack of the gallery (outside the pack order, its row not a
        // pack's bonus slot), a secret level and a challenge on the second level.
        playerDatabase("INSERT INTO LevelPackInfo (ID, PackName, Unlocked, PackType, Storyline)"
                       "  VALUES (-2, 'LP_END_BONUS', 1, 1, 0), (-1, 'LP_SECRET', 1, 1, 0);"
                       "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime)"
                       "  VALUES (40, 'LN_END_BONUS', '/Levels/end_bonus', 'LP_END_BONUS', 1, 10),"
                       "         (50, 'LN_END_SECRET', '/Levels/end_secret', 'LP_SECRET', 1, 10);"
                       "INSERT INTO TolvekChallengeInfo (ID, Available, LevelName, LevelRequirements)"
                       "  VALUES (4, 1, '/Levels/end_b', '');");
    }

    void TearDown() override
    {
        Torvane::ScreenManager::mPreUpdateCallback = Torvane::SharedPtr<Torvane::Callback>();
        LevelEndTest::TearDown();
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
        int timesFinished = -1;
        int stars = -1;
        int timesRetried = -1;
    };
    static Booked booked(const char* level)
    {
        Torvane::DatabaseIterator row("TimesPlayed, PlayTime, TimesFinished, Stars, TimesRetried", "LevelInfo",
                                      "Name = ?", "", Torvane::DatabaseValues{Torvane::DatabaseValue(level)});
        Booked b;
        if (row.next()) {
            b.timesPlayed = row.getIntAtIndex(0);
            b.playTime = row.getIntAtIndex(1);
            b.timesFinished = row.getIntAtIndex(2);
            b.stars = row.getIntAtIndex(3);
            b.timesRetried = row.getIntAtIndex(4);
        }
        return b;
    }

    // Starts a level by its file as the choosers and galleries do, and waits
    // until the level screen plays it.
    Rururuvo::Screen_WaterTest* start(const std::string& file, int challenge = -1)
    {
        GameSettings::goPlayLevel(file, challenge, std::vector<int>());
        return untilLevelScreen();
    }

    // A level screen the screen manager creates behind a fade is stepped in
    // the frame it is created: its verdict is held before every frame.
    void holdEveryNewLevel()
    {
        Torvane::ScreenManager::mPreUpdateCallback = Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<PopupPlayLoopTest>(this, &PopupPlayLoopTest::_holdLevelOnStack));
    }

    Rururuvo::Screen_WaterTest* untilLevelScreen()
    {
        for (int i = 0; i < 600; ++i) {
            frames(1);
            auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(Torvane::ScreenManager::peekTop());
            if (level && !Torvane::ScreenManager::isTransitioning() && level->finishedLoading() && level->mWorld &&
                level->mWorld->mGameState) {
                screen = level;
                return screen;
            }
        }
        return nullptr;
    }

    void _holdLevelOnStack(void*)
    {
        auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(
            Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_WaterTest));
        if (level && level->mWorld && level->mWorld->mGameState)
            level->mWorld->mGameState->mFluids = nullptr;
    }

    // Plays a second of the level, wins with the ducks and waits for the
    // results, which book the run when they open.
    Screen_Popup* winWith(int ducks)
    {
        if (!untilThePlayerCanAct())
            return nullptr;
        frames(60);
        win(ducks);
        if (secondsUntilPushed(Rururuvo::ST_Popup, 6.0f) < 0.0f)
            return nullptr;
        for (int i = 0; i < 600 && popup() && popup()->mState != 7; ++i)
            frames(1);
        return popup() && popup()->mState == 7 ? popup() : nullptr;
    }

    static int challengeCount(const char* column)
    {
        Torvane::DatabaseIterator row(column, "TolvekChallengeInfo", "ID = 4");
        return row.next() ? row.getIntAtIndex(0) : -1;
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

// Every kind of level books its wins: won twice with two ducks, its row
// holds two plays, two finishes and two stars. A level's mystery side books
// to its base level; a challenge books to its challenge's row.
TEST_F(PopupPlayLoopTest, EveryKindOfLevelBooksItsWins)
{
    enum Kind { Plain, GalleryBonus, Secret, MysterySide, Challenge };
    const struct {
        const char* name;
        Kind kind;
        const char* row;
    } cases[] = {
        {"a level of a pack", Plain, "LN_END_B"},
        {"a bonus level of the gallery", GalleryBonus, "LN_END_BONUS"},
        {"a secret level", Secret, "LN_END_SECRET"},
        {"a level's mystery side", MysterySide, "LN_END_A"},
        {"a challenge", Challenge, "LN_END_B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        holdEveryNewLevel();
        switch (c.kind) {
        case Plain: ASSERT_NE(start("/Levels/end_b"), nullptr); break;
        case GalleryBonus: ASSERT_NE(start("/Levels/end_bonus"), nullptr); break;
        case Secret: ASSERT_NE(start("/Levels/end_secret"), nullptr); break;
        case Challenge: ASSERT_NE(start("/Levels/end_b", 4), nullptr); break;
        case MysterySide:
            // The mystery drain's way: the level's world starts its other side.
            ASSERT_NE(play("end_a"), nullptr);
            screen->mWorld->_startMysteryLevel();
            ASSERT_NE(untilLevelScreen(), nullptr);
            ASSERT_EQ(GameSettings::currentLevelName, "???");
            break;
        }
        Screen_Popup* results = winWith(2);
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(swapAndUncover(results, 0));
        ASSERT_NE(winWith(2), nullptr);

        const Booked row = booked(c.row);
        if (c.kind == Challenge) {
            EXPECT_EQ(challengeCount("TimesPlayed"), 2);
            EXPECT_EQ(challengeCount("TimesCompleted"), 2);
            EXPECT_EQ(challengeCount("Completed"), 1);
            EXPECT_EQ(row.timesPlayed, 0) << "a challenge is booked to its own row only";
        } else {
            EXPECT_EQ(row.timesPlayed, 2);
            EXPECT_EQ(row.timesFinished, 2);
            EXPECT_EQ(row.stars, 2);
        }
        TearDown();
        SetUp();
    }
}

// The restart button is a retry: the new run's clock starts at its own start
// and the retry is booked.
TEST_F(PopupPlayLoopTest, ARestartedRunHasItsOwnClockAndCountsARetry)
{
    ASSERT_NE(play("end_a"), nullptr);
    ASSERT_TRUE(untilThePlayerCanAct());
    frames(90 * 60 + 20); // 90.3 s
    const int loaded = bus->count(Rururuvo::MID_AnnounceLevelLoaded);
    Torvane::Widget::WidgetActionRet press;
    press.valBool = true;
    screen->handleEvent(1, press, screen->mWidgetMgr->getWidget(1));
    for (int i = 0; i < 600 && bus->count(Rururuvo::MID_AnnounceLevelLoaded) == loaded; ++i)
        frames(1);
    ASSERT_GT(bus->count(Rururuvo::MID_AnnounceLevelLoaded), loaded);
    holdVerdict();

    Screen_Popup* results = playAndWin(210); // 3.5 s
    ASSERT_NE(results, nullptr);
    // Par 10 s, 3 whole seconds played since the restart.
    EXPECT_EQ(timeBonus(results), "70");
    const Booked a = booked("LN_END_A");
    EXPECT_EQ(a.timesPlayed, 2);
    EXPECT_EQ(a.timesRetried, 1);
    EXPECT_EQ(a.playTime, 7 + 93) << "both runs' seconds are the level's";

    // Moving on books the level again with no restart since: the retry count
    // it set stays.
    PopupPlayLoopTest::press(results, 1);
    EXPECT_GT(framesUntilUncovered(), 0);
    EXPECT_EQ(GameSettings::currentLevelName, "LN_END_B");
    EXPECT_EQ(booked("LN_END_A").timesRetried, 1);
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
