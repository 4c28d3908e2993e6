/*
 * Steps World::_updateFrameEffects by hand on a World that has no level, and checks the particle
 * sets, coal glow, algae motion, collected-item ring and sound loops it drives. A test writes
 * dots, countdowns, timers or plop counts straight into the World, runs a number of frames and
 * reads the same fields back. The fixture loads the sound list before it creates the World,
 * because the coal and plop sounds are already expected to exist once the World has been
 * constructed.
 */
#include "Game/GameSettings.h"
#include "IO/FileManager.h"
#include "Math/LinearCurve.h"
#include "Sound/SoundManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rururuvo::GameSettings;
using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Color;
using Torvane::SoundEffectInstance;
using Torvane::Vector2;

constexpr float kFrame = 1.0f / 60.0f;

int liveParticles(const Torvane::ParticleSet& set)
{
    return set.mNumParticles;
}

// A world without a level but with the effect sets and coal ramp of a loaded
// one, seeded, with the sound list's loop groups on the null audio output.
class WorldFrameEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::SoundManager::teardown();
        Torvane::ValueTweaker::reset();
        GameSettings::resetState();
        // A fixed seed makes the random smoke and haze come out the same in every run.
        Torvane::Random::seed(7);
        files.reset(new TestSupport::FreshMemoryFiles());
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 8000, 0.5f);
        files->add("/Sfx/tone.wav", std::string(tone.begin(), tone.end()));
        std::string list = "<SoundList>";
        // Group 300 is the one without a loop, so its sound ends by itself while the other two run
        // until paused.
        for (int group : {180, 300, 301})
            list += "<Group id=\"" + std::to_string(group) + "\"" + (group == 300 ? "" : " loop=\"yes\"") +
                    "><Sound filename=\"/Sfx/tone.wav\"/></Group>";
        list += "</SoundList>";
        files->add("/Audio/sounds.xml", list);
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 8000);

        world.reset(new World(0.8f, 80));
        world->mEffectParticles.reset(new Torvane::ParticleSet(500));
        world->mTopParticles.reset(new Torvane::ParticleSet(100));
        world->mBackgroundParticles.reset(new Torvane::ParticleSet(100));
        world->mHazeParticles.reset(new Torvane::ParticleSet(15));
        world->mCoalColours = {Color(255, 218, 148, 255), Color(255, 167, 0, 255), Color(150, 10, 0, 255)};
    }

    void TearDown() override
    {
        // The world holds sound instances, so it is released before the sound manager is torn
        // down. The static settings changed in SetUp are then put back for whichever test runs
        // next.
        world.reset();
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        files.reset();
        Torvane::FileManager::reset();
        Torvane::ValueTweaker::reset();
        GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    // Each call is one complete effects frame. The default of 1/60 s makes 15 frames a quarter of
    // a second.
    void frames(int count, float dt = kFrame)
    {
        for (int i = 0; i < count; ++i)
            world->_updateFrameEffects(dt);
    }

    static SoundEffectInstance::SoundState state(const Torvane::SharedPtr<SoundEffectInstance>& sound)
    {
        return sound->getState();
    }

    // One falling particle with 10 s to live.
    static int addFaller(Torvane::ParticleSet& set)
    {
        int index = -1;
        set.addParticle(1.0f, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), Vector2(), Vector2(),
                        10.0f, 0.0f, 0, index);
        // addParticle has no argument for this flag, so it is set on the returned slot; without it
        // there would be no pull to measure.
        set.mParticles[static_cast<size_t>(index)].mUseGravity = true;
        return index;
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    std::unique_ptr<World> world;
};

TEST_F(WorldFrameEffectsTest, SlowMotionAdvancesOnlyTheEffectSetFasterAndPullsItHarder)
{
    // Traced for scale 0.25: the set advances 0.1 / 0.25 = 0.4 s, so a lifetime of 10 becomes 9.6,
    // and the pull is 10 / 0.25 = 40 downwards.
    struct Case {
        float timeScale;
        float effectLifetime;
        float effectPull;
    };
    // dt 0.1: the effect set advances dt / scale and falls by 10 / scale; a
    // stopped clock freezes it instead of dividing by zero.
    for (const Case& c : {Case{1.0f, 9.9f, -10.0f}, Case{0.25f, 9.6f, -40.0f}, Case{0.0f, 10.0f, 0.0f}}) {
        SCOPED_TRACE(c.timeScale);
        // New sets for each case, so that no particle or force from the previous scale is left
        // over.
        world->mEffectParticles.reset(new Torvane::ParticleSet(500));
        world->mTopParticles.reset(new Torvane::ParticleSet(100));
        world->mBackgroundParticles.reset(new Torvane::ParticleSet(100));
        world->mTimeScale = c.timeScale;
        const int effect = addFaller(*world->mEffectParticles);
        const int top = addFaller(*world->mTopParticles);
        const int back = addFaller(*world->mBackgroundParticles);
        world->_updateFrameEffects(0.1f);
        const Torvane::Particle& e = world->mEffectParticles->mParticles[static_cast<size_t>(effect)];
        EXPECT_NEAR(e.mLifetime, c.effectLifetime, 1e-5);
        EXPECT_FLOAT_EQ(e.mForce.y, c.effectPull);
        EXPECT_TRUE(std::isfinite(e.mPos.y));
        // The top and background sets ignore the time scale: they lose 0.1 s and are pulled by 10
        // in all three cases, even with the clock stopped.
        for (const Torvane::Particle* p : {&world->mTopParticles->mParticles[static_cast<size_t>(top)],
                                           &world->mBackgroundParticles->mParticles[static_cast<size_t>(back)]}) {
            EXPECT_NEAR(p->mLifetime, 9.9f, 1e-5);
            EXPECT_FLOAT_EQ(p->mForce.y, -10.0f);
        }
    }
}

TEST_F(WorldFrameEffectsTest, CoalColourFollowsTheRampAndTheGlowPulsesBetweenItsEnds)
{
    // Step 1.25 with three colours: 0.625 is halfway along the first leg,
    // 2.49 is 99.2 % along the second.
    EXPECT_EQ(world->_coalColorAt(0.0f), Color(255, 218, 148, 255));
    // Half of each channel's difference is applied: 148 falls by 74, and 218 falls by 25.5, cut to
    // 25, giving 193. In the next check 167 falls by 99.2 % of 157, cut to 155, giving 12.
    EXPECT_EQ(world->_coalColorAt(0.625f), Color(255, 193, 74, 255));
    EXPECT_EQ(world->_coalColorAt(2.49f), Color(151, 12, 0, 255));

    World::CoalDot coal{};
    // Close to the upper end, so that one step of 0.1 would pass 2.49. The glow must be held at
    // 2.49 and turn round in that same frame.
    coal.glow = 2.45f;
    coal.glowRising = true;
    world->mCoalDots[GridCell(3, 3)] = coal;
    // Without these sets the coal emits nothing, which leaves the glow as the only thing that
    // changes.
    world->mEffectParticles.reset();
    world->mHazeParticles.reset();
    frames(1, 0.1f);
    const World::CoalDot& after = world->mCoalDots.at(GridCell(3, 3));
    EXPECT_FLOAT_EQ(after.glow, 2.49f);
    EXPECT_FALSE(after.glowRising);
    EXPECT_EQ(after.color, Color(151, 12, 0, 255));
    // Falling by 0.1 a frame, 2.49 is down to 0.09 after 24 frames. The 25th would go below zero,
    // so it is held at 0 and the direction flips.
    frames(25, 0.1f);
    EXPECT_FLOAT_EQ(world->mCoalDots.at(GridCell(3, 3)).glow, 0.0f);
    EXPECT_TRUE(world->mCoalDots.at(GridCell(3, 3)).glowRising);
}

TEST_F(WorldFrameEffectsTest, NewAlgaeGrowsOverHalfASecondAndOldAlgaeSwaysWithinItsRange)
{
    // A straight line from 0 to 1 takes the place of both animation curves, so size follows time
    // in proportion and can be worked out by hand: half the growing time gives half of 2.0.
    Torvane::SharedPtr<Torvane::LinearCurve> rise(new Torvane::LinearCurve());
    Torvane::CurveKey start;
    Torvane::CurveKey end;
    end.position = 1.0f;
    end.value = 1.0f;
    rise->addCurveKey(start);
    rise->addCurveKey(end);
    world->mBounceCurve = Torvane::static_pointer_cast<Torvane::Curve>(rise);
    world->mRockingCurve = world->mBounceCurve;

    World::AlgaeDot young{};
    young.baseSize = Vector2(2.0f, 2.0f);
    young.swayRate = 0.0125f;
    World::AlgaeDot old = young;
    // Half a second is the full growing time, so this dot is past its growth and sways from the
    // first frame. The other dot starts at timer 0.
    old.timer = 0.5f;
    old.baseAngle = 1.0f;
    world->mAlgaeDots[GridCell(1, 1)] = young;
    world->mAlgaeDots[GridCell(2, 1)] = old;

    frames(15);
    EXPECT_NEAR(world->mAlgaeDots.at(GridCell(1, 1)).size.x, 1.0f, 1e-3) << "half grown at 0.25 s";
    frames(15);
    EXPECT_NEAR(world->mAlgaeDots.at(GridCell(1, 1)).size.x, 2.0f, 1e-3) << "full size at 0.5 s";

    // Both start outside any possible angle, so the first frame replaces them. The ten simulated
    // seconds give the sway time to come near both ends of 1.0 plus or minus 0.75.
    float lowest = 10.0f;
    float highest = -10.0f;
    for (int i = 0; i < 600; ++i) {
        frames(1);
        const float angle = world->mAlgaeDots.at(GridCell(2, 1)).angle;
        lowest = std::min(lowest, angle);
        highest = std::max(highest, angle);
    }
    EXPECT_GE(lowest, 1.0f - 0.75f - 1e-5f);
    EXPECT_LE(highest, 1.0f + 0.75f + 1e-5f);
    EXPECT_LT(lowest, 0.3f) << "the sway reaches near its low end";
    EXPECT_GT(highest, 1.7f) << "and near its high end";
}

TEST_F(WorldFrameEffectsTest, CollectedItemRingShowsAtTheThirdStepThenRests)
{
    world->mCollectiblePoofPosition = Vector2(4.0f, 5.0f);
    // Counts down one per frame: 3 becomes 1 after two frames, and the third spawns the ring and
    // leaves -1. That value means at rest, so later frames neither count on nor spawn again.
    world->mCollectiblePoofCountdown = 3;
    frames(2);
    EXPECT_EQ(liveParticles(*world->mEffectParticles), 0);
    EXPECT_EQ(world->mCollectiblePoofCountdown, 1);
    frames(1);
    EXPECT_EQ(world->mCollectiblePoofCountdown, -1);
    ASSERT_EQ(liveParticles(*world->mEffectParticles), 10);
    // Each flies outwards at 0.8 per step, the first along +x.
    const Torvane::Particle& first = world->mEffectParticles->mParticles[0];
    EXPECT_EQ(first.mPos, Vector2(4.0f, 5.0f));
    // The speed is stored as the distance to the previous position: 4.0 - 0.8 = 3.2. The particle
    // is still at its starting point, so the set was advanced before the ring was added.
    EXPECT_NEAR(first.mOldPos.x, 3.2f, 1e-5);
    EXPECT_EQ(first.mTextureIndex, 30);
    frames(1);
    EXPECT_EQ(world->mCollectiblePoofCountdown, -1);
    EXPECT_EQ(liveParticles(*world->mEffectParticles), 10);
}

TEST_F(WorldFrameEffectsTest, CoalHissRunsWhileToppedUpAndPausesAfterItsTime)
{
    ASSERT_TRUE(world->mCoalSound);
    for (int i = 0; i < 120; ++i) {
        // Topped up before every frame, as continuing contact would do. Two seconds of this must
        // never let the sound drop out.
        world->mCoalSoundTimer = 0.3f;
        frames(1);
        ASSERT_EQ(state(world->mCoalSound), SoundEffectInstance::SS_PLAYING) << "frame " << i;
    }
    // The last frame of the loop above has already used 1/60 s, so these 15 make 16/60 = 0.27 s,
    // still under 0.3. Three more make 19/60 = 0.32 s, and the hiss pauses.
    frames(15);
    EXPECT_EQ(state(world->mCoalSound), SoundEffectInstance::SS_PLAYING) << "0.27 s after the last top-up";
    frames(3);
    EXPECT_EQ(state(world->mCoalSound), SoundEffectInstance::SS_PAUSED) << "0.32 s after the last top-up";
}

TEST_F(WorldFrameEffectsTest, HeavyPlopsStartTheBurstOnceAndHoldTheLoopForHalfASecond)
{
    ASSERT_TRUE(world->mPlopSounds[0]);
    ASSERT_TRUE(world->mPlopSounds[1]);
    const auto& burst = world->mPlopSounds[0];
    const auto& loop = world->mPlopSounds[1];

    // Light plops: the loop runs and rises in pitch by 0.001 a frame.
    for (int i = 0; i < 10; ++i) {
        // Written again before each frame, as the count stands for that frame alone. Ten frames at
        // 0.001 each take the pitch from 1.0 to 1.010.
        world->mPlopsThisFrame = 2;
        frames(1);
    }
    EXPECT_EQ(state(loop), SoundEffectInstance::SS_PLAYING);
    EXPECT_NEAR(world->mPlopPitch, 1.010f, 1e-5);
    EXPECT_EQ(state(burst), SoundEffectInstance::SS_STOPPED);

    // Heavy plops: once the five-frame average reaches 5 (the second such
    // frame here) the burst starts from stopped and the loop falls silent.
    world->mPlopsThisFrame = 12;
    frames(1);
    // Four frames of 2 and one of 12 average (8 + 12) / 5 = 4, still light. With the next heavy
    // frame it is (6 + 24) / 5 = 6, which crosses the limit of 5.
    EXPECT_EQ(state(burst), SoundEffectInstance::SS_STOPPED) << "average 4";
    EXPECT_EQ(state(loop), SoundEffectInstance::SS_PLAYING);
    for (int i = 0; i < 4; ++i) {
        world->mPlopsThisFrame = 12;
        frames(1);
        EXPECT_EQ(state(loop), SoundEffectInstance::SS_PAUSED);
    }
    EXPECT_EQ(state(burst), SoundEffectInstance::SS_PLAYING);
    // Going silent also sets the pitch back, so the next run of light plops climbs from 1.0 again.
    EXPECT_FLOAT_EQ(world->mPlopPitch, 1.0f);

    // A burst that is not stopped is not started again.
    burst->pause();
    world->mPlopsThisFrame = 12;
    frames(1);
    EXPECT_EQ(state(burst), SoundEffectInstance::SS_PAUSED);

    // Light plops again: the five-frame average stays heavy for two more
    // frames, then the hold keeps the loop silent for about 0.5 s.
    int silentFrames = 0;
    // The limit of 60 frames ends the search if the loop never resumes. The frame in which it
    // resumes is included in the count.
    for (int i = 0; i < 60 && state(loop) != SoundEffectInstance::SS_PLAYING; ++i) {
        world->mPlopsThisFrame = 1;
        frames(1);
        ++silentFrames;
    }
    EXPECT_EQ(state(loop), SoundEffectInstance::SS_PLAYING);
    EXPECT_GE(silentFrames, 2 + 28);
    EXPECT_LE(silentFrames, 2 + 33);
    // The loop has played for a single frame since its restart, so the pitch has risen by one step
    // of 0.001.
    EXPECT_NEAR(world->mPlopPitch, 1.001f, 1e-5);
}

TEST_F(WorldFrameEffectsTest, EmittersOnlySpawnWhereTheirSetsExist)
{
    World::CoalDot coal{};
    coal.glowRising = true;
    for (int x = 0; x < 40; ++x)
        world->mCoalDots[GridCell(x, 0)] = coal;
    world->mEffectParticles.reset();
    world->mHazeParticles.reset();
    world->mCollectiblePoofCountdown = 1;
    frames(200);
    // The countdown is held at 1 and does not run out, so the ring is still pending when the set
    // comes back.
    EXPECT_EQ(world->mCollectiblePoofCountdown, 1) << "no ring without its set";
    EXPECT_EQ(liveParticles(*world->mTopParticles), 0);

    world->mEffectParticles.reset(new Torvane::ParticleSet(500));
    world->mHazeParticles.reset(new Torvane::ParticleSet(15));
    // Forty coals over 200 frames at about one puff in 400 give around 20 puffs, so an empty set
    // would not be bad luck. The pending ring is also due in the first of these frames, and its
    // particles fall under the gravity check below while they live.
    frames(200);
    EXPECT_GT(liveParticles(*world->mEffectParticles), 0) << "coal smokes about once in 400 frames each";
    EXPECT_GT(liveParticles(*world->mHazeParticles), 0);
    for (const Torvane::Particle& p : world->mEffectParticles->mParticles) {
        if (p.mActive) {
            EXPECT_FALSE(p.mUseGravity) << "smoke rises, it does not fall";
        }
    }
}

} // namespace
