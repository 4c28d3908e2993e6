#include "DesktopHost.h"

#include "DesktopPlatform.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCapture.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"

#include <SDL.h>
#include <cstdio>
#include <ctime>

namespace Rururuvo::Desktop {

namespace {
constexpr int kDefaultWindowWidth = 640;
constexpr int kDefaultWindowHeight = 960;
// A phone-sized screen at 163 points per inch: what millimetre sizes in
// layouts are measured against.
constexpr float kPointsPerMillimetre = 163.0f / 25.4f;

void setScreenCoordinates()
{
    using Torvane::ScreenCoord;
    using Torvane::Vector2;
    const Vector2 design(static_cast<float>(Letterbox::kDesignWidth), static_cast<float>(Letterbox::kDesignHeight));
    ScreenCoord::sDesignRes = design;
    ScreenCoord::sScreenSize = design;
    ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
    ScreenCoord::sRealScreenSize = Vector2(design.x / kPointsPerMillimetre, design.y / kPointsPerMillimetre);
    ScreenCoord::sRealScreenConvert = Vector2(kPointsPerMillimetre, kPointsPerMillimetre);
}
} // namespace

DesktopHost::DesktopHost(const CommandLineOptions& options)
    : mOptions(options),
      mFolders(UserFolders::resolve(options.userDir)),
      mContentDir(options.contentDir.empty() ? RURURUVO_DEFAULT_CONTENT_DIR : options.contentDir),
      mClock(options.fixedDt)
{
}

bool DesktopHost::_start()
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    Torvane::Random::seed(static_cast<uint32_t>(std::time(nullptr)));
    setScreenCoordinates();
    std::string error;
    if (!mFolders.create(error)) {
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        return false;
    }
    if (!configureEnginePlatform(mContentDir)) {
        std::fprintf(stderr, "rururuvo: the content folder %s cannot be used (see --content)\n", mContentDir.c_str());
        return false;
    }
    Torvane::ValueTweaker::loadFromFile(mContentDir + "/Data/tweakables.csv");
    if (!mWindow.open(kDefaultWindowWidth, kDefaultWindowHeight, error)) {
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        return false;
    }
    // Without a sound card the device falls back to silent output by itself.
    if (mOptions.mute)
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
    Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    // Addresses from the command line are outside input like any opened link:
    // the parser holds them until the game reports it has loaded.
    for (const std::string& address : mOptions.openAddresses) {
        Torvane::CommandData checked;
        if (Torvane::PushCommand::ParseURI(address, checked))
            Torvane::PushCommand::Parse(address);
        else
            std::fprintf(stderr, "rururuvo: ignoring the malformed address given to --open\n");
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
    Torvane::ScreenManager::reset();
    Torvane::SoundManager::teardown();
    mWindow.close();
    SDL_Quit();
    return exitCode;
}

void DesktopHost::_frame(double elapsedSeconds)
{
    Torvane::ScreenManager::update(static_cast<float>(elapsedSeconds));

    int width = 0, height = 0;
    mWindow.drawableSize(width, height);
    // Through the state cache: it must know the viewport changed, or the
    // design viewport set below would be skipped as already current.
    Torvane::GraphicsGL::setViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    const Viewport design = mWindow.designViewportPixels();
    // GL's window origin is the bottom-left corner.
    glEnable(GL_SCISSOR_TEST);
    glScissor(design.x, height - design.y - design.height, design.width, design.height);
    glClearColor(0.24f, 0.16f, 0.10f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    Torvane::GraphicsGL::setViewport(design.x, height - design.y - design.height, design.width, design.height);
    Torvane::ScreenManager::draw(15);
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    sound->update(static_cast<float>(elapsedSeconds));
    sound->updateMusicMuteStatus();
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
    mLastTouchPositions[finger] = Torvane::Vector2(x, y);
    Torvane::ScreenManager::touchDown(static_cast<int>(finger), Torvane::Vector2(x, y));
}

void DesktopHost::_touchMoved(int64_t finger, float x, float y)
{
    auto last = mLastTouchPositions.find(finger);
    if (last == mLastTouchPositions.end())
        return;
    const Torvane::Vector2 previous = last->second;
    last->second = Torvane::Vector2(x, y);
    Torvane::ScreenManager::touchMoved(static_cast<int>(finger), Torvane::Vector2(x, y), previous);
}

void DesktopHost::_touchUp(int64_t finger, float x, float y)
{
    if (mLastTouchPositions.erase(finger) == 0)
        return;
    Torvane::ScreenManager::touchUp(static_cast<int>(finger), Torvane::Vector2(x, y));
}

void DesktopHost::_backPressed()
{
    // Delivered to the top screen at the next update.
    Torvane::ScreenManager::mBackKeyPressed = true;
}

} // namespace Rururuvo::Desktop
