/*
 * Turns a switch on when fluid or a floater touches it and passes the state on to the motors of
 * connected objects. Both kinds of touch lead to _setState, which changes the state, the
 * animations and the motors. On a momentary switch a touch also presses the nearest button and
 * renews a timer that update runs down; when it is spent, the switch goes off and the buttons come
 * out. setProperties reads the button indices, and _initFinished has to check them against the
 * sprites before they are used.
 */
#include "Interactive/Switch.h"

#include "Graphics/Sprite.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/ParticleAccess.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "World/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "Objects";
const float kQuarterTurnPerSecond = 1.5707964f;
const float kFarAway = 99999.9f;

std::string lowerCased(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char can hold, hence the
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

Switch::Switch(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
    : InteractiveObject(pos, angle, scale, false, false), mSwitchType(SWITCH_FLIP), mSwitchOn(false),
      mMomentaryTimer(0.0f), mMomentaryTimeout(0.5f), mButtonIn(2.0f), mButtonOut(4.0f), mSpoutCollisionIndex(-1)
{
    mObjectType = OT_SWITCH;
}

Switch::~Switch() { mStateCallback = Torvane::SharedPtr<Torvane::Callback>(); }

void Switch::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Torvane::Property* type = properties.getValueForKey("SwitchType")) {
        const std::string word = lowerCased(type->asString());
        if (word == "flip")
            mSwitchType = SWITCH_FLIP;
        else if (word == "momentary")
            mSwitchType = SWITCH_MOMENTARY;
    }
    if (const Torvane::Property* timeout = properties.getValueForKey("MomentaryTimeout"))
        mMomentaryTimeout = timeout->asFloat();
    // SwitchType has to be read before this, since _setState reports differently for the two
    // types.
    if (const Torvane::Property* startOn = properties.getValueForKey("StartOn"))
        _setState(startOn->asInt() == 1);
    // Reading stops at the first gap: with Button0 and Button2 given, just Button0 is used.
    for (int i = 0;; ++i) {
        const Torvane::Property* button = properties.getValueForKey("Button" + std::to_string(i));
        if (!button)
            break;
        mButtons.push_back(button->asInt());
    }
    if (const Torvane::Property* in = properties.getValueForKey("ButtonIn"))
        mButtonIn = in->asFloat();
    if (const Torvane::Property* out = properties.getValueForKey("ButtonOut"))
        mButtonOut = out->asFloat();
    if (const Torvane::Property* index = properties.getValueForKey("SpoutCollisionIndex"))
        mSpoutCollisionIndex = index->asInt();
    mButtonPressed.assign(mButtons.size(), false);
}

void Switch::_initFinished()
{
    // Indices that name no sprite come from a broken file: they are dropped.
    const int count = static_cast<int>(mSprites.size());
    const size_t before = mButtons.size();
    // With four sprites, the indices 2, 7, 3 become 2, 3. Other methods index mSprites with what
    // is left and do not check again.
    mButtons.erase(std::remove_if(mButtons.begin(), mButtons.end(),
                                  [count](int index) { return index < 0 || index >= count; }),
                   mButtons.end());
    if (mButtons.size() != before)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: button index without a sprite dropped\n",
                       mFileName.c_str());
    // Both vectors are walked with one index, so they must keep the same length.
    mButtonPressed.assign(mButtons.size(), false);
    if (mGearIndex >= count) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: gear index %d names no sprite; dropped\n",
                       mFileName.c_str(), mGearIndex);
        mGearIndex = -1;
    }
    if (mSprites.empty())
        return;
    Torvane::Sprite* first = mSprites[0].sprite;
    first->playAnimation(mSwitchOn ? "IDLE_ON" : "IDLE");
    // The first sprite's events stand for all the sprites, as _playOnAll starts them together.
    first->mEventCallback = Torvane::static_pointer_cast<Torvane::Callback>(
        Torvane::SharedPtr<Torvane::MemberCallback<Switch>>(
            new Torvane::MemberCallback<Switch>(this, &Switch::_animationEvent)));
}

void Switch::connectObject(InteractiveObject* object)
{
    if (object)
        mConnectedObjects.insert(object);
}

void Switch::_setState(bool on)
{
    if (on == mSwitchOn)
        return;
    // A momentary switch reports SWITCH_ON from _triggerMomentary instead, once for each newly
    // pressed button.
    if (!mSwitchOn && mSwitchType == SWITCH_FLIP)
        _report(SWITCH_ON);
    mSwitchOn = on;
    _playOnAll(on ? "TURN_ON" : "TURN_OFF");
    for (InteractiveObject* object : mConnectedObjects)
        object->setMotorOn(on);
    if (on)
        return;
    // Going off releases every pressed button, each with its own sound, while SWITCH_OFF is
    // reported once.
    for (size_t i = 0; i < mButtonPressed.size(); ++i) {
        if (!mButtonPressed[i])
            continue;
        _playSound(RELEASE_SOUND_GROUP);
        mButtonPressed[i] = false;
    }
    _report(SWITCH_OFF);
}

void Switch::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                 bool& removeParticle)
{
    removeParticle = false;
    const Torvane::FluidParticle* record = particleFor(fluids, particle);
    const Torvane::Vector2 position = record ? record->mPos : getWorldPosition();
    // A particle counts if no shape is singled out, if it hit that shape, or if its position lies
    // inside it. Without a fluid record the switch's own position is tested.
    const bool triggers = mSpoutCollisionIndex < 0 || shapeIndex == mSpoutCollisionIndex ||
                          shapeContains(position, mSpoutCollisionIndex);
    if (triggers) {
        // Taken before _setState changes it, so that just the particle that did the flipping is
        // removed.
        const bool wasOn = mSwitchOn;
        if (!wasOn)
            _setState(true);
        if (mSwitchType == SWITCH_FLIP) {
            // The particle that flips the switch is used up.
            if (!wasOn)
                removeParticle = true;
        } else {
            _triggerMomentary(position);
        }
    }
    _handleCollision(fluids, particle, shapeIndex);
}

void Switch::triggerMomentary(const Torvane::Vector2& point)
{
    if (!mSwitchOn)
        _setState(true);
    _triggerMomentary(point);
}

// mButtons holds sprite indices, while nearest is a place in mButtons and mButtonPressed. On a tie
// the first button wins. With no button the method returns and leaves the timer as it was.
void Switch::_triggerMomentary(const Torvane::Vector2& point)
{
    int nearest = -1;
    float best = kFarAway;
    for (size_t i = 0; i < mButtons.size(); ++i) {
        const float distance = (mSprites[static_cast<size_t>(mButtons[i])].sprite->getWorldPosition() - point).length();
        if (distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    if (nearest < 0)
        return;
    if (!mButtonPressed[static_cast<size_t>(nearest)]) {
        _playSound(PRESS_SOUND_GROUP);
        _report(SWITCH_ON);
    }
    mButtonPressed[static_cast<size_t>(nearest)] = true;
    // Each press renews the whole time: with the default 0.5, fluid arriving every 0.1 seconds
    // holds the switch on, and it goes off half a second after the last contact.
    mMomentaryTimer = mMomentaryTimeout;
}

void Switch::update(float dt)
{
    InteractiveObject::update(dt);
    if (mSwitchType == SWITCH_MOMENTARY && mSwitchOn) {
        mMomentaryTimer -= dt;
        if (mMomentaryTimer <= 0.0f)
            _setState(false);
    }
    if (mSwitchOn && mGearIndex >= 0 && mGearIndex < static_cast<int>(mSprites.size())) {
        Torvane::Sprite* gear = mSprites[static_cast<size_t>(mGearIndex)].sprite;
        gear->setLocalAngle(gear->getLocalAngle() + dt * kQuarterTurnPerSecond);
    }
    for (size_t i = 0; i < mButtons.size(); ++i) {
        Torvane::Sprite* button = mSprites[static_cast<size_t>(mButtons[i])].sprite;
        const Torvane::Vector2 v = button->getLocalPosition();
        float length = v.length();
        const Torvane::Vector2 direction = length <= MIN_LENGTH ? v : v / length;
        const float target = mButtonPressed[i] ? mButtonIn : mButtonOut;
        // The button slides along the line from its local origin at BUTTON_SPEED. Pressed in from
        // 4 to 2 with a dt of 0.1, its distance goes 4, 3.6, 3.2 and so on; the clamp below
        // catches the step that would pass an end.
        if (length < target)
            length += BUTTON_SPEED * dt;
        else if (length > target)
            length -= BUTTON_SPEED * dt;
        length = std::min(std::max(length, mButtonIn), mButtonOut);
        button->setLocalPosition(direction * length);
    }
}

void Switch::_animationEvent(void* parameters)
{
    const auto* event = static_cast<const Torvane::Sprite::AnimationEventCallbackParameters*>(parameters);
    if (!event || event->event != Torvane::SpriteAnimation::EVENT_ENDED || !event->animation)
        return;
    const std::string& name = event->animation->getName();
    // mSwitchOn decides, not the name of the ended animation, so the idle fits a state that
    // changed meanwhile.
    if (name == "TURN_ON" || name == "TURN_OFF")
        _playOnAll(mSwitchOn ? "IDLE_ON" : "IDLE");
}

void Switch::_playOnAll(const char* animation)
{
    for (SpriteInfo& info : mSprites)
        info.sprite->playAnimation(animation);
}

void Switch::_playSound(int group)
{
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}

void Switch::_report(int state)
{
    if (!mStateCallback)
        return;
    SwitchCallbackParameters report{this, state};
    // The local copy keeps the callback alive during the call even if the handler resets
    // mStateCallback. The report lives on the stack, so a handler must not keep its address.
    Torvane::SharedPtr<Torvane::Callback> callback = mStateCallback;
    callback->invoke(&report);
}

// The casts in these hooks are unchecked: they are valid for objects made by create here. The
// hooks let other code query and press a switch through the base type.
void registerSwitchKind()
{
    ObjectKind kind;
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* lever = new Switch(entry.position, entry.angle, entry.scale);
        lever->mStateCallback = world.handler(&World::_switchStateChangeCallback);
        return lever;
    };
    kind.connectObject = [](InteractiveObject* switchObject, InteractiveObject* driven) {
        static_cast<Switch*>(switchObject)->connectObject(driven);
    };
    kind.isFlipSwitch = [](const InteractiveObject* switchObject) {
        return static_cast<const Switch*>(switchObject)->mSwitchType == Switch::SWITCH_FLIP;
    };
    kind.isMomentarySwitch = [](const InteractiveObject* switchObject) {
        return static_cast<const Switch*>(switchObject)->mSwitchType == Switch::SWITCH_MOMENTARY;
    };
    kind.triggerMomentary = [](InteractiveObject* switchObject, const Torvane::Vector2& point) {
        static_cast<Switch*>(switchObject)->triggerMomentary(point);
    };
    ObjectKinds::registerKind("switch", kind);
}

} // namespace Rururuvo
