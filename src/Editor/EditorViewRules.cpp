/*
 * Turns screen points and finger moves into world terms, and snaps or rotates the result, with no
 * state kept between calls. A view's position is its centre: a screen point becomes a fraction of
 * the screen, which the view's size scales, and y is turned over on the way. The screen size is a
 * divisor, so neither side may be 0.
 */
#include "Editor/EditorViewRules.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace EditorViewRules {

namespace {

// Radians to units of 5 degrees.
constexpr float kSnapStepsPerRadian = 11.459155f;
constexpr float kMinDirectionLength = 1e-08f;

Torvane::Vector2 direction(Torvane::Vector2 v)
{
    // A vector too short to have a direction is returned as it came.
    if (v.length() > kMinDirectionLength)
        v.normalise();
    return v;
}

} // namespace

Torvane::Vector2 screenToWorld(const Torvane::Vector2& point, const Torvane::Vector2& screenSize, const View& view)
{
    // The screen's top left corner gives the fractions -0.5 and +0.5, half a view left of and
    // above the centre.
    return Torvane::Vector2(view.position.x + (point.x / screenSize.x - 0.5f) * view.size.x,
                            view.position.y + view.size.y * (0.5f - point.y / screenSize.y));
}

Torvane::Vector2 dragDelta(const Torvane::Vector2& current, const Torvane::Vector2& last,
                           const Torvane::Vector2& screenSize, const Torvane::Vector2& cameraSize)
{
    // The view's position cancels out of a difference, so only its size is needed.
    return Torvane::Vector2((current.x - last.x) / screenSize.x * cameraSize.x,
                            (last.y - current.y) / screenSize.y * cameraSize.y);
}

Torvane::Vector2 snapToHalfCells(const Torvane::Vector2& point, float cellSize)
{
    const float step = cellSize / 2.0f;
    // Also catches a NaN cell size. With cells of 32 the step is 16, and 25 goes to 32.
    if (!(step > 0.0f))
        return point;
    return Torvane::Vector2(std::round(point.x / step) * step, std::round(point.y / step) * step);
}

float roundToSnapAngle(float radians)
{
    // 0.2 radians are 2.29 steps, rounded to 2, so 0.1745 comes back.
    return std::round(radians * kSnapStepsPerRadian) * kSnapAngle;
}

float twistStep(Torvane::Vector2 lastOffset, Torvane::Vector2 currentOffset)
{
    // Fingers on one point give no direction to turn from, not a quarter turn.
    if (lastOffset.length() <= kMinDirectionLength || currentOffset.length() <= kMinDirectionLength)
        return 0.0f;
    lastOffset = direction(lastOffset);
    currentOffset = direction(currentOffset);
    // The upper limit keeps rounding from pushing acos out of its domain; the lower one caps the
    // turn at a quarter.
    const float c = std::clamp(lastOffset.dot(currentOffset), 0.0f, 1.0f);
    const float step = std::acos(c);
    // With y upwards, a turn from (1, 0) to (0, 1) gives cross -1 and a positive step.
    const float cross = currentOffset.x * lastOffset.y - currentOffset.y * lastOffset.x;
    return cross >= 0.0f ? -step : step;
}

View pinch(const View& view, const Torvane::Vector2& firstLast, const Torvane::Vector2& firstCurrent,
           const Torvane::Vector2& secondLast, const Torvane::Vector2& secondCurrent,
           const Torvane::Vector2& screenSize)
{
    const Torvane::Vector2 a = secondLast - firstLast;
    const Torvane::Vector2 b = secondCurrent - firstCurrent;
    const float w = view.size.x;
    const float h = view.size.y;
    View next = view;
    // Fingers moving apart make b longer than a, so the width shrinks and the view zooms in.
    next.size.x = std::clamp(w + w * (a.length() - b.length()) / screenSize.x, kMinCameraWidth, kMaxCameraWidth);
    next.size.y = next.size.x * screenSize.y / screenSize.x;
    next.position.x += ((firstLast.x - firstCurrent.x) + (a.x - b.x) * 0.5f) / screenSize.x * w;
    next.position.y += ((firstCurrent.y - firstLast.y) + (b.y - a.y) * 0.5f) / screenSize.y * h;
    return next;
}

Torvane::Vector2 rotateAbout(const Torvane::Vector2& p, const Torvane::Vector2& centre, float angle)
{
    const Torvane::Vector2 r = p - centre;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Torvane::Vector2(centre.x + r.x * c - r.y * s, centre.y + r.y * c + r.x * s);
}

} // namespace EditorViewRules

} // namespace Rururuvo
