#pragma once

#include "CommandLine.h"
#include "DesktopWindow.h"
#include "FrameClock.h"
#include "InputRouter.h"
#include "UserFolders.h"

#include <string>

namespace Rururuvo::Desktop {

// Runs the game on the desktop: window, frame loop, input, screenshots.
class DesktopHost {
public:
    explicit DesktopHost(const CommandLineOptions& options);

    // Returns the process exit code.
    int run();

private:
    bool _start();
    void _frame(double elapsedSeconds);
    bool _writeScreenshot();

    CommandLineOptions mOptions;
    UserFolders mFolders;
    std::string mContentDir;
    DesktopWindow mWindow;
    FrameClock mClock;
    bool mQuit = false;
    InputRouter mInput;
};

} // namespace Rururuvo::Desktop
