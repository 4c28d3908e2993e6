/*
 * Checks how a level screen moves on: replaying in place, fading to the next level, or leaving at
 * the end of a pack for the chooser or a puppet show. The tests call replayLevel() or nextLevel()
 * directly, then run frames until the swap or the leave is done. nextLevel() updates the current
 * level, the unlocks and the events at once, while the loaded level changes during the swap. The
 * player database decides which level follows, and it must be filled before play().
 */
#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Database/DatabaseIterator.h"

using LevelEndSupport::LevelEndTest;
using Rururuvo::GameSettings;
using Torvane::PropertyList;

namespace {

class ReplayAndNextTest : public LevelEndTest {
protected:
    void SetUp() override
    {
        LevelEndTest::SetUp();
        // The pack's other levels share one picture.
        for (const char* level : {"end_a", "end_b", "end_c"}) {
            files->add(std::string("/Levels/") + level + ".png",
                       LevelEndSupport::readFixture("levels/level_end/wins_alone.png"));
            // An empty object list is enough, since these tests look at the change of level and
            // not at what happens inside it.
            files->add(std::string("/Levels/") + level + ".xml", std::string("<Objects/>"));
        }
    }

    // A missing row counts as locked, the same as a row whose flag is not 1.
    static bool unlocked(int id)
    {
        Torvane::DatabaseIterator row("Unlocked", "LevelInfo", "ID = " + std::to_string(id));
        return row.next() && row.getIntAtIndex(0) == 1;
    }

    // Runs frames until the screen's own swap is over.
    void finishSwap()
    {
        // Gives up after 240 frames, so a swap that hangs leaves mTransition set and does not
        // block the test run.
        for (int i = 0; i < 240 && screen->mTransition; ++i)
            frames(1);
    }
};

TEST_F(ReplayAndNextTest, FadeLengths)
{
    playerDatabase();
    ASSERT_NE(play("end_a"), nullptr);
    const struct {
        bool replay, slow, skipped;
        float seconds;
    } cases[] = {{true, true, false, 0.25f}, {true, false, false, 0.01f}, {false, false, false, 0.001f},
                 {false, true, true, 0.5f}};
    for (const auto& c : cases) {
        // The third case moves on to the second level. Without this reset the fourth would start
        // from there and not from the first.
        GameSettings::currentLevelName = "LN_END_A";
        GameSettings::currentLevelIndex = 0;
        if (c.replay)
            screen->replayLevel(c.slow);
        else
            screen->nextLevel(c.slow, c.skipped);
        ASSERT_NE(screen->mTransition, nullptr);
        EXPECT_FLOAT_EQ(screen->mTransition->mDuration, c.seconds);
        finishSwap();
        EXPECT_TRUE(screen->finishedLoading());
    }
}

// The next level is the one after this in ID order, whatever the insertion
// order; the event names the level that was left.
TEST_F(ReplayAndNextTest, NextLevelByIdPosition)
{
    playerDatabase();
    ASSERT_NE(play("end_a"), nullptr);
    const int starts = bus->count(Rururuvo::MID_AnnounceLevelStarted);
    screen->nextLevel(false, false);
    EXPECT_EQ(GameSettings::currentLevelName, "LN_END_B");
    EXPECT_EQ(GameSettings::currentLevelIndex, 1);
    // The next file is known at once, but mLevelName changes with the swap, which is why it is
    // checked after finishSwap().
    EXPECT_EQ(screen->mNextLevelName, "/Levels/end_b.png");
    EXPECT_FLOAT_EQ(screen->mParTime, 20.0f);
    EXPECT_TRUE(unlocked(20));
    const auto events = levelEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(textOf(events[0]->mProperties, "EventType"), "Next");
    EXPECT_EQ(textOf(events[0]->mProperties, "Level"), "LN_END_A");
    finishSwap();
    EXPECT_EQ(screen->mLevelName, "/Levels/end_b.png");
    EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelStarted), starts + 1) << "a new level announces its start";
}

TEST_F(ReplayAndNextTest, NullLevelStopsAfterTheEvent)
{
    playerDatabase();
    // A level named "NULL" still records its event, but the call stops before the unlock, the
    // index and the fade.
    ASSERT_NE(play("end_a", "NULL"), nullptr);
    screen->nextLevel(true, true);
    EXPECT_EQ(levelEvents().size(), 1u);
    EXPECT_EQ(screen->mTransition, nullptr);
    EXPECT_FALSE(unlocked(20));
    EXPECT_EQ(GameSettings::currentLevelIndex, 0);
}

TEST_F(ReplayAndNextTest, MysteryUnlockNeedsTheStarOrASkip)
{
    const struct {
        // Ten ducks of kind 2 unlock the next level and nine do not. A skip unlocks it with none
        // collected.
        int ducks, kind;
        bool skipped, unlocks;
    } cases[] = {{0, 0, true, true}, {9, 2, false, false}, {10, 2, false, true}, {0, 0, false, false}};
    for (const auto& c : cases) {
        // Packs both inputs into one number: 1, 90, 100 and 0 for the four cases, so a failure
        // names its case.
        SCOPED_TRACE(c.ducks * 10 + c.skipped);
        playerDatabase();
        GameSettings::currentStoryline = 3;
        ASSERT_NE(play("end_a"), nullptr);
        screen->mDucksCollected = c.ducks;
        screen->mPlatinumDuckKind = c.kind;
        screen->nextLevel(false, c.skipped);
        EXPECT_EQ(unlocked(20), c.unlocks);
        TearDown();
        SetUp();
    }
}

TEST_F(ReplayAndNextTest, LastLevelLeavesForThePackChooser)
{
    playerDatabase();
    ASSERT_NE(play("end_a", "LN_END_C", 2), nullptr);
    GameSettings::currentLevelPackIndex = 4;
    screen->nextLevel(true, false);
    EXPECT_TRUE(screen->mPackEndPending);
    EXPECT_EQ(screen->mTransition, nullptr);
    frames(1, 0.005f);
    EXPECT_EQ(pushedCount(4), 0u) << "the leave waits at least 0.01 s";
    // Two frames of 0.005 s reach the 0.01 s limit and the third goes past it, so it does not
    // matter whether the limit itself counts. The 40 longer frames give the leave time to finish.
    frames(1, 0.005f);
    frames(1, 0.005f);
    frames(40);
    ASSERT_EQ(pushedCount(4), 1u);
    const PropertyList list = topProperties();
    // The current pack index is 4, so the chooser is told to move to the one after it.
    EXPECT_EQ(intOf(list, "MoveToPack"), 5);
    EXPECT_EQ(intOf(list, "FromLevel"), 1);
}

TEST_F(ReplayAndNextTest, PackEndShowWhenItsScriptExists)
{
    // The number in the script name is the pack index plus one, plus 100 for storyline 1 or 200
    // for storyline 3. Storyline 1 with pack 2 gives 103, and adding 2000 gives soundtrack 2103.
    const struct {
        int storyline, pack;
        const char* script;
        int soundtrack;
    } cases[] = {{1, 2, "/PuppetShows/intro_pack_103_end.ps", 2103},
                 {3, 0, "/PuppetShows/intro_pack_201_end.ps", 2201},
                 {0, 4, "/PuppetShows/intro_pack_5_end.ps", 2005}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        playerDatabase();
        // The script has to exist before nextLevel() runs, because its presence makes the screen
        // choose the show over the chooser.
        files->add(c.script, std::string("show"));
        GameSettings::currentStoryline = c.storyline;
        ASSERT_NE(play("end_a", "LN_END_C", 2), nullptr);
        GameSettings::currentLevelPackIndex = c.pack;
        screen->nextLevel(false, false);
        frames(3);
        frames(40);
        ASSERT_EQ(pushedCount(14), 1u);
        EXPECT_EQ(pushedCount(4), 0u);
        // Screen 14 is a plain test screen here, which keeps the properties it was given so that
        // they can be read back.
        auto* show = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::getScreenWithName(14));
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(textOf(show->properties, "PuppetShowFile"), c.script);
        EXPECT_EQ(intOf(show->properties, "NextScreen"), 4);
        EXPECT_EQ(intOf(show->properties, "SoundtrackID"), c.soundtrack);
        EXPECT_EQ(intOf(show->properties, "MoveToPack"), c.pack + 1);
        TearDown();
        SetUp();
    }
}

// A pack whose next row names no file ends there instead of loading nothing.
TEST_F(ReplayAndNextTest, NoNextFileIsThePackEnd)
{
    // Row 20 loses its file name and row 30 becomes a bonus level, and the screen must end the
    // pack without going on to either.
    playerDatabase("UPDATE LevelInfo SET Filename = '' WHERE ID = 20; UPDATE LevelInfo SET IsBonus = 1 WHERE ID = 30;");
    ASSERT_NE(play("end_a"), nullptr);
    screen->nextLevel(false, false);
    EXPECT_TRUE(screen->mPackEndPending);
    EXPECT_FALSE(screen->mNextLevelPending);
    EXPECT_EQ(screen->mTransition, nullptr);
}

TEST_F(ReplayAndNextTest, AcceptedChallengeStartsFiveFramesLater)
{
    playerDatabase("INSERT INTO TolvekChallengeInfo (ID, Available, LevelName, Desc) VALUES (3, 1, '/Levels/end_a', 'C');");
    ASSERT_NE(play("end_a"), nullptr);
    screen->mTolvekChallengeId = 3;
    // Four frames bring the countdown from 5 to 1 and must change nothing; the fifth brings it to
    // 0 and sets the challenge.
    screen->mChallengeStartCountdown = 5;
    // Screens pushed earlier may already count here, so the check at the end looks for exactly one
    // more.
    const size_t before = pushedCount(1);
    frames(4);
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
    frames(1);
    EXPECT_EQ(GameSettings::currentLevelChallengeID, 3);
    frames(40);
    EXPECT_EQ(pushedCount(1), before + 1);
}

} // namespace
