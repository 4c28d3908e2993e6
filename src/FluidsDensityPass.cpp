#include "Fluids.h"

#include "Utilities/Logger.h"

#include <algorithm>

using RururuvoConstants::FluidDescription;
using RururuvoConstants::FluidDescriptions;
using RururuvoConstants::NUM_FLUID_TYPES;
using Torvane::FluidParticle;
using Torvane::FluidParticleSet;
using Torvane::Logger;
using Torvane::Vector2;

namespace Rururuvo {

namespace {

// Orders handles as the pass visits particles: by kind, then slot.
inline int64_t visitKey(int32_t fluidType, int32_t index)
{
    return static_cast<int64_t>(fluidType) << 32 | static_cast<uint32_t>(index);
}

} // namespace

// Step 3: densities, pairs, contacts and heat. The values it reads per kind
// are gathered once; the contact rules come from the global table, the rest
// from this level's copies.
struct Fluids::DensityPass {
    explicit DensityPass(Fluids& owner);

    // Pairs, contacts and heat of slot i of kind k with every particle it
    // visits; false once the pair array is full, which ends the pass.
    bool scan(int k, unsigned int i);

    // Bit b: handle begin + b is visited from (k, i) and lies within the
    // interaction radius. Branch-free, as these tests mostly fail.
    uint64_t candidates(const ParticleDescription* handles, size_t begin, size_t end, int64_t selfKey,
                        const Vector2& position, float radiusSqr) const
    {
        uint64_t mask = 0;
        for (size_t n = begin; n < end; ++n) {
            const ParticleDescription& h = handles[n];
            const Vector2 d = positions[h.fluidType][h.index] - position;
            const float s = d.dot(d);
            const bool later = visitKey(h.fluidType, h.index) > selfKey;
            mask |= static_cast<uint64_t>(later & !(s >= radiusSqr)) << (n - begin);
        }
        return mask;
    }

    Fluids& fluids;
    FluidParticle* pools[NUM_FLUID_TYPES];
    const Vector2* positions[NUM_FLUID_TYPES];
    const FluidDescription* descriptions[NUM_FLUID_TYPES];
    bool sameKindContact[NUM_FLUID_TYPES];
    bool contactAtAnyDistance[NUM_FLUID_TYPES];
    float cellSize;
    float collisionDistance;
};

Fluids::DensityPass::DensityPass(Fluids& owner)
    : fluids(owner), cellSize(owner.mCellSize), collisionDistance(owner.mCollisionDistance)
{
    owner._poolPointers(pools);
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        positions[type] = owner.mPositions[type].data();
        descriptions[type] = &owner.mFluids[static_cast<size_t>(type)].description;
        sameKindContact[type] = FluidDescriptions[type].sameKindContact;
        contactAtAnyDistance[type] = FluidDescriptions[type].contactAtAnyDistance;
    }
}

bool Fluids::DensityPass::scan(int k, unsigned int i)
{
    FluidParticle& pi = pools[k][i];
    const FluidDescription& desc = *descriptions[k];
    const Vector2 position = positions[k][i];
    const ParticleDescription self(k, static_cast<int32_t>(i), 0);
    const int64_t selfKey = visitKey(k, static_cast<int32_t>(i));
    const bool steam = k == RururuvoConstants::FT_STEAM;
    bool reacted = false;

    const NeighborList& around = fluids.mNeighborGrid->data[pi.mCellIndex];
    for (int c = 0; c < around.count; ++c) {
        // Boiling removes and converts particles, which shifts and may
        // reallocate this list: it is reloaded after every edit.
        const ParticleList& list = fluids.mParticleGrid->data[around.cells[c]];
        const ParticleDescription* handles = list.data();
        size_t count = list.size();
        size_t n = 0;
        while (n < count) {
            const size_t base = n;
            n = std::min(count, base + 64);
            uint64_t mask = candidates(handles, base, n, selfKey, position, desc.interactionRadiusSqr);
            while (mask != 0) {
                const size_t m = base + static_cast<size_t>(__builtin_ctzll(mask));
                mask &= mask - 1;
                const ParticleDescription hj = handles[m];
                const int kj = hj.fluidType;
                FluidParticle& pj = pools[kj][hj.index];
                const Vector2 d = positions[kj][hj.index] - position;
                const float r = approximateDistance(d.dot(d));
                const Vector2 normal = r > 1e-8f ? d / r : d;
                if (!(r > 1e-6f))
                    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "zero dist!\n");
                if (fluids.mPairCount >= MAX_PAIRS)
                    return false;

                // Steam pairs only with steam.
                if (!(steam && kj != RururuvoConstants::FT_STEAM)) {
                    const float q = 1.0f - r / cellSize;
                    ParticlePair& pair = fluids.mPairs[fluids.mPairCount++];
                    pair.a = self;
                    pair.b = hj;
                    pair.stiffness = desc.stiffness;
                    pair.nearStiffness = desc.nearStiffness;
                    pair.restDensity = desc.restDensity;
                    pair.distance = r;
                    pair.proximity = q;
                    pair.normal = normal;
                    const float q2 = q * q;
                    const float q3 = q2 * q;
                    pi.mDensity += q2;
                    pj.mDensity += q2;
                    pi.mNearDensity += q3;
                    pj.mNearDensity += q3;
                }

                if (kj == k && !sameKindContact[kj])
                    continue;
                if (r >= collisionDistance && !contactAtAnyDistance[kj] && !contactAtAnyDistance[k])
                    continue;
                // Mud meeting mud reports every contact; any other contact
                // that went to a behaviour ends the particle's contacts.
                const bool sameKindMerge = kj == k && sameKindContact[k];
                if (reacted && !sameKindMerge)
                    continue;
                CollisionBehavior* behavior = fluids.mBehaviorTable[k * NUM_FLUID_TYPES + kj];
                if (behavior) {
                    behavior->mRecords.push_back(FluidCollisionRecord{self, hj, position + normal * r / 2.0f});
                    if (!sameKindMerge)
                        reacted = true;
                }

                // Steam exchanges heat only with mud.
                if (steam && kj != RururuvoConstants::FT_MUD)
                    continue;
                const float delta = (pj.mFluidValue - pi.mFluidValue) * 0.5f *
                                    (descriptions[kj]->heatConductivity + desc.heatConductivity);
                pi.mFluidValue += delta;
                pj.mFluidValue -= delta;
                const uint32_t edits = fluids.mListEdits;
                if (pi.mFluidValue >= desc.boilTemperature)
                    fluids._boil(k, static_cast<int>(i));
                if (pj.mFluidValue >= descriptions[kj]->boilTemperature && pj.mActive)
                    fluids._boil(kj, hj.index);
                if (!pi.mActive)
                    return true;
                if (edits == fluids.mListEdits)
                    continue;
                handles = list.data();
                count = list.size();
                // When j's handle left, the next one moved into its place.
                n = m < count && handles[m] == hj ? m + 1 : m;
                break;
            }
        }
    }
    return true;
}

void Fluids::_boil(int fluidType, int index)
{
    const int target = mFluids[static_cast<size_t>(fluidType)].description.boilTarget;
    const ParticleDescription handle(fluidType, index, 1);
    if (target < 0)
        removeParticle(handle);
    else
        changeParticleToFluidType(target, handle);
}

void Fluids::_calculate_densities()
{
    // The pass moves no particle, so its neighbour scan reads positions from
    // a compact copy rather than one record per candidate.
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        FluidParticleSet& set = *mFluids[static_cast<size_t>(type)].particleSet;
        if (set.mNumParticles <= 0)
            continue;
        Vector2* positions = mPositions[type].data();
        for (unsigned int i = 0; i < _slotEnd(set); ++i) {
            set.mParticles[i].mDensity = 0.0f;
            set.mParticles[i].mNearDensity = 0.0f;
            positions[i] = set.mParticles[i].mPos;
        }
    }
    mPairCount = 0;

    DensityPass pass(*this);
    const Vector2 gravity(mGravity.x * mGravityDirection.x, mGravity.y * mGravityDirection.y);
    for (int k = 0; k < NUM_FLUID_TYPES; ++k) {
        FluidParticleSet& set = *mFluids[static_cast<size_t>(k)].particleSet;
        if (set.mNumParticles <= 0)
            continue;
        const float gravityScale = mFluids[static_cast<size_t>(k)].description.gravityScale;
        for (unsigned int i = 0; i < _slotEnd(set); ++i) {
            FluidParticle& p = set.mParticles[i];
            if (!p.mActive)
                continue;
            p.mForce -= gravity * p.mMass * gravityScale;
            if (p.mCellIndex >= 0 && !pass.scan(k, i))
                return;
        }
    }
}

} // namespace Rururuvo
