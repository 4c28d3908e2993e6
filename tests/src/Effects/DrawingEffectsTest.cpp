/*
 * Checks the vertex builders behind the drawing effects as plain geometry, with no GL context.
 * Each test calls a builder with round numbers and compares the returned positions, colours or
 * texture coordinates with values worked out by hand. The order of the vertices is part of what is
 * checked, because the arrays are laid out as strips and the expectations go by index.
 */
#include "Effects/DrawingEffects.h"

#include <gtest/gtest.h>

#include <cmath>

using Torvane::Color;
using Torvane::Rect;
using Torvane::Vector2;

namespace {

TEST(DrawingEffectsTest, TheShockwaveGrowsFromTheCentreAndClosesUpAtTheRim)
{
    // The centre lies off the origin so that a builder that forgot to add it would fail the
    // distance checks.
    const Vector2 centre(10.0f, 20.0f);
    const struct {
        const char* name;
        float progress;
        float wobble;
        float outer;
        float inner;
    } cases[] = {
        {"start", 0.0f, 0.0f, 0.0f, 0.0f},
        // r = (100 + 20) x 0.5 = 60.
        {"half way", 0.5f, 0.0f, 60.0f, 40.0f},
        {"end", 1.0f, 0.0f, 100.0f, 100.0f},
        {"end with wobble", 1.0f, 6.0f, 100.0f, 100.0f},
    };
    for (const auto& c : cases) {
        const auto verts = Rururuvo::buildShockwaveVertices(centre, c.progress, Color(200, 100, 50, 255), 100.0f,
                                                             20.0f, 16, false, c.wobble, 5, 3.0f);
        // A ring of 16 segments has 17 outer and inner pairs, as the first angle is repeated to
        // close it: 17 x 2 = 34.
        ASSERT_EQ(verts.size(), 34u) << c.name;
        for (size_t i = 0; i < verts.size(); ++i) {
            const float expected = i % 2 == 0 ? c.outer : c.inner;
            EXPECT_NEAR(verts[i].position.distance(centre), expected, 1e-3f) << c.name << ", vertex " << i;
            EXPECT_EQ(verts[i].color, Color(200, 100, 50, 255)) << c.name << ", vertex " << i;
        }
    }
}

TEST(DrawingEffectsTest, TheShockwaveWobblesItsEdgesAndCanFadeItsInnerEdge)
{
    const Vector2 centre(0.0f, 0.0f);
    // Two wobbles around, no phase advance: +4 at angles 0 and 180, -4 at 90.
    const auto verts =
        Rururuvo::buildShockwaveVertices(centre, 0.5f, Color(255, 255, 255, 255), 100.0f, 20.0f, 4, true, 4.0f, 2, 0.0f);
    ASSERT_EQ(verts.size(), 10u);
    // The wobble height is part of the travel, so r is 62 here. The outer edge is then 66 at angle
    // 0 and 58 at 90 degrees, and the inner edge at angle 0 is 46. Each angle takes two vertices,
    // so index 2 is 90 degrees, 4 is 180 and 8 is the full turn.
    const float r = (100.0f + 20.0f + 4.0f) * 0.5f;
    EXPECT_NEAR(verts[0].position.x, r + 4.0f, 1e-3f);
    EXPECT_NEAR(verts[1].position.x, r + 4.0f - 20.0f, 1e-3f);
    EXPECT_NEAR(verts[2].position.y, r - 4.0f, 1e-3f);
    EXPECT_NEAR(verts[4].position.x, -(r + 4.0f), 1e-3f);
    EXPECT_NEAR(verts[8].position.distance(verts[0].position), 0.0f, 1e-3f) << "the ring closes";
    for (size_t i = 0; i < verts.size(); ++i)
        EXPECT_EQ(verts[i].color, i % 2 ? Color(0, 0, 0, 0) : Color(255, 255, 255, 255)) << "vertex " << i;
    // Zero segments must give an empty result and not a lone pair of vertices.
    EXPECT_TRUE(Rururuvo::buildShockwaveVertices(centre, 0.5f, Color(), 1.0f, 1.0f, 0, false, 0.0f, 0, 0.0f).empty());
}

TEST(DrawingEffectsTest, TheMiddleGradientFadesTowardsXZero)
{
    const auto verts = Rururuvo::buildMiddleGradientVertices(Vector2(40.0f, 30.0f), Vector2(20.0f, 10.0f),
                                                             Color(10, 20, 30, 200));
    // The rectangle is given by its centre and size, so it spans x 30 to 50 and y 25 to 35. The
    // pair at x 0 is fully transparent, while both real edges carry the full colour.
    const struct {
        Vector2 position;
        Color color;
    } expected[] = {
        {{30, 25}, {10, 20, 30, 200}}, {{30, 35}, {10, 20, 30, 200}}, {{0, 25}, {0, 0, 0, 0}},
        {{0, 35}, {0, 0, 0, 0}},       {{50, 25}, {10, 20, 30, 200}}, {{50, 35}, {10, 20, 30, 200}},
    };
    for (size_t i = 0; i < verts.size(); ++i) {
        EXPECT_EQ(verts[i].position, expected[i].position) << "vertex " << i;
        EXPECT_EQ(verts[i].color, expected[i].color) << "vertex " << i;
    }
}

TEST(DrawingEffectsTest, TheMaskRectangleIsAShareOfTheMasksUVExtent)
{
    // The mask texture fills 0.5 x 0.25 of its padded square.
    const Vector2 extent(0.5f, 0.25f);
    const Rect frame(0.1f, 0.2f, 0.3f, 0.4f);
    // Mask coordinates are scaled by the extent. In the second case left is 0.5 x 0.5 = 0.25 and
    // right is (0.5 + 0.5) x 0.5 = 0.5, while top is 0.5 x 0.25 = 0.125 and bottom 0.25.
    const struct {
        Rect mask;
        float left, top, right, bottom;
    } cases[] = {
        {Rect(0.0f, 0.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0.5f, 0.25f},
        {Rect(0.5f, 0.5f, 0.5f, 0.5f), 0.25f, 0.125f, 0.5f, 0.25f},
    };
    for (const auto& c : cases) {
        const auto verts = Rururuvo::buildMaskedVertices(Vector2(0.0f, 0.0f), 0.0f, Vector2(4.0f, 2.0f), frame,
                                                         extent, c.mask, Color(1, 2, 3, 4));
        EXPECT_EQ(verts[0].maskUV, Vector2(c.left, c.top));
        EXPECT_EQ(verts[2].maskUV, Vector2(c.left, c.bottom));
        EXPECT_EQ(verts[3].maskUV, Vector2(c.right, c.top));
        EXPECT_EQ(verts[4].maskUV, Vector2(c.right, c.bottom));
    }
}

TEST(DrawingEffectsTest, TheMaskedStripTurnsItsCornersWithTheFrame)
{
    const Rect frame(0.1f, 0.2f, 0.3f, 0.4f);
    // The angle is in radians, here a quarter turn. V0 starts at offset (-2, 1) in the 4 x 2
    // frame, turns to (-1, -2) and lands on (9, 8). Its texture coordinates do not turn with it.
    // The first and last vertices are doubled, which lets strips be joined by triangles of no
    // area.
    const auto verts = Rururuvo::buildMaskedVertices(Vector2(10.0f, 10.0f), 1.5707964f, Vector2(4.0f, 2.0f), frame,
                                                     Vector2(1.0f, 1.0f), Rect(0.0f, 0.0f, 1.0f, 1.0f),
                                                     Color(1, 2, 3, 4));
    // V0 V0 V1 V2 V3 V3; a quarter turn takes offset (x, y) to (-y, x).
    const struct {
        Vector2 position;
        Vector2 frameUV;
    } expected[] = {
        {{9, 8}, {0.1f, 0.2f}}, {{9, 8}, {0.1f, 0.2f}},  {{11, 8}, {0.1f, 0.6f}},
        {{9, 12}, {0.4f, 0.2f}}, {{11, 12}, {0.4f, 0.6f}}, {{11, 12}, {0.4f, 0.6f}},
    };
    for (size_t i = 0; i < verts.size(); ++i) {
        EXPECT_NEAR(verts[i].position.x, expected[i].position.x, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(verts[i].position.y, expected[i].position.y, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(verts[i].frameUV.x, expected[i].frameUV.x, 1e-6f) << "vertex " << i;
        EXPECT_NEAR(verts[i].frameUV.y, expected[i].frameUV.y, 1e-6f) << "vertex " << i;
        EXPECT_EQ(verts[i].color, Color(1, 2, 3, 4)) << "vertex " << i;
    }
}

} // namespace
