/*
 * Keeps up to two fingers and condenses what they do into one pending event, which update hands
 * over. A newer event replaces one not yet collected. The first finger drives down, drag, tap and
 * release; the second only adds the pinch, and takes over the first slot when the first finger
 * goes. mEventPosition and mTapTimer, set when a finger is taken, later decide between tap and
 * release.
 */
#include "Graphics/GUI/Widget_Canvas.h"

namespace Torvane {

Widget_Canvas::Widget_Canvas(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_CANVAS, position, size, WO_PORTRAIT, 1), mFirstFinger(nullptr), mSecondFinger(nullptr),
      mTapTimer(0.0f), mFirstFingerId(0), mSecondFingerId(0), mPendingEvent(CE_NONE), mAcceptsSlidingFingers(true),
      mTapDuration(0.25f), mTapDistance(10.0f)
{
}

Widget_Canvas::~Widget_Canvas() = default;

void Widget_Canvas::reset() {}

// Fills the first free slot and refuses a third finger without changing anything. mEventPosition
// moves to the newest finger, so the tap distance is measured from there.
bool Widget_Canvas::_takeFinger(int fingerId, FingerInfo* finger)
{
    if (!mFirstFinger) {
        mFirstFinger = finger;
        mFirstFingerId = fingerId;
    } else if (!mSecondFinger) {
        mSecondFinger = finger;
        mSecondFingerId = fingerId;
    } else {
        return false;
    }
    mEventPosition = finger->curPosition;
    return true;
}

bool Widget_Canvas::acceptNewFingerDown(int fingerId, FingerInfo* finger)
{
    if (!_takeFinger(fingerId, finger))
        return false;
    mTapTimer = 0.0f;
    mPendingEvent = CE_DOWN;
    return true;
}

bool Widget_Canvas::acceptNewFingerEntered(int fingerId, FingerInfo* finger)
{
    if (!mAcceptsSlidingFingers || !_takeFinger(fingerId, finger))
        return false;
    // A negative timer marks a finger that slid in: update does not advance it and _fingerGone
    // cannot see a tap.
    mTapTimer = -1.0f;
    return true;
}

bool Widget_Canvas::releaseFingerMoved(int, FingerInfo* finger)
{
    if (finger == mFirstFinger && !mSecondFinger)
        mPendingEvent = CE_DRAG;
    return false;
}

bool Widget_Canvas::releaseFingerStayed(int fingerId, FingerInfo* finger)
{
    // A resting finger also queues CE_DRAG, with a movement of zero if its two positions are
    // equal.
    return releaseFingerMoved(fingerId, finger);
}

void Widget_Canvas::releaseFingerUp(int, FingerInfo* finger)
{
    _fingerGone(finger);
}

bool Widget_Canvas::releaseFingerLeft(int, FingerInfo* finger)
{
    return _fingerGone(finger);
}

void Widget_Canvas::notifyFingerLost(int, FingerInfo* finger)
{
    _fingerGone(finger);
}

// Returns whether the finger was held here. The second finger goes without an event of its own.
bool Widget_Canvas::_fingerGone(FingerInfo* finger)
{
    if (!finger)
        return false;
    if (finger == mSecondFinger) {
        mSecondFinger = nullptr;
        return true;
    }
    if (finger != mFirstFinger)
        return false;

    // With the defaults, a lift after 0.2 seconds and 6 units away is a tap. Exactly 0.25 seconds
    // is too late, but exactly 10 units still counts.
    const bool tap = mTapTimer >= 0.0f && mTapTimer < mTapDuration &&
                     finger->curPosition.distance(mEventPosition) <= mTapDistance;
    if (tap) {
        mPendingEvent = CE_TAP;
        mEventPosition = finger->curPosition;
    } else if (mSecondFinger) {
        // The remaining finger carries the gesture on, so no release is reported yet.
        mPendingEvent = CE_NONE;
    } else {
        mPendingEvent = CE_RELEASE;
        mEventPosition = finger->curPosition;
    }
    // Without a second finger the id stays, so the event names the lifted finger.
    mFirstFinger = mSecondFinger;
    if (mSecondFinger)
        mFirstFingerId = mSecondFingerId;
    mSecondFinger = nullptr;
    return true;
}

bool Widget_Canvas::update(float elapsed, WidgetActionRet& ret)
{
    if (mFirstFinger && mTapTimer >= 0.0f)
        mTapTimer += elapsed;

    ret.valInt1 = mPendingEvent;
    ret.valInt2 = mFirstFingerId;
    switch (mPendingEvent) {
    case CE_DOWN:
    case CE_TAP:
    case CE_RELEASE:
        ret.valFloat1 = mEventPosition.x;
        ret.valFloat2 = mEventPosition.y;
        break;
    case CE_DRAG:
        if (mFirstFinger) {
            const Vector2 moved = mFirstFinger->curPosition - mFirstFinger->lastPosition;
            ret.valFloat1 = moved.x;
            ret.valFloat2 = moved.y;
        } else {
            ret.valFloat1 = 0.0f;
            ret.valFloat2 = 0.0f;
        }
        break;
    // With no event queued, two held fingers report how far their distance changed: from 100 to
    // 120 apart gives 20, and closing in gives a negative value.
    default:
        if (!mFirstFinger || !mSecondFinger)
            return false;
        ret.valInt1 = CE_PINCH;
        ret.valFloat1 = mFirstFinger->curPosition.distance(mSecondFinger->curPosition) -
                        mFirstFinger->lastPosition.distance(mSecondFinger->lastPosition);
        break;
    }
    // Cleared so that one event is delivered once.
    mPendingEvent = CE_NONE;
    return true;
}

} // namespace Torvane
