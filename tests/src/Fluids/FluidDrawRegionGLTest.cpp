#include "Fluids/Fluids.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "Utilities/PlatformManager.h"
#include "src/World/WorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Rururuvo::Fluids;
using Rururuvo::PixelRect;
using Torvane::GraphicsGL;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using namespace RururuvoConstants;

constexpr int kCanvas = 64;
const Vector2 kCentre(5.0f, 5.0f);
const Vector2 kSize(10.0f, 10.0f);

// RGBA of a soft round blob: opaque in the middle, fading to nothing at the
// rim, so what lies under its edge in the target shows through.
std::vector<uint8_t> softBlob(int size)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2.0f - 1.0f;
            const float dy = (y + 0.5f) / size * 2.0f - 1.0f;
            const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const uint8_t alpha = static_cast<uint8_t>(255.0f * a);
            rgba.insert(rgba.end(), {static_cast<uint8_t>(60 * a), static_cast<uint8_t>(120 * a), alpha, alpha});
        }
    }
    return rgba;
}

// The background the refraction adds into the fluid target's colour: a dim
// red that takes many frames to build up, a bright green and no blue.
void drawBackground(void* data)
{
    const Fluids::FluidDrawParameters& p = *static_cast<Fluids::FluidDrawParameters*>(data);
    Torvane::QuadHelper::drawQuadColored(p.cameraPosition, 0.0f, p.cameraSize, Torvane::Color(12, 200, 0, 255));
}

class FluidDrawRegionGLTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        mSavedMemoryClass = Torvane::PlatformManager::getInstancePtr()->mMemoryClass;
        mSavedScreen = Torvane::ScreenCoord::sScreenSize;
        files->add("/Textures/soft_blob.png", TestSupport::encodePNG(16, 16, softBlob(16)));
        blob = Torvane::TextureManager::getManager()->getTexture(
            "/Textures/soft_blob.png", Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_EXACT_NAME,
            false);
        for (int kind = 0; kind < NUM_FLUID_TYPES; ++kind) {
            mSavedTextures.push_back({FluidDescriptions[kind].colorTexture, FluidDescriptions[kind].overlayTexture});
            FluidDescriptions[kind].colorTexture = blob;
            FluidDescriptions[kind].overlayTexture = blob;
        }
    }

    void TearDown() override
    {
        store.reset();
        for (int kind = 0; kind < NUM_FLUID_TYPES; ++kind) {
            FluidDescriptions[kind].colorTexture = mSavedTextures[static_cast<size_t>(kind)].first;
            FluidDescriptions[kind].overlayTexture = mSavedTextures[static_cast<size_t>(kind)].second;
        }
        blob = Torvane::SharedPtr<Torvane::Texture>();
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass;
        Torvane::ScreenCoord::sScreenSize = mSavedScreen;
        WorldFixture::TearDown();
    }

    Fluids& makeStore(bool limited)
    {
        useScreenProjection();
        Torvane::ScreenCoord::sScreenSize = Vector2(kCanvas, kCanvas);
        Vector2 centre = kCentre;
        Vector2 size = kSize;
        SpriteBatch::setCameraProjectionMatrix(centre, size);
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
        Fluids::resetRefractionPhase();
        store.reset(new Fluids(NUM_PARTICLES, Torvane::AABB(Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f))));
        store->mBackgroundCallback = Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&drawBackground));
        store->mLimitDrawRegion = limited;
        mSlot = store->addParticle(FT_WATER, 1.0f, kCentre, 60.0f);
        return *store;
    }

    // Puts the blob at x (world units) with its tail where it came from.
    void placeBlob(float x)
    {
        Torvane::FluidParticle& p = store->getParticlesForFluid(FT_WATER)->mParticles[static_cast<size_t>(mSlot)];
        for (int i = Torvane::FluidParticle::TRAIL_LENGTH - 1; i > 0; --i)
            p.mTrail[i] = p.mTrail[i - 1];
        p.mTrail[0] = p.mPos;
        p.mPos = Vector2(x, 4.0f);
        p.mSize = Vector2(2.0f, 2.0f);
    }

    // One frame as the level screen draws it: the passes (of the buffer the
    // frame before filled), then the fill and the composite over a grey
    // canvas; the canvas read back.
    std::vector<uint8_t> drawFrame()
    {
        store->renderOffscreenTargets(batch, kCentre, kSize);
        GraphicsGL::bindFramebuffer(static_cast<int>(gl().framebuffer()));
        GraphicsGL::setViewport(0, 0, kCanvas, kCanvas);
        glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        store->draw(batch, kCentre, kSize);
        return gl().readAll();
    }

    // Where the blob is in each frame: resting long enough for the limit to
    // take hold, moving right over pixels it never covered (and leaving a
    // trail), resting there until its first place drops out of the limit,
    // then moving back over it.
    static std::vector<float> path()
    {
        std::vector<float> xs;
        const int rest = Rururuvo::FluidDrawRegion::kPassFrames + 12;
        for (int i = 0; i < rest; ++i)
            xs.push_back(2.5f);
        for (int i = 1; i <= 30; ++i)
            xs.push_back(2.5f + 0.17f * i);
        for (int i = 0; i < rest; ++i)
            xs.push_back(7.6f);
        for (int i = 1; i <= 30; ++i)
            xs.push_back(7.6f - 0.17f * i);
        return xs;
    }

    std::unique_ptr<Fluids> store;
    SpriteBatch batch;
    Torvane::SharedPtr<Torvane::Texture> blob;

private:
    int mSlot = -1;
    uint32_t mSavedMemoryClass = 64;
    Vector2 mSavedScreen;
    std::vector<std::pair<Torvane::SharedPtr<Torvane::Texture>, Torvane::SharedPtr<Torvane::Texture>>> mSavedTextures;
};

// A soft blob over a background whose colour builds up slowly in the fluid
// target, with the trail on: every frame of the limited passes and composite
// equals the frame drawn over the whole target, pixel for pixel.
TEST_F(FluidDrawRegionGLTest, TheLimitedDrawEqualsTheWholeDrawFrameByFrame)
{
    const std::vector<float> xs = path();
    std::vector<std::vector<uint8_t>> wholeFrames;
    makeStore(false);
    for (float x : xs) {
        placeBlob(x);
        wholeFrames.push_back(drawFrame());
    }

    Fluids& fluids = makeStore(true);
    bool limited = false;
    bool composited = false;
    for (size_t frame = 0; frame < xs.size(); ++frame) {
        placeBlob(xs[frame]);
        const std::vector<uint8_t> picture = drawFrame();
        limited = limited || !fluids.mDrawRegion.passRect().covers(kCanvas, kCanvas);
        composited = composited || !fluids.mDrawRegion.compositeRect().covers(kCanvas, kCanvas);
        ASSERT_EQ(picture.size(), wholeFrames[frame].size());
        size_t differing = 0;
        for (size_t i = 0; i < picture.size(); ++i)
            differing += picture[i] != wholeFrames[frame][i];
        ASSERT_EQ(differing, 0u) << "frame " << frame << ", blob at " << xs[frame];
    }
    EXPECT_TRUE(limited) << "the passes kept to the blob at times";
    EXPECT_TRUE(composited) << "the composite kept to the blob at times";
}

TEST_F(FluidDrawRegionGLTest, CallbacksDrawingAnywhereKeepTheWholeTarget)
{
    for (bool anywhere : {false, true}) {
        SCOPED_TRACE(anywhere);
        Fluids& fluids = makeStore(true);
        fluids.mCallbacksDrawAnywhere = [anywhere] { return anywhere; };
        for (int frame = 0; frame < Rururuvo::FluidDrawRegion::kPassFrames + 2; ++frame) {
            placeBlob(2.5f);
            drawFrame();
        }
        EXPECT_EQ(fluids.mDrawRegion.passRect().covers(kCanvas, kCanvas), anywhere);
        EXPECT_EQ(fluids.mDrawRegion.compositeRect().covers(kCanvas, kCanvas), anywhere);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor is off after the passes and the composite";
    }
}

} // namespace
