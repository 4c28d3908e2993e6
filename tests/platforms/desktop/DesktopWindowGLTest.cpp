#include "DesktopWindow.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

using Rururuvo::Desktop::DesktopWindow;

TEST(DesktopWindow, TheContextHasADepthBufferAndFramesStartBlack)
{
    Torvane::GraphicsGL::resetState();
    DesktopWindow window;
    std::string error;
    ASSERT_TRUE(window.open(320, 480, error)) << error;

    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, DesktopWindow::kDepthBits);

    window.setFramebuffer();
    window.resetGLState();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.clearBuffers();
    const auto pixels = Torvane::ScreenCapture::readPixels(160, 240, 1, 1);
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[3], 255);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);

    int presents = 0;
    window.setBeforePresent([&presents] { ++presents; });
    EXPECT_TRUE(window.presentFramebuffer());
    EXPECT_EQ(presents, 1);
    window.close();
    EXPECT_FALSE(window.presentFramebuffer());
    SDL_Quit();
    Torvane::GraphicsGL::resetState();
}
