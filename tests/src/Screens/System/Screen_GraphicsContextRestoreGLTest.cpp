/*
 * Checks the screen that reloads textures after the graphics context was lost, using a real GL
 * context and small pictures held in memory. A test puts screen 3 on the stack, may load textures,
 * and calls loseContext(), which marks them invalid and pushes screen 20 on top. Each update then
 * brings back one texture and moves the progress bar. When the bar is full the screen sends its
 * messages and queues its own pop, and changes queued meanwhile are applied after it. Textures,
 * files, screens and settings are global, hence the resets on both sides of a test.
 */
#include "support/ScreensTestSupport.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/MemoryFiles.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/System/Screen_GraphicsContextRestore.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_GraphicsContextRestore;
using Torvane::ScreenManager;
using Torvane::SharedPtr;
using Torvane::Texture;
using Torvane::TextureManager;

namespace {

class GraphicsContextRestoreGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The log level is global, so it is kept here and restored in TearDown. Raising it to
        // errors hides the lesser messages of the many resets.
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        useScreenProjection();
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(64.0f, 64.0f);
        Torvane::FileManager::reset();
        TextureManager::reset();
        GameSettings::resetState();
        files = std::make_unique<TestSupport::MemoryFiles>(10);
        // One plain red picture serves for the listed names, because the tests tell textures apart
        // by file name. Only the drawing test looks at the colour, which is 200, 40, 40.
        const std::vector<uint8_t> png =
            TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, 200, 40, 40, 255));
        for (const char* name : {"/Textures/a.png", "/Textures/b.png", "/Textures/c.png",
                                 "/Textures/ui_progress_bar_bg.png", "/Textures/ui_progress_bar_fg.png",
                                 "/Textures/hexagon_tiles.jpg", "/Textures/tolvek_bricks_green.jpg",
                                 "/Textures/Tolvek_Loading_Bar.png"})
            files->add(name, png);
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[20] = [] { return new Screen_GraphicsContextRestore(); };
        bus = std::make_unique<ScreensTest::BusRecorder>();
    }

    void TearDown() override
    {
        // The recorder and the screens go first, then the textures, and the files last, so that
        // what uses a resource is gone before the resource.
        bus.reset();
        ScreenManager::reset();
        TextureManager::reset();
        files.reset();
        Torvane::FileManager::reset();
        GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    static SharedPtr<Texture> load(const std::string& name)
    {
        return TextureManager::getManager()->getTexture(name, SharedPtr<Torvane::Callback>(),
                                                        Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    }

    // The host's path after a context loss: textures invalid, contexts recreated, 20 on top.
    static void loseContext()
    {
        TextureManager::getManager()->memoryWarning(false);
        TextureManager::getManager()->invalidateTextures(true);
        ScreenManager::recreateGraphicsContext();
        ScreenManager::pushScreen(20);
        ScreenManager::commitScreenChanges();
    }

    // Gives -1 if the screen is not on the stack and -2 if it has no bar. Both lie outside the 0
    // to 1 of a real bar, so a failed check also tells which of the two was missing.
    static float barValue()
    {
        auto* restore = dynamic_cast<Screen_GraphicsContextRestore*>(ScreenManager::getScreenWithName(20));
        if (!restore)
            return -1.0f;
        auto* bar = dynamic_cast<Torvane::Widget_ProgressBar*>(restore->mWidgetMgr->getWidget(1));
        return bar ? bar->mValue : -2.0f;
    }

    std::unique_ptr<TestSupport::MemoryFiles> files;
    std::unique_ptr<ScreensTest::BusRecorder> bus;
    int32_t mSavedSeverity = 0;
};

TEST_F(GraphicsContextRestoreGLTest, ReloadsOneTexturePerFrameThenLeavesAndReleasesTheHeldChanges)
{
    ScreenManager::pushScreen(3);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // The test holds these pointers until its end, which keeps the textures in use through the
    // memory warning. The names checked at the end belong to the same objects, so they must be
    // reloaded in place.
    std::vector<SharedPtr<Texture>> kept{load("/Textures/a.png"), load("/Textures/b.png"), load("/Textures/c.png")};
    loseContext();

    // Three textures are lost but the bar moves in quarters. It reaches 1 on a fourth update, the
    // one in which the screen finishes.
    const float expected[] = {0.25f, 0.5f, 0.75f};
    for (float value : expected) {
        ScreenManager::update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(barValue(), value);
        EXPECT_FALSE(GameSettings::mAllowNotifications);
        EXPECT_EQ(bus->count(157), 0);
        // The push is queued during the first of these updates. The stack must still read 3, 20
        // after the third, so the change is held back and not lost.
        if (value == 0.25f) {
            // Someone queues a push while the textures come back.
            ScreenManager::pushScreen(7);
        }
    }
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3, 20}));
    ScreenManager::update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(barValue(), 1.0f);
    EXPECT_EQ(bus->count(157), 1);
    EXPECT_EQ(bus->count(38), 1);
    EXPECT_TRUE(GameSettings::mAllowNotifications);
    for (const SharedPtr<Texture>& texture : kept)
        EXPECT_NE(texture->name_, Torvane::NO_TEXTURE);

    // The order matters here: the pop removes screen 20 and the push then adds 7. The other way
    // round, the pop would take the new screen 7 away and leave 20 on the stack.
    ScreenManager::update(1.0f / 60.0f);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3, 7})) << "the pop runs before the held push";
    EXPECT_EQ(bus->count(157), 1);
}

TEST_F(GraphicsContextRestoreGLTest, WithNothingLostItLeavesOnItsFirstUpdate)
{
    ScreenManager::pushScreen(3);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // No texture is held by the test at this point, so there is nothing to reload. The bar jumps
    // to full and the messages go out in a single update, without a division by an empty count
    // showing up as a wrong bar value.
    loseContext();
    ScreenManager::update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(barValue(), 1.0f);
    EXPECT_EQ(bus->count(157), 1);
    ScreenManager::update(1.0f / 60.0f);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3}));
}

// The black backing is an untextured quad: drawing the screen must not need a texture for it.
TEST_F(GraphicsContextRestoreGLTest, DrawsItsBackgroundOverTheBlackBacking)
{
    ScreenManager::pushScreen(3);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    loseContext();
    ScreenManager::update(1.0f / 60.0f);
    auto* restore = dynamic_cast<Screen_GraphicsContextRestore*>(ScreenManager::getScreenWithName(20));
    ASSERT_NE(restore, nullptr);
    // Clears to blue, a colour far from the red tile, so an undrawn background is easy to tell: it
    // would read red 0 and blue 255.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    restore->draw(0);
    restore->draw(1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The tile (red in this content) covers the clear colour.
    const TestSupport::Pixel middle = gl().pixel(32, 32);
    // The tile has red 200 and blue 40. The limits of 150 and 60 leave room for filtering and
    // rounding but still rule out the clear colour.
    EXPECT_GT(middle.r, 150);
    EXPECT_LT(middle.b, 60);
}

TEST_F(GraphicsContextRestoreGLTest, TheStorylineChoosesTheBackgroundAndFill)
{
    const struct {
        int storyline;
        const char* tile;
        const char* fill;
    } cases[] = {{1, "/Textures/tolvek_bricks_green.jpg", "/Textures/Tolvek_Loading_Bar.png"},
                 {0, "/Textures/hexagon_tiles.jpg", "/Textures/ui_progress_bar_fg.png"}};
    for (const auto& c : cases) {
        // Set before the screen is created, because the tile and the fill are chosen by the time
        // enter() returns.
        GameSettings::currentStoryline = c.storyline;
        Screen_GraphicsContextRestore screen;
        // The screen is a local object that the screen manager does not know about, so entering
        // and leaving it are called by hand.
        screen.enter();
        auto* background = dynamic_cast<Torvane::Widget_Label*>(screen.mWidgetMgr->getWidget(0));
        auto* bar = dynamic_cast<Torvane::Widget_ProgressBar*>(screen.mWidgetMgr->getWidget(1));
        ASSERT_NE(background, nullptr);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(background->mBGTexture->getFileName(), c.tile);
        EXPECT_EQ(bar->mFillTexture->getFileName(), c.fill);
        EXPECT_EQ(bar->mBGTexture->getFileName(), "/Textures/ui_progress_bar_bg.png");
        screen.exit();
    }
}

} // namespace
