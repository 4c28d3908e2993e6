/*
 * Runs the real main menu and pack chooser on shipped content and the seed database, with a GL
 * context to draw into. The fixture opens the database and sets up both screen classes, then the
 * test loads the menu, releases its play button and updates frame by frame until the chooser is on
 * top. It then checks pack state, widgets and the drawn picture, in that order, because drawing
 * needs a chooser that has settled.
 */
#include "support/ScreenGLFixture.h"
#include "support/ShippedContentFixture.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Screens/Choosers/Screen_WorldSelect.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

using Rururuvo::Screen_MainMenu;
using Rururuvo::Screen_WorldSelect;

// From the booted main menu through its play button into the pack chooser,
// on the shipped content and seed database.
class WorldSelectGLTest : public ShippedContent::ScreenGLTest {
protected:
    void SetUp() override
    {
        ScreenGLTest::SetUp();
        // The menu keeps static state, which is reset on both sides of a test so that neither an
        // earlier nor a later one sees it.
        Screen_MainMenu::resetStatics();
        openSeedDatabase();
        makeScreen<Screen_MainMenu>(Rururuvo::ST_MainMenu);
        makeScreen<Screen_WorldSelect>(Rururuvo::ST_WorldSelect);
        host();
    }

    void TearDown() override
    {
        ScreenGLTest::TearDown();
        Screen_MainMenu::resetStatics();
    }
};

TEST_F(WorldSelectGLTest, MainMenuPlayOpensTheChooserDrawnFromShippedContent)
{
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu);
    Torvane::ScreenManager::commitScreenChanges();
    auto* menu = dynamic_cast<Screen_MainMenu*>(Torvane::ScreenManager::peekTop());
    // The top is read again after every update, because the menu may not be there yet at first.
    // The limit of 240 steps, four seconds of game time, makes a menu that never loads fail
    // instead of hanging.
    for (int i = 0; i < 240 && !(menu && menu->mLoadingDone); ++i) {
        Torvane::ScreenManager::update(1.0f / 60.0f);
        menu = dynamic_cast<Screen_MainMenu*>(Torvane::ScreenManager::peekTop());
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->mLoadingDone);

    // The play button, released.
    menu->handleEvent(0, Torvane::Widget::WidgetActionRet(), menu->mWidgetMgr->getWidget(0));
    Screen_WorldSelect* chooser = nullptr;
    for (int i = 0; i < 240 && !chooser; ++i) {
        Torvane::ScreenManager::update(1.0f / 60.0f);
        chooser = dynamic_cast<Screen_WorldSelect*>(Torvane::ScreenManager::peekTop());
    }
    ASSERT_NE(chooser, nullptr);
    // One more second lets the transition finish, so that the stack holds the chooser alone.
    for (int i = 0; i < 60; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_WorldSelect});
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelPackName, "LP_ONE");
    ASSERT_GE(chooser->mPackNames.size(), 2u);
    EXPECT_TRUE(chooser->_packOpen(0));
    EXPECT_FALSE(chooser->_packOpen(1)) << "the second pack waits for its stars";
    // Widget IDs are built from the pack's ID: the first pack's ID plus 1 gives the second pack,
    // and 401 more gives its lock.
    EXPECT_NE(chooser->mWidgetMgr->getWidget(chooser->mFirstPackID + 1 + 401), nullptr) << "its lock";
    EXPECT_NE(chooser->mTolvekTeaserID, -1) << "the teaser page";

    const int checked = ShippedContent::expectVisibleWidgetsShipped(*chooser->mWidgetMgr, 2100);
    // A lower bound on the widgets checked, since the check above would also pass if nothing were
    // visible.
    EXPECT_GT(checked, 15);

    // Clearing to black first means that the colours counted below come from the chooser's own two
    // draw passes.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    chooser->draw(0);
    chooser->draw(1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(ShippedContent::distinctColours(gl(), 8), 50u) << "backdrop, pack pages, lock and texts";
    gl().savePNG("world_select_from_main_menu.png");
}

} // namespace
