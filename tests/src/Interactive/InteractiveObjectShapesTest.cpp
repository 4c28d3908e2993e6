/*
 * Checks the geometry of an InteractiveObject's polygons: their placement in the world,
 * containment, closest points, ray hits and overlap, and what a collision does to a fluid
 * particle. Local polygons are put into mShapes, updateShapes() derives the world polygons and
 * bounding box from them and the transform, and the queries are compared with results worked out
 * by hand. Polygons and edges are addressed by index, and an edge's normal points to the left of
 * its direction, so the winding decides whether normals face in or out.
 */
#include "Interactive/InteractiveObject.h"

#include "Fluids/Fluids.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Utilities/Logger.h"
#include "support/QuietLogger.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rururuvo::InteractiveObject;
using Torvane::Vector2;

// An object whose world polygons are given directly.
class ShapedObject : public InteractiveObject {
public:
    explicit ShapedObject(const std::vector<Polygon>& shapes, Vector2 pos = Vector2(0, 0), float angle = 0.0f,
                          Vector2 scale = Vector2(1, 1))
        : InteractiveObject(pos, angle, scale, true, false)
    {
        // The base constructor has run before these polygons are known, so the world polygons have
        // to be built again here.
        mShapes = shapes;
        updateShapes();
    }
};

// Counter-clockwise: its left normals point inwards, which the queries do not mind.
const InteractiveObject::Polygon kUnitSquare = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};

TEST(InteractiveObjectShapes, WorldPolygonsFollowPositionAngleAndScale)
{
    // Vertices are scaled, then turned, then moved. Vertex 1 goes from (1, 0) to (2, 0), a quarter
    // turn makes it (0, 2), and the position makes it (10, 2). Vertex 3 goes from (0, 1) through
    // (0, 3) and (-3, 0) to (7, 0).
    ShapedObject o({kUnitSquare}, Vector2(10, 0), 1.5707963f, Vector2(2, 3));
    ASSERT_EQ(o.mGlobalShapes[0].size(), 4u);
    EXPECT_NEAR(o.mGlobalShapes[0][1].x, 10.0f, 1e-5f);
    EXPECT_NEAR(o.mGlobalShapes[0][1].y, 2.0f, 1e-5f);
    EXPECT_NEAR(o.mGlobalShapes[0][3].x, 7.0f, 1e-5f);
    EXPECT_NEAR(o.mAABB.Min.x, 7.0f, 1e-5f);
    EXPECT_NEAR(o.mAABB.Max.y, 2.0f, 1e-5f);

    o.setLocalPosition(Vector2(0, 0));
    // A time step of zero keeps motion out of it, so the new vertex comes from the changed
    // position alone.
    o.update(0.0f);
    EXPECT_NEAR(o.mGlobalShapes[0][1].x, 0.0f, 1e-5f) << "a move rebuilds the world polygons";
}

TEST(InteractiveObjectShapes, ContainmentCountsAVertexHeightOnceAndReportsTheFirstPolygon)
{
    // A diamond: p at the height of its side vertices lies between two
    // edges meeting there; only one of them may count it.
    const InteractiveObject::Polygon diamond = {Vector2(0, -1), Vector2(1, 0), Vector2(0, 1), Vector2(-1, 0)};
    const InteractiveObject::Polygon big = {Vector2(-5, -5), Vector2(5, -5), Vector2(5, 5), Vector2(-5, 5)};
    ShapedObject o({big, diamond, {}});
    struct Case {
        Vector2 p;
        bool inDiamond;
    };
    // A point is inside the diamond while |x| + |y| is below 1: 0.5 + 0.49 = 0.99 is in and 0.5 +
    // 0.51 = 1.01 is out.
    for (const Case& c : {Case{Vector2(0, 0), true}, Case{Vector2(-0.5f, 0), true}, Case{Vector2(-2, 0), false},
                          Case{Vector2(2, 0), false}, Case{Vector2(0.5f, 0.49f), true},
                          Case{Vector2(0.5f, 0.51f), false}}) {
        EXPECT_EQ(o.shapeContains(c.p, 1), c.inDiamond) << c.p.x << " " << c.p.y;
    }
    // The odd starting value shows that the index is written on a hit, and as -1 on a miss. The
    // origin lies in both the big polygon and the diamond, so the order decides which one is
    // reported.
    int index = 7;
    EXPECT_TRUE(o.contains(Vector2(0, 0), index));
    EXPECT_EQ(index, 0) << "the first polygon in file order";
    EXPECT_FALSE(o.contains(Vector2(9, 9), index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(o.shapeContains(Vector2(0, 0), 2)) << "an empty polygon holds nothing";
}

TEST(InteractiveObjectShapes, ClosestPointBeforeOnAndPastAnEdge)
{
    ShapedObject o({kUnitSquare, {}});
    struct Case {
        Vector2 p;
        Vector2 point;
        float t;
        float distance;
    };
    // Edge 0 runs from (0, 0) to (1, 0); its left normal is (0, 1).
    for (const Case& c : {Case{Vector2(-3, 4), Vector2(0, 0), 0.0f, 5.0f},
                          Case{Vector2(0.25f, -2), Vector2(0.25f, 0), 0.25f, 2.0f},
                          Case{Vector2(4, 4), Vector2(1, 0), 1.0f, 5.0f}}) {
        Vector2 point, normal;
        float t = -1.0f;
        EXPECT_NEAR(o.getClosestPointOnEdge(c.p, 0, 0, point, normal, t), c.distance, 1e-5f);
        EXPECT_EQ(point, c.point);
        EXPECT_NEAR(t, c.t, 1e-6f);
        EXPECT_EQ(normal, Vector2(0, 1));
    }
    // Starting values of 9 show that an empty polygon still has its outputs reset. The distance of
    // 1000 means that no edge was found.
    Vector2 point(9, 9), normal(9, 9);
    int edge = 9;
    float t = 9.0f;
    EXPECT_EQ(o.getClosestPointOnShape(Vector2(0.5f, 0.5f), 1, point, normal, edge, t), 1000.0f);
    EXPECT_EQ(point, Vector2(0, 0));
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(t, 0.0f);
    // The nearest edge is the top one, 1 - 0.9 = 0.1 away. The empty second polygon does not
    // disturb the search.
    EXPECT_NEAR(o.getClosestPoint(Vector2(0.5f, 0.9f), point, normal), 0.1f, 1e-5f);
    EXPECT_EQ(normal, Vector2(0, -1)) << "edge 2 runs right to left";

    ShapedObject none({});
    EXPECT_EQ(none.getClosestPoint(Vector2(0, 0), point, normal), 1000.0f);
}

TEST(InteractiveObjectShapes, RaysStopAtTheFirstCrossing)
{
    ShapedObject o({kUnitSquare});
    float distance = 0.0f;
    Vector2 hit;
    // The ray crosses the square at x = 0 and x = 1, at distances 1 and 2 from its start, and the
    // nearer crossing is the one reported.
    EXPECT_TRUE(o.rayIntersect(Vector2(-1, 0.5f), Vector2(3, 0.5f), distance, hit));
    EXPECT_NEAR(distance, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.x, 0.0f, 1e-5f);
    EXPECT_FALSE(o.rayIntersect(Vector2(-1, 3), Vector2(3, 3), distance, hit));
    // On a miss the outputs are still set, to the full length of the ray and its end point.
    EXPECT_NEAR(distance, 4.0f, 1e-5f);
    EXPECT_EQ(hit, Vector2(3, 3));

    o.mVacuumShapeIndex = 0;
    EXPECT_FALSE(o.rayIntersect(Vector2(-1, 0.5f), Vector2(3, 0.5f), distance, hit)) << "the vacuum is not solid";
}

TEST(InteractiveObjectShapes, OverlapIgnoresThisObjectsRotation)
{
    const InteractiveObject::Polygon bar = {Vector2(0, -0.1f), Vector2(3.5f, -0.1f), Vector2(3.5f, 0.1f), Vector2(0, 0.1f)};
    // The target covers x from 3 to 4 and y from 0 to 1. Unturned, the bar at y = 0.5 ends at x =
    // 3.5, half a unit inside it.
    ShapedObject target({kUnitSquare}, Vector2(3, 0));
    // Turned a quarter, the bar would point up and miss the square; the test
    // uses its unrotated vertices, which reach into it.
    ShapedObject rotated({bar}, Vector2(0, 0.5f), 1.5707963f);
    EXPECT_TRUE(rotated.intersects(&target));
    ShapedObject far({bar}, Vector2(0, 5));
    EXPECT_FALSE(far.intersects(&target));
}

TEST(InteractiveObjectCollision, InwardParticlesBounceSoftlyAndOutwardOnesAreOnlyMoved)
{
    const TestSupport::QuietLogger quiet(Torvane::Logger::SEVERITY_FATAL);
    Rururuvo::Fluids fluids(50, Torvane::AABB(Vector2(-20, -20), Vector2(20, 20)));
    // Clockwise, so the left normals point outwards.
    const InteractiveObject::Polygon box = {Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)};
    ShapedObject o({box});
    const int water = RururuvoConstants::FT_WATER;
    auto& set = *fluids.getParticlesForFluid(water);

    // Entered through the bottom edge moving up and right: lands on it, keeps
    // its sideways speed and keeps 5 % of its speed into the surface, reversed.
    const int in = fluids.addParticle(water, 1.0f, Vector2(5, 0.5f), Vector2(4, -1.5f), 20.0f, 0.0f);
    // Starts as true so that the check below proves the call cleared it.
    bool remove = true;
    o.particleHasCollided(&fluids, Rururuvo::ParticleDescription(water, in, 0), 0, remove);
    ASSERT_GE(in, 0);
    EXPECT_FALSE(remove);
    EXPECT_EQ(set.mParticles[in].mPos, Vector2(5, 0));
    const Vector2 v = set.mParticles[in].mPos - set.mParticles[in].mOldPos;
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, -0.1f, 1e-5f);

    // The motion here is (0, -0.2), already on its way out through the bottom edge. Since only the
    // position changes, the implied step becomes (0, -0.7).
    const int out = fluids.addParticle(water, 1.0f, Vector2(5, 0.5f), Vector2(5, 0.7f), 20.0f, 0.0f);
    o.particleHasCollided(&fluids, Rururuvo::ParticleDescription(water, out, 0), 0, remove);
    EXPECT_EQ(set.mParticles[out].mPos, Vector2(5, 0));
    EXPECT_EQ(set.mParticles[out].mOldPos, Vector2(5, 0.7f)) << "the previous position is left alone";
}

} // namespace
