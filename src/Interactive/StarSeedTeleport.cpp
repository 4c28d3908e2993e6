/*
 * Moves a duck around a closed loop of waypoints and plays its intro. mSegmentTime counts one
 * segment down: first the travel from the previous waypoint to the current one, then the wait
 * there. A next waypoint with no move time is reached by a jump, any other by an eased slide.
 * _addOwnWaypoint puts the duck's start in front of the level's stops; _updateTeleportingDuck then
 * sends the reports and calls _startSegment when the time is used up. Events of the body's
 * animations come back through _starSeedAnimationCallback.
 */
#include "Interactive/StarSeed.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Sound/SoundManager.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Vector2;

constexpr float kPi = 3.14159265f;
constexpr float kHoleWindow = 0.3f;
constexpr float kHoleStep = 0.25f;
constexpr float kWarningWindow = 2.5f;
constexpr float kWindUpWindow = 2.0f;
constexpr float kTeleportSoundLead = 1.0f;
constexpr float kAppearMarkerTime = 0.125f;
constexpr float kVanishMarkerTime = 0.115f;
constexpr int kAppearMarker = 0;
constexpr int kVanishMarker = 1;

typedef Torvane::MemberCallback<StarSeed> StarCallback;

// Each curve maps 0 to 0 and 1 to 1, so a slide starts and ends on its waypoints. Halfway, at p =
// 0.5, ME_IN gives about 0.29, ME_OUT about 0.71 and ME_BOTH 0.5.
float eased(float p, InteractiveObject::MoveEase ease)
{
    switch (ease) {
    case InteractiveObject::ME_IN:
        return 1.0f - std::cos(p * kPi * 0.5f);
    case InteractiveObject::ME_OUT:
        return std::sin(p * kPi * 0.5f);
    case InteractiveObject::ME_BOTH:
        return 0.5f - 0.5f * std::cos(p * kPi);
    default:
        return p;
    }
}

void stopAndPlay(Torvane::Sprite* sprite, const char* animation)
{
    if (!sprite)
        return;
    if (sprite->getCurrentAnimation())
        sprite->getCurrentAnimation()->stop();
    sprite->playAnimation(animation);
}

} // namespace

const StarSeed::TeleportWaypoint& StarSeed::_waypoint(int offset) const
{
    const int n = static_cast<int>(mWaypoints.size());
    // The double modulo keeps negative offsets in range: with three waypoints, index 0 and offset
    // -1, -1 % 3 is -1, and adding 3 gives 2, the last one. The list must not be empty, or this
    // divides by zero.
    return mWaypoints[static_cast<size_t>(((mWaypointIndex + offset) % n + n) % n)];
}

void StarSeed::_addOwnWaypoint()
{
    // Stops of the level file may already be in: the duck's own start leads.
    const TeleportWaypoint own = {getWorldPosition(), mTeleportWaitTime, mTeleportMoveTime,
                                  mTeleportMoveEase,  mBurst,            mCutsRock};
    mWaypoints.insert(mWaypoints.begin(), own);
    // The duck already stands on its first waypoint, so the wait alone is added and no travel.
    mSegmentTime += mTeleportWaitTime;
    mPrevPosition = getWorldPosition();
    Torvane::Sprite* body = _sprite(SPRITE_BODY);
    if (!body)
        return;
    if (Torvane::SharedPtr<Torvane::SpriteAnimation> appear = body->getAnimation("appear"))
        appear->addMarkerEvent(kAppearMarkerTime, kAppearMarker);
    if (Torvane::SharedPtr<Torvane::SpriteAnimation> vanish = body->getAnimation("disappear"))
        vanish->addMarkerEvent(kVanishMarkerTime, kVanishMarker);
    body->mEventCallback =
        Torvane::SharedPtr<Torvane::Callback>(new StarCallback(this, &StarSeed::_starSeedAnimationCallback));
}

void StarSeed::_updateTeleportingDuck(float sdt)
{
    if (mWaypoints.empty())
        return;
    // Copies, not references: they stay as they are even if the handler of a report changes
    // mWaypoints.
    const TeleportWaypoint cur = _waypoint(0);
    const TeleportWaypoint next = _waypoint(1);
    const TeleportWaypoint prev = _waypoint(-1);
    const bool jumpNext = next.mMoveTime <= 0.0f;

    mSegmentTime -= sdt;

    // The jump is reported while the duck is still at the old place; _startSegment moves it at the
    // end of this update.
    if (mSegmentTime <= 0.0f && jumpNext) {
        StarSeedCallbackParameters jump = _report(STAR_TELEPORT_JUMP);
        jump.radius = mCutRadius;
        jump.cutsRock = next.mCutsRock;
        jump.target = jump.position;
        _send(jump);
        stopAndPlay(_sprite(SPRITE_BODY), "appear");
        stopAndPlay(_sprite(SPRITE_TOP), "appear");
    }

    if (mSegmentTime > 0.0f && jumpNext) {
        const float window = std::min(cur.mMoveTime + cur.mWaitTime, kHoleWindow);
        if (mSegmentTime >= 0.0f && mSegmentTime < window) {
            // The hole grows from nothing to mCutRadius as the time runs out, reported in steps of
            // at least kHoleStep. With a radius of 2, a window of 0.3 and 0.15 left, r is 1.
            const float r = mCutRadius * (1.0f - mSegmentTime / window);
            if (r - mHoleRadius >= kHoleStep) {
                mHoleRadius = r;
                StarSeedCallbackParameters hole = _report(mState);
                hole.radius = r;
                hole.cutsRock = next.mCutsRock;
                hole.target = hole.position;
                _send(hole);
            }
        }
        Torvane::Sprite* top = _sprite(SPRITE_TOP);
        Torvane::SharedPtr<Torvane::SpriteAnimation> vanish = top ? top->getAnimation("disappear")
                                                                      : Torvane::SharedPtr<Torvane::SpriteAnimation>();
        // Starting when the time left equals the animation's length lets it finish at the jump.
        // The test of the current animation keeps it from restarting on each update.
        if (vanish && mSegmentTime <= vanish->getDuration() && top->getCurrentAnimation() != vanish) {
            stopAndPlay(_sprite(SPRITE_BODY), "disappear");
            stopAndPlay(top, "disappear");
            if (Torvane::Sprite* back = _sprite(SPRITE_BACK))
                back->mVisible = false;
        }
    }

    if (cur.mMoveTime > 0.0f) {
        mPrevPosition = getWorldPosition();
        // f is the share of the travel still ahead. With a move of 2, a wait of 1 and 2 left, f is
        // 0.5; during the wait it is zero or less and p stays 1.
        const float f = (mSegmentTime - cur.mWaitTime) / cur.mMoveTime;
        const float p = f <= 0.0f ? 1.0f : 1.0f - std::min(f, 1.0f);
        mTrailPosition = getWorldPosition();
        setLocalPosition(prev.mPosition + (cur.mPosition - prev.mPosition) * eased(p, cur.mMoveEase));
        if (mSegmentTime <= cur.mWaitTime) {
            mBurstDone = true;
        } else if (!mBurstDone && cur.mBurst) {
            mBurstDone = true;
            StarSeedCallbackParameters burst = _report(STAR_TELEPORT_BURST);
            burst.radius = mCutRadius;
            burst.cutsRock = cur.mCutsRock;
            burst.target = mPrevPosition;
            burst.angle = std::atan2(cur.mPosition.y - prev.mPosition.y, cur.mPosition.x - prev.mPosition.x);
            _send(burst);
        }
        if (mSegmentTime > cur.mWaitTime)
            mTrailAccumulator += sdt * TRAIL_RATE;
        // The fraction left in mTrailAccumulator carries over, so the trail's rate does not depend
        // on the length of the updates.
        while (mTrailAccumulator >= 1.0f) {
            StarSeedCallbackParameters trail = _report(STAR_TRAIL);
            trail.radius = mCutRadius;
            trail.cutsRock = cur.mCutsRock;
            trail.target = mTrailPosition;
            _send(trail);
            mTrailAccumulator -= 1.0f;
        }
        // mArrived is set after this report, so the update that reaches the waypoint still sends
        // the last stretch of the tunnel.
        if (!mArrived) {
            StarSeedCallbackParameters tunnel = _report(STAR_TELEPORT_TUNNEL);
            tunnel.radius = mCutRadius;
            tunnel.cutsRock = cur.mCutsRock;
            tunnel.target = mPrevPosition;
            _send(tunnel);
        }
        if (p >= 1.0f)
            mArrived = true;
    }

    if (jumpNext) {
        const float window = std::min(cur.mWaitTime, kWarningWindow);
        if (window > 0.0f && mSegmentTime < window) {
            if (!mTeleportSoundStarted && mSegmentTime < kTeleportSoundLead) {
                mTeleportSoundStarted = true;
                if (mTeleportSound)
                    mTeleportSound->play(1.0f);
            }
            // Past the jump (an overshooting update) the stars owed stop at
            // the full count instead of running on with the overshoot.
            const float left = 1.0f - mSegmentTime / window;
            // The cubic makes the warnings come faster towards the jump. With a window of 2.5 and
            // 1.25 left, left is 0.5 and g 0.875, which mWarningLevel reaches after eight steps of
            // 1/60.
            const float g = std::max(0.0f, 1.0f - left * left * left);
            while (g < mWarningLevel) {
                StarSeedCallbackParameters warning = _report(STAR_WARNING);
                warning.radius = mCutRadius;
                warning.cutsRock = cur.mCutsRock;
                // The warning marks where the duck will land, not where it is.
                warning.position = next.mPosition;
                warning.target = next.mPosition;
                _send(warning);
                mWarningLevel -= 1.0f / 60.0f;
            }
        }
    } else if (next.mBurst) {
        const float window = std::min(cur.mWaitTime, kWindUpWindow);
        if (window > 0.0f && mSegmentTime < window) {
            if (!mWindUpSoundStarted) {
                mWindUpSoundStarted = true;
                Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(SOUND_WIND_UP, 1.0f, 1.0f);
            }
            const float f = 1.0f - mSegmentTime / window;
            mBobPhase += f * sdt * 8.0f;
            Vector2 d = next.mPosition - cur.mPosition;
            const float length = d.length();
            if (length > MIN_LENGTH)
                d = d / length;
            // The duck pulls back one unit, away from the next waypoint, over the first three
            // quarters of the window and returns to its place in the last quarter. With a window
            // of 2 it is furthest back when 0.5 is left.
            const Vector2 offset =
                f <= 0.75f ? d * -(0.5f - 0.5f * std::cos(f * 4.0f * kPi / 3.0f))
                           : d * -1.0f + d * (1.0f - std::cos((0.25f - mSegmentTime / window) * 2.0f * kPi));
            // A segment without travel does not set mArrived, hence the second test.
            if (mArrived || cur.mMoveTime <= 0.0f)
                setLocalPosition(cur.mPosition + offset);
        }
    }

    if (mSegmentTime <= 0.0f)
        _startSegment();
}

void StarSeed::_startSegment()
{
    // This looks at the coming waypoint, so it has to run before the index moves on.
    if (_waypoint(1).mMoveTime <= 0.0f)
        _makePoof(Vector2(0.0f, 1.5f), 0.5f);
    mWaypointIndex = (mWaypointIndex + 1) % static_cast<int>(mWaypoints.size());
    const TeleportWaypoint& w = _waypoint(0);
    // The overshoot of a long update is carried into the new segment.
    mSegmentTime = w.mMoveTime + w.mWaitTime + mSegmentTime;
    mHoleRadius = 0.0f;
    if (w.mMoveTime <= 0.0f)
        setLocalPosition(w.mPosition);
    mArrived = false;
    mPrevPosition = getWorldPosition();
    mBurstDone = false;
    mWarningLevel = 1.0f;
    mTeleportSoundStarted = false;
    mWindUpSoundStarted = false;
}

// The markers set by _addOwnWaypoint time the poofs and the vanish sound within the body's
// animations. The end of "appear" returns the sprites to rest and shows the back sprite again,
// which was hidden when the vanish began.
void StarSeed::_starSeedAnimationCallback(void* parameters)
{
    const auto* event = static_cast<Torvane::Sprite::AnimationEventCallbackParameters*>(parameters);
    if (!event)
        return;
    if (event->event == Torvane::SpriteAnimation::EVENT_MARKER) {
        if (event->marker == kVanishMarker) {
            _makePoof(Vector2(0.0f, 0.0f), 0.5f);
            Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(SOUND_VANISH, 1.0f, 1.0f);
            if (mTeleportSound)
                mTeleportSound->stop();
        } else if (event->marker == kAppearMarker) {
            _makePoof(Vector2(0.0f, 0.0f), 1.0f);
        }
    } else if (event->event == Torvane::SpriteAnimation::EVENT_ENDED && event->animation &&
               event->animation->getName() == "appear") {
        if (Torvane::Sprite* body = _sprite(SPRITE_BODY))
            body->playAnimation("DUCK_EMPTY");
        if (Torvane::Sprite* top = _sprite(SPRITE_TOP))
            top->playAnimation("IDLE");
        if (Torvane::Sprite* back = _sprite(SPRITE_BACK))
            back->mVisible = true;
    }
}

// Two stages share mIntroTimer: the spiral ends with a burst and sets the timer back to zero, then
// the settling ends by setting mState to SEED_NORMAL.
void StarSeed::_updateTeleportIntro(float sdt)
{
    mIntroTimer += sdt;
    if (mIntroStep == 0) {
        if (mIntroTimer > INTRO_SPIRAL_TIME) {
            mIntroStep = 1;
            mIntroTimer = 0.0f;
            StarSeedCallbackParameters burst = _report(STAR_INTRO_BURST);
            burst.radius = mCutRadius;
            burst.target = burst.position;
            _send(burst);
        }
        return;
    }
    if (mIntroTimer > INTRO_SETTLE_TIME) {
        mState = SEED_NORMAL;
        mBobPhase = 0.0f;
        const float bob = mBobCurve ? mBobCurve->evaluate(0.0f) : 0.0f;
        for (SpriteInfo& info : mSprites)
            info.sprite->setLocalPosition(Vector2(mBasePosition.x, mBasePosition.y + 2.0f * bob));
    }
}

} // namespace Rururuvo
