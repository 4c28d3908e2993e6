/*
 * Animates a blower or vacuum fan with its gears, blades and attached pumps, and reports its
 * switching. The on state comes from the connected drain if there is one, otherwise from the fan
 * itself. Each update first moves the parts by the state known so far, then takes over the
 * source's state, reports a change, and calls the particle callback while the source is on. Sprite
 * indices are filtered once at the end of loading, and the update relies on that.
 */
#include "Interactive/Fan.h"

#include "Graphics/Sprite.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/Spout.h"
#include "Utilities/Logger.h"
#include "World/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace Rururuvo {

namespace {

using Torvane::Logger;
using Torvane::Vector2;

const char* const kChannel = "Objects";
const float kDegreesToRadians = 0.017453292f;
const float kHalfPi = 1.5707964f;

std::string lowerCased(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "2 5" -> {2, 5}; reading stops at the first piece that is no number.
void appendIndices(const std::string& text, std::vector<int>& out)
{
    const char* at = text.c_str();
    int value = 0;
    int used = 0;
    // %n is not counted in the result, so 1 means a number was read. For "2 5" the first pass uses
    // one character, the second two, and the end of the text stops the loop. %i also accepts octal
    // and hex, so "010" reads as 8.
    while (std::sscanf(at, "%i%n", &value, &used) == 1) {
        out.push_back(value);
        at += used;
    }
}

// A point of `node`'s local space in world space.
Vector2 toWorld(Torvane::DrawableNode* node, const Vector2& local)
{
    // Scale, then rotation, then translation; toLocal undoes these in the opposite order.
    const Vector2 scale = node->getWorldScale();
    return node->getWorldPosition() + Vector2(local.x * scale.x, local.y * scale.y).rotated(node->getWorldAngle());
}

// A world point in `node`'s local space.
Vector2 toLocal(Torvane::DrawableNode* node, const Vector2& world)
{
    // Neither scale component may be zero, since both are divided by.
    const Vector2 scale = node->getWorldScale();
    const Vector2 turned = (world - node->getWorldPosition()).rotated(-node->getWorldAngle());
    return Vector2(turned.x / scale.x, turned.y / scale.y);
}

} // namespace

Fan::Fan(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
    : InteractiveObject(pos, angle, scale, false, false), mFanOn(false), mFanType(FAN_BLOWER), mDrain(nullptr)
{
    mObjectType = OT_FAN;
}

Fan::~Fan()
{
    mStateCallback = Torvane::SharedPtr<Torvane::Callback>();
    mParticleCallback = Torvane::SharedPtr<Torvane::Callback>();
}

void Fan::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Torvane::Property* gears = properties.getValueForKey("Gears"))
        appendIndices(gears->asString(), mGears);
    // Case does not matter, and any value other than "vacuum" makes a blower.
    if (const Torvane::Property* type = properties.getValueForKey("FanType"))
        mFanType = lowerCased(type->asString()) == "vacuum" ? FAN_VACUUM : FAN_BLOWER;
    if (const Torvane::Property* fans = properties.getValueForKey("Fans"))
        appendIndices(fans->asString(), mFans);
}

void Fan::_initFinished()
{
    // Indices that name no sprite come from a broken file: they are dropped.
    const int sprites = static_cast<int>(mSprites.size());
    // Gears index the sprites, while blades index the background sprites, so each list has its own
    // bound.
    const int blades = static_cast<int>(mBackgroundSprites.size());
    auto outside = [](int count) { return [count](int index) { return index < 0 || index >= count; }; };
    const size_t gears = mGears.size();
    const size_t fans = mFans.size();
    // update indexes the sprites with these values unchecked, so bad ones have to go here.
    mGears.erase(std::remove_if(mGears.begin(), mGears.end(), outside(sprites)), mGears.end());
    mFans.erase(std::remove_if(mFans.begin(), mFans.end(), outside(blades)), mFans.end());
    if (mGears.size() != gears || mFans.size() != fans)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: gear or blade index without a sprite dropped\n",
                       mFileName.c_str());

    // These lists run parallel to mSprites. The vacuum's shaking is added to them, never to the
    // current pose, so the sprites can't drift.
    mSpriteRestPositions.clear();
    mSpriteRestAngles.clear();
    for (const SpriteInfo& info : mSprites) {
        mSpriteRestPositions.push_back(info.sprite->getLocalPosition());
        mSpriteRestAngles.push_back(info.sprite->getLocalAngle());
    }
    for (int blade : mFans) {
        Torvane::Sprite* sprite = mBackgroundSprites[static_cast<size_t>(blade)].sprite;
        // A blade without its "On" animation stands still.
        if (!sprite->getAnimation("On"))
            continue;
        // The animation is started but frozen; update sets its speed as the fan ramps up or down.
        sprite->playAnimation("On", 0.01f);
        if (sprite->getCurrentAnimation())
            sprite->getCurrentAnimation()->mSpeed = 0.0f;
    }
    // Starting with the ramp already over keeps the blades of a switched-off fan at rest. From 0
    // they would begin at full speed and spin down.
    mVacuumToggleTime = BLADE_RAMP_TIME;
}

void Fan::connectDrain(Spout* drain) { mDrain = drain; }

void Fan::connectPump(InteractiveObject* pump)
{
    // The pump's pose relative to the fan is captured now, so both must already stand where the
    // level puts them.
    PumpInfo info;
    info.mPump = pump;
    info.mRootLocal = Vector2(0.0f, 0.0f);
    if (const Torvane::Property* root = pump->mProperties.getValueForKey("PumpRootPosition"))
        info.mRootLocal = root->asVector2();
    info.mAngleOffset = pump->getWorldAngle() - getWorldAngle();
    // The root is kept in the fan's space, so the pump stays attached when the fan moves or turns.
    info.mRootInFan = toLocal(this, toWorld(pump, info.mRootLocal));
    info.mRestScale = pump->getLocalScale();
    mPumps.push_back(info);
}

void Fan::_setState(bool on)
{
    // Only a change is reported. During the call mFanOn still holds the old state; the new one is
    // in the report.
    if (on != mFanOn && mStateCallback) {
        FanCallbackParameters report{_source(), mDrain != nullptr, on};
        Torvane::SharedPtr<Torvane::Callback> callback = mStateCallback;
        callback->invoke(&report);
    }
    mFanOn = on;
}

InteractiveObject* Fan::_source() { return mDrain ? static_cast<InteractiveObject*>(mDrain) : this; }

bool Fan::_isGear(int sprite) const { return std::find(mGears.begin(), mGears.end(), sprite) != mGears.end(); }

float Fan::gearSpeed() const
{
    // Degrees per second: a force up to 10 gives 90, 55 gives 225, and 100 or more gives 360.
    const float k = (mVacuumForce - 10.0f) / 90.0f;
    return k > 0.0f ? 90.0f + 270.0f * std::min(k, 1.0f) : 90.0f;
}

void Fan::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                              bool& removeParticle)
{
    InteractiveObject::particleHasCollided(fluids, particle, shapeIndex, removeParticle);
}

void Fan::update(float dt)
{
    InteractiveObject::update(dt);
    const float t = mVacuumToggleTime;
    // mFanOn is brought up to date at the end of this method, so parts start and stop moving one
    // update after the switch.
    if (mFanOn) {
        const float turn = dt * gearSpeed() * kDegreesToRadians;
        for (int gear : mGears) {
            Torvane::Sprite* sprite = mSprites[static_cast<size_t>(gear)].sprite;
            sprite->setLocalAngle(sprite->getLocalAngle() + turn);
        }
        for (size_t i = 0; i < mPumps.size(); ++i) {
            PumpInfo& pump = mPumps[i];
            // Pumps in turn: each a quarter wave behind the one before.
            const float s = std::sin(static_cast<float>(i) * kHalfPi + 10.0f * t);
            // Width and height change in opposite directions: at s = 1 the pump is 1.2 times as
            // wide and 0.8 times as high as at rest.
            pump.mPump->setLocalScale(
                Vector2(pump.mRestScale.x * (1.0f + 0.2f * s), pump.mRestScale.y * (1.0f - 0.2f * s)));
            pump.mPump->setLocalAngle(getWorldAngle() + pump.mAngleOffset);
            const Vector2 scale = pump.mPump->getLocalScale();
            const Vector2 rootOffset =
                Vector2(pump.mRootLocal.x * scale.x, pump.mRootLocal.y * scale.y).rotated(pump.mPump->getLocalAngle());
            // Scaling works about the pump's origin, so the pump is moved to hold its root still.
            // With a root of (0, 10), height scale 0.8, no rotation and an anchor at (50, 50), the
            // pump goes to (50, 42).
            pump.mPump->setLocalPosition(toWorld(this, pump.mRootInFan) - rootOffset);
        }
        if (mFanType == FAN_VACUUM) {
            // The shift is at most 0.1 long, and its direction swings by up to one radian either
            // way.
            const float wobble = 0.1f * std::cos(10.0f * t);
            const float swing = std::sin(20.0f * t);
            const Vector2 shift = Vector2(std::cos(swing), std::sin(swing)) * wobble;
            for (size_t i = 0; i < mSprites.size() && i < mSpriteRestPositions.size(); ++i) {
                mSprites[i].sprite->setLocalPosition(mSpriteRestPositions[i] + shift);
                // Gears are left out because their angle accumulates above, and a rest angle would
                // wipe out the turn.
                if (!_isGear(static_cast<int>(i)))
                    mSprites[i].sprite->setLocalAngle(mSpriteRestAngles[i] + 0.075f * std::sin(8.0f * t));
            }
        }
    }
    if (mFanType == FAN_BLOWER) {
        const float f = std::min(std::max(t / BLADE_RAMP_TIME, 0.0f), 1.0f);
        // A quarter into the ramp f is 0.25, so the blades run at speed 0.5 when switching on and
        // 1.5 when switching off.
        const float v = mVacuumOn ? f : 1.0f - f;
        for (int blade : mFans) {
            Torvane::Sprite* sprite = mBackgroundSprites[static_cast<size_t>(blade)].sprite;
            if (sprite->getCurrentAnimation())
                sprite->getCurrentAnimation()->mSpeed = 2.0f * v;
        }
    }
    InteractiveObject* source = _source();
    if (source->mVacuumOn != mFanOn)
        _setState(source->mVacuumOn);
    // Unlike the state report, this one is sent in every update while the source is on.
    if (source->mVacuumOn && mParticleCallback) {
        FanParticleCallbackParameters report{source, mDrain ? 1 : 0};
        Torvane::SharedPtr<Torvane::Callback> callback = mParticleCallback;
        callback->invoke(&report);
    }
}

void registerFanKind()
{
    ObjectKind kind;
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* fan = new Fan(entry.position, entry.angle, entry.scale);
        fan->mStateCallback = world.handler(&World::_fanCallback);
        fan->mParticleCallback = world.handler(&World::_fanParticleCallback);
        return fan;
    };
    kind.connectDrain = [](InteractiveObject* fan, InteractiveObject* drain) {
        // Objects other than spouts are ignored, since casting them to Spout would be invalid.
        if (drain->mObjectType == InteractiveObject::OT_SPOUT)
            static_cast<Fan*>(fan)->connectDrain(static_cast<Spout*>(drain));
    };
    kind.isVacuumFan = [](const InteractiveObject* fan) {
        return static_cast<const Fan*>(fan)->mFanType == Fan::FAN_VACUUM;
    };
    kind.connectPump = [](InteractiveObject* fan, InteractiveObject* pump) { static_cast<Fan*>(fan)->connectPump(pump); };
    ObjectKinds::registerKind("fan", kind);
}

} // namespace Rururuvo
