/*
 * Answers questions about a running level and carries it over interruptions: whether a fluid
 * exists or can still come into being, what a ray meets first among objects and terrain, and how
 * loops, bomb animations and graphics data are halted or brought back. raycast tests the objects
 * first, and the nearest hit shortens its walk over the terrain. stopSounds pauses the loops and
 * clears their timers, including those held by the objects and the goal tracker.
 */
#include "World/World.h"

#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "World/GameState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Rururuvo {

using Torvane::SharedPtr;
using Torvane::SoundEffectInstance;
using Torvane::Vector2;

namespace {

void pauseLoop(const SharedPtr<SoundEffectInstance>& sound)
{
    // A slot may hold no sound, and stopSounds relies on this test instead of checking each one.
    if (sound)
        sound->pause();
}

void pauseLoops(const std::vector<SharedPtr<SoundEffectInstance>>& sounds, std::vector<float>& timers)
{
    for (const SharedPtr<SoundEffectInstance>& sound : sounds)
        pauseLoop(sound);
    std::fill(timers.begin(), timers.end(), 0.0f);
}

} // namespace

// Goes from what is there to what could still come: live particles, spouts, converters, then
// filled balloons. An out-of-range type answers false before it can index the per-type tables.
bool World::hasOrCanProduce(int fluidType)
{
    if (!mFluids || fluidType < 0 || fluidType >= RururuvoConstants::NUM_FLUID_TYPES)
        return false;
    const size_t kind = static_cast<size_t>(fluidType);
    if (mFluids->getParticlesForFluid(fluidType)->mNumParticles > 0)
        return true;
    if (mTouchSpoutFluids[kind] || mOpenSpoutFluids[kind])
        return true;
    for (InteractiveObject* object : mObjects)
        if (object->mObjectType == InteractiveObject::OT_SPOUT && static_cast<Spout*>(object)->frontFluid() == fluidType)
            return true;
    // A converter needs something to convert, so its output counts as possible while particles of
    // some fluid exist. This fluid itself has none at this point, so the loop need not leave it
    // out.
    if (mConverterFluids[kind]) {
        for (int other = 0; other < RururuvoConstants::NUM_FLUID_TYPES; ++other)
            if (mFluids->getParticlesForFluid(other)->mNumParticles > 0)
                return true;
    }
    for (const InteractiveObject* object : mObjects)
        if (object->mObjectType == InteractiveObject::OT_WATERBALLOON &&
            static_cast<const WaterBalloon*>(object)->containsFluidType(fluidType))
            return true;
    return false;
}

bool World::raycast(const Vector2& start, const Vector2& end, float minDistance, SharedPtr<Torvane::Callback> filter,
                    std::vector<RururuvoConstants::MaterialType>& ignoredMaterials, RaycastResults& results)
{
    // The extra 0.01 lets a hit right at the end pass the strict comparison: on a ray of length 5,
    // a hit at 5.0 beats 5.01. A miss leaves point at end and the material empty.
    results = RaycastResults{nullptr, RururuvoConstants::MT_EMPTY, end, (end - start).length() + 0.01f};
    float best = results.distance;
    const Torvane::AABB box(Vector2(std::min(start.x, end.x), std::min(start.y, end.y)),
                            Vector2(std::max(start.x, end.x), std::max(start.y, end.y)));

    for (InteractiveObject* object : mObjects) {
        if (filter) {
            RaycastFilterParameters question{object, false};
            filter->invoke(&question);
            if (question.ignore)
                continue;
        }
        if (!box.intersects(object->mAABB))
            continue;
        float distance = 0.0f;
        Vector2 point;
        if (object->rayIntersect(start, end, distance, point) && distance < best) {
            results.object = object;
            results.point = point;
            best = distance;
        }
    }

    if (mGrid && mMaterialGrid) {
        // The walk stops short of the last cell: a ray ending in a solid
        // cell, or on an object's surface, does not report that cell.
        const GridCell from = mGrid->getCellForPos(start);
        const GridCell to = mGrid->getCellForPos(results.point);
        const int dx = to.x - from.x;
        const int dy = to.y - from.y;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        // From cell (0, 0) to (4, 2) there are four steps, visiting (0, 0), (1, 0), (2, 1) and (3,
        // 1). A ray within one cell has zero steps, so the division by steps is never reached.
        for (int i = 0; i < steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const GridCell cell(static_cast<int>(static_cast<float>(from.x) + t * static_cast<float>(dx)),
                                static_cast<int>(static_cast<float>(from.y) + t * static_cast<float>(dy)));
            const int material = _materialAt(cell.x, cell.y);
            if (material == RururuvoConstants::MT_EMPTY ||
                std::find(ignoredMaterials.begin(), ignoredMaterials.end(), material) != ignoredMaterials.end())
                continue;
            const Vector2 centre = mGrid->getCellPos(cell);
            const float distance = (centre - start).length();
            // minDistance holds for terrain alone, and the distance runs to the cell's centre. The
            // first cell that passes ends the search and replaces an object hit.
            if (distance >= minDistance && distance < best) {
                results = RaycastResults{nullptr, material, centre, distance};
                return true;
            }
        }
    }

    if (results.object) {
        results.distance = best;
        return true;
    }
    return false;
}

void World::stopSounds()
{
    // Loops are paused, never stopped, so that they resume where they were.
    pauseLoop(mDigSound);
    pauseLoop(mDigLoopSound);
    mDigLoopSoundTimer = 0.0f;
    pauseLoops(mMixSounds, mMixSoundTimers);
    pauseLoops(mAlgaeSounds, mAlgaeSoundTimers);
    pauseLoops(mSpoutSounds, mSpoutSoundTimers);
    for (const SharedPtr<SoundEffectInstance>& sound : mFanSounds)
        pauseLoop(sound);
    pauseLoop(mCoalSound);
    mCoalSoundTimer = 0.0f;
    pauseLoop(mBalloonSounds[0]);
    pauseLoop(mBalloonSounds[1]);
    mBalloonSoundTimer = 0.0f;
    pauseLoop(mSwitchSound);
    pauseLoop(mSpoutStateSound);
    mSpoutStateSoundTimer = 0.0f;
    pauseLoop(mYSwitchSound);
    mYSwitchSoundTimer = 0.0f;
    pauseLoop(mPlopSounds[1]);
    mPlopLoopTimer = 0.0f;
    for (InteractiveObject* object : mObjects)
        object->stopSounds();
    if (mGameState)
        pauseLoop(mGameState->mStreamSound);
}

void World::resumeBombs()
{
    for (InteractiveObject* object : mObjects)
        object->resumeBombAnimations();
}

void World::recreateGraphicsContext()
{
    // This comes first, since names from a lost GL context mean nothing in the new one. The
    // material buffers are then set up before the polygons are rebuilt.
    mTerrainLayer.forget();
    _initializeMaterialVBOs();
    rebuildPolygonsForGrid();
    if (mFluids)
        mFluids->recreateGraphicsContext();
}

} // namespace Rururuvo
