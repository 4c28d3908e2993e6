#include "DesktopHost.h"

#include "EasyURLDownloader.h"
#include "StartNotice.h"
#include "TopScreenScroll.h"

#include "XKVAnalytics.h"
#include "XKVConnectionQueueManager.h"

#include "Editor/DevFolderResources.h"
#include "Game/GameSettings.h"
#include "PlayerData/HeldCommandJournal.h"
#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"
#include "Host/Ads/PlaceholderAdDrawing.h"
#include "Host/Ads/QJParentalGate.h"
#include "Screens/Base/ScreenLoader.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Graphics/ScreenCapture.h"
#include "Host/GameCenterManager.h"
#include "Host/SaveLeftovers.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Rururuvo::Desktop {

namespace {
// What the version messages and the achievement service know the build by.
const HostMessageDispatcher::BuildInfo kBuildInfo{"org.rururuvo.desktop", RURURUVO_VERSION, RURURUVO_BUILD_COMMIT,
                                                  RURURUVO_BUILD_DATE, "Linux desktop"};
constexpr int kStoppedWaitMilliseconds = 100;
// The modal redraws about as often as the display while it waits for input.
constexpr int kCoveredWaitMilliseconds = 16;
} // namespace

DesktopHost::DesktopHost(const CommandLineOptions& options)
    : mOptions(options),
      mFolders(UserFolders::resolve(options.userDir)),
      mContentDir(options.contentDir.empty() ? RURURUVO_DEFAULT_CONTENT_DIR : options.contentDir),
      mLoop(mWindow, [this] { return mClock.seconds(); }),
      mLifecycle(mLoop),
      mServices([this] { mQuit = true; }),
      mCloudStore(options.cloudDir.empty() ? mFolders.dataDir + "/" + CloudStore::kDefaultFolderName : options.cloudDir),
      mCloudSync(&mCloudStore),
      mDispatcher(mServices, kBuildInfo),
      mInput(mDispatcher.adPlacement(), _windowActions())
{
    mLoop.setFixedStep(options.fixedDt);
    mAlerts.setCoverHandlers([this] { mLifecycle.viewWillDisappear(); },
                             [this] {
                                 mLifecycle.viewWillAppear(nullptr);
                                 mLifecycle.viewDidAppear();
                             });
    mLifecycle.setAlertPresenter(&mAlerts);
    mInput.setModal(&mAlerts);
    _wireAds();
}

void DesktopHost::_wireAds()
{
    AdPlacement& ads = mDispatcher.adPlacement();
    ads.hooks().restartFrameLoop = [this] {
        mLoop.stopAnimation();
        mLoop.startAnimation();
    };
    mLoop.setAdPlacement(&ads);
    mLoop.setOverlay([&ads] {
        const float width = Torvane::ScreenCoord::sScreenSize.x;
        const float height = Torvane::ScreenCoord::sScreenSize.y;
        PlaceholderAdDrawing::draw(ads.client().placeholders(width, height), width, height);
    });
    mLifecycle.setAdPlacement(&ads);
    mContentUpdate.setNetworkLostHandler([&ads] { ads.hideAds(); });
    // The gate asks its question through the host's modal.
    QJParentalGate::setAlertPresenter(&mAlerts);
}

DesktopHost::~DesktopHost()
{
    QJParentalGate::setAlertPresenter(nullptr);
}

bool DesktopHost::_start()
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    std::string error;
    if (!mFolders.create(error)) {
        // The player reads why in words of the language; this says it exactly.
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        StartNotice notice(mContentDir, mFolders.dataDir, "FOLDER_NOT_WRITABLE_HEADER", "FOLDER_NOT_WRITABLE_BODY",
                           "Cannot save",
                           "The game cannot write to its player folder, so it could not keep your progress. Make "
                           "the folder writable, or start the game with another folder.");
        std::error_code ignored;
        const std::string& failed =
            std::filesystem::is_directory(mFolders.dataDir, ignored) ? mFolders.cacheDir : mFolders.dataDir;
        notice.tell(notice.folderNotMade(failed), mOptions.screenshotPath);
        return false;
    }
    if (!_holdUserFolder())
        return false;
    EasyURLDownloader::setCachesFolder(mFolders.cacheDir);
    std::error_code folderError;
    const std::filesystem::path content = std::filesystem::absolute(mContentDir, folderError);
    if (folderError || !std::filesystem::is_directory(content, folderError)) {
        std::fprintf(stderr, "rururuvo: the content folder %s cannot be used (see --content)\n", mContentDir.c_str());
        return false;
    }
    if (!mWindow.open(DesktopWindow::kDefaultWidth, DesktopWindow::kDefaultHeight, error)) {
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        return false;
    }
    mInput.setWindowSizeSource([this](int& width, int& height) { mWindow.windowSize(width, height); });
    mInput.syncWindowSize();
    mWindow.setFramebuffer();

    GameInitialiser::Setup setup;
    // Absolute, so a later change of the working folder cannot move the tree.
    setup.contentDir = content.lexically_normal().string();
    setup.libraryDir = mFolders.dataDir;
    Torvane::ServiceSettings::load(setup.libraryDir, setup.contentDir);
    CrossSellQuery::loadSettings();
    mLifecycle.setPhotoLibrarySave(&mPhotoSave);
    setup.beforeMainMenu = [this] {
        // Without a sound card the device falls back to silent output by itself.
        if (mOptions.mute)
            Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
        CustomTransitionLoader::init();
        ScreenLoader::install();
    };
    setup.createMessageBridge = [this] { _createMessageBridge(); };
    setup.afterMainMenu = [this] {
        mContentUpdate.clearInitialReachabilityChecked();
        mContentUpdate.reachabilityStatusChanged();
        mDovelDemo.setReachabilityStatus(mContentUpdate.reachabilityStatus());
        if (mRewardContent.isCreated())
            mRewardContent.setReachabilityStatus(mContentUpdate.reachabilityStatus());
    };
    setup.devDir = mOptions.devDir;
    mInitialiser = std::make_unique<GameInitialiser>(setup, mLoop, mLifecycle);
    mInitialiser->setAdPlacement(&mDispatcher.adPlacement());

    mLifecycle.didFinishLaunching(kBuildInfo.bundleVersion, kBuildInfo.bundleIdentifier);

    // The launch payload: held by the command parser until the game has
    // loaded, and kept in the player folder so that a run that ends first
    // (another program holding the player database) does not lose it.
    HeldCommandJournal::route((std::filesystem::path(mFolders.dataDir) / ResultJournal::kFileName).string());
    for (const std::string& address : mOptions.openAddresses) {
        Torvane::CommandData checked;
        if (!Torvane::PushCommand::ParseURI(address, checked))
            std::fprintf(stderr, "rururuvo: the address given to --open is malformed\n");
        mLifecycle.handleURL(address);
    }
    return true;
}

bool DesktopHost::_holdUserFolder()
{
    std::string reason;
    switch (mFolderLock.acquire(mFolders.dataDir, reason)) {
    case UserFolderLock::Result::Held:
        _removeSaveLeftovers();
        return true;
    case UserFolderLock::Result::Unavailable:
        // As before there was a lock: the game still runs.
        std::fprintf(stderr, "rururuvo: the player folder cannot be locked (%s); nothing keeps a second copy of the "
                             "game off it\n",
                     reason.c_str());
        return true;
    case UserFolderLock::Result::HeldElsewhere:
        break;
    }
    _tellUserFolderInUse();
    return false;
}

// A kill inside a save leaves its temporary file beside what it saves. Once
// held, the folder is this run's alone and nothing is saving into it yet:
// every such file below it is a leftover. A folder no lock keeps to this run,
// like a cloud folder given on the command line or the pictures folder, may
// hold another program's save in progress, and is left alone even inside.
void DesktopHost::_removeSaveLeftovers()
{
    SaveLeftovers::remove(mFolders.dataDir, {mOptions.cloudDir, PhotoLibrarySave::picturesFolder()});
}

void DesktopHost::_tellUserFolderInUse()
{
    StartNotice notice(mContentDir, mFolders.dataDir, "FOLDER_IN_USE_HEADER", "FOLDER_IN_USE_BODY",
                       "Already running",
                       "The game is already open with this player folder. Go back to it, or close it before you "
                       "start the game again.");
    notice.tell(notice.folderInUse(mFolders.dataDir), mOptions.screenshotPath);
}

void DesktopHost::_createMessageBridge()
{
    mDispatcher.setGameCenterManager(mInitialiser->gameCenterManager());
    mDispatcher.setHostLifecycle(&mLifecycle);
    mDispatcher.setGameInitialiser(mInitialiser.get());
    mDispatcher.setCloudSync(&mCloudSync);
    mDispatcher.setCrossSellQuery(&mCrossSell);
    mDispatcher.setStorePages(&mStorePages);
    mDispatcher.setContentUpdateFlow(&mContentUpdate);
    mDispatcher.setDovelAssetManager(&mDovelDemo);
    mDispatcher.setRewardAssetManager(&mRewardContent);
    mDispatcher.setAlertPresenter(&mAlerts);
    mDispatcher.loadLinks(GameSettings::ContentBasePath + "/Data/links.csv");
    mDispatcher.adPlacement().setupLevelDictionary(GameSettings::ContentBasePath + "/levellist.plist");
    mCloudSync.initiCloudAvailability();
    mLifecycle.setCloudSync(&mCloudSync);
    mLifecycle.setContentUpdateFlow(&mContentUpdate);
    mLifecycle.setDovelAssetManager(&mDovelDemo);
    mMessageForwarder = std::make_unique<RururuvoMessageForwarder>(&mDispatcher);
}

void DesktopHost::_updateDevFolder()
{
    DevFolderResources* folder = mInitialiser ? mInitialiser->devFolder() : nullptr;
    const uint32_t now = SDL_GetTicks();
    const float elapsed = mOptions.fixedDt > 0.0 ? static_cast<float>(mOptions.fixedDt)
                                                 : static_cast<float>(now - mDevFolderTicks) * 0.001f;
    mDevFolderTicks = now;
    if (folder)
        folder->update(elapsed);
}

float DesktopHost::_secondsSince(uint32_t& ticks) const
{
    const uint32_t now = SDL_GetTicks();
    const float elapsed = mOptions.fixedDt > 0.0 ? static_cast<float>(mOptions.fixedDt)
                                                 : static_cast<float>(now - ticks) * 0.001f;
    ticks = now;
    return elapsed;
}

// Results the database refused get a last try; what no journal could take
// either ends with the run, and the player is told so before the window goes.
bool DesktopHost::_readyToQuit()
{
    if (mLossToldAtExit)
        return !mAlerts.isAlertShowing();
    ProgressBookings::flush();
    if (!ProgressBookings::progressLost() || ProgressBookings::lossTold())
        return true;
    mLossToldAtExit = true;
    ProgressBookings::update(0.0f);
    return !mAlerts.isAlertShowing();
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
    while (!mQuit || !_readyToQuit()) {
        SDL_Event event;
        // Minimised under the modal there is nothing to show either.
        const bool covered = mAlerts.isAlertShowing() && !mLifecycle.headingToBG();
        if (!mLoop.isAnimating() && !covered) {
            // Stopped: nothing to draw until the window comes back, but what
            // the workers hand over (analytics replies while minimised) still
            // reaches the main thread.
            if (SDL_WaitEventTimeout(&event, kStoppedWaitMilliseconds))
                mInput.handle(event);
            Torvane::MainThreadQueue::drain();
            continue;
        }
        if (covered) {
            // The game is frozen: no update, no tilt; the workers' results
            // (downloads go on) still arrive.
            if (SDL_WaitEventTimeout(&event, kCoveredWaitMilliseconds)) {
                mInput.handle(event);
                mInput.pump();
            }
            Torvane::MainThreadQueue::drain();
        } else {
            mInput.pump();
            // Also sends the arrow keys' tilt.
            mInput.router().update(SDL_GetTicks());
        }
        const bool coveredNow = mAlerts.isAlertShowing() && !mLifecycle.headingToBG();
        // Quitting, only the alert that holds the exit is still drawn.
        if ((mQuit && !coveredNow) || (!mLoop.isAnimating() && !coveredNow))
            continue;
        const bool lastFrame = mOptions.frames >= 0 && framesRun + 1 >= mOptions.frames;
        if (lastFrame && !mOptions.screenshotPath.empty())
            mWindow.setBeforePresent([this, &exitCode] {
                if (!_writeScreenshot())
                    exitCode = 1;
            });
        const bool frozen = coveredNow && !mLoop.isAnimating();
        if (!frozen) {
            mCloudSync.update();
            _updateDevFolder();
        }
        if (mFrameHook)
            mFrameHook(framesRun);
        if (frozen)
            _drawCoveredFrame();
        else
            mLoop.drawFrame();
        // Outside the screens' update, so an alert it shows covers a level
        // that is not in the middle of a frame.
        ProgressBookings::update(_secondsSince(mKeptResultsTicks));
        ++framesRun;
        if (lastFrame)
            break;
    }
    mWindow.setBeforePresent(nullptr);
    mLifecycle.terminate();
    // What the workers handed over during the last frame still reaches its owners.
    Torvane::MainThreadQueue::drain();
    XKVConnectionQueueManager::shutdown();
    XKVAnalytics::destroySharedInstance();
    Torvane::ReachabilityService::shutdown();
    Torvane::ScreenManager::reset();
    Torvane::SoundManager::teardown();
    mWindow.close();
    SDL_Quit();
    return exitCode;
}

// Window focus is the application being active, minimising is the
// background; F9 pretends the GL context was lost.
InputRouter::WindowActions DesktopHost::_windowActions()
{
    InputRouter::WindowActions actions;
    actions.quit = [this] { mQuit = true; };
    actions.toggleFullscreen = [this] {
        mWindow.toggleFullscreen();
        mInput.syncWindowSize();
    };
    actions.focusLost = [this] { mLifecycle.resignActive(); };
    actions.focusGained = [this] { mLifecycle.becomeActive(); };
    actions.minimised = [this] { mLifecycle.enterBackground(); };
    actions.restored = [this] { mLifecycle.enterForeground(); };
    actions.lowMemory = [this] { mLifecycle.memoryWarning(); };
    actions.exposed = [this] {
        if (!mLoop.isAnimating())
            mWindow.swap();
    };
    actions.graphicsLost = [this] { loseGraphics(); };
    actions.scrollWheel = &scrollTopScreen;
    return actions;
}

void DesktopHost::loseGraphics()
{
    Torvane::TextureManager::getManager()->invalidateTextures(true);
    mLoop.setNeedsGraphicsRestore();
}

void DesktopHost::_drawCoveredFrame()
{
    mWindow.setFramebuffer();
    mWindow.clearBuffers();
    if (mLoop.initialized())
        Torvane::ScreenManager::draw(15);
    mAlerts.draw();
    mWindow.presentFramebuffer();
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
