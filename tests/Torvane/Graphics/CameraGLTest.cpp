/*
 * Draws a flat red rectangle through the projection a Camera loads and reads back single pixels to
 * see where it landed. The fixture sets the shared screen size to 64 by 64 and starts from an
 * identity modelview, so the result depends on the projection alone. Both viewport calls leave
 * GL_PROJECTION current, so each test returns to GL_MODELVIEW before drawing.
 */
#include "Graphics/Camera.h"
#include "Graphics/GraphicsGL.h"
#include "Math/ScreenCoord.h"
#include "TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

using Torvane::Camera;
using Torvane::Vector2;
using TestSupport::Pixel;

const Pixel kRed{255, 0, 0, 255};
const Pixel kClear{0, 0, 0, 0};

class CameraGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        mSavedScreen = Torvane::ScreenCoord::sScreenSize;
        Torvane::ScreenCoord::sScreenSize = Vector2(64, 64);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override
    {
        // The screen size is static, so without this it would carry over into later tests.
        Torvane::ScreenCoord::sScreenSize = mSavedScreen;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        TestSupport::restoreDefaultGLState();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // A red rectangle at z = 0, in whatever units the projection gives.
    void fill(float left, float bottom, float right, float top)
    {
        const GLfloat corners[] = {left, bottom, right, bottom, left, top, right, top};
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 0, 0, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    static GLint matrixMode()
    {
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        return mode;
    }

    Vector2 mSavedScreen;
};

TEST_F(CameraGLTest, CameraProjectionShowsItsWorldRectangleWithYUp)
{
    Camera camera(Vector2(10, 10), Vector2(20, 20));
    camera.updateViewport();
    EXPECT_EQ(matrixMode(), GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    // The lower-left world quarter of the view: 0..10 on both axes.
    fill(0, 0, 10, 10);
    // The view spans 0 to 20 over 64 pixels, so the square is 32 pixels wide and high. Rows count
    // from the top, which puts it in rows 32 to 63.
    EXPECT_EQ(gl().pixel(8, 56), kRed) << "drawing at z = 0 is inside the depth range";
    EXPECT_EQ(gl().pixel(56, 8), kClear);
    EXPECT_EQ(gl().pixel(8, 8), kClear) << "world y grows upward";
}

TEST_F(CameraGLTest, RestoreLoadsTheScreenProjectionWithYDown)
{
    // With this far-off view still loaded, a rectangle at 0 to 32 would be out of sight and no
    // pixel would turn red.
    Camera camera(Vector2(1000, 1000), Vector2(1, 1));
    camera.updateViewport();
    camera.restoreViewport();
    EXPECT_EQ(matrixMode(), GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    fill(0, 0, 32, 32);
    EXPECT_EQ(gl().pixel(8, 8), kRed);
    EXPECT_EQ(gl().pixel(8, 56), kClear);
}

} // namespace
