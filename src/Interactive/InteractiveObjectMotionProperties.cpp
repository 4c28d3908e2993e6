/*
 * Loads how an object moves from its property list and steps its on/off timers. The order of the
 * reads matters: a path is read after a pin and so wins the constraint type, the per-point motor
 * lists are sized from the finished path, and the gravity swing takes its sign from a rate read
 * before it. Timer entries go into a list that _updateTimers walks round in a circle, one entry at
 * a time.
 */
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectPropertyReaders.h"

#include <string>

namespace Rururuvo {

using namespace PropertyReaders;

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// "Key" sets every entry, then "Key0", "Key1" ... set single entries up to
// the first missing number.
template <typename T, typename Read>
void readPerPoint(const Torvane::PropertyList& properties, const std::string& key, std::vector<T>& values, Read read)
{
    T value;
    if (read(properties, key, value))
        for (T& entry : values)
            entry = value;
    // Numbers past the end of the list are not looked at, and a gap ends the reading. With three
    // entries, Key = 2 and Key1 = 5 but no Key0 give 2, 2, 2.
    for (size_t i = 0; i < values.size(); ++i) {
        if (!read(properties, key + std::to_string(i), value))
            break;
        values[i] = value;
    }
}

bool readEase(const Torvane::PropertyList& properties, const std::string& key, InteractiveObject::MoveEase& ease)
{
    std::string text;
    if (!readString(properties, key, text))
        return false;
    ease = InteractiveObject::strToMoveEase(text);
    return true;
}

bool readRadians(const Torvane::PropertyList& properties, const std::string& key, float& value)
{
    if (!readFloat(properties, key, value))
        return false;
    // Converts only a value that was just read, so a default already in radians is not scaled when
    // the key is absent.
    value *= InteractiveObject::DEGREES_TO_RADIANS;
    return true;
}

} // namespace

void InteractiveObject::_readMotionProperties(const Torvane::PropertyList& properties)
{
    Torvane::Vector2 pinOffset;
    if (readVector(properties, "PinOffset", pinOffset)) {
        // The offset is scaled but deliberately not rotated with the object.
        const Torvane::Vector2 scale = getLocalScale();
        mPinPos = getWorldPosition() + Torvane::Vector2(pinOffset.x * scale.x, pinOffset.y * scale.y);
        // The arm points from the pin back to the object. An offset of (10, 0) at scale 2 puts the
        // pin 20 to the right and makes the arm (-20, 0).
        mPinArm = getWorldPosition() - mPinPos;
        mPinBaseAngle = getLocalAngle();
        mPinAngle = 0.0f;
        // Both limits get a value before the reads below, which may replace either one alone.
        mPinMinAngle = -kQuarterTurn;
        mPinMaxAngle = kQuarterTurn;
        readRadians(properties, "PinMinAngle", mPinMinAngle);
        readRadians(properties, "PinMaxAngle", mPinMaxAngle);
        mConstraintType = CT_PIN;
    }

    int pathIsGlobal = 0;
    readInt(properties, "PathIsGlobal", pathIsGlobal);
    Torvane::Vector2 point;
    if (readVector(properties, "PathPos0", point)) {
        // Global points drop only the base position and are still scaled: (3, 4) at scale 2
        // becomes (6, 8).
        const Torvane::Vector2 base = pathIsGlobal != 0 ? Torvane::Vector2(0.0f, 0.0f) : getWorldPosition();
        const Torvane::Vector2 scale = getWorldScale();
        mPath.clear();
        for (int i = 0;; ++i) {
            if (i > 0 && !readVector(properties, "PathPos" + std::to_string(i), point))
                break;
            mPath.push_back(base + Torvane::Vector2(point.x * scale.x, point.y * scale.y));
        }
        mConstraintType = CT_PATH;
    }
    readFlag(properties, "PathIsClosed", mPathIsClosed);

    // One more than the points, so an object without a path still has one entry to hold its motor
    // settings.
    const size_t entries = mPath.size() + 1;
    mMotorMoveSpeeds.assign(entries, 1.0f);
    mMotorEases.assign(entries, ME_LINEAR);
    mMotorWaitTimes.assign(entries, 0.0f);
    mMotorTurnSpeeds.assign(entries, 0.0f);
    mMotorWaitTurns.assign(entries, 0.0f);
    readPerPoint(properties, "MotorMoveSpeed", mMotorMoveSpeeds, readFloat);
    readPerPoint(properties, "MotorEase", mMotorEases, readEase);
    readPerPoint(properties, "MotorWaitTime", mMotorWaitTimes, readFloat);
    readPerPoint(properties, "MotorTurnSpeed", mMotorTurnSpeeds, readRadians);
    readPerPoint(properties, "MotorWaitTurn", mMotorWaitTurns, readRadians);

    readFlag(properties, "MotorOn", mMotorOn);
    readFlag(properties, "MotorPingPong", mMotorPingPong);
    readInt(properties, "GearIndex", mGearIndex);
    // Held in radians per second from here on, whatever the field name says.
    const bool hasRate = readRadians(properties, "DegreesPerSecond", mDegreesPerSecond);

    std::string behaviour;
    const bool hasBehaviour = readString(properties, "SwitchBehavior", behaviour);
    if (behaviour == "ReverseDirection") {
        mSwitchBehavior = SB_REVERSE;
        mMotorOn = true;
    } else if (behaviour == "Pause") {
        mSwitchBehavior = SB_PAUSE;
        mMotorOn = true;
    } else if (behaviour == "Gravity") {
        mSwitchBehavior = SB_GRAVITY;
        mMotorOn = true;
        mMotorSpeedFactor = -1.0f;
        // The limit takes the sign of the rate: a negative rate with a limit of 45 stores -45
        // degrees, in radians.
        float maxAngle = 0.0f;
        // A rate of 0 has no sign of its own; it swings the positive way.
        if (readRadians(properties, "MaxRelativeAngle", maxAngle))
            mMaxRelativeAngle = (mDegreesPerSecond < 0.0f ? -1.0f : 1.0f) * maxAngle;
    }

    // A behaviour text that matches none of the names above still counts as given and prevents
    // this step.
    if (mMotorOn && !hasRate && !hasBehaviour)
        _inferMotorPosition();
}

void InteractiveObject::_readTimerProperties(const Torvane::PropertyList& properties)
{
    Torvane::Vector2 timer;
    for (int i = 0; readVector(properties, "Timer" + std::to_string(i), timer); ++i)
        mTimers.push_back(TimerSetting{timer.x > 0.5f, timer.y});
}

void InteractiveObject::_updateTimers(float dt)
{
    if (mTimers.empty())
        return;
    mTimerTime += dt;
    // Moves on by one entry at most per call and carries the rest over: at 2.1 with a duration of
    // 2, the next entry starts at 0.1.
    if (mTimerTime > mTimers[mCurrentTimer].mDuration) {
        mTimerTime -= mTimers[mCurrentTimer].mDuration;
        mCurrentTimer = (mCurrentTimer + 1) % static_cast<int>(mTimers.size());
    }
}

} // namespace Rururuvo
