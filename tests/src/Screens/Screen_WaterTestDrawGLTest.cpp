/*
 * Draws a running level into an off-screen target and judges the result by sampled pixels. The
 * base fixture supplies the level, its database and the record of files read; this one adds
 * drawing, sampling and the memory class that decides how the fluid is drawn. A test starts a
 * level with play, lets some frames pass so the water can move, calls drawFrame and then counts or
 * compares the samples.
 */
#include "WaterTestInputFixture.h"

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
class LevelDrawTest : public LevelInputSupport::LevelInputTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        LevelInputSupport::LevelInputTest::SetUp();
        // The memory class is a setting of the shared platform manager, so a test that changes it
        // must not leave it behind for the next one.
        mSavedMemoryClass = Torvane::PlatformManager::getInstancePtr()->mMemoryClass;
    }
    void TearDown() override
    {
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass;
        LevelInputSupport::LevelInputTest::TearDown();
    }

    void drawFrame()
    {
        useScreenProjection();
        // Dividing each byte by 255 makes an 8-bit target store the same bytes again, so tests can
        // compare bare pixels with kClear exactly.
        glClearColor(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Every tenth pixel of every tenth row.
    std::vector<Pixel> samples()
    {
        std::vector<Pixel> pixels;
        // Starting at 5 keeps the samples off the edges. A 320 by 480 target gives 32 columns by
        // 48 rows, 1536 samples.
        for (int y = 5; y < targetHeight(); y += 10)
            for (int x = 5; x < targetWidth(); x += 10)
                pixels.push_back(gl().pixel(x, y));
        return pixels;
    }

    static GLint boundFramebuffer()
    {
        // GL does not hand out -1 as a name, so a query that wrote nothing cannot be mistaken for
        // framebuffer 0.
        GLint name = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &name);
        return name;
    }

    // Textures asked for that the content tree lacks (each would be drawn
    // with the placeholder checker).
    std::vector<std::string> missingTextures() const
    {
        std::vector<std::string> missing;
        for (const std::string& read : files->reads())
            if (read.rfind("/Textures/", 0) == 0 && !std::filesystem::exists(std::string(CONTENT_DIR) + read))
                missing.push_back(read);
        return missing;
    }

    static std::string shot(const std::string& name)
    {
        return "/tmp/rururuvo-" + name + "-" + std::to_string(getpid()) + ".png";
    }

    // Its blue of 30 is far below what isWater asks for, so bare background is never counted as
    // water.
    static constexpr Pixel kClear{10, 20, 30, 255};

private:
    uint32_t mSavedMemoryClass = 0;
};

// Blue must be strong and also clearly lead the other channels: (40, 90, 200) counts, while white
// or grey does not, as its blue has no lead.
bool isWater(const Pixel& p) { return p.b > 120 && p.b > p.r + 40 && p.b > p.g + 20; }

TEST_F(LevelDrawTest, APlayedFrameShowsTerrainAndWaterUnderTheHud)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    // The whole level in view, its water settled on the plug.
    screen->mCameraController->clearQueue();
    // Position and size are set directly once the queue is empty, because a camera move still
    // waiting there could carry the view away during the frames below.
    screen->mCamera->setPosition(screen->mCameraPos);
    screen->mCamera->setSize(screen->mCameraSize);
    frames(60);
    drawFrame();
    EXPECT_TRUE(gl().savePNG(shot("level-frame")));

    const std::vector<Pixel> pixels = samples();
    size_t water = 0;
    size_t clear = 0;
    for (const Pixel& p : pixels) {
        water += isWater(p);
        clear += p == kClear;
    }
    // With 1536 samples the integer division gives 30, so at least 31 of them must be water.
    EXPECT_GT(water, pixels.size() / 50) << "the pool on the plug";
    EXPECT_EQ(clear, 0u) << "the world and its caps cover the screen";
    // The message is evaluated only when the check fails, and then the list has a first element.
    EXPECT_TRUE(missingTextures().empty()) << missingTextures().front();
    // The framebuffer the graphics state has on record must match what GL itself reports, or later
    // code relying on that record would draw into the wrong target.
    EXPECT_EQ(Torvane::GraphicsGL::getState().framebuffer, boundFramebuffer()) << "the screen's target again";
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

    screen->replayLevel(true);
    ASSERT_NE(screen->mTransition, nullptr);
    // Halfway into the cover the fade lies evenly over the whole screen.
    screen->mTransition->update(0.1f);
    drawFrame();
    const std::vector<Pixel> pixels = samples();
    // The first sample must differ from the clear colour; otherwise the loop below would also
    // accept a screen with no fade at all.
    EXPECT_FALSE(pixels.front() == kClear);
    for (const Pixel& p : pixels)
        ASSERT_EQ(p, pixels.front());
}

TEST_F(LevelDrawTest, OnlyTheLargerMemoryClassesDrawTheFluidOffScreen)
{
    for (uint32_t memoryClass : {64u, 1024u}) {
        SCOPED_TRACE(memoryClass);
        freshStack();
        // Set before the level starts, so that its fluids are created under this memory class.
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = memoryClass;
        // The database is prepared on the first pass only, and the second pass plays on with it.
        if (memoryClass == 64u)
            playerDatabase();
        ASSERT_NE(play("dig_to_win"), nullptr);
        frames(30);
        const GLint before = boundFramebuffer();
        drawFrame();
        EXPECT_TRUE(gl().savePNG(shot("level-class-" + std::to_string(memoryClass))));
        // Whether or not the fluid went through a target of its own, the binding found before the
        // frame must be back after it.
        EXPECT_EQ(boundFramebuffer(), before);
        const Rururuvo::Fluids& fluids = *screen->mWorld->mFluids;
        if (memoryClass == 64u)
            EXPECT_EQ(fluids.mFluidTarget.framebuffer, 0u) << "no frame buffer on the lowest class";
        else
            EXPECT_NE(fluids.mFluidTarget.framebuffer, 0u);
        size_t water = 0;
        for (const Pixel& p : samples())
            water += isWater(p);
        // Both ways of drawing have to put water on the screen; how much may differ.
        EXPECT_GT(water, 0u);
    }
}

} // namespace
