/*
 * Checks a fixed pool of fluid particles: adding and removing slots, integrating motion, and
 * writing each particle as a ten-vertex teardrop. There are two kinds of writer, one filling a
 * vertex array and one a raw byte buffer, and they differ in how they treat resting and stretched
 * particles. Both pick particles by variant and by every nth index, blend colour from density and
 * dryness, and stop at the capacity they are given. The small helpers put one particle into a set
 * and draw it, so that most tests can compare vertices directly with hand-computed points.
 */
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSetUpdateParameters.h"

#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::FluidParticle;
using Torvane::FluidParticleSet;
using Torvane::PositionTextureColorVert;
using Torvane::Vector2;
using ParticleTest::LogCapture;

// The channels rise in some places and fall in others from kA to kB, so a blend is tested in both
// directions.
const Color kA(0, 100, 200, 255);
const Color kB(200, 0, 100, 55);
const Color kC(255, 255, 255, 255);

// Takes the actual value first, with an absolute tolerance of 1e-4 for each component.
void expectNear(const Vector2& actual, const Vector2& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// Adds a resting particle of that diameter and returns its index.
int addAt(FluidParticleSet& set, const Vector2& pos, float diameter = 0.0f)
{
    int index = -1;
    EXPECT_TRUE(set.addParticle(1.0f, pos, Vector2(diameter, diameter), index));
    return index;
}

// One particle's teardrop through the fixed-size vertex-array writer.
std::vector<PositionTextureColorVert> teardrop(FluidParticleSet& set, int trailIndex, float radiusOffset,
                                               const Color& a = kA, const Color& b = kB, const Color& c = kC)
{
    std::vector<PositionTextureColorVert> verts(10);
    unsigned int count = 0;
    // Density range 1 to 3; every = 1 with multiples kept selects each index. The count of 10
    // holds only if the set contains exactly one active particle of variant 0.
    set.drawIntoVertBuffer(verts.data(), count, 10, a, b, 1.0f, 3.0f, 1, true, trailIndex, radiusOffset, c, 0);
    EXPECT_EQ(count, 10u);
    return verts;
}

// The table index each of the 10 vertices repeats: 0, 0, 1, ..., 7, 7.
int octagonEntry(int vertex)
{
    // The eight table entries become ten vertices by doubling the first and the last: vertex 2
    // maps to entry 1 and vertex 8 to entry 7.
    return vertex == 0 ? 0 : (vertex == 9 ? 7 : vertex - 1);
}

TEST(FluidParticleSetTest, AddFillsTheRecordAndKeepsDrynessAndVariant)
{
    FluidParticleSet set;
    set.initParticles(2);
    int index = -1;
    ASSERT_TRUE(set.addParticle(2.0f, Vector2(3, 4), Vector2(5, 6), Vector2(2, 2), Vector2(1, 1), Vector2(7, 8),
                                index));
    // The reference stays good across remove and add, because the pool keeps its size and the
    // freed slot is handed out again.
    FluidParticle& p = set.mParticles[static_cast<size_t>(index)];
    // Leaves recognisable values behind in the slot, so the second add has to reset them and
    // cannot pass on fresh memory alone.
    p.mDensity = p.mNearDensity = p.mFluidValue = 9.0f;
    p.mCellIndex = 12;
    p.mDryness = 0.75f;
    p.mVariant = 1;
    p.mTrail[3] = Vector2(-1, -1);
    set.removeParticle(index);

    int again = -1;
    // The shorter overload takes no old position, velocity or force: the particle starts at rest
    // with its old position equal to its position.
    ASSERT_TRUE(set.addParticle(4.0f, Vector2(1, 2), Vector2(3, 3), again));
    ASSERT_EQ(again, index);
    // The mass is stored inverted: 1 / 4.
    EXPECT_EQ(p.mInvMass, 0.25f);
    EXPECT_EQ(p.mOldPos, Vector2(1, 2));
    EXPECT_EQ(p.mVel, Vector2());
    EXPECT_EQ(p.mForce, Vector2());
    EXPECT_EQ(p.mLifetime, -1.0f);
    EXPECT_EQ(p.mDensity, 0.0f);
    EXPECT_EQ(p.mNearDensity, 0.0f);
    EXPECT_EQ(p.mFluidValue, 0.0f);
    EXPECT_EQ(p.mCellIndex, 0);
    // The whole trail starts at the particle, which gives a new particle no tail to stretch
    // toward.
    for (const Vector2& point : p.mTrail)
        EXPECT_EQ(point, Vector2(1, 2));
    EXPECT_TRUE(p.mActive);
    EXPECT_TRUE(p.mUseGravity);
    // The owner sets these after the add.
    EXPECT_EQ(p.mDryness, 0.75f);
    EXPECT_EQ(p.mVariant, 1);
}

TEST(FluidParticleSetTest, PoolIsReusedLastFreedFirstAndRefusesWhenFull)
{
    FluidParticleSet set;
    set.initParticles(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(addAt(set, Vector2()), i);

    LogCapture log;
    // A value that no slot has; a refused add must overwrite it with -1.
    int index = 42;
    EXPECT_FALSE(set.addParticle(1.0f, Vector2(), Vector2(1, 1), index));
    EXPECT_EQ(index, -1);
    EXPECT_NE(log.text().find("No more free particles!!!"), std::string::npos);
    EXPECT_EQ(set.mNumParticles, 3);
    EXPECT_EQ(set.mHighestIndex, 2u);

    // Freed slots are stacked: 0 goes back first and 1 last, so 1 comes out first.
    set.removeParticle(0);
    set.removeParticle(1);
    EXPECT_EQ(addAt(set, Vector2()), 1);
    EXPECT_EQ(addAt(set, Vector2()), 0);
}

TEST(FluidParticleSetTest, RemovingTheTopSlotLowersTheHighestIndex)
{
    struct Case {
        const char* name;
        std::vector<int> active;
        int removed;
        unsigned int highest;
    };
    // Removing the top slot searches downward for the next active one but stops at index 1. With 5
    // removed from {1, 3, 5} it finds 3; if 1 to 4 are free the result is 0, whether or not slot 0
    // is in use.
    const Case cases[] = {
        {"next active below", {1, 3, 5}, 5, 3u},
        {"none active in 1..i-1", {0, 5}, 5, 0u},
        {"index 0 is never examined", {5}, 5, 0u},
        {"a lower slot leaves it", {1, 3, 5}, 3, 5u},
    };
    for (const Case& c : cases) {
        FluidParticleSet set;
        set.initParticles(6);
        for (int i = 0; i < 6; ++i)
            addAt(set, Vector2());
        // Frees the slots the case does not list, but spares the one whose removal is being
        // tested.
        for (int i = 0; i < 6; ++i)
            if (std::find(c.active.begin(), c.active.end(), i) == c.active.end() && i != c.removed)
                set.removeParticle(i);
        // Fixes the starting value, so the result comes from the removal below alone.
        set.mHighestIndex = 5;
        set.removeParticle(c.removed);
        EXPECT_EQ(set.mHighestIndex, c.highest) << c.name;
    }
}

TEST(FluidParticleSetTest, BadUseIsRefusedWithoutTouchingMemory)
{
    // No initParticles call here: updating and drawing a set without a pool must do nothing.
    FluidParticleSet empty;
    empty.updateParticles(0.1f);
    unsigned int count = 0;
    PositionTextureColorVert vert;
    empty.drawIntoVertBuffer(&vert, count, 1, kA, kB, 0, 1, 1, true, 0, 0, kC, 0);
    EXPECT_EQ(count, 0u);

    FluidParticleSet set;
    set.initParticles(2);
    addAt(set, Vector2());
    LogCapture log;
    // A second initParticles is refused, so the pool keeps its two slots and its one particle.
    set.initParticles(5);
    // One index below the range and one just past it; neither may change the particle count.
    set.removeParticle(-1);
    set.removeParticle(2);
    EXPECT_EQ(set.mParticles.size(), 2u);
    EXPECT_EQ(set.mNumParticles, 1);
    // A step of 0 would mean a remainder by zero, so it is refused and logged; the negative step
    // below writes nothing either.
    set.drawIntoVertBuffer(nullptr, count, 0, kA, kB, 0, 1, 0, true, 0, 0, kC, 0);
    unsigned char bytes[400];
    EXPECT_EQ(set.writeIntoBuffer(bytes, sizeof(bytes), kA, kB, 0, 1, -4, false, 0, kC, 0), 0u);
    const std::string text = log.text();
    EXPECT_NE(text.find("already holds"), std::string::npos);
    EXPECT_NE(text.find("no particle -1"), std::string::npos);
    EXPECT_NE(text.find("every = 0"), std::string::npos);
}

TEST(FluidParticleSetTest, UpdateIntegratesForceOverMassAndLeavesTheOwnersFields)
{
    FluidParticleSet set;
    set.initParticles(2);
    // Without damping the carried motion is kept in full and the expected numbers stay simple.
    set.mIntegrator.mDamping = 0.0f;
    int index = -1;
    // The motion comes from the two positions: (0, 0) now and (-1, 0) before means (1, 0) per
    // step. The force (0, -40) over mass 2 gives an acceleration of (0, -20).
    set.addParticle(2.0f, Vector2(0, 0), Vector2(-1, 0), Vector2(1, 1), Vector2(), Vector2(0, -40), index);
    FluidParticle& p = set.mParticles[static_cast<size_t>(index)];
    p.mLifetime = 3.0f;
    p.mTrail[0] = Vector2(9, 9);

    int calls = 0;
    void* seen = nullptr;
    // Holds pointers to the test's locals, so what a callback records can be read after the
    // update.
    struct Recorder {
        int* calls;
        void** seen;
        void onUpdate(void* data)
        {
            ++*calls;
            *seen = static_cast<Torvane::ParticleSetUpdateParameters*>(data)->mParticleSet;
        }
    } recorder{&calls, &seen};
    set.mUpdateCallback = Torvane::static_pointer_cast<Torvane::Callback>(
        Torvane::SharedPtr<Torvane::MemberCallback<Recorder>>(
            new Torvane::MemberCallback<Recorder>(&recorder, &Recorder::onUpdate)));

    set.updateParticles(0.5f);
    // Carried motion (1, 0) plus (force / mass) * dt^2 = (0, -20) * 0.25.
    expectNear(p.mPos, Vector2(1, -5), "position");
    expectNear(p.mOldPos, Vector2(0, 0), "old position");
    // The velocity is derived from the step: (1, -5) moved in 0.5 gives (2, -10).
    expectNear(p.mVel, Vector2(2, -10), "velocity");
    EXPECT_EQ(p.mForce, Vector2());
    EXPECT_EQ(p.mLifetime, 3.0f);
    EXPECT_EQ(p.mTrail[0], Vector2(9, 9));
    EXPECT_EQ(calls, 1);
    // The callback's untyped argument points to update parameters that name the set being updated.
    EXPECT_EQ(seen, &set);

    set.updateParticles(0.5f);
    // The last step, (1, -5), is repeated. A force left uncleared would add another -5 and end at
    // y = -15.
    expectNear(p.mPos, Vector2(2, -10), "second step keeps the motion, force cleared");
}

TEST(FluidParticleSetTest, RestingParticleIsAnOctagonWithRepeatedEnds)
{
    FluidParticleSet set;
    set.initParticles(1);
    const Vector2 pos(10, 20);
    addAt(set, pos, 4.0f);

    // Vertex array: radius r + e, the octagon turned as for a tail along +x.
    const std::vector<PositionTextureColorVert> verts = teardrop(set, 3, 0.5f);
    for (int v = 0; v < 10; ++v) {
        const int j = octagonEntry(v);
        // (o.y, -o.x) is a quarter turn clockwise: the table's upward direction becomes +x. The
        // radius is half the diameter plus the offset, 2 + 0.5.
        const Vector2& o = FluidParticleSet::mTeardropOffsets[j];
        expectNear(verts[v].position, pos + Vector2(o.y, -o.x) * 2.5f, "array vertex " + std::to_string(v));
        expectNear(verts[v].uv, FluidParticleSet::mTeardropUVs[j], "uv " + std::to_string(v));
        EXPECT_EQ(verts[v].color, kA) << v;
    }

    // Mapped buffer: radius r, upright.
    unsigned char bytes[200];
    ASSERT_EQ(set.writeIntoBuffer(bytes, sizeof(bytes), kA, kB, 1, 3, 1, true, 3, kC, 0), 200u);
    PositionTextureColorVert raw[10];
    // Copied out instead of cast, since a byte array is not guaranteed to be aligned for floats.
    std::memcpy(raw, bytes, sizeof(raw));
    for (int v = 0; v < 10; ++v) {
        const int j = octagonEntry(v);
        // This writer takes no radius offset and does not turn the table, so the octagon stands
        // upright with radius 2.
        expectNear(raw[v].position, pos + FluidParticleSet::mTeardropOffsets[j] * 2.0f,
                   "buffer vertex " + std::to_string(v));
        expectNear(raw[v].uv, FluidParticleSet::mTeardropUVs[j], "buffer uv " + std::to_string(v));
        EXPECT_EQ(raw[v].color, kA) << v;
    }
}

TEST(FluidParticleSetTest, TeardropStretchesTowardTheTrail)
{
    // r = 2, e = 0.5: head radius 2.5; a tail three radii away gives the full
    // stretch (middle 1.5, tail 1.1), half of that distance half the stretch.
    struct Case {
        const char* name;
        Vector2 tail;
        float midRadius;
        float tailRadius;
    };
    // The stretch grows with the tail distance up to 3 * r = 6. Full stretch takes 1.0 off the
    // middle radius and 1.4 off the tail radius; at distance 3 half of each is taken, 2.5 - 0.5 =
    // 2.0 and 2.5 - 0.7 = 1.8.
    const Case cases[] = {
        {"full stretch along +x", Vector2(6, 0), 1.5f, 1.1f},
        {"full stretch along -y", Vector2(0, -6), 1.5f, 1.1f},
        {"beyond three radii is still full", Vector2(-9, 12), 1.5f, 1.1f},
        {"half stretch", Vector2(0, 3), 2.0f, 1.8f},
    };
    for (const Case& c : cases) {
        FluidParticleSet set;
        set.initParticles(1);
        const int index = addAt(set, Vector2(0, 0), 4.0f);
        FluidParticle& p = set.mParticles[static_cast<size_t>(index)];
        // For trail index 4 the tail is entry 4 and the middle entry 2, half the index; the other
        // entries are not read for the shape.
        p.mTrail[4] = c.tail;
        p.mTrail[2] = c.tail * 0.5f;
        const std::vector<PositionTextureColorVert> verts = teardrop(set, 4, 0.5f);

        // Points from the head to the tail. Vertex 1 lies beyond the tail, 2 and 3 around the
        // middle, 4 beside the head and 8 on the side facing away from the tail.
        const Vector2 u = c.tail.normalised();
        const Vector2 left(-u.y, u.x);
        expectNear(verts[1].position, c.tail + u * c.tailRadius, std::string(c.name) + ": tail point");
        expectNear(verts[0].position, verts[1].position, std::string(c.name) + ": repeated first");
        EXPECT_NEAR((verts[2].position - p.mTrail[2]).length(), c.midRadius, 1e-4f) << c.name;
        EXPECT_NEAR((verts[3].position - p.mTrail[2]).length(), c.midRadius, 1e-4f) << c.name;
        expectNear(verts[4].position, left * 2.5f, std::string(c.name) + ": head side");
        expectNear(verts[8].position, u * -2.5f, std::string(c.name) + ": head front");
        expectNear(verts[9].position, verts[8].position, std::string(c.name) + ": repeated last");
    }
}

TEST(FluidParticleSetTest, MappedBufferTeardropNeedsATailPastTheThreshold)
{
    struct Case {
        const char* name;
        bool ranged;
        float radius;      // ranged writers: minRadius = maxRadius
        float tailDistance;
        bool stretched;
    };
    // Diameter 4 throughout: the fixed writer's threshold is 0.35 * 4, the
    // ranged writer's 0.35 * its own radius.
    const Case cases[] = {
        {"fixed, inside 1.4", false, 2.0f, 1.3f, false},
        {"fixed, past 1.4", false, 2.0f, 1.5f, true},
        {"ranged radius 1, past 0.35", true, 1.0f, 0.5f, true},
        {"ranged radius 3, inside 1.05", true, 3.0f, 1.0f, false},
    };
    // The tail is placed on +x at a chosen distance, just inside or past the threshold. The last
    // two rows show that the ranged writer goes by its own radius: 0.5 passes for radius 1, while
    // 1.0 does not for radius 3.
    for (const Case& c : cases) {
        FluidParticleSet set;
        set.initParticles(1);
        const Vector2 pos(5, 5);
        const int index = addAt(set, pos, 4.0f);
        set.mParticles[static_cast<size_t>(index)].mTrail[6] = pos + Vector2(c.tailDistance, 0);
        unsigned char bytes[200];
        const unsigned int written =
            c.ranged ? set.writeIntoBuffer(bytes, 200, kA, kB, 1, 3, c.radius, c.radius, 1, true, 6, kC, 0)
                     : set.writeIntoBuffer(bytes, 200, kA, kB, 1, 3, 1, true, 6, kC, 0);
        ASSERT_EQ(written, 200u) << c.name;
        PositionTextureColorVert raw[10];
        std::memcpy(raw, bytes, sizeof(raw));
        const float r = c.radius;
        if (c.stretched) {
            const Vector2 tail = pos + Vector2(c.tailDistance, 0);
            // Once past the threshold the tail radius is 0.3 * r at any of these short distances;
            // there is no gradual stretch as in the vertex-array writer.
            expectNear(raw[1].position, tail + Vector2(0.3f * r, 0), std::string(c.name) + ": tail point");
            expectNear(raw[8].position, pos - Vector2(r, 0), std::string(c.name) + ": head front");
        } else {
            // Inside the threshold the tail is ignored and the particle is drawn as the upright
            // octagon.
            expectNear(raw[1].position, pos + Vector2(0, r), std::string(c.name) + ": upright top");
            expectNear(raw[8].position, pos - Vector2(0, r), std::string(c.name) + ": upright bottom");
        }
    }
}

TEST(FluidParticleSetTest, ColourBlendsByDensityThenDryness)
{
    struct Case {
        const char* name;
        Color a, b;
        float density;
        float dryness;
        Color expected;
    };
    // Black and white expose the rounding. At density 1.5 the blend is 0.25 and the change 63.75
    // is cut to 63 before it is added: 0 + 63 = 63 going up, 255 - 63 = 192 going down. Dryness
    // then moves the result toward C, limited to 0..1: half way from kA gives 0 + 127, 100 + 77
    // and 200 + 27.
    const Color black(0, 0, 0, 0), white(255, 255, 255, 255);
    // Density range 1..3.
    const Case cases[] = {
        {"below the range", kA, kB, 0.5f, 0.0f, kA},
        {"at the minimum", kA, kB, 1.0f, 0.0f, kA},
        {"at the maximum", kA, kB, 3.0f, 0.0f, kB},
        {"above the range", kA, kB, 5.0f, 0.0f, kB},
        {"midway", kA, kB, 2.0f, 0.0f, Color(100, 50, 150, 155)},
        {"truncated upward", black, white, 1.5f, 0.0f, Color(63, 63, 63, 63)},
        {"truncated toward zero downward", white, black, 1.5f, 0.0f, Color(192, 192, 192, 192)},
        {"dryness half toward C", kA, kB, 0.0f, 0.5f, Color(127, 177, 227, 255)},
        {"dryness above 1 is C", kA, kB, 2.0f, 2.0f, kC},
        {"negative dryness is ignored", kA, kB, 0.0f, -1.0f, kA},
    };
    for (const Case& c : cases) {
        FluidParticleSet set;
        set.initParticles(1);
        const int index = addAt(set, Vector2(), 2.0f);
        set.mParticles[static_cast<size_t>(index)].mDensity = c.density;
        set.mParticles[static_cast<size_t>(index)].mDryness = c.dryness;
        const std::vector<PositionTextureColorVert> verts = teardrop(set, 0, 0.0f, c.a, c.b, kC);
        // The colour belongs to the particle, so its ten vertices must agree.
        for (const PositionTextureColorVert& v : verts)
            EXPECT_EQ(v.color, c.expected) << c.name;
    }

    // An empty density range splits at its value instead of dividing by zero.
    FluidParticleSet set;
    set.initParticles(2);
    // With both limits at 1.0, a density of 1.0 still takes colour A and 1.1 takes B.
    set.mParticles[static_cast<size_t>(addAt(set, Vector2(), 2.0f))].mDensity = 1.0f;
    set.mParticles[static_cast<size_t>(addAt(set, Vector2(), 2.0f))].mDensity = 1.1f;
    PositionTextureColorVert verts[20];
    unsigned int count = 0;
    // Draws nothing: every index is a multiple of 1 and multiples are left out. The next call
    // keeps them and writes both particles, slot 1 starting at vertex 10.
    set.drawIntoVertBuffer(verts, count, 20, kA, kB, 1.0f, 1.0f, 1, false, 0, 0, kC, 0);
    set.drawIntoVertBuffer(verts, count, 20, kA, kB, 1.0f, 1.0f, 1, true, 0, 0, kC, 0);
    ASSERT_EQ(count, 20u);
    EXPECT_EQ(verts[0].color, kA);
    EXPECT_EQ(verts[10].color, kB);
}

TEST(FluidParticleSetTest, RangedRadiusFollowsTheDensityBlend)
{
    FluidParticleSet set;
    set.initParticles(1);
    // The diameter of 100 is deliberately far off: this overload takes its radius from the given
    // range, so the diameter must not show.
    const int index = addAt(set, Vector2(0, 0), 100.0f);
    set.mParticles[static_cast<size_t>(index)].mDensity = 2.0f;
    PositionTextureColorVert verts[10];
    unsigned int count = 0;
    // Density 2 is half way through 1..3, which gives half way through the radius range 1..3, that
    // is 2, plus the offset 0.25. The particle sits at the origin, so a vertex's length is its
    // radius.
    set.drawIntoVertBuffer(verts, count, 10, kA, kB, 1.0f, 3.0f, 1.0f, 3.0f, 1, true, 0, 0.25f, kC, 0);
    ASSERT_EQ(count, 10u);
    for (const PositionTextureColorVert& v : verts)
        EXPECT_NEAR(v.position.length(), 2.25f, 1e-4f);
}

TEST(FluidParticleSetTest, DrawCallsPickParticlesByVariantAndEveryNth)
{
    // Diameter 0 collapses each teardrop onto its points, so the head vertex
    // tells which particle was written.
    FluidParticleSet set;
    set.initParticles(12);
    for (int i = 0; i < 10; ++i)
        addAt(set, Vector2(static_cast<float>(i), 0));
    // Slots were handed out in order, so index and x position agree. One particle of another
    // variant and one free slot both have to be skipped.
    set.mParticles[6].mVariant = 1;
    set.removeParticle(2);

    auto written = [&set](int every, bool keepMultiples, int variant) {
        std::vector<PositionTextureColorVert> verts(120);
        unsigned int count = 0;
        set.drawIntoVertBuffer(verts.data(), count, 120, kA, kB, 0, 1, every, keepMultiples, 0, 0, kC, variant);
        std::vector<int> heads;
        // Each particle takes ten vertices; the fifth of them lies at the head, whose x is the
        // particle's index.
        for (unsigned int v = 0; v < count; v += 10)
            heads.push_back(static_cast<int>(verts[v + 4].position.x));
        return heads;
    };
    // The same step with multiples left out and then kept splits the variant between two calls
    // without overlap: index 2 is free and 6 has variant 1, so neither list holds them.
    EXPECT_EQ(written(4, false, 0), (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_EQ(written(4, true, 0), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(written(4, false, 1), (std::vector<int>{6}));
    EXPECT_EQ(written(1, true, 0), (std::vector<int>{0, 1, 3, 4, 5, 7, 8, 9}));
    // Each index is a multiple of 1, so leaving multiples out leaves nothing.
    EXPECT_TRUE(written(1, false, 0).empty());
}

TEST(FluidParticleSetTest, TrailIndexIsClampedAndHalvedForTheMiddle)
{
    struct Case {
        int trailIndex;
        int tail;
        int mid;
    };
    // The index is limited to 0..7 first and then halved as an integer: 12 becomes 7 with middle
    // 3, and 5 has middle 2.
    const Case cases[] = {{-3, 0, 0}, {0, 0, 0}, {5, 5, 2}, {7, 7, 3}, {12, 7, 3}};
    for (const Case& c : cases) {
        FluidParticleSet set;
        set.initParticles(1);
        const int index = addAt(set, Vector2(0, 0));
        FluidParticle& p = set.mParticles[static_cast<size_t>(index)];
        // Gives each trail entry its own x from 10 to 80. With diameter 0 the vertices fall
        // exactly on these points and show which entry was read.
        for (int k = 0; k < 8; ++k)
            p.mTrail[k] = Vector2(static_cast<float>(10 * (k + 1)), 0);
        const std::vector<PositionTextureColorVert> verts = teardrop(set, c.trailIndex, 0.0f);
        EXPECT_EQ(verts[1].position, p.mTrail[c.tail]) << "tail, trailIndex " << c.trailIndex;
        EXPECT_EQ(verts[2].position, p.mTrail[c.mid]) << "middle, trailIndex " << c.trailIndex;
    }
}

TEST(FluidParticleSetTest, WritersStopAtTheirCapacity)
{
    FluidParticleSet set;
    set.initParticles(3);
    for (int i = 0; i < 3; ++i)
        addAt(set, Vector2(static_cast<float>(i), 0), 2.0f);
    // A position that no particle produces, so any write past the limit can be seen.
    const Vector2 sentinel(-777, -777);

    {
        std::vector<PositionTextureColorVert> verts(30);
        for (PositionTextureColorVert& v : verts)
            v.position = sentinel;
        // The capacity counts from the start of the array, including the 5 vertices already there:
        // two teardrops reach 25, and a third would need 35. Only whole teardrops are written.
        unsigned int count = 5;
        LogCapture log;
        set.drawIntoVertBuffer(verts.data(), count, 25, kA, kB, 0, 1, 1, true, 0, 0, kC, 0);
        EXPECT_EQ(count, 25u);
        for (size_t v = 25; v < 30; ++v)
            EXPECT_EQ(verts[v].position, sentinel) << v;
        EXPECT_NE(log.text().find("too small"), std::string::npos);

        // A count already past the capacity must stay as it is; an unsigned 20 - 30 would wrap
        // round to a huge amount of free room.
        unsigned int full = 30;
        LogCapture again;
        set.drawIntoVertBuffer(verts.data(), full, 20, kA, kB, 0, 1, 1, true, 0, 0, kC, 0);
        EXPECT_EQ(full, 30u);
    }
    {
        // Odd start: the mapped buffer need not be aligned for the floats.
        std::vector<unsigned char> storage(1 + 600, 0xAB);
        LogCapture log;
        // At 200 bytes each, two particles fill 400 of the 450 bytes and the third is left out.
        const unsigned int written =
            set.writeIntoBuffer(storage.data() + 1, 450, kA, kB, 0, 1, 1, true, 0, kC, 0);
        EXPECT_EQ(written, 400u);
        // The output begins at byte 1, so bytes 1 to 400 are written and everything from 401 on
        // must keep its fill value.
        for (size_t b = 401; b < storage.size(); ++b)
            ASSERT_EQ(storage[b], 0xAB) << b;
        EXPECT_NE(log.text().find("too small"), std::string::npos);
    }
}

} // namespace
