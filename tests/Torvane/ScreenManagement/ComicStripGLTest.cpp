/*
 * Draws comic strips into a 64 x 64 headless GL target and reads pixels back. The panels are plain
 * coloured pictures, so the colour at a point tells which panel is on show. A test taps the strip,
 * calls update so that the change takes hold, then draws it with drawStrip and samples the target.
 */
#include "support/HeadlessGL.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/RenderTexture2D.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ComicStrip.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/PropertyList.h"

#include <gtest/gtest.h>

using namespace Torvane;
using TestSupport::Pixel;

namespace {

class ComicStripGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The screen size is global, so it is kept here and put back in TearDown for the tests
        // that follow.
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(64.0f, 64.0f);
        TransitionLoader::reset();
        // Render textures return to the framebuffer the state cache knows.
        GraphicsGL::bindFramebuffer(static_cast<int>(gl().framebuffer()));
        GraphicsGL::setViewport(0, 0, 64, 64);
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreenSize; }

    // A panel picture of one colour.
    SharedPtr<Texture> picture(float r, float g, float b)
    {
        // The picture is painted by clearing a render texture; the returned pointer takes
        // ownership of it.
        RenderTexture2D* texture = new RenderTexture2D(64, 64, RenderTexture2D::BF_RGBA8888);
        texture->bind();
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        texture->unbind();
        return SharedPtr<Texture>(texture);
    }

    void drawStrip(ComicStrip& strip)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The source colour is added unscaled, so it counts as already multiplied by its alpha.
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        strip.draw(batch);
        // Sends the batched sprites to GL, so the pixels can be read once this returns.
        batch.flush();
    }

    Vector2 mSavedScreenSize;
};

TEST_F(ComicStripGLTest, ShowsThePanelOnShowAndSkipsAPictureThatFailedToLoad)
{
    ComicStrip strip;
    PropertyList still;
    still.setValueForKey("Duration", Property(5.0f));
    strip.addPanel(picture(1, 0, 0), still);
    // A null texture plays the part of a picture that failed to load. Its panel still takes its
    // turn.
    strip.addPanel(SharedPtr<Texture>(), still);
    strip.addPanel(picture(0, 1, 0), still);

    // Nothing started yet: nothing drawn.
    drawStrip(strip);
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{0, 0, 0, 255}));

    strip.handleTouch();
    strip.update(0.01f);
    drawStrip(strip);
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(gl().pixel(2, 61), (Pixel{255, 0, 0, 255}));

    strip.handleTouch();
    strip.update(0.01f);
    drawStrip(strip);
    // Panel 1 is on show without a picture, so the black clear colour stays visible.
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{0, 0, 0, 255}));

    strip.handleTouch();
    strip.update(0.01f);
    drawStrip(strip);
    EXPECT_EQ(gl().pixel(32, 32), (Pixel{0, 255, 0, 255}));
}

TEST_F(ComicStripGLTest, ARunningTransitionIsDrawnOverThePanelInScreenSpace)
{
    ComicStrip strip;
    PropertyList fading;
    fading.setValueForKey("Duration", Property(5.0f));
    fading.setValueForKey("Transition", Property(static_cast<int>(TransitionLoader::TT_FADE)));
    // The fade belongs to the panel being left, so it runs on the second tap.
    strip.addPanel(picture(1, 0, 0), fading);
    strip.addPanel(picture(0, 1, 0), PropertyList());
    strip.handleTouch();
    strip.update(0.01f);
    ASSERT_TRUE(strip.handleTouch());
    // A quarter into a 1 s fade: half covered in black, all over.
    strip.update(0.25f);
    drawStrip(strip);
    for (const auto& at : {std::make_pair(2, 2), std::make_pair(32, 32), std::make_pair(61, 61)}) {
        const Pixel p = gl().pixel(at.first, at.second);
        // The covering half lasts 0.5 s, so 0.25 s gives half cover: 255 * 0.5 is about 128. Green
        // stays 0 because the second panel has not started yet.
        EXPECT_NEAR(p.r, 128, 2) << at.first;
        EXPECT_EQ(p.g, 0);
    }
}

} // namespace
