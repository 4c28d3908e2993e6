#include "World/World.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Interactive/InteractiveObject.h"
#include "Sound/SoundManager.h"
#include "Utilities/Random.h"
#include "World/GameState.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using Torvane::Vector2;

namespace {

// The kind lists hold kind pointers whose classes derive from
// InteractiveObject alone, so a kind object starts with its base and the
// two addresses are equal.
template <typename Kind>
void forget(std::vector<Kind*>& list, const InteractiveObject* object)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [object](const Kind* entry) {
                                  return static_cast<const void*>(entry) == static_cast<const void*>(object);
                              }),
               list.end());
}

template <typename Kind, typename Value>
void forget(std::map<Kind*, Value>& map, const InteractiveObject* object)
{
    for (auto it = map.begin(); it != map.end();) {
        if (static_cast<const void*>(it->first) == static_cast<const void*>(object))
            it = map.erase(it);
        else
            ++it;
    }
}

} // namespace

void World::preUpdate(float)
{
    if (mFluids)
        mFluids->updatePerFrame();
    if (mDirtyBlocks)
        std::fill(mDirtyBlocks->data, mDirtyBlocks->data + mDirtyBlocks->width * mDirtyBlocks->height, 0);
    _handleTouchEvents();
}

void World::update(float dt)
{
    // A level that did not load has nothing to play, and its goal tracker
    // must never get the chance to call it won.
    if (mLoadFailed)
        return;
    if (mMysteryLevel && GameSettings::musicOn) {
        mMusicTimer += dt;
        // Asked every frame from then on: the sound manager keeps a group
        // that already plays.
        if (mMusicTimer > MYSTERY_MUSIC_DELAY)
            Torvane::SoundManager::getInstancePtr()->playMusicFromGroup(MYSTERY_MUSIC_GROUP, false);
    }
    mLevelTime += dt;

    const float step = RururuvoConstants::PhysicsUpdateRate;
    mStepAccumulator += dt;
    while (mStepAccumulator >= step) {
        mStepAccumulator -= step;
        if (mFluids)
            mFluids->update(step);
    }

    if (mFluids) {
        for (int pass = 0; pass < 2; ++pass) {
            mFluids->applyParticleConstraints();
            _resolveParticleCollisions();
        }
    }
    _resolveObjectCollisions();
    _resolveSoftBodiesAgainstTerrain();
    _resolveObjectPairs();
    _freezeFluids();
    _updateObjects(dt);

    // Ambient effects and looping sounds run after the objects, so that the
    // timers the objects topped up this frame count from their new values.
    _updateFrameEffects(dt);

    // The goal tracker runs last: it judges the state after this frame's
    // collisions and object updates.
    mGameState->update(dt);
}

void World::postUpdate(float dt)
{
    if (mCharacter)
        mCharacter->update(dt);
    _updateWindRibbons(mWindRibbonsFront.get(), true, dt);
    _updateWindRibbons(mWindRibbonsBack.get(), false, dt);
    mLastFrameTime = dt;
    if (!mDirtyBlocks)
        return;
    createPolygonsForGrid();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void World::setAccelerometer(const Vector2& tilt)
{
    if (mFluids)
        mFluids->mGravityDirection = tilt;
    if (!mBonusLevel || mMysteryLevel)
        return;
    const float duckAngle =
        static_cast<float>(std::atan2(static_cast<double>(tilt.y), static_cast<double>(tilt.x)) +
                           static_cast<double>(1.5707964f));
    for (InteractiveObject* object : mObjects) {
        if (object->mObjectType != InteractiveObject::OT_STARSEED)
            continue;
        auto* duck = static_cast<StarSeed*>(object);
        duck->mTiltAngle = duckAngle;
        duck->mFollowTilt = true;
    }
    const float length = std::sqrt(tilt.x * tilt.x + tilt.y * tilt.y);
    const Vector2 direction = length > InteractiveObject::MIN_LENGTH ? tilt / length : tilt;
    for (InteractiveObject* object : mObjects)
        object->mGravity = direction;
}

void World::_updateObjects(float dt)
{
    std::vector<size_t> removed;
    // An object's update may add objects; the index walk sees them too.
    for (size_t i = 0; i < mObjects.size(); ++i) {
        mObjects[i]->update(dt);
        if (mObjects[i]->mRemoveMe)
            removed.push_back(i);
    }
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        _removeObjectAt(*it);
}

bool World::removeObject(InteractiveObject* object)
{
    const auto found = std::find(mObjects.begin(), mObjects.end(), object);
    if (found == mObjects.end())
        return false;
    _removeObjectAt(static_cast<size_t>(found - mObjects.begin()));
    return true;
}

void World::_removeObjectAt(size_t index)
{
    InteractiveObject* object = mObjects[index];
    object->detachFromTree();
    for (auto& entry : mTouchOwners) {
        if (entry.second.object == object)
            entry.second = TouchOwner{OWNER_TERRAIN, nullptr};
    }
    forget(mLitBombs, object);
    forget(mIcyHots, object);
    forget(mSwitches, object);
    forget(mSwitchAnims, object);
    forget(mStarSeeds, object);
    forget(mGoalDrains, object);
    forget(mStars, object);
    forget(mSpecialDucks, object);
    _forgetLinksTo(object);
    if (mTolvekFood == object)
        mTolvekFood = nullptr;
    mObjectKinds.erase(object);
    delete object;
    mObjects.erase(mObjects.begin() + static_cast<std::ptrdiff_t>(index));
}

void World::_updateWindRibbons(Torvane::RibbonParticleSet<10>* ribbons, bool front, float dt)
{
    if (!ribbons)
        return;
    ribbons->updateParticles(dt);
    if (ribbons->mNumParticles <= 0)
        return;
    const size_t end = std::min(static_cast<size_t>(ribbons->mHighestIndex) + 1, ribbons->mParticles.size());
    for (size_t i = 0; i < end; ++i) {
        Torvane::RibbonParticleSet<10>::Record& p = ribbons->mParticles[i];
        for (int j = p.mTrailLength - 1; j >= 1; --j)
            p.mTrail[j] = p.mTrail[j - 1];
        p.mTrail[0] = p.mPos;

        const float remaining = p.mLifetime;
        float& turnRate = p.mUserValue;
        if (front) {
            const float half = p.mInitialLifetime * 0.5f;
            if (remaining <= half && remaining + dt > half) {
                turnRate = 0.15f + static_cast<float>(Torvane::Random::next() % 10001) * 0.0000075f;
                if (p.mUserFlag == 1)
                    turnRate = 0.0f;
                else if (p.mUserFlag == 0)
                    turnRate = -turnRate;
            }
            // The front ribbons curl ever faster through the second half of their life.
            if (remaining > half)
                turnRate = std::sin(remaining * 15.0f) * 0.035f;
            else
                turnRate *= 1.175f;
        } else {
            turnRate = std::sin(remaining * 15.0f) * 0.035f;
        }

        // Turning the last move turns the Verlet velocity.
        const Vector2 d = p.mPos - p.mOldPos;
        const float c = std::cos(turnRate);
        const float s = std::sin(turnRate);
        p.mOldPos = p.mPos - Vector2(d.x * c - d.y * s, d.x * s + d.y * c);
    }
}

unsigned int World::_poolEnd(const Torvane::FluidParticleSet& set)
{
    const size_t size = set.mParticles.size();
    return set.mHighestIndex < size ? set.mHighestIndex + 1 : static_cast<unsigned int>(size);
}

} // namespace Rururuvo
