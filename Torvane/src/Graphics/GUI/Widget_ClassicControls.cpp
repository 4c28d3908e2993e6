/*
 * Turns up to two held fingers into two values that update writes anew on each call. The first is
 * 1 or -1 for the side of the widget's centre the first finger is on, or 0 without a finger; the
 * second is the change in distance between both fingers. Nothing is queued: the finger handlers
 * only fill and empty the two slots, and update reads positions through the stored pointers.
 */
#include "Graphics/GUI/Widget_ClassicControls.h"

namespace Torvane {

Widget_ClassicControls::Widget_ClassicControls(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_CLASSIC_CONTROLS, position, size, WO_PORTRAIT, 1), mFirstFinger(nullptr), mSecondFinger(nullptr)
{
    mCustomizable = false;
}

Widget_ClassicControls::~Widget_ClassicControls() = default;

void Widget_ClassicControls::reset() {}

bool Widget_ClassicControls::_takeFinger(FingerInfo* finger)
{
    if (!mFirstFinger)
        mFirstFinger = finger;
    else if (!mSecondFinger)
        mSecondFinger = finger;
    else
        return false;
    return true;
}

// The second finger moves up when the first goes, so a held finger is in the first slot whenever
// there is one. An unknown finger changes nothing.
void Widget_ClassicControls::_dropFinger(FingerInfo* finger)
{
    if (finger == mFirstFinger) {
        mFirstFinger = mSecondFinger;
        mSecondFinger = nullptr;
    } else if (finger == mSecondFinger) {
        mSecondFinger = nullptr;
    }
}

bool Widget_ClassicControls::acceptNewFingerDown(int, FingerInfo* finger)
{
    return _takeFinger(finger);
}

bool Widget_ClassicControls::acceptNewFingerEntered(int, FingerInfo* finger)
{
    return _takeFinger(finger);
}

bool Widget_ClassicControls::releaseFingerMoved(int, FingerInfo*)
{
    return false;
}

bool Widget_ClassicControls::releaseFingerStayed(int, FingerInfo*)
{
    return false;
}

void Widget_ClassicControls::releaseFingerUp(int, FingerInfo* finger)
{
    _dropFinger(finger);
}

bool Widget_ClassicControls::releaseFingerLeft(int, FingerInfo* finger)
{
    _dropFinger(finger);
    return true;
}

void Widget_ClassicControls::notifyFingerLost(int, FingerInfo* finger)
{
    _dropFinger(finger);
}

// Needs a first finger; update checks that before calling. In the default orientation a finger 30
// to the right of the centre gives 1. Exactly on the centre line gives -1 in each orientation.
float Widget_ClassicControls::_side()
{
    const Vector2 d = mFirstFinger->curPosition - getWorldPosition();
    switch (mOrientation) {
    case WO_PORTRAIT_DOWN:
        return d.x < 0.0f ? 1.0f : -1.0f;
    case WO_LANDSCAPE_UP:
        return d.y > 0.0f ? 1.0f : -1.0f;
    case WO_LANDSCAPE_DOWN:
        return d.y < 0.0f ? 1.0f : -1.0f;
    default:
        return d.x > 0.0f ? 1.0f : -1.0f;
    }
}

bool Widget_ClassicControls::update(float, WidgetActionRet& ret)
{
    ret.valFloat1 = mFirstFinger ? _side() : 0.0f;
    ret.valFloat2 = 0.0f;
    // Fingers going from 80 to 95 apart give 15.
    if (mFirstFinger && mSecondFinger)
        ret.valFloat2 = mFirstFinger->curPosition.distance(mSecondFinger->curPosition) -
                        mFirstFinger->lastPosition.distance(mSecondFinger->lastPosition);
    return true;
}

} // namespace Torvane
