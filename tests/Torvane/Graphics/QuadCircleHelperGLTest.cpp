/*
 * Draws single quads and circle segments into a 64 x 64 target and reads pixels back to pin down
 * placement, rotation, texture mapping and sweep. The fixture resets the GL state and sets a
 * projection in which one unit is one pixel, so expected positions can be worked out by hand. A
 * test calls a static helper, then passes probes, each a position with its expected colour, to the
 * fixture for comparison. Drawings add up in the target, so tests clear it where old pixels would
 * disturb a probe.
 */
#include "Graphics/CircleHelper.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

using Torvane::CircleHelper;
using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::QuadHelper;
using Torvane::Rect;
using Torvane::Vector2;
using TestSupport::Pixel;

const Pixel kEmpty = {0, 0, 0, 0};
const Pixel kRed = {255, 0, 0, 255};

struct Probe {
    int x, y;
    Pixel expected;
};

// A 64 x 64 target under the screen projection: origin top-left, y down.
class HelperTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        GraphicsGL::resetState();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, 64, 64, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Source replaces destination, so pixels show exactly what was drawn.
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ZERO);
    }
    void TearDown() override { TestSupport::restoreDefaultGLState(); }

    void expectPixels(const std::vector<Probe>& probes, const char* what)
    {
        for (const Probe& p : probes)
            EXPECT_EQ(gl().pixel(p.x, p.y), p.expected) << what << " at " << p.x << "," << p.y;
    }

    void clear()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(HelperTest, ColouredQuadIsPlacedScaledAndRotatedInDegrees)
{
    // Centre (32, 32) and size (32, 16) cover x 16 to 48 and y 24 to 40, so (17, 25) and (47, 39)
    // sit just inside two opposite corners.
    QuadHelper::drawQuadColored(Vector2(32, 32), 0.0f, Vector2(32, 16), Color::Red);
    expectPixels({{32, 32, kRed}, {17, 25, kRed}, {47, 39, kRed}, {12, 32, kEmpty}, {32, 20, kEmpty}}, "upright");

    // The upright quad covers (20, 32) and (44, 32), which must be empty after the turn, so its
    // pixels have to go first.
    clear();
    QuadHelper::drawQuadColored(Vector2(32, 32), 90.0f, Vector2(32, 16), Color::Red);
    expectPixels({{32, 20, kRed}, {32, 44, kRed}, {20, 32, kEmpty}, {44, 32, kEmpty}}, "quarter turn");

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[0], 1.0f);
    EXPECT_EQ(modelview[12], 0.0f) << "the model-view matrix is left as found";
}

TEST_F(HelperTest, TexturedQuadMapsTheRectangleOntoTheQuad)
{
    // Texel rows in upload order: row 0 white, blue; row 1 green, black.
    const uint8_t checker[] = {255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GraphicsGL::clearTextureBindings();
    GraphicsGL::bindTexture(texture);
    // The default minifying filter needs mipmaps, and this texture has one level; nearest sampling
    // also keeps the four colours unmixed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checker);

    QuadHelper::drawQuad(texture, Vector2(32, 32), 0.0f, Vector2(64, 64), Rect(0, 0, 1, 1), Color::White);
    // The vertex (-0.5, -0.5), top-left here, takes the rectangle's bottom (y + h).
    const Pixel white = {255, 255, 255, 255}, blue = {0, 0, 255, 255}, green = {0, 255, 0, 255},
                black = {0, 0, 0, 255};
    expectPixels({{10, 10, green}, {54, 10, black}, {10, 54, white}, {54, 54, blue}}, "whole texture");
    EXPECT_EQ(QuadHelper::mCustomTexCoords[0], Vector2(0, 1));

    QuadHelper::drawQuad(texture, Vector2(32, 32), 0.0f, Vector2(64, 64), Rect(0.5f, 0.0f, 0.5f, 0.5f),
                         Color::White);
    // u runs from 0.5 to 1 and v from 0 to 0.5, which is the second texel of row 0. The quad
    // covers the whole target, so no clear is needed.
    expectPixels({{10, 10, blue}, {54, 54, blue}}, "one texel");

    QuadHelper::drawQuad(texture, Vector2(32, 32), 0.0f, Vector2(64, 64), Rect(0.25f, 0.5f, 0.25f, 0.5f),
                         Color::White);
    // Vertex 0 takes (x, y + h) = (0.25, 0.5 + 0.5) and vertex 3 takes (x + w, y) = (0.25 + 0.25,
    // 0.5).
    EXPECT_EQ(QuadHelper::mCustomTexCoords[0], Vector2(0.25f, 1.0f));
    EXPECT_EQ(QuadHelper::mCustomTexCoords[3], Vector2(0.5f, 0.5f));

    glDeleteTextures(1, &texture);
    GraphicsGL::clearTextureBindings();
}

TEST_F(HelperTest, CircleSegmentsSweepInDegreesFromTheirStartPoint)
{
    struct Case {
        const char* what;
        float rotation, sweep;
        bool upward;
        std::vector<Probe> probes;
    };
    // Centre (32, 32), radius 20; y grows downward on screen, so the rim
    // point (0, radius) of an upward segment lies below the centre.
    const Case cases[] = {
        {"whole circle", 0, 360, true, {{32, 32, kRed}, {47, 32, kRed}, {32, 17, kRed}, {56, 32, kEmpty}, {47, 47, kEmpty}}},
        {"quarter from below towards the left", 0, 90, true,
         {{24, 40, kRed}, {40, 40, kEmpty}, {24, 24, kEmpty}, {40, 24, kEmpty}}},
        {"mirrored quarter", 0, 90, false, {{24, 24, kRed}, {24, 40, kEmpty}, {40, 24, kEmpty}}},
        {"quarter turned by 90 degrees", 90, 90, true, {{24, 24, kRed}, {24, 40, kEmpty}, {40, 40, kEmpty}}},
        {"half", 0, 180, true, {{20, 24, kRed}, {20, 40, kRed}, {44, 24, kEmpty}, {44, 40, kEmpty}}},
        {"odd sweep ends exactly", 0, 100, true, {{24, 40, kRed}, {17, 31, kRed}, {18, 27, kEmpty}}},
        {"nothing", 0, 0, true, {{24, 40, kEmpty}, {40, 24, kEmpty}}},
        {"negative sweep draws nothing", 0, -90, true, {{24, 40, kEmpty}, {40, 40, kEmpty}, {24, 24, kEmpty}}},
    };
    // With a step of 11.25 degrees, a sweep of 100 is not a whole number of steps: 8 steps reach
    // 90. The probe (17, 31) lies a few degrees past 90 and must be red, while (18, 27), nearly 20
    // degrees past, must stay empty.
    for (const Case& c : cases) {
        clear();
        CircleHelper::drawFilledCircleSegment(Vector2(32, 32), c.rotation, 20.0f, c.sweep, c.upward, Color::Red);
        expectPixels(c.probes, c.what);
    }
    EXPECT_FALSE(GraphicsGL::getState().vertexArrayEnabled) << "the circle disables its arrays";
    EXPECT_FALSE(GraphicsGL::getState().colorArrayEnabled);
}

TEST_F(HelperTest, CircleTriangleCount)
{
    // A sweep of 90 draws triangles 0..8; the ninth starts and ends at 90 degrees.
    CircleHelper::drawFilledCircleSegment(Vector2(32, 32), 0, 20, 90, true, Color::Red);
    // Triangles take three vertices each, so triangle 8 starts at index 24 and its rim points are
    // 25 and 26. 90 / 11.25 = 8 triangles already fill the sweep, which leaves this one without
    // area at (-1, 0), the left of the unit circle.
    const Vector2 start = CircleHelper::mVerts[3 * 8 + 1];
    const Vector2 end = CircleHelper::mVerts[3 * 8 + 2];
    EXPECT_NEAR(start.x, -1.0f, 1e-5f);
    EXPECT_NEAR(end.x, -1.0f, 1e-5f);
    EXPECT_NEAR(end.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(CircleHelper::mSegStep, 11.25f);
}

} // namespace
