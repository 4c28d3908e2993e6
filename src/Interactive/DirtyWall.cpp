/*
 * Lets a wall crumble after its first touch by water, contaminated water or lava. Collisions only
 * mark the wall as hit and queue the clean water; the update turns that water to mud, sheds dirt
 * through the callback, dims the sprite and finally asks for removal. A single fade value, falling
 * from 1 to 0, times all of this.
 */
#include "Interactive/DirtyWall.h"

#include "Graphics/Sprite.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/ParticleAccess.h"
#include "Sound/SoundManager.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const float kPi = 3.14159265f;

} // namespace

// The fluids are borrowed, not owned, and must outlive any update that has queued water to
// convert.
DirtyWall::DirtyWall(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, Fluids* fluids)
    : InteractiveObject(pos, angle, scale, false, false), mFluids(fluids), mHit(false), mFade(1.0f),
      mDirtToEmit(0.0f), mParticleArea(0.0f, 0.0f)
{
    mObjectType = OT_PLAIN;
}

DirtyWall::~DirtyWall() { mCallback = Torvane::SharedPtr<Torvane::Callback>(); }

void DirtyWall::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Torvane::Property* area = properties.getValueForKey("ParticleArea"))
        mParticleArea = area->asVector2();
}

void DirtyWall::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                    bool& removeParticle)
{
    const int type = particle.fluidType;
    if (type == RururuvoConstants::FT_WATER || type == RururuvoConstants::FT_CONTAMINATED_WATER ||
        type == RururuvoConstants::FT_LAVA) {
        // Checked before the flag is set, so the sound plays for the first hit only.
        if (!mHit)
            _playSound(HIT_SOUND_GROUP);
        mHit = true;
        if (type == RururuvoConstants::FT_WATER)
            mWaterToConvert.push_back(particle);
    }
    // Lava is deflected like the rest; the wall never uses a particle up.
    removeParticle = false;
    _handleCollision(fluids, particle, shapeIndex);
}

void DirtyWall::update(float dt)
{
    InteractiveObject::update(dt);
    for (const ParticleDescription& water : mWaterToConvert) {
        // The particle may have gone since it collided, so it is looked up again and skipped when
        // missing or inactive.
        const Torvane::FluidParticle* record = particleFor(mFluids, water);
        if (record && record->mActive)
            mFluids->changeParticleToFluidType(RururuvoConstants::FT_MUD, water);
    }
    mWaterToConvert.clear();
    if (!mHit)
        return;
    // The factor equals 1 - sin(pi * mFade): 1 when fresh, about 0.29 at 0.75 and 0 at 0.5. The
    // rate thus falls from 150 units per second to none, roughly 55 units in all.
    if (mCallback) {
        // Sheds fastest when first hit and stops once half faded.
        if (mFade >= 0.5f)
            mDirtToEmit += (1.0f - std::cos(kPi * 0.5f - kPi * mFade)) * dt * DIRT_PER_SECOND;
        // Only whole units are reported and the fraction is carried over. A first step of 1/60 s
        // gives 2.5 units: two reports, with 0.5 kept.
        while (mDirtToEmit >= 1.0f) {
            mDirtToEmit -= 1.0f;
            DirtyWallCallbackParameters report{getWorldPosition(), getWorldAngle(), mParticleArea};
            Torvane::SharedPtr<Torvane::Callback> callback = mCallback;
            callback->invoke(&report);
        }
    }
    mFade -= 0.5f * dt;
    if (mFade <= 0.0f) {
        mRemoveMe = true;
        return;
    }
    if (!mSprites.empty()) {
        // The wall stays at full brightness until mFade drops below 0.75, half a second after the
        // hit. At 0.375 the value is 127.5, cut to 127. Alpha takes the same value because the
        // colours are premultiplied.
        const float c = std::trunc(std::min(mFade * 4.0f / 3.0f, 1.0f) * 255.0f);
        const uint8_t v = static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, c)));
        mSprites[0].sprite->mColor = Torvane::Color(v, v, v, v);
    }
}

void DirtyWall::_playSound(int group)
{
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}

void registerDirtyWallKind()
{
    ObjectKind kind;
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* wall = new DirtyWall(entry.position, entry.angle, entry.scale, world.mFluids.get());
        wall->mCallback = world.handler(&World::_dirtyWallStateChangeCallback);
        return wall;
    };
    ObjectKinds::registerKind("dirtywall", kind);
}

} // namespace Rururuvo
