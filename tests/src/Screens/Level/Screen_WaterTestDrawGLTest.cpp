/*
 * Draws the level screen into an off-screen target and judges the pixels: terrain and water, the
 * hint box, the fade, the fluid's frame buffer, the world's edges and caps, the heads-up buttons
 * and the darkened sides. A test starts a level, sets the camera or a flag, calls drawFrame() and
 * reads samples back. Many tests draw twice with one flag changed and no frames() in between, so
 * the level stands still and the flag alone accounts for a difference. kClear is the background
 * colour, so a pixel that still has it was not painted over.
 */
#include "support/DrawnInsideBox.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/FontManager.h"
#include "Text/TextManager.h"
#include "src/Screens/Level/WaterTestInputFixture.h"

#include "Fluids/Fluids.h"
#include "Graphics/GLHeaders.h"
#include "Utilities/PlatformManager.h"

#include <filesystem>
#include <unistd.h>

using Rururuvo::Screen_WaterTest;
using TestSupport::Pixel;
using Torvane::Vector2;

namespace {

// The level screen drawn into a target of the design screen's size.
class LevelDrawTest : public LevelInputSupport::DesignSizeLevelTest {
protected:
    // The fluid shows the particles of the frame before: two frames drawn.
    void drawFrames()
    {
        // The update in the middle hands the first draw's particles on to the second, whose image
        // is the one to read.
        drawFrame();
        frames(1);
        drawFrame();
    }

    void drawFrame()
    {
        // The projection and the clear come before both passes of the screen, so each image starts
        // from kClear and holds nothing of the one before. The GL error check covers the whole
        // frame.
        useScreenProjection();
        glClearColor(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Every tenth pixel of every tenth row.
    std::vector<Pixel> samples() { return samples(0, 0, targetWidth(), targetHeight()); }
    std::vector<Pixel> samples(int left, int top, int right, int bottom)
    {
        // Sampling starts 5 pixels in and steps by 10, so a range 320 wide gives x = 5, 15, ...
        // 315, which is 32 samples a row. The right and bottom limits are exclusive.
        std::vector<Pixel> pixels;
        for (int y = top + 5; y < bottom; y += 10)
            for (int x = left + 5; x < right; x += 10)
                pixels.push_back(gl().pixel(x, y));
        return pixels;
    }
    // The play area between the heads-up buttons in the corners.
    std::vector<Pixel> playArea() { return samples(60, 60, targetWidth() - 60, targetHeight() - 60); }

    static GLint boundFramebuffer()
    {
        // Asks GL itself, not the engine's record of its state. The -1 stays if the query writes
        // nothing, and it matches no real name.
        GLint name = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &name);
        return name;
    }

    // Textures asked for that the content tree lacks (each would be drawn
    // with the placeholder checker).
    std::vector<std::string> missingTextures() const
    {
        // rfind with position 0 tests for a prefix. The recorded paths begin with a slash, so they
        // can be appended to the content directory as they are.
        std::vector<std::string> missing;
        for (const std::string& read : files->reads())
            if (read.rfind("/Textures/", 0) == 0 && !std::filesystem::exists(std::string(CONTENT_DIR) + read))
                missing.push_back(read);
        return missing;
    }

    static std::string shot(const std::string& name)
    {
        // The process id keeps images from test runs going on at the same time apart.
        return "/tmp/rururuvo-" + name + "-" + std::to_string(getpid()) + ".png";
    }

    static constexpr Pixel kClear{10, 20, 30, 255};
};

// Blue has to be strong and also clearly ahead of red and green. A light grey such as (200, 200,
// 200) fails the lead, and kClear with its blue of 30 fails the first test.
bool isWater(const Pixel& p) { return p.b > 120 && p.b > p.r + 40 && p.b > p.g + 20; }

TEST_F(LevelDrawTest, APlayedFrameShowsTerrainAndWaterUnderTheHud)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    // The whole level in view, its water settled on the plug.
    screen->mCameraController->clearQueue();
    // The queued camera moves are dropped first, so that they cannot carry the view away during
    // the frames that follow.
    screen->mCamera->setPosition(screen->mCameraPos);
    screen->mCamera->setSize(screen->mCameraSize);
    frames(60);
    drawFrames();
    EXPECT_TRUE(gl().savePNG(shot("level-frame")));

    size_t water = 0;
    for (const Pixel& p : playArea())
        water += isWater(p);
    EXPECT_GT(water, 10u) << "the pool on the plug";
    size_t clear = 0;
    for (const Pixel& p : samples())
        clear += p == kClear;
    EXPECT_EQ(clear, 0u) << "the world and its caps cover the screen";
    EXPECT_TRUE(missingTextures().empty()) << missingTextures().front();
    // The frame buffer the engine has on record must agree with the one GL reports once the frame
    // is done.
    EXPECT_EQ(Torvane::GraphicsGL::getState().framebuffer, boundFramebuffer()) << "the screen's target again";
}

TEST_F(LevelDrawTest, TheFirstCutHintKeepsItsWrappedTextInsideItsBox)
{
    // The shipped texts and fonts, so the hint wraps as a player sees it.
    Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
    // The texts and fonts are loaded before the level starts and before the hint is built, as the
    // wrapping depends on both.
    Rururuvo::GameSettings::reloadGameFonts();
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    screen->_setUpFirstCutHint();
    Torvane::Widget* box = screen->mWidgetMgr->getWidget(501);
    ASSERT_NE(box, nullptr);
    box->mVisible = true;
    auto* label = dynamic_cast<Torvane::Widget_Label*>(box);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->mFont, nullptr);
    EXPECT_NE(label->mText.find('\n'), std::string::npos) << "wrapped over several lines";
    // The helper draws through the callback and compares images: changed counts the pixels the box
    // affects, and outside counts those beyond its bounds. The first check guards against passing
    // with a box that drew nothing.
    const TestSupport::WidgetFootprint footprint = TestSupport::footprintOf(gl(), [this] { drawFrame(); }, *box);
    EXPECT_GT(footprint.changed, 1000);
    EXPECT_EQ(footprint.outside, 0);
    // The font manager is a shared instance, so the fonts loaded here are dropped again and do not
    // carry over into other tests.
    Torvane::FontManager::getInstancePtr()->removeAllFonts();
}

TEST_F(LevelDrawTest, WhileDrawPausedOnlyTheFadeIsDrawn)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    frames(10);
    screen->setIsDrawPause(true);
    drawFrame();
    for (const Pixel& p : samples())
        ASSERT_EQ(p, kClear) << "no level, no fade";

    // The draw pause is still on here, so any change in the image has to come from the transition
    // that the replay starts.
    screen->replayLevel(true);
    ASSERT_NE(screen->mTransition, nullptr);
    // Halfway into the cover the fade lies evenly over the whole screen.
    screen->mTransition->update(0.1f);
    drawFrame();
    // Each sample is compared with the first. One that differed would mean an uneven fade or a
    // piece of the level showing through.
    const std::vector<Pixel> pixels = samples();
    EXPECT_FALSE(pixels.front() == kClear);
    for (const Pixel& p : pixels)
        ASSERT_EQ(p, pixels.front());
}

TEST_F(LevelDrawTest, OnlyTheLargerMemoryClassesDrawTheFluidOffScreen)
{
    for (uint32_t memoryClass : {64u, 1024u}) {
        SCOPED_TRACE(memoryClass);
        // The memory class is set between the fresh stack and play(), so the level's fluids are
        // created under it. The player database is made on the first pass and serves the second as
        // well.
        freshStack();
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = memoryClass;
        if (memoryClass == 64u)
            playerDatabase();
        ASSERT_NE(play("dig_to_win"), nullptr);
        frames(30);
        // Drawing the fluid off screen binds another frame buffer, so the binding is noted here
        // and must be the same after the frames.
        const GLint before = boundFramebuffer();
        drawFrames();
        EXPECT_TRUE(gl().savePNG(shot("level-class-" + std::to_string(memoryClass))));
        EXPECT_EQ(boundFramebuffer(), before);
        const Rururuvo::Fluids& fluids = *screen->mWorld->mFluids;
        if (memoryClass == 64u)
            EXPECT_EQ(fluids.mFluidTarget.framebuffer, 0u) << "no frame buffer on the lowest class";
        else
            EXPECT_NE(fluids.mFluidTarget.framebuffer, 0u);
        size_t water = 0;
        for (const Pixel& p : playArea())
            water += isWater(p);
        EXPECT_GT(water, 0u) << "the fluid shows either way";
    }
}

TEST_F(LevelDrawTest, CapsCloseTheWorldOnlyWhereTheCameraSeesPastIt)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    frames(10);
    screen->mCameraController->clearQueue();
    const Torvane::AABB bounds = screen->mWorld->mWorldBounds;
    const Vector2 size = screen->mCameraSize;
    const Torvane::SharedPtr<Torvane::Texture> edge = screen->mEndcapEdgeTexture;
    // The strip's height is worked out from the texture's proportions, so the texture must be
    // loaded and have a width to divide by.
    ASSERT_TRUE(edge && edge->width_ > 0);
    // The edge strip's height in screen rows.
    const float strip = size.x * edge->height_ / edge->width_ / size.y * targetHeight();
    ASSERT_GT(strip, 4.0f);
    // With the camera centred on an edge of the world, that edge falls on the middle row.
    const int middle = targetHeight() / 2;

    // The image with the flag set and clear, the camera centred on y.
    auto both = [&](bool Screen_WaterTest::*flag, float y) {
        // Image 0 has the flag set and image 1 has it clear. The flag stays clear afterwards, and
        // the target still holds the second image.
        std::vector<std::vector<uint8_t>> images;
        for (bool on : {true, false}) {
            screen->*flag = on;
            screen->mCamera->setPosition(Vector2(screen->mCameraPos.x, y));
            screen->mCamera->setSize(size);
            drawFrame();
            images.push_back(gl().readAll());
        }
        return images;
    };
    auto row = [&](const std::vector<uint8_t>& image, int y) {
        // Four bytes a pixel, with rows counted from the top as in pixel(), so rows below the
        // world have the larger numbers.
        const size_t stride = static_cast<size_t>(targetWidth()) * 4;
        const size_t at = static_cast<size_t>(y) * stride;
        return std::vector<uint8_t>(image.begin() + at, image.begin() + at + stride);
    };

    // Below the world: the strip only with "ShowBottomEdge", the cap always.
    std::vector<std::vector<uint8_t>> images = both(&Screen_WaterTest::mShowBottomEdge, bounds.Min.y);
    // One row halfway down the strip, where the flag must matter, and one 30 rows past it, where
    // the cap alone is drawn and must not change.
    const int inStrip = middle + static_cast<int>(strip / 2);
    const int inCap = middle + static_cast<int>(strip) + 30;
    EXPECT_NE(row(images[0], inStrip), row(images[1], inStrip));
    EXPECT_EQ(row(images[0], inCap), row(images[1], inCap));
    size_t clear = 0;
    // Reads the image drawn last, with the edge flag clear, so the cap has to fill this column
    // without the strip's help. It stops 60 rows short of the bottom, clear of the heads-up
    // buttons.
    for (int y = middle + 5; y < targetHeight() - 60; y += 10)
        clear += gl().pixel(160, y) == kClear;
    EXPECT_EQ(clear, 0u) << "the bottom cap fills the view below the world";

    // Above the world the top edge shows with its flag, and not at all while
    // the camera's top stays below the world's.
    images = both(&Screen_WaterTest::mShowTopEdge, bounds.Max.y);
    const int aboveTop = middle - static_cast<int>(strip / 2);
    EXPECT_NE(row(images[0], aboveTop), row(images[1], aboveTop));
    // The camera's top is at its centre plus half its height, here Max.y - 0.5, half a unit below
    // the top of the world.
    images = both(&Screen_WaterTest::mShowTopEdge, bounds.Max.y - size.y / 2.0f - 0.5f);
    EXPECT_TRUE(images[0] == images[1]);
}

TEST_F(LevelDrawTest, AWatchedLevelDrawsNoHudButStillItsFade)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    frames(10);
    Torvane::Widget* pause = screen->mWidgetMgr->getWidget(0);
    ASSERT_TRUE(pause && pause->mVisible);
    // The box is brought up to date before its centre is read. The target has the design screen's
    // size, so widget coordinates serve directly as pixels.
    pause->_updateAABB();
    const int x = static_cast<int>((pause->mAABB.Min.x + pause->mAABB.Max.x) / 2.0f);
    const int y = static_cast<int>((pause->mAABB.Min.y + pause->mAABB.Max.y) / 2.0f);

    drawFrame();
    const Pixel withHud = gl().pixel(x, y);
    screen->mInteractive = 0;
    drawFrame();
    const Pixel watched = gl().pixel(x, y);
    EXPECT_FALSE(withHud == watched) << "the pause button is not drawn";

    screen->replayLevel(true);
    screen->mTransition->update(0.1f);
    // No draw has happened since the watched frame, so these samples still show the level without
    // its fade.
    const std::vector<Pixel> before = samples();
    drawFrame();
    EXPECT_FALSE(samples() == before) << "the fade still covers the level";
}

TEST_F(LevelDrawTest, AMysteryLevelDarkensTheWorldsSides)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    screen->mCameraController->clearQueue();
    screen->mCamera->setPosition(screen->mCameraPos);
    screen->mCamera->setSize(screen->mCameraSize);
    frames(2);
    // Column 3 lies in the darkened side and the centre column outside it. The flag is set on the
    // running level and takes effect in the next draw.
    const int y = 300; // a row the world covers
    drawFrame();
    const Pixel edge = gl().pixel(3, y);
    const Pixel middle = gl().pixel(targetWidth() / 2, y);
    screen->mIsMysteryLevel = true;
    drawFrame();
    const Pixel darkEdge = gl().pixel(3, y);
    EXPECT_LT(darkEdge.r + darkEdge.g + darkEdge.b, edge.r + edge.g + edge.b);
    const Pixel sameMiddle = gl().pixel(targetWidth() / 2, y);
    // The centre may differ by up to 3 of 255 in each channel, which allows for rounding in
    // blending.
    EXPECT_NEAR(sameMiddle.r, middle.r, 3);
    EXPECT_NEAR(sameMiddle.g, middle.g, 3);
    EXPECT_NEAR(sameMiddle.b, middle.b, 3);
}

} // namespace
