/*
 * Exercises a strand of seaweed as a chain of particles, without drawing it. Particle 0 is the
 * base, held on the anchor, and the highest index is the tip. The tests reach into the particles
 * directly to check how the strand moves over time, how a finger shifts it, how it is turned into
 * a textured strip, and what it does when it is unbuilt or built twice.
 */
#include "Effects/SeaweedStrand.h"

#include "Math/ScreenCoord.h"

#include <gtest/gtest.h>

using Rururuvo::SeaweedStrand;
using Torvane::Particle;
using Torvane::Vector2;

namespace {

class SeaweedStrandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screen scale is global, so it is pinned to one for exact coordinates and restored
        // afterwards.
        mSavedResConvert = Torvane::ScreenCoord::sResConvert;
        Torvane::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
    }
    void TearDown() override { Torvane::ScreenCoord::sResConvert = mSavedResConvert; }

    static Particle& particle(SeaweedStrand& strand, int i)
    {
        return strand.mParticles.mParticles[static_cast<size_t>(i)];
    }

private:
    Vector2 mSavedResConvert;
};

TEST_F(SeaweedStrandTest, TheBaseStaysOnTheAnchorWhileTheStrandSwaysAndIsPushed)
{
    SeaweedStrand strand;
    strand.init(10.0f, 50.0f, 5, Vector2(100.0f, 200.0f), 4.0f, 0.3f);
    // Five segments of 10 put the tip 50 above the anchor, and with y pointing down that is 200 -
    // 50 = 150.
    EXPECT_EQ(particle(strand, 5).mPos, Vector2(100.0f, 150.0f)) << "the strand grows upwards on screen";
    float leftmost = 100.0f;
    float rightmost = 100.0f;
    for (int frame = 0; frame < 240; ++frame) {
        // A 40 pixel drag to the right every 20 frames, 12 in all. The finger ends 5 from the
        // base, well within reach, so the base must stay put by rule and not by distance.
        if (frame % 20 == 0)
            strand.handleTouchMoved(Vector2(100.0f, 195.0f), Vector2(60.0f, 195.0f), 1.0f);
        strand.update(1.0f / 60.0f);
        EXPECT_EQ(particle(strand, 0).mPos, Vector2(100.0f, 200.0f)) << "frame " << frame;
        // The old position counts too, because a particle's motion comes from the difference
        // between the two. A base with a shifted old position would drift off on the next step.
        EXPECT_EQ(particle(strand, 0).mOldPos, Vector2(100.0f, 200.0f)) << "frame " << frame;
        leftmost = std::min(leftmost, particle(strand, 5).mPos.x);
        rightmost = std::max(rightmost, particle(strand, 5).mPos.x);
    }
    const Particle& tip = particle(strand, 5);
    EXPECT_LT(tip.mPos.y, 200.0f) << "the tip stands above the anchor";
    // The rest length is 50, so the limit leaves 10 for stretch in the segments.
    EXPECT_LT(tip.mPos.distance(Vector2(100.0f, 200.0f)), 60.0f) << "the segments hold the strand together";
    EXPECT_LT(leftmost, rightmost - 1.0f) << "the tip sways";
}

TEST_F(SeaweedStrandTest, AFingerPushesParticlesWithinTwoSegmentsMoreTowardsTheTip)
{
    // Segments of 10: the reach is 20. The finger moves (4, 2) at strength 0.5.
    const struct {
        const char* name;
        int particle;
        float distance;
        // Falls off linearly with distance over the reach, but not below 0.3 while inside it. At
        // 10 it is 1 - 10 / 20 = 0.5; at 19 the line would give 0.05, so the floor applies; past
        // 20 there is no push at all.
        float falloff;
    } cases[] = {
        {"tip, finger on it", 5, 0.0f, 1.0f},
        {"tip, half the reach", 5, 10.0f, 0.5f},
        {"tip, near the limit", 5, 19.0f, 0.3f},
        {"first, finger on it", 1, 0.0f, 1.0f},
        {"tip, beyond the reach", 5, 20.5f, 0.0f},
    };
    for (const auto& c : cases) {
        SeaweedStrand strand;
        strand.init(10.0f, 50.0f, 5, Vector2(100.0f, 200.0f), 4.0f, 0.0f);
        // The finger lies to the side, so only this particle can be within reach.
        const Vector2 finger = particle(strand, c.particle).mPos + Vector2(c.distance, 0.0f);
        const Vector2 before = particle(strand, c.particle).mOldPos;
        strand.handleTouchMoved(finger, finger - Vector2(8.0f, 4.0f), 0.5f);
        // The weight grows along the strand: 0.032 for particle 1 and 0.12 for the tip. With the
        // finger on the tip, the push in x is 4 x 0.12 = 0.48.
        const float weight = 0.01f + 0.11f * static_cast<float>(c.particle) / 5.0f;
        // A push moves the old position backwards and leaves the current one alone, so the
        // difference is taken as before minus after to point along the finger's movement.
        const Vector2 push = before - particle(strand, c.particle).mOldPos;
        EXPECT_NEAR(push.x, 4.0f * weight * c.falloff, 1e-5f) << c.name;
        EXPECT_NEAR(push.y, 2.0f * weight * c.falloff, 1e-5f) << c.name;
        EXPECT_EQ(particle(strand, 0).mOldPos, Vector2(100.0f, 200.0f)) << c.name << ": the base is never pushed";
    }
}

TEST_F(SeaweedStrandTest, TheStripRunsFromTheBaseToTheTipOverTheTexture)
{
    SeaweedStrand strand;
    strand.init(10.0f, 20.0f, 2, Vector2(50.0f, 60.0f), 4.0f, 0.0f);
    // Two segments have three particles with two vertices each, plus the doubled first and last
    // vertex: 3 x 2 + 2 = 8.
    ASSERT_EQ(strand.getVertexCount(), 8);
    Torvane::PositionTextureColorVert verts[8];
    Rururuvo::writeStrandStrip(strand.mParticles, 2, 10.0f, Torvane::Rect(0.25f, 0.5f, 0.5f, 0.5f), verts);

    // left0 left0 right0 left1 right1 left2 right2 right2, half the width to each side.
    const struct {
        // The side called left lies at the greater x, 50 + 5 = 55. The base takes the bottom of
        // the texture rectangle, v = 0.5 + 0.5 = 1, and the tip its top at 0.5.
        Vector2 position;
        Vector2 uv;
    } expected[] = {
        {{55, 60}, {0.25f, 1.0f}},  {{55, 60}, {0.25f, 1.0f}},  {{45, 60}, {0.75f, 1.0f}},
        {{55, 50}, {0.25f, 0.75f}}, {{45, 50}, {0.75f, 0.75f}}, {{55, 40}, {0.25f, 0.5f}},
        {{45, 40}, {0.75f, 0.5f}},  {{45, 40}, {0.75f, 0.5f}},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(verts[i].position, expected[i].position) << "vertex " << i;
        EXPECT_EQ(verts[i].uv, expected[i].uv) << "vertex " << i;
        EXPECT_EQ(verts[i].color, Torvane::Color(255, 255, 255, 255)) << "vertex " << i;
    }
}

TEST_F(SeaweedStrandTest, AnUnbuiltOrRebuiltStrandKeepsItsChain)
{
    SeaweedStrand unbuilt;
    // Every call must cope with an empty chain. The fixture sets up no GL context, so draw has to
    // return without having anything to draw.
    unbuilt.update(1.0f / 60.0f);
    unbuilt.handleTouchMoved(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), 1.0f);
    unbuilt.draw(nullptr);
    EXPECT_EQ(unbuilt.getVertexCount(), 0);

    SeaweedStrand strand;
    strand.init(10.0f, 50.0f, 5, Vector2(100.0f, 200.0f), 4.0f, 0.0f);
    // A second init is ignored: the five segments of the first call remain, with 6 particles, 6 x
    // 2 + 2 = 14 vertices and the first anchor.
    strand.init(10.0f, 20.0f, 2, Vector2(0.0f, 0.0f), 4.0f, 0.0f);
    EXPECT_EQ(strand.getVertexCount(), 14);
    EXPECT_EQ(strand.mParticles.mNumParticles, 6);
    EXPECT_EQ(strand.mAnchor, Vector2(100.0f, 200.0f));
}

} // namespace
