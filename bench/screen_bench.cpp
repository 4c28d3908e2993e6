// Times the frames of the first screens a player sees, headless, on a
// 640 x 960 target: the game starts on a fresh user folder, boots into the
// main menu, which puts the age gate over itself; once the gate has settled,
// its frames are timed ("age-gate"). Then an age is stored and the menu
// entered anew; once it has settled, its frames are timed ("menu"). Each frame
// is the update of 1/60 s, the draw of the screens and transitions and a
// glFinish, as the headless host draws. Prints the mean, median, 95th
// percentile, slowest frame and processor time per frame (all threads, steadier
// than the wall clock on a busy machine); the goal is a mean of at most 5 ms on
// two cores: taskset -c 0,1 screen_bench. The timed frame is runOneFrame, out
// of line so that callgrind can count it alone:
// LP_NUM_THREADS=0 valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*runOneFrame*' screen_bench --frames 10
// With --png FILE the last timed frame is saved, so that pictures can be
// compared (bench/png_diff.py); "both" saves two, the screen's name put
// before the extension (FILE-age-gate.png, FILE-menu.png).
//
//   screen_bench [age-gate|menu|both] [--frames N] [--warm-up N] [--png FILE]

#include "BenchGame.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGL.h"

#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/RururuvoMessageForwarder.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {


constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr double kGoalMilliseconds = 5.0;
// Frames a screen may take to come up (boot steps, fades) before it counts as missing.
constexpr int kMaxFrames = 600;

inline __attribute__((always_inline)) void frameBody()
{
    Torvane::ScreenManager::update(1.0f / 60.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Torvane::ScreenManager::draw(Torvane::ScreenManager::DM_SCREENS | Torvane::ScreenManager::DM_TRANSITIONS);
    glFinish();
}

// The timed frame, out of line for the profiler.
__attribute__((noinline)) void runOneFrame()
{
    frameBody();
}

// Every other frame, out of line under another name so the profiler does not
// count it with the timed ones.
__attribute__((noinline)) void runUntimedFrame()
{
    frameBody();
    asm volatile("" ::: "memory");
}

double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Untimed frames until `name` is the top screen with no change or transition
// pending; false when it never is.
bool settleOn(unsigned int name)
{
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        runUntimedFrame();
        Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
        if (top && top->mName == name && Torvane::ScreenManager::mPrepList.empty() &&
            !Torvane::ScreenManager::isTransitioning())
            return true;
    }
    return false;
}

// FILE of --png for a single screen, FILE-what.ext for both.
std::string picturePath(const std::string& png, bool both, const char* what)
{
    if (png.empty() || !both)
        return png;
    const size_t dot = png.rfind('.');
    const size_t slash = png.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? png.substr(0, dot) : png;
    return stem + "-" + what + (hasExtension ? png.substr(dot) : std::string(".png"));
}

void timeFrames(const char* what, int frames, int warmUp, const std::string& png)
{
    for (int frame = 0; frame < warmUp; ++frame)
        runUntimedFrame();
    std::vector<double> times;
    double sum = 0.0;
    const double cpuStart = processCpuMilliseconds();
    for (int frame = 0; frame < frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        runOneFrame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        sum += times.back();
    }
    const double cpu = (processCpuMilliseconds() - cpuStart) / static_cast<double>(frames);
    std::sort(times.begin(), times.end());
    const double mean = sum / static_cast<double>(frames);
    std::printf("%s frame at %d x %d: mean %.3f ms, median %.3f ms, p95 %.3f ms, slowest %.3f ms, processor time "
                "%.3f ms over %d frames (goal <= %.1f ms)\n",
                what, kWidth, kHeight, mean, times[times.size() / 2],
                times[std::min(times.size() - 1, times.size() * 95 / 100)], times.back(), cpu, frames,
                kGoalMilliseconds);
    if (!png.empty() && !TestSupport::HeadlessGL::instance().savePNG(png))
        std::fprintf(stderr, "screen_bench: cannot write %s\n", png.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = "both";
    int frames = 300;
    int warmUp = 60;
    std::string png;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--warm-up") == 0 && i + 1 < argc)
            warmUp = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else
            mode = argv[i];
    }
    if (mode != "both" && mode != "age-gate" && mode != "menu") {
        std::fprintf(stderr, "unknown mode '%s' (\"age-gate\", \"menu\" or \"both\")\n", mode.c_str());
        return 2;
    }

    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
    if (!gl.ok()) {
        std::fprintf(stderr, "screen_bench: no headless GL context: %s\n", gl.error().c_str());
        return 1;
    }
    gl.useTarget(kWidth, kHeight);

    char pattern[] = "/tmp/rururuvo-screen-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "screen_bench: no temporary folder\n");
        return 1;
    }
    int status = 0;
    {
        BenchSupport::BenchGame game(pattern, kWidth, kHeight);
        game.start();
        // The start seeds from the clock; a fixed seed makes the saved pictures comparable.
        Torvane::Random::seed(1);

        // A fresh folder has no age: the booted menu puts the gate over itself.
        if (!settleOn(Rururuvo::ST_AgeGate)) {
            std::fprintf(stderr, "screen_bench: the age gate did not come up within %d frames\n", kMaxFrames);
            status = 1;
        } else {
            if (mode != "menu")
                timeFrames("age-gate", frames, warmUp, picturePath(png, mode == "both", "age-gate"));
            if (mode != "age-gate") {
                // What the gate's confirm does with an age given.
                Rururuvo::Screen_AgeGate::storeAge(30);
                Rururuvo::GameSettings::goMainMenu(false);
                Torvane::ScreenManager::commitScreenChanges();
                if (!settleOn(Rururuvo::ST_MainMenu)) {
                    std::fprintf(stderr, "screen_bench: the main menu did not come up within %d frames\n",
                                 kMaxFrames);
                    status = 1;
                } else {
                    timeFrames("menu", frames, warmUp, picturePath(png, mode == "both", "menu"));
                }
            }
        }
    }
    std::filesystem::remove_all(pattern);
    return status;
}
