// One player session with every online service of the game at once, each
// played by a local server: the analytics posts, the content update (a good
// archive installed where the game finds it, a hostile one refused whole),
// the reward content and the cross-sell refresh. The game's frame loop runs all along, and the
// point is that none of it waits on the network on the main thread: while the
// server holds an answer back, until the test lets it go, the frames keep
// coming.

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/AgeGateFinger.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScreensTestSupport.h"
#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "../../XKVAssets/XKVDownloadTestSupport.h"

#include "XKVAnalytics.h"
#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"
#include "XKVBacklogManager.h"
#include "XKVUserDefaults.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Host/ContentUpdateFlow.h"
#include "Host/CrossSellQuery.h"
#include "Host/HostMessageIds.h"
#include "Host/RewardAssetManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Screens/Notifications/HDAssetsNotification.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/Message.h"
#include "Utilities/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rururuvo::ContentUpdateFlow;
using Steady = std::chrono::steady_clock;

// A display's refresh: the game's step, and the longest a frame waits for a
// worker's result before it is drawn.
constexpr double kFrameSeconds = 1.0 / 60.0;
// Frames drawn while the server holds an answer back: a frame that waited
// for the answer would not end before the server's hold does.
constexpr int kFramesWhileHeld = 30;
// Generous: only a test that fails anyway waits this long.
constexpr double kPatienceSeconds = 60.0;

// Widgets a player presses, by the ids their layouts give them.
constexpr int kAgeDrum = 21;
constexpr int kAgeConfirm = 23;

const char* const kCheckText = "svc-check-7Hq2";
const std::string kCatalogPath = "/zolt/listassets/qlh-lite-v2";
const std::string kDownloadPath = "/zolt//downloadasset/qlh-lite-v2/";
const std::string kCrossSellPath = "/crosssell/";
const std::string kRewardApp = Rururuvo::RewardAssetManager::kAppName;

std::string analyticsOk()
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>status</key><dict><key>code</key>"
           "<integer>1</integer></dict></dict></plist>";
}

// Bytes deflate cannot shrink: an archive of them is as large as they are.
std::string noise(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        byte = static_cast<char>(seed & 0xff);
    }
    return bytes;
}

std::string catalogEntry(const std::string& name, const std::string& bytes)
{
    return R"({"asset": ")" + name + R"(", "assetVersion": "1", "fileName": ")" + name + R"(.zip", "fileSize": )" +
           std::to_string(bytes.size()) + R"(, "archive": true, "sha256": ")" + XKVAssetsTest::sha256Of(bytes) + R"("})";
}

class ServiceIntegrationGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    // A service the session talks to: what the local server answers before
    // the game starts, then what the player or the game does and what must
    // hold once it is done. The reward content's update is one more of these.
    struct Step {
        const char* name;
        std::function<void()> serve;
        std::function<void()> run;
    };

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        char pattern[] = "/tmp/rururuvo-services-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        fs::create_directories(mFolder / "user");
        resetServiceClients();

        std::ofstream(mFolder / "user" / "services.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            << "\t<key>analytics_url</key><string>" << mServer.url("/analytics") << "</string>\n"
            << "\t<key>assets_url</key><string>" << mServer.url("/zolt") << "</string>\n"
            << "\t<key>iap_ad_server</key><string>" << mServer.url(kCrossSellPath) << "</string>\n"
            << "\t<key>iap_ad_server_verify</key><string>" << kCheckText << "</string>\n"
            << "</dict>\n</plist>\n";

        TestSupport::HeadlessGame::Options options;
        options.libraryDir = (mFolder / "user").string();
        options.step = kFrameSeconds;
        options.loadLinks = true;
        mBus = std::make_unique<ScreensTest::BusRecorder>();
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
        mContentUpdate = std::make_unique<ContentUpdateFlow>(&mAlerts);
        mCrossSell = std::make_unique<Rururuvo::CrossSellQuery>();
        mReward = std::make_unique<Rururuvo::RewardAssetManager>();
        mGame->dispatcher->setContentUpdateFlow(mContentUpdate.get());
        mGame->dispatcher->setRewardAssetManager(mReward.get());
        mGame->dispatcher->setCrossSellQuery(mCrossSell.get());
    }

    void TearDown() override
    {
        // Nothing the server still holds back keeps the exit waiting.
        mServer.stop();
        EasyURLCopy::sharedCopier().cancelAllPendingDownloads();
        mGame.reset();
        mReward.reset();
        mCrossSell.reset();
        mContentUpdate.reset();
        mBus.reset();
        Torvane::ReachabilityService::shutdown();
        EasyReachability::sharedReachability().reset();
        RururuvoConstants::IAP_AD_SERVER.clear();
        RururuvoConstants::IAP_AD_SERVER_VERIFY.clear();
        resetServiceClients();
        TestSupport::resetGameProcessState();
        Torvane::Clock::reset();
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    static void resetServiceClients()
    {
        XKVAnalytics::destroySharedInstance();
        XKVAnalytics::resetProcessState();
        XKVBacklogManager::reset();
        XKVUserDefaults::reset();
        XKVBackendConnection::resetSharedAnalyticsConnection();
        Torvane::MainThreadQueue::reset();
        Torvane::NotificationCenter::reset();
    }

    // The desktop host's start: its settings, the launch, the game when the
    // window first shows, and the network test once the main menu has drawn.
    void launch()
    {
        Torvane::ServiceSettings::load((mFolder / "user").string(), CONTENT_DIR);
        Rururuvo::CrossSellQuery::loadSettings();
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mGame->lifecycle->viewWillAppear([this] {
            mGame->initialiser->initializeGame();
            mContentUpdate->clearInitialReachabilityChecked();
            mContentUpdate->reachabilityStatusChanged();
            if (mReward->isCreated())
                mReward->setReachabilityStatus(mContentUpdate->reachabilityStatus());
        });
        mGame->lifecycle->viewDidAppear();
    }

    // One frame as the host draws it; what the workers hand over in the
    // meantime wakes the wait for the next one.
    void frame()
    {
        mGame->loop->drawFrame();
        Torvane::MainThreadQueue::waitForTask(kFrameSeconds);
    }

    ::testing::AssertionResult framesUntil(const std::function<bool()>& condition, const char* what,
                                           double seconds = kPatienceSeconds)
    {
        const auto deadline = Steady::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (Steady::now() > deadline)
                return ::testing::AssertionFailure() << "never happened: " << what;
            frame();
        }
        return ::testing::AssertionSuccess();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    static Torvane::GameScreen* top() { return Torvane::ScreenManager::peekTop(); }

    ::testing::AssertionResult reach(unsigned int name)
    {
        auto reached = framesUntil(
            [name] {
                return top() && top()->mName == name && !Torvane::ScreenManager::isTransitioning() &&
                       Torvane::ScreenManager::mPrepList.empty();
            },
            "the screen on top");
        if (!reached)
            return reached << " (screen " << name << "); screen " << (top() ? static_cast<int>(top()->mName) : -1)
                           << " is";
        return reached;
    }

    static bool widgetAt(int id, Torvane::Vector2& at)
    {
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        Torvane::Widget* widget = screen && screen->mWidgetMgr ? screen->mWidgetMgr->getWidget(id) : nullptr;
        if (!widget)
            return false;
        at = onScreen(*widget);
        return true;
    }

    // A finger pressed and lifted at a point given in fractions of the screen.
    void tapAt(const Torvane::Vector2& at)
    {
        Torvane::ScreenManager::touchDown(0, at);
        frames(2);
        Torvane::ScreenManager::touchUp(0, at);
        frames(2);
    }

    static Torvane::Vector2 onScreen(Torvane::Widget& widget)
    {
        const Torvane::Vector2 point = widget.getWorldPosition();
        return Torvane::Vector2(point.x / Torvane::ScreenCoord::sScreenSize.x,
                                point.y / Torvane::ScreenCoord::sScreenSize.y);
    }

    static Rururuvo::Notification* notice()
    {
        return Rururuvo::NotificationSingleton::getInstancePtr()->mCurrentNotification;
    }

    // A fresh player's boot, up to the age gate.
    void startSession()
    {
        launch();
        ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
    }

    // An age rolled on the gate's drum and confirmed, once no notice covers
    // the button, to the main menu.
    void confirmAge()
    {
        ASSERT_TRUE(framesUntil([] { return notice() == nullptr; }, "the notices gone"));
        // The gate's entrance settles before it takes a finger.
        frames(60);
        Torvane::Vector2 drum;
        ASSERT_TRUE(widgetAt(kAgeDrum, drum));
        TestSupport::spinAgeDrum(drum, [this](int n) { frames(n); });
        frames(120);
        Torvane::Vector2 confirm;
        ASSERT_TRUE(widgetAt(kAgeConfirm, confirm));
        tapAt(confirm);
        ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    }

    std::vector<LocalHttpServer::Recorded> requestsTo(const std::string& path) const
    {
        std::vector<LocalHttpServer::Recorded> found;
        for (const auto& request : mServer.requests())
            if (request.path == path && request.method != "HEAD")
                found.push_back(request);
        return found;
    }

    std::optional<LocalHttpServer::Recorded> analyticsPost(const std::string& method) const
    {
        for (const auto& post : requestsTo("/analytics"))
            if (post.fields.count("method") && post.fields.at("method") == method)
                return post;
        return std::nullopt;
    }

    // An answer the server starts, then holds back until the test lets it
    // go, then ends.
    static LocalHttpServer::Reply held(LocalHttpServer::Reply reply)
    {
        reply.stallAfter = reply.body.size() / 2;
        reply.stallMilliseconds = LocalHttpServer::kHeldMilliseconds;
        return reply;
    }

    // Once the request is made, frames run while the server holds its answer
    // back half-way; the answer has not come when they are done. Only then
    // is the answer let go, and it arrives.
    void framesWhileHeld(const std::string& path, const std::function<bool()>& requested,
                         const std::function<bool()>& answered, const char* what)
    {
        ASSERT_TRUE(framesUntil(requested, what));
        frames(kFramesWhileHeld);
        EXPECT_FALSE(answered()) << what << ": a frame waited for the held answer";
        mServer.release(path);
        ASSERT_TRUE(framesUntil(answered, what));
    }

    std::string foundByTheGame(const std::string& name)
    {
        struct Found : Torvane::Callback {
            explicit Found(std::string& where) : mWhere(where) {}
            void invoke(void* data) override
            {
                const auto* answer = static_cast<Torvane::FileManager::FileExistsCallbackParameters*>(data);
                mWhere = answer->exists ? answer->fullPath : "(not found)";
            }
            std::string& mWhere;
        };
        std::string where;
        Torvane::FileManager::getInstancePtr()->fileExists(name, Torvane::SharedPtr<Torvane::Callback>(new Found(where)),
                                                           Torvane::PropertyList(),
                                                           Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
        EXPECT_TRUE(framesUntil([&] { return !where.empty(); }, "the file lookup's answer"));
        return where;
    }

    static int64_t playerData(const char* name)
    {
        Torvane::DatabaseIterator it("EventValue", "PlayerData", std::string("EventName='") + name + "'");
        return it.next() ? it.getLongAtIndex(0) : -1;
    }

    static std::string adSetting(const std::string& screen)
    {
        Torvane::DatabaseIterator it("Show,PreferAD,Flavor", "ADSettings", "ScreenName=?", "",
                                     Torvane::DatabaseValues{screen});
        if (!it.next())
            return "(none)";
        return std::to_string(it.getIntAtIndex(0)) + " " + it.getStringAtIndex(1) + " " +
               std::to_string(it.getIntAtIndex(2));
    }

    void gameSends(int id, const std::map<std::string, std::string>& properties = {})
    {
        Torvane::Message message(Torvane::MC_APPLICATION, id);
        for (const auto& entry : properties)
            message.mProperties.setValueForKey(entry.first, Torvane::Property(entry.second));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    const Torvane::Message* toGame(int id) const { return mBus ? mBus->last(id) : nullptr; }

    std::vector<Step> steps();

    fs::path mFolder;
    LocalHttpServer mServer;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    HostTest::RecordingAlertPresenter mAlerts;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    std::unique_ptr<ContentUpdateFlow> mContentUpdate;
    std::unique_ptr<Rururuvo::CrossSellQuery> mCrossSell;
    std::unique_ptr<Rururuvo::RewardAssetManager> mReward;
    std::unique_ptr<ScreensTest::BusRecorder> mBus;
    int32_t mSavedSeverity = 0;
};

std::vector<ServiceIntegrationGLTest::Step> ServiceIntegrationGLTest::steps()
{
    // The content update offers more than the player is asked about: a good
    // archive whose download the server holds back half-way, and one with an
    // entry that climbs out of the content folder.
    const std::string note = "installed by the content update";
    const std::string good = XKVAssetsTest::makeZip({
        {"Content/Data/update_note.txt", note},
        {"Content/Data/update_filler.bin", noise(ContentUpdateFlow::kSilentDownloadBytes + 4096, 77)},
    });
    const std::string hostile = XKVAssetsTest::makeZip({
        {"Content/Data/hostile_note.txt", "should never land"},
        {"../../escaped.txt", "climbed out"},
    });

    const std::string crossSellFirst =
        R"({"xSell": {"main_menu": {"bShow": 1, "strType": "mystery", "intStyle": 2}}, "query_interval": 7200})";
    const std::string crossSellLater = R"({"xSell": {"result_screen": {"bShow": 1, "intStyle": 1}}})";
    auto signedReply = [](const std::string& body) {
        // Signed with the check text the service shares with the game.
        RururuvoConstants::IAP_AD_SERVER_VERIFY = kCheckText;
        LocalHttpServer::Reply reply;
        reply.body = body;
        reply.contentType = "application/json";
        reply.headers.emplace_back("sp", Rururuvo::CrossSellQuery::getHashedCode(body));
        return reply;
    };

    return {
        {"analytics",
         [this] {
             LocalHttpServer::Reply ok;
             ok.body = analyticsOk();
             mServer.setReply("/analytics", ok);
         },
         [this] {
             // The launch's posts went out during the boot.
             ASSERT_TRUE(framesUntil(
                 [&] { return analyticsPost("app_start") && analyticsPost("player_info") && analyticsPost("user_info"); },
                 "the launch's analytics posts"));
             EXPECT_EQ(analyticsPost("app_start")->fields.at("is_new_user"), "1");
             EXPECT_FALSE(analyticsPost("user_info")->fields.at("api_sig").empty());

             // A game event while the service is slow to acknowledge.
             LocalHttpServer::Reply ok;
             ok.body = analyticsOk();
             mServer.setReply("/analytics", held(ok));
             gameSends(Rururuvo::MID_LogAnalyticsEvent, {{"Event", "level_won"}, {"Level", "3"}});
             framesWhileHeld("/analytics", [&] { return analyticsPost("level_won").has_value(); },
                             [] { return XKVBackendResponse::responsesUnderWay() == 0; }, "analytics");
             const auto event = analyticsPost("level_won");
             ASSERT_TRUE(event);
             EXPECT_EQ(event->fields.at("data"), "{ \"Level\" : \"3\"  }");
             EXPECT_FALSE(event->fields.at("api_sig").empty());
         }},
        {"content update",
         [this, good, hostile] {
             LocalHttpServer::Reply catalog;
             catalog.body = R"({"result": {"data": [)" + catalogEntry("Pack", good) + "," +
                            catalogEntry("Hostile", hostile) + "]}}";
             catalog.contentType = "application/json";
             mServer.setReply(kCatalogPath, catalog);
             LocalHttpServer::Reply archive;
             archive.contentType = "application/zip";
             archive.body = good;
             mServer.setReply(kDownloadPath + "Pack", held(archive));
             archive.body = hostile;
             mServer.setReply(kDownloadPath + "Hostile", archive);
         },
         [this, good, note] {
             // The boot's check found more than a silent download: the game
             // offers it in its notice, the player takes the offer there and
             // says yes once more in the host's alert.
             ASSERT_TRUE(framesUntil([] { return notice() && Rururuvo::NotificationSingleton::getInstancePtr()
                                                                       ->mCurrentType == "hd_assets"; },
                                     "the content update's notice"));
             frames(60);
             Torvane::Widget* download = notice()->mWidgetMgr.getWidget(Rururuvo::HDAssetsNotification::W_DOWNLOAD);
             ASSERT_NE(download, nullptr);
             tapAt(onScreen(*download));
             ASSERT_TRUE(framesUntil([&] { return !mAlerts.shown.empty(); }, "the download alert"));
             EXPECT_NE(mAlerts.shown.front().message.find(" 1.0 MB"), std::string::npos)
                 << mAlerts.shown.front().message;
             mAlerts.answer(1);
             ASSERT_NE(toGame(Rururuvo::MID_ReportContentDownloadStarted), nullptr);
             framesWhileHeld(kDownloadPath + "Pack", [&] { return !requestsTo(kDownloadPath + "Pack").empty(); },
                             [&] { return toGame(Rururuvo::MID_ReportContentDownloadDone) != nullptr; },
                             "content download");

             EXPECT_EQ(toGame(Rururuvo::MID_ReportContentDownloadDone)->mProperties.getValueForKey("success")->asString(),
                       "0")
                 << "the refused archive fails the batch";
             const fs::path zolt = mFolder / "user" / "Zolt";
             EXPECT_TRUE(mContentUpdate->assetManager()->assetNamed("Pack")->isInstalled);
             EXPECT_FALSE(mContentUpdate->assetManager()->assetNamed("Hostile")->isInstalled);
             EXPECT_EQ(foundByTheGame("/Data/update_note.txt"), (zolt / "Content/Data/update_note.txt").string());
             std::ifstream installed(zolt / "Content/Data/update_note.txt");
             EXPECT_EQ(std::string(std::istreambuf_iterator<char>(installed), {}), note);
             EXPECT_FALSE(fs::exists(zolt / "Content/Data/hostile_note.txt")) << "nothing of a refused archive";
             EXPECT_FALSE(fs::exists(mFolder / "escaped.txt"));
             EXPECT_FALSE(fs::exists(mFolder / "user" / "escaped.txt"));
             EXPECT_FALSE(fs::exists(zolt / "Hostile.zip")) << "the refused download is not kept";
             EXPECT_EQ(playerData("ZoltDownloadWasInterrupted"), 1) << "the next start asks again";
         }},
        {"reward content",
         [this] {
             // The reward service as the stub serves tests/fixtures/asset-service/reward.
             const std::string catalog = TestSupport::readFixtureText("asset-service/reward/catalog.json");
             LocalHttpServer::Reply list;
             list.body = R"({"result": {"data": )" +
                         catalog.substr(catalog.find('['), catalog.rfind(']') - catalog.find('[') + 1) + "}}";
             list.contentType = "application/json";
             mServer.setReply("/zolt/listassets/" + kRewardApp, list);
             LocalHttpServer::Reply archive;
             archive.contentType = "application/zip";
             archive.body = TestSupport::readFixtureText("asset-service/reward/reward_pack.zip");
             mServer.setReply("/zolt//downloadasset/" + kRewardApp + "/Reward-Pack-1", archive);
         },
         [this] {
             // The main menu's boot asked for the reward content without the
             // player: it arrives, its script opens the dated reward level
             // and its texts load.
             ASSERT_TRUE(framesUntil([&] { return toGame(Rururuvo::MID_ReportRewardContentInstalled) != nullptr; },
                                     "the reward content"));
             const fs::path zolt = mFolder / "user" / "Zolt";
             EXPECT_EQ(foundByTheGame("/Script/Reward_VL.txt"), (zolt / "Reward/Content/Script/Reward_VL.txt").string());
             const std::vector<std::string> open = Rururuvo::GameSettings::getLevelList();
             EXPECT_NE(std::find(open.begin(), open.end(), "/Levels/rain_barrel"), open.end())
                 << "the reward level's window is open";
             EXPECT_EQ(Torvane::TextManager::getString("REWARD_LEVEL_READY"), "A reward level is waiting!");
         }},
        {"cross-sell",
         [this, signedReply, crossSellFirst] { mServer.setReply(kCrossSellPath, signedReply(crossSellFirst)); },
         [this, signedReply, crossSellLater] {
             // The player goes on to the main menu and through a level: its
             // results ask the service, the run's first query, while the
             // service's first check may still be under way.
             confirmAge();
             Rururuvo::GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup);
             ASSERT_TRUE(framesUntil([&] { return !requestsTo(kCrossSellPath).empty() && !mCrossSell->running(); },
                                     "the results' cross-sell query"));
             EXPECT_EQ(adSetting("main_menu"), "1 VerarovAroz 2");
             const std::string target = requestsTo(kCrossSellPath).back().target;
             EXPECT_EQ(target.rfind(kCrossSellPath + "?total_stars=", 0), 0u) << target;
             EXPECT_NE(target.find("&m_token="), std::string::npos) << target;

             // Two hours of play later the results ask again, and the service
             // is slow to answer.
             Torvane::Clock::set(Torvane::Clock::now() + 7201);
             mServer.setReply(kCrossSellPath, held(signedReply(crossSellLater)));
             const size_t before = requestsTo(kCrossSellPath).size();
             Rururuvo::GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup);
             ASSERT_TRUE(mCrossSell->running());
             framesWhileHeld(kCrossSellPath, [&] { return requestsTo(kCrossSellPath).size() > before; },
                             [&] { return !mCrossSell->running(); }, "cross-sell");
             EXPECT_EQ(adSetting("result_screen"), "1 Tolvek 1");
         }},
    };
}

TEST_F(ServiceIntegrationGLTest, APlayerSessionUsesEveryServiceWithoutAFrameWaitingOnIt)
{
    const std::vector<Step> session = steps();
    for (const Step& step : session)
        step.serve();
    startSession();
    ASSERT_FALSE(HasFatalFailure());

    for (const Step& step : session) {
        SCOPED_TRACE(step.name);
        step.run();
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
