#include "support/ScreenGLFixture.h"
#include "support/ShippedContentFixture.h"
#include "support/DrawnInsideBox.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_LevelSelect.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The first pack's grid from the shipped content and seed database, as the
// address "rururuvo://screen:ST_LevelSelect?PackName=LP_ONE" opens it.
class LevelSelectGLTest : public ShippedContent::ScreenGLTest {
protected:
    const char* contentBasePath() const override { return nullptr; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        openSeedDatabase();
    }
};

TEST_F(LevelSelectGLTest, TheFirstPackDrawsFromShippedContentOnly)
{
    ScreensTest::screenMakers()[Rururuvo::ST_LevelSelect] = [] { return new Rururuvo::Screen_LevelSelect(); };
    Torvane::PropertyList keys;
    keys.setValueForKey("PackName", Torvane::Property("LP_ONE"));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_LevelSelect, keys);
    Torvane::ScreenManager::commitScreenChanges();
    for (int i = 0; i < 60; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    auto* screen = dynamic_cast<Rururuvo::Screen_LevelSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelPackName, "LP_ONE");
    EXPECT_EQ(screen->mLevelFiles.size(), 6u);

    ShippedContent::expectVisibleWidgetsShipped(*screen->mWidgetMgr, 7000);
    for (size_t i = 0; i < screen->mParticleTextures.size(); ++i)
        ShippedContent::expectShipped(screen->mParticleTextures[i], "particle texture " + std::to_string(i));

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    screen->draw(0);
    screen->draw(1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(ShippedContent::distinctColours(gl(), 8), 50u) << "backdrop, buttons, character and texts";
    gl().savePNG("level_select_lp_one.png");
}

TEST_F(LevelSelectGLTest, TilesKeepTheirNumbersStarsAndLocksInside)
{
    // Three stars, two, one and none on open tiles; the rest locked.
    for (int id = 1; id <= 4; ++id)
        Torvane::DatabaseManager::updateEntry("LevelInfo",
                                              "Unlocked=1, Stars=" + std::to_string(4 - id),
                                              "ID=" + std::to_string(id));
    ScreensTest::screenMakers()[Rururuvo::ST_LevelSelect] = [] { return new Rururuvo::Screen_LevelSelect(); };
    Torvane::PropertyList keys;
    keys.setValueForKey("PackName", Torvane::Property("LP_ONE"));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_LevelSelect, keys);
    Torvane::ScreenManager::commitScreenChanges();
    for (int i = 0; i < 120; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    auto* screen = dynamic_cast<Rururuvo::Screen_LevelSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    const auto draw = [screen] {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
    };
    int tiles = 0;
    for (int id = 10; id <= 30; ++id) {
        Torvane::Widget* tile = screen->mWidgetMgr->getWidget(id);
        if (!tile || !tile->mVisible)
            continue;
        ++tiles;
        const TestSupport::WidgetFootprint footprint = TestSupport::footprintOf(gl(), draw, *tile);
        EXPECT_GT(footprint.changed, 100) << "tile " << id;
        EXPECT_EQ(footprint.outside, 0) << "tile " << id;
    }
    EXPECT_EQ(tiles, 6);
}

} // namespace
