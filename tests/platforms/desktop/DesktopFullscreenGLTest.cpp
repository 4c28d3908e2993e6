#include "DesktopWindow.h"
#include "InputChain.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCapture.h"
#include "Host/Ads/AdPlacement.h"
#include "Math/ScreenCoord.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Torvane/ScreenManagement/RecordingScreen.h"

#include "SdlTestEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Rururuvo::Desktop::TestEvents;

using Rururuvo::Desktop::DesktopWindow;
using Rururuvo::Desktop::InputChain;
using Rururuvo::Desktop::InputRouter;
using Torvane::ScreenManager;
using Torvane::Vector2;

constexpr int kWidth = 320;
constexpr int kHeight = 480;

// The window with the input chain wired to it as the host wires them, and a
// recording screen on top to see where clicks land in the design area.
class DesktopFullscreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::GraphicsGL::resetState();
        Torvane::ServiceSettings::reset();
        ScreenManager::reset();
        mSavedScreenSize = Torvane::ScreenCoord::sScreenSize;
        Torvane::ScreenCoord::sScreenSize = Vector2(static_cast<float>(kWidth), static_cast<float>(kHeight));
        ScreenManager::addScreenLoader(
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&ScreenTestSupport::loadRecordingScreen)),
            50);
        ScreenManager::pushScreen(1);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);

        std::string error;
        ASSERT_TRUE(mWindow.open(kWidth, kHeight, error)) << error;
        mInput.setWindowSizeSource([this](int& width, int& height) { mWindow.windowSize(width, height); });
        mInput.syncWindowSize();
        mInput.pump();
        ScreenTestSupport::callLog().clear();
    }

    void TearDown() override
    {
        mWindow.close();
        SDL_Quit();
        ScreenManager::reset();
        Torvane::ScreenCoord::sScreenSize = mSavedScreenSize;
        Torvane::GraphicsGL::resetState();
    }

    InputRouter::WindowActions actions()
    {
        InputRouter::WindowActions a;
        a.toggleFullscreen = [this] {
            mWindow.toggleFullscreen();
            mInput.syncWindowSize();
        };
        return a;
    }

    // Where a click at a window position lands in the design area.
    std::string clickAt(int x, int y)
    {
        mInput.handle(leftButton(SDL_MOUSEBUTTONDOWN, x, y));
        mInput.handle(leftButton(SDL_MOUSEBUTTONUP, x, y));
        std::string down;
        for (const std::string& call : ScreenTestSupport::callLog())
            if (call.find(":down") != std::string::npos)
                down = call;
        ScreenTestSupport::callLog().clear();
        return down;
    }

    // One frame as the host starts it, the design area filled with white.
    void drawWhiteDesignArea()
    {
        mWindow.setFramebuffer();
        mWindow.clearBuffers();
        static const GLfloat wholeViewport[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, wholeViewport);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    DesktopWindow mWindow;
    Rururuvo::AdPlacement mAds;
    InputChain mInput{mAds, actions()};
    Vector2 mSavedScreenSize;
};

// A fullscreen toggle the window system does not grant (no window manager,
// or the offscreen driver) leaves SDL reporting the display's size while the
// window keeps its own. Toggled twice, the window still draws its design area
// over exactly its own surface, and clicks land where that picture shows.
TEST_F(DesktopFullscreenTest, AnUngrantedToggleLeavesThePictureAndTheClicksOnTheWindow)
{
    mInput.handle(keyDown(SDLK_F11));
    mInput.pump();
    mInput.handle(keyDown(SDLK_F11));
    mInput.pump();

    int sdlWidth = 0, sdlHeight = 0;
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &sdlWidth, &sdlHeight);
    if (sdlWidth == kWidth && sdlHeight == kHeight)
        GTEST_SKIP() << "the window system granted the toggles";

    int width = 0, height = 0;
    mWindow.drawableSize(width, height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    mWindow.windowSize(width, height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);

    drawWhiteDesignArea();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, kWidth, kHeight}));
    // The design area fills the window: every corner shows it.
    for (const auto& corner : {std::pair<int, int>{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
        const std::vector<uint8_t> pixel = Torvane::ScreenCapture::readPixels(corner.first, corner.second, 1, 1);
        ASSERT_EQ(pixel.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(pixel.begin(), pixel.begin() + 3), (std::vector<uint8_t>{255, 255, 255}))
            << "corner (" << corner.first << ", " << corner.second << ")";
    }

    EXPECT_EQ(clickAt(160, 240), "1:down#0(160,240)");
    EXPECT_EQ(clickAt(10, 470), "1:down#0(10,470)");
}

// SDL's size events carry its own figures; the window's are the ones used,
// also when no event comes at all.
TEST_F(DesktopFullscreenTest, SizeEventsAreReadFromTheWindow)
{
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_RESIZED;
    resized.window.data1 = 1024;
    resized.window.data2 = 768;
    mInput.handle(resized);
    EXPECT_EQ(clickAt(160, 240), "1:down#0(160,240)");

    // Without a source the chain goes by the event.
    mInput.setWindowSizeSource(nullptr);
    mInput.handle(resized);
    EXPECT_EQ(clickAt(256 + 256, 384), "1:down#0(160,240)");
    mInput.setWindowSizeSource([this](int& width, int& height) { mWindow.windowSize(width, height); });
    mInput.pump();
    EXPECT_EQ(clickAt(160, 240), "1:down#0(160,240)");
}

} // namespace
