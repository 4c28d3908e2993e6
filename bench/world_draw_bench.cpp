// Times the drawing of one level frame on the headless GL context: a shipped
// level with 2000 fluid particles (400 of each kind) spread over its open
// cells and its frame effects running, drawn at memory class 1024 into a
// 640 x 960 offscreen target: the fluids' offscreen passes, World::draw with
// every part (31) and glFinish. Prints mean, p50, p95 and max milliseconds
// over the timed frames. With --png FILE the last frame is saved. --pan moves
// the camera every frame (up and down by a tenth of a cell a frame over a
// fifth of the view), as a player's drag or a camera glide does; without it
// the camera rests. --move M --rest R moves it so for M frames, then holds it
// for R, over and over, as mouse-wheel notches and slow drags do; the warm-up
// and the timed frames are then whole patterns (the timed ones rounded up).
// --direct draws the terrain's triangles every frame instead of copying them
// from the terrain layer. Goal: for every pattern of moves and rests, the
// layered frame costs at most 1 % more than the direct one; compare their
// instruction counts, the driver's shader cache off so that no run reuses
// another's compiled shaders (bench/README.md):
// MESA_SHADER_CACHE_DISABLE=true LP_NUM_THREADS=0 valgrind --tool=callgrind
// --instr-atstart=no --collect-atstart=no --toggle-collect='*drawOneFrame*'
// world_draw_bench --move 1 --rest 3 [--direct] --frames 20
//
// Usage: world_draw_bench [--level /Levels/name.png] [--png FILE] [--frames N]
//                         [--pan | --move M --rest R] [--direct]

#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "World/TerrainLayerSchedule.h"
#include "World/World.h"
#include "CallgrindMarks.h"
#include "support/HeadlessGL.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Rururuvo::World;
using Torvane::SharedPtr;
using Torvane::Vector2;
using namespace RururuvoConstants;

namespace {

// Long enough for a resting camera to be drawn through the terrain layer
// before the first timed frame; a camera that moves and rests warms up for at
// least kWarmUpPatterns whole patterns, as the layer's wait doubles at most
// seven times, once a pattern: the timed frames see it settled.
constexpr int kWarmUpFrames = Rururuvo::TerrainLayerSchedule::kRestBeforeLayer + 10;
constexpr int kWarmUpPatterns = 8;
constexpr int kTimedFrames = 300;
constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr float kFrame = 1.0f / 60.0f;

SharedPtr<Torvane::Texture> texture(const char* path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// Fills open cells with particles, kind after kind, each resting with its
// trail on it so that it draws as a full teardrop.
void seedParticles(World& world)
{
    std::vector<Vector2> open;
    for (int y = 0; y < world.mGrid->rows; ++y)
        for (int x = 0; x < world.mGrid->columns; ++x)
            if (world.mMaterialGrid->at(x, y).material == MT_EMPTY)
                open.push_back(world.mGrid->getCellPos(Rururuvo::GridCell(x, y)));
    if (open.empty())
        return;
    for (int kind = 0; kind < NUM_FLUID_TYPES; ++kind) {
        for (int i = 0; i < NUM_PARTICLES; ++i) {
            const Vector2 at = open[static_cast<size_t>(Torvane::Random::next()) % open.size()] +
                               Vector2(Torvane::Random::range(-0.3f, 0.3f), Torvane::Random::range(-0.3f, 0.3f));
            const int slot = world.mFluids->addParticle(kind, FluidDescriptions[kind].particleMass, at,
                                                        FluidDescriptions[kind].initialTemperature);
            if (slot < 0)
                continue;
            Torvane::FluidParticle& p = world.mFluids->getParticlesForFluid(kind)->mParticles[static_cast<size_t>(slot)];
            p.mDensity = Torvane::Random::range(0.0f, 1.5f);
            for (int t = 0; t < Torvane::FluidParticle::TRAIL_LENGTH; ++t)
                p.mTrail[t] = at + Vector2(0.0f, 0.12f * static_cast<float>(t));
        }
    }
}

inline __attribute__((always_inline)) void frameBody(World& world, Torvane::SpriteBatch& batch,
                                                     TestSupport::HeadlessGL& gl, Vector2 cameraPosition,
                                                     Vector2 cameraSize)
{
    Torvane::SpriteBatch::setCameraProjectionMatrix(cameraPosition, cameraSize);
    world.mFluids->renderOffscreenTargets(batch, cameraPosition, cameraSize);
    Torvane::GraphicsGL::bindFramebuffer(static_cast<int>(gl.framebuffer()));
    Torvane::GraphicsGL::setViewport(0, 0, kWidth, kHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    world.draw(&batch, cameraPosition, cameraSize, 31);
    batch.flush();
    glFinish();
}

// One timed frame's drawing, out of line so a profiler can count it alone:
// LP_NUM_THREADS=0 valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*drawOneFrame*' world_draw_bench (the rasteriser then
// works in the counted thread). The warm-up frames, which compile the
// driver's shaders, go through drawWarmUpFrame and are not counted.
__attribute__((noinline)) void drawOneFrame(World& world, Torvane::SpriteBatch& batch, TestSupport::HeadlessGL& gl,
                                            Vector2 cameraPosition, Vector2 cameraSize)
{
    frameBody(world, batch, gl, cameraPosition, cameraSize);
}

__attribute__((noinline)) void drawWarmUpFrame(World& world, Torvane::SpriteBatch& batch, TestSupport::HeadlessGL& gl,
                                               Vector2 cameraPosition, Vector2 cameraSize)
{
    frameBody(world, batch, gl, cameraPosition, cameraSize);
    asm volatile("" ::: "memory");
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    std::string level = "/Levels/downhill.png";
    std::string png;
    int timedFrames = kTimedFrames;
    // Frames the camera moves, then rests, over and over; none moving: at rest.
    int moveFrames = 0;
    int restFrames = 0;
    bool pattern = false;
    bool direct = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pan") == 0)
            moveFrames = 1;
        else if (std::strcmp(argv[i], "--direct") == 0)
            direct = true;
        else if (i + 1 >= argc)
            break;
        else if (std::strcmp(argv[i], "--level") == 0)
            level = argv[++i];
        else if (std::strcmp(argv[i], "--png") == 0)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--frames") == 0)
            timedFrames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--move") == 0) {
            moveFrames = std::max(1, std::atoi(argv[++i]));
            pattern = true;
        } else if (std::strcmp(argv[i], "--rest") == 0) {
            restFrames = std::max(0, std::atoi(argv[++i]));
            pattern = true;
        }
    }
    if (pattern && moveFrames == 0)
        moveFrames = 1;
    // Whole patterns, so that the timed frames start where one does and
    // weigh moves and rests as the pattern does.
    const int period = moveFrames > 0 ? moveFrames + restFrames : 1;
    const int warmUpFrames = std::max(kWarmUpPatterns, (kWarmUpFrames + period - 1) / period) * period;
    timedFrames = (timedFrames + period - 1) / period * period;

    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
    if (!gl.ok()) {
        std::fprintf(stderr, "no GL context: %s\n", gl.error().c_str());
        return 1;
    }
    gl.useTarget(kWidth, kHeight);
    Torvane::GraphicsGL::resetState();
    Torvane::GraphicsGL::bindFramebuffer(static_cast<int>(gl.framebuffer()));
    Torvane::GraphicsGL::setViewport(0, 0, kWidth, kHeight);

    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    // As the game loads them: without them no texture is premultiplied.
    Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
    Torvane::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
    Torvane::ScreenCoord::sScreenSize = Vector2(static_cast<float>(kWidth), static_cast<float>(kHeight));
    Rururuvo::GameSettings::TargetFramerate = 1;
    Rururuvo::GameSettings::loadFluidTextures();
    Torvane::Random::seed(1);

    std::unique_ptr<World> world(new World(0.8f, 80));
    world->loadLevel(level, SharedPtr<Torvane::Callback>());
    if (!world->mGrid || !world->mFluids) {
        std::fprintf(stderr, "level %s did not load\n", level.c_str());
        return 1;
    }
    // The level's own textures, as the level-file reader names them.
    world->mGroundTextures = {texture("/Textures/dirt.jpg"), texture("/Textures/rock.jpg"),
                              texture("/Textures/rock_hilight.jpg"), texture("/Textures/rock_shadow.jpg")};
    world->mAlgaeTextures = {texture("/Textures/ALGAE_S4_1.png"), texture("/Textures/ALGAE_S4_2.png"),
                             texture("/Textures/ALGAE_S4_3.png")};
    world->mBackgroundTexture = texture("/Textures/bg_tile.jpg");
    world->mWaterBackgroundTexture = texture("/Textures/bg_tile_bright.jpg");
    world->rebuildPolygonsForGrid();
    world->mTerrainLayerOn = !direct;
    seedParticles(*world);

    const Torvane::AABB& bounds = world->mWorldBounds;
    const float width = bounds.Max.x - bounds.Min.x;
    Vector2 cameraSize(width, width * kHeight / kWidth);
    const Vector2 restingPosition((bounds.Min.x + bounds.Max.x) / 2.0f, bounds.Max.y - cameraSize.y / 2.0f);
    const float panStep = 0.1f * world->mGrid->absCellSize.y;
    const int panFrames = std::max(1, static_cast<int>(0.2f * cameraSize.y / panStep));

    Torvane::SpriteBatch batch;
    std::vector<double> times;
    // Steps taken along the pan: one each moving frame.
    int steps = 0;
    for (int frame = 0; frame < warmUpFrames + timedFrames; ++frame) {
        world->mFluids->updatePerFrame();
        world->_updateFrameEffects(kFrame);
        world->mLevelTime += kFrame;
        if (moveFrames > 0 && frame % period < moveFrames)
            ++steps;
        // Down and back up again.
        const int leg = steps % (2 * panFrames);
        Vector2 cameraPosition = restingPosition;
        cameraPosition.y -= panStep * static_cast<float>(leg < panFrames ? leg : 2 * panFrames - leg);

        if (frame < warmUpFrames) {
            drawWarmUpFrame(*world, batch, gl, cameraPosition, cameraSize);
            continue;
        }
        if (frame == warmUpFrames)
            CALLGRIND_START_INSTRUMENTATION;
        const auto start = std::chrono::steady_clock::now();
        drawOneFrame(*world, batch, gl, cameraPosition, cameraSize);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }

    CALLGRIND_STOP_INSTRUMENTATION;
    double sum = 0.0;
    for (double t : times)
        sum += t;
    char camera[64];
    if (pattern)
        std::snprintf(camera, sizeof camera, "moving %d frames, resting %d", moveFrames, restFrames);
    else
        std::snprintf(camera, sizeof camera, "%s", moveFrames > 0 ? "panning" : "resting");
    std::printf("world_draw_bench %s: %d x %d, memory class 1024, %d particles, %d frames, camera %s, terrain %s\n",
                level.c_str(), kWidth, kHeight, NUM_PARTICLES * NUM_FLUID_TYPES, timedFrames, camera,
                direct ? "direct" : "layered");
    std::printf("ms per frame: mean %.3f  p50 %.3f  p95 %.3f  max %.3f\n", sum / static_cast<double>(times.size()),
                percentile(times, 0.5), percentile(times, 0.95), *std::max_element(times.begin(), times.end()));
    if (!png.empty() && !gl.savePNG(png)) {
        std::fprintf(stderr, "could not write %s\n", png.c_str());
        return 1;
    }
    world.reset();
    return 0;
}
