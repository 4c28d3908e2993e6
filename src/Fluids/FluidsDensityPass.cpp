#include "Fluids/Fluids.h"

#include "Utilities/Logger.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using RururuvoConstants::FluidDescription;
using RururuvoConstants::FluidDescriptions;
using RururuvoConstants::NUM_FLUID_TYPES;
using Torvane::FluidParticle;
using Torvane::FluidParticleSet;
using Torvane::Logger;
using Torvane::Vector2;

namespace Rururuvo {

namespace {

#if defined(__SSE2__)
// For each 4-bit mask, the positions of its set bits, lowest first.
alignas(16) const int32_t kCompress[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
    {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0}, {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3},
};
const uint8_t kBitCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
#endif

} // namespace

// Step 3: densities, pairs, contacts and heat. The values it reads per kind
// are gathered once; the contact rules come from the global table, the rest
// from this level's copies.
struct Fluids::DensityPass {
    explicit DensityPass(Fluids& owner);

    // Pairs, contacts and heat of slot i of kind k with every particle it
    // visits; false once the pair array is full, which ends the pass.
    bool scan(int k, unsigned int i);

    // Fills the candidate buffer with the entries that (k, i) visits and that
    // lie within the interaction radius, in visit order: cell `slot` of the
    // neighbour list from entry `from` on, then the cells after it. Returns
    // their count.
    uint32_t gather(const NeighborList& around, int slot, uint32_t from, int32_t selfRank, const Vector2& position,
                    float radiusSqr);

    // Appends the candidates among entries begin to end - 1. Branch-free, as
    // these tests mostly fail.
    uint32_t collect(uint32_t begin, uint32_t end, uint32_t count, int32_t selfRank, const Vector2& position,
                     float radiusSqr)
    {
        const float* xs = grid.xs();
        const float* ys = grid.ys();
        const int32_t* ranks = grid.ranks();
#if defined(__SSE2__)
        // Four entries at a time; the grid's padding makes reading up to
        // three past the end safe, and those are masked off.
        const __m128 px = _mm_set1_ps(position.x);
        const __m128 py = _mm_set1_ps(position.y);
        const __m128 radius = _mm_set1_ps(radiusSqr);
        const __m128i self = _mm_set1_epi32(selfRank);
        for (uint32_t n = begin; n < end; n += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs + n), px);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ys + n), py);
            const __m128 s = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128i later = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ranks + n)), self);
            // Not (s >= radius), as in the scalar form.
            int mask = _mm_movemask_ps(_mm_and_ps(_mm_cmpnge_ps(s, radius), _mm_castsi128_ps(later)));
            if (end - n < 4)
                mask &= (1 << (end - n)) - 1;
            const __m128i picked = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(n)),
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(kCompress[mask])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(candidates + count), picked);
            count += static_cast<uint32_t>(kBitCount[mask]);
        }
#else
        for (uint32_t n = begin; n < end; ++n) {
            const Vector2 d = Vector2(xs[n], ys[n]) - position;
            const float s = d.dot(d);
            candidates[count] = n;
            count += static_cast<uint32_t>((ranks[n] > selfRank) & !(s >= radiusSqr));
        }
#endif
        return count;
    }

    // The neighbour-list slot whose cell holds entry m.
    int slotOf(const NeighborList& around, uint32_t m) const
    {
        int slot = 0;
        while (slot + 1 < around.count && !(m < grid.end(around.cells[slot])))
            ++slot;
        return slot;
    }

    Fluids& fluids;
    const FluidsScanGrid& grid;
    uint32_t* candidates;
    FluidParticle* pools[NUM_FLUID_TYPES];
    const FluidDescription* descriptions[NUM_FLUID_TYPES];
    bool sameKindContact[NUM_FLUID_TYPES];
    bool contactAtAnyDistance[NUM_FLUID_TYPES];
    float cellSize;
    float collisionDistance;
};

Fluids::DensityPass::DensityPass(Fluids& owner)
    : fluids(owner), grid(owner.mScanGrid), cellSize(owner.mCellSize), collisionDistance(owner.mCollisionDistance)
{
    owner._poolPointers(pools);
    // A block of four candidates is stored whole, whatever it holds.
    owner.mCandidates.resize(grid.size() + FluidsScanGrid::PADDING);
    candidates = owner.mCandidates.data();
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        descriptions[type] = &owner.mFluids[static_cast<size_t>(type)].description;
        sameKindContact[type] = FluidDescriptions[type].sameKindContact;
        contactAtAnyDistance[type] = FluidDescriptions[type].contactAtAnyDistance;
    }
}

uint32_t Fluids::DensityPass::gather(const NeighborList& around, int slot, uint32_t from, int32_t selfRank,
                                     const Vector2& position, float radiusSqr)
{
    // Cells that follow each other in the scan grid are walked as one run.
    uint32_t count = 0;
    uint32_t runBegin = from;
    uint32_t runEnd = grid.end(around.cells[slot]);
    for (int c = slot + 1; c < around.count; ++c) {
        const int32_t cell = around.cells[c];
        if (grid.begin(cell) != runEnd) {
            count = collect(runBegin, runEnd, count, selfRank, position, radiusSqr);
            runBegin = grid.begin(cell);
        }
        runEnd = grid.end(cell);
    }
    return collect(runBegin, runEnd, count, selfRank, position, radiusSqr);
}

bool Fluids::DensityPass::scan(int k, unsigned int i)
{
    FluidParticle& pi = pools[k][i];
    const FluidDescription& desc = *descriptions[k];
    // Nothing moves during the pass.
    const Vector2 position = pi.mPos;
    const ParticleDescription self(k, static_cast<int32_t>(i), 0);
    const int32_t selfRank = grid.visitRank(k, static_cast<int32_t>(i));
    const bool steam = k == RururuvoConstants::FT_STEAM;
    const float radiusSqr = desc.interactionRadiusSqr;
    bool reacted = false;

    const NeighborList& around = fluids.mNeighborGrid->data[pi.mCellIndex];
    uint32_t count = gather(around, 0, grid.begin(around.cells[0]), selfRank, position, radiusSqr);
    for (uint32_t c = 0; c < count; ++c) {
        const uint32_t m = candidates[c];
        const ParticleDescription hj = grid.handles()[m];
        const int kj = hj.fluidType;
        FluidParticle& pj = pools[kj][hj.index];
        const Vector2 d = Vector2(grid.xs()[m], grid.ys()[m]) - position;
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
        // Mud meeting mud reports every contact; any other contact that went
        // to a behaviour ends the particle's contacts.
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
        const float delta =
            (pj.mFluidValue - pi.mFluidValue) * 0.5f * (descriptions[kj]->heatConductivity + desc.heatConductivity);
        pi.mFluidValue += delta;
        pj.mFluidValue -= delta;
        const bool iBoils = pi.mFluidValue >= desc.boilTemperature;
        if (!iBoils && !(pj.mFluidValue >= descriptions[kj]->boilTemperature))
            continue;

        // Boiling removes and converts particles, which edits the lists and
        // the scan grid with them: the walk resumes after j's entry.
        const int slot = slotOf(around, m);
        const uint32_t edits = fluids.mListEdits;
        if (iBoils)
            fluids._boil(k, static_cast<int>(i));
        if (pj.mFluidValue >= descriptions[kj]->boilTemperature && pj.mActive)
            fluids._boil(kj, hj.index);
        if (!pi.mActive)
            return true;
        if (edits == fluids.mListEdits)
            continue;
        const int32_t cell = around.cells[slot];
        // When j's entry left, the next one moved into its place.
        const uint32_t from = m < grid.end(cell) && grid.handles()[m] == hj ? m + 1 : m;
        count = gather(around, slot, from, selfRank, position, radiusSqr);
        c = static_cast<uint32_t>(-1);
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
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        FluidParticleSet& set = *mFluids[static_cast<size_t>(type)].particleSet;
        if (set.mNumParticles <= 0)
            continue;
        for (unsigned int i = 0; i < _slotEnd(set); ++i) {
            set.mParticles[i].mDensity = 0.0f;
            set.mParticles[i].mNearDensity = 0.0f;
        }
    }
    mPairCount = 0;

    const FluidParticleSet* sets[NUM_FLUID_TYPES];
    _particleSets(sets);
    mScanGrid.build(*mParticleGrid, sets);
    mScanGridLive = true;
    _scanParticles();
    mScanGridLive = false;
}

void Fluids::_scanParticles()
{
    mPassStopKind = NUM_FLUID_TYPES;
    mPassStopSlot = 0;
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
            if (p.mCellIndex >= 0 && !pass.scan(k, i)) {
                mPassStopKind = k;
                mPassStopSlot = i;
                return;
            }
        }
    }
}

} // namespace Rururuvo
