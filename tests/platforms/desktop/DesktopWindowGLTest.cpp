/*
 * Opens real SDL windows and checks the context they give, the size they settle on for the room
 * available, and how resident memory behaves over many frames. The tests share process-wide GL and
 * SDL state, so each resets GraphicsGL before opening a window and closes that window before
 * SDL_Quit.
 */
#include "DesktopWindow.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCapture.h"
#include "support/ResidentMemory.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using Rururuvo::Desktop::DesktopWindow;

TEST(DesktopWindow, TheContextHasADepthBufferAndFramesStartBlack)
{
    Torvane::GraphicsGL::resetState();
    DesktopWindow window;
    std::string error;
    ASSERT_TRUE(window.open(320, 480, error)) << error;

    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // A driver may grant more depth bits than were requested, so this is a lower bound.
    EXPECT_GE(depthBits, DesktopWindow::kDepthBits);

    window.setFramebuffer();
    window.resetGLState();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    // White is cleared first, so the black pixel read below can only come from clearBuffers, which
    // has to set its own clear colour.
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
    // After close, presenting must report failure through its return value.
    EXPECT_FALSE(window.presentFramebuffer());
    SDL_Quit();
    Torvane::GraphicsGL::resetState();
}

TEST(DesktopWindow, OpensAtTheGameSizeOrSmallerWithItsShapeWhereTheDisplayHasLessRoom)
{
    // In the short case 720 / 960 = 0.75, and 640 * 0.75 gives the width of 480. In the narrow
    // case 400 / 640 = 0.625, and 960 * 0.625 gives the height of 600. A roomier display never
    // enlarges the window.
    const struct {
        const char* display;
        bool known;
        int roomWidth, roomHeight;
        int width, height;
    } cases[] = {
        {"no display known", false, 0, 0, 640, 960},
        {"roomy", true, 1920, 1200, 640, 960},
        {"exactly the size", true, 640, 960, 640, 960},
        // Short: the height limits, the width follows at the same shape.
        {"short", true, 1280, 720, 480, 720},
        // Narrow: the width limits.
        {"narrow", true, 400, 2000, 400, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        Torvane::GraphicsGL::resetState();
        DesktopWindow window;
        // Replaces the display query and has to be set before open, which picks the size.
        // Returning false means the room is unknown; the zeros must then not shrink the window.
        window.setDisplayRoom([&c](int& width, int& height) {
            width = c.roomWidth;
            height = c.roomHeight;
            return c.known;
        });
        std::string error;
        ASSERT_TRUE(window.open(DesktopWindow::kDefaultWidth, DesktopWindow::kDefaultHeight, error)) << error;
        int width = 0, height = 0;
        window.windowSize(width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        window.close();
        SDL_Quit();
    }
    Torvane::GraphicsGL::resetState();
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro, while Clang answers through __has_feature. That test is nested because a
// preprocessor without __has_feature could not parse it in a combined condition.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Resident memory in kilobytes; 0 when unreadable.
long residentKilobytes()
{
    return static_cast<long>(residentBytes() / 1024);
}

// One frame of many small blended quads from client arrays, the way the
// sprite batch draws.
void drawBusyFrame(DesktopWindow& window)
{
    window.setFramebuffer();
    window.clearBuffers();
    static const GLfloat quad[] = {0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1};
    // 2000 quads of 6 vertices with 2 floats each make 96,000 bytes a frame.
    std::vector<GLfloat> vertices;
    for (int i = 0; i < 2000; ++i) {
        const GLfloat x = -1.0f + 0.001f * static_cast<GLfloat>(i);
        for (size_t v = 0; v < std::size(quad); v += 2) {
            vertices.push_back(x + 0.01f * quad[v]);
            vertices.push_back(x + 0.01f * quad[v + 1]);
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.5f, 0.25f, 0.75f, 0.1f);
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL reads the client array during glDrawArrays, so the vector must stay alive and unchanged
    // until that call returns.
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    window.presentFramebuffer();
}

} // namespace

// Without a display the swap does not end the frame; a window that did not
// wait for it let the driver queue hundreds of frames' worth of commands.
TEST(DesktopWindow, AnOffscreenWindowKeepsOneFrameInFlight)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer keeps freed memory resident for a while";
    Torvane::GraphicsGL::resetState();
    DesktopWindow window;
    std::string error;
    ASSERT_TRUE(window.open(320, 480, error)) << error;
    if (!window.isOffscreen()) {
        window.close();
        SDL_Quit();
        GTEST_SKIP() << "a display is present";
    }
    // These frames let one-time allocations happen before the baseline is taken.
    for (int frame = 0; frame < 30; ++frame)
        drawBusyFrame(window);
    const long before = residentKilobytes();
    for (int frame = 0; frame < 300; ++frame)
        drawBusyFrame(window);
    const long grown = residentKilobytes() - before;
    // The vertices of 300 queued frames alone would take about 28,125 kilobytes, well over this
    // limit of 16,384.
    EXPECT_LT(grown, 16 * 1024) << "kilobytes resident after 300 more frames";
    window.close();
    SDL_Quit();
    Torvane::GraphicsGL::resetState();
}
