/*
 * Draws the shipped main menu, then its cross-sell notice on top, and compares the two pictures
 * pixel by pixel. The fixture writes the ad settings before the menu is pushed, and the test steps
 * frames until the notification singleton reports the notice as showing. The menu's statics and
 * the singleton outlive a screen, so SetUp and TearDown both reset them.
 */
#include "support/ScreenGLFixture.h"

#include "Database/DatabaseManager.h"
#include "Graphics/ScreenCapture.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/Notification.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "support/PictureCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using Rururuvo::NotificationSingleton;
using Rururuvo::Screen_MainMenu;

// The shipped menu with its cross-sell row switched on, as a signed refresh
// leaves it.
class MainMenuCrossSellGLTest : public ShippedContent::ScreenGLTest {
protected:
    void SetUp() override
    {
        ScreenGLTest::SetUp();
        Screen_MainMenu::resetStatics();
        NotificationSingleton::reset();
        openSeedDatabase();
        Torvane::DatabaseManager::updateEntry("ADSettings", "Show=1,PreferAD='Tolvek',Flavor=0,Interval=3",
                                              "ScreenName='main_menu'");
        makeScreen<Screen_MainMenu>(Rururuvo::ST_MainMenu);
        host();
    }

    void TearDown() override
    {
        ScreenGLTest::TearDown();
        NotificationSingleton::reset();
        Screen_MainMenu::resetStatics();
    }
};

TEST_F(MainMenuCrossSellGLTest, TheNoticeIsDrawnOverTheMenu)
{
    Torvane::PropertyList firstLoad;
    firstLoad.setValueForKey("FirstLoad", Torvane::Property(1));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu, firstLoad);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(1.0f / 60.0f);
    auto* menu = dynamic_cast<Screen_MainMenu*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(menu, nullptr);
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    // Gives the notice up to 400 frames, about 6.7 s, to appear. The pointer is tested first
    // because it may still be null; running out of frames is reported by the assertions below.
    for (int i = 0; i < 400 && !(centre->mCurrentNotification &&
                                 centre->mCurrentNotification->mState == Rururuvo::Notification::NS_SHOWING);
         ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    ASSERT_NE(centre->mCurrentNotification, nullptr);
    EXPECT_EQ(centre->mCurrentType, "iap_tolvek_advertisement");
    EXPECT_EQ(centre->mCurrentNotification->mState, Rururuvo::Notification::NS_SHOWING);

    const int width = targetWidth();
    const int height = targetHeight();
    drawAndSave(menu, "mainmenu_crosssell_under.png");
    const std::vector<uint8_t> under = Torvane::ScreenCapture::readPixels(0, 0, width, height);
    // No update runs between the two read-backs, so menu animation cannot count as a difference.
    NotificationSingleton::draw(nullptr);
    EXPECT_TRUE(gl().savePNG("mainmenu_crosssell.png"));
    const std::vector<uint8_t> over = Torvane::ScreenCapture::readPixels(0, 0, width, height);
    ASSERT_EQ(under.size(), over.size());
    size_t changed = 0;
    size_t magenta = 0;
    for (size_t i = 0; i + 3 < over.size(); i += 4) {
        // The channels are promoted to int before the subtraction, so a darker pixel gives a
        // negative difference and not a wrapped one. Differences of 10, 10 and 5 sum to 25 and
        // count; 8, 8 and 8 sum to 24 and do not.
        if (std::abs(over[i] - under[i]) + std::abs(over[i + 1] - under[i + 1]) +
                std::abs(over[i + 2] - under[i + 2]) > 24)
            ++changed;
        magenta += TestSupport::isPlaceholderMagenta(over[i], over[i + 1], over[i + 2]);
    }
    EXPECT_GT(changed, static_cast<size_t>(width * height / 50)) << "the notice covers a part of the menu";
    EXPECT_EQ(magenta, 0u);
}

} // namespace
