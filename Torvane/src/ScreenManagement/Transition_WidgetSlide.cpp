/*
 * Slides the widgets of the topmost screens out and the widgets of the arriving screens in by
 * offsetting their positions, without drawing them itself. An invisible box, mSweepBox, travels
 * across the screen, and a widget whose position it contains starts a countdown of its own in
 * mWidgetCountdowns. setup collects the departing widgets; update collects again after it has
 * reported TP_MIDDLE, when the stack holds the new screens. A countdown of -1 means waiting, above
 * zero moving, and zero finished.
 */
#include "ScreenManagement/Transition_WidgetSlide.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/PropertyList.h"

#include <algorithm>

namespace Torvane {

Transition_Widget_Slide::Transition_Widget_Slide()
    : mIntroActive(true), mOutroPrepared(false), mInDirection(0.0f, 1.0f), mOutDirection(0.0f, -1.0f),
      mHighestWidgetIndex(-1), mScreensInStack(-1), mStagger(true)
{
    Transition_Widget_Slide::setup(0.0f);
}

void Transition_Widget_Slide::setup(float seconds)
{
    _resetRun(seconds);
    mOutroPrepared = false;
    mHighestWidgetIndex = -1;
    mScreensInStack = -1;
    mInDirection = Vector2(0.0f, 1.0f);
    mOutDirection = Vector2(0.0f, -1.0f);
    mIntroActive = true;
    mStagger = true;
    // The map holds plain widget pointers from the previous run, which may no longer be valid.
    mWidgetCountdowns.clear();
    mStart = mMiddle = mEnd = mCurrent = Vector2::Zero;
    mSweepBox = AABB();
}

void Transition_Widget_Slide::setup(float seconds, const PropertyList& properties)
{
    Transition::setup(seconds, properties);
    if (const Property* value = properties.getValueForKey(tk_highestWidgetIndex))
        mHighestWidgetIndex = value->asInt();
    if (const Property* value = properties.getValueForKey(tk_numScreensInStack))
        mScreensInStack = value->asInt();
    // Sets both directions, the outgoing one reversed: (1, 0) gives (1, 0) in and (-1, 0) out. The
    // two keys read after it can then replace either side alone.
    if (const Property* value = properties.getValueForKey(tk_slideDirection)) {
        mInDirection = value->asVector2();
        mOutDirection = -mInDirection;
    }
    // One key for both directions.
    if (const Property* value = properties.getValueForKey(tk_slideDirectionIn))
        mInDirection = value->asVector2();
    if (const Property* value = properties.getValueForKey(tk_slideDirectionOut))
        mOutDirection = value->asVector2();
    _readFlag(properties, tk_slideStagger, mStagger);
    _readFlag(properties, tk_widgetSlideIn, mIn);
    _readFlag(properties, tk_widgetSlideOut, mOut);
    if (mIn)
        _collectWidgets();
    mCurrent = mStart;
}

// Gathers widgets from the top screen and mScreensInStack screens below it, limited to what the
// stack holds. The default of -1 counts as 0, which leaves the top screen; an empty stack leaves
// the map empty and the box at screen size.
void Transition_Widget_Slide::_collectWidgets()
{
    mWidgetCountdowns.clear();
    AABB box;
    const std::vector<GameScreen*>& stack = ScreenManager::mScreenStack;
    const size_t wanted = 1 + static_cast<size_t>(std::max(mScreensInStack, 0));
    const size_t count = std::min(wanted, stack.size());
    for (size_t i = 0; i < count; ++i) {
        WidgetManager* manager = stack[stack.size() - 1 - i]->mWidgetManager;
        if (!manager)
            continue;
        // The property can raise the range of ids searched but not lower it. Ids without a widget
        // are skipped below.
        const int last = std::max(manager->mHighestWidgetId, mHighestWidgetIndex);
        for (int id = 0; id <= last; ++id) {
            Widget* widget = manager->getWidget(id);
            if (!widget || widget->mWidgetType == WT_GROUP)
                continue;
            // _setWidgetsMoving compares with exactly this value. That works because -1 is stored
            // as it is, and running countdowns stop at zero.
            mWidgetCountdowns[widget] = -1.0f;
            widget->_updateAABB();
            box.expandToInclude(widget->mAABB);
        }
    }
    _setPositions(box);
}

// Joins the widgets' box with the screen, so that a shift by its full size carries even
// overhanging widgets out of view. A 320 x 480 screen with a widget reaching x = 400 gives a 400 x
// 480 box with its middle at (200, 240); direction (0, 1) then puts mStart at (200, 720).
void Transition_Widget_Slide::_setPositions(const AABB& widgetBox)
{
    AABB box = widgetBox;
    box.expandToInclude(AABB(Vector2::Zero, ScreenCoord::sScreenSize));
    const Vector2 size = box.Max - box.Min;
    mMiddle = box.getCenter();
    mStart = mMiddle + size * mInDirection;
    mEnd = mMiddle + size * mOutDirection;
    mCurrent = mIntroActive ? mStart : mMiddle;
    mSweepBox = AABB(mCurrent - size * 0.5f, mCurrent + size * 0.5f);
}

// Shifts the box by the change in position instead of centring it anew, so a box that was placed
// off mCurrent keeps its offset.
void Transition_Widget_Slide::_moveSweepTo(const Vector2& current)
{
    const Vector2 shift = current - mCurrent;
    mCurrent = current;
    mSweepBox.Min += shift;
    mSweepBox.Max += shift;
}

// With stagger the sweep takes one quarter of the duration and a widget the next, so one caught
// late still fits into its half. Without it a widget takes the whole half.
float Transition_Widget_Slide::_moveTime() const
{
    return mStagger ? mDuration * 0.25f : mDuration * 0.5f;
}

void Transition_Widget_Slide::_setWidgetsMoving()
{
    for (auto& entry : mWidgetCountdowns)
        if (entry.second == -1.0f && mSweepBox.contains(entry.first->getWorldPosition()))
            entry.second = _moveTime();
}

Vector2 Transition_Widget_Slide::_path(float s) const
{
    return mIntroActive ? mStart + (mMiddle - mStart) * s : mMiddle + (mEnd - mMiddle) * s;
}

// The countdown falls from full to zero, so a widget follows _path backwards: from the middle to
// mStart in the intro, from mEnd to the middle in the outro. Applying just the difference between
// two eased points makes the steps add up to the whole distance whatever the frame times are.
void Transition_Widget_Slide::_moveWidgets(float elapsedSec)
{
    const float time = _moveTime();
    for (auto& entry : mWidgetCountdowns) {
        float& countdown = entry.second;
        // Skips waiting and finished widgets. It also avoids dividing by a zero time, since a
        // countdown set from a zero duration is already zero.
        if (!(countdown > 0.0f))
            continue;
        const Vector2 before = _path(_ease(_clamp01(countdown / time)));
        countdown = std::max(countdown - elapsedSec, 0.0f);
        const Vector2 after = _path(_ease(_clamp01(countdown / time)));
        entry.first->applyPositionOffset(after - before);
    }
}

// Applies the rest of the path in one step, so that a run ending early or on a long frame leaves
// the widgets exactly in place.
void Transition_Widget_Slide::_finishWidgets()
{
    const float time = _moveTime();
    for (auto& entry : mWidgetCountdowns) {
        // A widget the box never reached still waits one box away.
        const float countdown = entry.second == -1.0f ? time : entry.second;
        if (countdown > 0.0f)
            entry.first->applyPositionOffset(_path(0.0f) - _path(_ease(_clamp01(countdown / time))));
        entry.second = 0.0f;
    }
}

unsigned int Transition_Widget_Slide::update(float elapsedSec)
{
    mElapsed += elapsedSec;
    const float half = mDuration * 0.5f;
    const float quarter = mDuration * 0.25f;

    if (mElapsed < half) {
        if (!mIn)
            return TP_IN;
        _moveSweepTo(mStart + (mMiddle - mStart) * _ease(_clamp01(mElapsed / quarter)));
        mFontCurrentColor = _lerpColor(mFontStartColor, mFontColor, _clamp01((mElapsed - quarter) / quarter));
        _setWidgetsMoving();
        _moveWidgets(elapsedSec);
        return TP_IN;
    }

    if (!mOutStarted) {
        _moveSweepTo(mMiddle);
        _setWidgetsMoving();
        _moveWidgets(elapsedSec);
        // Takes two calls: the first past the half still returns TP_IN, the second returns
        // TP_MIDDLE. Clearing mIntroActive switches _path and _setPositions to the outgoing leg.
        if (mMiddleReached) {
            mIntroActive = false;
            mOutStarted = true;
            return TP_MIDDLE;
        }
        mMiddleReached = true;
        return TP_IN;
    }

    if (mElapsed >= mPauseLength + mDuration) {
        // The departing widgets may be gone with their screens: only the
        // arriving ones, collected after the flush, are touched.
        if (!mOutroPrepared)
            mWidgetCountdowns.clear();
        else if (mOut)
            _finishWidgets();
        return TP_DONE;
    }

    if (!mOut)
        return TP_OUT;
    // Replaces the departing widgets with those now on the stack, then moves them out to mEnd
    // before their first step, so that they slide in from there.
    if (!mOutroPrepared) {
        _collectWidgets();
        if (!mStagger)
            mSweepBox = AABB(mEnd, mEnd + ScreenCoord::sScreenSize);
        for (auto& entry : mWidgetCountdowns)
            entry.first->applyPositionOffset(mEnd - mMiddle);
        mOutroPrepared = true;
    }
    // Stays negative during the pause, and the clamp then holds the box at the middle. With a
    // duration of 2 and a pause of 0.5, the sweep runs from 1.5 to 2 and the run ends at 2.5.
    const float u = mElapsed - half - mPauseLength;
    _moveSweepTo(mMiddle + (mEnd - mMiddle) * _ease(_clamp01(u / quarter)));
    mFontCurrentColor = _lerpColor(mFontColor, mFontStartColor, _clamp01(u / quarter));
    _setWidgetsMoving();
    _moveWidgets(elapsedSec);
    return TP_OUT;
}

void Transition_Widget_Slide::draw()
{
    _beginDraw(true);
    _endDraw();
}

} // namespace Torvane
