/*
 * Runs a bomb through idle, lit, exploding and done. Lighting it starts an animation and a sound,
 * and from then on the sprite's end-of-animation events drive it: the flash leads to the
 * explosion, and the end of the explosion sets the exploding state. The following check in the
 * update reports the bomb done and asks for its removal. Each state after idle is reported once
 * through the callback, together with position, radius and power.
 */
#include "Interactive/Bomb.h"

#include "Graphics/Sprite.h"
#include "Interactive/ObjectKinds.h"
#include "Sound/SoundManager.h"
#include "World/World.h"

namespace Rururuvo {

Bomb::Bomb(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
    : InteractiveObject(pos, angle, scale, true, false), mState(BOMB_IDLE), mTime(0.0f), mBlastPower(4000.0f),
      mBlastRadius(15.0f)
{
    mObjectType = OT_BOMB;
}

Bomb::~Bomb() { mCallback = Torvane::SharedPtr<Torvane::Callback>(); }

void Bomb::setProperties(const Torvane::PropertyList& properties)
{
    // A key that is absent leaves the constructor's values, radius 15 and power 4000.
    InteractiveObject::setProperties(properties);
    if (const Torvane::Property* radius = properties.getValueForKey("BlastRadius"))
        mBlastRadius = radius->asFloat();
    if (const Torvane::Property* power = properties.getValueForKey("BlastPower"))
        mBlastPower = power->asFloat();
}

void Bomb::_initFinished()
{
    if (mSprites.empty())
        return;
    Torvane::Sprite* sprite = mSprites[0].sprite;
    sprite->playAnimation("BOMB_IDLE");
    // This event callback is what carries a lit bomb on to BOMB_EXPLODE; update alone does not do
    // it.
    sprite->mEventCallback = Torvane::static_pointer_cast<Torvane::Callback>(
        Torvane::SharedPtr<Torvane::MemberCallback<Bomb>>(
            new Torvane::MemberCallback<Bomb>(this, &Bomb::_explosionAnimationFinished)));
}

void Bomb::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                               bool& removeParticle)
{
    removeParticle = false;
    if (mTime >= ARMING_TIME && mState == BOMB_IDLE) {
        mTime = 0.0f;
        // The particle that lights the fuse is used up.
        removeParticle = true;
        setToExplode(false);
    }
    // The bounce is handled in every state, also for the particle that has just lit the fuse.
    _handleCollision(fluids, particle, shapeIndex);
}

void Bomb::setToExplode(bool immediate)
{
    // Only an idle bomb passes, so a second trigger can't restart the animation or report BOMB_LIT
    // twice. The arming time is not checked here, so a direct call works at once.
    if (mState != BOMB_IDLE)
        return;
    mState = BOMB_LIT;
    mTime = 0.0f;
    if (!mSprites.empty() && mSprites[0].sprite->getCurrentAnimation())
        mSprites[0].sprite->getCurrentAnimation()->stop();
    if (immediate) {
        _play("BOMB_EXPLODE");
        _requestSound(EXPLODE_SOUND_GROUP);
    } else {
        _play("BOMB_FLASH");
        _requestSound(FUSE_SOUND_GROUP);
    }
    // The immediate path reports BOMB_LIT too; BOMB_EXPLODE is reported only when the explosion
    // animation has ended.
    _report(BOMB_LIT);
}

void Bomb::_explosionAnimationFinished(void* parameters)
{
    const auto* event = static_cast<const Torvane::Sprite::AnimationEventCallbackParameters*>(parameters);
    // Only the end of a named animation matters. The idle animation matches neither name below, so
    // its end can't advance the state.
    if (!event || event->event != Torvane::SpriteAnimation::EVENT_ENDED || !event->animation)
        return;
    const std::string& name = event->animation->getName();
    if (name == "BOMB_FLASH") {
        event->animation->stop();
        _play("BOMB_EXPLODE");
        _requestSound(EXPLODE_SOUND_GROUP);
    } else if (name == "BOMB_EXPLODE") {
        mState = BOMB_EXPLODE;
        _report(BOMB_EXPLODE);
    }
}

void Bomb::update(float dt)
{
    InteractiveObject::update(dt);
    mTime += dt;
    // Removal is requested here rather than in the animation event, which leaves the sprite alone
    // while it is still delivering that event.
    if (mState == BOMB_EXPLODE) {
        mState = BOMB_DONE;
        _report(BOMB_DONE);
        mRemoveMe = true;
    }
}

void Bomb::_play(const char* animation)
{
    if (!mSprites.empty())
        mSprites[0].sprite->playAnimation(animation);
}

void Bomb::_requestSound(int group)
{
    // _gotSE belongs to the base class, so its member pointer has the base's type and the callback
    // is built for InteractiveObject.
    Torvane::SoundManager::getInstancePtr()->newSoundFromGroup(
        group,
        Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<InteractiveObject>>(
            new Torvane::MemberCallback<InteractiveObject>(this, &Bomb::_gotSE))),
        Torvane::PropertyList());
}

void Bomb::_report(int state)
{
    if (!mCallback)
        return;
    BombCallbackParameters report{this, state, getWorldPosition(), mBlastRadius, mBlastPower};
    // Holding a second reference lets the handler replace mCallback while it runs.
    Torvane::SharedPtr<Torvane::Callback> callback = mCallback;
    callback->invoke(&report);
}

void registerBombKind()
{
    ObjectKind kind;
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* bomb = new Bomb(entry.position, entry.angle, entry.scale);
        bomb->mCallback = world.handler(&World::_bombStateChangeCallback);
        return bomb;
    };
    kind.setToExplode = [](InteractiveObject* bomb, bool now) { static_cast<Bomb*>(bomb)->setToExplode(now); };
    ObjectKinds::registerKind("bomb", kind);
}

} // namespace Rururuvo
