// Times every shipped level's frame against the main menu's, in one run, so
// the figure holds on any machine and under any load: the game boots headless
// on a 640 x 960 target as screen_bench does, the menu's frames are timed,
// then for each level (every /Levels/<name>.png of the content with its
// .xml beside it, in name order) the level screen is opened with the game's
// camera, kept from ending, warmed up and timed, and the menu is opened and
// timed again. A level's ratio is its median frame over the mean of the two
// menu medians beside it. Each frame is the update of 1/60 s, the draw of the
// screens and transitions and a glFinish, as the headless host draws.
//
// Prints, per level: median and 95th-percentile frame, frames a second over
// the timed frames, the menu's median beside it and the ratio; then the
// median and worst ratio and the levels slower than 60 frames a second (95th
// percentile above 1/60 s). Goal: every ratio at most 2.9, every level at 60
// frames a second with two rasteriser threads on two cores:
//
//   LP_NUM_THREADS=2 taskset -c 0,1 build/bench/levels_bench
//
// --level NAME (repeatable) times only the named levels; --png-dir DIR saves
// each level's last timed frame as DIR/<name>.png, for bench/compare_levels.sh;
// --direct draws the terrain's triangles every frame instead of copying them
// from the terrain layer, the picture the layer must keep; --require-layer
// fails the run (exit status 1, after the whole table) when a level's last
// timed frame drew its terrain straight rather than through the layer, so
// that a picture said to show the layer does; --no-glide starts each level's
// camera where its opening glide would end, so that a short warm-up reaches a
// frame copied from the layer.
//
//   levels_bench [--level NAME]... [--frames N] [--warm-up N] [--menu-frames N] [--png-dir DIR] [--direct]
//                [--require-layer] [--no-glide]

#include "BenchGame.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGL.h"

#include "Fluids/Fluids.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GraphicsGL.h"
#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/RururuvoMessageForwarder.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {


constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr double kRatioGoal = 2.9;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
// The menu's untimed frames before its timed ones; a level's default warm-up
// is longer: its haze and sparks take seconds to reach their steady amount.
constexpr int kMenuWarmUp = 60;
// Frames a screen may take to come up (boot steps, loads, fades) before it counts as missing.
constexpr int kMaxFrames = 600;

struct Options {
    std::vector<std::string> levels;
    int frames = 180;
    int warmUp = 240;
    int menuFrames = 120;
    std::string pngDir;
    bool direct = false;
    bool requireLayer = false;
    bool noGlide = false;
};

struct Times {
    double median = 0.0;
    double p95 = 0.0;
    double fps = 0.0;
};

inline __attribute__((always_inline)) void frameBody()
{
    Torvane::ScreenManager::update(1.0f / 60.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Torvane::ScreenManager::draw(Torvane::ScreenManager::DM_SCREENS | Torvane::ScreenManager::DM_TRANSITIONS);
    glFinish();
}

// The timed frame, out of line so a profiler can count it alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*runOneFrame*').
__attribute__((noinline)) void runOneFrame()
{
    frameBody();
}

__attribute__((noinline)) void runUntimedFrame()
{
    frameBody();
    asm volatile("" ::: "memory");
}

bool settled(unsigned int name)
{
    Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
    return top && top->mName == name && Torvane::ScreenManager::mPrepList.empty() &&
           !Torvane::ScreenManager::isTransitioning();
}

bool settleOnMenu()
{
    Rururuvo::GameSettings::goMainMenu(false);
    Torvane::ScreenManager::commitScreenChanges();
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        runUntimedFrame();
        if (settled(Rururuvo::ST_MainMenu))
            return true;
    }
    return false;
}

Rururuvo::Screen_WaterTest* levelScreen()
{
    return dynamic_cast<Rururuvo::Screen_WaterTest*>(
        Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_WaterTest));
}

// Opens the level as the flow controller does (its pack known, the game's
// camera), without the flow's cut-scenes and bookings.
bool settleOnLevel(const std::string& name, bool direct, bool noGlide)
{
    const std::string file = "/Levels/" + name;
    std::string pack, facebookName, levelName;
    int packIndex = -1, levelIndex = -1, storyline = 0;
    bool bonus = false, secret = false;
    // The pack picks the coal glow's colours; a level outside the database plays in none.
    if (!Rururuvo::GameSettings::packAndLevelInfoFromLevelFilename(file, pack, packIndex, facebookName, levelName,
                                                                   levelIndex, storyline, bonus, secret, {}))
        pack.clear();
    Rururuvo::GameSettings::currentLevelPackName = pack;

    // Each level starts from the same random state and refraction phase,
    // whatever ran before it, so that its saved frame compares across runs.
    Torvane::Random::seed(1);
    Rururuvo::Fluids::resetRefractionPhase();
    Torvane::ScreenManager::popAllScreens();
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property(file + ".png"));
    keys.setValueForKey("CameraSize", Torvane::Property(Torvane::Vector2(64.0f, 96.0f)));
    keys.setValueForKey("CameraPos", Torvane::Property(Torvane::Vector2(0.0f, 0.0f)));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest, keys);
    Torvane::ScreenManager::commitScreenChanges();
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        runUntimedFrame();
        Rururuvo::Screen_WaterTest* screen = levelScreen();
        if (screen && screen->finishedLoading() && settled(Rururuvo::ST_WaterTest)) {
            // Timed in play: neither the results nor a replay take over the frames.
            if (screen->mWorld && screen->mWorld->mGameState)
                screen->mWorld->mGameState->mFluids = nullptr;
            if (screen->mWorld)
                screen->mWorld->mTerrainLayerOn = !direct;
            if (noGlide) {
                screen->mCameraController->clearQueue();
                screen->mCamera->setPosition(screen->mCameraPos);
                screen->mCamera->setSize(screen->mCameraSize);
            }
            return true;
        }
    }
    return false;
}

Times timeFrames(int frames, int warmUp)
{
    for (int frame = 0; frame < warmUp; ++frame)
        runUntimedFrame();
    std::vector<double> times;
    double sum = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        runOneFrame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        sum += times.back();
    }
    std::sort(times.begin(), times.end());
    Times t;
    t.median = times[times.size() / 2];
    t.p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    t.fps = sum > 0.0 ? 1000.0 * static_cast<double>(frames) / sum : 0.0;
    return t;
}

// Every level image of the content with its level file beside it.
std::vector<std::string> shippedLevels()
{
    std::vector<std::string> names;
    const std::filesystem::path folder = std::filesystem::path(CONTENT_DIR) / "Levels";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".png" && std::filesystem::exists(std::filesystem::path(path).replace_extension(".xml")))
            names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--level") == 0 && hasValue)
            options.levels.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--frames") == 0 && hasValue)
            options.frames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--warm-up") == 0 && hasValue)
            options.warmUp = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--menu-frames") == 0 && hasValue)
            options.menuFrames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--png-dir") == 0 && hasValue)
            options.pngDir = argv[++i];
        else if (std::strcmp(argv[i], "--direct") == 0)
            options.direct = true;
        else if (std::strcmp(argv[i], "--require-layer") == 0)
            options.requireLayer = true;
        else if (std::strcmp(argv[i], "--no-glide") == 0)
            options.noGlide = true;
        else {
            std::fprintf(stderr, "usage: levels_bench [--level NAME]... [--frames N] [--warm-up N] "
                                 "[--menu-frames N] [--png-dir DIR] [--direct] [--require-layer] [--no-glide]\n");
            return false;
        }
    }
    if (options.levels.empty())
        options.levels = shippedLevels();
    return true;
}

// Whether the level's last frame copied its terrain from the layer.
bool lastFrameLayered()
{
    const Rururuvo::Screen_WaterTest* screen = levelScreen();
    return screen && screen->mWorld && screen->mWorld->mTerrainLayerOn &&
           screen->mWorld->mTerrainLayer.lastDrawLayered();
}

// The whole table; false when a screen never came up or, asked for, a level's
// last frame did not go through the terrain layer.
bool run(const Options& options)
{
    if (!settleOnMenu()) {
        std::fprintf(stderr, "levels_bench: the main menu did not come up within %d frames\n", kMaxFrames);
        return false;
    }
    double menuBefore = timeFrames(options.menuFrames, kMenuWarmUp).median;
    std::printf("%-24s %9s %9s %7s %9s %7s\n", "level", "median ms", "p95 ms", "fps", "menu ms", "ratio");
    std::vector<double> ratios;
    std::vector<std::string> slow;
    std::vector<std::string> straight;
    double worst = 0.0;
    std::string worstName;
    for (const std::string& name : options.levels) {
        if (!settleOnLevel(name, options.direct, options.noGlide)) {
            std::fprintf(stderr, "levels_bench: %s did not finish loading within %d frames\n", name.c_str(),
                         kMaxFrames);
            return false;
        }
        const Times level = timeFrames(options.frames, options.warmUp);
        if (options.requireLayer && !lastFrameLayered())
            straight.push_back(name);
        if (!options.pngDir.empty()) {
            const std::string png = options.pngDir + "/" + name + ".png";
            if (!TestSupport::HeadlessGL::instance().savePNG(png))
                std::fprintf(stderr, "levels_bench: cannot write %s\n", png.c_str());
        }
        if (!settleOnMenu()) {
            std::fprintf(stderr, "levels_bench: the main menu did not come back after %s\n", name.c_str());
            return false;
        }
        const double menuAfter = timeFrames(options.menuFrames, kMenuWarmUp).median;
        const double menu = 0.5 * (menuBefore + menuAfter);
        menuBefore = menuAfter;
        const double ratio = menu > 0.0 ? level.median / menu : 0.0;
        ratios.push_back(ratio);
        if (ratio > worst) {
            worst = ratio;
            worstName = name;
        }
        if (level.p95 > kFrameBudgetMs)
            slow.push_back(name);
        std::printf("%-24s %9.2f %9.2f %7.1f %9.2f %7.2f%s\n", name.c_str(), level.median, level.p95, level.fps, menu,
                    ratio, ratio > kRatioGoal ? "  over" : "");
        std::fflush(stdout);
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%zu levels at %d x %d: median ratio %.2f, worst %.2f (%s), goal <= %.1f; "
                "below 60 frames a second (p95 > %.1f ms): %zu",
                ratios.size(), kWidth, kHeight, sorted.empty() ? 0.0 : sorted[sorted.size() / 2], worst,
                worstName.c_str(), kRatioGoal, kFrameBudgetMs, slow.size());
    for (const std::string& name : slow)
        std::printf(" %s", name.c_str());
    std::printf("\n");
    for (const std::string& name : straight)
        std::fprintf(stderr, "levels_bench: %s: the last timed frame drew the terrain straight, not through the layer\n",
                     name.c_str());
    return straight.empty();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return 2;

    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
    if (!gl.ok()) {
        std::fprintf(stderr, "levels_bench: no headless GL context: %s\n", gl.error().c_str());
        return 1;
    }
    gl.useTarget(kWidth, kHeight);

    char pattern[] = "/tmp/rururuvo-levels-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "levels_bench: no temporary folder\n");
        return 1;
    }
    int status = 0;
    {
        BenchSupport::BenchGame game(pattern, kWidth, kHeight);
        game.start();
        // The start seeds from the clock; a fixed seed makes the saved pictures comparable.
        Torvane::Random::seed(1);
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        // The state record learns the target, as the host's knows its window:
        // the level screen puts back the frame buffer and viewport it finds
        // recorded after its fluid passes.
        Torvane::GraphicsGL::bindFramebuffer(static_cast<int>(gl.framebuffer()));
        Torvane::GraphicsGL::setViewport(0, 0, kWidth, kHeight);
        // A fresh folder boots into the menu with the age gate over it; once
        // the boot has installed the player database, an age is stored so
        // that the menu comes up alone.
        bool booted = false;
        for (int frame = 0; frame < kMaxFrames && !booted; ++frame) {
            runUntimedFrame();
            booted = settled(Rururuvo::ST_AgeGate);
        }
        if (!booted) {
            std::fprintf(stderr, "levels_bench: the age gate did not come up within %d frames\n", kMaxFrames);
            status = 1;
        } else {
            Rururuvo::Screen_AgeGate::storeAge(30);
            if (!run(options))
                status = 1;
        }
    }
    std::filesystem::remove_all(pattern);
    return status;
}
