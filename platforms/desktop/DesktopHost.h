#pragma once

#include "CommandLine.h"
#include "DesktopHostServices.h"
#include "DesktopWindow.h"
#include "FrameClock.h"
#include "UserFolders.h"

#include "Game/CloudSync.h"
#include "Host/CloudStore.h"
#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Host/TiltKeys.h"
#include "Math/Vector2.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

union SDL_Event;

namespace Rururuvo::Desktop {

// Runs the game on the desktop: the application delegate and view controller
// in one. It opens the window, initialises the game when the window is first
// shown, drives the frame loop, turns window events into the application's
// lifecycle and SDL input into touches and tilt, and takes screenshots.
class DesktopHost {
public:
    explicit DesktopHost(const CommandLineOptions& options);

    // Returns the process exit code.
    int run();

private:
    bool _start();
    void _viewWillAppear();
    // Initialisation's step for the bus: the cloud's availability is known
    // before the forwarder puts the dispatcher ahead of every game receiver.
    void _createMessageBridge();
    void _handleEvent(const SDL_Event& event);
    void _sendTilt();
    bool _writeScreenshot();

    // Fingers reach the game with positions normalised to 0..1 of the
    // design area; the mouse is finger 0, real touches the ids above it.
    void _touchDown(int64_t finger, float x, float y);
    void _touchMoved(int64_t finger, float x, float y);
    void _touchUp(int64_t finger, float x, float y);
    void _backPressed();

    CommandLineOptions mOptions;
    UserFolders mFolders;
    std::string mContentDir;
    DesktopWindow mWindow;
    FrameClock mClock;
    FrameLoop mLoop;
    HostLifecycle mLifecycle;
    std::unique_ptr<GameInitialiser> mInitialiser;
    TiltKeys mTilt;
    DesktopHostServices mServices;
    CloudStore mCloudStore;
    CloudSync mCloudSync;
    HostMessageDispatcher mDispatcher;
    // Last: leaves the bus before anything it reaches is destroyed.
    std::unique_ptr<RururuvoMessageForwarder> mMessageForwarder;
    bool mQuit = false;
    bool mMouseDown = false;
    // Last normalised position of every finger that is down.
    std::map<int64_t, Torvane::Vector2> mLastTouchPositions;
};

} // namespace Rururuvo::Desktop
