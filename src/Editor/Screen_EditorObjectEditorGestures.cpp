/*
 * Turns canvas events into edits of the selected shape's points, or into panning and zooming of
 * the view while mSelectedShape is -1. An edit gesture starts with _startGesture, which copies the
 * shape's points in world space; each later event adds to a running total, and the picked points
 * are placed afresh from the copy and that total. A tap or a release ends the gesture through
 * _resetGesture. The shape and point commands share mSelectedShape and mSelectedPoints with the
 * gestures, and clear or renumber the picked points whenever the indices change meaning. Each
 * change to a shape is followed by updateShapes().
 */
#include "Editor/Screen_EditorObjectEditor.h"

#include "Graphics/GUI/Widget_Canvas.h"
#include "Interactive/InteractiveObject.h"
#include "Math/ScreenCoord.h"

#include <algorithm>
#include <cmath>

// The finger surface's gestures and the shape and point commands.
namespace Rururuvo {

namespace {

using Torvane::Vector2;

const float kFarAway = 10000000.0f;
const float kMinLength = 1e-8f;
const float kHalfPi = 1.5707964f;
// Radians to twentieths of a quarter turn (5 degrees) and back.
const float kToSnapSteps = 11.459155f;
const float kSnapStep = 0.08726646f;
const float kScaleRate = 0.1f;

// Halves away from zero, as an integer count of steps.
float roundedSteps(float value)
{
    // Adding half a step before truncating sends 2.5 to 3 and -2.5 to -3. A NaN fails both
    // comparisons and comes out as 0.
    if (value > 0.0f)
        return std::trunc(value + 0.5f);
    if (value < 0.0f)
        return std::trunc(value - 0.5f);
    return 0.0f;
}

float snapCoordinate(float v)
{
    // For example, 1.26 becomes 12.6 steps, rounds to 13 and returns as 1.3.
    return roundedSteps(10.0f * v) * 0.1f;
}

float length(const Vector2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Vector2 rotated(const Vector2& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vector2(c * v.x - s * v.y, s * v.x + c * v.y);
}

} // namespace

Vector2 Screen_EditorObjectEditor::_snapPosition(const Vector2& position) const
{
    if (!mSnap)
        return position;
    return Vector2(snapCoordinate(position.x), snapCoordinate(position.y));
}

float Screen_EditorObjectEditor::_snapAngle(float angle) const
{
    // The input is a whole gesture's angle: 0.2 radians is about 2.29 steps, which rounds to 2 and
    // gives about 0.1745, or 10 degrees.
    return mSnap ? roundedSteps(angle * kToSnapSteps) * kSnapStep : angle;
}

Vector2 Screen_EditorObjectEditor::_toWorld(const Vector2& screenPoint) const
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // Screen y grows downwards and world y upwards, hence the swapped subtraction. With the camera
    // at 0 and a view 12 units wide, a point three quarters across the screen lands at 12 * 0.25 =
    // 3.
    return Vector2(mCameraPos.x + mCameraSize.x * (screenPoint.x / screen.x - 0.5f),
                   mCameraPos.y + mCameraSize.y * (0.5f - screenPoint.y / screen.y));
}

Vector2 Screen_EditorObjectEditor::_worldMovement(const Vector2& from, const Vector2& to) const
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    return Vector2((to.x - from.x) / screen.x * mCameraSize.x, (from.y - to.y) / screen.y * mCameraSize.y);
}

void Screen_EditorObjectEditor::_handleCanvasEvent(Torvane::Widget_Canvas* canvas, int kind, const Vector2& position)
{
    if (!canvas)
        return;
    switch (kind) {
    case Torvane::Widget_Canvas::CE_DRAG:
        _drag(canvas);
        break;
    case Torvane::Widget_Canvas::CE_TAP:
        _tap(position);
        _resetGesture();
        break;
    case Torvane::Widget_Canvas::CE_RELEASE:
        _resetGesture();
        break;
    case Torvane::Widget_Canvas::CE_PINCH:
        _twoFingers(canvas);
        break;
    default:
        break;
    }
}

void Screen_EditorObjectEditor::_resetGesture()
{
    // The scale total is a factor, so its neutral value is 1 while the others rest at 0. mSnapshot
    // may stay stale here because GM_NONE forces the next edit through _startGesture, which
    // refills it.
    mGestureMode = GM_NONE;
    mMoveOffset = Vector2(0.0f, 0.0f);
    mPivot = Vector2(0.0f, 0.0f);
    mRotationTotal = 0.0f;
    mScaleTotal = 1.0f;
}

void Screen_EditorObjectEditor::_startGesture(int mode)
{
    // Callers must have checked that mObject is set and mSelectedShape is not negative, since
    // neither is tested here.
    mSnapshot.clear();
    const InteractiveObject::Polygon& shape = mObject->mShapes[static_cast<size_t>(mSelectedShape)];
    for (const Vector2& point : shape)
        mSnapshot.push_back(mObject->transformPoint(point));
    Vector2 sum(0.0f, 0.0f);
    int count = 0;
    for (int index : mSelectedPoints) {
        if (index >= 0 && index < static_cast<int>(mSnapshot.size())) {
            sum += mSnapshot[static_cast<size_t>(index)];
            ++count;
        }
    }
    // With nothing picked the pivot keeps its value, which avoids a division by zero and does no
    // harm, as no point is then moved.
    if (count > 0)
        mPivot = sum * (1.0f / static_cast<float>(count));
    mGestureMode = mode;
}

void Screen_EditorObjectEditor::_setPointWorld(unsigned int index, const Vector2& world)
{
    InteractiveObject::Polygon& shape = mObject->mShapes[static_cast<size_t>(mSelectedShape)];
    // The index has to fit the snapshot too, because the new position was worked out from it.
    // Shapes are stored in the object's own space, so the world position is transformed back.
    if (index < shape.size() && index < mSnapshot.size())
        shape[index] = mObject->inverseTransformPoint(world);
}

void Screen_EditorObjectEditor::_drag(Torvane::Widget_Canvas* canvas)
{
    if (!canvas->mFirstFinger)
        return;
    const Vector2 moved = _worldMovement(canvas->mFirstFinger->lastPosition, canvas->mFirstFinger->curPosition);
    if (mSelectedShape < 0) {
        // The camera moves against the finger, so the world appears to follow it.
        mCameraPos -= moved;
        return;
    }
    if (!mObject)
        return;
    // The first event of a move only takes the snapshot, and its own movement is dropped. A drag
    // that follows a pinch also comes through here and starts from the points as they now stand.
    if (mGestureMode != GM_MOVE) {
        _startGesture(GM_MOVE);
        mMoveOffset = Vector2(0.0f, 0.0f);
        return;
    }
    // The unsnapped movement is summed and only the result is snapped. Two steps of 0.03 take a
    // point from 1.0 to 1.06 and so to 1.1, while snapping each step would leave it at 1.0 for
    // good.
    mMoveOffset += moved;
    for (int index : mSelectedPoints)
        if (index >= 0 && static_cast<size_t>(index) < mSnapshot.size())
            _setPointWorld(static_cast<unsigned>(index),
                           _snapPosition(mSnapshot[static_cast<size_t>(index)] + mMoveOffset));
    mObject->updateShapes();
}

void Screen_EditorObjectEditor::_tap(const Vector2& screenPoint)
{
    if (!mObject || mSelectedShape < 0)
        return;
    const InteractiveObject::Polygon& shape = mObject->mShapes[static_cast<size_t>(mSelectedShape)];
    if (shape.empty())
        return;
    const Vector2 target = _toWorld(screenPoint);
    float nearest = kFarAway;
    int found = -1;
    for (size_t i = 0; i < shape.size(); ++i) {
        const float distance = length(mObject->transformPoint(shape[i]) - target);
        if (distance < nearest) {
            nearest = distance;
            found = static_cast<int>(i);
        }
    }
    if (found < 0 || nearest >= PICK_DISTANCE)
        return;
    // erase returns 0 when the point was not picked, so a tap toggles it.
    if (!mSelectedPoints.erase(found))
        mSelectedPoints.insert(found);
}

void Screen_EditorObjectEditor::_twoFingers(Torvane::Widget_Canvas* canvas)
{
    if (!canvas->mFirstFinger || !canvas->mSecondFinger)
        return;
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    Vector2 a = canvas->mSecondFinger->lastPosition - canvas->mFirstFinger->lastPosition;
    Vector2 b = canvas->mSecondFinger->curPosition - canvas->mFirstFinger->curPosition;
    const float lengthA = length(a);
    const float lengthB = length(b);
    if (!mObject || mSelectedShape < 0) {
        // Spreading the fingers narrows the view, which zooms in: from 200 to 300 pixels on a 1000
        // pixel screen, a width of 12 becomes 10.8. The height is derived from the width to keep
        // the screen's proportions.
        mCameraSize.x += mCameraSize.x * (lengthA - lengthB) / screen.x;
        mCameraSize.y = screen.y * mCameraSize.x / screen.x;
        return;
    }
    if (mGestureMode != GM_TRANSFORM) {
        _startGesture(GM_TRANSFORM);
        mRotationTotal = 0.0f;
        mScaleTotal = 1.0f;
        return;
    }
    if (!mRotationLock) {
        if (lengthA > kMinLength)
            a = a * (1.0f / lengthA);
        if (lengthB > kMinLength)
            b = b * (1.0f / lengthB);
        const float c = a.x * b.x + a.y * b.y;
        // Rounding can push the dot product of two unit vectors just above 1, where acos would
        // give NaN, hence the min. A turn of a quarter or more between two events counts as a
        // quarter.
        const float angle = c > 0.0f ? std::acos(std::min(c, 1.0f)) : kHalfPi;
        // A positive cross product is a clockwise turn on the screen, where y points down, and
        // that is a negative angle in the world.
        const float sign = a.x * b.y - a.y * b.x >= 0.0f ? -1.0f : 1.0f;
        mRotationTotal += sign * angle;
        // Snapping the total rather than each step lets slow turns add up: two events of 2 degrees
        // give 4, which snaps to 5.
        const float applied = _snapAngle(mRotationTotal);
        for (int index : mSelectedPoints)
            if (index >= 0 && static_cast<size_t>(index) < mSnapshot.size())
                _setPointWorld(static_cast<unsigned>(index),
                               mPivot + rotated(mSnapshot[static_cast<size_t>(index)] - mPivot, applied));
    } else {
        // The factor grows by addition: 100 pixels of spread on a 1000 pixel screen with a 12 unit
        // view adds 0.1 * 12 * 0.1 = 0.12.
        mScaleTotal += (lengthB - lengthA) / screen.x * mCameraSize.x * kScaleRate;
        for (int index : mSelectedPoints)
            if (index >= 0 && static_cast<size_t>(index) < mSnapshot.size())
                _setPointWorld(static_cast<unsigned>(index),
                               _snapPosition(mSnapshot[static_cast<size_t>(index)] * mScaleTotal));
    }
    mObject->updateShapes();
}

void Screen_EditorObjectEditor::_addShape()
{
    if (!mObject)
        return;
    mObject->mShapes.push_back({Vector2(0.0f, 2.0f), Vector2(2.0f, -2.0f), Vector2(-2.0f, -2.0f)});
    mSelectedShape = static_cast<int>(mObject->mShapes.size()) - 1;
    mSelectedPoints.clear();
    mObject->updateShapes();
}

void Screen_EditorObjectEditor::_deleteShape()
{
    if (!mObject || mSelectedShape < 0)
        return;
    mObject->mShapes.erase(mObject->mShapes.begin() + mSelectedShape);
    mSelectedShape = -1;
    mSelectedPoints.clear();
    mObject->updateShapes();
}

void Screen_EditorObjectEditor::_nextShape()
{
    if (!mObject)
        return;
    // Steps through the shapes and then through no selection, which gives drags back to the
    // camera: with two shapes the order is -1, 0, 1, -1.
    ++mSelectedShape;
    if (mSelectedShape >= static_cast<int>(mObject->mShapes.size()))
        mSelectedShape = -1;
    mSelectedPoints.clear();
}

void Screen_EditorObjectEditor::_insertPoint()
{
    if (!mObject || mSelectedShape < 0 || mSelectedPoints.size() != 1)
        return;
    InteractiveObject::Polygon& shape = mObject->mShapes[static_cast<size_t>(mSelectedShape)];
    const int picked = *mSelectedPoints.begin();
    if (picked < 0 || picked >= static_cast<int>(shape.size()))
        return;
    // The polygon is closed, so the last point's edge runs back to the first: with four points and
    // 3 picked, the new point lies between 3 and 0 and is stored at index 4.
    const size_t next = static_cast<size_t>(picked) + 1 < shape.size() ? static_cast<size_t>(picked) + 1 : 0;
    const Vector2 middle =
        (mObject->transformPoint(shape[static_cast<size_t>(picked)]) + mObject->transformPoint(shape[next])) * 0.5f;
    shape.insert(shape.begin() + picked + 1, mObject->inverseTransformPoint(middle));
    mObject->updateShapes();
    // The new point becomes the picked one, so a repeated insert splits the rest of the same edge.
    mSelectedPoints = {picked + 1};
}

void Screen_EditorObjectEditor::_deletePoints()
{
    if (!mObject || mSelectedShape < 0)
        return;
    InteractiveObject::Polygon& shape = mObject->mShapes[static_cast<size_t>(mSelectedShape)];
    std::vector<int> indices(mSelectedPoints.begin(), mSelectedPoints.end());
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= 0 && indices[i] < static_cast<int>(shape.size()))
            shape.erase(shape.begin() + indices[i]);
        // Each erase moves the later points down by one, so the indices still to come follow. For
        // 1 and 3, erasing 1 turns 3 into 2, which is the same point.
        for (size_t j = i + 1; j < indices.size(); ++j)
            if (indices[j] > indices[i])
                --indices[j];
    }
    mObject->updateShapes();
    mSelectedPoints.clear();
}

void Screen_EditorObjectEditor::_pickAllOrNone()
{
    if (!mObject || mSelectedShape < 0)
        return;
    const int count = static_cast<int>(mObject->mShapes[static_cast<size_t>(mSelectedShape)].size());
    // A partial pick is completed first; only a full one is cleared.
    if (static_cast<int>(mSelectedPoints.size()) < count) {
        for (int i = 0; i < count; ++i)
            mSelectedPoints.insert(i);
    } else {
        mSelectedPoints.clear();
    }
}

} // namespace Rururuvo
