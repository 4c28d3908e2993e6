/*
 * Draws a sprite loaded from real content files through a SpriteBatch into an OpenGL target and
 * checks single pixels of the result. The fixture points the file manager at the content directory
 * and sets nearest filtering for the atlas before the sprite loads, then resets the global state
 * it touched. The test alternates between changing the sprite (play, update, colour, visibility)
 * and redrawing it, because a pixel read reports what the last draw left in the target.
 */
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

using Torvane::GraphicsGL;
using Torvane::SharedPtr;
using Torvane::Sprite;
using Torvane::SpriteBatch;
using Torvane::TextureManager;
using Torvane::Vector2;
using TestSupport::Pixel;

struct LoadCounter {
    int calls = 0;
    void onLoaded(void*) { ++calls; }
    // The callback holds this counter's raw address, so the counter has to stay alive until the
    // load has answered.
    SharedPtr<Torvane::Callback> callback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<LoadCounter>>(
            new Torvane::MemberCallback<LoadCounter>(this, &LoadCounter::onLoaded)));
    }
};

// The game's own sprite content, drawn through the batch with the screen
// projection (y down) at twice its size.
class SpriteGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Saved before the projection is set up, so that TearDown can put the static screen size
        // back.
        mSavedScreen = Torvane::ScreenCoord::sScreenSize;
        useScreenProjection();
        TextureManager::reset();
        Torvane::FileManager::reset();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        // Texels unblended, so each pixel shows one texel of the frame.
        Torvane::TextureSettings nearest;
        nearest.minFilter = GL_NEAREST;
        nearest.magFilter = GL_NEAREST;
        TextureManager::getManager()->setTextureSettings("/Sprites/blob_atlas.png", nearest);
    }

    void TearDown() override
    {
        TextureManager::reset();
        Torvane::FileManager::reset();
        Torvane::ScreenCoord::sScreenSize = mSavedScreen;
        TestSupport::restoreDefaultGLState();
        // Checked last, so an error raised by the cleanup above fails the test too.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void drawFrame(Sprite& sprite)
    {
        // Clearing to transparent black makes (0, 0, 0, 0) mean that the sprite left a pixel
        // untouched.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        sprite.draw(&batch);
        batch.flush();
    }

    Vector2 mSavedScreen;
};

TEST_F(SpriteGLTest, ContentSpritePlaysItsLoopingAndPingPongAnimations)
{
    Sprite sprite("blob", Vector2(32, 32), 0.0f, Vector2(2, 2), 1);
    LoadCounter loaded;
    sprite.loadFromXML("/Sprites/blob.xml", loaded.callback());
    ASSERT_EQ(loaded.calls, 1);
    ASSERT_EQ(sprite.getAnimations().size(), 2u);
    EXPECT_EQ(sprite.getAnimation("wobble")->mPlaybackMode, Torvane::SpriteAnimation::PM_LOOP);
    EXPECT_EQ(sprite.getAnimation("pulse")->mPlaybackMode, Torvane::SpriteAnimation::PM_PINGPONG);
    EXPECT_EQ(sprite.getAnimation("pulse")->getFrames().size(), 5u);
    EXPECT_EQ(sprite.getCurrentSize(), Vector2(16, 16));

    // The centre texel of each wobble frame has its own green.
    sprite.playAnimation("wobble");
    // A 16-texel frame at scale 2 covers pixels 16 to 47, so pixel p shows texel (p - 16) / 2:
    // pixel 32 is texel 8, pixel 19 is texel 1, and pixel 15 lies just outside.
    drawFrame(sprite);
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{60, 200, 90, 255}));
    EXPECT_EQ(gl().pixel(15, 32), (Pixel{0, 0, 0, 0})) << "a 32-pixel quad centred at 32";
    EXPECT_EQ(gl().pixel(19, 32), (Pixel{20, 90, 40, 255})) << "the outline at texel 1";
    sprite.update(0.25f);
    drawFrame(sprite);
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{70, 210, 100, 255}));
    sprite.update(0.25f);
    drawFrame(sprite);
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{60, 200, 90, 255})) << "wrapped to the first frame";

    // Texel (14, 8): outside the smallest glow, on the rim of the largest.
    sprite.playAnimation("pulse");
    drawFrame(sprite);
    EXPECT_EQ(gl().pixel(44, 32), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{250, 150, 40, 255}));
    sprite.update(0.55f);
    drawFrame(sprite);
    EXPECT_EQ(gl().pixel(44, 32), (Pixel{160, 70, 10, 255}));
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{250, 90, 40, 255}));

    // Channels multiply as fractions of 255: the pulse centre (250, 90, 40) under (255, 0, 255)
    // loses its green and keeps the rest.
    sprite.mColor = Torvane::Color(255, 0, 255, 255);
    drawFrame(sprite);
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{250, 0, 40, 255})) << "the sprite colour tints the frame";
    sprite.mVisible = false;
    drawFrame(sprite);
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{0, 0, 0, 0}));
}

} // namespace
