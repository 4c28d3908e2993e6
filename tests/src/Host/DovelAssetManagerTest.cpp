/*
 * Drives the demo's asset manager through the messages the game sends and checks what comes back
 * on the bus, on disk and at a local HTTP server. A test sets up the server's catalog and files,
 * sends the prepare message, then a check, download or stop, and pumps the main thread until a
 * condition holds, because network results arrive while it is pumped. Preparing has to come first,
 * as it creates the managers. Other tests cover folders that lead out of the user store, the host
 * lifecycle and the return to the pack chooser.
 */
#include "ContentManagersTestSupport.h"
#include "HostTestSupport.h"

#include "Host/FrameLoop.h"
#include "Host/HostLifecycle.h"

#include "Host/HostMessageIds.h"
#include "Game/GameSettings.h"
#include "Utilities/Logger.h"

#include <functional>
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"

using Rururuvo::DovelAssetManager;
using TestSupport::pumpMainThreadUntil;
namespace fs = std::filesystem;

namespace {

const std::string kApp = DovelAssetManager::kAppName;

class DovelAssetManagerTest : public HostTest::ContentManagersTest {
protected:
    // The demo's final name. While it downloads the file is called dovel_demo.zip, and it is
    // renamed to this when complete.
    std::string demoPath() const { return zolt(DovelAssetManager::kDemoFileName); }

    void serveFixture()
    {
        serveCatalog(kApp, catalogReply("demo"));
        serveFile(kApp, DovelAssetManager::kAssetName, fixture("demo", "dovel_demo.zip"));
    }

    // The content folder prepared and the demo's catalog known, as after the
    // hub's first existence check.
    void prepareWithCatalog()
    {
        // The check is sent for its side effect: it makes the manager ask for the catalog. The
        // wait ends once the demo's entry can be looked up. A failed ASSERT here leaves only this
        // helper, not the calling test.
        send(Rururuvo::MID_PrepareContentFolder);
        send(Rururuvo::MID_CheckDovelDemoDownloaded);
        ASSERT_TRUE(pumpMainThreadUntil([&] { return dovel->assetManager()->assetNamed(DovelAssetManager::kAssetName); }));
    }

    // The demo listed, its download held after a few bytes for as long as
    // the test runs, the manager prepared with the catalog.
    void serveStalledDemo()
    {
        serveCatalog(kApp, catalogReply("demo"));
        LocalHttpServer::Reply slow;
        slow.body = fixture("demo", "dovel_demo.zip");
        // Ten bytes are enough for the transfer to start and the partial file to appear; the hold
        // then keeps the download under way while the test acts.
        slow.stallAfter = 10;
        slow.stallMilliseconds = LocalHttpServer::kHeldMilliseconds;
        slow.contentType = "application/octet-stream";
        server.setReply(downloadPath(kApp) + DovelAssetManager::kAssetName, slow);
        prepareWithCatalog();
    }

    // Waits until no download is left and the partial file is gone.
    bool stoppedAndRemoved()
    {
        // Asks for both, so neither an emptied queue with a file left behind nor a removed file
        // with a download still queued passes.
        return pumpMainThreadUntil([&] {
            return dovel->assetManager()->pendingDownloads() == 0 && !fs::exists(zolt("dovel_demo.zip"));
        });
    }

    // Returns the progress values in the order they were sent since the messages were last
    // cleared. Text that is no number reads as 0.
    std::vector<float> progressReports() const
    {
        std::vector<float> reports;
        for (const auto& message : bus.messages)
            if (message.mID == Rururuvo::MID_ReportDovelDemoProgress)
                reports.push_back(std::strtof(text(&message, "downloadProgress").c_str(), nullptr));
        return reports;
    }
};

TEST_F(DovelAssetManagerTest, ExistenceCheckAnswersFromTheFileTheNetworkAndTheServicesVersion)
{
    struct Case {
        const char* name;
        bool demoOnDisk;
        bool reachable;
        const char* serviceVersion; // what the service lists; the local entry is version 1, installed
        int exists;
        bool demoKept;
        int catalogRequests;
    };
    // In the third row the local entry is version 1 and the service lists 2, so the complete file
    // counts as outdated: it is removed and reported as 0. Offline, the file on disk alone decides
    // and no catalog is requested.
    const Case cases[] = {
        {"present, offline", true, false, "1", 1, true, 0},
        {"present, current on the service", true, true, "1", 1, true, 1},
        {"present, newer on the service", true, true, "2", 0, false, 1},
        {"missing, online", false, true, "1", 0, false, 1},
        {"missing, offline", false, false, "1", 0, false, 0},
    };
    const std::string demo = fixture("demo", "dovel_demo.zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(zolt());
        serveCatalog(kApp, catalogJson(assetJson(DovelAssetManager::kAssetName, c.serviceVersion, "dovel_demo.zip",
                                                 demo, false)));
        setReachable(c.reachable);
        flow->reachabilityStatusChanged();
        send(Rururuvo::MID_PrepareContentFolder);
        XKVAsset local;
        local.assetName = DovelAssetManager::kAssetName;
        local.assetFileName = "dovel_demo.zip";
        local.assetVersion = "1";
        local.isInstalled = true;
        // Written only after the prepare message, which creates the manager holding this catalog.
        // The entry claims an installed demo in every row, even where no file is on disk, so the
        // file itself has to be looked at.
        dovel->assetManager()->currentLocalAssetCatalog()[local.assetName] = local;
        if (c.demoOnDisk)
            std::ofstream(demoPath()) << demo;
        std::ofstream(zolt(DovelAssetManager::kOldDemoFileName)) << "old";
        // The server's counter runs on across the rows, so each row compares with its own starting
        // point.
        const int requestsBefore = requestsTo(catalogPath(kApp));
        bus.messages.clear();

        send(Rururuvo::MID_CheckDovelDemoDownloaded);
        ASSERT_TRUE(pumpMainThreadUntil([&] { return bus.count(Rururuvo::MID_ReportDovelDemoAvailable) > 0; }));
        // A catalog asked in the background lands before the next case.
        pumpMainThreadUntil([&] { return requestsTo(catalogPath(kApp)) - requestsBefore == c.catalogRequests; });
        // The condition never holds, so this pumps for the full 0.2 seconds. A second report or an
        // unwanted download has that time to arrive and break the counts below.
        pumpMainThreadUntil([] { return false; }, 0.2);

        EXPECT_EQ(bus.count(Rururuvo::MID_ReportDovelDemoAvailable), 1);
        EXPECT_EQ(text(bus.last(Rururuvo::MID_ReportDovelDemoAvailable), "exists"), std::to_string(c.exists));
        EXPECT_EQ(fs::exists(demoPath()), c.demoKept);
        // The old file stays in the rows that begin with a demo, also where the newer version then
        // removes that demo, and goes in the two that begin without one.
        EXPECT_EQ(fs::exists(zolt(DovelAssetManager::kOldDemoFileName)), c.demoOnDisk)
            << "an incomplete demo takes the old file name with it";
        EXPECT_EQ(requestsTo(catalogPath(kApp)) - requestsBefore, c.catalogRequests);
        EXPECT_EQ(requestsStartingWith(downloadPath(kApp)), 0) << "only the game's request downloads";
    }
}

TEST_F(DovelAssetManagerTest, AContentFolderThatCannotBePreparedLeavesBothManagersUncreated)
{
    const int savedSeverity = Torvane::Logger::mMinimalSeverityToLog;
    // Keeps the lines below fatal out of the test output; the old level is put back at the end.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    // Beside the user folder, not in it.
    const std::string elsewhere = mStore + "-elsewhere";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        // Through the link every download would land in a folder never chosen.
        {"Zolt is a link to a folder elsewhere",
         [&] {
             // The folder stays for the rows after this one; create_directory accepts one that
             // exists, and the last row, which makes none, still needs it for the is_empty check.
             fs::create_directory(elsewhere);
             fs::create_directory_symlink(elsewhere, zolt());
         }},
        // Downloads unpack below Content: a link there carries them out as well.
        {"Zolt/Content is a link to a folder elsewhere",
         [&] {
             fs::create_directory(elsewhere);
             fs::create_directory(zolt());
             fs::create_directory_symlink(elsewhere, zolt("Content"));
         }},
        {"Zolt is a link to a link that leads elsewhere",
         [&] {
             fs::create_directory(elsewhere);
             // The outer link is made before its target exists, which a symlink allows. The chain
             // is Zolt to hop to elsewhere, so looking at the first step alone would find a path
             // inside the store.
             fs::create_directory_symlink(mStore + "/hop", zolt());
             fs::create_directory_symlink(elsewhere, mStore + "/hop");
         }},
        {"Zolt is a relative link climbing out of the store",
         [&] {
             fs::create_directory(elsewhere);
             // A relative link is resolved from the folder that holds it: in a store /tmp/s the
             // text ../s-elsewhere leads to /tmp/s-elsewhere.
             fs::create_directory_symlink("../" + fs::path(elsewhere).filename().string(), zolt());
         }},
        // Nothing can be removed or made below a plain file.
        {"the store lies below a plain file",
         [&] {
             std::ofstream(mStore + "/plain") << "x";
             Rururuvo::GameSettings::UserStoreBasePath = mStore + "/plain";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        send(Rururuvo::MID_PrepareContentFolder);
        EXPECT_FALSE(dovel->isCreated());
        EXPECT_FALSE(reward->isCreated());
        EXPECT_EQ(flow->assetManager(), nullptr);
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing was written through the link";
        Rururuvo::GameSettings::UserStoreBasePath = mStore;
        // remove_all deletes a link itself and does not follow it, so elsewhere survives for the
        // next row.
        for (const char* name : {"/Zolt", "/hop", "/plain"})
            fs::remove_all(mStore + name);
    }
    Torvane::Logger::mMinimalSeverityToLog = savedSeverity;
    fs::remove_all(elsewhere);
}

// Each manager is also started on its own (the reward content without the
// content update, say), so each passes its folder through the gate itself.
TEST_F(DovelAssetManagerTest, AManagerStartedOnAFolderLeadingOutsideTheUserFolderStaysUncreated)
{
    const int savedSeverity = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    const std::string elsewhere = mStore + "-elsewhere";
    struct Manager {
        const char* name;
        std::function<bool()> startCreated; // starts it on the Zolt folder; whether it was created
    };
    const Manager managers[] = {
        {"demo", [&] {
             dovel->initWithZoltPath(zolt());
             return dovel->isCreated();
         }},
        {"reward", [&] {
             reward->initWithZoltPath(zolt());
             return reward->isCreated();
         }},
    };
    struct Shape {
        const char* name;
        std::function<void()> make;
        bool allowed;
    };
    // A link is judged by where it leads: one that stays inside the store is accepted, one that
    // leads out is refused even while its target does not exist.
    const Shape shapes[] = {
        {"a link elsewhere", [&] { fs::create_directory_symlink(elsewhere, zolt()); }, false},
        {"a dangling link", [&] { fs::create_directory_symlink(elsewhere + "/later", zolt()); }, false},
        {"a link inside the store",
         [&] {
             fs::create_directory(mStore + "/inside");
             fs::create_directory_symlink(mStore + "/inside", zolt());
         },
         true},
        {"a file where the folder belongs", [&] { std::ofstream(zolt()) << "x"; }, false},
    };
    for (const Manager& m : managers)
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(m.name) + ", " + shape.name);
            fs::create_directory(elsewhere);
            shape.make();
            testing::internal::CaptureStderr();
            EXPECT_EQ(m.startCreated(), shape.allowed);
            const std::string log = testing::internal::GetCapturedStderr();
            // An error must be logged exactly when the start is refused; silence on a refusal
            // fails as much as an error on success.
            EXPECT_EQ(log.find("ERROR") != std::string::npos, !shape.allowed) << log;
            EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing was written outside";
            fs::remove_all(elsewhere);
            fs::remove_all(zolt());
            fs::remove_all(mStore + "/inside");
        }
    Torvane::Logger::mMinimalSeverityToLog = savedSeverity;
}

TEST_F(DovelAssetManagerTest, DownloadReportsTheDemosBytesBelowOneUntilTheFileIsInPlace)
{
    serveFixture();
    send(Rururuvo::MID_PrepareContentFolder);
    send(Rururuvo::MID_DownloadDovelDemo);
    EXPECT_EQ(requestsStartingWith(downloadPath(kApp)), 0) << "no catalog yet: nothing to download";
    prepareWithCatalog();
    pumpMainThreadUntil([] { return false; }, 0.2);
    EXPECT_EQ(requestsStartingWith(downloadPath(kApp)), 0) << "no download before the game asks";

    bool demoInPlaceAtOne = false;
    // Looks at the disk at the moment the report arrives. If progress 1 came before the rename,
    // the flag would stay false and the wait below would time out.
    bus.answers[Rururuvo::MID_ReportDovelDemoProgress] = [&](const Torvane::Message& message) {
        if (text(&message, "downloadProgress") == "1")
            demoInPlaceAtOne = fs::exists(demoPath());
    };
    send(Rururuvo::MID_DownloadDovelDemo);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return demoInPlaceAtOne; }));

    const std::vector<float> reports = progressReports();
    ASSERT_FALSE(reports.empty());
    // Written as i + 1 to skip the last report, which must be 1, without subtracting from an
    // unsigned size.
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_LT(reports[i], 1.0f) << i;
        EXPECT_GE(reports[i], 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(reports.back(), 1.0f);
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportDovelDemoFailed), 0);
    std::ifstream in(demoPath(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), fixture("demo", "dovel_demo.zip"));
    EXPECT_FALSE(fs::exists(zolt("dovel_demo.zip"))) << "renamed, not copied";
    EXPECT_EQ(dovel->numBytesForDownload(), 0u);

    // The next run finds it complete and current.
    send(Rururuvo::MID_PrepareContentFolder);
    EXPECT_TRUE(dovel->assetManager()->assetNamed(DovelAssetManager::kAssetName)->isInstalled) << "catalog saved";
    // Leaves only the messages of the check that follows, so the counts are its own.
    bus.messages.clear();
    send(Rururuvo::MID_CheckDovelDemoDownloaded);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return bus.count(Rururuvo::MID_ReportDovelDemoAvailable) > 0; }));
    EXPECT_EQ(bus.count(Rururuvo::MID_CheckDovelDemoVersion), 1);
    EXPECT_EQ(text(bus.last(Rururuvo::MID_ReportDovelDemoVersion), "isLatestVersion"), "1");
    EXPECT_EQ(text(bus.last(Rururuvo::MID_ReportDovelDemoAvailable), "exists"), "1");
}

TEST_F(DovelAssetManagerTest, FailedDownloadReportsFailureAndLeavesNoPart)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        size_t cutAfter;
    };
    const std::string demo = fixture("demo", "dovel_demo.zip");
    // The last row has the right length but the wrong content, so comparing sizes alone would let
    // it through.
    const Case cases[] = {
        {"404", 404, "<html>gone</html>", std::string::npos},
        {"cut body", 200, demo, demo.size() / 2},
        {"other bytes", 200, std::string(demo.size(), 'x'), std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(zolt());
        serveCatalog(kApp, catalogReply("demo"));
        LocalHttpServer::Reply reply;
        reply.status = c.status;
        reply.body = c.body;
        reply.cutAfter = c.cutAfter;
        reply.contentType = "application/octet-stream";
        server.setReply(downloadPath(kApp) + DovelAssetManager::kAssetName, reply);
        prepareWithCatalog();
        // The check inside prepareWithCatalog sends messages of its own; those must not count.
        bus.messages.clear();

        send(Rururuvo::MID_DownloadDovelDemo);
        ASSERT_TRUE(pumpMainThreadUntil([&] { return bus.count(Rururuvo::MID_ReportDovelDemoFailed) > 0; }));
        pumpMainThreadUntil([] { return false; }, 0.2);

        EXPECT_EQ(bus.count(Rururuvo::MID_ReportDovelDemoFailed), 1);
        for (float progress : progressReports())
            EXPECT_LT(progress, 1.0f);
        EXPECT_FALSE(fs::exists(zolt("dovel_demo.zip"))) << "partial file removed";
        EXPECT_FALSE(fs::exists(demoPath()));
        EXPECT_EQ(dovel->numBytesForDownload(), 0u);
        EXPECT_FALSE(dovel->assetManager()->assetNamed(DovelAssetManager::kAssetName)->isInstalled);
    }
}

TEST_F(DovelAssetManagerTest, StopRemovesOnlyTheDownloadUnderWayAndPassesOn)
{
    serveStalledDemo();

    // Nothing under way: a file of that name is not the manager's to remove.
    std::ofstream(zolt("dovel_demo.zip")) << "kept";
    send(Rururuvo::MID_StopDovelDemoDownload);
    EXPECT_TRUE(fs::exists(zolt("dovel_demo.zip")));

    send(Rururuvo::MID_DownloadDovelDemo);
    // The stop has to meet a running download, so the request must have reached the server first.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return requestsStartingWith(downloadPath(kApp)) > 0; }));
    send(Rururuvo::MID_StopDovelDemoDownload);
    // The partial file has the same name as the one kept above; now that a download is under way
    // it is removed.
    EXPECT_TRUE(stoppedAndRemoved());
    pumpMainThreadUntil([] { return false; }, 0.3);
    EXPECT_FALSE(fs::exists(demoPath()));
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportDovelDemoFailed), 0) << "a cancel is no failure";
}

// The host's lifecycle drives the demo's queue as it drives the main one:
// minimised, a demo asked for waits; back, it comes; quitting stops it and
// leaves no partial file.
TEST_F(DovelAssetManagerTest, TheLifecycleHoldsAndStopsTheDemoDownload)
{
    serveStalledDemo();
    HostTestSupport::CountingSurface surface;
    // The loop never draws here, so a clock that stands still will do; it exists because the
    // lifecycle needs one.
    Rururuvo::FrameLoop loop(surface, [] { return 0.0; });
    Rururuvo::HostLifecycle lifecycle(loop);
    lifecycle.setDovelAssetManager(dovel.get());

    lifecycle.enterBackground();
    send(Rururuvo::MID_DownloadDovelDemo);
    pumpMainThreadUntil([] { return false; }, 0.3);
    EXPECT_EQ(requestsStartingWith(downloadPath(kApp)), 0) << "held while minimised";
    lifecycle.enterForeground();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return requestsStartingWith(downloadPath(kApp)) > 0; }));
    // Without this wait the removal after terminate could pass simply because no partial file had
    // been written yet.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return fs::exists(zolt("dovel_demo.zip")); }));

    lifecycle.terminate();
    EXPECT_TRUE(stoppedAndRemoved()) << "partial file removed";
    EXPECT_FALSE(fs::exists(demoPath()));
}

TEST_F(DovelAssetManagerTest, TransitionDoneReturnsToThePackChooserInsteadOfRunningTheDemo)
{
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_DovelDemo);
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_GameTransition);
    // Pushed screens wait for the commit and an update; after that both are on the stack, the
    // transition on top.
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    ASSERT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_DovelDemo, Rururuvo::ST_GameTransition}));

    send(Rururuvo::MID_AnnounceTransitionDone);
    Torvane::ScreenManager::update(0.0f);

    // Both earlier screens are gone, so the chooser is alone, and its property tells it where the
    // player came from.
    ASSERT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_WorldSelect});
    auto* chooser = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->properties.getValueForKey("ReturningFromDovelDemo")->asInt(), 1);
    Torvane::ScreenManager::reset();
}

} // namespace
