/*
 * Checks a ribbon particle set without a GL context: slots and ageing are read from its public
 * records, drawing from the vertices an open batch has collected. The batches are never flushed,
 * and the texture is a record with only a name and sizes. A ribbon of n trail points gives 2n + 2
 * vertices, a left and right one per point plus a repeat at each end, so the ten-point ribbons
 * here give 22.
 */
#include "Graphics/Particles/RibbonParticleSet.h"

#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::PositionTextureColorVert;
using Torvane::RibbonParticleSet;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using ParticleTest::batchVerts;
using ParticleTest::fakeTexture;

typedef RibbonParticleSet<10> Ribbons;

// The tolerance leaves room for that error on the longest offset used here: 0.2 % of 2 is 0.004,
// under 0.005.
void expectNear(const Vector2& actual, const Vector2& expected, const std::string& what)
{
    // The normal comes from the fast inverse square root: about 0.2 % off.
    EXPECT_NEAR(actual.x, expected.x, 5e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 5e-3f) << what;
}

// Passes the position as both current and previous one, so the ribbon starts at rest. The index
// starts at -1 and is filled in by the set.
int addRibbon(Ribbons& set, const Vector2& pos, float lifetime, const Vector2& size = Vector2(2, 4))
{
    int index = -1;
    EXPECT_TRUE(set.addParticle(1.0f, pos, pos, 0.0f, size, Vector2(), Vector2(), lifetime, 0.0f, 0, index));
    return index;
}

TEST(RibbonParticleSetTest, NewSetAndAdds)
{
    Ribbons set(2);
    EXPECT_EQ(set.mNumVerts, 22);
    EXPECT_EQ(set.mVertColors[5], Color(0, 0, 0, 255));
    EXPECT_EQ(set.mParticles[0].mTrailLength, 10);
    EXPECT_EQ(set.mParticles[0].mUserFlag, 1);

    // Dirties a free slot, so the check below proves that adding a particle resets the value.
    set.mParticles[1].mUserValue = 4.0f;
    EXPECT_EQ(addRibbon(set, Vector2(), 1.0f), 0);
    EXPECT_EQ(addRibbon(set, Vector2(3, 4), 1.0f), 1);
    for (const Vector2& point : set.mParticles[1].mTrail)
        EXPECT_EQ(point, Vector2(3, 4));
    EXPECT_EQ(set.mParticles[1].mUserValue, 0.0f);

    ParticleTest::LogCapture log;
    // Starts at a valid index so that the -1 written by the failed add is visible.
    int index = 0;
    EXPECT_FALSE(set.addParticle(1.0f, Vector2(), Vector2(), 0, Vector2(1, 1), Vector2(), Vector2(), 1, 0, 0, index));
    EXPECT_EQ(index, -1);
    EXPECT_NE(log.text().find("No more free particles!!!"), std::string::npos);

    // Freeing the last slot lowers the highest index, and the next add takes that slot again.
    set.removeParticle(1);
    EXPECT_EQ(set.mHighestIndex, 0u);
    EXPECT_EQ(addRibbon(set, Vector2(), 1.0f), 1);
}

TEST(RibbonParticleSetTest, UpdateAgesAndMovesWithoutSpinOrTrail)
{
    Ribbons set(2);
    set.mIntegrator.mDamping = 0.0f;
    int index = -1;
    // Mass 2, previous position one unit to the left, force (0, -8) and 0.8 s to live.
    set.addParticle(2.0f, Vector2(0, 0), Vector2(-1, 0), 0.0f, Vector2(1, 1), Vector2(), Vector2(0, -8), 0.8f,
                    15.0f, 0, index);
    Ribbons::Record& p = set.mParticles[static_cast<size_t>(index)];
    set.updateParticles(0.5f);
    // The x step repeats the last one, 0 - (-1) = 1; the y step is -8 / 2 * 0.25 = -1. Velocity is
    // that step over the time: (1, -1) / 0.5 = (2, -2).
    expectNear(p.mPos, Vector2(1, -1), "carried motion plus force / mass * dt^2");
    expectNear(p.mVel, Vector2(2, -2), "velocity");
    EXPECT_EQ(p.mAngle, 0.0f);
    // The trail stays where it was although the particle moved: this update does not write it.
    EXPECT_EQ(p.mTrail[0], Vector2(0, 0));
    EXPECT_EQ(p.mForce, Vector2());
    // Only 0.3 s were left, so a second half second ends the particle.
    set.updateParticles(0.5f);
    EXPECT_FALSE(p.mActive);
    EXPECT_EQ(set.mNumParticles, 0);
}

TEST(RibbonParticleSetTest, RibbonFollowsTheTrailWithCapsAndRepeatedEnds)
{
    Ribbons set(1);
    const int index = addRibbon(set, Vector2(), 1.0f);
    Ribbons::Record& p = set.mParticles[static_cast<size_t>(index)];
    p.mLifetime = 0.25f;  // half way through the 0.5 s fade-out
    // Points run from x 10, the newest, to x 1, the oldest, so left is +y. Point k owns vertices 1
    // + 2k and 2 + 2k.
    for (int k = 0; k < 10; ++k)
        p.mTrail[k] = Vector2(10.0f - k, 0.0f);

    SpriteBatch batch;
    batch.start();
    set.drawParticles(batch, fakeTexture(1), Color(200, 100, 50, 255), 2);
    const std::vector<PositionTextureColorVert> verts = batchVerts(batch);
    ASSERT_EQ(verts.size(), 22u);

    // Width 2 across the trail; the newest point pushed 2 ahead, the
    // oldest 2 behind.
    expectNear(verts[1].position, Vector2(12, 1), "first left");
    expectNear(verts[2].position, Vector2(12, -1), "first right");
    // Vertex 11 is the left one of point 5, at x 10 - 5 = 5.
    expectNear(verts[11].position, Vector2(5, 1), "middle left");
    expectNear(verts[19].position, Vector2(-1, 1), "last left");
    expectNear(verts[20].position, Vector2(-1, -1), "last right");
    EXPECT_EQ(verts[0].position, verts[1].position);
    EXPECT_EQ(verts[21].position, verts[20].position);
    expectNear(verts[1].uv, Vector2(1, 0), "first uv");
    // The second uv value is the point index over 9, from 0 at the newest point to 1 at the
    // oldest.
    expectNear(verts[12].uv, Vector2(0, 5.0f / 9.0f), "middle uv");
    expectNear(verts[21].uv, Vector2(0, 1), "last uv");
    // The fade of 0.25 / 0.5 scales all four channels, and 127.5 is cut to 127.
    for (const PositionTextureColorVert& v : verts)
        EXPECT_EQ(v.color, Color(100, 50, 25, 127));
}

TEST(RibbonParticleSetTest, CoincidentPointsCollapseInsteadOfGoingNaN)
{
    Ribbons set(2);
    addRibbon(set, Vector2(5, 5), 1.0f);  // every trail point at (5, 5)
    const int second = addRibbon(set, Vector2(), 1.0f);
    set.mParticles[static_cast<size_t>(second)].mTrailLength = 50;  // more than the record holds
    SpriteBatch batch;
    batch.start();
    set.drawParticles(batch, fakeTexture(1), Color::White, 0);
    const std::vector<PositionTextureColorVert> verts = batchVerts(batch);
    // 22 vertices for each ribbon: the length of 50 is cut to the ten points stored.
    ASSERT_EQ(verts.size(), 44u);
    // Points that coincide give no direction, so neither the width nor the end caps may move a
    // vertex.
    for (size_t v = 0; v < 22; ++v)
        expectNear(verts[v].position, Vector2(5, 5), "collapsed vertex " + std::to_string(v));
    for (const PositionTextureColorVert& v : verts)
        EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
}

TEST(RibbonParticleSetTest, UnlimitedParticleDrawsAsAQuad)
{
    Ribbons set(1);
    addRibbon(set, Vector2(3, 3), -1.0f, Vector2(2, 2));
    SpriteBatch batch;
    batch.start();
    set.drawParticles(batch, fakeTexture(1), Color::Red, 0);
    const std::vector<PositionTextureColorVert> verts = batchVerts(batch);
    // A negative lifetime means no ribbon and no fade: six vertices in the full colour, with the
    // first corner half the size from the centre, (3 - 1, 3 + 1).
    ASSERT_EQ(verts.size(), 6u);
    EXPECT_EQ(verts[0].color, Color::Red);
    expectNear(verts[0].position, Vector2(2, 4), "corner");
}

} // namespace
