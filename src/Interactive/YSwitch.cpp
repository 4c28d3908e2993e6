/*
 * Routes incoming particles down one of two branches and flips between them on touch. A flip takes
 * effect on routing at once, while update only swings the toggle sprite after it. When the current
 * setting leaves addParticles no connection to try, it starts a shake timer that update plays out
 * on the plug and reports through mStateCallback. _initFinished has to run before the first
 * update, because it records the rest poses that update works from.
 */
#include "Interactive/YSwitch.h"
#include "Interactive/ContentNumbers.h"

#include "Graphics/Sprite.h"
#include "Interactive/ObjectPropertyReaders.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Rururuvo {

using namespace PropertyReaders;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoThirdsPi = 2.0943951f;
constexpr float kSwingSpeed = 5.2359878f; // 5 pi / 3: a full swing in 0.4 s
constexpr float kPassReportGap = 0.1f;
constexpr float kPuffGap = 0.2f;
constexpr int kFlipSoundGroup = 270;

} // namespace

YSwitch::YSwitch(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
    : Spout(pos, angle, scale, nullptr, SPOUT_YSWITCH), mYSwitchPosition(true), mFirstLeftSpout(0),
      mFirstRightSpout(1), mToggleSwing(0), mToggleSpriteIndex(-1), mWindowSpriteIndex(-1), mPlugSpriteIndex(-1),
      mToggleAngle(0.0f), mPlugRestAngle(0.0f), mPlugShakeTimer(0.0f), mPuffTimer(0.0f), mPassReportTimer(0.0f),
      mLightDirection(kPi * 0.5f)
{
    mInteractive = true;
    mObjectType = OT_YSWITCH;
}

YSwitch::~YSwitch() = default;

YSwitchPort YSwitch::strToYSwitchPort(std::string text)
{
    // tolower is undefined for negative values, hence the unsigned char. Text that matches neither
    // side ends up as top.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "left" ? YSP_LEFT : text == "right" ? YSP_RIGHT : YSP_TOP;
}

std::string YSwitch::ySwitchPortToStr(YSwitchPort port)
{
    return port == YSP_LEFT ? "left" : port == YSP_RIGHT ? "right" : "top";
}

void YSwitch::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    // Written straight to the field, so loading plays no sound, starts no swing and calls no
    // callback.
    readFlag(properties, "YSwitchPosition", mYSwitchPosition);
    readInt(properties, "FirstLeftSpout", mFirstLeftSpout);
    readInt(properties, "FirstRightSpout", mFirstRightSpout);
    readInt(properties, "ToggleSpriteIndex", mToggleSpriteIndex);
    readInt(properties, "WindowSpriteIndex", mWindowSpriteIndex);
    readInt(properties, "PlugSpriteIndex", mPlugSpriteIndex);
    // The property is in degrees; the default is already in radians, so only a value just read is
    // scaled.
    if (readFloat(properties, "LightDirection", mLightDirection))
        mLightDirection *= DEGREES_TO_RADIANS;
}

void YSwitch::setYSwitchPosition(bool position)
{
    if (position == mYSwitchPosition)
        return;
    mYSwitchPosition = position;
    Torvane::SoundManager::getInstancePtr()->playSoundSpecific(kFlipSoundGroup, position ? 1 : 0, 1.0f);
    // 2 drives the angle down to 0, 1 drives it up to two thirds of pi; a flip in mid-swing turns
    // back from the current angle.
    mToggleSwing = position ? 2 : 1;
    if (mSwitchedCallback) {
        // The record lives on the stack, so the callback must not keep its address. The local
        // pointer keeps the callback alive even if it replaces the member while running.
        YSwitchSwitchedParameters record{this};
        Torvane::SharedPtr<Torvane::Callback> callback = mSwitchedCallback;
        callback->invoke(&record);
    }
}

void YSwitch::handleTouchDown(const Torvane::Vector2&) { setYSwitchPosition(!mYSwitchPosition); }

void YSwitch::_reportState(int state, const Torvane::Vector2& position)
{
    if (!mStateCallback)
        return;
    YSwitchCallbackParameters record{this, state, position, mPlugShakeTimer, mConnectedConverter};
    Torvane::SharedPtr<Torvane::Callback> callback = mStateCallback;
    callback->invoke(&record);
}

int YSwitch::addParticles(const ParticleDescription& particle, int, YSwitchPort port, int fluidOverride,
                          float drynessOverride)
{
    // A side port is open only while the switch is set to its side; the top port passes in both
    // settings. This refusal starts no shake.
    if ((port == YSP_RIGHT && !mYSwitchPosition) || (port == YSP_LEFT && mYSwitchPosition))
        return ADD_REFUSED;
    // Level data may give runs outside the connection list; they are kept inside it.
    const int links = static_cast<int>(mConnectedSpouts.size());
    // The list splits into [0, left), served in both settings, [left, right) for the left and
    // [right, links) for the right. With five links, left 1 and right 3, true offers 0, 3, 4 and
    // false offers 0, 1, 2.
    const int left = std::min(links, std::max(0, mFirstLeftSpout));
    const int right = std::min(links, std::max(left, mFirstRightSpout));
    std::vector<SpoutConnection> candidates(mConnectedSpouts.begin(), mConnectedSpouts.begin() + left);
    if (mYSwitchPosition)
        candidates.insert(candidates.end(), mConnectedSpouts.begin() + right, mConnectedSpouts.end());
    else
        candidates.insert(candidates.end(), mConnectedSpouts.begin() + left, mConnectedSpouts.begin() + right);
    if (candidates.empty()) {
        // A running shake is left to finish. Adding carries over the last overrun: -0.005 becomes
        // 0.17.
        if (mPlugShakeTimer <= 0.0f)
            mPlugShakeTimer += kShakeTime;
        return ADD_REFUSED;
    }
    if (mConnectedConverter) {
        const std::pair<int, float> converted = _convertedFluid(fluidOverride, drynessOverride);
        fluidOverride = converted.first;
        drynessOverride = converted.second;
    }
    const int result = _addParticleToRandomSpout(particle, candidates, fluidOverride, drynessOverride);
    if (result == ADD_REFUSED)
        return result;
    // However many particles flow, passes are reported at most about once per 0.1 s of updates.
    if (mPassReportTimer >= kPassReportGap) {
        mPassReportTimer = 0.0f;
        _reportState(YSWITCH_PASSED, getWorldPosition());
    }
    return result;
}

Torvane::Sprite* YSwitch::_roleSprite(int& index, const char* role)
{
    if (index == -1)
        return nullptr;
    if (index < 0 || index >= static_cast<int>(mSprites.size())) {
        Torvane::Logger::printf("Objects", Torvane::Logger::SEVERITY_ERROR, "%s: %s %d names no sprite; turned off\n",
                                mFileName.c_str(), role, index);
        // Clearing the caller's index logs the error once instead of on each update.
        index = -1;
        return nullptr;
    }
    return mSprites[static_cast<size_t>(index)].sprite;
}

void YSwitch::_placeToggle()
{
    if (Torvane::Sprite* toggle = _roleSprite(mToggleSpriteIndex, "ToggleSpriteIndex")) {
        toggle->setLocalPosition(mToggleRestPosition);
        toggle->setLocalAngle(mToggleAngle + kTwoThirdsPi);
    }
}

void YSwitch::_initFinished()
{
    if (Torvane::Sprite* toggle = _roleSprite(mToggleSpriteIndex, "ToggleSpriteIndex"))
        mToggleRestPosition = toggle->getLocalPosition();
    Torvane::Sprite* plug = _roleSprite(mPlugSpriteIndex, "PlugSpriteIndex");
    if (plug) {
        mPlugRestPosition = plug->getLocalPosition();
        mPlugRestAngle = plug->getLocalAngle();
    }
    if (!mYSwitchPosition)
        mToggleAngle = kTwoThirdsPi;
    const float worldAngle = getWorldAngle();
    // Subtracting the world angle cancels the object's rotation, so the window faces the light
    // however the switch is turned.
    if (Torvane::Sprite* window = _roleSprite(mWindowSpriteIndex, "WindowSpriteIndex"))
        window->setLocalAngle(-kPi * 0.5f - worldAngle + mLightDirection);
    if (plug) {
        // Negative means the light falls on the plug's other side, so it is mirrored: light at
        // pi/2, rest angle 0 and world angle pi/4 give -pi/4.
        const float a = ContentNumbers::wrapAngle(mLightDirection - kPi * 0.5f - mPlugRestAngle - worldAngle);
        if (a < 0.0f) {
            const Torvane::Vector2 scale = plug->getLocalScale();
            plug->setLocalScale(Torvane::Vector2(-scale.x, scale.y));
        }
    }
    _placeToggle();
}

void YSwitch::update(float dt)
{
    InteractiveObject::update(dt);
    if (mToggleSwing == 1 || mToggleSwing == 2) {
        mToggleAngle += (mToggleSwing == 1 ? 1.0f : -1.0f) * dt * kSwingSpeed;
        if ((mToggleSwing == 1 && mToggleAngle >= kTwoThirdsPi) || (mToggleSwing == 2 && mToggleAngle <= 0.0f))
            mToggleSwing = 0;
        mToggleAngle = std::min(kTwoThirdsPi, std::max(0.0f, mToggleAngle));
    }
    if (mPassReportTimer <= kPassReportGap)
        mPassReportTimer += dt;
    _placeToggle();

    Torvane::Sprite* plug = _roleSprite(mPlugSpriteIndex, "PlugSpriteIndex");
    if (!plug)
        return;
    if (mPlugShakeTimer <= 0.0f) {
        plug->setLocalPosition(mPlugRestPosition);
        plug->setLocalAngle(mPlugRestAngle);
        return;
    }
    // 0.175 * 35.9039 is 2 pi, so a full shake is one sine cycle, turning up to 6 degrees and
    // sliding up to 0.45 along the plug's own axis.
    const float s = std::sin(mPlugShakeTimer * 35.9039192f);
    plug->setLocalAngle(mPlugRestAngle - 0.10471976f * s);
    plug->setLocalPosition(mPlugRestPosition +
                           Torvane::Vector2(std::cos(mPlugRestAngle), std::sin(mPlugRestAngle)) * (0.45f * s));
    int state = YSWITCH_SHAKE;
    // This timer runs only during shakes and keeps its remainder. One shake adds about 0.18 s at
    // 60 updates a second, so a puff takes more than one shake.
    if (mPuffTimer > kPuffGap) {
        mPuffTimer -= kPuffGap;
        state = YSWITCH_PUFF;
    }
    const float angle = getLocalAngle();
    // The report comes from 80% of the way out to the plug, turned with the switch: rest (10, 0)
    // at a quarter turn gives (0, 8).
    const Torvane::Vector2 rest = mPlugRestPosition * 0.8f;
    const Torvane::Vector2 offset(rest.x * std::cos(angle) - rest.y * std::sin(angle),
                                  rest.x * std::sin(angle) + rest.y * std::cos(angle));
    _reportState(state, getWorldPosition() + offset);
    mPuffTimer += dt;
    mPlugShakeTimer -= dt;
}

} // namespace Rururuvo
