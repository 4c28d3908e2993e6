#pragma once

#include "CommandLine.h"
#include "DesktopHostServices.h"
#include "DesktopWindow.h"
#include "FrameClock.h"
#include "InputChain.h"
#include "UserFolderLock.h"
#include "UserFolders.h"

#include "Game/CloudSync.h"
#include "Host/CloudStore.h"
#include "Host/CrossSellQuery.h"
#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/ContentUpdateFlow.h"
#include "Host/DovelAssetManager.h"
#include "Host/HostAlertView.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/LocalStoreSheet.h"
#include "Host/PhotoLibrarySave.h"
#include "Host/RewardAssetManager.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Host/StorePages.h"

#include <functional>
#include <memory>
#include <string>

namespace Rururuvo::Desktop {

// Runs the game on the desktop: the application delegate and view controller
// in one. It opens the window, initialises the game when the window is first
// shown, drives the frame loop, turns window events into the application's
// lifecycle and SDL input into touches and tilt, and takes screenshots.
class DesktopHost {
public:
    explicit DesktopHost(const CommandLineOptions& options);
    ~DesktopHost();

    // Returns the process exit code.
    int run();

    // Called with the frame's index before each frame is drawn, once the game
    // has loaded: lets a tool drive the running game in-process.
    void setFrameHook(std::function<void(int)> hook) { mFrameHook = std::move(hook); }
    // What a lost GL context does (F9 pretends one): textures invalid, the
    // restore screen on the next frame.
    void loseGraphics();

    // The host-drawn modal every service that asks the player goes through.
    HostAlertPresenter& alertPresenter() { return mAlerts; }

private:
    bool _start();
    // False when another copy of the game holds the data folder: the player
    // is told, and nothing in the folder is touched.
    bool _holdUserFolder();
    void _removeSaveLeftovers();
    void _tellUserFolderInUse();
    void _viewWillAppear();
    // The developer folder's queue pump and tuning-file poll.
    void _updateDevFolder();
    float _secondsSince(uint32_t& ticks) const;
    bool _readyToQuit();
    InputRouter::WindowActions _windowActions();
    // Initialisation's step for the bus: the cloud's availability is known
    // before the forwarder puts the dispatcher ahead of every game receiver.
    void _createMessageBridge();
    bool _writeScreenshot();
    // The game's last picture, not updated, with the modal over it.
    void _drawCoveredFrame();
    // The frame loop, the lifecycle and initialisation reach the ads.
    void _wireAds();

    // First: released only once everything that writes the folder is gone.
    UserFolderLock mFolderLock;
    CommandLineOptions mOptions;
    UserFolders mFolders;
    std::string mContentDir;
    DesktopWindow mWindow;
    FrameClock mClock;
    FrameLoop mLoop;
    HostLifecycle mLifecycle;
    HostAlertView mAlerts;
    ContentUpdateFlow mContentUpdate{&mAlerts};
    DovelAssetManager mDovelDemo;
    RewardAssetManager mRewardContent;
    std::unique_ptr<GameInitialiser> mInitialiser;
    bool mQuit = false;
    std::function<void(int)> mFrameHook;
    // When the developer folder last ran its timers.
    uint32_t mDevFolderTicks = 0;
    // When the kept results were last given their time.
    uint32_t mKeptResultsTicks = 0;
    // The exit waits for the alert that says what is lost.
    bool mLossToldAtExit = false;
    DesktopHostServices mServices;
    CloudStore mCloudStore;
    CloudSync mCloudSync;
    HostMessageDispatcher mDispatcher;
    CrossSellQuery mCrossSell;
    LocalStoreSheet mStoreSheet{mServices, mDispatcher.links()};
    StorePages mStorePages{mServices, mStoreSheet, mDispatcher.links()};
    PhotoLibrarySave mPhotoSave{&mAlerts};
    // Every SDL event: the ads' filter, then the router.
    InputChain mInput;
    // Last: leaves the bus before anything it reaches is destroyed.
    std::unique_ptr<RururuvoMessageForwarder> mMessageForwarder;
};

} // namespace Rururuvo::Desktop
