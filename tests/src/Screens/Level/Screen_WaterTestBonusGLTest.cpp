/*
 * Checks a timed tilt level from its countdown, through its clock, to the fail dialogue or the
 * results. A test makes the player database, calls playBonus() to start the level with a chosen
 * number of seconds and three empty ducks, then steps frames and reads labels, timers and pushed
 * screens. The tests on winning and losing clear mTiltPromptShown first, so they do not sit
 * through the countdown.
 */
#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Sound/SoundManager.h"
#include "World/GameState.h"

#include <cmath>

using LevelEndSupport::LevelEndTest;
using Rururuvo::GameSettings;
using Rururuvo::GameState;

namespace {

class BonusLevelTest : public LevelEndTest {
protected:
    // Returns null when the level does not start, so callers assert on the result before they
    // touch the screen. The seconds are written to the screen that play() made, so play() has to
    // come first.
    Rururuvo::Screen_WaterTest* playBonus(int seconds)
    {
        if (!play("tilt_bonus"))
            return nullptr;
        screen->mBonusTimer = seconds;
        // The level's ducks, none filled yet: a tilt level is won by its
        // ducks alone, and with none at all it would be won at once.
        for (int i = 0; i < 3; ++i)
            addDuck(false);
        return screen;
    }

    // A missing label reads as "?", so a comparison fails instead of dereferencing null.
    std::string text(int id) { return label(screen, id) ? label(screen, id)->mText : std::string("?"); }
};

// Frames of 1/64 s keep the clock's sums exact: 32 frames are half a second.
constexpr float kDt = 1.0f / 64.0f;

TEST_F(BonusLevelTest, CountdownThenClock)
{
    playerDatabase();
    ASSERT_NE(playBonus(10), nullptr);
    ASSERT_TRUE(screen->mTiltPromptShown);
    // The table below keeps a pointer into this string, so the string has to outlive the loop.
    const std::string go = Torvane::TextManager::getString("GO");
    const struct {
        int frames;
        const char* text;
    } countdown[] = {{1, "3"}, {30, "3"}, {1, "2"}, {32, "1"}, {32, go.c_str()}};
    // The frame totals after the steps are 1, 31, 32, 64 and 96, which puts the changes of text at
    // 0.5, 1.0 and 1.5 s.
    for (const auto& step : countdown) {
        frames(step.frames, kDt);
        EXPECT_EQ(text(7), step.text) << screen->mBonusElapsed;
    }
    EXPECT_EQ(label(screen, 7)->mTextColor.a, 255);
    // 96 + 23 = 119 frames is about 1.86 s, just inside the fade. Nine more make 128, exactly 2 s,
    // when the prompt goes.
    frames(23, kDt);
    EXPECT_LT(label(screen, 7)->mTextColor.a, 255) << "fading from 1.85 s";
    frames(9, kDt);
    EXPECT_FALSE(screen->mTiltPromptShown);
    EXPECT_FALSE(label(screen, 7)->mVisible);

    frames(1, kDt);
    EXPECT_TRUE(label(screen, 11)->mVisible);
    EXPECT_EQ(text(11), "0:10");
    EXPECT_FALSE(screen->mHurryMusicPending) << "the hurry music starts with 0:10";

    // The clock pulses on each new second of the last ten.
    frames(63, kDt);
    // 192 frames in all are 3 s; less the 2 s of the prompt, one second has run on the clock and
    // 10 - 1 = 9.
    EXPECT_EQ(text(11), "0:09");
    EXPECT_FLOAT_EQ(screen->mBonusClockBounce, 0.0f);
    frames(64 * 9, kDt);
    EXPECT_EQ(text(11), "0:00");
    frames(63, kDt);
    EXPECT_FALSE(screen->mFrozen);
    frames(1, kDt);
    EXPECT_TRUE(screen->mFrozen) << "one second after 0:00 the level ends";
    EXPECT_TRUE(screen->mNoStars);
    EXPECT_EQ(screen->mPendingFinishes, 0) << "without a duck no finish counts";
    const size_t dialogues = pushedCount(12);
    frames(1, kDt);
    EXPECT_EQ(pushedCount(12), dialogues + 1) << "the bonus-fail dialogue at once, without the end timer";
    EXPECT_EQ(intOf(topProperties(), "ID"), 6);
    EXPECT_EQ(intOf(topProperties(), "DialogueType"), 1);
    EXPECT_EQ(pushedCount(7), 0u);
}

TEST_F(BonusLevelTest, SeventyFiveSecondsReadOneFifteen)
{
    playerDatabase();
    ASSERT_NE(playBonus(75), nullptr);
    frames(129, kDt);
    EXPECT_EQ(text(11), "1:15");
}

TEST_F(BonusLevelTest, AllThreeDucksEndWithoutAJingle)
{
    playerDatabase();
    ASSERT_NE(playBonus(10), nullptr);
    screen->mTiltPromptShown = false;
    win(3);
    frames(2);
    EXPECT_TRUE(screen->mAllDucksFlag);
    for (int group : {130, 131, 132})
        EXPECT_FALSE(played(group)) << group;
    EXPECT_GT(secondsUntilPushed(7, 5.0f), 3.0f);
}

// A lost tilt level goes to its results, not to a replay, sooner than a win.
TEST_F(BonusLevelTest, ALossEndsInTheResults)
{
    const struct {
        int storyline;
        int reason;
        float seconds;
    } cases[] = {{0, GameState::LR_OUT_OF_FLUID, 1.3f},
                 {1, GameState::LR_OUT_OF_FLUID, 1.7f},
                 {0, GameState::LR_WRONG_FLUID_WATER, 0.65f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storyline * 10 + c.reason);
        playerDatabase();
        GameSettings::currentStoryline = c.storyline;
        ASSERT_NE(playBonus(10), nullptr);
        screen->mTiltPromptShown = false;
        screen->mDucksCollected = 1;
        addDuck(true);
        lose(c.reason);
        frames(1);
        EXPECT_GT(screen->mEndTimer, c.storyline == 1 ? 2.55f : 1.95f);
        EXPECT_LT(screen->mEndTimer, c.storyline == 1 ? 2.6f : 2.0f);
        // One frame has already run since lose(), so its 1/60 s is added to the wait measured from
        // here.
        EXPECT_NEAR(1.0f / 60.0f + secondsUntilPushed(7, 4.0f), c.seconds, 3.0f / 60.0f);
        EXPECT_FALSE(screen->mReplayPending);
        // Each case starts on a fresh fixture. The SetUp() after the last case is paired with the
        // TearDown() the test framework runs itself.
        TearDown();
        SetUp();
    }
}

} // namespace
