/*
 * Boots the main menu from real content and looks at it twice, once while it loads behind the
 * closed curtain and once after the curtain has opened. The test advances 1/60 s frames to reach
 * each state, checks the screen's fields and textures, then draws and samples a pixel. Checking
 * textures before pixels means a missing one is reported by name and not just as a wrong colour.
 */
#include "support/ScreenGLFixture.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Rururuvo::Screen_MainMenu;

// The boot and the opened menu from the shipped content and seed database,
// with the birth date already given, on a 640 x 960 target.
class MainMenuGLTest : public ShippedContent::ScreenGLTest {
protected:
    // The pixel probes in the test use fixed coordinates, such as (320, 442) on the vertical
    // centre line, so they hold for this size and must move with it.
    int targetWidth() const override { return 640; }
    int targetHeight() const override { return 960; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        Screen_MainMenu::resetStatics();
        openSeedDatabase();
        makeScreen<Screen_MainMenu>(Rururuvo::ST_MainMenu);
        host();
    }

    void TearDown() override
    {
        ScreenGLTest::TearDown();
        Screen_MainMenu::resetStatics();
    }

    static void expectLoaded(const Torvane::SharedPtr<Torvane::Texture>& texture, const std::string& what)
    {
        // A null texture ends this helper before the dereference below, but ASSERT returns just
        // from the function it stands in, so the calling test goes on to its next check.
        ASSERT_TRUE(texture) << what;
        EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << what << ": " << texture->getFileName();
    }
};

TEST_F(MainMenuGLTest, TheBootFrameAndTheOpenedMenu)
{
    Torvane::PropertyList firstLoad;
    firstLoad.setValueForKey("FirstLoad", Torvane::Property(1));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu, firstLoad);
    Torvane::ScreenManager::commitScreenChanges();
    // Twelve frames are 0.2 s: long enough for the logo to be loaded, too short for loading to
    // finish, which the assertion on mLoadingDone confirms.
    for (int i = 0; i < 12; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    auto* menu = dynamic_cast<Screen_MainMenu*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->mLoadingDone);
    expectLoaded(menu->mLogoTexture, "logo");
    drawAndSave(menu, "mainmenu_boot.png");
    // The logo's paper shows through the closed curtain at the middle.
    const TestSupport::Pixel logo = gl().pixel(320, 442);
    EXPECT_GT(logo.r, 200) << logo;
    EXPECT_GT(logo.g, 200) << logo;

    for (int i = 0; i < 60 && !menu->mLoadingDone; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    ASSERT_TRUE(menu->mLoadingDone);
    // The cloth swings on for a while after its top has reached the side.
    for (int i = 0; i < 150; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    // Comparing addresses shows that the same menu object is still on top, so the pointer taken
    // during the boot can be used for the checks that follow.
    ASSERT_EQ(Torvane::ScreenManager::peekTop(), menu) << "no age gate with the birth date known";
    EXPECT_EQ(menu->mCurtainDirection, 0);

    ASSERT_NE(menu->mPobbleActor, nullptr);
    EXPECT_TRUE(menu->mPobbleActor->isLoaded());
    ASSERT_NE(menu->mTVSprite, nullptr);
    EXPECT_GT(menu->mTVSprite->getCurrentSize().y, 0.0f);
    for (size_t i = 0; i < menu->mNoteTextures.size(); ++i)
        expectLoaded(menu->mNoteTextures[i], "note texture " + std::to_string(i));
    for (int id : {0, 1, 4, 50, 52, 201}) {
        Torvane::Widget* widget = menu->mWidgetMgr->getWidget(id);
        ASSERT_NE(widget, nullptr) << id;
        EXPECT_TRUE(widget->mVisible) << id;
        // The casts choose which texture to check by widget type; a widget that is neither a push
        // button nor a label is checked just for being visible.
        if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget))
            expectLoaded(button->mNormalTexture, "widget " + std::to_string(id));
        if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
            expectLoaded(label->mBGTexture, "widget " + std::to_string(id));
    }
    drawAndSave(menu, "mainmenu_open.png");
    // The character's yellow body where the blue cloth hung.
    const TestSupport::Pixel body = gl().pixel(320, 700);
    EXPECT_GT(body.r, 180) << body;
    EXPECT_GT(body.g, 150) << body;
    // Yellow and white are both high in red and green, so this limit on blue is what tells them
    // apart.
    EXPECT_LT(body.b, 120) << body;
}

} // namespace
