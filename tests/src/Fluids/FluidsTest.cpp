/*
 * Checks the bookkeeping of the fluid store: how particles take and free pool slots, change kind,
 * and enter or leave the per-cell lists. Adding a particle fills a slot but does not list it;
 * update() works out its cell and lists it, so tests that look at the lists run a step first.
 * Conversion and removal edit the lists at once. Tuning values are picked up when a store is
 * built, and a changed cell size takes effect at the following update(). The fixture's default
 * store has 400 slots per kind over 40 x 24 cells.
 */
#include "FluidsTestSupport.h"

#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using FluidsTestSupport::FluidsFixture;
using FluidsTestSupport::kDt;
using FluidsTestSupport::listsAreConsistent;
using Rururuvo::Fluids;
using Rururuvo::GridCell;
using Rururuvo::ParticleDescription;
using Torvane::AABB;
using Torvane::Vector2;
using namespace RururuvoConstants;

namespace {

// Adds a check for a single handle, where listsAreConsistent judges the whole store.
class FluidsStoreTest : public FluidsFixture {
protected:
    // Looks in the list that the particle's own cell index names, so a handle left behind in some
    // other cell does not count. Exactly one match is required, which makes a double listing fail
    // as well as a missing one.
    bool isListed(const ParticleDescription& handle)
    {
        const Torvane::FluidParticle& p = particle(handle.fluidType, handle.index);
        // A negative index names no cell and must not be used to index the grid's data.
        if (p.mCellIndex < 0)
            return false;
        const Fluids::ParticleList& list = mFluids->mParticleGrid->data[p.mCellIndex];
        return std::count(list.begin(), list.end(), handle) == 1;
    }
};

// A cell's neighbour list includes the cell itself and leaves out cells beyond the border, so a
// corner has 4 entries, an edge 6 and an inner cell 9. The order matters to the comparison: x is
// the outer loop and y the inner one.
TEST_F(FluidsStoreTest, NeighbourListsCoverTheExistingCellsInColumnMajorOrder)
{
    ASSERT_EQ(mFluids->mGrid->columns, 40);
    ASSERT_EQ(mFluids->mGrid->rows, 24);
    struct Case {
        int x, y;
        std::vector<int> cells;
    };
    // Cell numbers are row-major although the lists run column by column. For (5, 7) the first
    // neighbour is (4, 6), which is 4 + 40 * 6 = 244, and the second is (4, 7), which is 284.
    const auto at = [](int x, int y) { return x + 40 * y; };
    const Case cases[] = {
        {0, 0, {at(0, 0), at(0, 1), at(1, 0), at(1, 1)}},
        {39, 23, {at(38, 22), at(38, 23), at(39, 22), at(39, 23)}},
        {5, 0, {at(4, 0), at(4, 1), at(5, 0), at(5, 1), at(6, 0), at(6, 1)}},
        {0, 7, {at(0, 6), at(0, 7), at(0, 8), at(1, 6), at(1, 7), at(1, 8)}},
        {5, 7,
         {at(4, 6), at(4, 7), at(4, 8), at(5, 6), at(5, 7), at(5, 8), at(6, 6), at(6, 7), at(6, 8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const Fluids::NeighborList& list = mFluids->mNeighborGrid->at(c.x, c.y);
        EXPECT_EQ(std::vector<int>(list.cells, list.cells + list.count), c.cells);
    }
}

// The box sticks out on the left and at the top, and both sides are clamped. Its right side gives
// column 11 / 2.5 = 4.4, so 4, and its lower side gives row (60 - 10) / 2.5 = 20.
TEST_F(FluidsStoreTest, BoundaryCellsOfABoxStayInsideTheGridMinimumFirst)
{
    GridCell minCell, maxCell;
    // Row 0 is the top, so the box's lower corner gives the larger row.
    mFluids->getBoundaryFluidCellsForAABB(AABB(Vector2(-20.0f, 10.0f), Vector2(11.0f, 200.0f)), minCell, maxCell);
    EXPECT_EQ(minCell, GridCell(0, 0));
    EXPECT_EQ(maxCell, GridCell(4, 20));
    // The clamped cell must be usable as it stands for looking up a particle list.
    EXPECT_NE(mFluids->getParticleListForFluidCell(maxCell), nullptr);
}

TEST_F(FluidsStoreTest, AddSetsUpTheParticleAndAFullPoolRefusesWithoutSideEffects)
{
    // The old position differs from the position, so mixing up the two arguments would show.
    const int slot = mFluids->addParticle(FT_MUD, 2.0f, Vector2(10.0f, 10.0f), Vector2(9.0f, 10.0f), 77.0f, 0.4f);
    ASSERT_EQ(slot, 0);
    const Torvane::FluidParticle& p = particle(FT_MUD, slot);
    EXPECT_EQ(p.mSize, Vector2(1.6f, 1.6f));
    EXPECT_EQ(p.mFluidValue, 77.0f);
    EXPECT_EQ(p.mDryness, 0.4f);
    EXPECT_EQ(p.mLifetime, 0.0f);
    EXPECT_EQ(p.mOldPos, Vector2(9.0f, 10.0f));
    EXPECT_EQ(p.mMass, 2.0f);
    EXPECT_TRUE(mFluids->mFluids[FT_MUD].used);
    EXPECT_FALSE(mFluids->mFluids[FT_WATER].used);

    // Water slots count up from 0 although mud already holds a particle, because each kind has a
    // pool of its own. The x positions run from 1.0 to 80.8 and stay inside the level.
    for (int i = 0; i < NUM_PARTICLES; ++i)
        ASSERT_EQ(add(FT_WATER, Vector2(1.0f + 0.2f * (i % 400), 30.0f)), i);
    // This is a copy, not a reference; otherwise the comparison below would hold even if the
    // refused add overwrote the last slot.
    const Torvane::FluidParticle before = particle(FT_WATER, 399);
    EXPECT_EQ(add(FT_WATER, Vector2(50.0f, 50.0f)), -1);
    EXPECT_EQ(liveCount(FT_WATER), NUM_PARTICLES);
    EXPECT_EQ(particle(FT_WATER, 399).mPos, before.mPos);

    // A failed add still marks the kind as used.
    make(0);
    EXPECT_EQ(add(FT_LAVA, Vector2(5.0f, 5.0f)), -1);
    EXPECT_TRUE(mFluids->mFluids[FT_LAVA].used);
}

// Guards against deciding whether to list a particle just by comparing its old and new cell index.
// For a particle in cell 0 both could be 0, and it would then never be listed.
TEST_F(FluidsStoreTest, ANewParticleIsListedAtTheNextStepEvenInCellZero)
{
    noGravity();
    // The first step lists everyone anyway, having just built the grid.
    mFluids->update(kDt);
    // Both in the top-left cell, whose index 0 equals the pool's fresh value.
    const int a = add(FT_WATER, Vector2(0.5f, 59.5f));
    // Both y values give row (60 - 59.5) / 2.5 = 0.2, so 0, and both x values give column 0.
    const int b = add(FT_WATER, Vector2(1.5f, 59.5f));
    EXPECT_FALSE(isListed(ParticleDescription(FT_WATER, a, 1)));

    mFluids->update(kDt);
    EXPECT_TRUE(isListed(ParticleDescription(FT_WATER, a, 1)));
    EXPECT_TRUE(isListed(ParticleDescription(FT_WATER, b, 1)));
    EXPECT_EQ(particle(FT_WATER, a).mCellIndex, 0);
    // The two particles share a cell and are 1 apart, and they count as one pair, not one for each
    // direction.
    EXPECT_EQ(mFluids->mPairCount, 1u);
}

// Removal must be repeatable with the same handle, since a caller may still hold one for a
// particle that is gone.
TEST_F(FluidsStoreTest, RemovalFreesTheSlotAndUnlistsItOnce)
{
    const int a = add(FT_WATER, Vector2(20.0f, 20.0f));
    const int b = add(FT_WATER, Vector2(20.5f, 20.0f));
    mFluids->update(kDt);
    const ParticleDescription handle(FT_WATER, a, 1);
    ASSERT_TRUE(isListed(handle));

    mFluids->removeParticle(handle);
    EXPECT_FALSE(particle(FT_WATER, a).mActive);
    EXPECT_EQ(liveCount(FT_WATER), 1);
    EXPECT_TRUE(listsAreConsistent(*mFluids));
    // The slot is already inactive, so the second call must neither lower the live count again nor
    // disturb the neighbour's listing.
    mFluids->removeParticle(handle);
    EXPECT_EQ(liveCount(FT_WATER), 1);
    EXPECT_TRUE(isListed(ParticleDescription(FT_WATER, b, 1)));

    // The freed slot is reused, and its new particle starts with variant 0.
    particle(FT_WATER, a).mVariant = 1;
    EXPECT_EQ(add(FT_WATER, Vector2(30.0f, 30.0f)), a);
    EXPECT_EQ(particle(FT_WATER, a).mVariant, 0);
}

// A conversion takes a slot in the target kind's pool and frees the old one, so the caller has to
// go on with the returned slot.
TEST_F(FluidsStoreTest, ConversionCarriesStateAndMovesTheHandle)
{
    const int water = add(FT_CONTAMINATED_WATER, Vector2(20.0f, 20.0f));
    mFluids->update(kDt);
    // The reference points into the water pool. These values are set by hand after the step so
    // that update() cannot change them before the conversion copies them.
    Torvane::FluidParticle& old = particle(FT_CONTAMINATED_WATER, water);
    old.mFluidValue = 123.0f;
    old.mDensity = 2.5f;
    old.mNearDensity = 1.5f;
    old.mDryness = 0.7f;
    old.mVariant = 1;
    // No step runs between here and the checks, so the new particle must take over the cell index
    // and the list entry directly.
    const int cell = old.mCellIndex;

    const int mud = mFluids->changeParticleToFluidType(FT_MUD, ParticleDescription(FT_CONTAMINATED_WATER, water, 1));
    ASSERT_GE(mud, 0);
    const Torvane::FluidParticle& p = particle(FT_MUD, mud);
    EXPECT_EQ(p.mFluidValue, 123.0f);
    EXPECT_EQ(p.mDensity, 2.5f);
    EXPECT_EQ(p.mNearDensity, 1.5f);
    EXPECT_EQ(p.mCellIndex, cell);
    // Mud dries, so it keeps the dryness; the colour variant carries over.
    EXPECT_EQ(p.mDryness, 0.7f);
    EXPECT_EQ(p.mVariant, 1);
    // Mass is not carried over but comes from the description of the new kind.
    EXPECT_EQ(p.mMass, FluidDescriptions[FT_MUD].particleMass);
    EXPECT_TRUE(mFluids->mFluids[FT_MUD].used);
    EXPECT_EQ(liveCount(FT_CONTAMINATED_WATER), 0);
    EXPECT_TRUE(isListed(ParticleDescription(FT_MUD, mud, 1)));
    EXPECT_TRUE(listsAreConsistent(*mFluids));

    // Water does not dry: a conversion back drops the dryness.
    const int back = mFluids->changeParticleToFluidType(FT_WATER, ParticleDescription(FT_MUD, mud, 1));
    EXPECT_EQ(particle(FT_WATER, back).mDryness, 0.0f);
}

// When the target pool has no free slot the particle is lost, not kept in its old kind. The result
// is -1, the source count falls to 0, and no stale handle may stay in the cell list.
TEST_F(FluidsStoreTest, ConvertingIntoAFullKindDestroysTheParticle)
{
    for (int i = 0; i < NUM_PARTICLES; ++i)
        add(FT_LAVA, Vector2(1.0f + 0.2f * i, 40.0f));
    const int water = add(FT_WATER, Vector2(20.0f, 20.0f));
    mFluids->update(kDt);

    EXPECT_EQ(mFluids->changeParticleToFluidType(FT_LAVA, ParticleDescription(FT_WATER, water, 1)), -1);
    EXPECT_EQ(liveCount(FT_WATER), 0);
    EXPECT_EQ(liveCount(FT_LAVA), NUM_PARTICLES);
    EXPECT_TRUE(listsAreConsistent(*mFluids));
}

// Damping scales the velocity and also the step implied by the old position. The step is (20 - 19,
// 20 - 22) = (1, -2), and a quarter of it is (0.25, -0.5), so the old position becomes (19.75,
// 20.5). The position itself stays put.
TEST_F(FluidsStoreTest, DampedConversionScalesTheMotion)
{
    const int slot = mFluids->addParticle(FT_WATER, 1.0f, Vector2(20.0f, 20.0f), Vector2(19.0f, 22.0f), 60.0f, 0.0f);
    particle(FT_WATER, slot).mVel = Vector2(60.0f, -120.0f);

    const int steam =
        mFluids->changeParticleToFluidTypeWithDamping(FT_STEAM, ParticleDescription(FT_WATER, slot, 1), 0.25f);
    ASSERT_GE(steam, 0);
    const Torvane::FluidParticle& p = particle(FT_STEAM, steam);
    EXPECT_EQ(p.mPos, Vector2(20.0f, 20.0f));
    EXPECT_EQ(p.mOldPos, Vector2(19.75f, 20.5f));
    EXPECT_EQ(p.mVel, Vector2(15.0f, -30.0f));
    EXPECT_EQ(p.mMass, 0.25f);
    EXPECT_EQ(liveCount(FT_WATER), 0);
}

// The table has five entries per row, indexed by first kind * 5 + second kind, and a registration
// fills both mirrored entries.
TEST_F(FluidsStoreTest, BehavioursServeBothOrdersAndAreOwnedOnce)
{
    // The store takes ownership of the pointer, so the test must not delete it.
    auto* waterContaminated = new Fluids::CollisionBehavior();
    mFluids->addCollisionBehavior(FT_WATER, FT_CONTAMINATED_WATER, waterContaminated);
    EXPECT_EQ(mFluids->mBehaviorTable[FT_WATER * 5 + FT_CONTAMINATED_WATER], waterContaminated);
    EXPECT_EQ(mFluids->mBehaviorTable[FT_CONTAMINATED_WATER * 5 + FT_WATER], waterContaminated);
    EXPECT_EQ(mFluids->mBehaviorTable[FT_WATER * 5 + FT_WATER], nullptr);

    // One object for two pairs is deleted once when the store goes (ASan).
    auto* lava = new Fluids::CollisionBehavior();
    mFluids->addCollisionBehavior(FT_WATER, FT_LAVA, lava);
    mFluids->addCollisionBehavior(FT_CONTAMINATED_WATER, FT_LAVA, lava);
    // Three registrations used two distinct objects, and the owning collection holds each of them
    // once.
    EXPECT_EQ(mFluids->mCollisionBehaviors.size(), 2u);
    EXPECT_EQ(mFluids->mBehaviorTable[FT_LAVA * 5 + FT_CONTAMINATED_WATER], lava);
}

// The tuning values are set before make() so that the new store starts with them, as the gravity
// check straight after it confirms.
TEST_F(FluidsStoreTest, TunedCellSizeRebuildsTheGridAndRelistsEveryone)
{
    Torvane::ValueTweaker::setTweakableValue("H_DISTANCE", "2.5", Torvane::ValueTweaker::VDT_FLOAT);
    Torvane::ValueTweaker::setTweakableValue("GRAVITY", "0 0", Torvane::ValueTweaker::VDT_VECTOR2);
    make(400);
    EXPECT_EQ(mFluids->mGravity, Vector2(0.0f, 0.0f));
    for (int i = 0; i < 50; ++i)
        add(FT_WATER, Vector2(3.0f + 1.7f * i, 5.0f + 1.1f * i));
    // Cell 0 keeps its number across the rebuild, so only a full re-listing finds it.
    add(FT_WATER, Vector2(1.0f, 59.0f));
    mFluids->update(kDt);
    ASSERT_TRUE(listsAreConsistent(*mFluids));

    Torvane::ValueTweaker::setTweakableValue("H_DISTANCE", "5", Torvane::ValueTweaker::VDT_FLOAT);
    // Setting the value does not touch the grid. The rebuild waits for update(), so cell lists do
    // not change between steps. Afterwards 100 / 5 gives 20 columns and 60 / 5 gives 12 rows.
    EXPECT_EQ(mFluids->mGrid->columns, 40);
    mFluids->update(kDt);
    EXPECT_EQ(mFluids->mGrid->columns, 20);
    EXPECT_EQ(mFluids->mGrid->rows, 12);
    // Cell numbers depend on the column count, so indices from the old grid are meaningless in the
    // new one.
    EXPECT_TRUE(listsAreConsistent(*mFluids));
    // The constraint distance keeps its construction-time value.
    EXPECT_FLOAT_EQ(mFluids->mConstraintDistance, 1.25f);

    // A cell size that cannot make a grid is refused and the grid kept.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    // Zero and negative sizes give no grid, and 1e-30 would ask for about 1e32 columns, far beyond
    // an int. The last good size of 5 must survive all three.
    for (const char* bad : {"0", "-2", "1e-30"}) {
        Torvane::ValueTweaker::setTweakableValue("H_DISTANCE", bad, Torvane::ValueTweaker::VDT_FLOAT);
        mFluids->update(kDt);
        EXPECT_EQ(mFluids->mGrid->columns, 20) << bad;
        EXPECT_EQ(mFluids->mCellSize, 5.0f) << bad;
    }
    EXPECT_TRUE(listsAreConsistent(*mFluids));
}

// A binding lets the tweaker write straight into a member of the store, so it has to be removed
// when the store is destroyed.
TEST_F(FluidsStoreTest, TuningBindingsEndWithTheStore)
{
    Torvane::ValueTweaker::setTweakableValue("COLLISION_DISTANCE", "2", Torvane::ValueTweaker::VDT_FLOAT);
    make(10);
    EXPECT_EQ(mFluids->mCollisionDistance, 2.0f);
    mFluids.reset();
    // Would write into the freed store if the binding outlived it (ASan).
    Torvane::ValueTweaker::setTweakableValue("COLLISION_DISTANCE", "3", Torvane::ValueTweaker::VDT_FLOAT);
    EXPECT_TRUE(Torvane::ValueTweaker::mTweakables["COLLISION_DISTANCE"].mMappings.empty());
}

// Bounds without any area would give zero columns and rows, so the store must fall back to a
// single cell. A particle far outside still lands in that cell, and a step runs normally.
TEST_F(FluidsStoreTest, DegenerateBoundsStillGiveOneCell)
{
    Rururuvo::Fluids flat(4, AABB(Vector2(5.0f, 5.0f), Vector2(5.0f, 5.0f)));
    EXPECT_EQ(flat.mGrid->columns, 1);
    EXPECT_EQ(flat.mGrid->rows, 1);
    flat.addParticle(FT_WATER, 1.0f, Vector2(100.0f, -100.0f), 60.0f);
    flat.update(kDt);
    EXPECT_TRUE(listsAreConsistent(flat));
}

} // namespace
