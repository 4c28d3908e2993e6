/*
 * Turns reports from bombs, switches, collectibles and caves into changes to the world: cleared or
 * stamped grid cells, particles, sounds, character animations and calls to outside listeners. Each
 * handler casts its untyped pointer to one report type, so it must be registered only with the
 * matching sender; a null report is ignored. The lists of lit bombs and of switched-on levers
 * carry state between calls: lit and on events fill them, explode and off events empty them. The
 * character, game state and particle sets may be absent, and the step that needs one is then
 * skipped.
 */
#include "World/World.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/MysteryCave.h"
#include "Interactive/Spout.h"
#include "Interactive/Switch.h"
#include "Sound/SoundManager.h"
#include "Utilities/Random.h"
#include "World/GameState.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Random;
using Torvane::Vector2;

constexpr int kFrameBlastSmoke = 32;
constexpr int kFrameSparkle = 57;
constexpr int kFrameStream = 58;
constexpr int kCaveOpenSoundGroup = 290;
constexpr int kCollectSparkleFrames = 2;

void playCharacterGroup(Torvane::SkeletonActor* actor, const char* group)
{
    actor->playAnimationFromGroup(group, Torvane::SkeletonActor::SOUND_STATE_ON, Torvane::APM_ONCE, -1, true);
}

} // namespace

void World::_bombStateChangeCallback(void* parameters)
{
    const auto* report = static_cast<const Bomb::BombCallbackParameters*>(parameters);
    if (!report)
        return;
    // A won game silences only the character's reactions below; the blast itself still does its
    // full work.
    const bool won = mGameState && mGameState->isGameWon();
    if (report->state == Bomb::BOMB_LIT) {
        if (report->bomb)
            mLitBombs.push_back(report->bomb);
        if (mCharacter && !won) {
            // Lighting another bomb must not cut short a reaction to an explosion that is already
            // playing.
            const std::string current = mCharacter->getCurrentAnimationName();
            if (current != "BombExplodesStart" && current != "BombExplodesReaction")
                playCharacterGroup(mCharacter, "BombStart");
        }
        return;
    }
    if (report->state != Bomb::BOMB_EXPLODE)
        return;
    // The listener runs first, while the bomb is still in mLitBombs and the ground around it is
    // uncleared.
    _invokeExplosionListener();
    if (mCharacter && !won)
        playCharacterGroup(mCharacter, "BombExplodes");
    // Erase-remove drops every entry for this bomb, so one reported lit twice leaves no stale
    // pointer behind.
    mLitBombs.erase(std::remove(mLitBombs.begin(), mLitBombs.end(), report->bomb), mLitBombs.end());
    if (mEffectParticles) {
        for (int i = 0; i < 5; ++i) {
            const Vector2 at = report->position + Vector2(Random::range(-5.0f, 5.0f), Random::range(-5.0f, 5.0f));
            const float angle = static_cast<float>(Random::index(360));
            const float size = Random::range(2.0f, 6.0f);
            // Stays negative when addParticle hands back no slot, and the loop then skips the
            // fields set by index.
            int index = -1;
            mEffectParticles->addParticle(0.1f, at, at, angle, Vector2(size, size), Vector2(0.0f, 0.0f),
                                          Vector2(0.0f, 0.0f), 0.5f, 0.0f, kFrameBlastSmoke, index);
            if (index < 0)
                continue;
            Torvane::Particle& smoke = mEffectParticles->mParticles[static_cast<size_t>(index)];
            // Each puff grows from a size of 2 to 6 up to 18 to 20 while it fades.
            const float end = Random::range(18.0f, 20.0f);
            smoke.mEndSize = Vector2(end, end);
            smoke.mFadeOutTime = Random::range(0.15f, 0.5f);
        }
    }
    // Work on a copy, so the four extra materials do not pile up in the member with every
    // explosion.
    std::vector<int> materials = mDiggableMaterials;
    materials.insert(materials.end(), {2, 3, 4, 6});
    // Both capsule ends are the same point, which makes the cleared area a plain circle.
    _clearMaterialInCapsule(report->position, report->position, report->radius, materials, true, true);
    _applyBombForce(report->position, report->radius, report->power);
    if (mGameState)
        mGameState->_notifyExplosion(report->position, report->bomb);
    if (report->bomb) {
        // The kill call gets two distances: a radius of 10 with a blast radius of 5 passes 10 and
        // 15.
        const float blast = report->bomb->mBlastRadius;
        _doKillRadius(report->bomb->getWorldPosition(), report->radius, report->radius + blast, report->bomb);
    }
}

void World::_switchStateChangeCallback(void* parameters)
{
    const auto* report = static_cast<const Switch::SwitchCallbackParameters*>(parameters);
    if (!report)
        return;
    Switch* lever = report->switchObject;
    if (report->state == Switch::SWITCH_ON) {
        // One sound instance serves all switches that are on, so a paused one is resumed and only
        // a stopped one is started.
        if (mSwitchSound) {
            if (mSwitchSound->getState() == Torvane::SoundEffectInstance::SS_PAUSED)
                mSwitchSound->resume();
            else if (mSwitchSound->getState() == Torvane::SoundEffectInstance::SS_STOPPED)
                mSwitchSound->play(1.0f);
        }
        // No duplicates: a second entry would survive the single erase on switch-off and keep the
        // sound from pausing.
        if (lever && std::find(mSwitches.begin(), mSwitches.end(), lever) == mSwitches.end())
            mSwitches.push_back(lever);
        // Assigning through the index also resets an entry left from an earlier flip, so the
        // animation starts from zero.
        if (lever && lever->mSwitchType == Switch::SWITCH_FLIP)
            mSwitchAnims[lever] = SwitchAnimInfo{0.0f, 0};
    } else if (report->state == Switch::SWITCH_OFF) {
        auto found = std::find(mSwitches.begin(), mSwitches.end(), lever);
        if (found != mSwitches.end()) {
            mSwitches.erase(found);
            // Pause only when the last switch goes off. With two on, the first switch-off leaves
            // the sound running and the second pauses it.
            if (mSwitches.empty() && mSwitchSound &&
                mSwitchSound->getState() == Torvane::SoundEffectInstance::SS_PLAYING)
                mSwitchSound->pause();
        }
    }
    // Runs for whatever state was reported, so switching off also counts as use.
    if (lever && mGameState)
        mGameState->mUsedSwitchNames.insert(lever->getName());
}

void World::_collectibleCollected(void* parameters)
{
    const auto* report = static_cast<const Collectible::CollectibleCallbackParameters*>(parameters);
    if (!report || !report->collectible)
        return;
    Collectible* item = report->collectible;
    // Set before the listener check, so the sparkle does not depend on anyone listening. A second
    // pickup during the countdown restarts it at the new position.
    mCollectiblePoofCountdown = kCollectSparkleFrames;
    mCollectiblePoofPosition = item->getWorldPosition();
    if (!mCollectibleCallback)
        return;
    CollectibleCollectedParameters out{item->mCollectibleID, item->isGhost(), item->getWorldPosition(),
                                       item->getSpriteWorldSize(), item->mTolvekMode};
    // The local reference keeps the callback alive if the listener replaces mCollectibleCallback
    // while it runs. The parameters live on this stack frame, so a listener must copy what it
    // wants to keep.
    Torvane::SharedPtr<Torvane::Callback> listener = mCollectibleCallback;
    listener->invoke(&out);
}

void World::_mysteryCaveStateChangeCallback(void* parameters)
{
    const auto* report = static_cast<const MysteryCave::MysteryCaveCallbackParameters*>(parameters);
    if (!report)
        return;
    switch (report->state) {
    case MysteryCave::CAVE_STAMP: {
        MysteryCave* cave = report->cave;
        if (!cave || !mGrid || !mMaterialGrid || cave->mMaterialType < 0 || cave->mGlobalShapes.empty())
            return;
        if (!_belongsToPlayMode(cave))
            return;
        const Torvane::AABB& box = cave->mAABB;
        // The box corners may map to cells in either order, so min and max sort them before one
        // cell of padding and the clamp to the grid. Rows 12 and 5 give the range 4 to 13.
        const GridCell a = mGrid->getCellForPos(Vector2(box.Min.x, box.Min.y));
        const GridCell b = mGrid->getCellForPos(Vector2(box.Max.x, box.Max.y));
        const int x0 = std::max(std::min(a.x, b.x) - 1, 0);
        const int x1 = std::min(std::max(a.x, b.x) + 1, mGrid->columns - 1);
        const int y0 = std::max(std::min(a.y, b.y) - 1, 0);
        const int y1 = std::min(std::max(a.y, b.y) + 1, mGrid->rows - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vector2 centre = mGrid->getCellPos(GridCell(x, y));
                // A cell is stamped only if its centre lies in the cave's shape 0; a hit on
                // another shape leaves the material alone.
                int shape = -1;
                if (!cave->contains(centre, shape) || shape != 0)
                    continue;
                mMaterialGrid->at(x, y).material = static_cast<uint8_t>(cave->mMaterialType);
                _flagCellForRedraw(GridCell(x, y));
            }
        break;
    }
    case MysteryCave::CAVE_OPENED: {
        // Opening acts on every spout and every cave in the world, not just on the cave that sent
        // the report.
        for (InteractiveObject* object : mObjects) {
            if (object->mObjectType == InteractiveObject::OT_SPOUT)
                static_cast<Spout*>(object)->mFadeIn = true;
            if (auto* cave = dynamic_cast<MysteryCave*>(object))
                cave->mTriggered = true;
        }
        Torvane::SoundManager::getInstancePtr()->playSoundSpecific(kCaveOpenSoundGroup, 0, 1.0f, 1.0f);
        break;
    }
    case MysteryCave::CAVE_SPARKLE:
    case MysteryCave::CAVE_STREAM: {
        const bool sparkle = report->state == MysteryCave::CAVE_SPARKLE;
        Torvane::ParticleSet* set = sparkle ? mEffectParticles.get() : mBackgroundParticles.get();
        if (!set || !mGrid)
            return;
        const Vector2 cell = mGrid->absCellSize;
        const Vector2 at = report->position + Vector2(cell.x * Random::range(-2.0f, 2.0f),
                                                      cell.y * Random::range(-2.0f, 2.0f));
        // Sparkles take a random heading, converted from degrees to radians (90 becomes about
        // 1.57). A stream uses the reported angle as it is, so that must already be in radians.
        const float heading = sparkle ? static_cast<float>(Random::index(360)) * 3.14159265f / 180.0f
                                      : report->angle;
        const float speed = sparkle ? Random::range(0.0f, 0.02f) : Random::range(0.0f, 0.04f);
        // The particle gets two positions, at and one step behind it, so the step carries both
        // heading and speed.
        const Vector2 step = Vector2(std::cos(heading), std::sin(heading)) * speed;
        const float angle = static_cast<float>(Random::index(360));
        const float lifetime = Random::range(2.5f, 5.0f);
        const float spin = Random::range(-2.0f, 2.0f);
        int index = -1;
        set->addParticle(1.0f, at, at - step, angle, Vector2(0.8f, 0.8f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f),
                         lifetime, spin, sparkle ? kFrameSparkle : kFrameStream, index);
        if (index < 0)
            return;
        Torvane::Particle& p = set->mParticles[static_cast<size_t>(index)];
        // One draw fills both apex fields; two separate draws could put the end before the start.
        const float apex = Random::range(0.5f, 1.0f);
        p.mStartSize = Vector2(0.0f, 0.0f);
        p.mEndSize = Vector2(0.0f, 0.0f);
        p.mFadeOutTime = 0.0f;
        p.mApexStart = apex;
        p.mApexEnd = apex;
        break;
    }
    default:
        break;
    }
}

} // namespace Rururuvo
