/*
 * Plays a level and advances it with whole frames, then checks the duck count, the title card and
 * the baby duck's show. Each test calls playerDatabase() and play() first and only then touches
 * the screen.
 */
#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Interactive/StarSeed.h"

#include <memory>

// The heads-up steps and the platinum show as the level screen's own frame
// runs them, on a level pushed through the screen manager.
namespace {

using LevelEndSupport::LevelEndTest;
using Rururuvo::StarSeed;

// Owns the seeds a test adds, while the world's list holds plain pointers to them.
class LevelHudFrameTest : public LevelEndTest {
protected:
    void TearDown() override
    {
        // The world's list is emptied before the seeds are freed, so it never holds dangling
        // pointers during the base teardown. The check covers a test that ended without a screen.
        if (screen && screen->mWorld)
            screen->mWorld->mSpecialDucks.clear();
        seeds.clear();
        LevelEndTest::TearDown();
    }

    // A waiting baby duck in the world's show list, owned by the test.
    StarSeed* addBabyDuck()
    {
        seeds.emplace_back(new StarSeed(Torvane::Vector2(30.0f, 40.0f), 0.0f, Torvane::Vector2(1.0f, 1.0f)));
        StarSeed* seed = seeds.back().get();
        seed->mStarType = StarSeed::STARTYPE_BABY;
        seed->mState = StarSeed::SEED_HIDDEN;
        screen->mWorld->mSpecialDucks.push_back(seed);
        screen->mPlatinumShowKind = StarSeed::STARTYPE_BABY;
        return seed;
    }

    std::vector<std::unique_ptr<StarSeed>> seeds;
};

TEST_F(LevelHudFrameTest, WonLevelReportsTheDucksTheSlotsCounted)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    addDuck(true);
    addDuck(true);
    addDuck(false);
    // One frame lets the slots count the filled goals before the win is set.
    frames(1);
    EXPECT_EQ(screen->mDucksCollected, 2);
    state().mGameWon = true;
    ASSERT_GT(secondsUntilPushed(7, 5.0f), 0.0f);
    EXPECT_EQ(intOf(topProperties(), "Stars"), 2);
}

TEST_F(LevelHudFrameTest, TitleCardRunsInTheFrameAndStandsStillWhileFrozen)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    screen->_startTitleCard();
    frames(30);
    Torvane::Widget_Label* title = label(screen, 7);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->mVisible);
    EXPECT_EQ(title->mTextColor.a, 255);

    screen->mFrozen = true;
    const float left = screen->mTitleTimer;
    // As many frames as finish the card once the screen is released, so an unchanged timer is due
    // to the freeze.
    frames(120);
    EXPECT_FLOAT_EQ(screen->mTitleTimer, left);
    screen->mFrozen = false;
    frames(120);
    EXPECT_FALSE(title->mVisible);
}

TEST_F(LevelHudFrameTest, FrameStartsTheBabyShowAndAFrozenScreenHoldsIt)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    StarSeed* duck = addBabyDuck();
    frames(1);
    EXPECT_EQ(screen->mPlatinumShowStep, 5) << "the light show lights at once";
    screen->mFrozen = true;
    // The same 60 frames move the duck out of hiding after the release below.
    frames(60);
    EXPECT_EQ(duck->mState, StarSeed::SEED_HIDDEN);
    screen->mFrozen = false;
    frames(60);
    EXPECT_EQ(duck->mState, StarSeed::SEED_BABY_LIGHT_INTRO);
    EXPECT_EQ(screen->mPlatinumShowStep, 7);
    EXPECT_FLOAT_EQ(screen->mGameSpeed, 1.0f);
}

} // namespace
