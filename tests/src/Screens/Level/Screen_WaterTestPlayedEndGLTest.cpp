#include "src/Screens/Level/WaterTestInputFixture.h"

#include "Screens/Base/ScreenTypes.h"

namespace {

// Levels ended by their own physics: the fluid falls through an open funnel
// into the goal drain and the goal tracker judges what arrives.
class PlayedEndTest : public LevelInputSupport::LevelInputTest {
protected:
    void SetUp() override
    {
        LevelInputSupport::LevelInputTest::SetUp();
        for (const char* level : {"drains_alone", "poison_in_drain"}) {
            for (const char* extension : {".png", ".xml"})
                files->add(std::string("/Levels/") + level + extension,
                           LevelEndSupport::readFixture(std::string("levels/level_played/") + level + extension));
        }
    }

    // Frames of 1/60 s until `done`; the seconds that took, or -1.
    template <typename Condition> static float secondsUntil(Condition done, float limit)
    {
        const float dt = 1.0f / 60.0f;
        for (float t = dt; t < limit; t += dt) {
            Torvane::ScreenManager::update(dt);
            if (done())
                return t;
        }
        return -1.0f;
    }
};

// Water that reaches the drain alone wins; the results follow 3.25 s later.
TEST_F(PlayedEndTest, FluidThatFillsTheDrainAloneWinsAndTheResultsFollow)
{
    playerDatabase();
    ASSERT_NE(playJudged("drains_alone"), nullptr);
    ASSERT_GT(secondsUntil([&] { return state().mGameWon || state().mGameLost; }, 30.0f), 0.0f)
        << "the level never ended";
    EXPECT_TRUE(state().mGameWon);
    EXPECT_FALSE(state().mGameLost);
    EXPECT_NEAR(secondsUntilPushed(Rururuvo::ST_Popup, 6.0f), 3.25f, 3.0f / 60.0f);
}

// Contaminated water in the drain loses the level, which replays itself
// about 2.5 s later with no results.
TEST_F(PlayedEndTest, ForbiddenFluidInTheDrainLosesAndReplaysTheLevel)
{
    playerDatabase();
    ASSERT_NE(playJudged("poison_in_drain"), nullptr);
    ASSERT_GT(secondsUntil([&] { return state().mGameWon || state().mGameLost; }, 30.0f), 0.0f)
        << "the level never ended";
    EXPECT_TRUE(state().mGameLost);
    EXPECT_FALSE(state().mGameWon);
    const float replay = secondsUntil([&] { return screen->mReplayPending; }, 5.0f);
    EXPECT_GT(replay, 2.0f);
    EXPECT_LT(replay, 3.0f);
    EXPECT_EQ(pushedCount(Rururuvo::ST_Popup), 0u);
}

// A timed bonus level counts its clock down and ends when it runs out; with
// no duck filled the player is asked whether to try again.
TEST_F(PlayedEndTest, ABonusLevelsClockRunsOutIntoTheTryAgainQuestion)
{
    playerDatabase();
    // The fixture holds no fluid, so only its clock may end it.
    ASSERT_NE(play("tilt_bonus"), nullptr);
    const float asked = secondsUntilPushed(Rururuvo::ST_Dialogue, 20.0f);
    ASSERT_GT(asked, 3.0f) << "the bonus level ended before its clock ran out";
    EXPECT_EQ(intOf(topProperties(), "ID"), 6);
}

} // namespace
