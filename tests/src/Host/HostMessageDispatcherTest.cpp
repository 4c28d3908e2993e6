/*
 * Drives the host's message dispatcher over the broadcast bus and checks which messages reach the
 * game, what the replies carry and which platform actions follow. A message sent by the fixture
 * meets the forwarder first, which passes it to the dispatcher; one that is not consumed goes on
 * to GameReceiver, where the replies arrive as well. Platform actions end in RecordingServices,
 * which notes them instead of carrying them out. The sends of a test share one dispatcher, one
 * database and the static game settings, so an earlier message can change what a later one does.
 */
#include "src/PlayerData/ProgressDatabaseTestSupport.h"

#include "Game/GameSettings.h"
#include "HostTestSupport.h"
#include "support/MemoryFiles.h"

#include "Host/FrameLoop.h"
#include "Host/GameCenterManager.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/MessageReceiver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Rururuvo;
using namespace Torvane;

namespace {

struct RecordingServices : HostServices {
    void openAddress(const std::string& address) override { opened.push_back(address); }
    void setIdleTimerDisabled(bool disabled) override { idleTimerDisabled.push_back(disabled); }
    void quitMainLoop() override { ++quits; }

    std::vector<std::string> opened;
    std::vector<bool> idleTimerDisabled;
    int quits = 0;
};

// A game receiver, registered after the forwarder as every screen is.
struct GameReceiver : MessageReceiver {
    // Listens to MC_ALL because the tests also send outside MC_APPLICATION, and a receiver bound
    // to one category could miss a message that was let through.
    GameReceiver() : MessageReceiver(MC_ALL) {}
    bool messageRx(const Message& message) override
    {
        // The id and properties are stored rather than a reference, since the message is a local
        // of the sender and is gone when the test looks at the list. Arrival order is kept, which
        // lets a test tell a reply from the request that follows it.
        seen.push_back({message.mID, message.mProperties});
        return false;
    }
    std::vector<int> ids() const
    {
        std::vector<int> result;
        for (const auto& entry : seen)
            result.push_back(entry.first);
        return result;
    }
    std::vector<std::pair<int, PropertyList>> seen;
};

const std::string CONTENT = std::string(TEST_FIXTURES_DIR) + "/host/content";

class HostMessageDispatcherTest : public TestSupport::ProgressDatabaseTest {
protected:
    void SetUp() override
    {
        TestSupport::ProgressDatabaseTest::SetUp();
        GameSettings::ContentBasePath = CONTENT;
        GameSettings::UserStoreBasePath = mFolder;
        mDispatcher.loadLinks(CONTENT + "/Data/links.csv");
        // The store file lies in the test's own folder, next to its database, so achievement
        // progress is kept out of the content fixtures.
        mGameCenter = std::make_unique<GameCenterManager>(mFolder + "/" + GameCenterManager::kStoreFileName);
        mDispatcher.setGameCenterManager(mGameCenter.get());
    }

    void TearDown() override
    {
        // These paths are statics and would otherwise still point at this test's folders when the
        // next test starts.
        GameSettings::ContentBasePath.clear();
        GameSettings::UserStoreBasePath.clear();
        TestSupport::ProgressDatabaseTest::TearDown();
    }

    // Sends on the bus as a screen would; what the game saw is returned.
    std::vector<int> send(int id, PropertyList properties = PropertyList(), uint32_t category = MC_APPLICATION)
    {
        // Emptied before sending, so the ids returned belong to this message alone. Replies are
        // sent from within messageTx, so they are already in the list when it returns. References
        // into mGame.seen become invalid with the next send.
        mGame.seen.clear();
        Message message(category, id);
        message.mProperties = std::move(properties);
        BroadcastManager::getInstancePtr()->messageTx(message);
        return mGame.ids();
    }

    static PropertyList props(std::initializer_list<std::pair<const char*, Property>> values)
    {
        PropertyList list;
        for (const auto& [key, value] : values)
            list.setValueForKey(key, value);
        return list;
    }

    // The order of these members matters. The dispatcher takes the services and the forwarder
    // takes the dispatcher, so each must exist before its user. mGame comes last because it has to
    // be registered after the forwarder; ahead of it, it would see requests the host is meant to
    // consume. mGameCenter stands before the dispatcher, which holds a plain pointer to it, and is
    // therefore destroyed after it.
    RecordingServices mServices;
    std::unique_ptr<GameCenterManager> mGameCenter;
    HostMessageDispatcher mDispatcher{mServices, {"org.rururuvo.desktop", "0.1.0", "abc1234", "2026-12-14", "desktop"}};
    RururuvoMessageForwarder mForwarder{&mDispatcher};
    GameReceiver mGame;
};

TEST_F(HostMessageDispatcherTest, TableDecidesWhatTheGameSees)
{
    using Ids = std::vector<int>;
    // gameSees lists the ids in order of arrival. The id alone means passed on, another id alone
    // means answered and consumed, both mean answered and then passed on, and an empty list means
    // consumed without a reply.
    struct Case {
        int id;
        PropertyList properties;
        Ids gameSees;
    };
    const std::vector<Case> cases = {
        // Outside the table, reports and game-to-game ids: untouched.
        {-1, {}, {-1}},
        {161, {}, {161}},
        {300, {}, {300}},
        {MID_ReportVersionString, {}, {MID_ReportVersionString}},
        {MID_ChooseDialogueLater, {}, {MID_ChooseDialogueLater}},
        {MID_ShowTweetSheet, {}, {MID_ShowTweetSheet}},
        {71, {}, {71}},
        // Answered inside the request: the reply only.
        {MID_ShowAchievements, {}, {MID_ReportGameCenterUnavailable}},
        {MID_RequestDropboxLoginState, {}, {MID_ReportDropboxLoginState}},
        {MID_CheckVintropeInstalled, {}, {MID_ReportVintropeInstalled}},
        {MID_RequestVersionString, {}, {MID_ReportVersionString}},
        {MID_RequestBuildInfo, {}, {MID_ReportBuildInfo}},
        {MID_AuthenticateGameCenter, {}, {MID_ReportGameCenterAuthStarted}},
        {MID_RegisterForPush, {}, {MID_ReportPushRegistered}},
        {MID_CheckNetwork, {}, {MID_ReportNetworkStatus}},
        {MID_RequestDownloadAvailable, {}, {MID_ReportDownloadAvailable}},
        {MID_RequestTwitterLoginState, {}, {MID_ReportTwitterLoginState}},
        {MID_RequestICloudAvailable, {}, {MID_ReportICloudAvailable}},
        {MID_RequestBannerHeight, {}, {MID_ReportBannerHeight}},
        {MID_ShowAds, props({{"ScreenName", Property(3)}}), {MID_ReportAdsShown}},
        {MID_HideAds, {}, {MID_ReportAdsHidden}},
        {MID_ShowLoadedInterstitial, {}, {}},
        {MID_SetAdZoneRect, props({{"pos", Property(Vector2(1.0f, 2.0f))}}), {}},
        // Acts, then passes on (the reply first).
        {MID_RequestTwitterAvailable, {}, {MID_ReportTwitterAvailable, MID_RequestTwitterAvailable}},
        {MID_SyncCloudIfEnabled, {}, {MID_SyncCloudIfEnabled}},
        {MID_ExitFromMainMenu, {}, {MID_ExitFromMainMenu}},
        {MID_LoadAds, {}, {MID_LoadAds}},
        {MID_ShowPreGameInterstitial, {}, {MID_ShowPreGameInterstitial}},
        // With no manager set (a headless host) the demo check answers nothing.
        {MID_CheckDovelDemoDownloaded, {}, {}},
        {MID_PrepareContentFolder, {}, {MID_PrepareContentFolder}},
        {MID_RequestCrossSellSettings, props({{"IAPADUrl", Property("x")}}), {MID_RequestCrossSellSettings}},
        // Advertising is on since the ads were loaded above: the wall passes on.
        {MID_SetUpOfferWall, {}, {MID_SetUpOfferWall}},
        {MID_LogAnalyticsEvent, props({{"Event", Property("e")}}), {}},
        {MID_LogAnalyticsEvent, {}, {}},
        // Dialogues other than the cloud question are the opener's.
        {MID_ChooseDialogueYes, props({{"ID", Property(15)}}), {MID_ChooseDialogueYes}},
        {MID_ChooseDialogueNo, props({{"ID", Property(15)}}), {MID_ChooseDialogueNo}},
        // A missing required key is logged and the message passes on.
        {MID_OpenLink, {}, {MID_OpenLink}},
        {MID_ChooseDialogueYes, {}, {MID_ChooseDialogueYes}},
        {MID_SetIdleTimerDisabled, {}, {MID_SetIdleTimerDisabled}},
        {MID_ShowAds, {}, {MID_ShowAds}},
        {MID_SetAdZoneRect, {}, {MID_SetAdZoneRect}},
        {MID_AchievementUnlocked, props({{"ach_identifier", Property("a1")}}), {MID_AchievementUnlocked}},
    };
    // The cases run in table order on one dispatcher, so moving a row can change its result: the
    // offer wall row relies on the MID_LoadAds row above it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(send(c.id, c.properties), c.gameSees);
        // When the last message seen is the request itself, it must still have as many properties
        // as were sent. For MID_RequestTwitterAvailable that is the second of two messages, the
        // first being the reply.
        if (!c.gameSees.empty() && c.gameSees.back() == c.id) {
            EXPECT_EQ(mGame.seen.back().second.mPropertyMap.size(), c.properties.size()) << "passed on untouched";
        }
    }
    // These ids are consumed without a reply, even when they are sent with no properties.
    for (int id : {10, 36, 42, 64, 65, 69, 72, 73, 74, 97, 98, 99, 104, 107, 135, 136, 137, 138, 140, 142, 143})
        EXPECT_EQ(send(id), Ids{}) << id;
    // The category is not examined.
    EXPECT_EQ(send(MID_RequestVersionString, {}, 1), Ids{MID_ReportVersionString});
    // The table includes MID_OpenLink, but without its URLName key, so no address may have been
    // opened by now.
    EXPECT_TRUE(mServices.opened.empty());
}

TEST_F(HostMessageDispatcherTest, RepliesCarryOnlyTheirOwnKeys)
{
    struct Case {
        int request;
        const char* key;
        int value;
    };
    const Case cases[] = {
        {MID_RequestDropboxLoginState, "loggedIn", 0},   {MID_CheckVintropeInstalled, "installed", 0},
        {MID_CheckNetwork, "IsConnected", 0},            {MID_RequestDownloadAvailable, "isDownloadAvailable", 0},
        {MID_RequestTwitterAvailable, "isAvailable", 0}, {MID_RequestTwitterLoginState, "isLoggedInTwitter", 0},
        {MID_RequestICloudAvailable, "iCloudAvailable", 0}, {MID_RequestBannerHeight, "height", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // The extra key echo would show up in a reply built from the request's own properties; a
        // reply of size 1 proves that it was left behind.
        send(c.request, props({{"echo", Property(7)}}));
        // The reply is taken from the front because MID_RequestTwitterAvailable also passes on
        // after it and would be found at the back.
        const PropertyList& reply = mGame.seen.front().second;
        EXPECT_EQ(reply.size(), 1u);
        ASSERT_TRUE(reply.keyExists(c.key));
        EXPECT_EQ(reply[c.key].asInt(), c.value);
    }
}

TEST_F(HostMessageDispatcherTest, VersionsAndAchievementsFromTheBuildConstants)
{
    // The player is authenticated before the achievement is reported, and the assertion ends the
    // test here if that did not work.
    send(MID_AuthenticateGameCenter);
    ASSERT_TRUE(mGameCenter->IsPlayerAuthenticated());
    EXPECT_EQ(send(MID_AchievementUnlocked,
                   props({{"ach_identifier", Property("a1")}, {"ach_percent", Property(50.0f)}})),
              std::vector<int>{});
    const auto progress = mGameCenter->serviceProgress();
    // The message names a1, but the progress is filed as rururuvo.desktop.a1, with a prefix
    // matching the first build constant without its leading org. The count is asserted first
    // because at() throws on a missing key.
    ASSERT_EQ(progress.count("rururuvo.desktop.a1"), 1u);
    EXPECT_FLOAT_EQ(progress.at("rururuvo.desktop.a1"), 50.0f);

    struct Case {
        int request;
        PropertyList properties;
        std::string version;
    };
    // The long text is given for a verbose of exactly 1; 0, 2 and a missing key give the bare
    // version. The texts are made of the values handed to mDispatcher.
    const std::vector<Case> cases = {
        {MID_RequestVersionString, {}, "0.1.0"},
        {MID_RequestVersionString, props({{"verbose", Property(0)}}), "0.1.0"},
        {MID_RequestVersionString, props({{"verbose", Property(2)}}), "0.1.0"},
        {MID_RequestVersionString, props({{"verbose", Property(1)}}), "v0.1.0 BUILD abc1234 (2026-12-14)"},
        {MID_RequestBuildInfo, {}, "0.1.0"},
        {MID_RequestBuildInfo, props({{"verbose", Property(1)}}), "Version: 0.1.0 - PCL: abc1234\n2026-12-14"},
    };
    for (const Case& c : cases) {
        send(c.request, c.properties);
        EXPECT_EQ(mGame.seen.front().second["version"].asString(), c.version);
    }
    // Reads the reply left by the last case of the loop, so the verbose MID_RequestBuildInfo row
    // has to stay at the end.
    EXPECT_EQ(mGame.seen.front().second["buildInfo"].asString(), "desktop");
}

TEST_F(HostMessageDispatcherTest, OnlyWebAddressesAreOpened)
{
    // Links 1 and 2 are left out here because they are the two that do open. The others must open
    // nothing, among them numbers such as -1 that cannot be a position in a table.
    for (int link : {0, 9, -1, 3, 4, 5, 6, 7, 8})
        send(MID_OpenLink, props({{"URLName", Property(link)}}));
    EXPECT_TRUE(mServices.opened.empty());
    send(MID_OpenLink, props({{"URLName", Property(1)}}));
    send(MID_OpenLink, props({{"URLName", Property(2)}}));
    send(MID_OpenTieInVideo);
    // The scheme is compared without regard to case, and the address is handed over as written,
    // with its capitals kept.
    EXPECT_EQ(mServices.opened, (std::vector<std::string>{"https://links.example.org/follow",
                                                          "HTTP://links.example.org/gift",
                                                          "https://video.example.org/tie-in"}));

    mServices.opened.clear();
    // The texts are put straight into the dictionary of the current language. Of the three links
    // sent below, just the https entry is opened and the file entry is not, yet the three messages
    // are consumed alike.
    TextManager::mDictionary[TextManager::mCurrentLanguage]["URL_MERCH"] = "https://shop.example.org/";
    TextManager::mDictionary[TextManager::mCurrentLanguage]["URL_CALENDAR_GIFT_IOS"] = "file:///etc/passwd";
    for (int link : {0, 1, 2})
        EXPECT_EQ(send(MID_OpenLocalizedLink, props({{"URLName", Property(link)}})), std::vector<int>{});
    mDispatcher.goInAppUrl("ftp://example.org/");
    // The scheme has to stand at the very start: one further along in the text does not make it a
    // web address.
    mDispatcher.goInAppUrl("-https://example.org/");
    EXPECT_EQ(mServices.opened, std::vector<std::string>{"https://shop.example.org/"});
}

TEST_F(HostMessageDispatcherTest, PlatformActions)
{
    // The values 1, 0, 2 must arrive as true, false, false, so the timer is disabled by exactly 1
    // and not by whatever is non-zero.
    for (int value : {1, 0, 2})
        send(MID_SetIdleTimerDisabled, props({{"isDisabled", Property(value)}}));
    EXPECT_EQ(mServices.idleTimerDisabled, (std::vector<bool>{true, false, false}));
    send(MID_ExitFromMainMenu);
    EXPECT_EQ(mServices.quits, 1);
}

TEST_F(HostMessageDispatcherTest, ReloadingTextsReadsTheTableAgain)
{
    TestSupport::MemoryFiles texts(10);
    // The table is served from memory under the path the game reads, so the test can change it
    // between two messages.
    texts.add("/Script/VL.txt", "TEXT_ID\tEnglish\t\nHELLO\tHello\t\n");
    HostTestSupport::CountingSurface surface;
    FrameLoop loop(surface, [] { return 0.0; });
    HostLifecycle lifecycle(loop);
    GameInitialiser::Setup setup;
    setup.contentDir = CONTENT;
    setup.libraryDir = mFolder;
    GameInitialiser initialiser(setup, loop, lifecycle);
    mDispatcher.setGameInitialiser(&initialiser);

    EXPECT_EQ(send(MID_ReloadLocalization), std::vector<int>{});
    EXPECT_EQ(TextManager::getString("HELLO"), "Hello");
    // Adding the same path again plays the part of an edited file. HELLO turns from "Hello" into
    // "Hi there" after the second reload message.
    texts.add("/Script/VL.txt", "TEXT_ID\tEnglish\t\nHELLO\tHi there\t\n");
    send(MID_ReloadLocalization);
    EXPECT_EQ(TextManager::getString("HELLO"), "Hi there");
    // The initialiser is a local and the dispatcher belongs to the fixture, so the pointer is
    // taken back before the initialiser goes out of scope.
    mDispatcher.setGameInitialiser(nullptr);
}

TEST_F(HostMessageDispatcherTest, ContentListingStaysInTheContentFolder)
{
    send(MID_ListDropboxFiles, props({{"dir", Property("/Content/Objects")}, {"extension", Property("hs")}}));
    ASSERT_EQ(mGame.ids(), std::vector<int>{MID_ReportDropboxFiles});
    // The reply holds a count and one entry per file, keyed by its position as text: with a count
    // of 2 the keys are "0" and "1". The reference is used up before the loop below sends again
    // and empties the list.
    const PropertyList& listing = mGame.seen[0].second;
    EXPECT_EQ(listing["count"].asInt(), 2) << "no folder, \"folder.hs\" neither";
    EXPECT_EQ(listing["0"].asString(), "algae.hs");
    EXPECT_EQ(listing["1"].asString(), "duck.hs");

    // Two of these climb out of the content folder with "..", /etc lies outside it, /ContentX
    // merely begins with the same letters, and /Content/None does not exist. Each gets a reply
    // whose sole key is a count of 0.
    for (const char* dir : {"/Content/../..", "/etc", "/ContentX", "/Content/Objects/../../..", "/Content/None"}) {
        SCOPED_TRACE(dir);
        send(MID_ListDropboxFiles, props({{"dir", Property(dir)}, {"extension", Property("hs")}}));
        ASSERT_EQ(mGame.ids(), std::vector<int>{MID_ReportDropboxFiles}) << "every request is answered";
        EXPECT_EQ(mGame.seen[0].second["count"].asInt(), 0);
        EXPECT_EQ(mGame.seen[0].second.size(), 1u);
    }
}

TEST_F(HostMessageDispatcherTest, AgeSetsTheFeatureSwitchesAndAdvertising)
{
    struct Case {
        const char* age;
        bool above;
    };
    // The two ages lie on either side of the limit: 12 is below it and 13 already counts as above.
    // Switch 0 is on and switch 3 off for both, while 1, 2 and 4 follow the age.
    for (const Case& c : {Case{"12", false}, Case{"13", true}}) {
        SCOPED_TRACE(c.age);
        // The age is written to the database alone; the settings checked below take it over when
        // MID_LoadAds is handled.
        DatabaseManager::updateEntry("PlayerData", "EventValue=?", "EventName='EDOB'", {std::string(c.age)});
        EXPECT_EQ(send(MID_LoadAds), std::vector<int>{MID_LoadAds});
        EXPECT_EQ(GameSettings::currentAge, std::stoi(c.age));
        EXPECT_EQ(GameSettings::aboveMinAge, c.above);
        EXPECT_TRUE(GameSettings::enabledFeatures[0]);
        EXPECT_EQ(GameSettings::enabledFeatures[1], c.above);
        EXPECT_EQ(GameSettings::enabledFeatures[2], c.above);
        EXPECT_FALSE(GameSettings::enabledFeatures[3]);
        EXPECT_EQ(GameSettings::enabledFeatures[4], c.above);
    }
    // With advertising on, the offer wall's messages pass on after the host's work.
    EXPECT_EQ(send(MID_TearDownOfferWall), std::vector<int>{MID_TearDownOfferWall});
}

} // namespace
