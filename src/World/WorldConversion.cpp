/*
 * Changes the fluid pools in two ways. The collision callback turns the first particle of a
 * reported contact into the fluid of the second, adding bubbles and puffs when that second fluid
 * is contaminated water. The freezing sweep removes particles that are colder than their fluid
 * allows. Both work directly on the pools of mFluids and do nothing without it, and both read a
 * slot's mActive before touching it, since slots can be vacated during the same step.
 */
#include "World/World.h"

#include "Utilities/Random.h"

namespace Rururuvo {

using RururuvoConstants::FluidDescriptions;
using Torvane::Random;
using Torvane::Vector2;

namespace {

constexpr size_t kContaminationMixSound = RururuvoConstants::FT_CONTAMINATED_WATER;

} // namespace

void World::_fluidCollisionCallback_AtoB(void* parameters)
{
    if (!parameters || !mFluids)
        return;
    const auto& records = static_cast<Fluids::FluidCollisionCallbackParameters*>(parameters)->records;
    for (const Fluids::FluidCollisionRecord& record : records) {
        const Torvane::FluidParticleSet& pool = *mFluids->getParticlesForFluid(record.a.fluidType);
        // An earlier record of this step may have converted or removed it.
        if (!pool.mParticles[static_cast<size_t>(record.a.index)].mActive)
            continue;
        // This runs ahead of the conversion, so the flag, the timer and the effects follow from
        // the contact itself and do not depend on whether the change below succeeds.
        if (record.b.fluidType == RururuvoConstants::FT_CONTAMINATED_WATER) {
            mWaterLost = true;
            if (kContaminationMixSound < mMixSoundTimers.size())
                mMixSoundTimers[kContaminationMixSound] = 0.75f;
            if (mEffectParticles) {
                const Vector2 c = record.contactPoint;
                auto bubble = [&](const Vector2& position, const Vector2& previous, float size, float lifetime) {
                    _addEffect(position, previous, 180.0f, Vector2(size, size), lifetime, 0.0f, 23);
                };
                auto puff = [&](const Vector2& position, const Vector2& previous, float size, float lifetime) {
                    _addEffect(position, previous, 180.0f, Vector2(size, size), lifetime, 0.0f, 28);
                };
                for (int i = 0; i < 3; ++i) {
                    // The draws go into named locals because the order in which arguments of one
                    // call are evaluated is unspecified; this keeps the random sequence fixed as
                    // x, y, size, lifetime.
                    const float dx = -0.1f + _effectDraw() * 0.00002f;
                    const float dy = -0.125f + _effectDraw() * 0.00001f;
                    const float size = 2.0f + _effectDraw() * 0.0001f;
                    bubble(c, c + Vector2(dx, dy), size, 0.5f + _effectDraw() * 0.00001f);
                }
                const float dx = -0.15f + _effectDraw() * 0.00003f;
                const float dy = -0.25f + _effectDraw() * 0.0000125f;
                const float size = 1.0f + _effectDraw() * 0.0001f;
                puff(c, c + Vector2(dx, dy), size, 0.5f + _effectDraw() * 0.00001f);
                if (Random::next() % 2 == 0) {
                    const float x = c.x - 0.5f + _effectDraw() * 0.0001f;
                    const float y = c.y - 0.275f + _effectDraw() * 0.0000025f;
                    const float largeSize = 3.0f + _effectDraw() * 0.0001f;
                    puff(Vector2(x, c.y), Vector2(x, y), largeSize, 1.15f + _effectDraw() * 0.00001f);
                }
            }
        }
        // The returned slot belongs to the pool of the new fluid, which is why the mud pool is
        // indexed with it below. A negative slot is treated as no particle to mark.
        const int slot = mFluids->changeParticleToFluidType(record.b.fluidType, record.a);
        // Contaminated water set into mud is cement: it dries into rock.
        if (slot >= 0 && mFluidRuleFlags.cementEnabled &&
            record.a.fluidType == RururuvoConstants::FT_CONTAMINATED_WATER &&
            record.b.fluidType == RururuvoConstants::FT_MUD)
            mFluids->getParticlesForFluid(RururuvoConstants::FT_MUD)->mParticles[static_cast<size_t>(slot)].mVariant =
                1;
    }
}

void World::_freezeFluids()
{
    if (!mFluids)
        return;
    for (int type = 0; type < RururuvoConstants::NUM_FLUID_TYPES; ++type) {
        const Torvane::FluidParticleSet& set = *mFluids->getParticlesForFluid(type);
        if (set.mNumParticles <= 0)
            continue;
        const float freezing = FluidDescriptions[type].freezeTemperature;
        // Removals may lower the highest slot, so the end is read afresh.
        for (unsigned int i = 0; i < _poolEnd(set); ++i) {
            const Torvane::FluidParticle& particle = set.mParticles[i];
            // The comparison is strict, so a particle exactly at the freezing temperature stays.
            if (particle.mActive && particle.mFluidValue < freezing)
                mFluids->removeParticle(ParticleDescription(type, static_cast<int>(i), 1));
        }
    }
}

} // namespace Rururuvo
