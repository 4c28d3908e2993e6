#pragma once

#include "CommandLine.h"
#include "DesktopWindow.h"
#include "FrameClock.h"
#include "InputRouter.h"
#include "UserFolders.h"

#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"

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

    // Returns the process exit code.
    int run();

private:
    bool _start();
    void _viewWillAppear();
    InputRouter::WindowActions _windowActions();
    bool _writeScreenshot();

    CommandLineOptions mOptions;
    UserFolders mFolders;
    std::string mContentDir;
    DesktopWindow mWindow;
    FrameClock mClock;
    FrameLoop mLoop;
    HostLifecycle mLifecycle;
    std::unique_ptr<GameInitialiser> mInitialiser;
    bool mQuit = false;
    InputRouter mInput;
};

} // namespace Rururuvo::Desktop
