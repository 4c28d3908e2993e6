/*
 * Advances the fluid simulation by one step and keeps the particles' cell lists, forces, sizes and
 * trails up to date. Density results and the recorded pairs link the stages: pressure and
 * viscosity turn them into forces, which come before integration. Orphan removal and particle size
 * read the same densities. The distance constraints reuse the pairs but, like the trail update,
 * are called separately from the step.
 */
#include "Fluids/Fluids.h"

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

// The order matters: cells must be current before neighbours are searched, and density sums must
// be complete before any pressure is computed. Contacts recorded by the density pass are delivered
// before integration, and damping works on the positions integration leaves.
void Fluids::update(float dt)
{
    _rebuildGridOnCellSizeChange();
    _updateFluidGrid();
    _calculate_densities();
    _calculate_pressure();
    _calculate_forces(dt);
    _update_orphans(dt);
    _update_dryness(dt);
    _handleParticleCollisions();
    _integrate(dt);
    _applyDampingList();
}

void Fluids::_rebuildGridOnCellSizeChange()
{
    if (mCellSize == mAppliedCellSize)
        return;
    if (!_isUsableCellSize(mCellSize)) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Fluids: tuned H_DISTANCE %f refused, keeping %f\n",
                       static_cast<double>(mCellSize), static_cast<double>(mAppliedCellSize));
        // Putting the applied value back makes the next comparison equal, so a refused size is
        // reported once rather than at every step.
        mCellSize = mAppliedCellSize;
        return;
    }
    _setGridForCellSize();
    // Stored cell indices named cells of the old grid: list everyone afresh.
    for (Fluid& fluid : mFluids) {
        for (FluidParticle& p : fluid.particleSet->mParticles)
            p.mCellIndex = UNLISTED_CELL;
    }
}

// Only particles whose cell changed are relisted, so the cost of list edits follows movement
// rather than particle count.
void Fluids::_updateFluidGrid()
{
    const Grid& grid = *mGrid;
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        FluidParticleSet& set = *mFluids[static_cast<size_t>(type)].particleSet;
        if (set.mNumParticles <= 0)
            continue;
        const unsigned int end = _slotEnd(set);
        for (unsigned int i = 0; i < end; ++i) {
            FluidParticle& p = set.mParticles[i];
            if (!p.mActive)
                continue;
            const GridCell cell = grid.getCellForPos(p.mPos);
            // Row-major, as the lists are indexed: column 3, row 2 of a grid with 10 columns is
            // cell 23.
            const int32_t index = cell.x + cell.y * grid.columns;
            if (index == p.mCellIndex)
                continue;
            const ParticleDescription handle(type, static_cast<int32_t>(i), 1);
            // This must precede the assignment below, because the old index names the list that
            // still holds the handle.
            _removeHandleFromCell(p.mCellIndex, handle);
            p.mCellIndex = index;
            mParticleGrid->data[index].push_back(handle);
        }
    }
}

// Pair n owns records 2n and 2n + 1, so pair 3 uses entries 6 and 7. Pairs are visited one after
// another, and a visit may therefore add to particles shared with other pairs.
template <typename Visit>
void Fluids::_forEachPair(Visit visit)
{
    // The records the density pass paired, as named by the pairs.
    FluidParticle* const* records = mPairRecords.data();
    // Local copies: the visits' stores may alias any member.
    const ParticlePair* const pairs = mPairs.data();
    const uint32_t pairCount = mPairCount;
    for (uint32_t n = 0; n < pairCount; ++n)
        visit(pairs[n], *records[2 * n], *records[2 * n + 1]);
}

void Fluids::_calculate_pressure()
{
    _forEachPair([](const ParticlePair& pair, FluidParticle& a, FluidParticle& b) {
        // The constants come from the kind of a. With stiffness 2, rest density 3 and densities 3
        // and 5 the first term is 4; near stiffness 1, proximity 0.5 and near densities of 1 add
        // 1, so pressure is 5.
        const float pressure = pair.stiffness * (a.mDensity + b.mDensity - 2.0f * pair.restDensity) +
                               pair.nearStiffness * pair.proximity * (a.mNearDensity + b.mNearDensity);
        // The normal points from a to b, so positive pressure drives them apart and negative
        // pressure draws them together. Here the push is 0.5 * 5 * 0.5 = 1.25, equal and opposite
        // on both.
        const Vector2 push = pair.normal * 0.5f * pressure * pair.proximity;
        a.mForce -= push;
        b.mForce += push;
    });
}

void Fluids::_calculate_forces(float dt)
{
    // Dividing by dt turns a velocity change into a force, so dt must not be zero.
    const float halfOverDt = 0.5f / dt;
    // Viscosity comes from the global table.
    float wet[NUM_FLUID_TYPES];
    float dry[NUM_FLUID_TYPES];
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        wet[type] = FluidDescriptions[type].viscosityWet;
        dry[type] = FluidDescriptions[type].viscosityDry;
    }
    _forEachPair([&](const ParticlePair& pair, FluidParticle& a, FluidParticle& b) {
        const Vector2 va = a.mVel;
        const Vector2 vb = b.mVel;
        // Viscosity acts only on pairs moving in broadly the same direction; a particle at rest, a
        // right angle, opposing motion or a NaN skips the pair.
        if (!(va.dot(vb) > 0.0f))
            return;
        const int ka = pair.a.fluidType;
        const int kb = pair.b.fluidType;
        const float proximity = pair.proximity;
        // Dryness blends the two viscosities: wet 0.2, dry 0.6 and dryness 0.5 give 0.4.
        const float muA = wet[ka] + (dry[ka] - wet[ka]) * a.mDryness;
        const float muB = wet[kb] + (dry[kb] - wet[kb]) * b.mDryness;
        const float massB = b.mMass;
        const Vector2 mean = (va + vb) / 2.0f;
        // Each side is drawn towards the mean velocity with its own viscosity and mass, so the two
        // forces need not cancel out.
        a.mForce += (mean - va) * halfOverDt * muA * proximity * a.mMass;
        b.mForce += (mean - vb) * halfOverDt * muB * proximity * massB;
    });
}

void Fluids::_update_orphans(float dt)
{
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        const Fluid& fluid = mFluids[static_cast<size_t>(type)];
        FluidParticleSet& set = *fluid.particleSet;
        const FluidDescription& desc = fluid.description;
        // An orphan density above 999 switches removal off for the kind.
        if (set.mNumParticles <= 0 || desc.orphanDensity > 999.0f)
            continue;
        // The end is read again on each turn because the body may remove particles.
        for (unsigned int i = 0; i < _slotEnd(set); ++i) {
            FluidParticle& p = set.mParticles[i];
            if (!p.mActive)
                continue;
            // Left out by a capped density pass: its density says nothing
            // about its neighbours this step, so its count waits.
            if (type > mPassStopKind || (type == mPassStopKind && i >= mPassStopSlot))
                continue;
            // The lifetime counts unbroken time spent both sparse and slow; being dense or fast
            // restarts it. With orphanTime 1 and dt 0.25 the fourth such step in a row removes the
            // particle.
            if (p.mDensity > desc.orphanDensity || p.mVel.lengthSquared() > desc.orphanSpeedSqr)
                p.mLifetime = 0.0f;
            else
                p.mLifetime += dt;
            if (p.mLifetime >= desc.orphanTime)
                removeParticle(ParticleDescription(type, static_cast<int32_t>(i), 1));
        }
    }
}

void Fluids::_update_dryness(float dt)
{
    for (const Fluid& fluid : mFluids) {
        FluidParticleSet& set = *fluid.particleSet;
        if (set.mNumParticles <= 0)
            continue;
        const float rate = fluid.description.dryingRate;
        const unsigned int end = _slotEnd(set);
        for (unsigned int i = 0; i < end; ++i) {
            FluidParticle& p = set.mParticles[i];
            // The cap keeps the viscosity blend from passing the dry value.
            if (p.mActive)
                p.mDryness = std::min(p.mDryness + rate * dt, 1.0f);
        }
    }
}

void Fluids::_handleParticleCollisions()
{
    // Indexed: a callback may register further behaviours.
    for (size_t n = 0; n < mCollisionBehaviors.size(); ++n) {
        // The list stores pointers, so this reference outlives growth of the list during the
        // callback. Behaviours added there are reached in this same loop.
        CollisionBehavior& behavior = *mCollisionBehaviors[n];
        if (behavior.mRecords.empty())
            continue;
        if (behavior.mCallback) {
            FluidCollisionCallbackParameters params{behavior.mRecords};
            behavior.mCallback->invoke(&params);
        }
        // Cleared even without a callback, or contacts would pile up from step to step.
        behavior.mRecords.clear();
    }
}

void Fluids::_integrate(float dt)
{
    const float densityRange = mSizeDensityMax - mSizeDensityMin;
    for (const Fluid& fluid : mFluids) {
        FluidParticleSet& set = *fluid.particleSet;
        if (set.mNumParticles <= 0)
            continue;
        set.updateParticles(dt);
        const float sizeMin = fluid.description.sizeMin;
        const float sizeRange = fluid.description.sizeMax - sizeMin;
        const unsigned int end = _slotEnd(set);
        for (unsigned int i = 0; i < end; ++i) {
            FluidParticle& p = set.mParticles[i];
            // Density maps linearly to size: with a density range of 1 to 5 and sizes 2 to 6,
            // density 2 gives t = 0.25 and size 3. Values outside the range take the nearer end.
            float t = (p.mDensity - mSizeDensityMin) / densityRange;
            // A NaN (empty range) reads as 0.
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            const float size = sizeMin + t * sizeRange;
            p.mSize = Vector2(size, size);
        }
    }
}

void Fluids::_applyDampingList()
{
    for (auto it = mDampingList.begin(); it != mDampingList.end();) {
        FluidParticle& p = _particle(it->particle);
        // Scales the last displacement and leaves the current position alone: position 10, old
        // position 8 and factor 0.5 move the old position to 9, halving the motion.
        p.mOldPos = p.mPos + (p.mOldPos - p.mPos) * it->factor;
        if (--it->steps <= 0)
            it = mDampingList.erase(it);
        else
            ++it;
    }
}

// Pushes apart recorded pairs that are now closer than the minimum distance. Positions are read
// afresh, so each correction is seen by the pairs after it.
void Fluids::applyParticleConstraints()
{
    const float minDistance = mConstraintDistance;
    const float minDistanceSqr = mConstraintDistanceSqr;
    // The records of the pairs' slots, as the density pass found them.
    FluidParticle* const* records = mPairRecords.data();
    // A local copy: the position stores below may alias any member.
    const uint32_t pairCount = mPairCount;
    for (uint32_t n = 0; n < pairCount; ++n) {
        FluidParticle& a = *records[2 * n];
        FluidParticle& b = *records[2 * n + 1];
        const Vector2 d = b.mPos - a.mPos;
        const float s = d.dot(d);
        if (!(s < minDistanceSqr))
            continue;
        const float r = approximateDistance(s);
        // For nearly coincident particles the raw offset avoids dividing by zero; the resulting
        // push is then close to nothing.
        const Vector2 normal = r > 1e-8f ? d / r : d;
        // The lighter particle moves further: masses 1 and 3 give a three quarters of the
        // correction and b one quarter.
        const float w = b.mMass / (a.mMass + b.mMass);
        const float correction = (minDistance - r) * RururuvoConstants::CONSTRAINT_RESOLUTION_FACTOR;
        a.mPos -= normal * correction * w;
        b.mPos += normal * correction * (1.0f - w);
    }
}

void Fluids::updatePerFrame()
{
    for (Fluid& fluid : mFluids) {
        FluidParticleSet& set = *fluid.particleSet;
        if (set.mNumParticles <= 0)
            continue;
        const unsigned int end = _slotEnd(set);
        for (unsigned int i = 0; i < end; ++i) {
            FluidParticle& p = set.mParticles[i];
            // Shifted from the oldest entry down, since the other order would copy the newest
            // position into every entry.
            p.mTrail[3] = p.mTrail[2];
            p.mTrail[2] = p.mTrail[1];
            p.mTrail[1] = p.mTrail[0];
            p.mTrail[0] = p.mPos;
        }
    }
}

} // namespace Rururuvo
