/*
 * Drives the platinum show of the special ducks frame by frame and checks when its steps change,
 * when ducks light up or transform, and when input and game speed return to normal. addSeeds()
 * supplies hidden ducks of one type, and frame() runs the start call followed by the update. A
 * show moves from step 0 to step 7, where it is over. A heavy intro plays the long version once
 * per screen; a repeat or a screen without the heavy intro takes a short one. The last test checks
 * on its own which ducks may light up.
 */
#include "src/Screens/Level/WaterTestHudFixture.h"
#include "support/QuietLogger.h"

#include "Graphics/CameraController.h"
#include "Interactive/StarSeed.h"

#include <cmath>
#include <vector>

namespace {

using Rururuvo::StarSeed;
using Torvane::Vector2;
using WaterTestHud::WaterTestHudTest;

class PlatinumShowTest : public WaterTestHudTest {
protected:
    void TearDown() override
    {
        // The bare world does not own ducks that no level file made.
        screen->mWorld->mSpecialDucks.clear();
        seeds.clear();
        WaterTestHudTest::TearDown();
    }

    // The ducks start hidden because only that state can be lit. The show kind is set here as
    // well, so a test that never calls this has no show to start.
    void addSeeds(int type, int count)
    {
        for (int i = 0; i < count; ++i) {
            seeds.emplace_back(new StarSeed(Vector2(2.0f * i, 5.0f), 0.0f, Vector2(1.0f, 1.0f)));
            seeds.back()->mStarType = type;
            seeds.back()->mState = StarSeed::SEED_HIDDEN;
            screen->mWorld->mSpecialDucks.push_back(seeds.back().get());
        }
        screen->mPlatinumShowKind = type;
    }

    // The frame's two show steps.
    void frame(float dt)
    {
        // Starting comes first, so a new show already receives this frame's time. Calling it again
        // while a show runs does not restart it, which lets the tests call frame() in a loop.
        screen->_startPlatinumShow();
        screen->_updatePlatinumDuckPS(dt);
    }

    std::vector<int> states() const
    {
        std::vector<int> out;
        for (const auto& seed : seeds)
            out.push_back(seed->mState);
        return out;
    }

    std::vector<std::unique_ptr<StarSeed>> seeds;
};

TEST_F(PlatinumShowTest, HeavyBabyShowLightsItsDucksOneByOneDuringAStepOf2100ms)
{
    addSeeds(StarSeed::STARTYPE_BABY, 5);
    screen->mHeavyIntro = true;
    // The slower speed must reach the screen, the world and the ducks. The step lengths below are
    // still counted in the dt passed to frame(), so they do not stretch.
    screen->mHeavyIntroGameSpeed = 0.5f;
    frame(kDt);
    EXPECT_TRUE(screen->mBabyShowHeavy);
    EXPECT_FLOAT_EQ(screen->mGameSpeed, 0.5f);
    EXPECT_FLOAT_EQ(screen->mWorld->mTimeScale, 0.5f);
    EXPECT_FLOAT_EQ(seeds[0]->mTimeScale, 0.5f);
    EXPECT_FALSE(screen->mBlockTouchesWhileCameraMoves);

    float time = kDt;
    // -1 stands for "not seen yet" here and in litAt, so the first sighting is kept and later
    // frames leave it alone.
    float stepStart = -1.0f;
    float stepEnd = -1.0f;
    std::vector<float> litAt(seeds.size(), -1.0f);
    while (screen->mPlatinumShowStep != 7 && time < 10.0f) {
        frame(kDt);
        time += kDt;
        // Time left over from a frame carries into the next step, so subtracting the elapsed part
        // gives the true start. If the step is seen at 1.91 s with 0.01 s elapsed, it began at
        // 1.90 s.
        if (stepStart < 0.0f && screen->mPlatinumShowStep == 5)
            stepStart = time - screen->mPlatinumShowElapsed;
        if (stepStart >= 0.0f && stepEnd < 0.0f && screen->mPlatinumShowStep == 6)
            stepEnd = time - screen->mPlatinumShowElapsed;
        for (size_t i = 0; i < seeds.size(); ++i)
            if (litAt[i] < 0.0f && seeds[i]->mState == StarSeed::SEED_BABY_LIGHT_INTRO)
                litAt[i] = time - stepStart;
    }
    ASSERT_GE(stepStart, 0.0f);
    EXPECT_NEAR(stepStart, 1.9f, 2 * kDt) << "zoom-in 1.5 s, then two steps of 0.2 s";
    // Five ducks take six slots of 0.35 s, which makes 2.1 s. Duck i lights at the end of slot i +
    // 1, so the last one lights at 1.75 s and one slot remains.
    EXPECT_NEAR(stepEnd - stepStart, 2.1f, 2 * kDt);
    for (size_t i = 0; i < seeds.size(); ++i)
        EXPECT_NEAR(litAt[i], 0.35f * static_cast<float>(i + 1), 1.5f * kDt) << "duck " << i;
    EXPECT_EQ(screen->mPlatinumShowStep, 7);
    // The end of the show has to undo the slowdown on the screen and on the ducks.
    EXPECT_FLOAT_EQ(screen->mGameSpeed, 1.0f);
    EXPECT_FLOAT_EQ(seeds[4]->mTimeScale, 1.0f);
    EXPECT_TRUE(screen->mBlockTouchesWhileCameraMoves);
}

TEST_F(PlatinumShowTest, LightBabyShowSkipsItsZoomAndLightsEvery150ms)
{
    addSeeds(StarSeed::STARTYPE_BABY, 3);
    screen->mHeavyIntro = false;
    frame(kDt);
    // Steps 1 to 3 ran in the same call: the lighting step runs at once.
    EXPECT_EQ(screen->mPlatinumShowStep, 5);
    // Three ducks plus one closing slot make four slots of 0.15 s, so the step lasts 0.6 s.
    EXPECT_NEAR(screen->mPlatinumShowStepDuration, 4 * 0.15f, 1e-5f);
    EXPECT_FALSE(screen->mCameraController->isAnimating()) << "no focus move";

    std::vector<float> litAt(seeds.size(), -1.0f);
    // Counts from after the first call, which had already entered the step. A duck may thus be
    // seen about a frame early, which the tolerance of one and a half frames allows.
    float time = 0.0f;
    while (screen->mPlatinumShowStep == 5) {
        frame(kDt);
        time += kDt;
        for (size_t i = 0; i < seeds.size(); ++i)
            if (litAt[i] < 0.0f && seeds[i]->mState == StarSeed::SEED_BABY_LIGHT_INTRO)
                litAt[i] = time;
    }
    for (size_t i = 0; i < seeds.size(); ++i)
        EXPECT_NEAR(litAt[i], 0.15f * static_cast<float>(i + 1), 1.5f * kDt) << "duck " << i;
}

TEST_F(PlatinumShowTest, RepeatedBabyShowOnTheSameScreenIsTheLightOne)
{
    addSeeds(StarSeed::STARTYPE_BABY, 2);
    screen->mHeavyIntro = true;
    // Marks the baby show as already played, which outweighs the heavy intro set above.
    screen->mBabyShowStarted = true;
    frame(kDt);
    EXPECT_FALSE(screen->mBabyShowHeavy);
    EXPECT_EQ(screen->mPlatinumShowStep, 5);
}

TEST_F(PlatinumShowTest, ShowsThatAlreadyRanOrLackAHeavyIntroLightEverySeedAtOnce)
{
    struct Case {
        int type;
        bool heavy;
        bool ranBefore;
        int lit;
    };
    // Each type appears twice: with a heavy intro whose show has already run, and with no heavy
    // intro at all. Both roads must lead to the short version.
    const Case cases[] = {
        {StarSeed::STARTYPE_MEGA, true, true, StarSeed::SEED_MEGA_LIGHT_INTRO},
        {StarSeed::STARTYPE_MEGA, false, false, StarSeed::SEED_MEGA_LIGHT_INTRO},
        {StarSeed::STARTYPE_TELEPORT, true, true, StarSeed::SEED_TELEPORT_LIGHT_INTRO},
        {StarSeed::STARTYPE_TELEPORT, false, false, StarSeed::SEED_TELEPORT_LIGHT_INTRO},
    };
    for (const Case& c : cases) {
        screen->mWorld->mSpecialDucks.clear();
        seeds.clear();
        addSeeds(c.type, 2);
        // An old clock value, so that the zero checked below must come from the lighting.
        seeds[0]->mTimer = 3.0f;
        // The case before left the show at step 7, and a new show starts from step 0.
        screen->mPlatinumShowStep = 0;
        screen->mHeavyIntro = c.heavy;
        screen->mMegaShowStarted = c.ranBefore;
        screen->mTeleportShowDone = c.ranBefore;
        frame(kDt);
        EXPECT_EQ(screen->mPlatinumShowStep, 7) << c.type << " " << c.heavy;
        EXPECT_EQ(states(), std::vector<int>(2, c.lit)) << c.type << " " << c.heavy;
        EXPECT_FLOAT_EQ(seeds[0]->mTimer, 0.0f) << "a lit seed starts its state clock";
        EXPECT_FALSE(screen->mShowBlocksInput);
    }
}

TEST_F(PlatinumShowTest, MegaShowBlocksInputTransformsAfter3900msAndEndsAfter6150ms)
{
    addSeeds(StarSeed::STARTYPE_MEGA, 1);
    screen->mHeavyIntro = true;
    screen->mHeavyIntroGameSpeed = 0.25f;
    frame(kDt);
    EXPECT_TRUE(screen->mMegaShowStarted);
    EXPECT_TRUE(screen->mShowBlocksInput);
    EXPECT_FLOAT_EQ(screen->mWorld->mTimeScale, 0.25f);
    float time = kDt;
    float transformedAt = -1.0f;
    float delayedVoiceAt = -1.0f;
    while (screen->mPlatinumShowStep != 7 && time < 10.0f) {
        // The delayed sound is noticed through its timer: the frame in which it drops from above
        // zero to zero or below is the moment recorded.
        const float before = screen->mDelayedSoundTimer;
        frame(kDt);
        time += kDt;
        if (transformedAt < 0.0f && seeds[0]->mState == StarSeed::SEED_MEGA_INTRO) {
            transformedAt = time;
            EXPECT_FLOAT_EQ(seeds[0]->mTimeScale, 0.25f);
        }
        if (before > 0.0f && screen->mDelayedSoundTimer <= 0.0f)
            delayedVoiceAt = time;
    }
    // Zoom 1.5 s, two steps of 0.2 s and one of 2.0 s add up to 3.9 s before the duck transforms.
    EXPECT_NEAR(transformedAt, 1.5f + 0.2f + 0.2f + 2.0f, 2 * kDt);
    EXPECT_NEAR(delayedVoiceAt - transformedAt, 1.25f, 2 * kDt);
    // After the transformation come 1.75 s and 0.5 s, so the show ends at 6.15 s. The delayed
    // sound at 1.25 s falls inside the first of these.
    EXPECT_NEAR(time, 3.9f + 1.75f + 0.5f, 2 * kDt);
    EXPECT_FALSE(screen->mShowBlocksInput);
    EXPECT_FLOAT_EQ(screen->mGameSpeed, 1.0f);

    // The same screen does not play it again on a replay.
    screen->mPlatinumShowStep = 0;
    // Hidden again so that it can be lit. mMegaShowStarted is still set from the first run and
    // leads to the short version.
    seeds[0]->mState = StarSeed::SEED_HIDDEN;
    frame(kDt);
    EXPECT_EQ(screen->mPlatinumShowStep, 7);
    EXPECT_EQ(seeds[0]->mState, StarSeed::SEED_MEGA_LIGHT_INTRO);
}

TEST_F(PlatinumShowTest, TeleportShowTransformsAtOnceAndRunsFourSecondsOfVoice)
{
    addSeeds(StarSeed::STARTYPE_TELEPORT, 1);
    screen->mHeavyIntro = true;
    frame(kDt);
    EXPECT_TRUE(screen->mTeleportShowDone);
    EXPECT_TRUE(screen->mShowBlocksInput);
    // The first frame already transforms the duck, so unlike the mega show there is no wait for
    // the zoom.
    EXPECT_EQ(seeds[0]->mState, StarSeed::SEED_TELEPORT_INTRO);
    float time = kDt;
    while (screen->mPlatinumShowStep != 7 && time < 10.0f) {
        frame(kDt);
        time += kDt;
    }
    EXPECT_NEAR(time, 1.5f + 4.0f + 0.5f, 2 * kDt);
    EXPECT_FALSE(screen->mShowBlocksInput);
}

TEST_F(PlatinumShowTest, LongFramePassesSeveralSteps)
{
    addSeeds(StarSeed::STARTYPE_BABY, 2);
    screen->mHeavyIntro = true;
    frame(kDt);
    ASSERT_EQ(screen->mPlatinumShowStep, 1);
    // 1.5 + 0.2 + 0.2 s pass in one frame: the lighting step is running.
    frame(2.0f);
    EXPECT_EQ(screen->mPlatinumShowStep, 5);
    // The 1.9 s of the earlier steps are taken from the total of 2.0 s plus the first frame, so
    // about 0.1 s carries over into step 5 and is not lost.
    EXPECT_NEAR(screen->mPlatinumShowElapsed, 2.0f + kDt - 1.9f, 1e-4f);
    // Two ducks need three slots of 0.35 s, or 1.05 s, so five seconds run past the end of the
    // show in one call.
    frame(5.0f);
    EXPECT_EQ(screen->mPlatinumShowStep, 7);
    EXPECT_FLOAT_EQ(screen->mGameSpeed, 1.0f);
}

TEST_F(PlatinumShowTest, NoSeedsNoShow)
{
    frame(kDt);
    EXPECT_EQ(screen->mPlatinumShowStep, 0);
    // Asking for the next step without a running show must not move it off step 0.
    screen->_goNextPlatinumDuckPS();
    EXPECT_EQ(screen->mPlatinumShowStep, 0);
    EXPECT_FLOAT_EQ(screen->mPlatinumTimeAcc, kDt) << "the show clock runs anyway";
}

TEST(StarSeedLightIntro, OnlyAWaitingSpecialDuckLights)
{
    const TestSupport::QuietLogger quiet(Torvane::Logger::SEVERITY_FATAL);
    struct Case {
        int type;
        int state;
        int expected;
    };
    const Case cases[] = {
        {StarSeed::STARTYPE_MEGA, StarSeed::SEED_HIDDEN, StarSeed::SEED_MEGA_LIGHT_INTRO},
        {StarSeed::STARTYPE_BABY, StarSeed::SEED_HIDDEN, StarSeed::SEED_BABY_LIGHT_INTRO},
        {StarSeed::STARTYPE_TELEPORT, StarSeed::SEED_HIDDEN, StarSeed::SEED_TELEPORT_LIGHT_INTRO},
        {StarSeed::STARTYPE_NORMAL, StarSeed::SEED_HIDDEN, StarSeed::SEED_HIDDEN},
        {StarSeed::STARTYPE_BABY, StarSeed::SEED_NORMAL, StarSeed::SEED_NORMAL},
        {StarSeed::STARTYPE_MEGA, StarSeed::SEED_MEGA_INTRO, StarSeed::SEED_MEGA_INTRO},
    };
    for (const Case& c : cases) {
        StarSeed seed(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f));
        seed.mStarType = c.type;
        seed.mState = c.state;
        seed.mTimer = 2.0f;
        seed.triggerPlatinumLightIntro(1.4f);
        EXPECT_EQ(seed.mState, c.expected) << c.type << "/" << c.state;
        // The clock restarts for every hidden duck, even the normal one that keeps its state.
        // Ducks in another state keep their 2.0.
        EXPECT_FLOAT_EQ(seed.mTimer, c.state == StarSeed::SEED_HIDDEN ? 0.0f : 2.0f) << c.type << "/" << c.state;
    }
    // A plain TEST has no fixture to clean up after it, so the shared sound manager is taken down
    // here.
    Torvane::SoundManager::teardown();
}

} // namespace
