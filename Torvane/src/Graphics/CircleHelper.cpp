/*
 * Draws a filled sector of a circle as separate triangles around its centre with fixed-function
 * OpenGL. Each call rebuilds static vertex and colour arrays shared by all calls, so two calls
 * must not overlap.
 */
#include "Graphics/CircleHelper.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"

#include <cmath>

namespace Torvane {

Vector2 CircleHelper::mVerts[3 * kTriangles];
Color CircleHelper::mVertColors[3 * kTriangles];
const float CircleHelper::mSegStep = 360.0f / kTriangles;

namespace {

const float kDegreesToRadians = 0.017453292f;
const float kPi = 3.14159265f;

// Angle 0 is (0, 1), and growing angles turn towards negative x: a quarter turn gives (-1, 0).
Vector2 rimPoint(float radians)
{
    return Vector2(-std::sin(radians), std::cos(radians));
}

} // namespace

void CircleHelper::_resetVerts(const Color& color)
{
    for (int i = 0; i < kTriangles; ++i) {
        mVerts[3 * i] = Vector2(0.0f, 0.0f);
        mVerts[3 * i + 1] = rimPoint(i * kPi / 16.0f);
        mVerts[3 * i + 2] = rimPoint((i + 1) * kPi / 16.0f);
    }
    for (Color& c : mVertColors)
        c = color;
}

void CircleHelper::drawFilledCircleSegment(const Vector2& centre, float rotation, float radius, float sweep,
                                           bool upward, const Color& color)
{
    // Also refuses NaN, whose conversion to a count would be undefined.
    if (!(sweep >= 0.0f))
        return;
    _resetVerts(color);

    int triangles = kTriangles;
    if (sweep < 360.0f) {
        // A sweep of 100 gives 100 * 32 / 360 = 8.9, so n is 8: eight whole triangles, and a ninth
        // whose last corner is pulled back to 100 degrees.
        const int n = static_cast<int>(sweep * (kTriangles / 360.0f));
        // Just below 360 the product may round up to 32, which would index past the array; the
        // full circle is drawn then.
        if (n <= kTriangles - 1) {
            mVerts[3 * n + 2] = rimPoint(sweep * kDegreesToRadians);
            triangles = n + 1;
        }
    }

    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(false);
    // A coordinate array left enabled (the quad's holds four entries) would
    // be read for all 96 vertices.
    GraphicsGL::disableTextureClientState();
    glVertexPointer(2, GL_FLOAT, sizeof(Vector2), mVerts);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Color), mVertColors);
    GraphicsGL::enableColorClientState();

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(centre.x, centre.y, 0.0f);
    glRotatef(rotation, 0.0f, 0.0f, 1.0f);
    // Applied to the vertices first, before rotation and translation; the negative y factor
    // mirrors the sector.
    glScalef(radius, upward ? radius : -radius, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3 * triangles);

    GraphicsGL::disableVertexClientState();
    GraphicsGL::disableColorClientState();
    glPopMatrix();
}

} // namespace Torvane
