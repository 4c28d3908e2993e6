/*
 * Tracks the finger that drives a scrolling widget and leaves the scrolling to the derived class.
 * Entering and movement go to _updateFinger, with true marking the start, and every end of a touch
 * goes through _dropFinger to _fingerReleased.
 */
#include "Graphics/GUI/Widget_Scrollable.h"

namespace Torvane {

Widget_Scrollable::Widget_Scrollable(int id, unsigned int widgetType, Vector2 position, Vector2 size)
    : Widget(id, widgetType, position, size, WO_PORTRAIT, 1), mHeldFinger(nullptr), mHeldFingerId(-1)
{
}

void Widget_Scrollable::draw(SpriteBatch*) {}

void Widget_Scrollable::_dropFinger()
{
    // The finger is cleared before the hook runs, so _fingerReleased already sees the widget as
    // free.
    mHeldFinger = nullptr;
    mHeldFingerId = -1;
    _fingerReleased();
}

bool Widget_Scrollable::acceptNewFingerEntered(int fingerId, FingerInfo* finger)
{
    if (!mEnabled || mHeldFinger)
        return false;
    mHeldFinger = finger;
    mHeldFingerId = fingerId;
    _updateFinger(true);
    return true;
}

bool Widget_Scrollable::releaseFingerMoved(int, FingerInfo* finger)
{
    mHeldFinger = finger;
    _updateFinger(false);
    return false;
}

bool Widget_Scrollable::releaseFingerStayed(int, FingerInfo* finger)
{
    mHeldFinger = finger;
    _updateFinger(false);
    return false;
}

void Widget_Scrollable::releaseFingerUp(int, FingerInfo*)
{
    _dropFinger();
}

bool Widget_Scrollable::releaseFingerLeft(int, FingerInfo*)
{
    _dropFinger();
    return true;
}

void Widget_Scrollable::notifyFingerLost(int, FingerInfo*)
{
    _dropFinger();
}

} // namespace Torvane
