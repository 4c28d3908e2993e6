/*
 * Drives a star seed with hand-made particles and frame times and checks what it reports, in what
 * order and after how much time. The fixture builds a fresh duck from an in-memory object file and
 * binds both of its callbacks to one recorder, whose lists the tests read after each offer or
 * update. No fluid simulation runs: a particle is offered by calling the collision handler
 * directly, so time passes only through explicit updates. Several tests write the state and timers
 * by hand to enter an intro or a visible teleport without playing what comes before. The recorder
 * outlives single ducks, so a test that builds a second one clears it first.
 */
#include "Interactive/StarSeed.h"

#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/CurveManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Ducks loaded from a shapes-only object file in memory (no sprites, no
// curves): what is checked is what they report and when.
namespace {

using Rururuvo::InteractiveObject;
using Rururuvo::ParticleDescription;
using Rururuvo::StarSeed;
using Torvane::SharedPtr;
using Torvane::Vector2;
namespace FT = RururuvoConstants;

// One closed square from -1 to 1 on both axes. The poison test relies on there being a shape to
// lose: it checks that the duck's global shapes are empty afterwards.
const char* const kDuckFile = R"(<?xml version="1.0"?>
<InteractiveObject><Shapes><Shape><Point pos="-1 -1"/><Point pos="-1 1"/><Point pos="1 1"/><Point pos="1 -1"/></Shape></Shapes></InteractiveObject>)";

// Collects both kinds of report. The callbacks hand over an untyped pointer, so each handler must
// be bound to the slot that passes its own parameter type; swapping them would still compile and
// misread the data. The parameters are copied, so the records do not depend on what the pointer
// refers to after the call.
struct Reports {
    std::vector<StarSeed::StarSeedCallbackParameters> events;
    std::vector<StarSeed::StarGoalCallbackParameters> goals;
    void onEvent(void* p) { events.push_back(*static_cast<StarSeed::StarSeedCallbackParameters*>(p)); }
    void onGoal(void* p) { goals.push_back(*static_cast<StarSeed::StarGoalCallbackParameters*>(p)); }
    int count(int state) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.state == state ? 1 : 0;
        return n;
    }
    std::vector<int> states() const
    {
        std::vector<int> out;
        for (const auto& e : events)
            out.push_back(e.state);
        return out;
    }
};

// Owns the in-memory files, the current duck and the recorder. The duck holds the address of the
// recorder, which is why tests clear it by assigning a new value to it and not by replacing the
// object.
class StarSeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        // The managers are shared by the whole process, so they are reset before and after each
        // test; otherwise textures, curves or sounds from one test could reach the next.
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::SoundManager::teardown();
        // A fixed seed makes whatever draws on the shared generator repeat from run to run.
        Torvane::Random::seed(7);
        files.reset(new TestSupport::FreshMemoryFiles());
        files->add("/Objects/duck.hs", kDuckFile);
    }
    void TearDown() override
    {
        // The duck goes first, while the managers it was loaded under are still in place.
        duck.reset();
        Torvane::SoundManager::teardown();
        Torvane::CurveManager::reset();
        Torvane::TextureManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    StarSeed& make(const Torvane::PropertyList& properties = Torvane::PropertyList(), Vector2 at = Vector2(0, 0))
    {
        // Replaces any earlier duck, so references from a previous call dangle afterwards. The
        // recorded reports are kept, and tests that count across several ducks must clear them.
        duck.reset(new StarSeed(at, 0.0f, Vector2(1, 1)));
        // Both callbacks are attached before init, so a report sent while the properties are read
        // would be recorded too.
        duck->mStateCallback = SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Reports>(&reports, &Reports::onEvent));
        duck->mGoalCallback = SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Reports>(&reports, &Reports::onGoal));
        duck->init("/Objects/duck.hs", properties, SharedPtr<Torvane::Callback>());
        return *duck;
    }

    // Wraps each value as text, numbers included, the form in which these tests hand over every
    // property.
    static Torvane::PropertyList props(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        Torvane::PropertyList list;
        for (const auto& e : entries)
            list.setValueForKey(e.first, Torvane::Property(std::string(e.second)));
        return list;
    }

    // Offers one particle of the kind; whether the duck consumed it.
    bool offer(int kind)
    {
        // Starts false, so a true result can only come from the duck setting it during the
        // collision call. No fluids object is passed, which means the paths used here have to work
        // without one.
        bool consumed = false;
        duck->particleHasCollided(nullptr, ParticleDescription(kind, 0, 1), 0, consumed);
        return consumed;
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    std::unique_ptr<StarSeed> duck;
    Reports reports;
};

TEST_F(StarSeedTest, EachFluidKindFillsPassesOrPoisonsTheDefaultDuck)
{
    // One row per fluid kind; a report of -1 means that no event is expected.
    struct Case {
        int kind;
        bool consumed;
        int report;
        int state;
    };
    const Case cases[] = {
        {FT::FT_STEAM, false, -1, StarSeed::SEED_NORMAL},
        {FT::FT_WATER, true, StarSeed::STAR_ABSORB, StarSeed::SEED_NORMAL},
        {FT::FT_MUD, true, StarSeed::STAR_KILLED, StarSeed::SEED_DEAD},
        {FT::FT_CONTAMINATED_WATER, true, StarSeed::STAR_KILLED, StarSeed::SEED_DEAD},
        {FT::FT_LAVA, true, StarSeed::STAR_KILLED, StarSeed::SEED_DEAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        reports = Reports();
        make();
        // A new duck has to wait out its absorb period before it takes water, and 0.4 s is past
        // the 0.35 s needed. Without this step the water row would be refused.
        duck->update(0.4f);
        EXPECT_EQ(offer(c.kind), c.consumed);
        EXPECT_EQ(duck->mState, c.state);
        if (c.report < 0) {
            EXPECT_TRUE(reports.events.empty());
            continue;
        }
        ASSERT_EQ(reports.events.size(), 1u);
        EXPECT_EQ(reports.events[0].state, c.report);
        EXPECT_TRUE(reports.events[0].announce);
        // Only poison ends the goal here. One water of the five needed reports an absorb and
        // leaves the duck in its normal state.
        if (c.report == StarSeed::STAR_KILLED) {
            ASSERT_EQ(reports.goals.size(), 1u);
            EXPECT_TRUE(reports.goals[0].failed);
            // A poisoned duck takes no further particles.
            EXPECT_TRUE(duck->mGlobalShapes.empty());
        }
    }
}

TEST_F(StarSeedTest, FifthWaterFillsAndWaterWithinTheAbsorbPeriodIsLeft)
{
    // No properties are given, so the default threshold of five waters applies.
    make();
    duck->update(0.4f);
    EXPECT_TRUE(offer(FT::FT_WATER));
    // A steady stream: only once per 0.35 s.
    duck->update(0.3f);
    EXPECT_FALSE(offer(FT::FT_WATER));
    // The refused offer did not restart the wait: 0.3 + 0.1 = 0.4 s since the last absorbed water
    // is past 0.35 s, so this one is taken.
    duck->update(0.1f);
    EXPECT_TRUE(offer(FT::FT_WATER));
    for (int i = 0; i < 3; ++i) {
        duck->update(0.4f);
        EXPECT_TRUE(offer(FT::FT_WATER));
    }
    // Five waters give five reports. The last one is the filled report in place of another absorb,
    // not in addition to it.
    EXPECT_EQ(reports.states(), (std::vector<int>{0, 0, 0, 0, StarSeed::STAR_FILLED}));
    ASSERT_EQ(reports.goals.size(), 1u);
    EXPECT_TRUE(reports.goals[0].filled);
    EXPECT_EQ(duck->mState, StarSeed::SEED_FULL);
    // The count returns to zero once the duck is full, so it cannot be used afterwards to tell how
    // much was taken.
    EXPECT_EQ(duck->mNumAbsorbed, 0);

    // It swells and fades for 0.25 s, then asks to be removed.
    duck->update(0.2f);
    EXPECT_FALSE(duck->mRemoveMe);
    // 0.2 + 0.1 = 0.3 s crosses the 0.25 s fade, where 0.2 s alone did not.
    duck->update(0.1f);
    EXPECT_TRUE(duck->mRemoveMe);
}

TEST_F(StarSeedTest, FullSpongeLetsWaterPassAndHatchesOnItsThirdGulpWithRisingPitch)
{
    // A sponge separates soaking from hatching: four particles fill its store at once, but the
    // state turns full only after the gulps that follow in update.
    make(props({{"IsSponge", "1"}, {"NumParticlesToHatch", "4"}}));
    // No waiting period while it soaks.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(offer(FT::FT_WATER));
    // The store is at its limit of four, so the fifth particle is left in the world although the
    // duck has not hatched yet.
    EXPECT_FALSE(offer(FT::FT_WATER));

    std::vector<float> pitches;
    // The limit of 12 rounds only keeps a duck that fails to hatch from looping without end. Each
    // step of 0.36 s is just over the 0.35 s period, and three gulps are expected in total.
    for (int i = 0; i < 12 && duck->mState != StarSeed::SEED_FULL; ++i) {
        duck->update(0.36f);
        if (!reports.events.empty() && reports.events.back().state == StarSeed::SEED_NORMAL) {
            pitches.push_back(reports.events.back().pitch);
            // The gulp is taken off the list once its pitch is stored. Otherwise a later round
            // without a new report would find the same one at the back and count it twice.
            reports.events.pop_back();
        }
    }
    EXPECT_EQ(duck->mGulpCount, 3);
    EXPECT_EQ(duck->mState, StarSeed::SEED_FULL);
    ASSERT_EQ(pitches.size(), 3u);
    // Full after one frame's soaking: every gulp at the top pitch.
    for (float pitch : pitches)
        EXPECT_FLOAT_EQ(pitch, 1.5f);
    EXPECT_EQ(reports.count(StarSeed::STAR_FILLED), 1);

    // Gulps while filling rise from 0.75 with the fill fraction.
    reports = Reports();
    // One of four particles is a fill fraction of 0.25, which gives a pitch of 0.75 + 0.75 * 0.25
    // = 0.9375. At a fraction of 1 the same formula gives the 1.5 seen above.
    make(props({{"IsSponge", "1"}, {"NumParticlesToHatch", "4"}}));
    duck->update(0.4f);
    EXPECT_TRUE(offer(FT::FT_WATER));
    duck->update(0.4f);
    ASSERT_EQ(reports.events.size(), 1u);
    EXPECT_FLOAT_EQ(reports.events[0].pitch, 0.75f + 0.75f * 0.25f);

    // Poison ends the sponge.
    EXPECT_TRUE(offer(FT::FT_MUD));
    EXPECT_FALSE(duck->mIsSponge);
    EXPECT_EQ(duck->mState, StarSeed::SEED_DEAD);
}

TEST_F(StarSeedTest, KillMeRemovesAtOnceButNeverOverwritesAFilledDuck)
{
    make();
    // Called with no update before it: an outright kill skips the fade that a poisoned duck goes
    // through below.
    duck->killMe();
    EXPECT_TRUE(duck->mRemoveMe);
    ASSERT_EQ(reports.goals.size(), 1u);
    EXPECT_TRUE(reports.goals[0].failed);

    // Poisoned: fades for a quarter second first.
    reports = Reports();
    make();
    duck->update(0.4f);
    offer(FT::FT_LAVA);
    duck->update(0.2f);
    EXPECT_FALSE(duck->mRemoveMe);
    duck->update(0.1f);
    EXPECT_TRUE(duck->mRemoveMe);

    // A blast during a full duck's fade keeps "filled".
    reports = Reports();
    // With a threshold of one, a single water fills the duck, and killMe then arrives while it is
    // still fading. The one goal report has to stay the filled one.
    make(props({{"NumParticlesToHatch", "1"}}));
    duck->update(0.4f);
    offer(FT::FT_WATER);
    duck->killMe();
    EXPECT_EQ(duck->mState, StarSeed::SEED_FULL);
    ASSERT_EQ(reports.goals.size(), 1u);
    EXPECT_TRUE(reports.goals[0].filled);
    EXPECT_EQ(reports.count(StarSeed::STAR_KILLED), 0);

    // A hidden special duck can still be killed.
    reports = Reports();
    make(props({{"StarType", "Baby"}}));
    // Checked with an assert because the kill below proves nothing about hidden ducks unless the
    // duck really starts hidden.
    ASSERT_EQ(duck->mState, StarSeed::SEED_HIDDEN);
    duck->killMe();
    EXPECT_EQ(reports.count(StarSeed::STAR_KILLED), 1);
}

TEST_F(StarSeedTest, HiddenDuckSwallowsNothingAndIsNotDrawn)
{
    make(props({{"StarType", "mega"}}));
    // Ten seconds in total, far beyond the absorb period, so a refusal cannot be blamed on the
    // wait. Every fluid kind is offered after each step.
    for (int i = 0; i < 20; ++i) {
        duck->update(0.5f);
        for (int kind = 0; kind < FT::NUM_FLUID_TYPES; ++kind)
            EXPECT_FALSE(offer(kind));
    }
    EXPECT_FALSE(duck->mVisible);
    EXPECT_TRUE(reports.events.empty());
}

TEST_F(StarSeedTest, TimeScaleTwoDoublesEveryTimingButTheSpin)
{
    make();
    duck->mTimeScale = 2.0f;
    // At scale 2 the 0.4 s count as 0.2 s, short of the 0.35 s period. The next 0.31 s add 0.155
    // s, and 0.355 s is just enough.
    duck->update(0.4f);
    EXPECT_FALSE(offer(FT::FT_WATER));
    duck->update(0.31f);
    EXPECT_TRUE(offer(FT::FT_WATER));

    // Below 0.01 the scale counts as 0.01 instead of dividing by nothing.
    duck->mTimeScale = 0.0f;
    // With the floor of 0.01 the step becomes 0.001 / 0.01 = 0.1 s, the value expected in the
    // timer below.
    duck->update(0.001f);
    EXPECT_TRUE(std::isfinite(duck->mTimer));
    EXPECT_NEAR(duck->mTimer, 0.1f, 1e-5f);
}

TEST_F(StarSeedTest, MegaLightIntroBlastsFirstThenGrowsIntoView)
{
    make(props({{"StarType", "mega"}, {"BlastRadius", "9"}}));
    // Enters the intro directly by writing the state and a zero timer, since a mega duck otherwise
    // starts hidden.
    duck->mState = StarSeed::SEED_MEGA_LIGHT_INTRO;
    duck->mTimer = 0.0f;
    duck->update(0.1f);
    // The size is asserted before the first two entries are read. Their order matters: the poof
    // comes before the blast, and both arrive in the first update of the intro.
    ASSERT_GE(reports.events.size(), 2u);
    EXPECT_EQ(reports.events[0].state, StarSeed::STAR_POOF);
    EXPECT_EQ(reports.events[1].state, StarSeed::STAR_MEGA_BLAST);
    EXPECT_FLOAT_EQ(reports.events[1].radius, 9.0f);
    EXPECT_EQ(reports.count(StarSeed::STAR_MEGA_BLAST), 1);
    EXPECT_EQ(duck->mState, StarSeed::SEED_MEGA_LIGHT_INTRO);
    // 0.1 + 0.95 = 1.05 s carries the duck past the end of this intro. The blast count must still
    // be one, and no shockwave is started, unlike in the drop intro.
    duck->update(0.95f);
    EXPECT_EQ(duck->mState, StarSeed::SEED_NORMAL);
    EXPECT_EQ(reports.count(StarSeed::STAR_MEGA_BLAST), 1);
    EXPECT_EQ(duck->mShockwaveTime, 0.0f);
}

TEST_F(StarSeedTest, MegaDropIntroBlastsAtTheEndAndSendsFortyRingPointsAnUpdate)
{
    make(props({{"StarType", "mega"}}), Vector2(5, 5));
    duck->mState = StarSeed::SEED_MEGA_INTRO;
    duck->mTimer = 0.0f;
    // The blast belongs to the end of this intro: nothing after 0.5 s, then one blast by 0.8 s
    // together with the change to the normal state and a shockwave timer of 4 s.
    duck->update(0.5f);
    EXPECT_EQ(reports.count(StarSeed::STAR_MEGA_BLAST), 0);
    duck->update(0.3f);
    EXPECT_EQ(reports.count(StarSeed::STAR_MEGA_BLAST), 1);
    EXPECT_EQ(duck->mState, StarSeed::SEED_NORMAL);
    EXPECT_FLOAT_EQ(duck->mShockwaveTime, 4.0f);

    reports = Reports();
    // Takes the 4 s shockwave to its middle, u = 2 / 4 = 0.5. The radius grows with the cube of u,
    // so 100 * 0.125 = 12.5.
    duck->update(2.0f);
    ASSERT_EQ(reports.count(StarSeed::STAR_RING_POINT), 40);
    // u = 0.5: radius 100 * 0.125 around the duck.
    for (const auto& e : reports.events) {
        EXPECT_NEAR((e.position - Vector2(5, 5)).length(), 12.5f, 1e-3f);
        EXPECT_FALSE(e.announce);
    }
}

// Adds a teleport duck whose route starts at its own position as waypoint 0, followed by the given
// stops, and then leads home again.
class TeleportDuckTest : public StarSeedTest {
protected:
    // A teleport duck at (0, 0) made visible, with its further stops.
    StarSeed& makeTeleport(const char* moveTime, const char* wait,
                           std::vector<StarSeed::TeleportWaypoint> stops)
    {
        // The wait applies at the start position and the move time to the trip back to it. Stops
        // carry their own times and are added after init.
        make(props({{"StarType", "teleport"}, {"TeleportMoveTime", moveTime}, {"TeleportWaitTime", wait},
                    {"CutRadius", "4"}}));
        for (const auto& stop : stops)
            duck->addWaypoint(stop);
        duck->mState = StarSeed::SEED_NORMAL;
        duck->mIntroTimer = 3.5f;
        return *duck;
    }
    // The move time is that of the trip to this stop, the wait is spent there after arriving.
    // Movement between stops is linear.
    static StarSeed::TeleportWaypoint stop(Vector2 at, float wait, float move, bool burst = true)
    {
        return {at, wait, move, InteractiveObject::ME_LINEAR, burst, false};
    }
};

TEST_F(TeleportDuckTest, ZeroMoveTimeJumpsAfterAHoleGrowingInStepsOverTheLastWindow)
{
    makeTeleport("0", "1", {stop(Vector2(20, 0), 1.0f, 0.0f)});
    // Waits 1 s at its start; the hole window is min(0 + 1, 0.3) s.
    std::vector<float> holes;
    float t = 0.0f;
    // The last few steps cover the rounding of the summed frame times.
    while (duck->mWaypointIndex == 0 && t < 1.1f) {
        duck->update(0.02f);
        t += 0.02f;
        for (const auto& e : reports.events)
            if (e.state == StarSeed::SEED_NORMAL && e.radius > 0.0f)
                holes.push_back(e.radius);
        // The window opens at 1 - 0.3 = 0.7 s. The check ends slightly earlier because the summed
        // 0.02 s steps are not exact.
        if (t < 0.69f) {
            EXPECT_TRUE(holes.empty()) << t;
        }
        // Cleared each frame so that the hole list gets each report once.
        reports.events.clear();
    }
    ASSERT_FALSE(holes.empty());
    // Growth is reported in steps of at least 0.25, not every frame, and the last radius may not
    // exceed the cut radius of 4.
    for (size_t i = 1; i < holes.size(); ++i)
        EXPECT_GE(holes[i] - holes[i - 1], 0.25f - 1e-5f);
    EXPECT_LE(holes.back(), 4.0f + 1e-4f);
    EXPECT_NEAR(duck->getWorldPosition().x, 20.0f, 1e-4f);
    EXPECT_EQ(duck->mWaypointIndex, 1);
}

TEST_F(TeleportDuckTest, LongUpdateCarriesTheOvershootIntoTheNextSegment)
{
    makeTeleport("0", "1", {stop(Vector2(20, 0), 2.0f, 0.0f)});
    duck->update(1.5f);
    EXPECT_EQ(duck->mWaypointIndex, 1);
    EXPECT_EQ(reports.count(StarSeed::STAR_TELEPORT_JUMP), 1);
    // The segment time counts down. Of the 1.5 s, 1 s uses up the first wait and 0.5 s goes into
    // the next segment, which has a 2 s wait and no move time: 2 - 0.5 = 1.5 s remain.
    EXPECT_NEAR(duck->mSegmentTime, 1.5f, 1e-5f);
    // About 60 warning stars, even past the jump.
    EXPECT_LE(reports.count(StarSeed::STAR_WARNING), 61);
}

TEST_F(TeleportDuckTest, GlideBurstsOnceTrailsSixtyPerSecondAndTunnelsUntilArrival)
{
    // The same route at 30 and 120 frames a second, to show that the trail count follows time and
    // not the number of updates.
    for (float rate : {30.0f, 120.0f}) {
        SCOPED_TRACE(rate);
        reports = Reports();
        // Start: wait 0.5; glide to (10, 0) in 3 s, then wait 1.
        makeTeleport("1", "0.5", {stop(Vector2(10, 0), 1.0f, 3.0f)});
        const float dt = 1.0f / rate;
        const auto run = [&](float seconds) {
            // Rounded, not cut off, so that a product slightly below a whole number does not lose
            // a frame.
            const int frames = static_cast<int>(std::lround(seconds * rate));
            for (int i = 0; i < frames; ++i)
                duck->update(dt);
        };
        // Half a second of waiting and half a second of the 3 s glide. The next second therefore
        // lies wholly inside the glide and must add 60 trail reports.
        run(1.0f);
        const int trailBefore = reports.count(StarSeed::STAR_TRAIL);
        run(1.0f);
        // A second in the middle of the glide, whatever the frame rate.
        EXPECT_EQ(reports.count(StarSeed::STAR_TRAIL) - trailBefore, 60);
        // Now 4 s in all: the glide ended at 0.5 + 3 = 3.5 s, so half of the 1 s wait has passed.
        // Home lies towards negative x, so backing off moves the duck from 10 to 10.75.
        run(2.0f);
        EXPECT_EQ(duck->mWaypointIndex, 1);
        EXPECT_TRUE(duck->mArrived);
        // Half-way through the wait before a bursting glide home it has
        // backed off three quarters of a unit against the coming direction.
        EXPECT_NEAR(duck->getWorldPosition().x, 10.75f, 1e-3f);
        EXPECT_EQ(reports.count(StarSeed::STAR_TELEPORT_BURST), 1);
        // Tunnel reports stop with the arrival, trail reports with the glide.
        const size_t afterArrival = reports.events.size();
        run(0.5f);
        for (size_t i = afterArrival; i < reports.events.size(); ++i) {
            EXPECT_NE(reports.events[i].state, StarSeed::STAR_TELEPORT_TUNNEL);
            EXPECT_NE(reports.events[i].state, StarSeed::STAR_TRAIL);
            EXPECT_NE(reports.events[i].state, StarSeed::STAR_TELEPORT_BURST);
        }
        for (const auto& e : reports.events) {
            if (e.state == StarSeed::STAR_TELEPORT_BURST) {
                // The only burst so far is for the glide along positive x, hence an angle of zero.
                EXPECT_NEAR(e.angle, 0.0f, 1e-5f);
            }
        }
    }
}

TEST_F(StarSeedTest, PropertiesReadTheirTextsCaseBlind)
{
    EXPECT_EQ(StarSeed::strToStarType("TELEPORT"), StarSeed::STARTYPE_TELEPORT);
    EXPECT_EQ(StarSeed::strToStarType("Mega"), StarSeed::STARTYPE_MEGA);
    EXPECT_EQ(StarSeed::strToStarType("baby"), StarSeed::STARTYPE_BABY);
    // An unknown text falls back to the normal type.
    EXPECT_EQ(StarSeed::strToStarType("gold"), StarSeed::STARTYPE_NORMAL);
    make(props({{"FillDirection", "Down"}, {"AllowedFluid", "mud"}}));
    EXPECT_EQ(duck->mFillDirection, 1);
    EXPECT_EQ(duck->mAllowedFluid, FT::FT_MUD);
    // An unknown direction is treated differently from an unknown star type: the value read before
    // stays in place.
    duck->setProperties(props({{"FillDirection", "sideways"}}));
    EXPECT_EQ(duck->mFillDirection, 1);
}

} // namespace
