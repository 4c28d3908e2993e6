/*
 * Checks the headless GL context itself: that it is OpenGL ES 1.1, and that drawing and reading
 * back pixels agree on position, colour and texture orientation. The fixture sets a projection and
 * draws quads from client arrays, and the second test then samples pixels well inside each quarter
 * of the picture. The projection must be set before the quads are drawn.
 */
#include "support/HeadlessGL.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using TestSupport::GLTest;
using TestSupport::Pixel;

// Draws two quads under a y-down orthographic projection: a flat red one at the
// top-left and one textured with a 2x2 checker at the bottom-right.
class HeadlessContextTest : public GLTest {
protected:
    void setYDownProjection()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The bottom is given as 64 and the top as 0, which turns y downwards and makes one unit
        // one pixel on a 64 x 64 surface.
        glOrthof(0, 64, 64, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void drawQuad(float x, float y, float w, float h, bool textured)
    {
        // Corners in strip order: top-left, top-right, bottom-left, bottom-right. GL reads these
        // local arrays during glDrawArrays, so they need not outlive the call.
        const GLfloat positions[] = {x, y, x + w, y, x, y + h, x + w, y + h};
        const GLfloat uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, positions);
        if (textured) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, uvs);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
};

TEST_F(HeadlessContextTest, ReportsAnES11Context)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString can return null, which strstr must not be given.
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::strstr(version, "OpenGL ES-CM 1.1"), nullptr) << version;
}

TEST_F(HeadlessContextTest, ColouredAndTexturedQuadsLandWhereExpected)
{
    setYDownProjection();

    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 0, 0, 1);
    drawQuad(0, 0, 32, 32, false);

    const uint8_t checker[] = {
        255, 255, 255, 255, 0, 0, 255, 255, // white, blue
        0, 255, 0, 255, 0, 0, 0, 255,       // green, black
    };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps. With only level 0 loaded the texture would be
    // incomplete and would not be applied. Nearest filtering also keeps the sampled colours exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checker);
    glEnable(GL_TEXTURE_2D);
    // The default texture environment multiplies by the current colour, so the red set earlier
    // would tint the checker.
    glColor4f(1, 1, 1, 1);
    drawQuad(32, 32, 32, 32, true);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);

    TestSupport::HeadlessGL& context = gl();
    struct Case {
        int x, y;
        Pixel expected;
    };
    // Each texel covers 16 x 16 pixels of the 32 wide quad. Pixel 36 lies 4 pixels in and falls in
    // the first texel, pixel 60 lies 28 in and falls in the second.
    const Case cases[] = {
        {4, 4, {255, 0, 0, 255}},       // red quad, top-left
        {28, 28, {255, 0, 0, 255}},
        {40, 4, {0, 0, 0, 0}},          // untouched, top-right
        {4, 40, {0, 0, 0, 0}},          // untouched, bottom-left
        {36, 36, {255, 255, 255, 255}}, // texel (0,0) at the quad's top-left
        {60, 36, {0, 0, 255, 255}},     // texel (1,0)
        {36, 60, {0, 255, 0, 255}},     // texel (0,1)
        {60, 60, {0, 0, 0, 255}},       // texel (1,1)
    };
    for (const Case& c : cases)
        EXPECT_EQ(context.pixel(c.x, c.y), c.expected) << "at " << c.x << "," << c.y;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
