// Plays level scenes as the level screen does and prints, per scene: the
// load time, mean / p50 / p95 / max milliseconds per World::update and per
// whole frame (preUpdate, update, postUpdate), the pairs of each frame's
// last fluid step (mean, max), the frames whose last step hit the pair cap,
// live particles at start and end and a hash of every particle position.
//
// Scenes load through the real level path in a headless GL context: the
// terrain picture and the level file are served from memory, the plate
// object from the content folder. One screen (80 x 120 cells) of sealed rock
// basins lined with dirt, one basin per fluid kind so that kinds never meet;
// coal and algae lie only in the mud basin, which passes them; 30 rock plates
// in the basins. The screen drives one frame of game time 1.5 / 60 s per
// fixed display step; 60 warm-up frames, then 300 timed ones, all before mud
// dries and sets. The plumbing scene adds the showcase level's objects
// (spouts, drains, relay, Y-switch, converters, vacuum, motors) with the
// kinds the game registers. Run it pinned to one core: taskset -c N world_bench.

#include "Game/GameSettings.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Sound/SoundManager.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"
#include "support/MemoryFiles.h"
#include "support/SurfacelessGL.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Rururuvo::World;
using Torvane::Vector2;
using namespace RururuvoConstants;

namespace {

constexpr int kWarmUpFrames = 60;
constexpr int kTimedFrames = 300;
constexpr float kGameSpeed = 1.5f;
constexpr float kFrameTime = kGameSpeed / 60.0f;
constexpr int kColumns = 80;
constexpr int kRows = 120;
constexpr int kBasinWidth = 16;
constexpr int kBasinTop = 15;
constexpr int kBasinFloor = 110;
constexpr int kPlatesPerBasin = 6;
constexpr const char* kLevel = "/Levels/bench.png";
constexpr const char* kLevelFile = "/Levels/bench.xml";
// Basins left to right.
const int kBasinKinds[NUM_FLUID_TYPES] = {FT_WATER, FT_MUD, FT_CONTAMINATED_WATER, FT_LAVA, FT_STEAM};

// Palette characters of the terrain picture, in palette order.
const std::string kPalette = ".DRHSACM";

std::vector<std::string> basinPicture()
{
    std::vector<std::string> rows(kRows, std::string(kColumns, '.'));
    for (int basin = 0; basin < NUM_FLUID_TYPES; ++basin) {
        const int left = basin * kBasinWidth;
        const int right = left + kBasinWidth - 1;
        for (int y = kBasinTop; y <= kBasinFloor; ++y) {
            for (int x = left; x <= right; ++x) {
                // Walls thick enough that a frame's steps cannot carry a particle through.
                const bool rock = x <= left + 1 || x >= right - 1 || y <= kBasinTop + 1 || y >= kBasinFloor - 1;
                const bool dirt = x == left + 2 || x == right - 2 || y == kBasinTop + 2 || y == kBasinFloor - 2;
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = rock ? 'R' : (dirt ? 'D' : '.');
            }
        }
        if (kBasinKinds[basin] == FT_MUD) {
            for (int x = left + 3; x <= right - 3; ++x)
                rows[static_cast<size_t>(kBasinFloor - 3)][static_cast<size_t>(x)] = x < left + 8 ? 'C' : 'A';
        }
    }
    return rows;
}

std::vector<uint8_t> picturePNG(const std::vector<std::string>& rows)
{
    std::vector<uint8_t> rgba;
    for (const std::string& row : rows) {
        for (char c : row) {
            const Torvane::Color colour = LevelEditorPalette[kPalette.find(c)];
            rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
        }
    }
    return TestSupport::encodePNG(kColumns, kRows, rgba);
}

// The showcase level's objects, inside the bench level's root element.
std::string plumbingObjects()
{
    std::ifstream in(PLUMBING_LEVEL);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const size_t open = xml.find("<Objects>");
    const size_t close = xml.rfind("</Objects>");
    if (open == std::string::npos || close == std::string::npos)
        return std::string();
    return xml.substr(open + 9, close - open - 9);
}

std::string levelFile(bool plumbing)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<Objects>";
    int plate = 0;
    for (int basin = 0; basin < NUM_FLUID_TYPES; ++basin) {
        for (int i = 0; i < kPlatesPerBasin; ++i) {
            const int x = basin * kBasinWidth + kBasinWidth / 2;
            const int y = kBasinTop + 12 + i * 14;
            xml += "<Object name=\"plate" + std::to_string(plate++) + "\"><GridLocation value=\"" + std::to_string(x) +
                   "," + std::to_string(y) + "\"/><Properties><Property name=\"Filename\" "
                   "value=\"/Objects/rock_plate.hs\"/><Property name=\"Angle\" value=\"" +
                   std::to_string(i % 2 == 0 ? 20 : -20) + "\"/></Properties></Object>";
        }
    }
    return xml + (plumbing ? plumbingObjects() : std::string()) + "</Objects>";
}

struct Scene {
    const char* name;
    std::vector<int> kinds;
    bool plumbing;
};

struct Loaded {
    void done(void*) { loaded = true; }
    bool loaded = false;
};

uint64_t positionHash(World& world)
{
    uint64_t hash = 14695981039346656037ull;
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        for (const Torvane::FluidParticle& p : world.mFluids->getParticlesForFluid(type)->mParticles) {
            if (!p.mActive)
                continue;
            const float values[2] = {p.mPos.x, p.mPos.y};
            const auto* bytes = reinterpret_cast<const unsigned char*>(values);
            for (size_t i = 0; i < sizeof values; ++i) {
                hash ^= bytes[i];
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

int liveParticles(World& world)
{
    int live = 0;
    for (int type = 0; type < NUM_FLUID_TYPES; ++type)
        live += world.mFluids->getParticlesForFluid(type)->mNumParticles;
    return live;
}

// Fills the lower part of the kind's basin with NUM_PARTICLES particles
// on a lattice one unit apart, near the fluid's rest spacing.
void fillBasin(World& world, int kind)
{
    int basin = 0;
    while (kBasinKinds[basin] != kind)
        ++basin;
    const Rururuvo::Grid& grid = *world.mGrid;
    // The picture sits 5 cells in from the grid's left edge.
    const int left = basin * kBasinWidth + 5 + 3;
    const int inner = kBasinWidth - 6;
    const float spacing = 1.0f;
    const Vector2 corner = grid.getCellPos(Rururuvo::GridCell(left, kBasinFloor - 4));
    const int perRow = static_cast<int>(static_cast<float>(inner) * grid.absCellSize.x / spacing) - 1;
    const float temperature = FluidDescriptions[kind].initialTemperature;
    for (int i = 0; i < NUM_PARTICLES; ++i) {
        const Vector2 at = corner + Vector2(0.3f + spacing * static_cast<float>(i % perRow),
                                            spacing * static_cast<float>(i / perRow));
        world.mFluids->addParticle(kind, FluidDescriptions[kind].particleMass, at, temperature);
    }
}

double percentile(const std::vector<double>& sorted, double share)
{
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(share * static_cast<double>(sorted.size())))];
}

void printTimes(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    double sum = 0.0;
    for (double t : times)
        sum += t;
    std::printf("  %-8s mean %.4f  p50 %.4f  p95 %.4f  max %.4f ms\n", what, sum / static_cast<double>(times.size()),
                percentile(times, 0.5), percentile(times, 0.95), times.back());
}

bool runScene(const Scene& scene, TestSupport::MemoryFiles& files)
{
    typedef std::chrono::steady_clock Clock;
    Torvane::Random::seed(1);
    Torvane::TextureManager::getManager()->clearTexture(kLevel);
    files.add(kLevel, picturePNG(basinPicture()));
    files.add(kLevelFile, levelFile(scene.plumbing));

    Loaded loaded;
    const Clock::time_point loadStart = Clock::now();
    std::unique_ptr<World> world(new World(0.8f, kColumns));
    world->loadLevel(kLevel, kLevelFile,
                     Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Loaded>(&loaded, &Loaded::done)));
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
    if (!loaded.loaded || !world->mFluids || world->mObjects.size() < NUM_FLUID_TYPES * kPlatesPerBasin) {
        std::fprintf(stderr, "%s: the level did not load (%zu objects)\n", scene.name, world->mObjects.size());
        return false;
    }
    for (int kind : scene.kinds)
        fillBasin(*world, kind);

    const int liveAtStart = liveParticles(*world);
    std::vector<double> updateTimes;
    std::vector<double> frameTimes;
    double pairSum = 0.0;
    unsigned int pairMax = 0;
    int cappedFrames = 0;
    for (int frame = 0; frame < kWarmUpFrames + kTimedFrames; ++frame) {
        const Clock::time_point frameStart = Clock::now();
        world->preUpdate(kFrameTime);
        const Clock::time_point updateStart = Clock::now();
        world->update(kFrameTime);
        const Clock::time_point updateEnd = Clock::now();
        world->postUpdate(kFrameTime);
        const Clock::time_point frameEnd = Clock::now();
        if (frame < kWarmUpFrames)
            continue;
        updateTimes.push_back(std::chrono::duration<double, std::milli>(updateEnd - updateStart).count());
        frameTimes.push_back(std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
        const unsigned int pairs = world->mFluids->mPairCount;
        pairSum += pairs;
        pairMax = std::max(pairMax, pairs);
        cappedFrames += pairs >= Rururuvo::Fluids::MAX_PAIRS ? 1 : 0;
    }

    std::printf("%s\n  load     %.2f ms\n", scene.name, loadMs);
    printTimes("update", updateTimes);
    printTimes("frame", frameTimes);
    std::printf("  pairs    mean %.0f  max %u per step (last step of each frame); %d of %d frames at the %u cap\n",
                pairSum / kTimedFrames, pairMax, cappedFrames, kTimedFrames, Rururuvo::Fluids::MAX_PAIRS);
    std::printf("  live     %d at start, %d at end\n  hash     %016" PRIx64 "\n", liveAtStart, liveParticles(*world),
                positionHash(*world));
    return true;
}

} // namespace

int main()
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    std::string error;
    if (!TestSupport::makeSurfacelessGLContextCurrent(error)) {
        std::fprintf(stderr, "world_bench: %s\n", error.c_str());
        return 1;
    }
    Torvane::GraphicsGL::resetState();
    TestSupport::FreshMemoryFiles files;
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    Rururuvo::registerObjectKinds();

    const Scene scenes[] = {
        {"800 particles (water, mud)", {FT_WATER, FT_MUD}, false},
        {"2000 particles (400 per kind)", {FT_STEAM, FT_WATER, FT_MUD, FT_CONTAMINATED_WATER, FT_LAVA}, false},
        {"2000 particles with the plumbing objects", {FT_STEAM, FT_WATER, FT_MUD, FT_CONTAMINATED_WATER, FT_LAVA},
         true},
    };
    bool ok = true;
    for (const Scene& scene : scenes)
        ok = runScene(scene, files) && ok;
    Torvane::TextureManager::reset();
    Torvane::CurveManager::reset();
    Torvane::SoundManager::teardown();
    return ok ? 0 : 1;
}
