/*
 * Runs single steps and short scenes of the fluid simulation and compares particle state with
 * numbers worked out by hand. A test places particles in a store, calls update, and then reads
 * densities, velocities, temperatures or the pair array. The update finds the pairs and reports
 * contacts, applyParticleConstraints afterwards pushes those same pairs apart, and updatePerFrame
 * shifts the drawing trail. Contacts reach the tests through ContactRecorder, which can also
 * remove particles while the step is running. Larger scenes check the pair cap, the visit order,
 * the soundness of the particle lists and repeatability.
 */
#include "FluidsTestSupport.h"

#include "Utilities/Callback.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using FluidsTestSupport::FluidsFixture;
using FluidsTestSupport::kDt;
using FluidsTestSupport::listsAreConsistent;
using FluidsTestSupport::positionHash;
using Rururuvo::Fluids;
using Rururuvo::ParticleDescription;
using Torvane::Vector2;
using namespace RururuvoConstants;

namespace {

// Keeps every record a behaviour hands over; optionally removes the b side.
class ContactRecorder {
public:
    // With a null store the recorder only records. The store is borrowed, not owned.
    explicit ContactRecorder(Fluids* fluids = nullptr) : mFluids(fluids) {}

    void onContacts(void* data)
    {
        auto* params = static_cast<Fluids::FluidCollisionCallbackParameters*>(data);
        ++mCalls;
        for (const Fluids::FluidCollisionRecord& record : params->records) {
            // Kept as a copy, because the behaviour's own list is emptied once its records have
            // been handed over.
            mRecords.push_back(record);
            if (mFluids)
                mFluids->removeParticle(record.b);
        }
    }

    // The callback holds a plain pointer to this recorder, so the recorder must outlive the last
    // update that can report a contact.
    Fluids::CollisionBehavior* makeBehavior()
    {
        auto* behavior = new Fluids::CollisionBehavior();
        behavior->mCallback = Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<ContactRecorder>(this, &ContactRecorder::onContacts));
        return behavior;
    }

    Fluids* mFluids;
    int mCalls = 0;
    std::vector<Fluids::FluidCollisionRecord> mRecords;
};

class FluidsStepTest : public FluidsFixture {};

TEST(FluidsApproximateDistanceTest, HalvesTheExponent)
{
    struct Case {
        float squared;
        float distance;
    };
    // Halving the exponent is exact for even powers of two and runs high in between. 6.25 is
    // 1.5625 x 2^2; half the exponent and half the fraction give 1.28125 x 2 = 2.5625, where the
    // true root is 2.5. For 2.0 the odd exponent carries a half into the fraction, giving 1.5.
    const Case cases[] = {{1.0f, 1.0f}, {4.0f, 2.0f}, {2.0f, 1.5f}, {16.0f, 4.0f}, {0.25f, 0.5f}, {6.25f, 2.5625f}};
    for (const Case& c : cases)
        EXPECT_EQ(Fluids::approximateDistance(c.squared), c.distance) << c.squared;
}

TEST_F(FluidsStepTest, TwoWaterParticlesOneApartMatchTheWorkedNumbers)
{
    noGravity();
    const int a = add(FT_WATER, Vector2(20.0f, 30.0f));
    const int b = add(FT_WATER, Vector2(21.0f, 30.0f));
    mFluids->update(kDt);

    ASSERT_EQ(mFluids->mPairCount, 1u);
    const Fluids::ParticlePair& pair = mFluids->mPairs[0];
    EXPECT_EQ(pair.a, ParticleDescription(FT_WATER, a, 0));
    EXPECT_EQ(pair.a.check, 0);
    EXPECT_EQ(pair.b, ParticleDescription(FT_WATER, b, 1));
    // Proximity is 1 - distance / radius, here 1 - 1 / 2.5 = 0.6. The density sums its square,
    // 0.36, and the near density its cube, 0.216; with one neighbour each, the sums are these
    // single terms.
    EXPECT_FLOAT_EQ(pair.proximity, 0.6f);
    EXPECT_EQ(pair.normal, Vector2(1.0f, 0.0f));
    for (int slot : {a, b}) {
        EXPECT_FLOAT_EQ(particle(FT_WATER, slot).mDensity, 0.36f);
        EXPECT_FLOAT_EQ(particle(FT_WATER, slot).mNearDensity, 0.216f);
        // The size follows the density: 1.6 + 0.36 * (6 - 1.6).
        EXPECT_FLOAT_EQ(particle(FT_WATER, slot).mSize.x, 3.184f);
    }
    // A force of 49.608 pushes each away from the other for one step.
    EXPECT_NEAR(particle(FT_WATER, a).mVel.x, -49.608f * kDt, 1e-3f);
    EXPECT_NEAR(particle(FT_WATER, b).mVel.x, 49.608f * kDt, 1e-3f);
    EXPECT_NEAR(particle(FT_WATER, a).mPos.x, 20.0f - 49.608f * kDt * kDt, 1e-5f);
    EXPECT_EQ(particle(FT_WATER, a).mVel.y, 0.0f);
}

TEST_F(FluidsStepTest, ViscosityPullsSameWayVelocitiesTowardsTheirMean)
{
    noGravity();
    struct Case {
        float va, vb;
        // Velocities after the step: pressure (attraction at q = 0.2 gives
        // 9.256) plus viscosity (1.2, only when the velocities agree).
        float expectedA, expectedB;
    };
    // The velocity carried into a step loses one part in ten thousand.
    const float carry = 1.0f - 0.0001f;
    // At distance 2 the proximity is 1 - 2 / 2.5 = 0.2. Velocities with the same sign get
    // attraction plus viscosity, 9.256 + 1.2 = 10.456, while opposite ones get only the 9.256.
    const Case cases[] = {
        {1.0f, 3.0f, 1.0f * carry + 10.456f * kDt, 3.0f * carry - 10.456f * kDt},
        {1.0f, -1.0f, 1.0f * carry + 9.256f * kDt, -1.0f * carry - 9.256f * kDt},
    };
    for (const Case& c : cases) {
        make(10);
        noGravity();
        const int a = add(FT_WATER, Vector2(20.0f, 30.0f));
        const int b = add(FT_WATER, Vector2(22.0f, 30.0f));
        particle(FT_WATER, a).mVel = Vector2(c.va, 0.0f);
        // The previous position is set one step behind, so that position history and velocity
        // describe the same motion.
        particle(FT_WATER, a).mOldPos = Vector2(20.0f - c.va * kDt, 30.0f);
        particle(FT_WATER, b).mVel = Vector2(c.vb, 0.0f);
        particle(FT_WATER, b).mOldPos = Vector2(22.0f - c.vb * kDt, 30.0f);
        mFluids->update(kDt);
        SCOPED_TRACE(testing::Message() << c.va << " / " << c.vb);
        EXPECT_NEAR(particle(FT_WATER, a).mVel.x, c.expectedA, 1e-3f);
        EXPECT_NEAR(particle(FT_WATER, b).mVel.x, c.expectedB, 1e-3f);
    }
}

TEST_F(FluidsStepTest, GravityFollowsDirectionMassAndScale)
{
    struct Case {
        Vector2 direction;
        int type;
        Vector2 acceleration;
    };
    const Case cases[] = {
        {Vector2(0.0f, -1.0f), FT_WATER, Vector2(0.0f, -10.0f)},
        // Steam: force 10 * 0.25 * 0.8 upwards on mass 0.25.
        {Vector2(0.0f, -1.0f), FT_STEAM, Vector2(0.0f, 8.0f)},
        {Vector2(1.0f, 0.0f), FT_LAVA, Vector2(10.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        make(10);
        // The direction belongs to the store, so it is set after make has replaced the store.
        mFluids->mGravityDirection = c.direction;
        const int slot = add(c.type, Vector2(50.0f, 30.0f));
        mFluids->update(kDt);
        const Vector2 v = particle(c.type, slot).mVel;
        EXPECT_NEAR(v.x, c.acceleration.x * kDt, 1e-4f) << c.type;
        EXPECT_NEAR(v.y, c.acceleration.y * kDt, 1e-4f) << c.type;
    }
}

TEST_F(FluidsStepTest, SteamContactsWaterWithoutPairingOrHeatButWarmsMud)
{
    noGravity();
    ContactRecorder recorder;
    mFluids->addCollisionBehavior(FT_STEAM, FT_WATER, recorder.makeBehavior());
    const int steam = add(FT_STEAM, Vector2(20.0f, 30.0f));
    const int water = add(FT_WATER, Vector2(21.0f, 30.0f));
    const int steamByMud = add(FT_STEAM, Vector2(60.0f, 30.0f));
    const int mud = add(FT_MUD, Vector2(61.0f, 30.0f));
    particle(FT_MUD, mud).mFluidValue = 160.0f;
    mFluids->update(kDt);

    // Neither steam with water nor steam with mud makes a pair, so the densities stay at zero. The
    // contact with water is still reported, at the midpoint of the two positions, and heat still
    // passes between steam and mud.
    EXPECT_EQ(mFluids->mPairCount, 0u);
    EXPECT_EQ(particle(FT_STEAM, steam).mDensity, 0.0f);
    EXPECT_EQ(particle(FT_WATER, water).mDensity, 0.0f);
    ASSERT_EQ(recorder.mRecords.size(), 1u);
    EXPECT_EQ(recorder.mRecords[0].a, ParticleDescription(FT_STEAM, steam, 0));
    EXPECT_EQ(recorder.mRecords[0].b, ParticleDescription(FT_WATER, water, 1));
    EXPECT_EQ(recorder.mRecords[0].contactPoint, Vector2(20.5f, 30.0f));
    EXPECT_EQ(particle(FT_STEAM, steam).mFluidValue, 60.0f);
    EXPECT_EQ(particle(FT_WATER, water).mFluidValue, 60.0f);

    // (160 - 60) * 0.5 * (0.1 + 0.1) passes from the mud to the steam.
    EXPECT_FLOAT_EQ(particle(FT_STEAM, steamByMud).mFluidValue, 70.0f);
    EXPECT_FLOAT_EQ(particle(FT_MUD, mud).mFluidValue, 150.0f);

    // Records are handed over once and cleared.
    mFluids->mFluids[FT_STEAM].particleSet->mParticles[steam].mPos = Vector2(5.0f, 5.0f);
    mFluids->update(kDt);
    // The call count stays at 1, which also shows that a behaviour without records is not called.
    EXPECT_EQ(recorder.mCalls, 1);
    EXPECT_TRUE(mFluids->mCollisionBehaviors[0]->mRecords.empty());
}

TEST_F(FluidsStepTest, WaterOnLavaBoilsAwayAndCoolsTheLava)
{
    noGravity();
    add(FT_WATER, Vector2(20.0f, 30.0f));
    const int lava = add(FT_LAVA, Vector2(21.0f, 30.0f));
    mFluids->update(kDt);

    // The exchange is worth 596.91 degrees, which takes the water from 60 past its boiling point,
    // so it leaves the water list within this one step.
    EXPECT_EQ(liveCount(FT_WATER), 0);
    // 4000 - (4000 - 60) * 0.5 * (0.3 + 0.003).
    EXPECT_NEAR(particle(FT_LAVA, lava).mFluidValue, 3403.09f, 0.01f);
    EXPECT_TRUE(listsAreConsistent(*mFluids));
}

TEST_F(FluidsStepTest, AContactToABehaviourEndsTheParticlesOtherContactsExceptMudWithMud)
{
    noGravity();
    ContactRecorder waterVsContaminated;
    ContactRecorder mudVsMud;
    mFluids->addCollisionBehavior(FT_WATER, FT_CONTAMINATED_WATER, waterVsContaminated.makeBehavior());
    mFluids->addCollisionBehavior(FT_MUD, FT_MUD, mudVsMud.makeBehavior());

    // Water touching two contaminated particles reports only the first.
    add(FT_WATER, Vector2(20.0f, 30.0f));
    add(FT_CONTAMINATED_WATER, Vector2(21.0f, 30.0f));
    add(FT_CONTAMINATED_WATER, Vector2(20.0f, 31.0f));
    // Beyond the contact distance of 1.5 nothing is reported.
    add(FT_WATER, Vector2(60.0f, 30.0f));
    // Two apart is still inside the interaction radius of 2.5, so it is the shorter contact
    // distance that keeps this one out.
    add(FT_CONTAMINATED_WATER, Vector2(62.0f, 30.0f));
    // Mud reports every contact with mud, at any pair distance.
    add(FT_MUD, Vector2(20.0f, 10.0f));
    add(FT_MUD, Vector2(21.0f, 10.0f));
    add(FT_MUD, Vector2(20.0f, 11.0f));
    // This one lies 2.4 from the first mud particle: past the contact distance of 1.5 but inside
    // 2.5, so it counts only because mud has no contact limit.
    add(FT_MUD, Vector2(20.0f, 7.6f));
    mFluids->update(kDt);

    ASSERT_EQ(waterVsContaminated.mRecords.size(), 1u);
    EXPECT_EQ(waterVsContaminated.mRecords[0].a.fluidType, FT_WATER);
    EXPECT_EQ(waterVsContaminated.mRecords[0].b.fluidType, FT_CONTAMINATED_WATER);
    // Pairs (0,1), (0,2), (0,3) and (1,2); (1,3) and (2,3) lie beyond 2.5.
    EXPECT_EQ(mudVsMud.mRecords.size(), 4u);
}

TEST_F(FluidsStepTest, ALoneOrphanGoesAfterThreeSecondsAndANudgeRestartsTheCount)
{
    noGravity();
    const int lone = add(FT_CONTAMINATED_WATER, Vector2(50.0f, 30.0f));
    const int water = add(FT_WATER, Vector2(20.0f, 30.0f));
    for (int step = 0; step < 179; ++step)
        mFluids->update(kDt);
    ASSERT_EQ(liveCount(FT_CONTAMINATED_WATER), 1);
    // The waiting time is a sum of float steps, and the removal may fall on either of these two
    // updates.
    mFluids->update(kDt);
    mFluids->update(kDt);
    EXPECT_EQ(liveCount(FT_CONTAMINATED_WATER), 0);
    // Water has no orphan rule.
    EXPECT_TRUE(particle(FT_WATER, water).mActive);

    const int nudged = add(FT_CONTAMINATED_WATER, Vector2(50.0f, 30.0f));
    // The slot freed by the removal is handed out again.
    EXPECT_EQ(nudged, lone);
    for (int step = 0; step < 150; ++step)
        mFluids->update(kDt);
    Torvane::FluidParticle& p = particle(FT_CONTAMINATED_WATER, nudged);
    EXPECT_NEAR(p.mLifetime, 150.0f * kDt, 1e-3f);
    // A squared speed of 1.44 is above 0.75.
    p.mVel = Vector2(1.2f, 0.0f);
    mFluids->update(kDt);
    // Both the position history and the velocity are cleared, so the particle is at rest again and
    // the count can run from zero.
    p.mOldPos = p.mPos;
    p.mVel = Vector2();
    EXPECT_EQ(p.mLifetime, 0.0f);
    for (int step = 0; step < 170; ++step)
        mFluids->update(kDt);
    // Without the restart the count would stand at about 320 steps, well past the limit of about
    // 180.
    EXPECT_EQ(liveCount(FT_CONTAMINATED_WATER), 1);
}

TEST_F(FluidsStepTest, MudDriesToOneAndStops)
{
    noGravity();
    const int mud = mFluids->addParticle(FT_MUD, 1.0f, Vector2(50.0f, 30.0f), Vector2(50.0f, 30.0f), 60.0f, 0.95f);
    const int water = mFluids->addParticle(FT_WATER, 1.0f, Vector2(20.0f, 30.0f), Vector2(20.0f, 30.0f), 60.0f, 0.5f);
    for (int step = 0; step < 29; ++step)
        mFluids->update(kDt);
    // From 0.95 the mud gains between 0.04 and 0.05 in 29 steps. The later exact comparison with 1
    // shows that the value is clamped there and not merely close.
    EXPECT_LT(particle(FT_MUD, mud).mDryness, 1.0f);
    EXPECT_GT(particle(FT_MUD, mud).mDryness, 0.99f);
    for (int step = 0; step < 60; ++step)
        mFluids->update(kDt);
    EXPECT_EQ(particle(FT_MUD, mud).mDryness, 1.0f);
    EXPECT_EQ(particle(FT_WATER, water).mDryness, 0.5f);
}

TEST_F(FluidsStepTest, ThePairCapEndsTheDensityPassForEveryoneAfterIt)
{
    make(2000);
    // 900 water particles half a unit apart: far more than 4800 candidate pairs.
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x)
            add(FT_WATER, Vector2(10.0f + 0.5f * x, 10.0f + 0.5f * y));
    }
    // The pass goes by kind and then by slot, so water added last comes after the whole block.
    const int lateA = add(FT_WATER, Vector2(80.0f, 50.0f));
    const int lateB = add(FT_WATER, Vector2(81.0f, 50.0f));
    // This water lies one unit from the lava, close enough to boil away in a single step if the
    // pass reached it.
    const int lateWater = add(FT_WATER, Vector2(81.0f, 20.0f));
    const int lava = add(FT_LAVA, Vector2(80.0f, 20.0f));
    mFluids->update(kDt);

    EXPECT_EQ(mFluids->mPairCount, Fluids::MAX_PAIRS);
    // Neither pairs, gravity nor heat reached the particles after the cap.
    for (int slot : {lateA, lateB}) {
        EXPECT_EQ(particle(FT_WATER, slot).mDensity, 0.0f);
        // The velocity stays zero because gravity is applied in the same pass that the cap cuts
        // short.
        EXPECT_EQ(particle(FT_WATER, slot).mVel, Vector2(0.0f, 0.0f));
    }
    EXPECT_TRUE(particle(FT_WATER, lateWater).mActive);
    EXPECT_EQ(particle(FT_LAVA, lava).mFluidValue, 4000.0f);
    EXPECT_EQ(particle(FT_LAVA, lava).mPos, Vector2(80.0f, 20.0f));
    // The first particle in pass order did fall.
    EXPECT_LT(particle(FT_WATER, 0).mVel.y, 0.0f);
}

// The particles a capped pass never reached have no density to judge them
// by: the orphan rule must not count them as isolated and remove them.
TEST_F(FluidsStepTest, ACappedPassRemovesNoParticleAsAnOrphan)
{
    make(400);
    // Water and mud come before the contaminated water in pass order; the
    // three layers in their well make more pairs than the array holds, and
    // only the contaminated water has the orphan rule.
    const int kinds[] = {FT_WATER, FT_MUD, FT_CONTAMINATED_WATER};
    // At 0.9 apart an inner particle has 20 neighbours within 2.5, ten pairs when each is counted
    // once. The 800 water and mud particles alone give about 8000 before edge losses, so the cap
    // is reached before the contaminated water has its turn.
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x)
                add(kinds[k], Vector2(2.0f + 0.9f * x, 1.0f + 0.9f * (y + 20 * k)));
        }
    }
    int cappedSteps = 0;
    for (int step = 0; step < 600; ++step) {
        mFluids->update(kDt);
        mFluids->applyParticleConstraints();
        cappedSteps += mFluids->mPairCount == Fluids::MAX_PAIRS;
        // A well 20 wide: nothing leaves it.
        for (int type : kinds) {
            for (Torvane::FluidParticle& p : mFluids->getParticlesForFluid(type)->mParticles) {
                const Vector2 kept(std::min(std::max(p.mPos.x, 0.1f), 20.0f),
                                   std::min(std::max(p.mPos.y, 0.1f), 59.9f));
                // Only a coordinate that was clamped loses its history: motion into the wall stops
                // while motion along it goes on. The comparison needs the unclamped position, so
                // mPos is written last.
                if (kept.x != p.mPos.x)
                    p.mOldPos.x = kept.x;
                if (kept.y != p.mPos.y)
                    p.mOldPos.y = kept.y;
                p.mPos = kept;
            }
        }
    }
    // The orphan limit is about 180 steps, so the cap has to hold for far longer than that for the
    // live counts below to mean anything.
    EXPECT_GT(cappedSteps, 500);
    for (int type : kinds)
        EXPECT_EQ(liveCount(type), 400) << type;

    // A lone particle the pass did reach is still an orphan.
    make(400);
    add(FT_CONTAMINATED_WATER, Vector2(50.0f, 30.0f));
    // Under gravity the falling speed would keep restarting the orphan count, and the particle
    // would not be removed.
    mFluids->mGravity = Vector2(0.0f, 0.0f);
    for (int step = 0; step < 200; ++step)
        mFluids->update(kDt);
    EXPECT_EQ(liveCount(FT_CONTAMINATED_WATER), 0);
}

// The pairs of one step as the plain walk finds them: by kind and slot, the
// neighbour cells in list order and each cell's handles in list order.
std::vector<Fluids::ParticlePair> pairsInVisitOrder(Fluids& fluids, const std::vector<Vector2> positions[])
{
    std::vector<Fluids::ParticlePair> pairs;
    for (int k = 0; k < NUM_FLUID_TYPES; ++k) {
        const auto& records = fluids.getParticlesForFluid(k)->mParticles;
        for (size_t i = 0; i < records.size(); ++i) {
            if (!records[i].mActive)
                continue;
            const Fluids::NeighborList& around = fluids.mNeighborGrid->data[records[i].mCellIndex];
            for (int c = 0; c < around.count; ++c) {
                for (const ParticleDescription& h : fluids.mParticleGrid->data[around.cells[c]]) {
                    // Skipping lower kinds, and lower or equal slots of the same kind, finds each
                    // pair once and leaves out the particle itself.
                    if (h.fluidType < k || (h.fluidType == k && h.index <= static_cast<int>(i)))
                        continue;
                    // Positions come from before the step, since the update has moved the
                    // particles by the time this walk runs. The grid lists are read from the store
                    // as they stand.
                    const Vector2 d = positions[h.fluidType][static_cast<size_t>(h.index)] - positions[k][i];
                    if (d.dot(d) >= FluidDescriptions[k].interactionRadiusSqr)
                        continue;
                    if (k == FT_STEAM && h.fluidType != FT_STEAM)
                        continue;
                    Fluids::ParticlePair pair{};
                    pair.a = ParticleDescription(k, static_cast<int32_t>(i), 0);
                    pair.b = h;
                    // The same approximation as in the step, so that distances can be compared
                    // exactly.
                    pair.distance = Fluids::approximateDistance(d.dot(d));
                    pairs.push_back(pair);
                }
            }
        }
    }
    return pairs;
}

TEST_F(FluidsStepTest, PairsFollowTheVisitOrderAtCornersEdgesAndInside)
{
    // With cells smaller than the interaction radius, particles two cells
    // away are within reach but must not be visited.
    for (float cellSize : {2.5f, 1.0f}) {
        make(400);
        // The cell size must be set while the store is still empty, because particles are filed
        // into cells as they are added.
        mFluids->mCellSize = cellSize;
        Torvane::Random::seed(99);
        // Clumps of odd sizes in the corner, edge and inner cells, of kinds that
        // neither boil nor react, so that no list changes during the pass.
        const Vector2 centres[] = {{0.5f, 0.5f},   {99.5f, 59.5f}, {0.5f, 30.0f}, {50.0f, 59.5f},
                                   {50.0f, 30.0f}, {51.3f, 31.1f}, {99.5f, 0.5f}, {20.0f, 12.0f}};
        const int kinds[] = {FT_WATER, FT_MUD, FT_CONTAMINATED_WATER, FT_STEAM};
        int n = 0;
        for (const Vector2& centre : centres) {
            // Clumps hold 7, 13 or 19 particles in turn, 98 in all, and neighbouring clumps start
            // with a different kind.
            for (int i = 0; i < 7 + 6 * (n % 3); ++i) {
                const Vector2 jitter(Torvane::Random::range(-1.5f, 1.5f), Torvane::Random::range(-1.5f, 1.5f));
                add(kinds[(n + i) % 4], centre + jitter);
            }
            ++n;
        }
        // Moving particles join their new lists out of slot order.
        for (int step = 0; step < 4; ++step) {
            mFluids->update(kDt);
            mFluids->applyParticleConstraints();
        }
        // The snapshot takes inactive slots too, so that an index into it is the slot number.
        std::vector<Vector2> before[NUM_FLUID_TYPES];
        for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
            for (const Torvane::FluidParticle& p : mFluids->getParticlesForFluid(type)->mParticles)
                before[type].push_back(p.mPos);
        }
        mFluids->update(kDt);

        // The lists are still those the step walked.
        const std::vector<Fluids::ParticlePair> expected = pairsInVisitOrder(*mFluids, before);
        // A floor on the count keeps the comparison from passing on a nearly empty scene. The
        // sizes must match before the loop indexes both arrays.
        ASSERT_GT(expected.size(), 60u) << cellSize;
        ASSERT_EQ(mFluids->mPairCount, expected.size()) << cellSize;
        for (size_t p = 0; p < expected.size(); ++p) {
            const Fluids::ParticlePair& pair = mFluids->mPairs[p];
            ASSERT_TRUE(pair.a == expected[p].a && pair.a.check == 0) << cellSize << " pair " << p;
            ASSERT_TRUE(pair.b == expected[p].b && pair.b.check == 1) << cellSize << " pair " << p;
            ASSERT_EQ(pair.distance, expected[p].distance) << cellSize << " pair " << p;
        }
    }
}

TEST_F(FluidsStepTest, ConstraintsSeparateCloseParticlesByMass)
{
    noGravity();
    const int a = mFluids->addParticle(FT_WATER, 1.0f, Vector2(20.0f, 30.0f), 60.0f);
    const int b = mFluids->addParticle(FT_WATER, 3.0f, Vector2(21.0f, 30.0f), 60.0f);
    const int c = add(FT_WATER, Vector2(60.0f, 30.0f));
    const int d = add(FT_WATER, Vector2(61.2f, 30.0f));
    mFluids->update(kDt);
    ASSERT_EQ(mFluids->mPairCount, 2u);

    // The constraints use the pairs of the last update with the current positions, so the
    // particles are put back at round distances after the step has moved them.
    particle(FT_WATER, a).mPos = Vector2(20.0f, 30.0f);
    particle(FT_WATER, b).mPos = Vector2(21.0f, 30.0f);
    particle(FT_WATER, c).mPos = Vector2(60.0f, 30.0f);
    // These two were 1.2 apart when they were paired. At 2 they are beyond the 1.25 separation
    // distance, so the pair remains but nothing moves.
    particle(FT_WATER, d).mPos = Vector2(62.0f, 30.0f);
    const Vector2 oldA = particle(FT_WATER, a).mOldPos;
    mFluids->applyParticleConstraints();

    // Overlap (1.25 - 1) * 0.6 = 0.15, three quarters of it moved by the light one.
    EXPECT_FLOAT_EQ(particle(FT_WATER, a).mPos.x, 19.8875f);
    // Shares go by the other particle's mass: 3 / 4 of 0.15 = 0.1125 for the light one and 1 / 4 =
    // 0.0375 for the heavy one.
    EXPECT_FLOAT_EQ(particle(FT_WATER, b).mPos.x, 21.0375f);
    // The previous position is left alone, so the push counts as motion in the next step.
    EXPECT_EQ(particle(FT_WATER, a).mOldPos, oldA);
    EXPECT_EQ(particle(FT_WATER, c).mPos, Vector2(60.0f, 30.0f));
    EXPECT_EQ(particle(FT_WATER, d).mPos, Vector2(62.0f, 30.0f));
}

TEST_F(FluidsStepTest, CoincidentParticlesPairWithoutNaNsAndLogAtDebug)
{
    noGravity();
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
    const int a = add(FT_WATER, Vector2(20.0f, 30.0f));
    const int b = add(FT_WATER, Vector2(20.0f, 30.0f));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    mFluids->update(kDt);
    mFluids->applyParticleConstraints();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(mFluids->mPairCount, 1u);
    EXPECT_NE(err.find("zero dist!"), std::string::npos);
    EXPECT_EQ(out, "");
    for (int slot : {a, b}) {
        // Two particles at one point have no direction between them, and dividing by the zero
        // distance would give values that are not finite.
        EXPECT_TRUE(std::isfinite(particle(FT_WATER, slot).mPos.x));
        EXPECT_TRUE(std::isfinite(particle(FT_WATER, slot).mPos.y));
    }
}

TEST_F(FluidsStepTest, DampingEntriesDampForTheirStepsThenLeave)
{
    noGravity();
    const int slot = mFluids->addParticle(FT_WATER, 1.0f, Vector2(5.0f, 30.0f), Vector2(4.9f, 30.0f), 60.0f, 0.0f);
    mFluids->mDampingList.push_back(Fluids::DampingEntry{ParticleDescription(FT_WATER, slot, 1), 0.5f, 3});

    std::vector<float> moves;
    for (int step = 0; step < 6; ++step) {
        const float before = particle(FT_WATER, slot).mPos.x;
        mFluids->update(kDt);
        moves.push_back(particle(FT_WATER, slot).mPos.x - before);
        // A count of 3 keeps the entry through two updates; the third damps once more and then
        // drops it.
        EXPECT_EQ(mFluids->mDampingList.size(), step < 2 ? 1u : 0u) << step;
    }
    // Each of the three steps halves the motion the next one carries; after
    // them the motion carries over undamped.
    const float expected[] = {0.1f, 0.05f, 0.025f, 0.0125f, 0.0125f, 0.0125f};
    // The tolerance leaves room for the small loss of carried velocity, about 1e-5 on a move of
    // 0.1.
    for (int step = 0; step < 6; ++step)
        EXPECT_NEAR(moves[step], expected[step], 2e-5f) << step;
}

TEST_F(FluidsStepTest, HistoryShiftsFourEntriesPerFrame)
{
    const int slot = add(FT_WATER, Vector2(10.0f, 10.0f));
    Torvane::FluidParticle& p = particle(FT_WATER, slot);
    for (int frame = 1; frame <= 5; ++frame) {
        p.mPos = Vector2(10.0f + frame, 10.0f);
        mFluids->updatePerFrame();
    }
    EXPECT_EQ(p.mTrail[0], Vector2(15.0f, 10.0f));
    EXPECT_EQ(p.mTrail[1], Vector2(14.0f, 10.0f));
    EXPECT_EQ(p.mTrail[3], Vector2(12.0f, 10.0f));
    // Only the first four entries shift. After five frames 11 has already dropped off the fourth
    // entry, and the last four still hold the position given when the particle was added.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(p.mTrail[i], Vector2(10.0f, 10.0f)) << i;
}

TEST_F(FluidsStepTest, BoilingConversionsAndRemovalsDuringTheStepKeepTheListsSound)
{
    make(400);
    // Water turns into steam when it boils, so handles are appended to the
    // very lists the density pass is walking.
    mFluids->mFluids[FT_WATER].description.boilTarget = FT_STEAM;
    // With the store passed in, each reported contact removes its contaminated particle from
    // inside the update.
    ContactRecorder remover(mFluids.get());
    mFluids->addCollisionBehavior(FT_WATER, FT_CONTAMINATED_WATER, remover.makeBehavior());
    for (int i = 0; i < 3; ++i)
        add(FT_LAVA, Vector2(50.1f + 0.4f * i, 30.1f));
    for (int i = 0; i < 60; ++i) {
        add(FT_WATER, Vector2(49.0f + 0.07f * i, 29.0f + 0.05f * (i % 7)));
        add(FT_CONTAMINATED_WATER, Vector2(49.05f + 0.07f * i, 31.0f - 0.05f * (i % 5)));
    }
    for (int step = 0; step < 20; ++step) {
        mFluids->update(kDt);
        mFluids->applyParticleConstraints();
        // Checked after every step, so a failure names the first step that broke the lists.
        ASSERT_TRUE(listsAreConsistent(*mFluids)) << step;
    }
    // These counts show that boiling, conversion and removal really took place; otherwise sound
    // lists would prove little.
    EXPECT_GT(liveCount(FT_STEAM), 0);
    EXPECT_LT(liveCount(FT_WATER), 60);
    EXPECT_LT(liveCount(FT_CONTAMINATED_WATER), 60);
    EXPECT_GT(remover.mCalls, 0);
}

// A mixed seeded scene, run twice from scratch.
uint64_t runSeededScene()
{
    Rururuvo::Fluids fluids(400, Torvane::AABB(Vector2(0.0f, 0.0f), Vector2(100.0f, 60.0f)));
    Torvane::Random::seed(1234);
    // The capacity of 400 holds for each kind separately, so 530 particles in all fit; the largest
    // group, water, has 300.
    const int counts[NUM_FLUID_TYPES] = {30, 300, 50, 100, 50};
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        const FluidDescription& d = FluidDescriptions[type];
        for (int i = 0; i < counts[type]; ++i) {
            const Vector2 position(Torvane::Random::range(20.0f, 80.0f), Torvane::Random::range(5.0f, 55.0f));
            fluids.addParticle(type, d.particleMass, position, d.initialTemperature);
        }
    }
    for (int step = 0; step < 200; ++step) {
        fluids.update(kDt);
        fluids.applyParticleConstraints();
        fluids.updatePerFrame();
    }
    EXPECT_TRUE(listsAreConsistent(fluids));
    return positionHash(fluids);
}

TEST_F(FluidsStepTest, TheSameSeededSceneGivesTheSamePositions)
{
    // Two runs in one process are compared with each other and not with a recorded value. The
    // second starts with whatever global state the first left behind, so state leaking between
    // stores would show up as a different hash.
    const uint64_t first = runSeededScene();
    EXPECT_EQ(runSeededScene(), first);
}

} // namespace
