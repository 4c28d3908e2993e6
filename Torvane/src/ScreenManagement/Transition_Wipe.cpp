/*
 * Hides the change of screens behind a plain coloured quad that slides over the screen, stays and
 * slides off. setup chooses the start, middle and end points, update takes the stage and its
 * progress from _advance and places mCurrent, and draw paints the quad there.
 */
#include "ScreenManagement/Transition_Wipe.h"

#include "Utilities/PropertyList.h"
#include "Math/ScreenCoord.h"

namespace Torvane {

Transition_Wipe::Transition_Wipe() : mAngle(0.0f), mQuadColor(0, 0, 0, 255)
{
    Transition_Wipe::setup(0.0f);
}

void Transition_Wipe::setup(float seconds)
{
    _resetRun(seconds);
    // Points are fractions of the screen. At 1.5 the centre of a screen-sized quad is one full
    // screen from the middle, so the quad just touches the edge.
    mStart = _screenPoint(0.5f, 1.5f);
    mMiddle = _screenPoint(0.5f, 0.5f);
    // Without a direction the quad leaves far above: off screen halfway
    // through the uncovering half.
    mEnd = _screenPoint(0.5f, -1.5f);
    mCurrent = mStart;
    mAngle = 0.0f;
    mSize = ScreenCoord::sScreenSize;
    mQuadColor = Color(0, 0, 0, 255);
}

void Transition_Wipe::setup(float seconds, const PropertyList& properties)
{
    Transition::setup(seconds, properties);
    if (const Property* value = properties.getValueForKey(tk_wipeDirection)) {
        const int direction = value->asInt();
        Vector2 start, end;
        // Both ends change together or not at all, so a direction outside 0 to 3 keeps the earlier
        // points. The separate in and out keys are read later and override one end each.
        if (_startFor(direction, start) && _endFor(direction, end)) {
            mStart = start;
            mEnd = end;
        }
        mCurrent = mStart;
    }
    if (const Property* value = properties.getValueForKey(tk_wipeDirectionIn)) {
        _startFor(value->asInt(), mStart);
        mCurrent = mStart;
    }
    if (const Property* value = properties.getValueForKey(tk_wipeDirectionOut)) {
        _endFor(value->asInt(), mEnd);
        mCurrent = mStart;
    }
    _readFlag(properties, tk_wipeIn, mIn);
    _readFlag(properties, tk_wipeOut, mOut);
}

// Returns false and leaves start untouched for a direction outside the table.
bool Transition_Wipe::_startFor(int direction, Vector2& start)
{
    static const float starts[4][2] = {{1.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, 1.5f}, {0.5f, -0.5f}};
    if (direction < 0 || direction > 3)
        return false;
    start = _screenPoint(starts[direction][0], starts[direction][1]);
    return true;
}

// Mirrors _startFor, so the quad keeps its heading: direction 0 enters from x = 1.5 and leaves to
// -0.5.
bool Transition_Wipe::_endFor(int direction, Vector2& end)
{
    static const float ends[4][2] = {{-0.5f, 0.5f}, {1.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 1.5f}};
    if (direction < 0 || direction > 3)
        return false;
    end = _screenPoint(ends[direction][0], ends[direction][1]);
    return true;
}

unsigned int Transition_Wipe::update(float elapsedSec)
{
    float t = 0.0f;
    const Stage stage = _advance(elapsedSec, t);
    switch (stage) {
    case STAGE_COVERING:
        mCurrent = mStart + (mMiddle - mStart) * _ease(t);
        break;
    case STAGE_COVERED:
    case STAGE_MIDDLE:
        mCurrent = mMiddle;
        break;
    // The quad stays where the previous stage put it.
    case STAGE_HELD:
        break;
    case STAGE_UNCOVERING:
        mCurrent = mMiddle + (mEnd - mMiddle) * _ease(t);
        break;
    case STAGE_DONE:
        mCurrent = mEnd;
        break;
    }
    return _phaseOf(stage);
}

void Transition_Wipe::draw()
{
    _beginDraw(false);
    mSpriteBatch.drawQuadColored(mCurrent, mAngle, mSize, mQuadColor);
    _endDraw();
}

} // namespace Torvane
