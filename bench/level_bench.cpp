// Times the level screen headless. Mode "load" (the default): screen 1 is
// pushed in-process with a level of the shipped content and the screen
// manager runs until the screen reports finishedLoading(); each run starts
// on fresh texture, curve and layout caches. Prints the milliseconds of each
// run and their mean; the goal is a mean of at most 50 ms. Mode "frame": the
// level loaded once, then whole frames (update of 1/60 s and the draw of both
// layers, finished on the GPU) on a 640 x 960 target after a warm-up; prints
// the mean, the 95th percentile and the slowest frame; the goal is a mean of
// at most 8 ms. Run it pinned as the goal assumes: taskset -c 0,1 level_bench
// frame. Both frame modes also print the median and the processor time per
// frame (all threads), steadier than the wall clock on a busy machine. The
// frame is runOneFrame, out of line so callgrind can count it alone:
// LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no
// --collect-atstart=no --toggle-collect='*runOneFrame*' level_bench frame
// --frames 10 (the rasterizer then works in the counted thread; the warm-up
// runs uninstrumented). Mode "update": the same,
// timing the screen's update alone (the world's step with every object of the level, no draw); the goal is a mean
// of at most 0.5 ms on one core: taskset -c 0 level_bench update. The default
// level is the shipped level with the most objects. In "frame" mode --whole
// draws the fluid passes over the whole target (no limit to the fluid's
// recent pixels) and the background behind the terrain whole (not only where
// cells are open), and --png FILE saves the last frame, so the two pictures
// can be compared (bench/png_diff.py).
//
//   level_bench [load|frame|update] [--level /Levels/<name>.png] [--runs N] [--frames N] [--warm-up N]
//               [--whole] [--png FILE]

#include "CallgrindMarks.h"
#include "support/HeadlessGL.h"

#include "Graphics/GLHeaders.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

namespace {

// The level screen on the stack has loaded its level and its heads-up layout.
bool levelScreenLoaded()
{
    auto* screen = dynamic_cast<Rururuvo::Screen_WaterTest*>(
        Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_WaterTest));
    return screen && screen->finishedLoading();
}

constexpr double kGoalMilliseconds = 50.0;
constexpr double kFrameGoalMilliseconds = 8.0;
constexpr double kUpdateGoalMilliseconds = 0.5;
constexpr int kMaxFrames = 600;
constexpr int kWarmUpFrames = 60;
// Frames before the timed ones; --warm-up changes it (the fluid passes keep to
// the fluid's pixels only after their first seconds).
int gWarmUpFrames = kWarmUpFrames;

// Milliseconds from the push to the loaded level, or -1 when it never loaded.
double timeOneLoad(const std::string& level)
{
    Torvane::TextureManager::reset();
    // As the game loads them: without them no texture is premultiplied.
    Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
    Torvane::CurveManager::reset();
    Torvane::WidgetHelper::reset();
    Torvane::CharacterManager::reset();
    Rururuvo::ScreenLoader::install();

    const auto start = std::chrono::steady_clock::now();
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property(level));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest, keys);
    Torvane::ScreenManager::commitScreenChanges();
    bool loaded = false;
    for (int frame = 0; frame < kMaxFrames && !loaded; ++frame) {
        Torvane::ScreenManager::update(frame == 0 ? 0.0f : 1.0f / 60.0f);
        loaded = levelScreenLoaded();
    }
    const auto end = std::chrono::steady_clock::now();

    Torvane::ScreenManager::reset();
    Rururuvo::ScreenLoader::reset();
    return loaded ? std::chrono::duration<double, std::milli>(end - start).count() : -1.0;
}

inline __attribute__((always_inline)) void frameBody(bool updateOnly)
{
    Torvane::ScreenManager::update(1.0f / 60.0f);
    if (updateOnly)
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Torvane::ScreenManager::draw(Torvane::ScreenManager::DM_SCREENS | Torvane::ScreenManager::DM_TRANSITIONS);
    glFinish();
}

// One whole timed frame; kept out of line so a profiler can count its work
// alone (valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*runOneFrame*'). The warm-up runs the same frame inline,
// so it is not counted with them.
__attribute__((noinline)) void runOneFrame(bool updateOnly)
{
    frameBody(updateOnly);
}

// The warm-up's frame, out of line under another name: the compiler may fold
// an inlined copy into a call of runOneFrame, and the profiler would then
// count the warm-up too.
__attribute__((noinline)) void runWarmUpFrame(bool updateOnly)
{
    frameBody(updateOnly);
    asm volatile("" ::: "memory");
}

// Milliseconds of processor time the whole process (the rasterizer's threads
// included) has used so far. On a shared machine this is steadier than the
// wall clock, which also counts the time other processes hold the cores.
double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

struct FrameTimes {
    double mean = 0.0;
    double median = 0.0;
    double p95 = 0.0;
    double slowest = 0.0;
    double cpuMean = 0.0;
};

// `frames` timed frames of the level in play (drawn too unless `updateOnly`);
// false when it never loaded.
bool timeFrames(const std::string& level, int frames, bool updateOnly, bool whole, const std::string& png,
                FrameTimes& result)
{
    Rururuvo::ScreenLoader::install();
    Torvane::ScreenManager::mLayerCount = 2;
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property(level));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest, keys);
    Torvane::ScreenManager::commitScreenChanges();
    bool loaded = false;
    for (int frame = 0; frame < kMaxFrames && !loaded; ++frame) {
        Torvane::ScreenManager::update(frame == 0 ? 0.0f : 1.0f / 60.0f);
        loaded = levelScreenLoaded();
    }
    if (!loaded)
        return false;
    // Timed in play: the level is kept from ending, so neither the results
    // nor a replay take over the frames.
    auto* screen = static_cast<Rururuvo::Screen_WaterTest*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_WaterTest));
    screen->mWorld->mGameState->mFluids = nullptr;
    screen->mWorld->mBackgroundThroughOpenCells = !whole;
    if (screen->mWorld->mFluids)
        screen->mWorld->mFluids->mLimitDrawRegion = !whole;

    for (int frame = 0; frame < gWarmUpFrames; ++frame)
        runWarmUpFrame(updateOnly);
    std::vector<double> times;
    double sum = 0.0;
    const double cpuStart = processCpuMilliseconds();
    CALLGRIND_START_INSTRUMENTATION;
    for (int frame = 0; frame < frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        runOneFrame(updateOnly);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        sum += times.back();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    result.cpuMean = (processCpuMilliseconds() - cpuStart) / static_cast<double>(frames);
    std::sort(times.begin(), times.end());
    result.mean = sum / static_cast<double>(frames);
    result.median = times[times.size() / 2];
    result.p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    result.slowest = times.back();
    if (!png.empty() && !TestSupport::HeadlessGL::instance().savePNG(png))
        std::fprintf(stderr, "cannot write %s\n", png.c_str());
    Torvane::ScreenManager::reset();
    Rururuvo::ScreenLoader::reset();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = "load";
    std::string level = "/Levels/pump_room.png";
    int runs = 10;
    int frames = 600;
    bool whole = false;
    std::string png;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc)
            level = argv[++i];
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--warm-up") == 0 && i + 1 < argc)
            gWarmUpFrames = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--whole") == 0)
            whole = true;
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else
            mode = argv[i];
    }
    if (mode != "load" && mode != "frame" && mode != "update") {
        std::fprintf(stderr, "unknown mode '%s' (\"load\", \"frame\" or \"update\")\n", mode.c_str());
        return 2;
    }

    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
    if (!gl.ok()) {
        std::fprintf(stderr, "no GL context: %s\n", gl.error().c_str());
        return 1;
    }
    const int width = mode == "frame" ? 640 : 320;
    const int height = mode == "frame" ? 960 : 480;
    gl.useTarget(width, height);
    // The state record starts on the target, as the host's starts on its window.
    Torvane::GraphicsGL::resetState();
    Torvane::GraphicsGL::bindFramebuffer(static_cast<int>(gl.framebuffer()));
    Torvane::GraphicsGL::setViewport(0, 0, width, height);
    Torvane::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
    Torvane::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
    Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
    Rururuvo::GameSettings::loadFluidTextures();
    Torvane::Random::seed(1);

    if (mode == "frame" || mode == "update") {
        const bool updateOnly = mode == "update";
        FrameTimes t;
        if (!timeFrames(level, frames, updateOnly, whole, png, t)) {
            std::fprintf(stderr, "%s did not finish loading within %d frames\n", level.c_str(), kMaxFrames);
            return 1;
        }
        std::printf("%s %s%s: mean %.3f ms, median %.3f ms, p95 %.3f ms, slowest %.3f ms, processor time %.3f ms"
                    " over %d frames (goal <= %.1f ms)\n",
                    mode.c_str(), level.c_str(), updateOnly ? "" : " at 640 x 960", t.mean, t.median, t.p95, t.slowest,
                    t.cpuMean, frames, updateOnly ? kUpdateGoalMilliseconds : kFrameGoalMilliseconds);
        return 0;
    }

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double ms = timeOneLoad(level);
        if (ms < 0.0) {
            std::fprintf(stderr, "%s did not finish loading within %d frames\n", level.c_str(), kMaxFrames);
            return 1;
        }
        times.push_back(ms);
        std::printf("run %d: %.2f ms\n", run + 1, ms);
    }
    double sum = 0.0;
    for (double ms : times)
        sum += ms;
    const double mean = sum / static_cast<double>(times.size());
    std::printf("load %s: mean %.2f ms over %d runs (goal <= %.0f ms)\n", level.c_str(), mean, runs,
                kGoalMilliseconds);
    return 0;
}
