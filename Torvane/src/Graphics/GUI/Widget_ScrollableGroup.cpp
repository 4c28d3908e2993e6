/*
 * Scrolls a group larger than its window by placing it at mAnchor plus mOffset. The offset comes
 * from a finger, from coasting after release, from a timed dolly or from a direct snap, and update
 * picks between dolly, finger and coasting in that order. setGroup must come first, since it sets
 * the limits that the other paths clamp or spring back to. mDirectionMask multiplies the movement,
 * so a 0 locks that axis.
 */
#include "Graphics/GUI/Widget_ScrollableGroup.h"

#include "Graphics/GUI/Widget_Group.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {
const float kPi = 3.14159265f;

// Half the finger's movement past an edge, and none once that would go
// further than the limit.
float rubberBand(float offset, float delta, float minimum, float maximum, float limit)
{
    // With a maximum of 100 and a limit of 200, offset 90 and delta 20 would reach 110, so half is
    // applied and the result is 100. At 295 the same delta would give 305, past 300, and the
    // offset stays.
    const float n = offset + delta;
    if (n > maximum) {
        const float half = offset + delta * 0.5f;
        return half <= maximum + limit ? half : offset;
    }
    if (n < minimum) {
        const float half = offset + delta * 0.5f;
        return half >= minimum - limit ? half : offset;
    }
    return n;
}

// Halves the overshoot per call and closes the last few units in one step, as halving alone would
// never quite arrive. With a maximum of 100, an offset of 120 goes to 110, 105, 102.5 and 100.
float springBack(float offset, float minimum, float maximum)
{
    if (offset >= minimum && offset <= maximum)
        return offset;
    const float d = (offset > maximum ? maximum : minimum) - offset;
    return offset + (std::fabs(std::trunc(d)) > 3.0f ? d * 0.5f : d);
}
} // namespace

Widget_ScrollableGroup::Widget_ScrollableGroup(int id, Vector2 position, Vector2 size)
    : Widget_Scrollable(id, WT_SCROLLABLE_GROUP, position, size), mGroup(nullptr), mAnchor(position),
      mTimeCoasting(0.0f), mFriction(0.9f), mDirectionMask(1.0f, 1.0f), mDollyTime(-1.0f), mDollyDuration(0.0f),
      mOverscrollLimit(200)
{
}

Widget_ScrollableGroup::~Widget_ScrollableGroup() = default;

void Widget_ScrollableGroup::setGroup(Widget_Group* group)
{
    mGroup = group;
    if (!mGroup)
        return;
    mGroupSize = mGroup->getSize();
    const Vector2 own = getSize();
    // The group can move half the size difference either way: 1000 wide in a window of 400 gives
    // -300 to 300. A group that fits gets 0 and stays centred. The size is read once, so a resized
    // group has to be set again.
    const float x = mGroupSize.x > own.x ? (mGroupSize.x - own.x) * 0.5f : 0.0f;
    const float y = mGroupSize.y > own.y ? (mGroupSize.y - own.y) * 0.5f : 0.0f;
    mMaxOffset = Vector2(x, y);
    mMinOffset = Vector2(-x, -y);
}

void Widget_ScrollableGroup::setDirectionMask(Vector2 mask)
{
    mDirectionMask = mask;
}

Vector2 Widget_ScrollableGroup::_clampOffset(const Vector2& offset) const
{
    return Vector2(std::clamp(offset.x, mMinOffset.x, mMaxOffset.x), std::clamp(offset.y, mMinOffset.y, mMaxOffset.y));
}

Vector2 Widget_ScrollableGroup::_widgetPositionToOffset(int widgetId)
{
    Widget* child = mGroup ? mGroup->getWidget(widgetId) : nullptr;
    if (!child) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "Widget_ScrollableGroup: no widget %d in the group; staying where it is\n", widgetId);
        return mOffset;
    }
    // Negated because the group moves opposite to the view: a child 250 right of the group's
    // centre needs an offset of -250 to reach the middle. Clamping keeps children near an edge
    // from pulling the group past it.
    return _clampOffset(-(child->getWorldPosition() - mGroup->getWorldPosition()));
}

// Relative 0 is the middle and 1 or -1 an edge. For a group of 1000 in a window of 400, 1 gives
// -300, which shows the right end.
Vector2 Widget_ScrollableGroup::_relativePositionToOffset(const Vector2& relative)
{
    return _clampOffset((mGroupSize - getSize()) * 0.5f * -relative);
}

void Widget_ScrollableGroup::snapTo(int widgetId)
{
    mOffset = _widgetPositionToOffset(widgetId) * mDirectionMask;
}

void Widget_ScrollableGroup::snapTo(Vector2 relative)
{
    mOffset = _relativePositionToOffset(relative) * mDirectionMask;
}

void Widget_ScrollableGroup::dollyTo(int widgetId, float seconds)
{
    _dollyFromTo(mOffset, _widgetPositionToOffset(widgetId), seconds);
}

void Widget_ScrollableGroup::dollyTo(Vector2 relative, float seconds)
{
    _dollyFromTo(mOffset, _relativePositionToOffset(relative), seconds);
}

void Widget_ScrollableGroup::_dollyFromTo(const Vector2& from, const Vector2& to, float seconds)
{
    mDollyFrom = _clampOffset(from);
    mDollyTo = _clampOffset(to);
    // Zero starts the dolly; a negative time means none is running.
    mDollyTime = 0.0f;
    mDollyDuration = seconds;
}

void Widget_ScrollableGroup::_updateFinger(bool start)
{
    // A running dolly ignores the finger, which would otherwise fight over mOffset.
    if (mDollyTime >= 0.0f)
        return;
    if (start) {
        mVelocity = Vector2::Zero;
        mLastDelta = Vector2::Zero;
    } else if (mHeldFinger) {
        mLastDelta = mHeldFinger->curPosition - mHeldFinger->lastPosition;
    }
    mLastDelta = mLastDelta * mDirectionMask;
    const float limit = static_cast<float>(mOverscrollLimit);
    const Vector2 n(rubberBand(mOffset.x, mLastDelta.x, mMinOffset.x, mMaxOffset.x, limit),
                    rubberBand(mOffset.y, mLastDelta.y, mMinOffset.y, mMaxOffset.y, limit));
    mOffset = n * mDirectionMask;
}

void Widget_ScrollableGroup::_fingerReleased()
{
    mTimeCoasting = 0.0f;
}

// Takes no finger on touch-down so that the widgets under it get it.
bool Widget_ScrollableGroup::acceptNewFingerDown(int fingerId, FingerInfo*)
{
    if (!mEnabled || mHeldFingerId != -1)
        return false;
    mHeldFingerId = fingerId;
    // Although the finger is left to others, this start call zeroes the velocity, so touching a
    // coasting group stops it.
    _updateFinger(true);
    return false;
}

bool Widget_ScrollableGroup::update(float elapsed, WidgetActionRet&)
{
    if (!mGroup)
        return false;
    // Uses the offset as it stands before this call's step, so what is computed below shows on the
    // next update.
    mGroup->setLocalPosition(mAnchor + mOffset);

    if (mDollyTime >= 0.0f) {
        mDollyTime += elapsed;
        const float p = mDollyDuration > 0.0f ? std::min(mDollyTime / mDollyDuration, 1.0f) : 1.0f;
        // Half a cosine wave eases in and out: a quarter of the time covers about 0.15 of the way,
        // half the time exactly half. A duration of 0 has p = 1 and arrives at once.
        const float s = p <= 0.0f ? 0.0f : 0.5f - 0.5f * std::cos(p * kPi);
        mOffset = (mDollyFrom + (mDollyTo - mDollyFrom) * s) * mDirectionMask;
        if (mDollyTime >= mDollyDuration)
            mDollyTime = -1.0f;
    } else if (mHeldFinger) {
        // Only a finger handed to this widget drives it: one that went to a
        // widget inside on touch-down is never reported lifted here.
        if (elapsed > 0.0f)
            mVelocity = mLastDelta / elapsed;
    } else {
        // Friction applies per call, so at 0.9 a velocity of 1000 drops to 900 before it moves the
        // group. The offset may then overshoot, and springBack pulls it in.
        mVelocity *= mFriction;
        mOffset += mVelocity * elapsed;
        mTimeCoasting += elapsed;
        mOffset = Vector2(springBack(mOffset.x, mMinOffset.x, mMaxOffset.x),
                          springBack(mOffset.y, mMinOffset.y, mMaxOffset.y));
    }
    return false;
}

} // namespace Torvane
