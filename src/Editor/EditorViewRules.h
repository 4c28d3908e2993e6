#pragma once

#include "Math/Vector2.h"

namespace Rururuvo {

// The editor canvas's arithmetic: screen to world, snapping, twist rounding
// and the pinch that zooms and pans the view. Screen points have y growing
// downwards, world points y growing upwards.
namespace EditorViewRules {

// 5 degrees, the step of snapped rotations, in radians.
constexpr float kSnapAngle = 0.08726646f;
// A pinch never shrinks the view below this width, nor grows it beyond the
// largest, so the view can neither flip nor vanish.
constexpr float kMinCameraWidth = 4.0f;
constexpr float kMaxCameraWidth = 1024.0f;

struct View {
    Torvane::Vector2 position;
    Torvane::Vector2 size;
};

Torvane::Vector2 screenToWorld(const Torvane::Vector2& point, const Torvane::Vector2& screenSize, const View& view);

// A finger's move from last to current, as the world distance under it.
Torvane::Vector2 dragDelta(const Torvane::Vector2& current, const Torvane::Vector2& last,
                           const Torvane::Vector2& screenSize, const Torvane::Vector2& cameraSize);

// Each coordinate to the nearest multiple of half a cell, halves away from zero.
Torvane::Vector2 snapToHalfCells(const Torvane::Vector2& point, float cellSize);

// The angle to the nearest multiple of 5 degrees, halves away from zero.
float roundToSnapAngle(float radians);

// The turn between the two fingers' last and current offsets: at most a
// quarter turn per event, counter-clockwise positive in world terms.
float twistStep(Torvane::Vector2 lastOffset, Torvane::Vector2 currentOffset);

// The view after one two-finger event: the width changes by the change of
// the fingers' distance over the screen width, the height keeps the screen's
// proportions, and the midpoint of the fingers stays over its world point.
View pinch(const View& view, const Torvane::Vector2& firstLast, const Torvane::Vector2& firstCurrent,
           const Torvane::Vector2& secondLast, const Torvane::Vector2& secondCurrent,
           const Torvane::Vector2& screenSize);

// p turned by angle about centre.
Torvane::Vector2 rotateAbout(const Torvane::Vector2& p, const Torvane::Vector2& centre, float angle);

} // namespace EditorViewRules

} // namespace Rururuvo
