/*
 * Applies what happens when particles of two fluid kinds touch. World::_setupFluidCollisions ties
 * ordered pairs of kinds to World member functions, which receive a batch of contact records
 * through an untyped pointer. The handlers read the a and b sides of a record by role, so the
 * order of registration matters. They change particles in the shared mFluids pools, refresh
 * mix-sound timers and throw decorative particles through _addEffect. Lava against contaminated
 * water also carves terrain, removes nearby fluid and applies a blast force.
 */
#include "World/World.h"

#include "Utilities/Random.h"
#include "World/GameState.h"

#include <utility>

namespace Rururuvo {

using RururuvoConstants::FT_CONTAMINATED_WATER;
using RururuvoConstants::FT_LAVA;
using RururuvoConstants::FT_MUD;
using RururuvoConstants::FT_STEAM;
using RururuvoConstants::FT_WATER;
using Torvane::Random;
using Torvane::Vector2;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Contacts write this value afresh instead of adding it, so repeated contacts hold a timer up
// without letting it grow.
constexpr float kMixSoundHold = 0.75f;
// Mix-sound slots of the reactions.
constexpr size_t kMudMixSlot = 2;
constexpr size_t kLavaMixSlot = 4;

constexpr int kFrameSludgeBubble = 24;
// First of three adjacent frames: the steam effects add an offset drawn with Random::index(3).
constexpr int kFrameSteam = 25;
constexpr int kFrameMurkySteam = 28;
constexpr int kFrameSludgeSpray = 30;
constexpr int kFrameBlast = 32;
constexpr float kBlastMass = 0.1f;

// The cast is unchecked, so a handler may only be given a pointer to
// FluidCollisionCallbackParameters. The result refers to the caller's own list, which
// _fluidCollisionCallback_BtoA needs to pass on its swapped records.
std::vector<Fluids::FluidCollisionRecord>& recordsOf(void* parameters)
{
    return static_cast<Fluids::FluidCollisionCallbackParameters*>(parameters)->records;
}

// x drawn before y.
Vector2 randomOffset(float xFrom, float xTo, float yFrom, float yTo)
{
    // C++ leaves the evaluation order of function arguments open, so a statement of its own is
    // what fixes x as the first draw.
    const float x = Random::range(xFrom, xTo);
    return Vector2(x, Random::range(yFrom, yTo));
}

// The callback is built on the address of world, so that World must outlive the registered
// behavior. No pointer to the behavior is kept here once fluids has it.
template <typename Handler>
void registerPair(World& world, Fluids& fluids, int kindA, int kindB, Handler handler)
{
    auto* behavior = new Fluids::CollisionBehavior();
    behavior->mCallback = Torvane::static_pointer_cast<Torvane::Callback>(
        Torvane::SharedPtr<Torvane::MemberCallback<World>>(new Torvane::MemberCallback<World>(&world, handler)));
    fluids.addCollisionBehavior(kindA, kindB, behavior);
}

} // namespace

// Handlers count on the first kind being side a and the second side b. Mud therefore comes second
// for _fluidCollisionCallbackMoisten, which uses the b index on the mud pool, and lava comes
// second for _fluidCollisionCallbackWaterVsLava, which skips other b sides.
void World::_setupFluidCollisions()
{
    if (!mFluids)
        return;
    Fluids& fluids = *mFluids;
    registerPair(*this, fluids, FT_WATER, FT_CONTAMINATED_WATER, &World::_fluidCollisionCallback_AtoB);
    registerPair(*this, fluids, FT_WATER, FT_LAVA, &World::_fluidCollisionCallbackWaterVsLava);
    registerPair(*this, fluids, FT_CONTAMINATED_WATER, FT_LAVA, &World::_fluidCollisionCallbackContaminatedVsLava);
    // Mud is listed first here, so the sides are swapped before _fluidCollisionCallback_AtoB sees
    // them.
    registerPair(*this, fluids, FT_MUD, FT_CONTAMINATED_WATER, &World::_fluidCollisionCallback_BtoA);
    registerPair(*this, fluids, FT_MUD, FT_LAVA, &World::_fluidCollisionCallbackWaterVsLava);
    registerPair(*this, fluids, FT_MUD, FT_MUD, &World::_fluidCollisionCallbackMudVsMud);
    registerPair(*this, fluids, FT_WATER, FT_MUD, &World::_fluidCollisionCallbackWaterVsMud);
    registerPair(*this, fluids, FT_STEAM, FT_MUD, &World::_fluidCollisionCallbackMoisten);
}

void World::_fluidCollisionCallbackWaterVsLava(void* parameters)
{
    for (const Fluids::FluidCollisionRecord& record : recordsOf(parameters)) {
        if (record.b.fluidType != FT_LAVA)
            continue;
        const Vector2 c = record.contactPoint;
        mWaterLost = true;
        if (mMixSoundTimers.size() > kLavaMixSlot)
            mMixSoundTimers[kLavaMixSlot] = kMixSoundHold;
        // The flag and the sound timer are set above this test, so they take effect even without a
        // particle set.
        if (!mEffectParticles)
            continue;

        // k and m place the previous position in fixed steps: k = 15 and m = 3 give an offset of
        // (0.05, -0.075). It lies below the contact, so the step to the current position points
        // upward.
        const float k = static_cast<float>(Random::index(20));
        const float m = static_cast<float>(1 + Random::index(5));
        const float bubbleSize = Random::range(1.0f, 3.0f);
        const float bubbleLife = Random::range(0.5f, 0.6f);
        _addEffect(c, c + Vector2(-0.1f + 0.01f * k, -0.025f * m), 180.0f, Vector2(bubbleSize, bubbleSize), bubbleLife,
            0.0f, kFrameSludgeBubble);

        const Vector2 sprayStep = randomOffset(-0.15f, 0.15f, -0.25f, -0.125f);
        const float spraySize = Random::range(1.0f, 2.0f);
        const float sprayLife = Random::range(0.5f, 0.6f);
        _addEffect(c, c + sprayStep, 180.0f, Vector2(spraySize, spraySize), sprayLife, 0.0f, kFrameSludgeSpray);

        const int steamFrame = kFrameSteam + Random::index(3);
        const float x = c.x + Random::range(-0.5f, 0.5f);
        const float rise = Random::range(-0.25f, -0.15f);
        const float angle = static_cast<float>(Random::index(360)) * kDegreesToRadians;
        const float steamSize = Random::range(2.0f, 4.0f);
        const float lifetime = Random::range(0.65f, 0.75f);
        const float spin = _randomSpin(90, 90);
        _addEffect(Vector2(x, c.y), Vector2(x, c.y + rise), angle, Vector2(steamSize, steamSize), lifetime, spin,
                   steamFrame);
    }
}

// Handles the contact like a bomb. The callback runs once per batch; carving, fluid removal,
// notification and force follow for each record in that order.
void World::_fluidCollisionCallbackContaminatedVsLava(void* parameters)
{
    using namespace RururuvoConstants;
    if (mBombCallback) {
        // The callback receives the address of this local, which is gone after the block, so the
        // pointer must not be kept.
        bool bigShake = false;
        mBombCallback->invoke(&bigShake);
    }
    const float radius = CONTAMINATED_VS_LAVA_BOMB_RADIUS;
    const float kill = CONTAMINATED_VS_LAVA_BOMB_RADIUS_KILL_PERCENT * radius;
    // A copy, so that rock can be cleared by this blast without joining mDiggableMaterials.
    std::vector<int> materials = mDiggableMaterials;
    materials.insert(materials.end(), {MT_ROCK, MT_ROCK_HIGHLIGHT, MT_ROCK_SHADOW});

    for (const Fluids::FluidCollisionRecord& record : recordsOf(parameters)) {
        const Vector2 c = record.contactPoint;
        // Both capsule ends are the same point, which makes the cleared shape a circle around the
        // contact.
        if (mGrid && mMaterialGrid)
            _clearMaterialInCapsule(c, c, radius, materials, true, true);

        if (mFluids) {
            for (int kind = 0; kind < NUM_FLUID_TYPES; ++kind) {
                Torvane::FluidParticleSet& set = *mFluids->getParticlesForFluid(kind);
                for (size_t i = 0; i < set.mParticles.size(); ++i) {
                    const Torvane::FluidParticle& p = set.mParticles[i];
                    // Squares are compared to avoid a root: with a kill radius of 3, a particle at
                    // distance 2 goes (4 < 9) and one at exactly 3 stays.
                    if (p.mActive && (p.mPos - c).lengthSquared() < kill * kill)
                        mFluids->removeParticle(ParticleDescription(kind, static_cast<int32_t>(i), 1));
                }
            }
        }
        if (mGameState)
            mGameState->_notifyExplosion(c, nullptr);
        _applyBombForce(c, radius, CONTAMINATED_VS_LAVA_BOMB_POWER);

        if (!mEffectParticles)
            continue;
        Torvane::ParticleSet& effects = *mEffectParticles;
        for (int i = 0; i < 3; ++i) {
            const int frame = kFrameSludgeBubble - Random::index(2);
            const Vector2 step = randomOffset(-0.1f, 0.1f, -0.125f, -0.025f);
            const float size = Random::range(2.0f, 3.0f);
            const float lifetime = Random::range(0.5f, 0.6f);
            _addEffect(c, c + step, 180.0f, Vector2(size, size), lifetime, 0.0f, frame);
        }
        {
            const Vector2 step = randomOffset(-0.15f, 0.15f, -0.25f, -0.125f);
            const float size = Random::range(1.0f, 2.0f);
            const float lifetime = Random::range(0.5f, 0.6f);
            _addEffect(c, c + step, 180.0f, Vector2(size, size), lifetime, 0.0f, kFrameMurkySteam);
        }
        for (int i = 0; i < 2; ++i) {
            const int frame = kFrameSteam + Random::index(3);
            const Vector2 step = randomOffset(-0.15f, 0.15f, -0.25f, -0.125f);
            const float size = Random::range(3.0f, 4.0f);
            const float lifetime = Random::range(0.5f, 0.75f);
            const float spin = _randomSpin(90, 90);
            _addEffect(c, c + step, 180.0f, Vector2(size, size), lifetime, spin, frame);
        }
        if (Random::next() % 2 == 0) {
            const float x = c.x + Random::range(-0.5f, 0.5f);
            const float rise = Random::range(-0.275f, -0.25f);
            const float size = Random::range(3.0f, 4.0f);
            const float lifetime = Random::range(1.15f, 1.25f);
            _addEffect(
                Vector2(x, c.y), Vector2(x, c.y + rise), 180.0f, Vector2(size, size), lifetime, 0.0f, kFrameMurkySteam);
        }
        for (int i = 0; i < 4; ++i) {
            const Vector2 at = c + randomOffset(-2.5f, 2.5f, -2.5f, 2.5f);
            const float angle = static_cast<float>(Random::index(360));
            const float size = Random::range(1.0f, 3.0f);
            int index = -1;
            // Added directly because _addEffect fixes the mass at 1 and this particle needs
            // kBlastMass. Equal current and previous positions give it no starting step.
            effects.addParticle(kBlastMass, at, at, angle, Vector2(size, size), Vector2(0.0f, 0.0f),
                Vector2(0.0f, 0.0f), 0.5f, 0.0f, kFrameBlast, index);
            // A negative index means no slot was assigned, so it must be ruled out before indexing
            // mParticles.
            if (index < 0)
                continue;
            Torvane::Particle& blast = effects.mParticles[static_cast<size_t>(index)];
            const float end = Random::range(9.0f, 10.0f);
            blast.mEndSize = Vector2(end, end);
            blast.mFadeOutTime = Random::range(0.15f, 0.5f);
        }
    }
}

// The swap happens in place, so the caller's records are still swapped after this returns.
void World::_fluidCollisionCallback_BtoA(void* parameters)
{
    for (Fluids::FluidCollisionRecord& record : recordsOf(parameters))
        std::swap(record.a, record.b);
    _fluidCollisionCallback_AtoB(parameters);
}

// Only the drier particle of a pair changes dryness: with 0.2 against 0.8 and a rate of 0.5, the
// drier one moves to 0.8 - 0.6 * 0.5 = 0.5. Records are worked through in sequence, so a later
// contact sees values changed by an earlier one.
void World::_fluidCollisionCallbackMudVsMud(void* parameters)
{
    if (!mFluids)
        return;
    const float rate = RururuvoConstants::FluidDescriptions[FT_MUD].wettingRate;
    Torvane::FluidParticleSet& mud = *mFluids->getParticlesForFluid(FT_MUD);
    for (const Fluids::FluidCollisionRecord& record : recordsOf(parameters)) {
        Torvane::FluidParticle& a = mud.mParticles[static_cast<size_t>(record.a.index)];
        Torvane::FluidParticle& b = mud.mParticles[static_cast<size_t>(record.b.index)];
        if (a.mDryness < b.mDryness)
            b.mDryness += (a.mDryness - b.mDryness) * rate;
        else if (b.mDryness < a.mDryness)
            a.mDryness += (b.mDryness - a.mDryness) * rate;
        // Variant 1 spreads to the other particle and is not undone here.
        if (a.mVariant == 1)
            b.mVariant = 1;
        else if (b.mVariant == 1)
            a.mVariant = 1;
    }
}

// Moistening uses the b indices on the mud pool before _fluidCollisionCallback_AtoB acts on the
// same records. The sound timer is refreshed whether or not the rule flag is set.
void World::_fluidCollisionCallbackWaterVsMud(void* parameters)
{
    _fluidCollisionCallbackMoisten(parameters);
    if (mFluidRuleFlags.waterTurnsIntoMud)
        _fluidCollisionCallback_AtoB(parameters);
    if (mMixSoundTimers.size() > kMudMixSlot)
        mMixSoundTimers[kMudMixSlot] = kMixSoundHold;
}

// Requires mud on the b side, since fluidType is not checked. At dryness 0 a particle must dry all
// over again before _reactWithOutline absorbs it at 1.
void World::_fluidCollisionCallbackMoisten(void* parameters)
{
    if (!mFluids)
        return;
    Torvane::FluidParticleSet& mud = *mFluids->getParticlesForFluid(FT_MUD);
    for (const Fluids::FluidCollisionRecord& record : recordsOf(parameters))
        mud.mParticles[static_cast<size_t>(record.b.index)].mDryness = 0.0f;
}

} // namespace Rururuvo
