#include "src/Screens/Level/WaterTestInputFixture.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/TextureManager.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "World/World.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Whether the passes keep to separate places: several rectangles, holding
// fewer pixels than the box around them.
bool passesInPlaces(const Rururuvo::FluidDrawRegion& region)
{
    const std::vector<Rururuvo::PixelRect>& rects = region.passRects();
    long long area = 0;
    for (const Rururuvo::PixelRect& r : rects)
        area += static_cast<long long>(r.width) * r.height;
    const Rururuvo::PixelRect box = region.passRect();
    return rects.size() > 1 && area < static_cast<long long>(box.width) * box.height;
}

// The plug of "dig_to_win" (terrain rows 12 and 13, columns 26 to 43).
const float kPlugRow = 12.5f;
const float kPlugFirstColumn = 24.0f;
const float kPlugLastColumn = 46.0f;

class FluidRegionDrawTest : public LevelInputSupport::DesignSizeLevelTest {
protected:
    void drawFrame()
    {
        useScreenProjection();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
    }

    void frameAndDraw()
    {
        frames(1);
        drawFrame();
    }

    // One finger drawn across the plug in `steps` moves, `afterEach` run
    // after the touch goes down and after every move.
    template <typename AfterEach>
    void strokeThroughThePlug(int steps, AfterEach afterEach)
    {
        const Torvane::Vector2 from = cellOnScreen(kPlugFirstColumn, kPlugRow);
        const Torvane::Vector2 to = cellOnScreen(kPlugLastColumn, kPlugRow);
        down(0, from);
        afterEach();
        Torvane::Vector2 last = from;
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const Torvane::Vector2 next(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
            move(0, next, last);
            afterEach();
            last = next;
        }
        up(0, to);
    }

    struct Run {
        // Pictures of the frames from `kFirstShot` on, every `kShotEvery`.
        std::vector<std::vector<uint8_t>> shots;
        Rururuvo::PixelRect passBeforeDig;
        Rururuvo::PixelRect passAtEnd;
    };

    static constexpr int kDigAt = 140;
    static constexpr int kFrames = 300;
    static constexpr int kFirstShot = 100;
    static constexpr int kShotEvery = 10;

    // The level in play, its whole play area in view: the water rests on the
    // plug, then a stroke opens it and the water falls to the drain, into
    // pixels the fluid never covered before. Every frame is drawn.
    Run play(bool limited)
    {
        freshStack();
        Torvane::Random::seed(11);
        Rururuvo::Fluids::resetRefractionPhase();
        Run run;
        if (!LevelInputTest::play("dig_to_win"))
            return run;
        screen->mCameraController->clearQueue();
        screen->mCamera->setPosition(screen->mCameraPos);
        screen->mCamera->setSize(screen->mCameraSize);
        Rururuvo::Fluids& fluids = *screen->mWorld->mFluids;
        fluids.mLimitDrawRegion = limited;
        screen->mWorld->mBackgroundThroughOpenCells = limited;

        int frame = 0;
        auto step = [&]() {
            frameAndDraw();
            if (frame >= kFirstShot && frame % kShotEvery == 0)
                run.shots.push_back(gl().readAll());
            ++frame;
        };
        while (frame < kDigAt)
            step();
        run.passBeforeDig = fluids.mDrawRegion.passRect();
        strokeThroughThePlug(20, step);
        while (frame < kFrames)
            step();
        run.passAtEnd = fluids.mDrawRegion.passRect();
        return run;
    }

    // The level under a camera of `zoom` times the level's view, moved by
    // `offset` views; a stroke opens the plug, and after `count` frames (the
    // dig's short-lived effects gone) the picture, drawn with the background behind the terrain limited to open
    // cells or whole.
    std::vector<uint8_t> backgroundShot(bool limited, float zoom, const Torvane::Vector2& offset, int count,
                                        bool translucent, bool overlay)
    {
        freshStack();
        Torvane::Random::seed(11);
        Rururuvo::Fluids::resetRefractionPhase();
        if (!LevelInputTest::play("dig_to_win"))
            return {};
        screen->mWorld->mBackgroundThroughOpenCells = limited;
        if (overlay) {
            // A bright overlay, so that any pixel it added under the terrain would show.
            files->add("/Textures/bright_overlay.png",
                       TestSupport::encodePNG(8, 8, TestSupport::solidRGBA(8, 8, 200, 180, 250, 255)));
            screen->mWorld->mBackgroundOverlayTexture = Torvane::TextureManager::getManager()->getTexture(
                "/Textures/bright_overlay.png", Torvane::SharedPtr<Torvane::Callback>(),
                Torvane::FileManager::PP_EXACT_NAME, false);
        }
        if (translucent) {
            // Half see-through: a pixel the quad covered twice would blend twice.
            files->add("/Textures/half_clear_bg.png",
                       TestSupport::encodePNG(8, 8, TestSupport::solidRGBA(8, 8, 90, 160, 60, 128)));
            screen->mWorld->mBackgroundTexture = Torvane::TextureManager::getManager()->getTexture(
                "/Textures/half_clear_bg.png", Torvane::SharedPtr<Torvane::Callback>(),
                Torvane::FileManager::PP_EXACT_NAME, false);
        }
        screen->mCameraController->clearQueue();
        screen->mCamera->setPosition(screen->mCameraPos);
        screen->mCamera->setSize(screen->mCameraSize);
        const Torvane::Vector2 from = cellOnScreen(kPlugFirstColumn, kPlugRow);
        const Torvane::Vector2 to = cellOnScreen(kPlugLastColumn, kPlugRow);
        down(0, from);
        frameAndDraw();
        move(0, to, from);
        frameAndDraw();
        up(0, to);
        const Torvane::Vector2 size = screen->mCameraSize * zoom;
        screen->mCamera->setPosition(screen->mCameraPos + Torvane::Vector2(offset.x * size.x, offset.y * size.y));
        screen->mCamera->setSize(size);
        for (int i = 0; i < count; ++i)
            frameAndDraw();
        return gl().readAll();
    }
};

// Keeping the fluid's passes and composite to the pixels the fluid has
// covered lately gives the picture of drawing them over the whole screen,
// frame by frame, while the water rests and after it moves to new pixels.
TEST_F(FluidRegionDrawTest, TheLimitedFluidDrawShowsTheWholeDrawsPicture)
{
    playerDatabase();
    for (uint32_t memoryClass : {1024u, 256u, 128u}) {
        SCOPED_TRACE(memoryClass);
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = memoryClass;
        const Run whole = play(false);
        const Run limited = play(true);
        ASSERT_FALSE(whole.shots.empty());
        ASSERT_EQ(whole.shots.size(), limited.shots.size());

        // Not vacuous: the limit was in force, and the fluid went beyond it.
        const int width = screen->mWorld->mFluids->mFluidTarget.width;
        const int height = screen->mWorld->mFluids->mFluidTarget.height;
        ASSERT_FALSE(limited.passBeforeDig.empty());
        EXPECT_FALSE(limited.passBeforeDig.covers(width, height));
        EXPECT_FALSE(limited.passAtEnd == limited.passBeforeDig) << "the water left the plug";
        EXPECT_TRUE(whole.passAtEnd.covers(width, height));

        for (size_t i = 0; i < whole.shots.size(); ++i) {
            const int frame = kFirstShot + static_cast<int>(i) * kShotEvery;
            const std::vector<uint8_t>& a = whole.shots[i];
            const std::vector<uint8_t>& b = limited.shots[i];
            ASSERT_EQ(a.size(), b.size());
            size_t differing = 0;
            size_t first = a.size();
            for (size_t p = 0; p + 3 < a.size(); p += 4) {
                if (a[p] != b[p] || a[p + 1] != b[p + 1] || a[p + 2] != b[p + 2]) {
                    ++differing;
                    first = std::min(first, p / 4);
                }
            }
            EXPECT_EQ(differing, 0u) << "frame " << frame << ", first at pixel (" << first % 320 << ", "
                                     << first / 320 << ")";
        }
    }
}

} // namespace

namespace {

// The background behind the terrain and the overlay over it, drawn only
// through the open cells and beyond the grid, give the picture of the whole
// quads: with the level in view, zoomed out past the grid's sides, and moved
// over its corners, at each memory class (the fluid's targets differ).
TEST_F(FluidRegionDrawTest, TheBackgroundThroughOpenCellsShowsTheWholeQuadsPicture)
{
    playerDatabase();
    struct View {
        const char* what;
        float zoom;
        Torvane::Vector2 offset;
        bool translucent;
        bool overlay;
    };
    const View views[] = {
        {"the level", 1.0f, Torvane::Vector2(0.0f, 0.0f), false, false},
        {"zoomed out past the grid", 1.7f, Torvane::Vector2(0.0f, 0.0f), false, false},
        {"over the lower left corner", 0.6f, Torvane::Vector2(-0.6f, -0.7f), false, false},
        {"over the upper right corner", 0.8f, Torvane::Vector2(0.45f, 0.4f), false, false},
        {"zoomed out, a see-through background", 1.7f, Torvane::Vector2(0.0f, 0.0f), true, false},
        {"the level under an overlay", 1.0f, Torvane::Vector2(0.0f, 0.0f), false, true},
        {"zoomed out, see-through, under an overlay", 1.7f, Torvane::Vector2(0.0f, 0.0f), true, true},
        {"over the upper right corner under an overlay", 0.8f, Torvane::Vector2(0.45f, 0.4f), false, true},
    };
    for (uint32_t memoryClass : {1024u, 256u, 128u}) {
        SCOPED_TRACE(memoryClass);
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = memoryClass;
        for (const View& view : views) {
            SCOPED_TRACE(view.what);
            const std::vector<uint8_t> whole =
                backgroundShot(false, view.zoom, view.offset, 90, view.translucent, view.overlay);
            const std::vector<uint8_t> limited =
                backgroundShot(true, view.zoom, view.offset, 90, view.translucent, view.overlay);
            ASSERT_FALSE(whole.empty());
            ASSERT_EQ(whole.size(), limited.size());
            size_t differing = 0;
            for (size_t p = 0; p + 3 < whole.size(); p += 4)
                differing +=
                    whole[p] != limited[p] || whole[p + 1] != limited[p + 1] || whole[p + 2] != limited[p + 2];
            EXPECT_EQ(differing, 0u);
        }
    }
}

} // namespace

namespace {

// Coal haze drifting over the level, drawn into the fluid target by the
// world's two refraction callbacks: near the resting water, and far from it
// over pixels no fluid covers. The limited passes keep to the fluid and the
// haze, each place apart, and the picture equals the whole target's, frame by frame, while the
// haze rises and fades and after it is gone.
TEST_F(FluidRegionDrawTest, HazeBeyondTheFluidKeepsTheWholeDrawsPicture)
{
    playerDatabase();
    struct Puff {
        int frame;
        float column;
        float row;
    };
    // Cells of "dig_to_win": over the plug the water rests on, and two far
    // from any water (one up on the left, one low on the right).
    const Puff puffs[] = {
        {140, 34.0f, 10.0f},
        {150, 6.0f, 3.0f},
        {175, 58.0f, 30.0f},
        {220, 20.0f, 20.0f},
    };
    constexpr int kLast = 520;
    struct HazeRun {
        std::vector<std::vector<uint8_t>> shots;
        bool limitedWhileHazy = false;
        bool inPlacesWhileHazy = false;
        bool hazeSeen = false;
    };
    auto run = [&](bool limited) {
        freshStack();
        Torvane::Random::seed(11);
        Rururuvo::Fluids::resetRefractionPhase();
        HazeRun result;
        if (!LevelInputTest::play("dig_to_win"))
            return result;
        screen->mCameraController->clearQueue();
        screen->mCamera->setPosition(screen->mCameraPos);
        screen->mCamera->setSize(screen->mCameraSize);
        Rururuvo::World& world = *screen->mWorld;
        Rururuvo::Fluids& fluids = *world.mFluids;
        fluids.mLimitDrawRegion = limited;
        world.mBackgroundThroughOpenCells = limited;
        const Rururuvo::Grid& grid = *world.mGrid;
        const Torvane::Vector2 a = grid.getCellPos(Rururuvo::GridCell(0, 0));
        const Torvane::Vector2 b = grid.getCellPos(Rururuvo::GridCell(1, 1));
        for (int frame = 0; frame <= kLast; ++frame) {
            for (const Puff& puff : puffs) {
                if (puff.frame != frame || !world.mHazeParticles)
                    continue;
                // As a burning coal lets it go: rising slowly, shrinking as it fades.
                const Torvane::Vector2 at(a.x + (b.x - a.x) * puff.column, a.y + (b.y - a.y) * puff.row);
                int index = -1;
                if (world.mHazeParticles->addParticle(1.0f, at, at + Torvane::Vector2(0.015f, -0.025f), 30.0f,
                                                      Torvane::Vector2(7.5f, 7.5f), Torvane::Vector2(),
                                                      Torvane::Vector2(), 2.75f, 0.0f, 0, index) &&
                    index >= 0) {
                    Torvane::Particle& haze = world.mHazeParticles->mParticles[static_cast<size_t>(index)];
                    haze.mUseGravity = false;
                    haze.mEndSize = Torvane::Vector2(3.0f, 3.0f);
                }
            }
            frameAndDraw();
            const bool hazy = world.mHazeParticles && world.mHazeParticles->mNumParticles > 0;
            result.hazeSeen = result.hazeSeen || hazy;
            if (hazy && !fluids.mDrawRegion.passRect().covers(fluids.mFluidTarget.width, fluids.mFluidTarget.height))
                result.limitedWhileHazy = true;
            if (hazy && passesInPlaces(fluids.mDrawRegion))
                result.inPlacesWhileHazy = true;
            if (frame >= kFirstShot && frame % kShotEvery == 0)
                result.shots.push_back(gl().readAll());
        }
        return result;
    };

    for (uint32_t memoryClass : {1024u, 256u, 128u}) {
        SCOPED_TRACE(memoryClass);
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = memoryClass;
        const HazeRun whole = run(false);
        const HazeRun limited = run(true);
        ASSERT_FALSE(whole.shots.empty());
        ASSERT_EQ(whole.shots.size(), limited.shots.size());
        EXPECT_TRUE(limited.hazeSeen);
        EXPECT_TRUE(limited.limitedWhileHazy) << "the passes kept to the fluid and the haze";
        EXPECT_TRUE(limited.inPlacesWhileHazy) << "the passes kept to the water and the far haze apart";
        for (size_t i = 0; i < whole.shots.size(); ++i) {
            const std::vector<uint8_t>& w = whole.shots[i];
            const std::vector<uint8_t>& l = limited.shots[i];
            ASSERT_EQ(w.size(), l.size());
            size_t differing = 0;
            size_t first = w.size();
            for (size_t p = 0; p + 3 < w.size(); p += 4) {
                if (w[p] != l[p] || w[p + 1] != l[p + 1] || w[p + 2] != l[p + 2]) {
                    ++differing;
                    first = std::min(first, p / 4);
                }
            }
            EXPECT_EQ(differing, 0u) << "frame " << kFirstShot + static_cast<int>(i) * kShotEvery
                                     << ", first at pixel (" << first % 320 << ", " << first / 320 << ")";
        }
    }
}

} // namespace

// With the layer on, the terrain shows what drawing its triangles anew
// shows, frame by frame: while the camera glides in and a stroke digs through
// it (drawn straight), and once the view has rested after a move and a zoom
// (copied from the layer drawn anew); the background and water stay hidden
// behind it as its depth hid them.
TEST_F(FluidRegionDrawTest, TheTerrainLayerShowsTheTerrainDrawnAnew)
{
    playerDatabase();
    size_t beforeStroke = 0;
    size_t afterStroke = 0;
    auto run = [&](bool layer) {
        std::vector<std::vector<uint8_t>> shots;
        freshStack();
        Torvane::Random::seed(11);
        Rururuvo::Fluids::resetRefractionPhase();
        if (!LevelInputTest::play("dig_to_win"))
            return shots;
        screen->mWorld->mTerrainLayerOn = layer;
        screen->mCameraController->clearQueue();
        screen->mCamera->setPosition(screen->mCameraPos);
        screen->mCamera->setSize(screen->mCameraSize);
        auto shot = [&]() {
            frameAndDraw();
            shots.push_back(gl().readAll());
        };
        // Frames until the camera has kept still for a few frames past the
        // rest after which the layer is drawn.
        auto rest = [&]() {
            int still = 0;
            for (int i = 0; i < 300 && still < Rururuvo::TerrainLayerSchedule::kRestBeforeLayer + 2; ++i) {
                const Torvane::Vector2 position = screen->mCamera->getPosition();
                const Torvane::Vector2 size = screen->mCamera->getSize();
                shot();
                const bool kept = position == screen->mCamera->getPosition() && size == screen->mCamera->getSize();
                still = kept ? still + 1 : 0;
            }
        };
        for (int i = 0; i < 3; ++i)
            shot();
        beforeStroke = shots.size() - 1;
        strokeThroughThePlug(8, shot);
        shot();
        afterStroke = shots.size() - 1;
        const Torvane::Vector2 size = screen->mCameraSize * 0.6f;
        screen->mCamera->setPosition(screen->mCameraPos + Torvane::Vector2(0.2f * size.x, -0.3f * size.y));
        screen->mCamera->setSize(size);
        rest();
        return shots;
    };
    const std::vector<std::vector<uint8_t>> drawn = run(false);
    const std::vector<std::vector<uint8_t>> layered = run(true);
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(drawn.size(), layered.size());
    EXPECT_NE(drawn[beforeStroke], drawn[afterStroke]) << "the stroke dug the terrain";
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_TRUE(drawn[i] == layered[i]) << "picture " << i;
}
