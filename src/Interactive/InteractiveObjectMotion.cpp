/*
 * Moves an object by motor, holds it to a pin or a path, and turns switch outputs into motor
 * state. A motor with a turning speed spins the object; otherwise a path is run as a chain of
 * commands, each a move along one segment or a wait at one point. _applyCommand sets a command's
 * start, target, rate and ease, _updatePathMotor advances mMotorProgress from 0 to 1 between them,
 * and _goNextMotorCommand picks the successor. mMotorCommand is a segment index while moving, a
 * point index while waiting, and -1 when the place must be inferred from the object's position.
 */
#include "Interactive/InteractiveObject.h"
#include "Interactive/ContentNumbers.h"

#include "Graphics/Sprite.h"
#include "Math/VectorTools.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kImpactSoundGroup = 111;
// Rates that finish a command on the next frame: no length to travel.
constexpr float kInstantRate = 1e30f;

// Maps progress 0..1 to a travelled fraction 0..1. At t = 0.5 ME_IN gives about 0.29, ME_OUT about
// 0.71, and ME_BOTH and linear 0.5.
float easeOf(InteractiveObject::MoveEase ease, float t)
{
    switch (ease) {
    case InteractiveObject::ME_IN:
        return 1.0f - std::cos(t * kPi * 0.5f);
    case InteractiveObject::ME_OUT:
        return std::sin(t * kPi * 0.5f);
    case InteractiveObject::ME_BOTH:
        return 0.5f - 0.5f * std::cos(t * kPi);
    default:
        return t;
    }
}

// A vector too short to divide by comes back unchanged, so a zero vector stays zero instead of
// becoming NaN.
Torvane::Vector2 normalised(const Torvane::Vector2& v)
{
    const float length = v.length();
    return length > InteractiveObject::MIN_LENGTH ? v / length : v;
}

Torvane::Vector2 rotated(const Torvane::Vector2& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Torvane::Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

bool inState(const Torvane::SharedPtr<Torvane::SoundEffectInstance>& sound,
             Torvane::SoundEffectInstance::SoundState state)
{
    return sound && sound->getState() == state;
}

} // namespace

// The highest segment index, or -1 when there are too few points for a segment. Four points give 2
// on an open path and 3 on a closed one, where segment 3 leads from point 3 back to point 0.
int InteractiveObject::_lastMotorSegment() const
{
    const int points = static_cast<int>(mPath.size());
    if (points < 2)
        return -1;
    return mPathIsClosed ? points - 1 : points - 2;
}

void InteractiveObject::_pauseMotorSound()
{
    if (inState(mMotorSound, Torvane::SoundEffectInstance::SS_PLAYING))
        mMotorSound->pause();
}

void InteractiveObject::_gearAndSound(float dt)
{
    if (mGearIndex >= 0 && mGearIndex < static_cast<int>(mSprites.size())) {
        Torvane::Sprite* gear = mSprites[mGearIndex].sprite;
        gear->setLocalAngle(gear->getLocalAngle() + dt * kPi * 0.5f);
    }
    if (mMute)
        return;
    // A stopped loop has to be started and a paused one resumed; one already playing is left
    // alone, so this can run every frame.
    if (inState(mMotorSound, Torvane::SoundEffectInstance::SS_STOPPED))
        mMotorSound->play(1.0f);
    else if (inState(mMotorSound, Torvane::SoundEffectInstance::SS_PAUSED))
        mMotorSound->resume();
}

void InteractiveObject::_updateMotor(float dt)
{
    if (!mMotorOn)
        return;
    // A turning speed takes precedence: the path is not run while it is non-zero.
    if (mDegreesPerSecond != 0.0f)
        _updateSpinningMotor(dt);
    else if (!mPath.empty())
        _updatePathMotor(dt);
}

void InteractiveObject::_updateSpinningMotor(float dt)
{
    const float angle = getLocalAngle() + mMotorSpeedFactor * mDegreesPerSecond * dt;
    if (mSwitchBehavior != SB_GRAVITY) {
        setLocalAngle(angle);
        _gearAndSound(dt);
        return;
    }
    // Under SB_GRAVITY the motor swings between the base angle and mMaxRelativeAngle from it. The
    // offset is flipped for a negative speed so that it counts up in the direction of turning,
    // whichever that is.
    float relative = ContentNumbers::wrapAngle(angle - mMotorBaseAngle);
    relative *= mDegreesPerSecond < 0.0f ? -1.0f : 1.0f;
    // The test uses the limit's size but the stop adds it with its sign, so mMaxRelativeAngle must
    // have the same sign as the speed. With base 0, limit 1.5 and a positive speed, an angle of
    // 1.6 is set back to 1.5 and the loop pauses.
    if (relative > std::fabs(mMaxRelativeAngle)) {
        setLocalAngle(mMotorBaseAngle + mMaxRelativeAngle);
        _pauseMotorSound();
    } else if (relative < 0.0f) {
        setLocalAngle(mMotorBaseAngle);
        _pauseMotorSound();
    } else {
        setLocalAngle(angle);
        _gearAndSound(dt);
    }
}

void InteractiveObject::_updatePathMotor(float dt)
{
    if (mMotorCommand == -1)
        _inferMotorPosition();
    const int last = _lastMotorSegment();
    // Nothing to run on (no segment, or none within reach): the motor idles.
    if (mMotorCommand == -1 || last < 0) {
        _pauseMotorSound();
        return;
    }

    mMotorProgress = std::min(1.0f, std::max(0.0f, mMotorProgress + dt * mMotorRate));
    // A finished wait is not an end, even at the last point: it still has to hand over to the move
    // that follows it.
    const bool atEnd = mMotorProgress >= 1.0f && !mMotorWaiting &&
                       ((mMotorDirection == 1 && mMotorCommand == last) || (mMotorDirection == -1 && mMotorCommand == 0));
    bool stopped = false;
    if (atEnd) {
        if (mMotorPingPong) {
            // Steps past the end before turning, so that _goNextMotorCommand sees the point just
            // reached. On an open path of three points, segment 1 becomes 2 with direction -1: the
            // object may wait at point 2, then runs segment 1 backwards.
            mMotorCommand += mMotorDirection;
            mMotorDirection = -mMotorDirection;
            _goNextMotorCommand();
        } else if (mPathIsClosed) {
            // Running forwards, -1 makes the next point 0, so the lap restarts there with its
            // wait, if it has one. The -1 is replaced within the same call and never reaches the
            // inference above.
            mMotorCommand = -1;
            _goNextMotorCommand();
        } else {
            _holdMotorEnd();
            stopped = true;
        }
    } else {
        // The object must be placed before the next command is chosen, because _applyCommand takes
        // the current local angle as its starting angle.
        const float f = easeOf(mMotorEase, mMotorProgress);
        setLocalPosition(mMotorFrom + (mMotorTo - mMotorFrom) * f);
        setLocalAngle(mMotorFromAngle + (mMotorToAngle - mMotorFromAngle) * f);
        if (mMotorProgress >= 1.0f)
            _goNextMotorCommand();
    }

    // Unlike the spinning motor, a path motor sounds only when it has a gear index.
    if (mGearIndex >= 0 && !stopped)
        _gearAndSound(dt);
    else
        _pauseMotorSound();
}

void InteractiveObject::_holdMotorEnd()
{
    // Measured before the snap below. This method runs again each frame while the motor rests at
    // the end, and the snap makes later checks find no displacement, so the impact sounds once per
    // arrival. The angle tolerance is half a degree.
    const bool displaced = (getWorldPosition() - mMotorTo).length() > 0.01f ||
                           std::fabs(getLocalAngle() - mMotorToAngle) > 0.008726646f;
    // Very short moves end silently: the command must span at least 1 unit or 5 degrees.
    const bool travelled = (mMotorTo - mMotorFrom).length() >= 1.0f ||
                           std::fabs(mMotorToAngle - mMotorFromAngle) >= 0.08726646f;
    if (displaced && travelled) {
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "impact sound!\n");
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kImpactSoundGroup, 1.0f, 1.0f);
    }
    setLocalPosition(mMotorTo);
    setLocalAngle(mMotorToAngle);
}

// For a wait, index is a point and its wait time must be above zero, since the rate divides by it;
// callers check this. For a move, index must be a segment from 0 to _lastMotorSegment().
void InteractiveObject::_applyCommand(int index, bool wait)
{
    const int points = static_cast<int>(mPath.size());
    mMotorCommand = index;
    mMotorProgress = 0.0f;
    mMotorWaiting = wait;
    if (wait) {
        // A closed path turning round stands at point 0 under the index n.
        const int point = index % points;
        mMotorFrom = mMotorTo = mPath[point];
        mMotorFromAngle = getLocalAngle();
        // The wait turn is the whole angle covered during the wait, not a speed. A wait time of 2
        // gives a rate of 0.5, so the turn is spread over two seconds.
        mMotorToAngle = getLocalAngle() + mMotorWaitTurns[point] * static_cast<float>(mMotorDirection);
        mMotorRate = 1.0f / mMotorWaitTimes[point];
        mMotorEase = ME_LINEAR;
        return;
    }
    const Torvane::Vector2 a = mPath[index];
    const Torvane::Vector2 b = mPath[(index + 1) % points];
    mMotorFrom = mMotorDirection == 1 ? a : b;
    mMotorTo = mMotorDirection == 1 ? b : a;
    mMotorFromAngle = getLocalAngle();
    mMotorEase = mMotorEases[index];

    const Torvane::Vector2 scale = getLocalScale();
    const float speed = mMotorMoveSpeeds[index];
    float duration = 0.0f;
    if (scale.x != 0.0f && scale.y != 0.0f) {
        const Torvane::Vector2 span = b - a;
        // Length is measured in the object's own scale: a span of 10 at scale 2 with speed 5 takes
        // one second. A zero scale skips the division and leaves the duration at 0, which becomes
        // an instant move.
        duration = Torvane::Vector2(span.x / scale.x, span.y / scale.y).length();
        // These curves peak at π/2 times their average speed, so the longer duration keeps the
        // peak at the configured speed.
        if (mMotorEase == ME_IN || mMotorEase == ME_OUT)
            duration *= kPi * 0.5f;
        else if (mMotorEase == ME_BOTH)
            duration *= kPi;
    }
    if (speed <= 0.0f) {
        // No speed: the object holds where the segment starts.
        mMotorRate = 0.0f;
        mMotorToAngle = mMotorFromAngle;
        return;
    }
    duration /= speed;
    mMotorRate = duration > 0.0f ? 1.0f / duration : kInstantRate;
    mMotorToAngle = getLocalAngle() + duration * static_cast<float>(mMotorDirection) * mMotorTurnSpeeds[index];
}

void InteractiveObject::_goNextMotorCommand()
{
    const int points = static_cast<int>(mPath.size());
    const int last = _lastMotorSegment();
    if (last < 0) {
        mMotorCommand = -1;
        mMotorWaiting = false;
        return;
    }
    const auto segment = [last](int index) { return std::min(last, std::max(0, index)); };
    if (mMotorDirection == 1) {
        if (mMotorWaiting) {
            _applyCommand(segment(mMotorCommand), false);
            return;
        }
        // Forwards, segment i ends at point i + 1, which is also the index of the segment leaving
        // it. A wait there keeps that index, so the branch above can use it unchanged.
        const int point = std::min(points - 1, std::max(0, mMotorCommand + 1));
        if (mMotorWaitTimes[point] > 0.0f)
            _applyCommand(point, true);
        else
            _applyCommand(segment(point), false);
        return;
    }
    // Backwards the object arrives at point i at the end of segment i, may
    // wait there, and leaves along segment i - 1. On a closed path the turn
    // at the end of the closing segment stands at point 0, indexed n.
    if (mMotorWaiting) {
        _applyCommand(segment(mMotorCommand - 1), false);
        return;
    }
    const int point = std::min(mPathIsClosed ? points : points - 1, std::max(0, mMotorCommand));
    if (mMotorWaitTimes[point % points] > 0.0f)
        _applyCommand(point, true);
    else
        _applyCommand(segment(point - 1), false);
}

void InteractiveObject::_inferMotorPosition()
{
    mMotorWaiting = false;
    mMotorCommand = -1;
    const int last = _lastMotorSegment();
    const int points = static_cast<int>(mPath.size());
    const Torvane::Vector2 position = getWorldPosition();
    // Compared with squared distances, so a path more than about 316 units away is not picked up
    // and the command stays -1.
    float best = 99999.9f;
    int bestSegment = -1;
    float bestT = 0.0f;
    for (int i = 0; i <= last; ++i) {
        float t = 0.0f;
        const Torvane::Vector2 closest =
            Torvane::VectorTools::closestPointOnLineSegment(mPath[i], mPath[(i + 1) % points], position, t);
        const float distance = (closest - position).lengthSquared();
        if (distance < best) {
            best = distance;
            bestSegment = i;
            bestT = t;
        }
    }
    if (bestSegment < 0)
        return;
    // An object standing at the very start gets that point's wait first, as it would on arriving
    // there.
    if (bestSegment == 0 && bestT < 0.0001f && mMotorWaitTimes[0] > 0.0f)
        _applyCommand(0, true);
    else
        _applyCommand(bestSegment, false);
    // Has to follow _applyCommand, which resets the progress to 0. On a linear segment run
    // forwards, a bestT of 0.4 continues from 40% of the way.
    mMotorProgress = bestT;
}

void InteractiveObject::_applyConstraints()
{
    if (mConstraintType == CT_PIN) {
        const Torvane::Vector2 d = normalised(getWorldPosition() - mPinPos);
        const Torvane::Vector2 r = normalised(mPinArm);
        // The clamp keeps rounding from pushing the dot product outside -1..1, where acos returns
        // NaN. acos gives no side, so the cross product below supplies the sign: from arm (1, 0)
        // to direction (0, 1) is +π/2, matching rotated().
        float angle = std::acos(std::min(1.0f, std::max(-1.0f, r.x * d.x + r.y * d.y)));
        if (!(r.y * d.x - r.x * d.y < 0.0f))
            angle = -angle;
        const bool atLimit = angle <= mPinMinAngle || angle >= mPinMaxAngle;
        mPinAngle = std::min(mPinMaxAngle, std::max(mPinMinAngle, angle));
        // Rebuilding the position from the rest arm restores its length, so drift away from the
        // pin does not build up.
        const Torvane::Vector2 arm = rotated(mPinArm, mPinAngle);
        setLocalPosition(mPinPos + arm);
        setLocalAngle(mPinBaseAngle + mPinAngle);
        if (atLimit) {
            mVelocity = Torvane::Vector2(0.0f, 0.0f);
        } else {
            // Only the speed along the swing survives; the part pointing to or from the pin is
            // dropped.
            const Torvane::Vector2 tangent = normalised(Torvane::Vector2(-arm.y, arm.x));
            mVelocity = tangent * (mVelocity.x * tangent.x + mVelocity.y * tangent.y);
        }
        return;
    }
    if (mConstraintType != CT_PATH || mPath.empty())
        return;
    const int last = _lastMotorSegment();
    const int points = static_cast<int>(mPath.size());
    const Torvane::Vector2 position = getWorldPosition();
    if (last < 0) {
        setLocalPosition(mPath[0]);
        mVelocity = Torvane::Vector2(0.0f, 0.0f);
        return;
    }
    float best = 1e9f;
    int bestSegment = 0;
    float bestT = 0.0f;
    Torvane::Vector2 bestPoint = mPath[0];
    for (int i = 0; i <= last; ++i) {
        float t = 0.0f;
        const Torvane::Vector2 closest =
            Torvane::VectorTools::closestPointOnLineSegment(mPath[i], mPath[(i + 1) % points], position, t);
        const float distance = (closest - position).lengthSquared();
        if (distance < best) {
            best = distance;
            bestSegment = i;
            bestT = t;
            bestPoint = closest;
        }
    }
    setLocalPosition(bestPoint);
    if ((bestSegment == 0 && bestT <= 0.0f) || (bestSegment == last && bestT >= 1.0f)) {
        mVelocity = Torvane::Vector2(0.0f, 0.0f);
        return;
    }
    const Torvane::Vector2 along = normalised(mPath[(bestSegment + 1) % points] - mPath[bestSegment]);
    // Projects the velocity onto the segment: along (1, 0), a velocity of (3, 4) becomes (3, 0).
    mVelocity = along * (mVelocity.x * along.x + mVelocity.y * along.y);
}

void InteractiveObject::setMotorOn(bool on)
{
    mMotorSwitchCount += on ? 1 : -1;
    // An off counts only when no other switch still holds the motor. After two ons, the first off
    // leaves the count at 1 and changes nothing here; the second releases it.
    const bool released = !on && mMotorSwitchCount < 1;
    switch (mSwitchBehavior) {
    case SB_PAUSE:
        if (on) {
            mMotorSpeedFactor = 0.0f;
            mMotorOn = false;
        } else if (released) {
            mMotorSpeedFactor = 1.0f;
            mMotorOn = true;
        }
        break;
    case SB_GRAVITY:
        // The motor itself stays as it is; only the direction changes, so a release drives the
        // object back to its base angle.
        if (on)
            mMotorSpeedFactor = 1.0f;
        else if (released)
            mMotorSpeedFactor = -1.0f;
        break;
    case SB_REVERSE:
        if (on)
            mMotorSpeedFactor = -1.0f;
        else if (released)
            mMotorSpeedFactor = 1.0f;
        break;
    default:
        if (!on && !released)
            break;
        // With gravity the object may have moved while the motor was off, so its place on the path
        // is found anew. Without gravity the stored command simply continues.
        if (on && !mMotorOn && mGravityScale != 0.0f) {
            mMotorOn = true;
            _inferMotorPosition();
        } else if (!on && mMotorOn) {
            // _updateMotor returns at once when the motor is off, so the loop has to be paused
            // here.
            _pauseMotorSound();
        }
        mMotorOn = on;
        break;
    }
    _switchVacuum(on);
}

} // namespace Rururuvo
