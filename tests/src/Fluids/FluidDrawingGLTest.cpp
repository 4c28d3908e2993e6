/*
 * Draws real fluid stores through OpenGL and reads pixels back to check what reaches the frame
 * buffer. The fixture swaps process-wide state (memory class, screen size, fluid textures) for
 * known values and puts it back afterwards. A test binds the canvas, makes a store for a memory
 * class, and then either paints the store's target by hand or adds resting water and draws. The
 * store draws the particles that its previous draw call filled in, so a blob appears one pass
 * late. Reading a target leaves it bound, so the canvas must be bound again before drawing on it.
 */
#include "Fluids/Fluids.h"
#include "Game/GameSettings.h"
#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "Utilities/PlatformManager.h"
#include "src/World/WorldFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Rururuvo::Fluids;
using Torvane::GraphicsGL;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using TestSupport::Pixel;
using namespace RururuvoConstants;

// A store over a 40 x 40 box drawn with solid white fluid textures, on a
// 64 x 64 canvas looking at the 10 x 10 square around (5, 5).
class FluidDrawingGLTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        mSavedMemoryClass = Torvane::PlatformManager::getInstancePtr()->mMemoryClass;
        mSavedScreen = Torvane::ScreenCoord::sScreenSize;
        // The refraction phase is static and outlives a store, so it is reset to keep one test
        // from shifting the next.
        Fluids::resetRefractionPhase();
        files->add("/Textures/white.png", TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, 255, 255, 255, 255)));
        white = Torvane::TextureManager::getManager()->getTexture("/Textures/white.png", Torvane::SharedPtr<Torvane::Callback>(),
                                                                  Torvane::FileManager::PP_EXACT_NAME, false);
        for (int kind = 0; kind < NUM_FLUID_TYPES; ++kind) {
            // Colour first, overlay second, one entry per kind in kind order; TearDown indexes
            // this list by kind.
            mSavedTextures.push_back({FluidDescriptions[kind].colorTexture, FluidDescriptions[kind].overlayTexture});
            FluidDescriptions[kind].colorTexture = white;
            FluidDescriptions[kind].overlayTexture = white;
        }
    }

    void TearDown() override
    {
        // The store is destroyed first, while the textures and the base fixture it was built on
        // are still in place.
        store.reset();
        for (int kind = 0; kind < NUM_FLUID_TYPES; ++kind) {
            FluidDescriptions[kind].colorTexture = mSavedTextures[static_cast<size_t>(kind)].first;
            FluidDescriptions[kind].overlayTexture = mSavedTextures[static_cast<size_t>(kind)].second;
        }
        white = Torvane::SharedPtr<Torvane::Texture>();
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass;
        Torvane::ScreenCoord::sScreenSize = mSavedScreen;
        WorldFixture::TearDown();
    }

    // The canvas bound, looking at the camera's square; the screen size is
    // what the store sizes its targets by.
    void useCanvas(const Vector2& screenSize)
    {
        useScreenProjection();
        Torvane::ScreenCoord::sScreenSize = screenSize;
        Vector2 centre = kCentre;
        Vector2 size = kSize;
        SpriteBatch::setCameraProjectionMatrix(centre, size);
    }

    Fluids& makeStore(uint32_t memoryClass)
    {
        // The memory class is set before construction, so the store sees it from the start. A
        // previous store is destroyed only after the new one is built, and references to it dangle
        // from then on.
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = memoryClass;
        store.reset(new Fluids(NUM_PARTICLES, Torvane::AABB(Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f))));
        return *store;
    }

    // A resting water particle whose trail lies on it, so it draws as a round blob.
    void addWater(const Vector2& position, float size)
    {
        const int slot = store->addParticle(FT_WATER, 1.0f, position, 60.0f);
        Torvane::FluidParticle& p = store->getParticlesForFluid(FT_WATER)->mParticles[static_cast<size_t>(slot)];
        p.mSize = Vector2(size, size);
        for (Vector2& point : p.mTrail)
            point = position;
    }

    void bindCanvas()
    {
        GraphicsGL::bindFramebuffer(static_cast<int>(gl().framebuffer()));
        GraphicsGL::setViewport(0, 0, 64, 64);
    }

    // Alpha of a pixel of a target (y up, as GL reads).
    int targetAlpha(const Fluids::RenderTarget& target, int x, int y)
    {
        GraphicsGL::bindFramebuffer(static_cast<int>(target.framebuffer));
        uint8_t rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[3];
    }

    static constexpr Vector2 kCentre = Vector2(5.0f, 5.0f);
    static constexpr Vector2 kSize = Vector2(10.0f, 10.0f);

    std::unique_ptr<Fluids> store;
    SpriteBatch batch;
    Torvane::SharedPtr<Torvane::Texture> white;

private:
    uint32_t mSavedMemoryClass = 64;
    Vector2 mSavedScreen;
    std::vector<std::pair<Torvane::SharedPtr<Torvane::Texture>, Torvane::SharedPtr<Torvane::Texture>>> mSavedTextures;
};

// These constants are passed by const reference, which before C++17 needs a definition outside the
// class.
constexpr Vector2 FluidDrawingGLTest::kCentre;
constexpr Vector2 FluidDrawingGLTest::kSize;

TEST_F(FluidDrawingGLTest, MemoryClassSizesTheTargetsAndPicksTheComposite)
{
    enum Composite { NONE, PLAIN, THRESHOLD };
    struct Case {
        uint32_t memoryClass;
        int fluidWidth, fluidHeight;
        int backgroundWidth, backgroundHeight;
        Composite composite;
    };
    // On a 640 x 960 screen the fluid target is half size for classes 128 and 256 and full size
    // from 512 up; the background target is half the fluid target in each direction. Class 64 gets
    // no targets, and thresholding starts at 256.
    const Case cases[] = {
        {64, 0, 0, 0, 0, NONE},
        {128, 320, 480, 160, 240, PLAIN},
        {256, 320, 480, 160, 240, THRESHOLD},
        {512, 640, 960, 320, 480, THRESHOLD},
        {1024, 640, 960, 320, 480, THRESHOLD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memoryClass);
        useCanvas(Vector2(640.0f, 960.0f));
        Fluids& fluids = makeStore(c.memoryClass);
        fluids.recreateGraphicsContext();
        const Fluids::RenderTarget& target = fluids.mFluidTarget;
        const Fluids::RenderTarget& background = fluids.mBackgroundTarget;
        EXPECT_EQ(target.width, c.fluidWidth);
        EXPECT_EQ(target.height, c.fluidHeight);
        EXPECT_EQ(background.width, c.backgroundWidth);
        EXPECT_EQ(background.height, c.backgroundHeight);
        if (c.composite == NONE) {
            EXPECT_EQ(target.framebuffer, 0u);
            EXPECT_EQ(background.framebuffer, 0u);
            continue;
        }
        // Every size here lies in the next power of two at 0.625 x 0.9375.
        EXPECT_FLOAT_EQ(target.u, 0.625f);
        // For example 640 / 1024 = 0.625 and 960 / 1024 = 0.9375; 160 / 256 and 240 / 256 give the
        // same pair.
        EXPECT_FLOAT_EQ(target.v, 0.9375f);
        EXPECT_FLOAT_EQ(background.u, 0.625f);
        EXPECT_FLOAT_EQ(background.v, 0.9375f);
        EXPECT_NE(target.framebuffer, 0u);
        EXPECT_NE(background.framebuffer, 0u);
        EXPECT_EQ(GraphicsGL::getState().framebuffer, static_cast<int32_t>(gl().framebuffer()))
            << "making the targets leaves the caller's frame buffer bound";

        // Left half of the fluid target dense (alpha 200), right half a soft
        // edge (alpha 20): the plain blend shows the edge, the threshold
        // (alpha - 32) x 4 makes the dense part opaque and drops the edge.
        GraphicsGL::bindFramebuffer(static_cast<int>(target.framebuffer));
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, target.width / 2, target.height);
        glClearColor(1.0f, 0.0f, 0.0f, 200.0f / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(target.width / 2, 0, target.width - target.width / 2, target.height);
        glClearColor(1.0f, 0.0f, 0.0f, 20.0f / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Scissor and clear colour go back before the canvas is cleared; otherwise only part of it
        // would be cleared, and to a translucent red.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        bindCanvas();
        glClear(GL_COLOR_BUFFER_BIT);
        fluids._drawDrawBuffer(batch, kCentre, kSize);
        // Columns 16 and 48 of the canvas show the two halves. Plain: red 255 weighted by alpha
        // 200 / 255 over black gives 200. Threshold: (200 - 32) x 4 = 672 clamps to 255, and (20 -
        // 32) x 4 = -48 clamps to 0.
        const int dense = gl().pixel(16, 32).r;
        const int edge = gl().pixel(48, 32).r;
        if (c.composite == PLAIN) {
            EXPECT_NEAR(dense, 200, 2);
            EXPECT_NEAR(edge, 20, 2);
        } else {
            EXPECT_EQ(dense, 255);
            EXPECT_EQ(edge, 0);
        }
        // Only red was painted into the target, so any green would have come from somewhere else.
        EXPECT_EQ(gl().pixel(16, 32).g, 0);
    }
}

TEST_F(FluidDrawingGLTest, OffscreenPassesDrawLastFramesParticlesThroughTheRefraction)
{
    useCanvas(Vector2(64.0f, 64.0f));
    Fluids& fluids = makeStore(1024);
    // Class 1024 gives a full-size target, here 64 x 64, so the camera centre lands on pixel (32,
    // 32).
    addWater(kCentre, 3.0f);

    fluids.renderOffscreenTargets(batch, kCentre, kSize);
    EXPECT_EQ(targetAlpha(fluids.mFluidTarget, 32, 32), 0) << "the first pass has no filled buffer to draw";
    EXPECT_EQ(fluids.mRefractionVerts.size(), 816u);

    // targetAlpha left the target bound. The draw below fills the buffer that the second offscreen
    // pass then shows.
    bindCanvas();
    fluids.draw(batch, kCentre, kSize);
    fluids.renderOffscreenTargets(batch, kCentre, kSize);
    EXPECT_EQ(targetAlpha(fluids.mFluidTarget, 32, 32), 255) << "the blob of the filled buffer";
    EXPECT_EQ(targetAlpha(fluids.mFluidTarget, 2, 2), 0) << "nothing far from it";

    // The strip covers any camera with 24 rows of 34 vertices.
    for (const Vector2& size : {Vector2(3.0f, 50.0f), Vector2(200.0f, 1.0f)}) {
        fluids._buildRefractionGrid(Vector2(-7.0f, 2.0f), size, 150);
        ASSERT_EQ(fluids.mRefractionVerts.size(), 816u);
        // The strip runs from the top left corner to the bottom right. For size (3, 50) around
        // (-7, 2) that is (-8.5, 27) to (-5.5, -23).
        EXPECT_FLOAT_EQ(fluids.mRefractionVerts.front().position.x, -7.0f - size.x / 2);
        EXPECT_FLOAT_EQ(fluids.mRefractionVerts.front().position.y, 2.0f + size.y / 2);
        EXPECT_NEAR(fluids.mRefractionVerts.back().position.x, -7.0f + size.x / 2, 1e-4);
        EXPECT_NEAR(fluids.mRefractionVerts.back().position.y, 2.0f - size.y / 2, 1e-4);
    }
}

TEST_F(FluidDrawingGLTest, WithoutTargetsTheBlobDrawsInPlaceAndBothFillsAgree)
{
    std::vector<std::vector<uint8_t>> images;
    // The flag is shared beyond this test and is restored at the end. The assertion comes before
    // the first change, so stopping there leaves nothing to undo.
    const bool hadMapping = GraphicsGL::getExtensions().hasMappedBuffers;
    ASSERT_TRUE(hadMapping) << "the context lists GL_OES_mapbuffer";
    for (bool mapped : {true, false}) {
        SCOPED_TRACE(mapped);
        GraphicsGL::getExtensions().hasMappedBuffers = mapped;
        useCanvas(Vector2(64.0f, 64.0f));
        // Both rounds draw on the same canvas, so pixels left from the mapped round would spoil
        // the comparison.
        glClear(GL_COLOR_BUFFER_BIT);
        Fluids& fluids = makeStore(64);
        addWater(Vector2(3.0f, 6.0f), 2.0f);
        addWater(Vector2(7.0f, 3.0f), 3.0f);
        // The store draws the buffer the previous frame filled.
        fluids.draw(batch, kCentre, kSize);
        EXPECT_EQ(gl().pixel(19, 25), (Pixel{0, 0, 0, 0}));
        fluids.draw(batch, kCentre, kSize);
        EXPECT_EQ(fluids.mFluidTarget.framebuffer, 0u);
        // World (3, 6) is canvas pixel (19.2, 25.6) with y down.
        const Pixel blob = gl().pixel(19, 25);
        EXPECT_GT(blob.g, 100);
        EXPECT_GT(blob.b, 100);
        // World (7, 3) is pixel (44.8, 44.8): 6.4 pixels per unit, with y counted down from world
        // y 10.
        EXPECT_GT(gl().pixel(45, 45).g, 100);
        // This pixel is about world (9.4, 9.5), away from both blobs.
        EXPECT_EQ(gl().pixel(60, 3), (Pixel{0, 0, 0, 0}));
        images.push_back(gl().readAll());
    }
    GraphicsGL::getExtensions().hasMappedBuffers = hadMapping;
    EXPECT_TRUE(images[0] == images[1]) << "mapped and client fills give the same pixels";
}

} // namespace
