#pragma once

#include "Math/Vector2.h"

namespace Torvane {

class VectorTools {
public:
    // Segments p1-p2 and p3-p4. ua and ub are the parameters along each
    // segment (left 0 when parallel); point is set only on a hit.
    static bool lineIntersect(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4,
                              Vector2& point, float& ua, float& ub);
    // Nearest point of segment a-b to p; t is its parameter along the segment.
    static Vector2 closestPointOnLineSegment(const Vector2& a, const Vector2& b, const Vector2& p, float& t);
    // Damped spring force on A from its link to B.
    static Vector2 calculateSpringForce(const Vector2& posA, const Vector2& velA, const Vector2& posB,
                                        const Vector2& velB, float restLength, float stiffness, float damping);
    // Same, given the unit direction from B to A and their distance.
    static Vector2 calculateSpringForce(const Vector2& dir, float len, const Vector2& velA, const Vector2& velB,
                                        float restLength, float stiffness, float damping);
    // Cubic Bezier from pointA (t = 0) to pointB (t = 1).
    static Vector2 bezierInterp(const Vector2& pointA, const Vector2& controlA, const Vector2& pointB,
                                const Vector2& controlB, float t);
};

} // namespace Torvane
