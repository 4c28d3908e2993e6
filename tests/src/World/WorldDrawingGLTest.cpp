/*
 * Draws a small world into a headless GL canvas and reads single pixels to find out which layer
 * ended up in front. Each layer gets a flat colour of its own, so one pixel names the layer that
 * won. The fixture loads a level that is half dirt and half open, swaps in the flat textures and
 * fixes the camera; tests then change the world, draw it and sample points on either side.
 * Settings and tables shared by the whole process are saved in SetUp and put back in TearDown.
 */
#include "WorldFixture.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/Camera.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rururuvo::InteractiveObject;
using Rururuvo::World;
using Torvane::Color;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Texture;
using Torvane::Vector2;
using TestSupport::Pixel;

// The layer colours differ from one another and are opaque, while the cleared canvas has alpha 0,
// so a spot where nothing was drawn cannot pass for a layer.
const Pixel kEarth{120, 80, 40, 255};
const Pixel kSky{0, 0, 255, 255};
const Pixel kRoom{255, 0, 0, 255};
const Pixel kObject{0, 255, 0, 255};
const Pixel kFront{255, 255, 0, 255};
const Pixel kClear{0, 0, 0, 0};

// Counts the world's calls and, when given a colour, paints a 2 x 2 quad at
// its place in each part.
class RecordingObject : public InteractiveObject {
public:
    // Without a texture the object only counts its calls, which lets a test watch the calls
    // without changing the pixels.
    RecordingObject(const Vector2& middle, const Vector2& front, SharedPtr<Texture> texture)
        : InteractiveObject(Vector2(), 0.0f, Vector2(1.0f, 1.0f), true, false), mMiddle(middle), mFront(front),
          mTexture(texture)
    {
    }

    void drawBackground(Torvane::SpriteBatch*, bool, float) override { ++backgrounds; }
    void draw(Torvane::SpriteBatch* batch, bool, float) override
    {
        ++middles;
        if (mTexture)
            batch->drawQuad(mTexture, mMiddle, 0.0f, Vector2(2.0f, 2.0f), Color(0, 255, 0, 255), Torvane::VCBM_MODULATE);
    }
    void drawForeground(Torvane::SpriteBatch* batch, bool, float) override
    {
        ++foregrounds;
        if (mTexture)
            batch->drawQuad(mTexture, mFront, 0.0f, Vector2(2.0f, 2.0f), Color(255, 255, 0, 255), Torvane::VCBM_MODULATE);
    }

    int backgrounds = 0;
    int middles = 0;
    int foregrounds = 0;

private:
    Vector2 mMiddle;
    Vector2 mFront;
    SharedPtr<Texture> mTexture;
};

// A level whose left half (x < 0) is dirt and right half empty, seen by an
// 8 x 8 camera centred on the border at (0, -6.4) on the 64 x 64 canvas:
// one world unit is 8 pixels.
class WorldDrawingGLTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The memory class belongs to a singleton, so the old value is kept and a fixed one set,
        // which keeps the run independent of earlier tests.
        mSavedMemoryClass = Torvane::PlatformManager::getInstancePtr()->mMemoryClass;
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = 64;
        earth = solid("/Textures/earth.png", kEarth);
        sky = solid("/Textures/sky.png", kSky);
        room = solid("/Textures/red.png", kRoom);
        white = solid("/Textures/white.png", Pixel{255, 255, 255, 255});
        // The fluid descriptions are a global table. Their textures are swapped for plain white
        // before the level is loaded, and the old ones are kept in order of kind for TearDown.
        for (int kind = 0; kind < RururuvoConstants::NUM_FLUID_TYPES; ++kind) {
            mSavedFluidTextures.push_back(RururuvoConstants::FluidDescriptions[kind].colorTexture);
            RururuvoConstants::FluidDescriptions[kind].colorTexture = white;
        }
        std::vector<std::string> rows(20, std::string(10, 'D') + std::string(10, '.'));
        World& w = load(rows);
        // These go onto the loaded world, so they have to follow the load.
        w.mGroundTextures = {earth};
        w.mBackgroundTexture = sky;
        w.mRoomTexture = room;
        w.mRoomOverlayTexture = room;
        w.mRoomPosition = Vector2(0.0f, -6.4f);
        w.mRoomSize = Vector2(8.0f, -4.0f);
        useScreenProjection();
        Vector2 centre = kCentre;
        Vector2 size = kSize;
        SpriteBatch::setCameraProjectionMatrix(centre, size);
    }

    void TearDown() override
    {
        // A test may have pointed this at a character on its own stack, which is gone by now. The
        // pointer is cleared before the base class tears the world down.
        if (world)
            world->mCharacter = nullptr;
        for (int kind = 0; kind < RururuvoConstants::NUM_FLUID_TYPES; ++kind)
            RururuvoConstants::FluidDescriptions[kind].colorTexture = mSavedFluidTextures[static_cast<size_t>(kind)];
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass;
        WorldFixture::TearDown();
    }

    SharedPtr<Texture> solid(const std::string& path, const Pixel& p)
    {
        // The image must be in the file store before the texture manager is asked for its path.
        // Being one flat colour, it gives the same result wherever it is sampled.
        files->add(path, TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, p.r, p.g, p.b, p.a)));
        return Torvane::TextureManager::getManager()->getTexture(path, SharedPtr<Torvane::Callback>(),
                                                                 Torvane::FileManager::PP_EXACT_NAME, false);
    }

    void clearCanvas()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void drawWorld(int flags)
    {
        // The canvas is cleared first so that pixels of an earlier draw cannot be mistaken for
        // this one. The world leaves the batch started, so the flush at the end is needed before
        // pixels are read.
        clearCanvas();
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        world->draw(&batch, kCentre, kSize, flags);
        batch.flush();
    }

    // The canvas pixel of a world point (y down).
    Pixel at(const Vector2& p) const
    {
        // The camera's left edge is x = -4 and its top edge y = -2.4, with 8 pixels to a unit.
        // kRight, (2.5, -8.5), becomes x = 6.5 * 8 = 52 and y = 6.1 * 8 = 48.8, cut to 48.
        const int x = static_cast<int>((p.x - (kCentre.x - kSize.x / 2)) * 8.0f);
        const int y = static_cast<int>(((kCentre.y + kSize.y / 2) - p.y) * 8.0f);
        return HeadlessGL::instance().pixel(x, y);
    }

    using HeadlessGL = TestSupport::HeadlessGL;

    static constexpr Vector2 kCentre = Vector2(0.0f, -6.4f);
    static constexpr Vector2 kSize = Vector2(8.0f, 8.0f);
    static constexpr Vector2 kLeft = Vector2(-2.5f, -6.4f);
    static constexpr Vector2 kRight = Vector2(2.5f, -8.5f);

    SpriteBatch batch;
    SharedPtr<Texture> earth, sky, room, white;

private:
    uint32_t mSavedMemoryClass = 64;
    std::vector<SharedPtr<Texture>> mSavedFluidTextures;
};

// Before C++17 a static constexpr member still needs a definition outside the class once it is
// bound to a reference, as happens when these are passed to functions.
constexpr Vector2 WorldDrawingGLTest::kCentre;
constexpr Vector2 WorldDrawingGLTest::kSize;
constexpr Vector2 WorldDrawingGLTest::kLeft;
constexpr Vector2 WorldDrawingGLTest::kRight;

TEST_F(WorldDrawingGLTest, FlagsChooseThePartsAndTheStateIsLeftAsFound)
{
    auto* recorder = new RecordingObject(kLeft, kRight, SharedPtr<Texture>());
    world->mObjects.push_back(recorder);
    struct Case {
        int flags;
        Pixel left;
        Pixel right;
        int objectCalls;
    };
    // 27 and 31 differ only in the bit worth 4, and with it the object calls go from 0 to 1. With
    // 1 alone the earth is drawn and the open half keeps the clear colour, so the background
    // depends on the other bits.
    const Case cases[] = {
        {1, kEarth, kClear, 0},
        {27, kEarth, kSky, 0},
        {31, kEarth, kSky, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // One recorder serves all cases, so its counters start again from zero for each.
        recorder->backgrounds = recorder->middles = recorder->foregrounds = 0;
        GLint depthBefore = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        GLfloat before[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, before);

        clearCanvas();
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        world->draw(&batch, kCentre, kSize, c.flags);

        EXPECT_EQ(batch.getBatchMode(), SpriteBatch::BM_OPTIMAL_LAYERED) << "the batch is started again";
        // The batch may still hold queued quads, so it is flushed before the GL state and the
        // pixels are looked at.
        batch.flush();
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLint depthAfter = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(depthAfter, depthBefore);
        GLfloat after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(after[i], before[i]) << "model-view entry " << i;
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint src = 0;
        GLint dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        // This pair is blending for premultiplied alpha, which later drawing in the same frame
        // would rely on.
        EXPECT_EQ(src, GL_ONE);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

        EXPECT_EQ(at(kLeft), c.left);
        EXPECT_EQ(at(kRight), c.right);
        EXPECT_EQ(recorder->backgrounds, c.objectCalls);
        EXPECT_EQ(recorder->middles, c.objectCalls);
        EXPECT_EQ(recorder->foregrounds, c.objectCalls);
    }
}

TEST_F(WorldDrawingGLTest, RoomAndCharacterNeedBothAndTheEarthHidesTheRoom)
{
    Torvane::SkeletonActor character;
    // No objects are added in this test, so green can only come from the overlay.
    const SharedPtr<Texture> overlay = solid("/Textures/green.png", kObject);
    const Vector2 open(2.0f, -6.4f);
    struct Case {
        const char* name;
        bool hasCharacter;
        Vector2 room;
        bool withOverlay;
        Pixel atOpen;
        Pixel atLeft;
    };
    // The room reaches from x = -4 to 4, behind the earth on the left; its
    // overlay lies in front of everything but the objects' foregrounds.
    const Case cases[] = {
        {"no character", false, Vector2(0.0f, -6.4f), true, kSky, kEarth},
        {"no room", true, Vector2(-1.0f, -1.0f), true, kSky, kEarth},
        {"room and overlay", true, Vector2(0.0f, -6.4f), true, kObject, kObject},
        {"room alone", true, Vector2(0.0f, -6.4f), false, kRoom, kEarth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->mCharacter = c.hasCharacter ? &character : nullptr;
        world->mRoomPosition = c.room;
        world->mRoomOverlayTexture = c.withOverlay ? overlay : SharedPtr<Texture>();
        drawWorld(31);
        EXPECT_EQ(at(open), c.atOpen);
        EXPECT_EQ(at(kLeft), c.atLeft);
    }
}

TEST_F(WorldDrawingGLTest, EarthHidesWhatLiesBehindItUntilItIsDug)
{
    // The middle quad lies over the dirt half and the foreground quad over the open half, each
    // away from the points sampled for water and digging.
    world->mObjects.push_back(new RecordingObject(Vector2(-2.5f, -4.0f), Vector2(2.5f, -4.0f), white));
    const Vector2 buriedWater(-3.0f, -9.5f);
    const Vector2 openWater(2.5f, -8.5f);
    const Vector2 dug(-2.5f, -6.4f);
    for (const Vector2& p : {buriedWater, openWater}) {
        const int slot = world->mFluids->addParticle(RururuvoConstants::FT_WATER, 1.0f, p, 60.0f);
        Torvane::FluidParticle& particle =
            world->mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mParticles[static_cast<size_t>(slot)];
        // No update runs in this test, so the size and trail are set by hand. With the whole trail
        // on the particle itself, it is drawn where it sits.
        particle.mSize = Vector2(1.5f, 1.5f);
        for (Vector2& point : particle.mTrail)
            point = p;
    }
    // The fluid draws the buffer the frame before filled.
    drawWorld(31);
    drawWorld(31);

    EXPECT_EQ(at(dug), kEarth);
    EXPECT_EQ(at(buriedWater), kEarth) << "earth hides the fluid behind it";
    const Pixel water = at(openWater);
    EXPECT_FALSE(water == kSky) << "the fluid shows in the open";
    // The sky has no green at all, so this much green must come from the water. Its exact colour
    // is left open.
    EXPECT_GT(water.g, 150);
    EXPECT_EQ(at(Vector2(2.5f, -6.4f)), kSky);
    EXPECT_EQ(at(Vector2(-2.5f, -4.0f)), kObject) << "objects draw over the terrain";
    EXPECT_EQ(at(Vector2(2.5f, -4.0f)), kFront) << "foregrounds draw over everything";

    // The dig has a radius of 2 and the buried water is about 3.1 away, so its cover stays and the
    // last check still finds earth there.
    world->_clearMaterialInCapsule(dug, dug, 2.0f, {RururuvoConstants::MT_DIRT}, false, false);
    // The earth is drawn from polygons built from the grid, so they are rebuilt after the cells
    // change and before the next draw.
    world->createPolygonsForGrid();
    drawWorld(31);
    EXPECT_EQ(at(dug), kSky) << "a dug cell shows the background";
    EXPECT_EQ(at(buriedWater), kEarth);
}

TEST_F(WorldDrawingGLTest, TheCameraKeepsTheLayerDepthsVisible)
{
    Torvane::Camera camera(kCentre, kSize);
    for (bool engineCamera : {false, true}) {
        // A quad pushed outside the projection's depth range is clipped and leaves the canvas
        // clear, so red at the centre shows that the depth is visible. Both ways of setting the
        // camera must keep the same depths.
        for (float depth : {-3.0f, -2.39f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << (engineCamera ? "camera " : "batch ") << depth);
            if (engineCamera) {
                camera.updateViewport();
                // The translation below must act on a clean model-view matrix, so that matrix is
                // selected and reset after the camera has set its viewport.
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
            } else {
                Vector2 centre = kCentre;
                Vector2 size = kSize;
                SpriteBatch::setCameraProjectionMatrix(centre, size);
            }
            clearCanvas();
            glPushMatrix();
            glTranslatef(0.0f, 0.0f, depth);
            Torvane::QuadHelper::drawQuadColored(kCentre, 0.0f, kSize, Color(255, 0, 0, 255));
            glPopMatrix();
            EXPECT_EQ(at(kCentre).r, 255);
        }
    }
}

} // namespace
