/*
 * Checks the 2D geometry helpers against values worked out by hand: vector arithmetic, boxes, line
 * and segment queries, spring force, Bezier curves, screen coordinates and the byte layout of a
 * vertex record. Results that are exact in binary floating point are compared with EXPECT_EQ,
 * rounded ones through expectNear. The tests are independent of each other except for the static
 * screen size, which the test that changes it must put back.
 */
#include "Graphics/VertexTypes.h"
#include "Math/AABB.h"
#include "Math/Rect.h"
#include "Math/ScreenCoord.h"
#include "Math/Vector2.h"
#include "Math/VectorTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Torvane;

namespace {

// Compares each component on its own with an absolute tolerance of 1e-5, so it suits values near
// 1; what names the table row in a failure.
void expectNear(const Vector2& expected, const Vector2& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
}

} // namespace

TEST(Vector2Test, Arithmetic)
{
    const Vector2 a(3, 4);
    const Vector2 b(1, -2);
    EXPECT_EQ(Vector2(4, 2), a + b);
    EXPECT_EQ(Vector2(2, 6), a - b);
    EXPECT_EQ(Vector2(-3, -4), -a);
    EXPECT_EQ(Vector2(6, 8), a * 2.0f);
    EXPECT_EQ(Vector2(6, 8), 2.0f * a);
    EXPECT_EQ(Vector2(1.5f, 2), a / 2.0f);
    EXPECT_EQ(Vector2(3, -8), a * b);
    EXPECT_EQ(5.0f, a.length());
    EXPECT_EQ(25.0f, a.lengthSquared());
    EXPECT_EQ(-5.0f, a.dot(b));
    EXPECT_EQ(5.0f, a.distance(Vector2::Zero));
    // The midpoint of (1, -2) and (3, 4); lerp starts at its first argument.
    EXPECT_EQ(Vector2(2, 1), Vector2::lerp(b, a, 0.5f));
    EXPECT_EQ(Vector2(1, 1), Vector2::One);
    expectNear(Vector2(0.6f, 0.8f), a.normalised(), "normalised");

    // normalise works in place and returns a length, which is 0 here; dividing by it would turn
    // both components into NaN.
    Vector2 zero;
    EXPECT_EQ(0.0f, zero.normalise());
    EXPECT_EQ(Vector2::Zero, zero) << "normalising zero must not produce NaNs";
    EXPECT_EQ(Rect(0, 0, 1, 1), Rect::UnitRect);
}

TEST(AABBTest, ExpandContainsAndIntersects)
{
    AABB box;
    EXPECT_EQ(0, box.Valid);
    EXPECT_FALSE(box.contains(Vector2(0, 0))) << "a box that never took a point contains nothing";

    // The first point sets both corners. Growing from the zeroed corners instead would wrongly
    // pull the origin into the box.
    box.expandToInclude(Vector2(3, 4));
    EXPECT_EQ(1, box.Valid);
    EXPECT_EQ(Vector2(3, 4), box.Min);
    EXPECT_EQ(Vector2(3, 4), box.Max);

    // Neither point is a corner of the result: x runs from -1 to 5 and y from 0 to 10, each axis
    // taken separately.
    box.expandToInclude(Vector2(-1, 10));
    box.expandToInclude(Vector2(5, 0));
    EXPECT_EQ(Vector2(-1, 0), box.Min);
    EXPECT_EQ(Vector2(5, 10), box.Max);
    EXPECT_EQ(Vector2(2, 5), box.getCenter());

    struct Case {
        Vector2 point;
        bool inside;
    };
    // The edges belong to the box, so both corners count as inside; the last two points miss by
    // 0.01 on one axis each.
    const Case points[] = {{{-1, 0}, true}, {{5, 10}, true}, {{2, 5}, true}, {{5.01f, 5}, false}, {{2, -0.01f}, false}};
    for (const Case& c : points)
        EXPECT_EQ(c.inside, box.contains(c.point)) << c.point.x << "," << c.point.y;

    // After clear the corners are zero again, so only Valid keeps the origin from counting as
    // contained.
    box.clear();
    EXPECT_EQ(0, box.Valid);
    EXPECT_EQ(Vector2::Zero, box.Min);
    EXPECT_FALSE(box.contains(Vector2(0, 0)));

    AABB merged;
    merged.expandToInclude(AABB(Vector2(1, 1), Vector2(2, 2)));
    merged.expandToInclude(AABB(Vector2(-3, 0), Vector2(0, 5)));
    EXPECT_EQ(Vector2(-3, 0), merged.Min);
    EXPECT_EQ(Vector2(2, 5), merged.Max);

    const AABB unit(Vector2(0, 0), Vector2(1, 1));
    EXPECT_TRUE(unit.intersects(AABB(Vector2(1, 1), Vector2(2, 2)))) << "touching corners count";
    EXPECT_TRUE(unit.intersects(AABB(Vector2(0.2f, 0.2f), Vector2(0.4f, 0.4f))));
    // One gap on x alone, then one on y alone: separation on a single axis is enough to rule out
    // an overlap.
    EXPECT_FALSE(unit.intersects(AABB(Vector2(1.1f, 0), Vector2(2, 1))));
    EXPECT_FALSE(unit.intersects(AABB(Vector2(0, -2), Vector2(1, -0.1f))));
}

TEST(VectorToolsTest, LineIntersect)
{
    struct Case {
        const char* what;
        Vector2 p1, p2, p3, p4;
        bool hit;
        Vector2 point;
        float ua, ub;
    };
    // ua and ub are the positions along p1-p2 and p3-p4, and a hit needs both within 0 to 1, ends
    // included. In the third row the lines meet at (2, 0), which is ua = 2 on the first segment,
    // so it is a miss that still reports its parameters but leaves the point at zero.
    const Case cases[] = {
        {"crossing diagonals", {0, 0}, {1, 1}, {0, 1}, {1, 0}, true, {0.5f, 0.5f}, 0.5f, 0.5f},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {0, 0}, 0.0f, 0.0f},
        {"lines cross outside", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {0, 0}, 2.0f, 0.5f},
        {"meet at an end", {0, 0}, {2, 0}, {2, -1}, {2, 1}, true, {2, 0}, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // Start values that no row expects, so an output left unwritten on a miss shows up.
        Vector2 point(9, 9);
        float ua = 9;
        float ub = 9;
        EXPECT_EQ(c.hit, VectorTools::lineIntersect(c.p1, c.p2, c.p3, c.p4, point, ua, ub)) << c.what;
        expectNear(c.point, point, c.what);
        EXPECT_NEAR(c.ua, ua, 1e-5f) << c.what;
        EXPECT_NEAR(c.ub, ub, 1e-5f) << c.what;
    }
}

TEST(VectorToolsTest, ClosestPointOnLineSegment)
{
    struct Case {
        const char* what;
        Vector2 a, b, p;
        Vector2 expected;
        float t;
    };
    // t is the projection onto a-b clamped to 0..1: p = (1, 5) gives 1 / 4, while (6, -1) gives
    // 1.5 and is cut to 1. A segment of length zero has nothing to divide by and yields a with t =
    // 0.
    const Case cases[] = {
        {"before a", {0, 0}, {4, 0}, {-2, 3}, {0, 0}, 0.0f},
        {"after b", {0, 0}, {4, 0}, {6, -1}, {4, 0}, 1.0f},
        {"inside", {0, 0}, {4, 0}, {1, 5}, {1, 0}, 0.25f},
        {"degenerate segment", {2, 2}, {2, 2}, {5, 5}, {2, 2}, 0.0f},
    };
    for (const Case& c : cases) {
        float t = -1;
        expectNear(c.expected, VectorTools::closestPointOnLineSegment(c.a, c.b, c.p, t), c.what);
        EXPECT_NEAR(c.t, t, 1e-6f) << c.what;
    }
}

TEST(VectorToolsTest, SpringForceAndBezier)
{
    // Compressed spring (length 1, rest 2) pushes A away from B.
    expectNear(Vector2(10, 0),
               VectorTools::calculateSpringForce(Vector2(1, 0), Vector2::Zero, Vector2::Zero, Vector2::Zero, 2, 10, 0),
               "compressed");
    // Stretched spring pulls A back; A moving away adds damping.
    expectNear(Vector2(0, -13),
               VectorTools::calculateSpringForce(Vector2(0, 3), Vector2(0, 1), Vector2::Zero, Vector2::Zero, 2, 10, 3),
               "stretched and damped");
    // Without a direction the damping is dropped as well, although A moves at (5, 5).
    expectNear(Vector2::Zero,
               VectorTools::calculateSpringForce(Vector2(1, 1), Vector2(5, 5), Vector2(1, 1), Vector2::Zero, 2, 10, 3),
               "coincident points give no direction");

    // Each end is followed by its own control point. At t = 0.25 the cubic weights of a, ca, cb, b
    // are 27, 27, 9 and 1 over 64, so x = 10 / 64 and y = 28 / 64.
    const Vector2 a(0, 0), ca(0, 1), b(1, 1), cb(1, 0);
    expectNear(a, VectorTools::bezierInterp(a, ca, b, cb, 0), "t = 0");
    expectNear(b, VectorTools::bezierInterp(a, ca, b, cb, 1), "t = 1");
    expectNear(Vector2(0.5f, 0.5f), VectorTools::bezierInterp(a, ca, b, cb, 0.5f), "t = 0.5");
    expectNear(Vector2(0.15625f, 0.4375f), VectorTools::bezierInterp(a, ca, b, cb, 0.25f), "t = 0.25");
}

TEST(ScreenCoordTest, RelativePartScalesWithTheScreen)
{
    // The screen size is shared by the whole process. The checks below do not return early, so the
    // restore at the end is reached even when one fails.
    const Vector2 saved = ScreenCoord::sScreenSize;
    ScreenCoord::sScreenSize = Vector2(320, 480);
    // The relative part is scaled, then the offset added: 0.5 * 320 + 10 = 170 and 0.25 * 480 - 20
    // = 100.
    const ScreenCoord coord(Vector2(0.5f, 0.25f), Vector2(10, -20));
    EXPECT_EQ(Vector2(170, 100), coord.toScreen());
    EXPECT_EQ(Vector2(170, 100), ScreenCoord::toScreen(coord));
    ScreenCoord::sScreenSize = saved;
}

TEST(VertexTypesTest, RecordsAreTightlyPacked)
{
    // The second record shows the stride: its colour must start at byte 16 of a 20-byte record, so
    // any padding between records would shift it.
    PositionTextureColorVert verts[2];
    verts[1].color = Color(1, 2, 3, 4);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(verts);
    EXPECT_EQ(1, bytes[20 + 16]);
    EXPECT_EQ(4, bytes[20 + 19]);
}
