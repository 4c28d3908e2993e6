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
      mClock(options.fixedDt),
      mInput(InputRouter::WindowActions{[this] { mQuit = true; }, [this] { mWindow.toggleFullscreen(); }})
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
    int width = 0, height = 0;
    mWindow.windowSize(width, height);
    mInput.setWindowSize(width, height);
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
            mInput.handle(event);
        mInput.update(SDL_GetTicks());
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

} // namespace Rururuvo::Desktop
