#include "support/ScreenGLFixture.h"

#include "support/HeadlessGL.h"

#include "Game/GameSettings.h"
#include "Host/Ads/AdPlacement.h"
#include "Host/Ads/PlaceholderAdDrawing.h"
#include "Host/Ads/QJAdsFacade.h"
#include "Host/HostMessageIds.h"
#include "Network/ServiceSettings.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Screens/Results/Screen_MenuOverlay.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>

namespace {

using Rururuvo::AdPlacement;
using Rururuvo::PlaceholderAdDrawing;

// The stand-in ads drawn over real screens from the shipped content, with
// the placeholder switch on, on a 640 x 960 target (two pixels a point).
class PlaceholderAdsGLTest : public ShippedContent::ScreenGLTest {
protected:
    int targetWidth() const override { return 640; }
    int targetHeight() const override { return 960; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        Rururuvo::Screen_MainMenu::resetStatics();
        Rururuvo::QJAdsFacade::reset();
        Torvane::MainThreadQueue::reset();
        Torvane::ServiceSettings::set("ads_placeholder", "1");
        openSeedDatabase();
        host();
    }

    void TearDown() override
    {
        mAds.reset();
        Torvane::MainThreadQueue::reset();
        Torvane::ServiceSettings::reset();
        Rururuvo::QJAdsFacade::reset();
        Rururuvo::GameSettings::resetState();
        ScreenGLTest::TearDown();
        Rururuvo::Screen_MainMenu::resetStatics();
    }

    AdPlacement& ads()
    {
        if (!mAds) {
            // The host's view in points, whatever the screens left there.
            Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
            mAds = std::make_unique<AdPlacement>();
            mAds->loadAds(std::string(CONTENT_DIR) + "/ads.plist");
        }
        return *mAds;
    }

    void drawScreensThenAds()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Torvane::ScreenManager::draw(Torvane::ScreenManager::DM_SCREENS);
        mBefore = {gl().pixel(320, 910), gl().pixel(0, 0)};
        // Only what the placeholders' drawing raises counts below.
        while (glGetError() != GL_NO_ERROR) {
        }
        PlaceholderAdDrawing::draw(ads().client().placeholders(320.0f, 480.0f), 320.0f, 480.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // At a point (design points): the placeholder's grey.
    void expectGrey(float x, float y)
    {
        const TestSupport::Pixel p = gl().pixel(static_cast<int>(2.0f * x), static_cast<int>(2.0f * y));
        for (int channel : {p.r, p.g, p.b})
            EXPECT_NEAR(channel, 128, 2) << "at " << x << ", " << y << ": " << p;
    }

    std::unique_ptr<AdPlacement> mAds;
    std::vector<TestSupport::Pixel> mBefore;
};

TEST_F(PlaceholderAdsGLTest, BannerAndTileOverTheMainMenu)
{
    makeScreen<Rururuvo::Screen_MainMenu>(Rururuvo::ST_MainMenu);
    Torvane::PropertyList firstLoad;
    firstLoad.setValueForKey("FirstLoad", Torvane::Property(1));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu, firstLoad);
    Torvane::ScreenManager::commitScreenChanges();
    runFrames(240);

    // The menu tells the host where its tile goes.
    ASSERT_NE(host().last(Rururuvo::MID_SetAdZoneRect), nullptr);
    ads().setMainScreenTileAdPosition(100.0f, 200.0f);
    ads().requestAds(3);
    ads().placeDeferredAds(true);
    Torvane::MainThreadQueue::drain();
    ASSERT_EQ(ads().client().placeholders(320.0f, 480.0f).size(), 2u);

    drawScreensThenAds();
    gl().savePNG("placeholder_ads_menu.png");
    expectGrey(160.0f, 455.0f);
    const Rururuvo::AdRect& tile = ads().mainScreenTileAdFrame();
    expectGrey(tile.x + tile.width / 2.0f, tile.y + tile.height / 2.0f);
    // Outside them the menu is as it was drawn.
    EXPECT_EQ(gl().pixel(0, 0), mBefore[1]);
}

TEST_F(PlaceholderAdsGLTest, ThreeWallCellsOverThePauseOverlay)
{
    open<Rururuvo::Screen_MenuOverlay>(Rururuvo::ST_MenuOverlay, Torvane::PropertyList(), 10);
    ASSERT_NE(Torvane::ScreenManager::peekTop(), nullptr);
    ads().requestAds(5);
    ads().placeDeferredAds(true);
    ads().setUpOfferWall();
    // Only cells 1, 3 and 6 of seven load.
    Torvane::MainThreadQueue::reset();
    for (size_t cell : {0u, 2u, 5u})
        ads().offerWall()->ads()[cell]->showAd();
    Torvane::MainThreadQueue::drain();
    ASSERT_EQ(ads().offerWall()->numAds(), 3);
    // A finger drags the wall to its end, so that all three are in view.
    Rururuvo::OfferWallComponent* wall = ads().offerWall();
    ASSERT_TRUE(wall->touchDown(100.0f, 400.0f));
    wall->touchMoved(100.0f);
    wall->touchUp();
    EXPECT_FLOAT_EQ(wall->scrollview().contentOffsetY, 567.0f - 422.4f);

    drawScreensThenAds();
    gl().savePNG("placeholder_ads_wall.png");
    for (float y : {60.0f, 190.0f, 350.0f})
        expectGrey(100.0f, y);
    // The right half of a cell lies outside the wall; the faded edges let the overlay through.
    const TestSupport::Pixel outside = gl().pixel(2 * 260, 2 * 190);
    const TestSupport::Pixel edge = gl().pixel(2 * 100, 2 * 11);
    EXPECT_FALSE(outside.r == 128 && outside.g == 128 && outside.b == 128) << outside;
    EXPECT_FALSE(edge.r == 128 && edge.g == 128 && edge.b == 128) << edge;
}

} // namespace
