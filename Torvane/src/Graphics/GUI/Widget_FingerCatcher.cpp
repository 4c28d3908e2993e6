/*
 * Records which fingers are on the widget, where they were last seen and which have gone. A finger
 * is caught on touch, updated while held, and on leaving moves from mCaughtFingers to
 * mLostFingers, where its id waits until lostFingerHandled takes it out. update reports the sizes
 * of both collections on each call.
 */
#include "Graphics/GUI/Widget_FingerCatcher.h"

#include <algorithm>

namespace Torvane {

Widget_FingerCatcher::Widget_FingerCatcher(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_FINGER_CATCHER, position, size, WO_PORTRAIT, 1), mAcceptsSlidingFingers(false)
{
}

Widget_FingerCatcher::~Widget_FingerCatcher() = default;

// Gives the origin for an id not seen before. Positions stay after lostFingerHandled, until the
// same id is seen again.
Vector2 Widget_FingerCatcher::getLostFingerPosition(int fingerId)
{
    const auto found = mLastPositions.find(fingerId);
    return found != mLastPositions.end() ? found->second : Vector2(0.0f, 0.0f);
}

// Removes one entry; an id lost twice before being handled needs two calls.
void Widget_FingerCatcher::lostFingerHandled(int fingerId)
{
    const auto found = std::find(mLostFingers.begin(), mLostFingers.end(), fingerId);
    if (found != mLostFingers.end())
        mLostFingers.erase(found);
}

// Lost fingers and last positions stay. A finger forgotten here is not queued as lost when it
// lifts later.
void Widget_FingerCatcher::reset()
{
    mCaughtFingers.clear();
}

bool Widget_FingerCatcher::update(float, WidgetActionRet& ret)
{
    ret.valInt1 = static_cast<int>(mCaughtFingers.size());
    ret.valInt2 = static_cast<int>(mLostFingers.size());
    return true;
}

void Widget_FingerCatcher::_catch(int fingerId, FingerInfo* finger)
{
    mCaughtFingers[fingerId] = CaughtFingerInfo{0, finger};
    mLastPositions[fingerId] = finger->curPosition;
}

void Widget_FingerCatcher::_report(int fingerId, FingerInfo* finger)
{
    mLastPositions[fingerId] = finger->curPosition;
    const auto found = mCaughtFingers.find(fingerId);
    if (found != mCaughtFingers.end())
        ++found->second.reportCount;
}

void Widget_FingerCatcher::_lose(int fingerId, FingerInfo* finger)
{
    mLastPositions[fingerId] = finger->curPosition;
    // Only a finger still caught is queued, so a second notice for the same loss adds nothing.
    if (mCaughtFingers.erase(fingerId) > 0)
        mLostFingers.push_back(fingerId);
}

bool Widget_FingerCatcher::acceptNewFingerDown(int fingerId, FingerInfo* finger)
{
    _catch(fingerId, finger);
    return true;
}

bool Widget_FingerCatcher::acceptNewFingerEntered(int fingerId, FingerInfo* finger)
{
    if (!mAcceptsSlidingFingers)
        return false;
    _catch(fingerId, finger);
    return true;
}

bool Widget_FingerCatcher::releaseFingerMoved(int fingerId, FingerInfo* finger)
{
    _report(fingerId, finger);
    return false;
}

bool Widget_FingerCatcher::releaseFingerStayed(int fingerId, FingerInfo* finger)
{
    _report(fingerId, finger);
    return false;
}

void Widget_FingerCatcher::releaseFingerUp(int fingerId, FingerInfo* finger)
{
    _lose(fingerId, finger);
}

bool Widget_FingerCatcher::releaseFingerLeft(int fingerId, FingerInfo* finger)
{
    _lose(fingerId, finger);
    return true;
}

void Widget_FingerCatcher::notifyFingerLost(int fingerId, FingerInfo* finger)
{
    _lose(fingerId, finger);
}

} // namespace Torvane
