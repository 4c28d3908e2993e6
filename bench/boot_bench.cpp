// Times the game's start on a fresh user folder, headless: from bringing the
// game up (folders, texts, settings, the main menu pushed with "FirstLoad")
// through the boot's frames (database install, atlases, character, notices,
// fonts, fluids, sounds, logo fade) to the frame that enters the menu. Each
// frame is updated, drawn into an off-screen target and finished, as the
// headless host does.
// Prints the milliseconds of each run and their median; the goal is 500 ms.
// Then the process's peak resident memory over all runs; the goal is 150 MB
// for one start (--runs 1).

#include "BenchGame.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGL.h"
#include "support/ResidentMemory.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/FrameLoop.h"
#include "Host/FrameSurface.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {


constexpr int kDefaultRuns = 5;
constexpr double kGoalMilliseconds = 500.0;
constexpr double kGoalPeakMegabytes = 150.0;

// One start on a fresh folder; the milliseconds to the entered menu, or a
// negative number when the menu did not enter within the frame budget.
double timeOneBoot(const std::string& library)
{
    // Every cache the start fills goes with the game, so that each run starts
    // as cold as a new process does (bar the GL driver).
    BenchSupport::BenchGame game(library);

    const auto start = std::chrono::steady_clock::now();
    game.start();
    double elapsed = -1.0;
    for (int frame = 0; frame < 200; ++frame) {
        Torvane::ScreenManager::update(1.0f / 60.0f);
        Torvane::ScreenManager::draw(15);
        // The desktop host's off-screen present: the frame is finished, or
        // the driver queues every frame's commands.
        glFinish();
        auto* menu = dynamic_cast<Rururuvo::Screen_MainMenu*>(
            Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_MainMenu));
        if (menu && menu->mLoadingDone) {
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }

    return elapsed;
}

// The resident memory now; 0 when unreadable.
double residentMegabytes()
{
    return static_cast<double>(residentBytes()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    // boot_bench [--runs N]: one run shows the peak memory of a single start.
    int runCount = kDefaultRuns;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs")
            runCount = std::max(1, std::atoi(argv[i + 1]));
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
    if (!gl.ok()) {
        std::fprintf(stderr, "boot_bench: no headless GL context: %s\n", gl.error().c_str());
        return 1;
    }
    gl.useTarget(320, 480);

    std::vector<double> runs;
    for (int run = 0; run < runCount; ++run) {
        char pattern[] = "/tmp/rururuvo-boot-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::fprintf(stderr, "boot_bench: no temporary folder\n");
            return 1;
        }
        const double ms = timeOneBoot(pattern);
        std::filesystem::remove_all(pattern);
        if (ms < 0.0) {
            std::fprintf(stderr, "boot_bench: the menu did not enter within 200 frames\n");
            return 1;
        }
        // What a start leaves behind shows as growth from run to run.
        std::printf("run %d: %.1f ms, resident afterwards %.1f MB\n", run + 1, ms, residentMegabytes());
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    std::printf("fresh user folder to the entered menu: median %.1f ms (goal %.0f ms) %s\n", median,
                kGoalMilliseconds, median <= kGoalMilliseconds ? "ok" : "OVER");
    // Linux reports the peak in kilobytes.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        const double peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
        std::printf("peak resident memory: %.1f MB (goal %.0f MB) %s\n", peak, kGoalPeakMegabytes,
                    peak <= kGoalPeakMegabytes ? "ok" : "OVER");
    }
    return 0;
}
