#include "Graphics/GUI/Widget_ScrollableSet.h"

#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Slider.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {
const float kPi = 3.14159265f;

// Moves toward the target by half the way while more than 3 points away,
// else lands on it.
float pullBack(float offset, float target, bool& landed)
{
    const float d = target - offset;
    landed = std::fabs(d) <= 3.0f;
    return landed ? target : offset + d * 0.5f;
}
} // namespace

Widget_ScrollableSet::Widget_ScrollableSet(int id, Vector2 position, Vector2 size)
    : Widget_Scrollable(id, WT_SCROLLABLE_SET, position, size), mCurrentIndex(0), mIndexAtTouch(0), mPageCount(0),
      mOffset(0.0f), mLastDelta(0.0f), mDistanceBetween(size.x * 0.7f), mTimeSinceRelease(0.0f), mVelocity(0.0f),
      mFriction(0.9f), mDollyTarget(-1), mDollyTime(-1.0f), mDollyDuration(-1.0f), mLinkedSlider(nullptr),
      mMoving(false)
{
}

Widget_ScrollableSet::~Widget_ScrollableSet() = default;

int Widget_ScrollableSet::_lastIndex() const
{
    return std::max(mPageCount - 1, 0);
}

void Widget_ScrollableSet::addGroup(Widget_Group* page)
{
    const Vector2 own = getWorldPosition();
    const Vector2 placed(own.x + mPageCount * mDistanceBetween, page->getWorldPosition().y + own.y);
    page->setLocalPosition(placed);
    mPages.push_back(page);
    mPageHomeX.push_back(static_cast<int>(placed.x));
    ++mPageCount;
}

void Widget_ScrollableSet::setIndex(int index)
{
    mCurrentIndex = std::clamp(index, 0, _lastIndex());
    mOffset = -mCurrentIndex * mDistanceBetween;
    _updateSlider();
}

int Widget_ScrollableSet::getCurrentIndex() const
{
    return mCurrentIndex;
}

void Widget_ScrollableSet::dollyFromTo(int from, int to, float seconds)
{
    setIndex(from);
    mDollyDuration = seconds;
    mDollyTarget = std::clamp(to, 0, _lastIndex());
    mDollyTime = -0.25f * seconds;
}

void Widget_ScrollableSet::setDistanceBetween(float distance)
{
    mDistanceBetween = distance;
}

// With a single page there is no page step to divide into: the slider keeps
// its step and shows no marks.
void Widget_ScrollableSet::linkSlider(Widget_Slider* slider)
{
    mLinkedSlider = slider;
    if (mPageCount >= 2)
        slider->mStep = 0.01f / (mPageCount - 1);
    slider->mStepCount = _lastIndex();
    slider->linkScrollSet(this);
}

void Widget_ScrollableSet::sliderMoved(Widget_Slider* slider)
{
    if (slider != mLinkedSlider)
        return;
    const float v = slider->getValue();
    mOffset = -_lastIndex() * mDistanceBetween * v;
    mCurrentIndex = static_cast<int>(std::trunc(_lastIndex() * v + 0.5f));
    mVelocity = 0.0f;
}

void Widget_ScrollableSet::_updateSlider()
{
    if (!mLinkedSlider || mLinkedSlider->mHeldFinger)
        return;
    const float span = _lastIndex() * mDistanceBetween;
    float v = span > 0.0f ? mOffset / -span : 0.0f;
    // Pulled past the first page the slider goes below its start.
    if (mOffset <= 0.0f)
        v = std::clamp(v, 0.0f, 1.0f);
    mLinkedSlider->setValue(v);
}

void Widget_ScrollableSet::_updateFinger(bool start)
{
    if (mDollyTarget != -1)
        return;
    float delta = 0.0f;
    if (start)
        mVelocity = 0.0f;
    else if (mHeldFinger)
        delta = mHeldFinger->curPosition.x - mHeldFinger->lastPosition.x;
    mLastDelta = delta;

    float n = mOffset + delta;
    if (n > 0.0f || n < -_lastIndex() * mDistanceBetween)
        n = mOffset + delta * 0.5f;
    mOffset = n;
    if (mDistanceBetween > 0.0f) {
        const float nearest = (std::fabs(std::trunc(n)) + mDistanceBetween * 0.5f) / mDistanceBetween;
        mCurrentIndex = std::min(static_cast<int>(std::trunc(nearest)), _lastIndex());
    }
}

void Widget_ScrollableSet::_fingerReleased()
{
    mTimeSinceRelease = 0.0f;
}

// Takes no finger on touch-down so that the widgets on the page get it.
bool Widget_ScrollableSet::acceptNewFingerDown(int fingerId, FingerInfo*)
{
    if (!mEnabled || mHeldFingerId != -1 || mDollyTarget != -1)
        return false;
    mHeldFingerId = fingerId;
    mIndexAtTouch = mCurrentIndex;
    _updateFinger(true);
    return false;
}

bool Widget_ScrollableSet::update(float elapsed, WidgetActionRet&)
{
    const int indexBefore = mCurrentIndex;
    for (size_t i = 0; i < mPages.size(); ++i)
        mPages[i]->setLocalPosition(Vector2(mPageHomeX[i] + mOffset, mPages[i]->getWorldPosition().y));

    const int last = _lastIndex();
    if (mDollyTarget != -1) {
        const float t = mDollyTime;
        const float s = t <= 0.0f ? 0.0f : std::sin(std::min(t, 1.0f) * kPi - kPi * 0.5f) * 0.5f + 0.5f;
        mOffset = -(mCurrentIndex + (mDollyTarget - mCurrentIndex) * s) * mDistanceBetween;
        // A dolly of no duration ends at its first update.
        mDollyTime += mDollyDuration > 0.0f ? elapsed / mDollyDuration : 1.25f;
        if (mLinkedSlider && !mLinkedSlider->mHeldFinger) {
            float v = 0.0f;
            if (last > 0 && mDistanceBetween > 0.0f) {
                v = mDollyTime < mDollyDuration ? std::fabs(mOffset / mDistanceBetween) / last
                                                : static_cast<float>(mDollyTarget) / last;
            }
            mLinkedSlider->setValue(std::clamp(v, 0.0f, 1.0f));
        }
        if (mDollyTime >= mDollyDuration * 1.25f) {
            mCurrentIndex = mDollyTarget;
            mDollyTarget = -1;
            mDollyTime = -1.0f;
        }
        mMoving = true;
        return false;
    }

    if (mHeldFinger) {
        // A frame without time has no speed to measure.
        if (elapsed > 0.0f)
            mVelocity = mLastDelta / elapsed;
        _updateSlider();
        mMoving = true;
        return false;
    }

    mVelocity *= mFriction;
    mOffset += mVelocity * elapsed;
    // A fling turns one page even when the finger moved less than half a page.
    if (mTimeSinceRelease == 0.0f && mCurrentIndex == mIndexAtTouch) {
        if (mVelocity < 0.0f)
            mCurrentIndex = std::min(mCurrentIndex + 1, last);
        else if (mVelocity > 0.0f)
            mCurrentIndex = std::max(mCurrentIndex - 1, 0);
    }
    mTimeSinceRelease += elapsed;

    // Landing at an end counts too: a fading fling keeps nudging the pages
    // past it for many updates after they have come to rest.
    bool landed = false;
    const float lowest = -last * mDistanceBetween;
    if (mOffset > 0.0f) {
        mOffset = pullBack(mOffset, 0.0f, landed);
        mCurrentIndex = 0;
    } else if (mOffset < lowest) {
        mOffset = pullBack(mOffset, lowest, landed);
        mCurrentIndex = last;
    } else {
        const float target = -mCurrentIndex * mDistanceBetween;
        const float d = target - mOffset;
        if (std::fabs(d) > 1.0f) {
            mOffset += d * 0.25f;
        } else {
            mOffset = target;
            landed = true;
        }
    }
    _updateSlider();
    mMoving = !(landed && mCurrentIndex == indexBefore);
    return false;
}

} // namespace Torvane
