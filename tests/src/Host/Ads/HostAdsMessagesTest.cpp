/*
 * Drives the host's advertising through broadcast messages and checks both what goes on to the
 * game and what AdPlacement then holds. The fixture sets up a dispatcher, its forwarder and a
 * recording receiver; send() posts a message and returns the ids the receiver saw. MID_LoadAds has
 * to come before any placement, a MID_ShowAds request waits for placeDeferredAds(true), and
 * simulated loads arrive when MainThreadQueue is drained. Placeholders stand in for real ads, and
 * setting ads_placeholder to 0 plays the part of being offline.
 */
#include "src/PlayerData/ProgressDatabaseTestSupport.h"

#include "../HostTestSupport.h"

#include "Game/GameSettings.h"
#include "Host/Ads/AdPlacement.h"
#include "Host/Ads/QJAdsFacade.h"
#include "Host/FrameLoop.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Math/ScreenCoord.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/MessageReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Rururuvo;
using namespace Torvane;

namespace {

// Empty platform calls for the dispatcher, so a test run opens no address and cannot quit the main
// loop.
struct NoServices : HostServices {
    void openAddress(const std::string&) override {}
    void setIdleTimerDisabled(bool) override {}
    void quitMainLoop() override {}
};

// An id in seen is either a message the host let through or a reply the host sent. A message the
// host keeps to itself is absent, which is how the tests tell the two apart.
struct GameReceiver : MessageReceiver {
    GameReceiver() : MessageReceiver(MC_ALL) {}
    bool messageRx(const Message& message) override
    {
        seen.push_back(message.mID);
        return false;
    }
    std::vector<int> seen;
};

void expectRect(const AdRect& rect, float x, float y, float width, float height)
{
    EXPECT_NEAR(rect.x, x, 1e-3f);
    EXPECT_NEAR(rect.y, y, 1e-3f);
    EXPECT_NEAR(rect.width, width, 1e-3f);
    EXPECT_NEAR(rect.height, height, 1e-3f);
}

class HostAdsMessagesTest : public TestSupport::ProgressDatabaseTest {
protected:
    void SetUp() override
    {
        TestSupport::ProgressDatabaseTest::SetUp();
        GameSettings::ContentBasePath = CONTENT_DIR;
        GameSettings::UserStoreBasePath = mFolder;
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        ServiceSettings::reset();
        ServiceSettings::set("ads_placeholder", "1");
        MainThreadQueue::reset();
        QJAdsFacade::reset();
        SoundManager::teardown();
        SoundManager::sOutput = AUDIO_OUTPUT_NOSOUND;
        // Each event becomes one string that tests can compare whole. at() throws on a missing
        // key, so an event without a placement or type cannot pass as a blank one.
        ads().hooks().logAnalyticsEvent = [this](const std::string& event,
                                                 const std::map<std::string, std::string>& context) {
            events.push_back(event + " " + context.at("placement") + " " + context.at("type"));
        };
        ads().hooks().restartFrameLoop = [this] { ++restarts; };
    }

    void TearDown() override
    {
        // The frame loop brings the notification centre onto the bus.
        NotificationSingleton::reset();
        MainThreadQueue::reset();
        ServiceSettings::reset();
        QJAdsFacade::reset();
        SoundManager::teardown();
        SoundManager::sOutput = AUDIO_OUTPUT_AUTO;
        GameSettings::ContentBasePath.clear();
        GameSettings::UserStoreBasePath.clear();
        TestSupport::ProgressDatabaseTest::TearDown();
    }

    // Clears the record first, so the result covers this message and any replies sent while
    // messageTx() runs. Empty means the host kept the message and sent no reply. MainThreadQueue
    // is not drained here, so loads stay pending until a test drains it.
    std::vector<int> send(int id, PropertyList properties = PropertyList())
    {
        mGame.seen.clear();
        Message message(MC_APPLICATION, id);
        message.mProperties = std::move(properties);
        BroadcastManager::getInstancePtr()->messageTx(message);
        return mGame.seen;
    }

    // A screen asks for its ads and the next idle frame places them.
    void showScreen(int screen)
    {
        PropertyList properties;
        properties.setValueForKey("ScreenName", Property(screen));
        send(MID_ShowAds, properties);
        ads().placeDeferredAds(true);
    }

    void setAge(const char* age)
    {
        // Deleting first leaves one row at most; a null age leaves none, which gives the case of a
        // player with no stored age.
        DatabaseManager::deleteEntry("PlayerData", "EventName='EDOB'");
        if (age)
            DatabaseManager::insertBoundEntry("PlayerData", "EventName, EventValue",
                                              {std::string("EDOB"), std::string(age)});
    }

    AdPlacement& ads() { return mDispatcher.adPlacement(); }
    // Finds a placed banner by its unit name, or gives null when there is none. It goes through
    // the ad manager, so MID_LoadAds must have been sent. The pointer is borrowed from the
    // manager's map, which owns the view.
    AdBannerView* banner(const char* unit)
    {
        const auto& views = ads().adManager()->adViewMap();
        const auto found = views.find(unit);
        return found == views.end() ? nullptr : found->second.get();
    }

    NoServices mServices;
    // Members are built in this order and destroyed in reverse, so mServices outlives the
    // dispatcher and the dispatcher outlives the forwarder that points to it.
    HostMessageDispatcher mDispatcher{mServices, {"org.rururuvo.desktop", "1.0 b", "abc", "2026-12-14", "desktop"}};
    RururuvoMessageForwarder mForwarder{&mDispatcher};
    GameReceiver mGame;
    std::vector<std::string> events;
    int restarts = 0;
};

TEST_F(HostAdsMessagesTest, LoadAdsReadsTheAgeAndSwitchesAdvertisingOn)
{
    struct Case {
        const char* stored;
        int age;
        bool above;
        int group;
    };
    // An age past 32 bits is read at full width, as the main menu reads it,
    // not as the 5 its low bits would make.
    const Case cases[] = {{nullptr, 0, false, 1}, {"0", 0, false, 1},  {"8", 8, false, 3},
                          {"30", 30, true, 8},    {"4294967301", 2147483647, true, 12}};
    // The seed's "not asked yet" is no age: the features stay as they were.
    GameSettings::resetState();
    GameSettings::ContentBasePath = CONTENT_DIR;
    setAge("-1");
    EXPECT_EQ(send(MID_LoadAds), std::vector<int>{MID_LoadAds});
    EXPECT_EQ(GameSettings::currentAge, -1);
    EXPECT_FALSE(GameSettings::aboveMinAge);
    EXPECT_FALSE(GameSettings::enabledFeatures[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        GameSettings::resetState();
        GameSettings::ContentBasePath = CONTENT_DIR;
        setAge(c.stored);
        EXPECT_EQ(send(MID_LoadAds), std::vector<int>{MID_LoadAds});
        // 4294967301 is 2^32 + 5; it is held at the top of the int range, 2147483647, and so still
        // counts as above the limit.
        EXPECT_EQ(GameSettings::currentAge, c.age);
        EXPECT_EQ(GameSettings::aboveMinAge, c.above);
        // Feature 0 comes on in each of these cases, even with no stored age. Features 1, 2 and 4
        // follow the age limit, and 3 stays off.
        EXPECT_TRUE(GameSettings::enabledFeatures[0]);
        EXPECT_EQ(GameSettings::enabledFeatures[1], c.above);
        EXPECT_EQ(GameSettings::enabledFeatures[2], c.above);
        EXPECT_FALSE(GameSettings::enabledFeatures[3]);
        EXPECT_EQ(GameSettings::enabledFeatures[4], c.above);
        EXPECT_EQ(QJAdsFacade::sharedInstance().guestAgeGroup(), c.group);
        EXPECT_EQ(QJAdsFacade::sharedInstance().guestPreferredLanguage(), "en");
    }
    ASSERT_NE(ads().adManager(), nullptr);
    EXPECT_EQ(ads().adManager()->idViewMap().size(), 6u);
    EXPECT_EQ(ads().adManager()->idViewMap().at("Main Menu Banner"), "placeholder-phone-main-menu");
    EXPECT_EQ(ads().adManager()->keywordsMap().size(), 1u);

    // A new load starts afresh: the old manager's banners go with it.
    showScreen(3);
    AdManager* first = ads().adManager();
    ASSERT_NE(banner("Main Menu Banner"), nullptr);
    // The shared pointer keeps the old banner alive once its manager is replaced, so inParent()
    // can still be asked below.
    std::shared_ptr<AdBannerView> kept = first->adViewMap().at("Main Menu Banner");
    send(MID_LoadAds);
    EXPECT_EQ(ads().currentScreen(), 0);
    EXPECT_TRUE(ads().adManager()->adViewMap().empty());
    EXPECT_FALSE(kept->inParent());
}

TEST_F(HostAdsMessagesTest, PlacementFollowsTheScreens)
{
    send(MID_LoadAds);
    // Start-up's first placement removes everything.
    ads().showBootUpInterstitial();
    ads().placeDeferredAds(true);
    EXPECT_EQ(ads().currentScreen(), 35);

    PropertyList zone;
    // The zone arrives before a tile exists. The frame worked out from it is kept and given to the
    // tile when screen 3 is placed, as the same numbers further down show.
    zone.setValueForKey("pos", Property(Vector2(100.0f, 200.0f)));
    EXPECT_TRUE(send(MID_SetAdZoneRect, zone).empty());
    expectRect(ads().mainScreenTileAdFrame(), 234.5f, 165.8f, 57.0f, 57.0f);

    // The request waits for a frame without an in-game notice.
    PropertyList menu;
    menu.setValueForKey("ScreenName", Property(3));
    // The reply comes at once, though nothing is placed yet, and the request itself stays with the
    // host.
    EXPECT_EQ(send(MID_ShowAds, menu), std::vector<int>{MID_ReportAdsShown});
    ads().placeDeferredAds(false);
    EXPECT_EQ(ads().currentScreen(), 35);
    ads().placeDeferredAds(true);
    EXPECT_EQ(ads().currentScreen(), 3);
    ASSERT_NE(banner("Main Menu Banner"), nullptr);
    // The banner sits on the bottom edge: 430 + 50 = 480, the screen height set in SetUp().
    expectRect(banner("Main Menu Banner")->frame(), 0.0f, 430.0f, 320.0f, 50.0f);
    const std::string keywords = banner("Main Menu Banner")->keywords();
    EXPECT_EQ(std::count(keywords.begin(), keywords.end(), ','), 5) << keywords;
    AdBannerView* tile = ads().mainScreenTileAdView();
    ASSERT_NE(tile, nullptr);
    expectRect(tile->frame(), 234.5f, 165.8f, 57.0f, 57.0f);
    AdBannerView* menuBanner = banner("Main Menu Banner");
    showScreen(3);
    // Asking again for the screen already placed must leave both views alone: the pointers are the
    // same and there is one loaded event, not two.
    EXPECT_EQ(ads().mainScreenTileAdView(), tile);
    EXPECT_EQ(banner("Main Menu Banner"), menuBanner);
    EXPECT_EQ(events, std::vector<std::string>{"ad_action More_Ombrel Button_Loaded"});

    // Loads arrive on the next drain of the main-thread queue.
    EXPECT_TRUE(ads().client().placeholders(320, 480).empty());
    MainThreadQueue::drain();
    EXPECT_EQ(ads().client().placeholders(320, 480).size(), 2u);

    // Hiding on the main menu only slides the container.
    EXPECT_EQ(send(MID_HideAds), std::vector<int>{MID_ReportAdsHidden});
    EXPECT_EQ(banner("Main Menu Banner"), menuBanner);
    EXPECT_EQ(ads().mainScreenTileAdView(), tile);

    showScreen(4);
    EXPECT_EQ(banner("Main Menu Banner"), nullptr);
    EXPECT_NE(banner("Chapter Selection Banner"), nullptr);
    EXPECT_EQ(ads().mainScreenTileAdView(), nullptr);
    // Away from the main menu, hiding removes the banner itself. Asking for screen 4 again with no
    // other screen in between does not bring it back.
    send(MID_HideAds);
    EXPECT_EQ(banner("Chapter Selection Banner"), nullptr);
    showScreen(4);
    EXPECT_EQ(banner("Chapter Selection Banner"), nullptr) << "placed once per visit";
    showScreen(2);
    showScreen(2);
    EXPECT_NE(banner("Stage Selection Banner"), nullptr);
    showScreen(5);
    EXPECT_TRUE(ads().adManager()->adViewMap().empty());
    EXPECT_EQ(ads().mainScreenTileAdView(), nullptr);

    // Offline: nothing placed, the last placed screen kept.
    ServiceSettings::set("ads_placeholder", "0");
    showScreen(3);
    EXPECT_EQ(ads().currentScreen(), 5);
    EXPECT_EQ(ads().mainScreenTileAdView(), nullptr);
}

TEST_F(HostAdsMessagesTest, BannerHeightAnswersWhatIsWanted)
{
    // Answers the height from the reply, or -1 when no reply came, so silence cannot pass for a
    // height of 0. A local struct cannot capture the lambda's variables, so Catch is handed a
    // reference to answer.
    auto height = [this] {
        mGame.seen.clear();
        int answer = -1;
        struct Catch : MessageReceiver {
            Catch(int& out) : MessageReceiver(MC_ALL), out(out) {}
            bool messageRx(const Message& message) override
            {
                if (message.mID == MID_ReportBannerHeight)
                    out = message.mProperties["height"].asInt();
                return false;
            }
            int& out;
        } catcher(answer);
        send(MID_RequestBannerHeight);
        return answer;
    };
    send(MID_LoadAds);
    EXPECT_EQ(height(), 0);
    PropertyList menu;
    menu.setValueForKey("ScreenName", Property(3));
    send(MID_ShowAds, menu);
    // The height is for a banner still waiting to be placed: 53, against the 50 of the frame it
    // gets in the placement test. Once placed, the request is used up and the answer falls back to
    // 0.
    EXPECT_EQ(height(), 53);
    ServiceSettings::set("ads_placeholder", "0");
    EXPECT_EQ(height(), 0) << "unreachable";
    ServiceSettings::set("ads_placeholder", "1");
    ads().placeDeferredAds(true);
    EXPECT_EQ(height(), 0) << "placed, nothing wanted";
}

TEST_F(HostAdsMessagesTest, InterstitialsShowMuteAndGiveTheSoundBack)
{
    SoundManager* sound = SoundManager::getInstancePtr();
    // The two volumes differ, so giving one back in place of the other would show.
    sound->setMusicVolume(0.5f);
    sound->setSoundVolume(1.0f);
    send(MID_LoadAds);

    // Start-up: the pre-game interstitial shows as soon as it loads.
    EXPECT_EQ(send(MID_ShowPreGameInterstitial), std::vector<int>{MID_ShowPreGameInterstitial});
    EXPECT_FALSE(ads().interstitialShowing());
    MainThreadQueue::drain();
    ASSERT_TRUE(ads().interstitialShowing());
    EXPECT_FALSE(ads().isRequestingPreGame());
    EXPECT_EQ(sound->getMusicVolume(), 0.0f);
    EXPECT_EQ(sound->getSoundVolume(), 0.0f);
    EXPECT_EQ(ads().client().placeholders(320, 480).size(), 1u);
    // Closing undoes the showing: both volumes return, the frame loop restart hook is called once
    // and the interstitial is let go.
    ads().closeInterstitial();
    EXPECT_FALSE(ads().interstitialShowing());
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(sound->getSoundVolume(), 1.0f);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(ads().interstitial(), nullptr);

    // After the results it waits for the pop-up's request.
    showScreen(7);
    MainThreadQueue::drain();
    ASSERT_NE(ads().interstitial(), nullptr);
    EXPECT_FALSE(ads().interstitialShowing());
    // Unlike the pre-game message, this one is kept by the host, hence the empty result.
    EXPECT_TRUE(send(MID_ShowLoadedInterstitial).empty());
    EXPECT_TRUE(ads().interstitialShowing());
    ads().closeInterstitial();
    EXPECT_EQ(restarts, 2);

    // One that is not ready when asked is dropped, and its load comes to nothing.
    showScreen(2);
    showScreen(7);
    MainThreadQueue::drain();
    ASSERT_NE(ads().interstitial(), nullptr);
    // Leaving and coming back starts a new request. With no drain after it, its load is still
    // pending when the show message arrives.
    showScreen(2);
    showScreen(7);
    send(MID_ShowLoadedInterstitial);
    EXPECT_EQ(ads().interstitial(), nullptr);
    // This drain runs the load of the interstitial just dropped, which must not bring it back.
    MainThreadQueue::drain();
    EXPECT_EQ(ads().interstitial(), nullptr);
    EXPECT_FALSE(ads().interstitialShowing());
    send(MID_ShowLoadedInterstitial);
    EXPECT_FALSE(ads().interstitialShowing());
}

TEST_F(HostAdsMessagesTest, OfferWallStacksLoadedCells)
{
    // Advertising off: the wall's messages end at the host and do nothing.
    EXPECT_TRUE(send(MID_SetUpOfferWall).empty());
    EXPECT_EQ(ads().offerWall(), nullptr);

    send(MID_LoadAds);
    EXPECT_EQ(send(MID_SetUpOfferWall), std::vector<int>{MID_SetUpOfferWall});
    OfferWallComponent* wall = ads().offerWall();
    ASSERT_NE(wall, nullptr);
    expectRect(wall->frame(), 26.0f, 9.6f, 220.0f, 422.4f);
    ASSERT_EQ(wall->ads().size(), 7u);
    EXPECT_FLOAT_EQ(wall->contentSize().x, 191.0f);
    // Before any load the height has room for all seven cells: 40 + 7 × 189 = 1363. After three
    // loads it is 3 × 189 = 567.
    EXPECT_FLOAT_EQ(wall->contentSize().y, 1363.0f);

    // Loads are reported by hand, out of order and for three of the seven cells. The result is
    // stacked in cell order with no gaps for the others: 40, then 40 + 189 = 229, then 229 + 189 =
    // 418. Cells count from 1 here, hence the cell - 1.
    for (int cell : {6, 1, 3}) {
        OfferWallAd& ad = *wall->ads()[static_cast<size_t>(cell - 1)];
        ad.adViewDidLoadAd(*ad.banner());
    }
    const std::pair<int, float> placed[] = {{1, 40.0f}, {3, 229.0f}, {6, 418.0f}};
    for (const auto& [cell, top] : placed) {
        SCOPED_TRACE(cell);
        AdBannerView* view = wall->ads()[static_cast<size_t>(cell - 1)]->banner();
        expectRect(view->frame(), 0.0f, top, 382.0f, 189.0f);
        EXPECT_FALSE(view->hidden());
        EXPECT_TRUE(view->refreshing());
    }
    EXPECT_TRUE(wall->ads()[1]->banner()->hidden());
    EXPECT_FLOAT_EQ(wall->contentSize().y, 567.0f);

    // A second request without a teardown replaces the wall.
    send(MID_SetUpOfferWall);
    EXPECT_EQ(ads().offerWall()->numAds(), 0);
    MainThreadQueue::drain();
    const auto shown = ads().client().placeholders(320, 480);
    ASSERT_EQ(shown.size(), 7u) << "the first wall's cells are gone";
    expectRect(shown[0].clip, 26.0f, 9.6f, 220.0f, 422.4f);
    // Placeholders are in screen coordinates: the wall's top at 9.6 plus the first cell's 40 gives
    // 49.6. The cell is 382 wide in a wall of 220, so the clip is what keeps it inside the wall.
    expectRect(shown[0].rect, 26.0f, 49.6f, 382.0f, 189.0f);

    EXPECT_EQ(send(MID_TearDownOfferWall), std::vector<int>{MID_TearDownOfferWall});
    EXPECT_EQ(ads().offerWall(), nullptr);
    EXPECT_TRUE(ads().client().placeholders(320, 480).empty());
}

TEST_F(HostAdsMessagesTest, FrameLoopPlacesOnceNoNoticeIsUp)
{
    HostTestSupport::CountingSurface surface;
    // A clock fixed at 0 and a set step of 1/60 second keep the test independent of real time.
    FrameLoop loop(surface, [] { return 0.0; });
    loop.setFixedStep(1.0 / 60.0);
    loop.setAdPlacement(&ads());
    ScreenManager::reset();
    // A notice left over from elsewhere would hold the placement back, so the centre starts empty.
    NotificationSingleton::reset();
    send(MID_LoadAds);

    PropertyList menu;
    menu.setValueForKey("ScreenName", Property(3));
    send(MID_ShowAds, menu);
    NotificationSingleton::getInstancePtr()->notify("busy", "default", 5.0f, 1);
    loop.drawFrame();
    EXPECT_EQ(ads().currentScreen(), 0) << "a notice is queued";
    // Dropping the notice is the one change between the two frames, so it alone accounts for the
    // placement that follows.
    NotificationSingleton::reset();
    loop.drawFrame();
    EXPECT_EQ(ads().currentScreen(), 3);
    EXPECT_FALSE(ads().wantsToShowAd());
    // This fixture's TearDown() does not reset the screen manager, so the test does it here.
    ScreenManager::reset();
}

} // namespace
