// Shows one screen of the game headless and writes it as a PNG: starts the
// game as the desktop executable does, then pushes screens, plays or wins
// levels from inside the process. Every option of the game itself works too.
//
//   rururuvo_screenshot --user-dir DIR --screenshot FILE [--frames N] [steps...]

#include "PlayerAge.h"
#include "ShotPlan.h"

#include "CommandLine.h"
#include "DesktopHost.h"
#include "UserFolders.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace Rururuvo;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    Screenshot::ShotPlan plan;
    std::string error;
    if (!plan.parse(arguments, error)) {
        std::fprintf(stderr, "rururuvo_screenshot: %s (try --help)\n", error.c_str());
        return 2;
    }
    const Desktop::CommandLineResult parsed = Desktop::parseCommandLine(arguments);
    if (!parsed.ok) {
        std::fprintf(stderr, "rururuvo_screenshot: %s\n", parsed.error.c_str());
        return 2;
    }
    Desktop::CommandLineOptions options = parsed.options;
    if (options.showHelp || options.showVersion) {
        std::fputs(Desktop::commandLineHelp("rururuvo_screenshot").c_str(), stdout);
        std::fputs(Screenshot::ShotPlan::help().c_str(), stdout);
        return 0;
    }
    // A player's own folder is never touched: shots need one of their own.
    if (options.userDir.empty() || options.screenshotPath.empty()) {
        std::fprintf(stderr, "rururuvo_screenshot: --user-dir and --screenshot are required (try --help)\n");
        return 2;
    }
    if (options.fixedDt < 0)
        options.fixedDt = 1.0 / 60.0;
    const int minimumFrames = plan.lastStepFrame() + plan.stepFrames();
    if (options.frames < 0)
        options.frames = std::max(minimumFrames, plan.firstFrame());
    else if (!plan.steps().empty() && options.frames < minimumFrames)
        std::fprintf(stderr, "rururuvo_screenshot: %d frames end before the last step has shown (%d)\n",
                     options.frames, minimumFrames);

    if (plan.age() > 0) {
        const std::string content = options.contentDir.empty() ? RURURUVO_DEFAULT_CONTENT_DIR : options.contentDir;
        if (!Screenshot::storePlayerAge(Desktop::UserFolders::resolve(options.userDir).dataDir, content, plan.age(),
                                        error)) {
            std::fprintf(stderr, "rururuvo_screenshot: %s\n", error.c_str());
            return 1;
        }
    }
    Desktop::DesktopHost host(options);
    plan.setLoseGraphics([&host] { host.loseGraphics(); });
    plan.setAlerts(&host.alertPresenter());
    host.setFrameHook([&plan](int frame) { plan.atFrame(frame); });
    return host.run();
}
