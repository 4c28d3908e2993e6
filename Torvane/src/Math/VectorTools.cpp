/*
 * Offers stateless 2D geometry: segment intersection, the nearest point on a segment, damped
 * spring forces and cubic Bezier points.
 */
#include "Math/VectorTools.h"

#include <cmath>

namespace Torvane {

bool VectorTools::lineIntersect(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4,
                                Vector2& point, float& ua, float& ub)
{
    point = Vector2::Zero;
    ua = 0.0f;
    ub = 0.0f;
    // This is the cross product of the two directions. It nears zero for parallel, overlapping or
    // zero-length segments, which all report no intersection.
    const float d = (p4.y - p3.y) * (p2.x - p1.x) - (p4.x - p3.x) * (p2.y - p1.y);
    if (std::fabs(d) < 0.000001f)
        return false;
    ua = ((p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x)) / d;
    ub = ((p2.x - p1.x) * (p1.y - p3.y) - (p1.x - p3.x) * (p2.y - p1.y)) / d;
    // On this exit ua and ub keep their values while point stays zero. Segments (0,0)-(2,0) and
    // (1,-1)-(1,1) give d = 4 and 0.5 for both, so they meet at (1,0).
    if (ua < 0.0f || ua > 1.0f || ub < 0.0f || ub > 1.0f)
        return false;
    point = p1 + (p2 - p1) * ua;
    return true;
}

Vector2 VectorTools::closestPointOnLineSegment(const Vector2& a, const Vector2& b, const Vector2& p, float& t)
{
    Vector2 dir = b - a;
    const float len = dir.length();
    if (len > 1e-8f)
        dir /= len;
    // If a equals b, dir is zero and so is proj; the next test returns a before anything is
    // divided by len.
    const float proj = dir.dot(p - a);
    if (proj <= 0.0f) {
        t = 0.0f;
        return a;
    }
    if (proj >= len) {
        t = 1.0f;
        return b;
    }
    t = proj / len;
    return a + dir * proj;
}

Vector2 VectorTools::calculateSpringForce(const Vector2& posA, const Vector2& velA, const Vector2& posB,
                                          const Vector2& velB, float restLength, float stiffness, float damping)
{
    const Vector2 d = posA - posB;
    const float len = d.length();
    const Vector2 dir = len > 0.0001f ? d / len : Vector2::Zero;
    return calculateSpringForce(dir, len, velA, velB, restLength, stiffness, damping);
}

Vector2 VectorTools::calculateSpringForce(const Vector2& dir, float len, const Vector2& velA, const Vector2& velB,
                                          float restLength, float stiffness, float damping)
{
    // A positive result pushes A away from B: rest length 10, length 8 and stiffness 2 give 4
    // along dir when both ends move alike.
    const float s = (restLength - len) * stiffness - (velA - velB).dot(dir) * damping;
    return dir * s;
}

Vector2 VectorTools::bezierInterp(const Vector2& pointA, const Vector2& controlA, const Vector2& pointB,
                                  const Vector2& controlB, float t)
{
    const float u = 1.0f - t;
    return pointA * (u * u * u) + controlA * (3.0f * u * u * t) + controlB * (3.0f * u * t * t) +
           pointB * (t * t * t);
}

} // namespace Torvane
