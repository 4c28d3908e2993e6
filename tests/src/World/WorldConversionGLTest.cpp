/*
 * Checks how fluid particles change kind or disappear inside a world: by touching another fluid,
 * by being too cold, or by being taken by an object. A test seeds particles at cell centres and
 * then calls the one world step it is about, instead of running whole frames. The contact tests
 * build the collision records by hand and pass them to the callback that the solver would feed.
 * Results are read back from the pools kept per fluid, where a conversion shows as one count
 * falling and another rising.
 */
#include "WorldFixture.h"
#include "WorldFrameProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rururuvo::Fluids;
using Rururuvo::GridCell;
using Rururuvo::ParticleDescription;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;
using WorldTestSupport::FrameProbe;

// Starts from an open field with no terrain, so particles touch nothing but what a test places.
// World members are reached through the fixture's current world, which a test may replace by
// loading again.
class WorldConversionGLTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        load(filled(80, 40, '.'));
    }

    Vector2 centre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }

    ParticleDescription add(int type, const Vector2& at, float temperature = 100.0f)
    {
        const int slot = world->mFluids->addParticle(type, 1.0f, at, temperature);
        // A negative slot means that the particle was not stored. This is EXPECT and not ASSERT
        // because gtest's ASSERT macros return without a value and so only compile in void
        // functions.
        EXPECT_GE(slot, 0);
        return ParticleDescription(type, slot, 1);
    }

    int count(int type) const { return world->mFluids->getParticlesForFluid(type)->mNumParticles; }

    Torvane::FluidParticle& particle(int type, int slot)
    {
        return world->mFluids->getParticlesForFluid(type)->mParticles[static_cast<size_t>(slot)];
    }

    static Fluids::FluidCollisionRecord record(const ParticleDescription& a, const ParticleDescription& b,
                                               const Vector2& contact)
    {
        return Fluids::FluidCollisionRecord{a, b, contact};
    }
};

TEST_F(WorldConversionGLTest, WaterTouchingContaminatedWaterIsContaminatedWithBubblesAtTheContact)
{
    World& w = *world;
    const ParticleDescription water = add(RururuvoConstants::FT_WATER, centre(40, 20));
    const ParticleDescription murk = add(RururuvoConstants::FT_CONTAMINATED_WATER, centre(41, 20));
    // The midpoint differs from both particle positions, so effects found there must have used the
    // record's contact point and not a particle's place.
    const Vector2 contact = (centre(40, 20) + centre(41, 20)) * 0.5f;
    const int effectsBefore = w.mEffectParticles->mNumParticles;
    Fluids::FluidCollisionCallbackParameters parameters{{record(water, murk, contact)}};
    w._fluidCollisionCallback_AtoB(&parameters);

    EXPECT_EQ(count(RururuvoConstants::FT_WATER), 0);
    EXPECT_EQ(count(RururuvoConstants::FT_CONTAMINATED_WATER), 2);
    EXPECT_TRUE(w.mWaterLost);
    // The total may be 4 or 5, but at least 4 must sit on the contact point. No update runs after
    // the callback, so the new effects have not moved yet and can be compared by position.
    const int added = w.mEffectParticles->mNumParticles - effectsBefore;
    EXPECT_GE(added, 4);
    EXPECT_LE(added, 5);
    // Three bubbles and a puff start at the contact point.
    int atContact = 0;
    for (const Torvane::Particle& p : w.mEffectParticles->mParticles)
        atContact += p.mActive && p.mPos == contact ? 1 : 0;
    EXPECT_GE(atContact, 4);
}

TEST_F(WorldConversionGLTest, ContaminatedWaterMeetingMudSetsAsCementOnlyWhenCementIsOn)
{
    struct Case {
        const char* name;
        bool cement;
        int variant;
    };
    // The same contact converts the murky particle to mud in both cases. Only the variant of the
    // new mud tells them apart: 1 with cement on, 0 with it off.
    const Case cases[] = {{"cement enabled", true, 1}, {"\"CementEnabled\" 0", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(filled(80, 40, '.'));
        World& w = *world;
        w.mFluidRuleFlags.cementEnabled = c.cement;
        const ParticleDescription mud = add(RururuvoConstants::FT_MUD, centre(40, 20));
        const ParticleDescription murk = add(RururuvoConstants::FT_CONTAMINATED_WATER, centre(41, 20));
        // The records come with the lower kind first; the mud pair's callback swaps them.
        Fluids::FluidCollisionCallbackParameters parameters{{record(murk, mud, centre(40, 20))}};
        w._fluidCollisionCallback_AtoB(&parameters);
        EXPECT_EQ(count(RururuvoConstants::FT_CONTAMINATED_WATER), 0);
        ASSERT_EQ(count(RururuvoConstants::FT_MUD), 2);
        EXPECT_FALSE(w.mWaterLost) << "only contamination loses water";
        const Torvane::FluidParticleSet& pool = *w.mFluids->getParticlesForFluid(RururuvoConstants::FT_MUD);
        // The mud that was there first keeps variant 0 even with cement on. The converted particle
        // is read from slot 1, the next one after the single mud particle, which is why the count
        // of 2 is asserted first.
        EXPECT_EQ(pool.mParticles[static_cast<size_t>(mud.index)].mVariant, 0);
        EXPECT_EQ(pool.mParticles[1].mVariant, c.variant);
    }
}

TEST_F(WorldConversionGLTest, ASecondRecordForAConvertedParticleIsSkipped)
{
    World& w = *world;
    const ParticleDescription water = add(RururuvoConstants::FT_WATER, centre(40, 20));
    const ParticleDescription first = add(RururuvoConstants::FT_CONTAMINATED_WATER, centre(41, 20));
    const ParticleDescription second = add(RururuvoConstants::FT_CONTAMINATED_WATER, centre(39, 20));
    // Both records name the same water particle. The first one converts it, so the second refers
    // to a slot that no longer holds water. Three is the two original murky particles plus one
    // conversion.
    Fluids::FluidCollisionCallbackParameters parameters{
        {record(water, first, centre(40, 20)), record(water, second, centre(40, 20))}};
    w._fluidCollisionCallback_AtoB(&parameters);
    EXPECT_EQ(count(RururuvoConstants::FT_WATER), 0);
    EXPECT_EQ(count(RururuvoConstants::FT_CONTAMINATED_WATER), 3);
}

TEST_F(WorldConversionGLTest, ParticlesColderThanTheirKindAllowsFreeze)
{
    struct Case {
        int type;
        float temperature;
        bool stays;
    };
    // The limit itself is warm enough: lava stays at 3500 and goes at 3499, water stays at 30 and
    // goes at 29.9.
    const Case cases[] = {
        {RururuvoConstants::FT_LAVA, 3499.0f, false},
        {RururuvoConstants::FT_LAVA, 3500.0f, true},
        {RururuvoConstants::FT_WATER, 29.9f, false},
        {RururuvoConstants::FT_WATER, 30.0f, true},
        {RururuvoConstants::FT_STEAM, 29.0f, false},
    };
    // Each case gets its own column, because two cases can share a pool and a particle is found
    // again by position. The second loop has to walk the same columns in the same order.
    int x = 10;
    for (const Case& c : cases)
        add(c.type, centre(x++, 20), c.temperature);
    world->_freezeFluids();
    x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temperature);
        bool found = false;
        // The active flag must be checked as well, since the loop visits the pool's slots whether
        // or not they are in use.
        for (const Torvane::FluidParticle& p : world->mFluids->getParticlesForFluid(c.type)->mParticles)
            found = found || (p.mActive && p.mPos == centre(x, 20));
        EXPECT_EQ(found, c.stays);
        ++x;
    }
}

TEST_F(WorldConversionGLTest, AParticleInsideTwoFluidObjectsIsOfferedToBothAndRemovedOnce)
{
    World& w = *world;
    const Vector2 at = centre(40, 20);
    auto* first = new FrameProbe(at, 2.0f);
    auto* second = new FrameProbe(at + Vector2(1.0f, 0.0f), 2.0f);
    auto* dry = new FrameProbe(at, 2.0f);
    // It sits exactly where the first probe does, so only this flag can explain why it is offered
    // nothing.
    dry->mFluidsCollide = false;
    auto* apart = new FrameProbe(centre(10, 10), 1.0f);
    for (FrameProbe* probe : {first, second, dry, apart}) {
        probe->takesParticles = true;
        w.mObjects.push_back(probe);
    }
    add(RururuvoConstants::FT_WATER, at);
    // This particle is 20 cells away from the nearest probe and must survive, which makes the
    // final count 1. A count of 0 would mean that removal reached too far.
    add(RururuvoConstants::FT_WATER, centre(60, 20));
    // The store lists new particles in its cells at its next step.
    w.mFluids->update(RururuvoConstants::PhysicsUpdateRate);

    w._resolveObjectCollisions();
    EXPECT_EQ(first->particlesOffered, 1);
    EXPECT_EQ(second->particlesOffered, 1);
    EXPECT_EQ(dry->particlesOffered, 0);
    EXPECT_EQ(apart->particlesOffered, 0);
    EXPECT_EQ(count(RururuvoConstants::FT_WATER), 1);
}

} // namespace
