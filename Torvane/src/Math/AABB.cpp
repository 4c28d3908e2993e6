/*
 * Keeps a two-dimensional box, aligned with the axes, that grows to cover the points given to it.
 * Valid separates an empty box from one that covers something: the first point sets both corners,
 * later ones move single sides outwards, and clear makes the box empty again.
 */
#include "Math/AABB.h"

namespace Torvane {

AABB::AABB() : Min(), Max(), Valid(0) {}

AABB::AABB(const Vector2& min, const Vector2& max) : Min(min), Max(max), Valid(1) {}

void AABB::clear()
{
    Min = Vector2::Zero;
    Max = Vector2::Zero;
    Valid = 0;
}

void AABB::expandToInclude(const Vector2& point)
{
    if (!Valid) {
        Min = point;
        Max = point;
        Valid = 1;
        return;
    }
    // While Min.x does not exceed Max.x, a point can lie beyond one side at most, so else is
    // enough.
    if (point.x < Min.x)
        Min.x = point.x;
    else if (point.x > Max.x)
        Max.x = point.x;
    if (point.y < Min.y)
        Min.y = point.y;
    else if (point.y > Max.y)
        Max.y = point.y;
}

void AABB::expandToInclude(const AABB& other)
{
    expandToInclude(other.Min);
    expandToInclude(other.Max);
}

bool AABB::contains(const Vector2& point) const
{
    if (!Valid)
        return false;
    // Points on the edges count as inside.
    return Min.x <= point.x && point.x <= Max.x && Min.y <= point.y && point.y <= Max.y;
}

bool AABB::intersects(const AABB& other) const
{
    return Min.x <= other.Max.x && Max.x >= other.Min.x && Min.y <= other.Max.y && Max.y >= other.Min.y;
}

Vector2 AABB::getCenter() const
{
    return Min + (Max - Min) * 0.5f;
}

} // namespace Torvane
