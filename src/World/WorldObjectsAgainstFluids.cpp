/*
 * Lets interactive objects react to the fluid particles that touch them, and removes the particles
 * they consume. Removal waits until every object has been tested, so handles stay usable during
 * the walk. Spouts then pick the particles they drain, working on what the first round left, and
 * the same vector is reused for both rounds.
 */
#include "World/World.h"

#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"

namespace Rururuvo {

void World::_resolveObjectCollisions()
{
    if (!mFluids)
        return;
    std::vector<ParticleDescription> removals;
    // The cell's list is copied first: a kind's answer (a conversion) edits it.
    std::vector<ParticleDescription> handles;
    for (InteractiveObject* object : mObjects) {
        if (!object->mFluidsCollide)
            continue;
        // The bounding box picks the fluid cells to visit and cheaply rejects particles before the
        // exact shape test.
        const Torvane::AABB& box = object->mAABB;
        GridCell minCell;
        GridCell maxCell;
        mFluids->getBoundaryFluidCellsForAABB(box, minCell, maxCell);
        for (int y = minCell.y; y <= maxCell.y; ++y) {
            for (int x = minCell.x; x <= maxCell.x; ++x) {
                const Fluids::ParticleList& list = *mFluids->getParticleListForFluidCell(GridCell(x, y));
                handles.assign(list.begin(), list.end());
                for (const ParticleDescription& handle : handles) {
                    const Torvane::FluidParticle& particle =
                        mFluids->getParticlesForFluid(handle.fluidType)->mParticles[static_cast<size_t>(handle.index)];
                    int shape = -1;
                    if (!particle.mActive || !box.contains(particle.mPos) || !object->contains(particle.mPos, shape))
                        continue;
                    // The object decides: it sets this flag to have the particle taken out after
                    // the walk.
                    bool remove = false;
                    object->particleHasCollided(mFluids.get(), handle, shape, remove);
                    if (remove)
                        removals.push_back(handle);
                }
            }
        }
    }
    // A particle two objects asked for goes once: the second removal finds its slot free.
    for (auto it = removals.rbegin(); it != removals.rend(); ++it)
        mFluids->removeParticle(*it);

    _pickDrainedParticles(removals);
}

void World::_pickDrainedParticles(std::vector<ParticleDescription>& removals)
{
    // Handles from the collision round are already spent; keeping them would remove those slots a
    // second time.
    removals.clear();
    for (InteractiveObject* object : mObjects)
        if (object->mObjectType == InteractiveObject::OT_SPOUT)
            static_cast<Spout*>(object)->pickFinalParticles(mFluids.get(), &removals);
    for (auto it = removals.rbegin(); it != removals.rend(); ++it)
        mFluids->removeParticle(*it);
}

} // namespace Rururuvo
