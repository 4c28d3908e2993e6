/*
 * Checks the level screen's rules for timing, results and naming as plain function calls, with no
 * screen, world or fixture behind them. Most tests walk a table of inputs and expected values
 * chosen around the points where a rule changes. Only takeFixedSteps carries state between calls,
 * in the accumulator its caller owns and passes in.
 */
#include "Screens/Level/LevelPlayRules.h"

#include <gtest/gtest.h>

#include <string>

namespace Rules = Rururuvo::LevelPlayRules;

TEST(LevelPlayRulesTest, FixedStepsRunAtOneAndAHalfTimesRealTime)
{
    // One second of frames becomes 1.5 s of world time, which is 90 steps of 1/60 s. The same
    // accumulator must be passed every frame, or the remainders would be lost.
    float accumulator = 0.0f;
    int steps = 0;
    for (int frame = 0; frame < 60; ++frame)
        steps += Rules::takeFixedSteps(accumulator, 1.0f / 60.0f);
    EXPECT_EQ(steps, 90);
    EXPECT_LT(accumulator, 1.0f / 60.0f);

    // The host's longest frame: six steps, and what is left is less than one.
    accumulator = 0.0f;
    // 1/15 s times 1.5 is 0.1 s, exactly six steps, so rounding must not push the remainder below
    // zero.
    EXPECT_EQ(Rules::takeFixedSteps(accumulator, 1.0f / 15.0f), 6);
    EXPECT_GE(accumulator, 0.0f);
    EXPECT_LT(accumulator, 1.0f / 60.0f);

    // A remainder carries: two frames of 1/90 s make one step together.
    accumulator = 0.0f;
    // 1/90 s times 1.5 is one whole step, so a frame of no length adds nothing after it.
    EXPECT_EQ(Rules::takeFixedSteps(accumulator, 1.0f / 90.0f), 1);
    EXPECT_EQ(Rules::takeFixedSteps(accumulator, 0.0f), 0);

    // The argument scales the step: 0.5 halves 1/60 s to 1/120 s.
    EXPECT_FLOAT_EQ(Rules::worldStepLength(1.0f), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Rules::worldStepLength(0.5f), 1.0f / 120.0f);
}

TEST(LevelPlayRulesTest, TitleCardIsLongForPromotionsAndAChallengesFirstPlay)
{
    // In the second argument 0 is already a challenge and -1 means none. A challenge gets 4 s when
    // the third argument is 1 and 2 s when it is 2.
    EXPECT_FLOAT_EQ(Rules::titleCardDuration(false, -1, 1), 2.0f);
    EXPECT_FLOAT_EQ(Rules::titleCardDuration(true, -1, 3), 4.0f);
    EXPECT_FLOAT_EQ(Rules::titleCardDuration(false, 0, 1), 4.0f);
    EXPECT_FLOAT_EQ(Rules::titleCardDuration(false, 0, 2), 2.0f);
}

TEST(LevelPlayRulesTest, BonusClockText)
{
    // Negative time shows as zero. Minutes stop at 1000 while the seconds are kept: 99999 s is
    // 1666 minutes and 39 s, shown as 1000:39.
    const struct {
        int remaining;
        const char* text;
    } cases[] = {
        {10, "0:10"}, {75, "1:15"}, {59, "0:59"}, {60, "1:00"}, {9, "0:09"},  {0, "0:00"},
        {-1, "0:00"}, {599, "9:59"}, {3600, "60:00"}, {60000, "1000:00"}, {99999, "1000:39"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::bonusClockText(c.remaining), c.text) << c.remaining;
}

TEST(LevelPlayRulesTest, CountdownCountsHalfSecondsAndFadesAtTheEnd)
{
    // The number drops by one every 0.5 s, from 3 to 0, and is -1 from 2 s on. The alpha falls
    // over the last 0.15 s: 1.925 s is halfway from 1.85 to 2, so about 127.
    const struct {
        float elapsed;
        int number;
        int alpha;
    } cases[] = {
        {0.0f, 3, 255}, {0.49f, 3, 255}, {0.5f, 2, 255}, {1.0f, 1, 255},
        {1.49f, 1, 255}, {1.84f, 0, 255}, {1.925f, 0, 127}, {2.0f, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::countdownNumber(c.elapsed), c.number) << c.elapsed;
        EXPECT_NEAR(Rules::countdownAlpha(c.elapsed), c.alpha, 1) << c.elapsed;
    }
}

TEST(LevelPlayRulesTest, EndJingleAndTimings)
{
    // Ten ducks share the group of three; the counts 4 and 9 have no jingle and give -1.
    const struct {
        int ducks;
        int group;
    } jingles[] = {{0, 130}, {1, 130}, {2, 131}, {3, 132}, {4, -1}, {9, -1}, {10, 132}};
    for (const auto& c : jingles)
        EXPECT_EQ(Rules::winJingleGroup(c.ducks), c.group) << c.ducks;

    // Only one duck with a false flag waits the extra second; a true flag takes it away again.
    EXPECT_FLOAT_EQ(Rules::winReportDelay(0, false), 3.25f);
    EXPECT_FLOAT_EQ(Rules::winReportDelay(3, false), 3.25f);
    EXPECT_FLOAT_EQ(Rules::winReportDelay(1, false), 4.25f);
    EXPECT_FLOAT_EQ(Rules::winReportDelay(1, true), 3.25f);
    EXPECT_FLOAT_EQ(Rules::bonusLossEndTimerStart(0, true), 1.95f);
    EXPECT_FLOAT_EQ(Rules::bonusLossEndTimerStart(1, false), 2.55f);
    EXPECT_FLOAT_EQ(Rules::bonusLossEndTimerStart(1, true), 1.95f);

    EXPECT_FLOAT_EQ(Rules::replayFadeLength(true), 0.25f);
    EXPECT_FLOAT_EQ(Rules::replayFadeLength(false), 0.01f);
    EXPECT_FLOAT_EQ(Rules::nextLevelFadeLength(true), 0.5f);
    EXPECT_FLOAT_EQ(Rules::nextLevelFadeLength(false), 0.001f);
}

TEST(LevelPlayRulesTest, MysteryStarNeedsAllTenBabyDucks)
{
    // With 0 or 1 as the second argument a single duck is enough; with 2 it takes ten, so nine
    // give nothing.
    EXPECT_EQ(Rules::mysteryStar(0, 0), 0);
    EXPECT_EQ(Rules::mysteryStar(1, 0), 1);
    EXPECT_EQ(Rules::mysteryStar(3, 1), 1);
    EXPECT_EQ(Rules::mysteryStar(9, 2), 0);
    EXPECT_EQ(Rules::mysteryStar(10, 2), 1);
}

TEST(LevelPlayRulesTest, LossReactions)
{
    // Reasons may share an animation group while their event types differ, as 3 and 7 do.
    const struct {
        int reason;
        const char* eventType;
        const char* group;
    } cases[] = {
        {1, "Loss-NoWater", "LoseNoMoreFluid"},       {2, "Loss-Challenge", "LoseNoMoreFluid"},
        {3, "Loss-Steam", "LoseSludge"},              {4, "Loss-Water", "LoseWater"},
        {6, "Loss-Contaminated", "LoseContaminatedWater"}, {7, "Loss-Sludge", "LoseSludge"},
    };
    for (const auto& c : cases) {
        const Rules::LossReaction* reaction = Rules::lossReaction(c.reason);
        ASSERT_NE(reaction, nullptr) << c.reason;
        EXPECT_STREQ(reaction->eventType, c.eventType);
        EXPECT_STREQ(reaction->animationGroup, c.group);
    }
    // Reasons without a reaction give null, so a caller must check the pointer before reading it.
    for (int silent : {0, 5, 8, 9})
        EXPECT_EQ(Rules::lossReaction(silent), nullptr) << silent;
}

TEST(LevelPlayRulesTest, PackEndShowNumbering)
{
    // The number is pack + 1 plus an offset of 0, 100 or 200 for storylines 0, 1 and 3, so pack 2
    // of storyline 1 gives 103. The soundtrack is that number plus 2000.
    const struct {
        int pack;
        int storyline;
        int number;
        int soundtrack;
    } cases[] = {{2, 1, 103, 2103}, {0, 3, 201, 2201}, {4, 0, 5, 2005}, {0, 0, 1, 2001}};
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::packEndShowNumber(c.pack, c.storyline), c.number);
        EXPECT_EQ(Rules::packEndSoundtrack(c.pack, c.storyline), c.soundtrack);
        EXPECT_EQ(Rules::packEndShowPath(c.pack, c.storyline),
                  "/PuppetShows/intro_pack_" + std::to_string(c.number) + "_end.ps");
    }
}
