#include "DesktopHost.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/ScreenCapture.h"
#include "Utilities/Logger.h"

#include <SDL.h>
#include <cstdio>

namespace Rururuvo::Desktop {

namespace {
constexpr int kDefaultWindowWidth = 640;
constexpr int kDefaultWindowHeight = 960;
} // namespace

DesktopHost::DesktopHost(const CommandLineOptions& options)
    : mOptions(options), mFolders(UserFolders::resolve(options.userDir)), mClock(options.fixedDt)
{
}

bool DesktopHost::_start()
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    std::string error;
    if (!mFolders.create(error)) {
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        return false;
    }
    if (!mWindow.open(kDefaultWindowWidth, kDefaultWindowHeight, error)) {
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        return false;
    }
    return true;
}

int DesktopHost::run()
{
    if (!_start()) {
        SDL_Quit();
        return 1;
    }
    int framesRun = 0;
    int exitCode = 0;
    while (!mQuit) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            _handleEvent(event);
        if (mQuit)
            break;
        _frame(mClock.tick());
        ++framesRun;
        const bool lastFrame = mOptions.frames >= 0 && framesRun >= mOptions.frames;
        if (lastFrame && !mOptions.screenshotPath.empty() && !_writeScreenshot())
            exitCode = 1;
        mWindow.swap();
        if (lastFrame)
            break;
    }
    mWindow.close();
    SDL_Quit();
    return exitCode;
}

void DesktopHost::_frame(double /*elapsedSeconds*/)
{
    int width = 0, height = 0;
    mWindow.drawableSize(width, height);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    const Viewport design = mWindow.designViewportPixels();
    // GL's window origin is the bottom-left corner.
    glEnable(GL_SCISSOR_TEST);
    glScissor(design.x, height - design.y - design.height, design.width, design.height);
    glClearColor(0.24f, 0.16f, 0.10f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glViewport(design.x, height - design.y - design.height, design.width, design.height);
    mBackKeyPressed = false;
}

bool DesktopHost::_writeScreenshot()
{
    int width = 0, height = 0;
    mWindow.drawableSize(width, height);
    const auto pixels = Torvane::ScreenCapture::readPixels(0, 0, width, height);
    if (!Torvane::ScreenCapture::writePNG(mOptions.screenshotPath, width, height, pixels)) {
        std::fprintf(stderr, "rururuvo: cannot write the screenshot %s\n", mOptions.screenshotPath.c_str());
        return false;
    }
    return true;
}

void DesktopHost::_handleEvent(const SDL_Event& event)
{
    const Viewport area = mWindow.designViewportWindow();
    float x = 0, y = 0;
    switch (event.type) {
    case SDL_QUIT:
        mQuit = true;
        break;
    case SDL_KEYDOWN:
        if (event.key.repeat)
            break;
        if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK)
            _backPressed();
        else if (event.key.keysym.sym == SDLK_F11)
            mWindow.toggleFullscreen();
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Touches also arrive as synthetic mouse events; they come as fingers below.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            break;
        Letterbox::normalise(area, static_cast<float>(event.button.x), static_cast<float>(event.button.y), x, y);
        mMouseDown = true;
        _touchDown(0, x, y);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mMouseDown)
            break;
        Letterbox::normalise(area, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), x, y);
        _touchMoved(0, x, y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mMouseDown)
            break;
        Letterbox::normalise(area, static_cast<float>(event.button.x), static_cast<float>(event.button.y), x, y);
        mMouseDown = false;
        _touchUp(0, x, y);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are 0..1 of the whole window.
        int w = 0, h = 0;
        mWindow.windowSize(w, h);
        Letterbox::normalise(area, event.tfinger.x * w, event.tfinger.y * h, x, y);
        const int64_t finger = static_cast<int64_t>(event.tfinger.fingerId) + 1;
        if (event.type == SDL_FINGERDOWN)
            _touchDown(finger, x, y);
        else if (event.type == SDL_FINGERMOTION)
            _touchMoved(finger, x, y);
        else
            _touchUp(finger, x, y);
        break;
    }
    default:
        break;
    }
}

void DesktopHost::_touchDown(int64_t finger, float x, float y)
{
    Torvane::Logger::printf("Host", Torvane::Logger::SEVERITY_VERBOSE, "touch down %lld %.3f %.3f\n",
                            static_cast<long long>(finger), x, y);
}

void DesktopHost::_touchMoved(int64_t finger, float x, float y)
{
    Torvane::Logger::printf("Host", Torvane::Logger::SEVERITY_VERBOSE, "touch moved %lld %.3f %.3f\n",
                            static_cast<long long>(finger), x, y);
}

void DesktopHost::_touchUp(int64_t finger, float x, float y)
{
    Torvane::Logger::printf("Host", Torvane::Logger::SEVERITY_VERBOSE, "touch up %lld %.3f %.3f\n",
                            static_cast<long long>(finger), x, y);
}

void DesktopHost::_backPressed()
{
    mBackKeyPressed = true;
}

} // namespace Rururuvo::Desktop
