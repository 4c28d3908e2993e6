#include "DesktopHost.h"

#include "Game/GameSettings.h"
#include "Graphics/ScreenCapture.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"

#include <SDL.h>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Rururuvo::Desktop {

namespace {
constexpr int kDefaultWindowWidth = 640;
// What the version messages and the achievement service know the build by.
const HostMessageDispatcher::BuildInfo kBuildInfo{"org.rururuvo.desktop", RURURUVO_VERSION, RURURUVO_BUILD_COMMIT,
                                                  RURURUVO_BUILD_DATE, "Linux desktop"};
constexpr int kDefaultWindowHeight = 960;
} // namespace

DesktopHost::DesktopHost(const CommandLineOptions& options)
    : mOptions(options),
      mFolders(UserFolders::resolve(options.userDir)),
      mContentDir(options.contentDir.empty() ? RURURUVO_DEFAULT_CONTENT_DIR : options.contentDir),
      mLoop(mWindow, [this] { return mClock.seconds(); }),
      mLifecycle(mLoop),
      mServices([this] { mQuit = true; }),
      mCloudStore(options.cloudDir.empty() ? mFolders.dataDir + "/cloud" : options.cloudDir),
      mCloudSync(&mCloudStore),
      mDispatcher(mServices, kBuildInfo)
{
    mLoop.setFixedStep(options.fixedDt);
}

bool DesktopHost::_start()
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    std::string error;
    if (!mFolders.create(error)) {
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        return false;
    }
    std::error_code folderError;
    const std::filesystem::path content = std::filesystem::absolute(mContentDir, folderError);
    if (folderError || !std::filesystem::is_directory(content, folderError)) {
        std::fprintf(stderr, "rururuvo: the content folder %s cannot be used (see --content)\n", mContentDir.c_str());
        return false;
    }
    if (!mWindow.open(kDefaultWindowWidth, kDefaultWindowHeight, error)) {
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        return false;
    }
    mWindow.setFramebuffer();

    GameInitialiser::Setup setup;
    // Absolute, so a later change of the working folder cannot move the tree.
    setup.contentDir = content.lexically_normal().string();
    setup.libraryDir = mFolders.dataDir;
    setup.beforeMainMenu = [this] {
        // Without a sound card the device falls back to silent output by itself.
        if (mOptions.mute)
            Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    };
    setup.createMessageBridge = [this] { _createMessageBridge(); };
    mInitialiser = std::make_unique<GameInitialiser>(setup, mLoop, mLifecycle);

    // The launch payload: held by the command parser until the game has loaded.
    for (const std::string& address : mOptions.openAddresses) {
        Torvane::CommandData checked;
        if (!Torvane::PushCommand::ParseURI(address, checked))
            std::fprintf(stderr, "rururuvo: the address given to --open is malformed and is ignored\n");
        mLifecycle.handleURL(address);
    }
    return true;
}

void DesktopHost::_createMessageBridge()
{
    mDispatcher.setGameCenterManager(mInitialiser->gameCenterManager());
    mDispatcher.setHostLifecycle(&mLifecycle);
    mDispatcher.setGameInitialiser(mInitialiser.get());
    mDispatcher.setCloudSync(&mCloudSync);
    mDispatcher.loadLinks(GameSettings::ContentBasePath + "/Data/links.csv");
    mCloudSync.initiCloudAvailability();
    mLifecycle.setCloudSync(&mCloudSync);
    mMessageForwarder = std::make_unique<RururuvoMessageForwarder>(&mDispatcher);
}

void DesktopHost::_viewWillAppear()
{
    mLifecycle.viewWillAppear([this] {
        mInitialiser->initializeGame();
        mWindow.setSwapInterval(static_cast<int>(mLoop.animationFrameInterval()));
    });
}

int DesktopHost::run()
{
    if (!_start()) {
        SDL_Quit();
        return 1;
    }
    _viewWillAppear();
    mLifecycle.viewDidAppear();

    int framesRun = 0;
    int exitCode = 0;
    while (!mQuit) {
        SDL_Event event;
        if (!mLoop.isAnimating()) {
            // Stopped: nothing to draw until the window comes back.
            if (SDL_WaitEvent(&event))
                _handleEvent(event);
            continue;
        }
        while (SDL_PollEvent(&event))
            _handleEvent(event);
        if (mQuit || !mLoop.isAnimating())
            continue;
        _sendTilt();
        const bool lastFrame = mOptions.frames >= 0 && framesRun + 1 >= mOptions.frames;
        if (lastFrame && !mOptions.screenshotPath.empty())
            mWindow.setBeforePresent([this, &exitCode] {
                if (!_writeScreenshot())
                    exitCode = 1;
            });
        mCloudSync.update();
        mLoop.drawFrame();
        ++framesRun;
        if (lastFrame)
            break;
    }
    mWindow.setBeforePresent(nullptr);
    mLifecycle.terminate();
    Torvane::ScreenManager::reset();
    Torvane::SoundManager::teardown();
    mWindow.close();
    SDL_Quit();
    return exitCode;
}

void DesktopHost::_sendTilt()
{
    if (const auto reading = mTilt.nextReading())
        Torvane::ScreenManager::accelerometerChanged(reading->x, reading->y, reading->z);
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
