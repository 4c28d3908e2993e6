/*
 * Drives a ContentUpdateFlow from the catalog request to the installed files, using a local HTTP
 * server, a temporary content folder and a seeded player database. A test typically serves a
 * catalog, calls start() and checkForContentUpdate(), and pumps the main thread until a condition
 * holds. The announced size decides the path: up to kSilentDownloadBytes the files are fetched at
 * once, while a larger or uncertain total becomes an offer that waits for presentDownloadAlert and
 * an accepting answer. Outcomes are read from bus messages, alerts, database rows and the folder.
 * Much of the state is process-wide, so TearDown resets it, and tests that run the flow for
 * several cases also clean up between them.
 */
#include "Host/ContentUpdateFlow.h"

#include "HostTestSupport.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScreensTestSupport.h"

#include "../../XKVAssets/XKVDownloadTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Host/FrameLoop.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Text/TextManager.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using Rururuvo::ContentUpdateFlow;
using Torvane::ServiceSettings;
using TestSupport::pumpMainThreadUntil;
namespace fs = std::filesystem;

namespace {

// Both paths begin with the /zolt that SetUp puts into assets_url. The asset's name is appended to
// kDownloadPath.
const std::string kCatalogPath = "/zolt/listassets/qlh-lite-v2";
const std::string kDownloadPath = "/zolt//downloadasset/qlh-lite-v2/";
constexpr std::time_t kNow = 1700000000;

// SetUp leaves flow null, so a test can first serve its catalog, change rows or replace the
// network source, and then call start().
class ContentUpdateFlowTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        Torvane::MainThreadQueue::reset();
        // The rows must exist beforehand because setRow updates an entry and does not insert one.
        openPlayerDatabase("INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES "
                           "('DateOfNextZoltCheck', 0, ''), ('ZoltDownloadWasInterrupted', 0, ''), "
                           "('ShouldDeleteLocalZoltCat', 0, '');");
        char pattern[] = "/tmp/zolt_flow_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mStore = pattern;
        Rururuvo::GameSettings::UserStoreBasePath = mStore;
        Torvane::Clock::set(kNow);
        Rururuvo::NotificationSingleton::reset();
        ServiceSettings::set("assets_url", server.url("/zolt"));
        // Answers the network test at once with "reachable". The test of a late first answer
        // removes this source again.
        EasyReachability::setFlagsSource([](const std::string&) { return EasyReachability::kFlagReachable; });
    }
    // The flow is destroyed while the copier, the server and the notification centre it works with
    // are still up. Pending transfers are cancelled before the server stops, and the resets keep
    // one test's settings and observers from reaching the next.
    void TearDown() override
    {
        flow.reset();
        EasyURLCopy::sharedCopier().cancelAllPendingDownloads();
        EasyURLCopy::sharedCopier().setIdleTimeoutMilliseconds(EasyURLConnection::kIdleTimeoutMilliseconds);
        EasyReachability::setFlagsSource(nullptr);
        EasyReachability::sharedReachability().reset();
        server.stop();
        Torvane::ReachabilityService::shutdown();
        Torvane::MainThreadQueue::reset();
        ServiceSettings::reset();
        Torvane::NotificationCenter::reset();
        Rururuvo::NotificationSingleton::reset();
        std::error_code ignored;
        fs::remove_all(mStore, ignored);
        PlayerDatabaseTest::TearDown();
    }

    static int64_t row(const char* name)
    {
        Torvane::DatabaseIterator it("EventValue", "PlayerData", std::string("EventName='") + name + "'");
        // A missing row gives -1, which cannot be confused with the value 0 that many tests wait
        // for or compare with.
        return it.next() ? it.getLongAtIndex(0) : -1;
    }
    static void setRow(const char* name, int64_t value)
    {
        Torvane::DatabaseManager::updateEntry("PlayerData", "EventValue=" + std::to_string(value),
                                              std::string("EventName='") + name + "'");
    }

    // A started flow: folder prepared, network tested.
    void start()
    {
        // A flow left from an earlier start is replaced, which is how a test plays the next run of
        // the program.
        flow = std::make_unique<ContentUpdateFlow>(&alerts);
        flow->prepareContentFolder();
        flow->clearInitialReachabilityChecked();
        flow->reachabilityStatusChanged();
    }

    // Moves a baseline and leaves the server's list as it is. With 3 catalog requests recorded the
    // base becomes 3, and a fourth request then counts as 1. Code that walks server.requests()
    // itself still sees the whole history.
    void clearRequests() { mRequestBase = rawCatalogRequests(); }
    int catalogRequests() const { return rawCatalogRequests() - mRequestBase; }
    int rawCatalogRequests() const
    {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.path == kCatalogPath;
        return n;
    }

    void serveCatalog(const std::string& assetsJson)
    {
        LocalHttpServer::Reply reply;
        reply.body = R"({"result": {"data": [)" + assetsJson + "]}}";
        reply.contentType = "application/json";
        server.setReply(kCatalogPath, reply);
    }
    void serveFile(const std::string& asset, const std::string& bytes, int status = 200)
    {
        LocalHttpServer::Reply reply;
        reply.body = bytes;
        reply.status = status;
        reply.contentType = "application/octet-stream";
        server.setReply(kDownloadPath + asset, reply);
    }
    // Size and digest are passed separately from any bytes, so a catalog can announce a file that
    // is never served, such as one of 2000000 bytes with a made-up digest.
    static std::string assetJson(const std::string& name, const std::string& fileName, size_t size,
                                 const std::string& digest, bool archive = false)
    {
        return R"({"asset": ")" + name + R"(", "assetVersion": "1", "fileName": ")" + fileName +
               R"(", "fileSize": )" + std::to_string(size) + R"(, "archive": )" + (archive ? "true" : "false") +
               R"(, "sha256": ")" + digest + R"("})";
    }

    // Waits until no catalog query is active. This is also true when none was started, so it
    // proves an answer only after a check that really asked.
    bool catalogAnswered() { return pumpMainThreadUntil([&] { return !flow->zoltQueryActive(); }, 10.0); }

    LocalHttpServer server;
    // Declared before flow, which holds a pointer to it, so it outlives the flow.
    HostTest::RecordingAlertPresenter alerts;
    ScreensTest::BusRecorder bus;
    std::unique_ptr<ContentUpdateFlow> flow;
    std::string mStore;
    int mRequestBase = 0;
};

TEST_F(ContentUpdateFlowTest, DueTestAsksTheCatalogOnlyWhenDueAndNothingIsOffered)
{
    struct Case {
        const char* name;
        int64_t nextCheck;
        int interrupted;
        bool offered;
        int requests;
    };
    // A check is due when the stored date is strictly before now: kNow - 1 asks and kNow does not.
    // The interrupted flag makes a check due even with a date 1000 seconds ahead, and an existing
    // offer suppresses a check that would otherwise be due.
    const Case cases[] = {
        {"past date", kNow - 1, 0, false, 1},
        {"this second", kNow, 0, false, 0},
        {"future, interrupted", kNow + 1000, 1, false, 1},
        {"future", kNow + 1000, 0, false, 0},
        {"already offered", 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRequests();
        // 2000000 bytes is past the silent limit, so the answer becomes an offer and no download
        // starts in the background.
        serveCatalog(assetJson("Big", "big.bin", 2000000, std::string(64, 'a')));
        start();
        // The offer has to come from a real check first. That request is then taken out of the
        // count, so the second check must add none although its date of 0 is long past.
        if (c.offered) {
            setRow("DateOfNextZoltCheck", 0);
            setRow("ZoltDownloadWasInterrupted", 0);
            flow->checkForContentUpdate();
            ASSERT_TRUE(catalogAnswered());
            ASSERT_TRUE(flow->isDownloadAvailable());
            clearRequests();
        }
        setRow("DateOfNextZoltCheck", c.nextCheck);
        setRow("ZoltDownloadWasInterrupted", c.interrupted);
        flow->checkForContentUpdate();
        // A case that must not ask has no answer to wait for.
        if (c.requests) {
            ASSERT_TRUE(catalogAnswered());
        }
        EXPECT_EQ(catalogRequests(), c.requests);
        flow.reset();
        // Removes the content folder with anything this case stored, so the next case starts
        // without a local catalog.
        fs::remove_all(mStore + "/Zolt");
    }
}

TEST_F(ContentUpdateFlowTest, SmallUpdateDownloadsSilentlyAndClearsTheInterruptedFlag)
{
    // Exactly the limit, which must still count as small. One byte more is the case of the large
    // update below.
    const std::string bytes(ContentUpdateFlow::kSilentDownloadBytes, 's');
    serveCatalog(assetJson("Small", "small.bin", bytes.size(), XKVAssetsTest::sha256Of(bytes)));
    serveFile("Small", bytes);
    // Starting from 1 makes the change to 0 the sign that the batch has finished, which the wait
    // below relies on.
    setRow("ZoltDownloadWasInterrupted", 1);
    start();

    bool busyWhileRunning = false;
    // The busy mark is sampled at the moment the download starts, because it is cleared again by
    // the time the wait returns.
    Torvane::NotificationCenter::addObserver(DownloadStartedNotification, [&](const std::string&, const void*) {
        busyWhileRunning = Rururuvo::NotificationSingleton::getInstancePtr()->mBusy;
    });
    flow->checkForContentUpdate();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return row("ZoltDownloadWasInterrupted") == 0; }, 20.0));

    EXPECT_TRUE(busyWhileRunning);
    EXPECT_FALSE(Rururuvo::NotificationSingleton::getInstancePtr()->mBusy);
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportDownloadAvailable), 0);
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportContentDownloadProgress), 0);
    EXPECT_TRUE(alerts.shown.empty());
    // A finished update moves the next check one day ahead: 1700000000 + 86400 = 1700086400.
    EXPECT_EQ(row("DateOfNextZoltCheck"), kNow + 86400);
    EXPECT_TRUE(flow->assetManager()->assetNamed("Small")->isInstalled);
}

TEST_F(ContentUpdateFlowTest, SizesThatCouldWrapOrUnpackLargeOrAreUnknownAreOfferedNotFetchedSilently)
{
    // The size fields are passed as raw JSON text, so a case can leave a size out, give 0 or add
    // an unpacked size.
    auto entry = [](const std::string& name, const std::string& sizes, bool archive) {
        return R"({"asset": ")" + name + R"(", "assetVersion": "1", "fileName": ")" + name + (archive ? ".zip" : ".bin") +
               R"(", )" + sizes + R"(, "archive": )" + (archive ? "true" : "false") + R"(, "sha256": ")" +
               std::string(64, 'a') + R"("})";
    };
    std::string wrapping;
    // 2 048 times 2^53 is 2^64: a sum in plain 64 bits wraps to 0.
    for (int i = 0; i < 2048; ++i)
        wrapping += (i ? "," : "") + entry("Huge" + std::to_string(i), R"("fileSize": 9007199254740992)", false);
    struct Case {
        const char* name;
        std::string catalog;
    };
    const Case cases[] = {
        {"sizes whose sum wraps", wrapping},
        {"small archive unpacking large",
         entry("Bomb", R"("fileSize": 917000, "fileSizeUncompressed": 944000000)", true)},
        {"small archive of unknown unpacked size", entry("Bare", R"("fileSize": 917000)", true)},
        // Either could be up to the download cap: it must not ride along.
        {"file without a size beside a sized one",
         entry("Sized", R"("fileSize": 1000)", false) + "," + entry("Sizeless", R"("screenSize": "0320x0480")", false)},
        {"file of size 0 beside a sized one",
         entry("Sized", R"("fileSize": 1000)", false) + "," + entry("Empty", R"("fileSize": 0)", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRequests();
        serveCatalog(c.catalog);
        start();
        flow->checkForContentUpdate();
        ASSERT_TRUE(catalogAnswered());
        EXPECT_TRUE(flow->isDownloadAvailable());
        // A total that had wrapped to 0 would fail here, besides looking small enough for a silent
        // download.
        EXPECT_GT(flow->numBytesForDownload(), 0u);
        EXPECT_EQ(flow->assetManager()->pendingDownloads(), 0) << "nothing fetched without asking";
        flow.reset();
        fs::remove_all(mStore + "/Zolt");
        // Makes the next case due again, whatever date this one left behind.
        setRow("DateOfNextZoltCheck", 0);
    }
    // clearRequests does not empty the server's list, so this covers the requests of all cases
    // together.
    for (const auto& request : server.requests())
        EXPECT_EQ(request.path.find(kDownloadPath), std::string::npos) << request.path;
}

TEST_F(ContentUpdateFlowTest, LargeUpdateIsOfferedAskedDownloadedAndInstalled)
{
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
    // Left over from an earlier update. The archive's description names it as
    // /Textures/retired.png with relative set, which is resolved below Zolt/Content.
    fs::create_directories(mStore + "/Zolt/Content/Textures");
    std::ofstream(mStore + "/Zolt/Content/Textures/retired.png") << "old";
    std::string archive = XKVAssetsTest::makeZip({
        {"Content/Data/new.txt", std::string(200, 'n')},
        {"archive_desc.xml", "<ArchiveDescription><DeleteFiles>"
                             "<DeleteFile path=\"/Textures/retired.png\" relative=\"1\"/>"
                             "</DeleteFiles></ArchiveDescription>"},
    });
    // Padded with a stored filler past the silent limit.
    const std::string filler(ContentUpdateFlow::kSilentDownloadBytes + 1 - archive.size(), 'f');
    serveCatalog(assetJson("Pack", "pack.zip", archive.size(), XKVAssetsTest::sha256Of(archive), true) + "," +
                 assetJson("Filler", "filler.bin", filler.size(), XKVAssetsTest::sha256Of(filler)));
    serveFile("Pack", archive);
    serveFile("Filler", filler);
    start();

    flow->checkForContentUpdate();
    ASSERT_TRUE(catalogAnswered());
    ASSERT_EQ(bus.count(Rururuvo::MID_ReportDownloadAvailable), 1);
    EXPECT_EQ(bus.last(Rururuvo::MID_ReportDownloadAvailable)->mProperties.getValueForKey("isDownloadAvailable")->asString(),
              "1");

    flow->presentDownloadAlert();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown.front().message.find(" 1.0 MB"), std::string::npos) << alerts.shown.front().message;
    EXPECT_EQ(alerts.shown.front().buttons.size(), 2u);
    // Of the alert's two buttons, index 1 accepts, and the started message must follow at once
    // without pumping.
    alerts.answer(1);
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportContentDownloadStarted), 1);

    ASSERT_TRUE(pumpMainThreadUntil([&] { return bus.count(Rururuvo::MID_ReportContentDownloadDone) > 0; }, 20.0));
    // The condition never holds, so this simply pumps for 0.2 seconds. A second completion message
    // would arrive in that time and spoil the count of 1.
    pumpMainThreadUntil([] { return false; }, 0.2);
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportContentDownloadDone), 1);
    EXPECT_EQ(bus.last(Rururuvo::MID_ReportContentDownloadDone)->mProperties.getValueForKey("success")->asString(), "1");
    // Progress travels as text and is parsed back. It may repeat a value but never fall, and the
    // last report must be the full 1.
    float last = 0.0f;
    for (const auto& message : bus.messages)
        if (message.mID == Rururuvo::MID_ReportContentDownloadProgress) {
            const float progress = std::strtof(message.mProperties.getValueForKey("downloadProgress")->asString().c_str(), nullptr);
            EXPECT_GE(progress, last);
            last = progress;
        }
    EXPECT_FLOAT_EQ(last, 1.0f);

    EXPECT_TRUE(fs::exists(mStore + "/Zolt/Content/Data/new.txt"));
    EXPECT_FALSE(fs::exists(mStore + "/Zolt/Content/Textures/retired.png")) << "description applied";
    // The description must be gone under its name in the archive and also under the name that
    // carries the asset's name.
    EXPECT_FALSE(fs::exists(mStore + "/Zolt/archive_desc.xml"));
    EXPECT_FALSE(fs::exists(mStore + "/Zolt/archive_desc-Pack.xml")) << "description deleted";
    EXPECT_TRUE(flow->assetManager()->assetNamed("Pack")->isInstalled);
    EXPECT_TRUE(fs::exists(mStore + "/Zolt/localZoltCatalog.plist"));
    EXPECT_FALSE(flow->isDownloadAvailable());
    EXPECT_EQ(row("ZoltDownloadWasInterrupted"), 0);
    EXPECT_EQ(row("DateOfNextZoltCheck"), kNow + 86400);
}

TEST_F(ContentUpdateFlowTest, FailedDownloadReportsFailureRemovesThePartAndIsRetriedByTheNextRun)
{
    // Ten bytes past the limit, so the download goes through the alert and its end is reported on
    // the bus.
    const std::string bytes(ContentUpdateFlow::kSilentDownloadBytes + 10, 'x');
    serveCatalog(assetJson("Pack", "pack.bin", bytes.size(), XKVAssetsTest::sha256Of(bytes)));
    serveFile("Pack", "<html>gone</html>", 404);
    // Neither 0 nor a future date: the check is still due, and the 0 expected later can only come
    // from the failure having written it.
    setRow("DateOfNextZoltCheck", 5);
    start();
    flow->checkForContentUpdate();
    ASSERT_TRUE(catalogAnswered());
    flow->presentDownloadAlert();
    alerts.answer(1);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return bus.count(Rururuvo::MID_ReportContentDownloadDone) > 0; }, 20.0));

    EXPECT_EQ(bus.last(Rururuvo::MID_ReportContentDownloadDone)->mProperties.getValueForKey("success")->asString(), "0");
    EXPECT_FALSE(fs::exists(mStore + "/Zolt/pack.bin"));
    // A date of 0 and the interrupted flag each make the next run ask again without waiting a day.
    EXPECT_EQ(row("DateOfNextZoltCheck"), 0);
    EXPECT_EQ(row("ZoltDownloadWasInterrupted"), 1);
    EXPECT_FALSE(flow->assetManager()->assetNamed("Pack")->isInstalled);
    EXPECT_TRUE(flow->isDownloadAvailable()) << "the alert may be shown again";

    // The next start asks at once and fetches what is still not installed.
    flow.reset();
    clearRequests();
    // The file is now served properly, but it is still past the silent limit. The new run
    // therefore ends in another offer, and the test stops there.
    serveFile("Pack", bytes);
    start();
    flow->checkForContentUpdate();
    ASSERT_TRUE(catalogAnswered());
    EXPECT_EQ(catalogRequests(), 1);
    EXPECT_TRUE(flow->isDownloadAvailable());
}

TEST_F(ContentUpdateFlowTest, SizeCheckOnlyLooksAtCatalogAssetsInTheContentRoot)
{
    start();
    // Records for two names are put straight into the local catalog with a size of 4 bytes, so no
    // server answer is needed. A file of 4 bytes passes the check, and one of 5 fails and is
    // removed.
    for (const char* name : {"demo.bin", "link.bin"}) {
        XKVAsset asset;
        asset.assetName = name;
        asset.fileSizeCompressed = 4;
        flow->assetManager()->currentLocalAssetCatalog()[name] = asset;
    }
    // "keep" has 4 bytes, the very size recorded for link.bin. If the link were followed the check
    // would pass, so the expected 0 shows that it is not.
    std::ofstream(mStore + "/outside") << "keep";
    fs::create_symlink(mStore + "/outside", mStore + "/Zolt/link.bin");
    struct Case {
        const char* name;
        // For names that lead out of the folder nothing may be written either, so those cases
        // leave this empty.
        std::string contents;  // empty: no file written
        int passed;
        bool fileStays;
    };
    const Case cases[] = {
        {"demo.bin", "1234", 1, true},
        {"demo.bin", "12345", 0, false},
        {"../outside", "", 0, true},
        {"/etc/passwd", "", 0, true},
        // Files of the content root that no catalog record names.
        {"localZoltCatalog.plist", "<plist/>", 0, true},
        {"Demo.zip", "PK", 0, true},
        // A link is never read nor removed, whatever it leads to.
        {"link.bin", "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mStore + "/Zolt/" + c.name;
        if (!c.contents.empty())
            std::ofstream(path) << c.contents;
        flow->checkFileSizeWithZolt(c.name);
        ASSERT_NE(bus.last(Rururuvo::MID_ReportDownloadSizeChecked), nullptr);
        EXPECT_EQ(bus.last(Rururuvo::MID_ReportDownloadSizeChecked)->mProperties.getValueForKey("sizeCheckPassed")->asString(),
                  std::to_string(c.passed));
        // The cases without contents wrote nothing at this path. The link and its target are
        // checked once after the loop.
        if (!c.contents.empty()) {
            EXPECT_EQ(fs::exists(path), c.fileStays);
        }
    }
    EXPECT_TRUE(fs::is_symlink(mStore + "/Zolt/link.bin"));
    EXPECT_TRUE(fs::exists(mStore + "/outside"));
}

// The first network check of a configured service answers later: a check
// for updates asked before that answer is owed, and asked once it comes.
TEST_F(ContentUpdateFlowTest, ACheckBeforeTheFirstNetworkAnswerIsAskedWhenItComes)
{
    // Without the source the address is really tested, and the answer arrives later through the
    // main thread.
    EasyReachability::setFlagsSource(nullptr);
    serveCatalog(assetJson("Big", "big.bin", 2000000, std::string(64, 'a')));
    start();
    EXPECT_EQ(flow->reachabilityStatus(), 0) << "not known yet";
    flow->checkForContentUpdate();
    EXPECT_EQ(catalogRequests(), 0);
    // catalogAnswered would return at once here, since no query is active while the check is still
    // owed. Waiting for the offer covers both the network answer and the catalog request that
    // follows it.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return flow->isDownloadAvailable(); }, 10.0));
    EXPECT_EQ(flow->reachabilityStatus(), 1);
    EXPECT_EQ(catalogRequests(), 1);
}

// A network test that finds the network gone tells the host (which hides
// its banners); a reachable one, or none made for want of an address, does not.
TEST_F(ContentUpdateFlowTest, ANetworkFoundGoneIsReportedToTheHost)
{
    struct Case {
        const char* name;
        uint32_t flags;
        bool address;
        int lost;
    };
    const Case cases[] = {
        {"reachable", EasyReachability::kFlagReachable, true, 0},
        {"gone", 0, true, 1},
        {"no service address", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied out of the case so that the lambda, which is kept by the reachability code, holds
        // its own value.
        const uint32_t flags = c.flags;
        EasyReachability::setFlagsSource([flags](const std::string&) { return flags; });
        if (!c.address)
            ServiceSettings::set("assets_url", "");
        int lost = 0;
        // start() is not used because the handler has to be in place before the first network test
        // runs.
        flow = std::make_unique<ContentUpdateFlow>(&alerts);
        flow->setNetworkLostHandler([&lost] { ++lost; });
        flow->prepareContentFolder();
        flow->clearInitialReachabilityChecked();
        flow->reachabilityStatusChanged();
        // The network service's answer, or a later change, as it notifies them.
        Torvane::NotificationCenter::post(Torvane::ReachabilityService::kChangedNotification);
        // The network was tested directly and then through the notification, yet a lost network
        // must be reported once, not twice.
        EXPECT_EQ(lost, c.lost);
        flow.reset();
        // Drops the state of this case's network test before the next case brings other flags.
        EasyReachability::sharedReachability().reset();
        ServiceSettings::set("assets_url", server.url("/zolt"));
    }
}

// Whatever breaks an accepted download, the game hears one unsuccessful
// completion, the partial file goes, and the next start asks again at once.
TEST_F(ContentUpdateFlowTest, BrokenOrCancelledDownloadEndsTheBatchUnsuccessfully)
{
    const std::string bytes(ContentUpdateFlow::kSilentDownloadBytes + 10, 'x');
    // The first entry is harmless by itself. Its absence at the end shows that one bad path makes
    // the whole archive be refused, not just that entry.
    const std::string hostile = XKVAssetsTest::makeZip({{"Content/ok.txt", std::string(2000, 'o')},
                                                        {"../../canary", "overwritten"}});
    enum class Kind { Cut, Stall, Untrusted, Hostile, Cancel };
    struct Case {
        const char* name;
        Kind kind;
        bool cancelled;
    };
    const Case cases[] = {
        {"cut body", Kind::Cut, false},
        {"time-out", Kind::Stall, false},
        {"refused certificate", Kind::Untrusted, false},
        {"hostile archive", Kind::Hostile, false},
        {"cancel", Kind::Cancel, true},
    };
    std::ofstream(mStore + "/canary") << "intact";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.messages.clear();
        // Declared outside the if so that the second server lives until the end of the iteration,
        // past the download that uses it.
        std::unique_ptr<LocalHttpServer> secure;
        LocalHttpServer* service = &server;
        if (c.kind == Kind::Untrusted) {
            secure = std::make_unique<LocalHttpServer>(true);
            service = secure.get();
            ServiceSettings::set("assets_url", secure->url("/zolt"));
            // The catalog must still arrive over TLS, so the server's certificate is accepted for
            // now. The setting is emptied again just before the file is fetched.
            ServiceSettings::set("tls_ca_file", secure->caFile());
        }
        // Past the silent limit: offered, asked and accepted.
        const bool archive = c.kind == Kind::Hostile;
        const std::string& body = archive ? hostile : bytes;
        const std::string name = archive ? "pack.zip" : "pack.bin";
        // The hostile archive is far below the silent limit, so a filler lifts the total to the
        // limit plus 1. The other bodies are already past it and get no filler.
        const std::string filler(archive ? ContentUpdateFlow::kSilentDownloadBytes + 1 - body.size() : 0, 'f');
        std::string catalog = assetJson("Pack", name, body.size(), XKVAssetsTest::sha256Of(body), archive);
        if (!filler.empty())
            catalog += "," + assetJson("Filler", "filler.bin", filler.size(), XKVAssetsTest::sha256Of(filler));
        LocalHttpServer::Reply catalogReply;
        catalogReply.body = R"({"result": {"data": [)" + catalog + "]}}";
        catalogReply.contentType = "application/json";
        service->setReply(kCatalogPath, catalogReply);
        LocalHttpServer::Reply file;
        file.body = body;
        file.contentType = "application/octet-stream";
        if (c.kind == Kind::Cut)
            file.cutAfter = 1000;
        if (c.kind == Kind::Stall || c.kind == Kind::Cancel) {
            // Held: only the idle time-out or the cancel ends it.
            file.stallAfter = 1000;
            file.stallMilliseconds = LocalHttpServer::kHeldMilliseconds;
        }
        // Short only where the idle time-out is what is under test: a loaded
        // machine can leave any transfer silent for a while.
        EasyURLCopy::sharedCopier().setIdleTimeoutMilliseconds(
            c.kind == Kind::Stall ? 1000 : EasyURLConnection::kIdleTimeoutMilliseconds);
        service->setReply(kDownloadPath + "Pack", file);
        LocalHttpServer::Reply fillerReply;
        fillerReply.body = filler;
        service->setReply(kDownloadPath + "Filler", fillerReply);
        // Both rows get values that the outcome must change or keep: a failure turns 5 into 0, a
        // cancellation leaves it at 5, and the flag must go from 0 to 1 in either case.
        setRow("DateOfNextZoltCheck", 5);
        setRow("ZoltDownloadWasInterrupted", 0);

        // The reason for a failed download is visible in the error output alone, so it is captured
        // from before the start until the completion message.
        testing::internal::CaptureStderr();
        start();
        flow->checkForContentUpdate();
        ASSERT_TRUE(catalogAnswered());
        ASSERT_TRUE(flow->isDownloadAvailable());
        // From here on the server's certificate is no longer accepted, so the refusal hits the
        // download and not the catalog request before it.
        if (c.kind == Kind::Untrusted)
            ServiceSettings::set("tls_ca_file", "");
        flow->presentDownloadAlert();
        alerts.answer(1);
        if (c.kind == Kind::Cancel) {
            // The cancel must meet a running transfer, so the test first waits until one is under
            // way. The held reply keeps it from finishing in between.
            ASSERT_TRUE(pumpMainThreadUntil([&] { return flow->hasDownloadsUnderWay(); }, 10.0));
            flow->stopAllDownloads();
        }
        // The result is kept and asserted two lines later, because a fatal assertion here would
        // leave the function with the error output still captured.
        const bool done =
            pumpMainThreadUntil([&] { return bus.count(Rururuvo::MID_ReportContentDownloadDone) > 0; }, 20.0);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(done);

        EXPECT_EQ(bus.last(Rururuvo::MID_ReportContentDownloadDone)->mProperties.getValueForKey("success")->asString(),
                  "0");
        // A failure names the asset and why; a cancellation is no error.
        const size_t failure = log.find("Error downloading asset Pack (" + name + "): ");
        // Both sides must agree: the error line is missing exactly when the case was a
        // cancellation.
        EXPECT_EQ(failure == std::string::npos, c.cancelled) << log;
        EXPECT_EQ(log.find("no reason given"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(mStore + "/Zolt/" + name)) << "partial file removed";
        // A failure makes the next check due at once through the date. After a cancellation the
        // date is untouched and the interrupted flag alone does it.
        EXPECT_EQ(row("DateOfNextZoltCheck"), c.cancelled ? 5 : 0);
        EXPECT_EQ(row("ZoltDownloadWasInterrupted"), 1);
        EXPECT_FALSE(flow->assetManager()->assetNamed("Pack")->isInstalled);
        EXPECT_FALSE(fs::exists(mStore + "/Zolt/Content/ok.txt")) << "nothing of a refused archive is kept";

        flow.reset();
        EasyURLCopy::sharedCopier().cancelAllPendingDownloads();
        // The address may still name the secure server, which is destroyed when this iteration
        // ends.
        ServiceSettings::set("assets_url", server.url("/zolt"));
        ServiceSettings::set("tls_ca_file", "");
        fs::remove_all(mStore + "/Zolt");
    }
    std::ifstream canary(mStore + "/canary");
    // The file was written once before the loop, so this covers all the cases.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(canary), {}), "intact");
}

// The host's lifecycle drives the queue: in the background the running
// download finishes but the next waits; quitting during a download marks it
// interrupted, and a new host asks at once and fetches just what is missing.
TEST_F(ContentUpdateFlowTest, LifecyclePausesTheQueueAndAQuitLeavesTheRestForTheNextHost)
{
    HostTestSupport::CountingSurface surface;
    // The loop's clock always returns 0.
    Rururuvo::FrameLoop loop(surface, [] { return 0.0; });
    Rururuvo::HostLifecycle lifecycle(loop);
    // Together 6000 bytes, below the silent limit, so the three files are fetched one after
    // another without an alert.
    const std::string first(1000, 'a');
    const std::string second(2000, 'b');
    const std::string third(3000, 'c');
    serveCatalog(assetJson("A", "a.bin", first.size(), XKVAssetsTest::sha256Of(first)) + "," +
                 assetJson("B", "b.bin", second.size(), XKVAssetsTest::sha256Of(second)) + "," +
                 assetJson("C", "c.bin", third.size(), XKVAssetsTest::sha256Of(third)));
    // A is held half-way until the host is in the background, C until the quit.
    LocalHttpServer::Reply slow;
    slow.body = first;
    slow.contentType = "application/octet-stream";
    // The reply stops after 100 bytes and goes on when release is called for its path. That lets
    // the test decide when A finishes, independent of timing.
    slow.stallAfter = 100;
    slow.stallMilliseconds = LocalHttpServer::kHeldMilliseconds;
    server.setReply(kDownloadPath + "A", slow);
    serveFile("B", second);
    // The copy keeps the stall settings, so C stops after 100 of its 3000 bytes as well.
    LocalHttpServer::Reply stuck = slow;
    stuck.body = third;
    server.setReply(kDownloadPath + "C", stuck);
    // Counts over the server's whole history, which clearRequests does not shorten. The final
    // numbers therefore include the downloads made before the quit.
    auto fetched = [&](const std::string& asset) {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.path == kDownloadPath + asset;
        return n;
    };
    // Reads flow at the time of the call, so it also works with the flow that replaces the first
    // one. An asset missing from the catalog counts as not installed.
    auto installed = [&](const char* asset) {
        const XKVAsset* entry = flow->assetManager()->assetNamed(asset);
        return entry && entry->isInstalled;
    };

    start();
    lifecycle.setContentUpdateFlow(flow.get());
    flow->checkForContentUpdate();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return flow->hasDownloadsUnderWay(); }, 10.0));
    lifecycle.enterBackground();
    EXPECT_EQ(row("ZoltDownloadWasInterrupted"), 1) << "a download had begun";
    EXPECT_TRUE(fs::exists(mStore + "/Zolt/localZoltCatalog.plist"));
    server.release(kDownloadPath + "A");
    ASSERT_TRUE(pumpMainThreadUntil([&] { return installed("A"); }, 10.0));
    // Half a second of pumping gives a queue that was not held the chance to request B, which the
    // next line would then count.
    pumpMainThreadUntil([] { return false; }, 0.5);
    EXPECT_EQ(fetched("B"), 0) << "held while in the background";

    lifecycle.enterForeground();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return installed("B") && fetched("C") == 1; }, 10.0));
    // A request seen by the server does not yet mean that the flow reports a running download, so
    // the test waits for that too before it quits.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return flow->hasDownloadsUnderWay(); }, 10.0));
    // Entering the background has already set the flag. It is cleared here so that the 1 below
    // must come from terminate.
    setRow("ZoltDownloadWasInterrupted", 0);
    lifecycle.terminate();
    EXPECT_EQ(row("ZoltDownloadWasInterrupted"), 1);
    flow.reset();
    EasyURLCopy::sharedCopier().cancelAllPendingDownloads();
    EXPECT_FALSE(fs::exists(mStore + "/Zolt/c.bin")) << "partial file removed";

    // A day has not passed, yet the new host asks, and fetches C alone.
    serveFile("C", third);
    clearRequests();
    start();
    flow->checkForContentUpdate();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return installed("C"); }, 10.0));
    EXPECT_EQ(catalogRequests(), 1);
    EXPECT_EQ(fetched("A"), 1);
    EXPECT_EQ(fetched("B"), 1);
    // One cut-off attempt and one complete one. A and B stay at 1 because the new flow knows from
    // the folder's stored catalog that they are installed.
    EXPECT_EQ(fetched("C"), 2);
    EXPECT_TRUE(installed("A") && installed("B"));
    // The full 3000 bytes show that the second attempt left a complete file, not the 100 bytes at
    // which the first one stopped.
    EXPECT_EQ(fs::file_size(mStore + "/Zolt/c.bin"), third.size());
}

} // namespace
