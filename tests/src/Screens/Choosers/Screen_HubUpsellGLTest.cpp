/*
 * Opens the hub and the advert through their deep-link addresses, then checks both the files
 * behind their widgets and the pixels they draw. SetUp has to store the screen makers, open the
 * database and register the link names before a test parses an address. openAddress pushes the
 * main menu, parses the address, runs the transition and returns the top screen, which each test
 * casts to its own type. The helpers then look for content that was not shipped, for GL errors and
 * for a picture too plain to be the real one. All of this goes through the static screen manager.
 */
#include "support/ScreenGLFixture.h"
#include "support/ShippedContentFixture.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/PictureCheck.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_Hub.h"
#include "Screens/Choosers/Screen_Upsell.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The hub and the advert from the shipped content and seed database, opened
// by the addresses "rururuvo://screen:ST_Hub" and "rururuvo://screen:ST_Upsell"
// over the main menu.
class HubUpsellGLTest : public ShippedContent::ScreenGLTest {
protected:
    const char* contentBasePath() const override { return nullptr; }
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    void SetUp() override
    {
        // The base fixture is set up first, since the makers, the database and the link names are
        // added on top of it.
        ScreenGLTest::SetUp();
        makeScreen<Rururuvo::Screen_Hub>(Rururuvo::ST_Hub);
        makeScreen<Rururuvo::Screen_Upsell>(Rururuvo::ST_Upsell);
        openSeedDatabase();
        Torvane::DeepLink::RegisterScreen(Rururuvo::ST_Hub, "ST_Hub", {"FocusOnStoryLine"});
        Torvane::DeepLink::RegisterScreen(Rururuvo::ST_Upsell, "ST_Upsell");
        Torvane::PushCommand::ResumeNotifications();
    }

    // Opens the address over the main menu and lets the fade run out.
    Rururuvo::VLScreen* openAddress(const std::string& address)
    {
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        EXPECT_TRUE(Torvane::PushCommand::Parse(address));
        // Ninety steps of 1/60 s make 1.5 s of simulated time; the test does not wait in real
        // time.
        for (int i = 0; i < 90; ++i)
            Torvane::ScreenManager::update(1.0f / 60.0f);
        // The cast gives null when the top screen is of another type, so callers assert on the
        // result before they use it.
        return dynamic_cast<Rururuvo::VLScreen*>(Torvane::ScreenManager::peekTop());
    }

    static void expectEveryWidgetShipped(Rururuvo::VLScreen* screen)
    {
        ShippedContent::expectVisibleWidgetsShipped(*screen->mWidgetMgr, 4000);
    }

    // Draws the screen; many colours and none of the placeholder's magenta.
    void expectDrawn(Rururuvo::VLScreen* screen, const char* png)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
        // Reads the GL error state after both draw passes, so an error from either one, or from
        // the clear, fails here.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::set<uint32_t> colours;
        int placeholder = 0;
        // Every fourth pixel both ways is enough: 80 columns by 120 rows give 9600 samples of the
        // 320 by 480 picture.
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 320; x += 4) {
                const TestSupport::Pixel p = gl().pixel(x, y);
                // Packs the three channels into one number, so that the set counts distinct
                // colours; alpha is left out.
                colours.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
                placeholder += TestSupport::isPlaceholderMagenta(p.r, p.g, p.b);
            }
        EXPECT_GT(colours.size(), 50u) << "backdrop, pictures and texts";
        EXPECT_EQ(placeholder, 0) << "no missing-texture checker";
        gl().savePNG(png);
    }
};

TEST_F(HubUpsellGLTest, TheHubDrawsItsSeedPanelsFromShippedContent)
{
    auto* hub = dynamic_cast<Rururuvo::Screen_Hub*>(openAddress("rururuvo://screen:ST_Hub"));
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->mButtonInfos.size(), 5u) << "four storylines and the demo's panel";
    EXPECT_EQ(hub->mLockedButtons.size(), 3u) << "a fresh player has no Pobble star yet";
    expectEveryWidgetShipped(hub);
    // The index goes into the description, so a failure names the texture at fault.
    for (size_t i = 0; i < hub->mParticleTextures.size(); ++i)
        ShippedContent::expectShipped(hub->mParticleTextures[i], "particle texture " + std::to_string(i));
    expectDrawn(hub, "hub.png");

    // The far end of the column: the locked panels and the mystery note's badge.
    auto* view = dynamic_cast<Torvane::Widget_ScrollableGroup*>(hub->mWidgetMgr->getWidget(Rururuvo::Screen_Hub::SCROLL_VIEW));
    ASSERT_NE(view, nullptr);
    view->snapTo(Torvane::Vector2(0.0f, 1.0f));
    // One frame runs between the snap and the checks, so that the badge's position and the second
    // picture are taken after an update at the new scroll offset.
    Torvane::ScreenManager::update(1.0f / 60.0f);
    ASSERT_NE(hub->mWidgetMgr->getWidget(Rururuvo::Screen_Hub::WN_ALERT_BADGE + 4), nullptr);
    // A y below 480 puts the badge above the bottom edge of the picture that expectDrawn samples.
    EXPECT_LT(hub->mWidgetMgr->getWidget(Rururuvo::Screen_Hub::WN_ALERT_BADGE + 4)->getWorldPosition().y, 480.0f);
    expectDrawn(hub, "hub_end.png");
}

TEST_F(HubUpsellGLTest, TheAdvertDrawsFromShippedContent)
{
    auto* advert = dynamic_cast<Rururuvo::Screen_Upsell*>(openAddress("rururuvo://screen:ST_Upsell"));
    ASSERT_NE(advert, nullptr);
    expectEveryWidgetShipped(advert);
    expectDrawn(advert, "upsell.png");
}

} // namespace
