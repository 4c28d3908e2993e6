/*
 * Checks how spouts, Y-switches and fluid converters take in, queue, pass on and pour particles.
 * The fixture owns a small gravity-free fluid pool and the spouts that point into it. Tests set up
 * a spout from text properties, offer it particles or step it frame by frame, then read its queue,
 * the live particle counts or the states it reported. Random choices start from a fixed seed, so
 * runs repeat. Spouts have to be destroyed before the pool they use.
 */
#include "Interactive/FluidConverter.h"
#include "Interactive/Spout.h"
#include "Interactive/YSwitch.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "support/QuietLogger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rururuvo::FluidConverter;
using Rururuvo::ParticleDescription;
using Rururuvo::Spout;
using Rururuvo::YSwitch;
using Torvane::Vector2;
namespace RC = RururuvoConstants;

// One frame at 60 a second, so a rate of 60 pours one particle a frame and 180 frames make three
// seconds.
constexpr float kDt = 1.0f / 60.0f;

// Values stay text here; the object under test parses them when it reads its properties.
Torvane::PropertyList props(const std::vector<std::pair<std::string, std::string>>& entries)
{
    Torvane::PropertyList list;
    for (const auto& entry : entries)
        list.setValueForKey(entry.first, Torvane::Property(entry.second));
    return list;
}

// Counts what a spout or Y-switch reports, by state.
struct Reports {
    std::vector<int> states;
    void take(void* parameters) { states.push_back(static_cast<Spout::SpoutCallbackParameters*>(parameters)->state); }
    void takeYSwitch(void* parameters)
    {
        states.push_back(static_cast<YSwitch::YSwitchCallbackParameters*>(parameters)->state);
    }
    // The flip callback's data is not read; -1 stands in as its mark, so flips can share one list
    // with the reported states.
    void flipped(void*) { states.push_back(-1); }
    int count(int state) const { return static_cast<int>(std::count(states.begin(), states.end(), state)); }

    // The member passed in decides how the record is cast, so it must match the kind of object
    // that sends it. The callback keeps a raw pointer to this collector, which therefore has to
    // outlive its use.
    template <typename F>
    Torvane::SharedPtr<Torvane::Callback> callback(F member)
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<Reports>>(
            new Torvane::MemberCallback<Reports>(this, member)));
    }
};

class SpoutTest : public ::testing::Test {
protected:
    void SetUp() override { freshFluids(); }
    void TearDown() override
    {
        // Spouts hold a raw pointer to the pool, so they are released first.
        spouts.clear();
        fluids.reset();
    }

    // No spouts, empty fluids and the random source as at the start: a case
    // of a table begins here.
    void freshFluids()
    {
        spouts.clear();
        // Seeded again for each fresh start, so that a table case does not depend on the random
        // numbers drawn by the cases before it.
        Torvane::Random::seed(7);
        fluids.reset(new Rururuvo::Fluids(400, Torvane::AABB(Vector2(-100, -100), Vector2(100, 100))));
        fluids->mGravity = Vector2(0, 0);
    }

    // Makes an open spout owned by the fixture. The returned pointer is good until the list is
    // cleared, so it must not be kept across freshFluids; adding more spouts does not move the
    // object.
    Spout* spout(const std::vector<std::pair<std::string, std::string>>& keys, Vector2 at = Vector2(0, 0))
    {
        spouts.emplace_back(new Spout(at, 0.0f, Vector2(1, 1), fluids.get(), Spout::SPOUT_OPEN));
        spouts.back()->setProperties(props(keys));
        return spouts.back().get();
    }

    int live(int kind = RC::FT_WATER) { return fluids->getParticlesForFluid(kind)->mNumParticles; }

    // A live water particle's handle, as the world hands it to a drain.
    ParticleDescription water(Vector2 at)
    {
        const RC::FluidDescription& d = RC::FluidDescriptions[RC::FT_WATER];
        // The particle takes a real slot in the pool, so the handle can be looked up again, unlike
        // the bare slot 0 handles used where only queueing matters.
        const int slot = fluids->addParticle(RC::FT_WATER, d.particleMass, at, d.initialTemperature);
        return ParticleDescription(RC::FT_WATER, slot, 1);
    }

    std::unique_ptr<Rururuvo::Fluids> fluids;
    std::vector<std::unique_ptr<Spout>> spouts;
    TestSupport::QuietLogger mQuiet{Torvane::Logger::SEVERITY_FATAL};
};

// Finite supplies stop at their count however long they run: 5 at 2 a second are out after 2.5 s
// and still 5 after 4 s. Endless ones follow rate times time, 2 x 4 = 8.
TEST_F(SpoutTest, AFiniteSupplyPoursAtItsRateAndAnEndlessOneNeverStops)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        float seconds;
        int poured;
    };
    for (const Case& c :
         {Case{"5 at 2/s", {{"FluidType", "water"}, {"NumberParticles", "5"}, {"ParticlesPerSecond", "2"}}, 2.5f, 5},
          Case{"5 at 2/s, later", {{"FluidType", "water"}, {"NumberParticles", "5"}, {"ParticlesPerSecond", "2"}}, 4.0f,
               5},
          Case{"endless", {{"FluidType", "water"}, {"ParticlesPerSecond", "2"}}, 4.0f, 8},
          Case{"-1 is endless", {{"FluidType", "water"}, {"NumberParticles", "-1"}, {"ParticlesPerSecond", "2"}}, 4.0f,
               8},
          Case{"30/s", {{"FluidType", "water"}, {"ParticlesPerSecond", "30"}}, 10 * kDt, 5}}) {
        SCOPED_TRACE(c.name);
        freshFluids();
        Spout* s = spout(c.keys);
        // Rounded, not truncated: 2.5 s over an inexact 1/60 could come out just under 150 and
        // lose a frame.
        const int frames = static_cast<int>(std::lround(c.seconds / kDt));
        int lastCount = 0;
        for (int frame = 0; frame < frames; ++frame) {
            s->update(kDt);
            // Only the last case has "30" as its final value. At 30 a second the pour falls on
            // frames 1, 3, 5, 7 and 9, five in all.
            if (c.keys.back().second == "30") {
                EXPECT_EQ(live() - lastCount, frame % 2) << "one particle every second frame";
            }
            lastCount = live();
        }
        EXPECT_EQ(live(), c.poured);
    }
}

TEST_F(SpoutTest, AFiniteSupplyTakesTheSpoutsDrynessNotAStaleSlots)
{
    Torvane::FluidParticle& slot = fluids->getParticlesForFluid(RC::FT_MUD)->mParticles[0];
    // Leaves a value in the first mud slot that a spout would pick up if it read the pool instead
    // of its own setting. The pool is not renewed between the two cases, so the 0.7 is there for
    // both.
    slot.mDryness = 0.7f;
    for (const auto& c : {std::make_pair("-1", 0.0f), std::make_pair("0.5", 0.5f)}) {
        SCOPED_TRACE(c.first);
        // A dryness of -1 ends up as 0 in the queue, while 0.5 is kept. The supply is queued as
        // the properties are read, so no update is needed.
        Spout* s = spout({{"ParticleDryness", c.first}, {"FluidType", "mud"}, {"NumberParticles", "2"}});
        ASSERT_EQ(s->mParticleQueue.size(), 2u);
        EXPECT_EQ(s->mParticleQueue.front().mFluidType, RC::FT_MUD);
        EXPECT_EQ(s->mParticleQueue.front().mDryness, c.second);
    }
}

TEST_F(SpoutTest, ASprinklerSweepsItsWidth)
{
    struct Case {
        const char* legacy;
        std::vector<float> offsets;
    };
    // Both modes have five positions over a width of 10. The normal sweep divides by the four
    // gaps, giving steps of 2.5 from -5 to 5; the legacy one divides by five, giving steps of 2
    // that end at 3. The sixth value shows the wrap to the start.
    for (const Case& c : {Case{"0", {-5, -2.5f, 0, 2.5f, 5, -5}}, Case{"1", {-5, -3, -1, 1, 3, -5}}}) {
        SCOPED_TRACE(c.legacy);
        freshFluids();
        // At 60 a second each update pours one particle, so each frame shows one position of the
        // sweep.
        Spout* s = spout({{"FluidType", "water"},
                          {"ParticlesPerSecond", "60"},
                          {"SprinklerWidth", "10"},
                          {"LegacySprinkler", c.legacy},
                          {"ParticleSpeed", "0"}});
        // Far apart so that spacing leaves them alone: the sideways axis is y.
        for (float expected : c.offsets) {
            s->setLocalPosition(s->getLocalPosition() + Vector2(10, 0));
            s->update(kDt);
            const Torvane::FluidParticleSet& set = *fluids->getParticlesForFluid(RC::FT_WATER);
            // Index 0 is the newest handle, the particle poured by the update just above.
            const ParticleDescription& newest = s->mRecentParticles.getNewest(0);
            EXPECT_NEAR(set.mParticles[static_cast<size_t>(newest.index)].mPos.y, expected, 1e-4f);
        }
    }

    // Steps that would divide by zero are raised.
    freshFluids();
    // The normal sweep divides by steps minus one and so needs at least 2; the legacy sweep
    // divides by the steps themselves and needs only 1.
    EXPECT_EQ(spout({{"SprinklerSteps", "1"}})->mSprinklerSteps, 2);
    EXPECT_EQ(spout({{"SprinklerSteps", "0"}, {"LegacySprinkler", "1"}})->mSprinklerSteps, 1);
}

TEST_F(SpoutTest, SpacingPushesRecentParticlesOutwardAndKeepsTheirVelocity)
{
    Spout* s = spout({});
    const ParticleDescription near = water(Vector2(1, 1));
    Torvane::FluidParticle& p = fluids->getParticlesForFluid(RC::FT_WATER)->mParticles[static_cast<size_t>(near.index)];
    // Velocity is the difference between the current and old positions, here (0.5, 0).
    p.mOldPos = Vector2(0.5f, 1.0f);
    s->mRecentParticles.push(near);
    // Called directly with the origin as the centre, so no pour adds a particle or a second push.
    s->_spaceRecentParticles(Vector2(0, 0));
    // The bit-level root of 2 is 1.5, the push 1.5 + 0.001 along (1, 1) / sqrt 2.
    const float moved = (p.mPos - Vector2(1, 1)).length();
    EXPECT_NEAR(moved, 1.501f, 2e-3f);
    // The push runs along the diagonal, so x and y grow equally.
    EXPECT_NEAR(p.mPos.x, p.mPos.y, 1e-5f);
    // The old position has to be shifted by the same amount; otherwise the push would show up as
    // added speed.
    EXPECT_NEAR(p.mPos.x - p.mOldPos.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p.mPos.y - p.mOldPos.y, 0.0f, 1e-5f);
}

TEST_F(SpoutTest, APoolThatIsFullKeepsTheEntryQueued)
{
    // Swapped in before any spout exists, so none is left pointing at the old pool.
    fluids.reset(new Rururuvo::Fluids(2, Torvane::AABB(Vector2(-100, -100), Vector2(100, 100))));
    Spout* s = spout({{"FluidType", "water"}, {"NumberParticles", "4"}, {"ParticlesPerSecond", "60"}});
    // Ten frames at 60 a second are enough to pour all four, so the two left in the queue are
    // there because the pool has no room, not for lack of time.
    for (int frame = 0; frame < 10; ++frame)
        s->update(kDt);
    EXPECT_EQ(live(), 2);
    EXPECT_EQ(s->mParticleQueue.size(), 2u);
}

TEST_F(SpoutTest, TouchSpoutsPourWhileHeldUnlessFedByPipes)
{
    // A touch spout starts inactive and pours only between touch down and touch up, even with an
    // endless supply.
    Spout* touch = spout({{"SpoutType", "touchspout"}, {"FluidType", "water"}, {"ParticlesPerSecond", "60"}});
    for (int frame = 0; frame < 5; ++frame)
        touch->update(kDt);
    EXPECT_EQ(live(), 0);
    touch->handleTouchDown(Vector2(0, 0));
    for (int frame = 0; frame < 5; ++frame)
        touch->update(kDt);
    EXPECT_EQ(live(), 5);
    touch->handleTouchUp(Vector2(0, 0));
    touch->update(kDt);
    EXPECT_EQ(live(), 5);

    // Linked, it loses its endless supply and pours what it is given.
    Spout* relay = spout({{"SpoutType", "relay"}});
    // The link is what changes the touch spout: it drops the endless supply and leaves an empty
    // queue to be fed from outside.
    relay->addConnectedSpout(touch, 1.0f, Rururuvo::YSP_TOP);
    EXPECT_FALSE(touch->mInfiniteParticles);
    EXPECT_TRUE(touch->mParticleQueue.empty());
    // An inactive spout refuses particles, so it is switched on just for the offer.
    touch->mActive = true;
    touch->addParticles(ParticleDescription(RC::FT_WATER, 0, 0), 2, Rururuvo::YSP_TOP, -1, 0.0f);
    // Off again and not touched, it still pours what was queued: the 5 from before plus these 2
    // make 7, and the spare frames add nothing more.
    touch->mActive = false;
    for (int frame = 0; frame < 5; ++frame)
        touch->update(kDt);
    EXPECT_EQ(live(), 7);

    // Inactive while its properties are read: no finite supply at load.
    Spout* loaded = spout({{"SpoutType", "touchspout"}, {"FluidType", "water"}, {"NumberParticles", "10"}});
    EXPECT_TRUE(loaded->mParticleQueue.empty());
}

TEST_F(SpoutTest, RelaysChooseByWeightAndTryTheOthersWhenOneRefuses)
{
    Spout* relay = spout({{"SpoutType", "relay"}});
    Spout* a = spout({});
    Spout* b = spout({});
    Spout* c = spout({});
    // The weights sum to 4, so the shares are 1/4, 3/4 and none.
    relay->addConnectedSpout(a, 1.0f, Rururuvo::YSP_TOP);
    relay->addConnectedSpout(b, 3.0f, Rururuvo::YSP_TOP);
    relay->addConnectedSpout(c, 0.0f, Rururuvo::YSP_TOP);
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(relay->_addParticleToRandomSpout(ParticleDescription(RC::FT_WATER, 0, 0), relay->mConnectedSpouts,
                                                   -1, 0.0f),
                  Spout::ADD_QUEUED);
    // The spread of a share over 4000 draws is about 0.007, so a tolerance of 0.03 is wide enough
    // for chance yet still tells the weights apart.
    EXPECT_NEAR(static_cast<float>(a->mParticleQueue.size()) / 4000.0f, 0.25f, 0.03f);
    EXPECT_NEAR(static_cast<float>(b->mParticleQueue.size()) / 4000.0f, 0.75f, 0.03f);
    EXPECT_EQ(c->mParticleQueue.size(), 0u);

    // About three draws in four would pick this spout, so all 100 arriving at the other shows that
    // a refusal leads to another try, not a lost particle.
    b->mActive = false;
    const size_t before = a->mParticleQueue.size();
    for (int i = 0; i < 100; ++i)
        relay->_addParticleToRandomSpout(ParticleDescription(RC::FT_WATER, 0, 0), relay->mConnectedSpouts, -1, 0.0f);
    EXPECT_EQ(a->mParticleQueue.size(), before + 100);

    // The spout of weight 0 is still linked, but it does not serve as a last resort: the offer is
    // refused.
    a->mActive = false;
    EXPECT_EQ(relay->_addParticleToRandomSpout(ParticleDescription(RC::FT_WATER, 0, 0), relay->mConnectedSpouts, -1,
                                               0.0f),
              Spout::ADD_REFUSED);
}

TEST_F(SpoutTest, AThresholdTakesItsRoomAtRandomAndRefusesOnceFull)
{
    // With a threshold set, an offer is held as pending instead of being queued, so more can be
    // offered than there is room for.
    Spout* pool = spout({{"ParticleQueueThreshold", "4"}});
    std::vector<ParticleDescription> offered;
    for (int i = 0; i < 10; ++i) {
        offered.push_back(water(Vector2(static_cast<float>(i), 0)));
        EXPECT_EQ(pool->addParticles(offered.back(), 1, Rururuvo::YSP_TOP, -1, 0.0f), Spout::ADD_PENDING);
    }
    std::vector<ParticleDescription> taken;
    // Settles the round: four of the ten move to the queue and are listed for the caller, and the
    // remaining offers are dropped, which leaves the pending list empty.
    pool->pickFinalParticles(fluids.get(), &taken);
    EXPECT_EQ(taken.size(), 4u);
    EXPECT_EQ(pool->mParticleQueue.size(), 4u);
    EXPECT_TRUE(pool->mPendingParticles.empty());
    // The queue now holds 4 of 4, so the offer is turned down at once instead of becoming pending.
    EXPECT_EQ(pool->addParticles(offered[0], 1, Rururuvo::YSP_TOP, -1, 0.0f), Spout::ADD_REFUSED);
}

TEST_F(SpoutTest, AGoalAsksTheTrackerFirst)
{
    struct Tracker {
        int allow;
        int asked = 0;
        void answer(void* parameters)
        {
            auto* record = static_cast<Spout::AddParticlesCallbackParameters*>(parameters);
            ++asked;
            // The tracker answers by lowering the count in the record it is given: min(1, 0) = 0
            // makes the goal refuse, min(1, 1) = 1 lets the particle in.
            record->count = std::min(record->count, allow);
        }
    };
    for (int allow : {0, 1}) {
        SCOPED_TRACE(allow);
        Tracker tracker{allow};
        Spout* goal = spout({});
        goal->mAddParticlesCallback = Torvane::static_pointer_cast<Torvane::Callback>(
            Torvane::SharedPtr<Torvane::MemberCallback<Tracker>>(
                new Torvane::MemberCallback<Tracker>(&tracker, &Tracker::answer)));
        const int result = goal->addParticles(water(Vector2(0, 0)), 1, Rururuvo::YSP_TOP, -1, 0.0f);
        // Asked once per offer, also when the answer is no.
        EXPECT_EQ(tracker.asked, 1);
        EXPECT_EQ(result, allow == 0 ? Spout::ADD_REFUSED : Spout::ADD_QUEUED);
        EXPECT_EQ(goal->mParticleQueue.size(), static_cast<size_t>(allow));
    }
}

TEST_F(SpoutTest, AMysteriousDrainStopsTheMusicAndReportsOnceThreeSecondsLater)
{
    Reports reports;
    Spout* drain = spout({{"SpoutType", "drain"}, {"IsMysterious", "1"}});
    drain->mStateCallback = reports.callback(&Reports::take);
    for (int i = 0; i < 3; ++i) {
        // Starts as false so that the true below must come from the drain.
        bool remove = false;
        drain->particleHasCollided(fluids.get(), water(Vector2(0, 0)), 0, remove);
        EXPECT_TRUE(remove);
    }
    EXPECT_EQ(drain->mMysteryWaterCount, 3);
    // 179 frames are just under three seconds, so the report must not be out yet.
    for (int frame = 0; frame < 179; ++frame)
        drain->update(kDt);
    EXPECT_EQ(reports.count(Spout::SPOUT_MYSTERY_DONE), 0);
    // Ten more seconds pass the deadline and would expose a repeated report; three drained
    // particles still give one.
    for (int frame = 0; frame < 600; ++frame)
        drain->update(kDt);
    EXPECT_EQ(reports.count(Spout::SPOUT_MYSTERY_DONE), 1);
}

TEST_F(SpoutTest, ASpoutLinkedToAConverterPoursTheConvertersFluid)
{
    FluidConverter converter(Vector2(0, 0), 0.0f, Vector2(1, 1));
    converter.setProperties(props({{"FluidType0", "lava"}, {"FluidType1", "water"}}));
    Spout* s = spout({{"FluidType", "water"}, {"ParticlesPerSecond", "60"}});
    // The converter starts at its first entry, lava, which overrides the spout's own water
    // setting.
    s->mConnectedConverter = &converter;
    s->update(kDt);
    EXPECT_EQ(live(RC::FT_LAVA), 1);
    EXPECT_EQ(live(RC::FT_WATER), 0);
}

class YSwitchTest : public SpoutTest {
protected:
    // Builds a switch with equally weighted links, all of which the fixture owns. The run starts
    // are set before any spout is linked, so they can lie outside the list, which some cases rely
    // on.
    YSwitch* ySwitch(int links, int left, int right)
    {
        auto* y = new YSwitch(Vector2(0, 0), 0.0f, Vector2(1, 1));
        spouts.emplace_back(y);
        y->setProperties(props({{"FirstLeftSpout", std::to_string(left)}, {"FirstRightSpout", std::to_string(right)}}));
        for (int i = 0; i < links; ++i)
            y->addConnectedSpout(spout({}), 1.0f, Rururuvo::YSP_TOP);
        return y;
    }

    // The connections that received something after `offers` offers.
    std::vector<int> served(YSwitch* y, Rururuvo::YSwitchPort port, int offers)
    {
        // Links are drawn at random, so many offers are needed for each open one to receive
        // something. With three candidates, 400 offers make a miss practically impossible.
        for (int i = 0; i < offers; ++i)
            y->addParticles(ParticleDescription(RC::FT_WATER, 0, 0), 1, port, -1, 0.0f);
        std::vector<int> indices;
        for (size_t i = 0; i < y->mConnectedSpouts.size(); ++i)
            if (!y->mConnectedSpouts[i].mSpout->mParticleQueue.empty())
                indices.push_back(static_cast<int>(i));
        return indices;
    }
};

TEST_F(YSwitchTest, ThePositionPicksTheBranchAndTheAlwaysServedRun)
{
    struct Case {
        bool right;
        int links, left, first;
        std::vector<int> expected;
    };
    // Links before the left start are served in both positions; the left run ends where the right
    // one begins. With starts 1 and 3 of five links, link 0 is shared, 1 and 2 are left, 3 and 4
    // are right. Starts of 5 and 9 over three links are both cut to 3, so all three are shared; a
    // left start of -2 becomes 0.
    for (const Case& c : {Case{true, 5, 1, 3, {0, 3, 4}}, Case{false, 5, 1, 3, {0, 1, 2}},
                          Case{false, 2, 0, 1, {0}}, Case{true, 2, 0, 1, {1}},
                          // Runs outside the list are kept inside it.
                          Case{true, 3, 5, 9, {0, 1, 2}}, Case{false, 3, -2, 2, {0, 1}}}) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.first) + (c.right ? " right" : " left"));
        YSwitch* y = ySwitch(c.links, c.left, c.first);
        y->mYSwitchPosition = c.right;
        EXPECT_EQ(served(y, Rururuvo::YSP_TOP, 400), c.expected);
    }
}

TEST_F(YSwitchTest, RefusalsShakeThePlugOnlyWhenNoCandidateIsLeft)
{
    // Both links belong to the left run and the right run starts past the end, so in the right
    // position there is no link to serve.
    YSwitch* y = ySwitch(2, 0, 2);
    y->mYSwitchPosition = true;
    EXPECT_EQ(y->addParticles(ParticleDescription(RC::FT_WATER, 0, 0), 1, Rururuvo::YSP_LEFT, -1, 0.0f),
              Spout::ADD_REFUSED);
    EXPECT_EQ(y->mPlugShakeTimer, 0.0f) << "a closed port refuses without a shake";
    // The top port is open, so this offer gets as far as looking for a link, finds none and starts
    // the shake.
    EXPECT_EQ(y->addParticles(ParticleDescription(RC::FT_WATER, 0, 0), 1, Rururuvo::YSP_TOP, -1, 0.0f),
              Spout::ADD_REFUSED);
    EXPECT_FLOAT_EQ(y->mPlugShakeTimer, YSwitch::kShakeTime);
    // No update runs in between, so time added to the shake would show in the timer.
    y->addParticles(ParticleDescription(RC::FT_WATER, 0, 0), 1, Rururuvo::YSP_RIGHT, -1, 0.0f);
    EXPECT_FLOAT_EQ(y->mPlugShakeTimer, YSwitch::kShakeTime) << "a shake in progress is not lengthened";
}

TEST_F(YSwitchTest, FlipsAndPassesAreReportedSparingly)
{
    Reports reports;
    YSwitch* y = ySwitch(2, 0, 1);
    // Both callbacks write to the same list; the flips are the -1 entries.
    y->mStateCallback = reports.callback(&Reports::takeYSwitch);
    y->mSwitchedCallback = reports.callback(&Reports::flipped);
    y->handleTouchDown(Vector2(0, 0));
    EXPECT_FALSE(y->mYSwitchPosition);
    EXPECT_EQ(y->mToggleSwing, 1);
    // The touch has already put the switch in this position, so the call changes nothing and must
    // not report.
    y->setYSwitchPosition(false);
    EXPECT_EQ(reports.count(-1), 1) << "one callback per flip, none for the same position";
    // A swing takes 0.4 s, give or take a frame of rounding.
    for (int frame = 0; frame < 25; ++frame)
        y->update(kDt);
    EXPECT_EQ(y->mToggleSwing, 0);
    EXPECT_NEAR(y->mToggleAngle, 2.0943951f, 1e-6f);

    // A second of particles every frame: at most ten reports.
    for (int frame = 0; frame < 60; ++frame) {
        y->addParticles(ParticleDescription(RC::FT_WATER, 0, 0), 1, Rururuvo::YSP_TOP, -1, 0.0f);
        y->update(kDt);
    }
    EXPECT_GE(reports.count(YSwitch::YSWITCH_PASSED), 9);
    EXPECT_LE(reports.count(YSwitch::YSWITCH_PASSED), 10);
}

TEST(FluidConverterTest, TheListTheStartAndTheTaps)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        size_t entries;
        int index;
        RC::FluidType current;
        float dryness;
    };
    // Entries are read from 0 up to the first gap: with 0 and 2 only the first counts, and with 2
    // alone the list falls back to water. Dry mud is stored as mud with dryness 1, and a start
    // fluid that is not in the list gives index 0.
    for (const Case& c :
         {Case{"no keys", {}, 1, 0, RC::FT_WATER, 0.0f},
          Case{"0 and 2", {{"FluidType0", "lava"}, {"FluidType2", "water"}}, 1, 0, RC::FT_LAVA, 0.0f},
          Case{"2 alone", {{"FluidType2", "lava"}}, 1, 0, RC::FT_WATER, 0.0f},
          Case{"dry mud start", {{"FluidType0", "mud"}, {"FluidType1", "drymud"}, {"StartingFluidType", "drymud"}}, 2, 1,
               RC::FT_MUD, 1.0f},
          Case{"missing start", {{"FluidType0", "mud"}, {"FluidType1", "water"}, {"StartingFluidType", "lava"}}, 2, 0,
               RC::FT_MUD, 0.0f}}) {
        SCOPED_TRACE(c.name);
        FluidConverter converter(Vector2(0, 0), 0.0f, Vector2(1, 1));
        converter.setProperties(props(c.keys));
        EXPECT_EQ(converter.mFluidTypes.size(), c.entries);
        EXPECT_EQ(converter.mFluidIndex, c.index);
        EXPECT_EQ(converter.currentEntry().first, c.current);
        EXPECT_EQ(converter.currentEntry().second, c.dryness);
    }
    // Wet and dry mud share a fluid type, so the texture has to depend on the dryness too.
    EXPECT_NE(FluidConverter::_fluidTypeAndDrynessToTexturePtr(RC::FT_MUD, 0.0f),
              FluidConverter::_fluidTypeAndDrynessToTexturePtr(RC::FT_MUD, 1.0f));

    for (const char* type : {"dynamic", "static"}) {
        SCOPED_TRACE(type);
        FluidConverter converter(Vector2(0, 0), 0.0f, Vector2(1, 1));
        converter.setProperties(props({{"ConverterType", type}, {"Interactive", "1"}, {"FluidType0", "water"},
                                       {"FluidType1", "lava"}}));
        const bool dynamic = std::string(type) == "dynamic";
        std::vector<int> indices;
        for (int tap = 0; tap < 2; ++tap) {
            converter.handleTouchDown(Vector2(0, 0));
            // Two seconds are enough for the converter to be idle again before the next round.
            for (int frame = 0; frame < 120; ++frame) {
                // A second touch while the first is still being handled must not count: with two
                // entries, two steps would bring the index back to where the round began.
                if (frame == 40)
                    converter.handleTouchDown(Vector2(0, 0));
                converter.update(kDt);
            }
            indices.push_back(converter.mFluidIndex);
        }
        // The dynamic converter goes from 0 to 1 and wraps to 0, one step a round; the static one
        // is at its first entry after both rounds.
        EXPECT_EQ(indices, dynamic ? (std::vector<int>{1, 0}) : (std::vector<int>{0, 0}));
        EXPECT_EQ(converter.mHandleState, FluidConverter::HS_IDLE);
    }
}

} // namespace
