/*
 * Brings levels to a loss and checks what the screen does next: the level event it records, the
 * poison-loss counter and its achievement, and the replay that follows by itself. Each test
 * prepares the player database, starts a level with play() and then either forces a loss reason
 * through lose() or breaks a challenge rule. Time passes through frames(), so the checks depend on
 * how many frames have run since the loss. Tests with a case table tear the fixture down and set
 * it up again after each case, so that the next one starts from a new screen.
 */
#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Database/DatabaseIterator.h"
#include "World/GameState.h"

using LevelEndSupport::LevelEndTest;
using Rururuvo::GameSettings;
using Rururuvo::GameState;

namespace {

class LevelLostTest : public LevelEndTest {
protected:
    // Reads the counter with the 64-bit getter, so a stored value beyond the 32-bit range would
    // show up whole. A missing row gives -1, which no case expects, so it cannot pass for a count.
    static int64_t poisonLosses()
    {
        Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName = 'PoisonWaterLosses'");
        return row.next() ? row.getLongAtIndex(0) : -1;
    }
};

TEST_F(LevelLostTest, ContaminatedWaterIsOneLossAndCountsTowardsTheAchievement)
{
    // Counts that a 32-bit read would take for the nineteenth are far from it;
    // the count the game raises stays within the range it writes.
    const struct {
        int64_t storedLosses;
        // The achievement comes with the step from 19 to 20. A stored 20 becomes 21 and the
        // percentage stays at 0.
        bool achieved;
        // 4294967315 is 2^32 + 19 and -4294967277 is -2^32 + 19, so the low 32 bits of both read
        // 19. The first must end at the largest 32-bit value, 2147483647, and the second at 1, as
        // if counting began from zero.
        int64_t keptLosses;
    } cases[] = {{18, false, 19},
                 {19, true, 20},
                 {20, false, 21},
                 {4294967315LL, false, 2147483647},
                 {-4294967277LL, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedLosses);
        playerDatabase("UPDATE PlayerData SET EventValue = " + std::to_string(c.storedLosses) +
                       " WHERE EventName = 'PoisonWaterLosses';");
        ASSERT_NE(play("lost_contaminated"), nullptr);
        // A value other than zero, so that the zero checked below proves the loss reset it.
        screen->mRetryCount = 3;
        lose(GameState::LR_WRONG_FLUID_CONTAMINATED);
        // One second is well short of the 2.5 s replay delay, so no Retry event can join the loss
        // event yet.
        frames(60);
        const auto events = levelEvents();
        ASSERT_EQ(events.size(), 1u) << "one event per loss, though the game stays over";
        EXPECT_EQ(textOf(events[0]->mProperties, "EventType"), "Loss-Contaminated");
        EXPECT_EQ(textOf(events[0]->mProperties, "Level"), "LN_END_A");
        EXPECT_EQ(poisonLosses(), c.keptLosses);
        EXPECT_EQ(percent("ACH_POISONWATER"), c.achieved ? 100.0f : 0.0f);
        EXPECT_EQ(screen->mRetryCount, 0);
        EXPECT_TRUE(screen->mCharacterFocusDone);
        // GoogleTest runs SetUp before the body and TearDown after it. Ending the loop with SetUp
        // keeps the calls paired and leaves a live fixture for the final TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(LevelLostTest, EventTypeByReason)
{
    const struct {
        int reason;
        // Null marks a reason that the screen must ignore: no event is recorded and mLossHandled
        // stays false.
        const char* eventType;
    } cases[] = {{GameState::LR_WRONG_FLUID_STEAM, "Loss-Steam"},
                 {GameState::LR_REQUIREMENTS_FAILED, "Loss-Challenge"},
                 {GameState::LR_OUT_OF_FLUID, "Loss-NoWater"},
                 {GameState::LR_WRONG_FLUID_TOXIC, "Loss-Sludge"},
                 {5, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        playerDatabase();
        ASSERT_NE(play("lost_steam"), nullptr);
        lose(c.reason);
        frames(10);
        const auto events = levelEvents();
        if (!c.eventType) {
            EXPECT_TRUE(events.empty());
            EXPECT_FALSE(screen->mLossHandled);
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(textOf(events[0]->mProperties, "EventType"), c.eventType);
        }
        TearDown();
        SetUp();
    }
}

// After 2.5 s the level fades out and loads again in place: the world goes on
// the frame after the fade covered the view, and a replay announces no start.
TEST_F(LevelLostTest, ReplaysAfterTwoAndAHalfSeconds)
{
    playerDatabase();
    ASSERT_NE(play("lost_steam"), nullptr);
    // Taken after play(), so the comparison at the end sees just the announcements that the replay
    // would add.
    const int starts = bus->count(Rururuvo::MID_AnnounceLevelStarted);
    lose(GameState::LR_WRONG_FLUID_STEAM);
    float elapsed = 0.0f;
    // The limit of 4 s ends the loop if the replay never comes; the range check below then fails.
    while (!screen->mReplayPending && elapsed < 4.0f) {
        frames(1);
        elapsed += 1.0f / 60.0f;
    }
    EXPECT_NEAR(elapsed, 2.5f, 2.0f / 60.0f);
    ASSERT_EQ(levelEvents().size(), 2u);
    EXPECT_EQ(textOf(levelEvents()[1]->mProperties, "EventType"), "Retry");
    ASSERT_NE(screen->mTransition, nullptr);
    EXPECT_FLOAT_EQ(screen->mTransition->mDuration, 0.25f);
    EXPECT_FALSE(screen->finishedLoading());

    Rururuvo::World* lost = screen->mWorld;
    // The clock runs on from the first loop, so 6 s bounds both waits together.
    while (!screen->mTransitionCovered && elapsed < 6.0f) {
        frames(1);
        elapsed += 1.0f / 60.0f;
        ASSERT_EQ(screen->mWorld, lost) << "the world stays until the frame after the cover";
    }
    frames(1);
    EXPECT_TRUE(screen->finishedLoading());
    EXPECT_FALSE(screen->mLossHandled);
    for (int i = 0; i < 120 && screen->mTransition; ++i)
        frames(1);
    EXPECT_EQ(screen->mTransition, nullptr);
    EXPECT_FALSE(screen->mReplayPending);
    EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelStarted), starts);
    EXPECT_EQ(pushedCount(7), 0u);
}

// A failed challenge is a loss like any other: its event and the
// character's lose animation, then the same level again from its start, with
// the challenge's rules and nothing counted against the new run.
TEST_F(LevelLostTest, AFailedChallengeReplaysOnceAndTheNewRunPlaysOn)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    screen->mLevelRequirements = "nodig";
    std::string rules = screen->mLevelRequirements;
    state().setAdditionalRequirements(rules);
    // One stroke already breaks the "nodig" rule, so the loss comes from the game's own check and
    // not from lose().
    screen->mWorld->mDigStrokes = 1;
    for (int i = 0; i < 300 && !screen->mReplayPending; ++i)
        frames(1);
    ASSERT_TRUE(screen->mReplayPending);
    ASSERT_EQ(levelEvents().size(), 2u);
    EXPECT_EQ(textOf(levelEvents()[0]->mProperties, "EventType"), "Loss-Challenge");
    EXPECT_EQ(textOf(levelEvents()[1]->mProperties, "EventType"), "Retry");

    // Waits for the new world as well as the end of loading, because the checks below read through
    // mWorld.
    for (int i = 0; i < 300 && (!screen->finishedLoading() || !screen->mWorld); ++i)
        frames(1);
    ASSERT_TRUE(screen->finishedLoading());
    holdVerdict();
    ASSERT_TRUE(state().hasRequirements()) << "the new run keeps the challenge's rules";
    EXPECT_EQ(screen->mWorld->mDigStrokes, 0);
    // Four seconds outlast the 2.5 s replay delay, so a second loss would show up as further
    // events.
    frames(4 * 60);
    EXPECT_EQ(levelEvents().size(), 2u) << "the new run was not lost again";
    EXPECT_FALSE(screen->mLossHandled);
    EXPECT_FALSE(screen->mReplayPending);
    EXPECT_EQ(pushedCount(7), 0u);
}

} // namespace
