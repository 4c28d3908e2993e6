/*
 * Runs XKVAssetManager downloads against a local HTTP server and checks the notifications, the
 * requests sent and the files left in the home folder. Each test points the assets_url setting at
 * its server, registers replies, puts records straight into the manager's local catalog and queues
 * downloads tagged with an id. Notifications are expected on the main thread, so a test waits by
 * pumping that thread until the recorder has seen the end for an id, and only then checks. The
 * queue tests reuse the same fixture with replies held half-way, which fixes the order of events.
 */
#include "XKVDownloadTestSupport.h"

#include "XKVAssetManager.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <memory>

using Torvane::ServiceSettings;
using TestSupport::pumpMainThreadUntil;
using namespace XKVAssetsTest;

namespace {

// The doubled slash is part of the path that reaches the server for a base of /zolt, and requests
// are compared with this string exactly.
const std::string kPath = "/zolt//downloadasset/Main/Pack";

class XKVAssetDownloadTest : public DownloadTest {
protected:
    std::unique_ptr<XKVAssetManager> makeManager(const std::string& appName = "Main")
    {
        auto manager = std::make_unique<XKVAssetManager>(mHome, appName, "en", "hd", "1.0");
        // Set before a test can queue anything, because a download keeps the mode it was queued
        // with.
        manager->setNetworkReachabilityMode(0);
        return manager;
    }

    // A local record of one asset at version "1".
    static XKVAsset record(const std::string& name, const std::string& fileName, uint64_t size,
                           const std::string& digest = std::string())
    {
        XKVAsset asset;
        asset.assetName = name;
        asset.assetFileName = fileName;
        asset.assetVersion = "1";
        // Size 0 and an empty digest leave the matching check out: the Bare record below says 0,
        // receives 3 bytes and still succeeds.
        asset.fileSizeCompressed = size;
        asset.sha256 = digest;
        return asset;
    }

    static LocalHttpServer::Reply body(const std::string& bytes)
    {
        LocalHttpServer::Reply reply;
        reply.body = bytes;
        reply.contentType = "application/octet-stream";
        return reply;
    }

    // Shared by all managers of a test and looked up by the id in the user info, so ids must
    // differ within one test.
    DownloadRecorder recorder;
};

TEST_F(XKVAssetDownloadTest, ListedAssetArrivesWithItsNotificationsOnTheMainThread)
{
    LocalHttpServer server;
    ServiceSettings::set("assets_url", server.url("/zolt"));
    const std::string bytes(300000, 'z');
    server.setReply(kPath, body(bytes));
    LocalHttpServer::Reply unannounced = body("abc");
    // Without an announced length there is no total to work out a percentage from, so this
    // download must report no progress.
    unannounced.noLength = true;
    server.setReply("/zolt//downloadasset/Main/Bare", unannounced);

    auto manager = makeManager();
    manager->currentLocalAssetCatalog()["Pack"] = record("Pack", "pack.bin", bytes.size(), sha256Of(bytes));
    manager->currentLocalAssetCatalog()["Bare"] = record("Bare", "bare.bin", 0);
    // The space is deliberate: it has to show up as %20 in the request checked below.
    manager->setLocale("en GB");
    manager->downloadAssetNamed("Pack", userInfoWithId("pack"));
    // This overload names a version, which has to equal the record's "1"; the queue tests show
    // that another version queues nothing.
    manager->downloadAssetNamed("Bare", "1", userInfoWithId("bare"));
    ASSERT_TRUE(pumpMainThreadUntil([&] { return recorder.ended("pack") && recorder.ended("bare"); }));

    EXPECT_EQ(recorder.namesOf("pack"), (std::vector<std::string>{DownloadStartedNotification,
                                                                   DownloadProgressUpdateNotification,
                                                                   DownloadSucceededNotification}));
    // The last entry is the success, so the one before it is the final progress update, which must
    // have reached the full size.
    EXPECT_EQ(recorder.of("pack")[recorder.of("pack").size() - 2].percent, "1.000000");
    EXPECT_EQ(read("home/pack.bin"), bytes);
    EXPECT_EQ(recorder.namesOf("bare"),
              (std::vector<std::string>{DownloadStartedNotification, DownloadSucceededNotification}))
        << "no length, no progress";
    EXPECT_EQ(read("home/bare.bin"), "abc");
    for (const auto& seen : recorder.all)
        EXPECT_TRUE(seen.onMainThread) << seen.name;

    bool sawPack = false;
    // Two downloads ran side by side, so the order of the requests is not fixed and the one for
    // Pack is picked out by path.
    for (const auto& request : server.requests()) {
        if (request.path != kPath)
            continue;
        sawPack = true;
        // The target is compared as one string, so the order of the query parameters counts as
        // well as their values.
        EXPECT_EQ(request.target, kPath + "?language=en%20GB&deviceModel=iphone&assetQuality=hd&assetVersion=1"
                                          "&screenSize=0320x0480&api=2");
        EXPECT_EQ(request.header("User-Agent"), EasyURLCopy::kDefaultUserAgent);
        EXPECT_EQ(request.header("X-Application"), EasyURLCopy::kDefaultApplicationName);
    }
    // Guards the loop above, which would pass without checking anything if no request for Pack had
    // arrived.
    EXPECT_TRUE(sawPack);
    // The count may fall a little after the end notification, so it is waited for and not read
    // once.
    EXPECT_TRUE(pumpMainThreadUntil([&] { return manager->pendingDownloads() == 0; }));
}

// Each case spoils one transfer in its own way and must give one failure with the listed domain
// and code. The cases use separate names, files and ids, so they can run side by side without
// mixing their results.
TEST_F(XKVAssetDownloadTest, BrokenTransfersAndFailedChecksEndInOneFailure)
{
    LocalHttpServer server;
    LocalHttpServer secure(true);
    ServiceSettings::set("assets_url", server.url("/zolt"));
    const std::string bytes(5000, 'q');
    struct Case {
        std::string name;
        LocalHttpServer::Reply reply;
        uint64_t size;
        std::string digest;
        std::string domain;
        long code;
        // Whether the file is still on disk after the failure. Only the digest mismatch is
        // expected to remove it; broken or short transfers leave what they wrote.
        bool fileStays;
        // Run apart, under a short idle time-out: a loaded machine can leave
        // any transfer silent for a while.
        bool idle = false;
    };
    LocalHttpServer::Reply missing = body("<html>not here</html>");
    missing.status = 404;
    LocalHttpServer::Reply cut = body(bytes);
    // The connection ends after 100 of 5000 bytes, although the full length was announced.
    cut.cutAfter = 100;
    LocalHttpServer::Reply silent = body(bytes);
    silent.stallAfter = 10;
    // Only the idle time-out ends it before the waits below give up.
    silent.stallMilliseconds = LocalHttpServer::kHeldMilliseconds;
    // Far more than the catalog's size, with no length announced.
    LocalHttpServer::Reply oversized = body(std::string(8 * 1024 * 1024, 'o'));
    oversized.noLength = true;
    // The last two checks differ in order: "short" delivers 4000 of 5000 bytes and ends with 667,
    // while "forged" has the right size, passes that check and only then ends with 668 on its
    // digest.
    const std::vector<Case> cases = {
        {"missing", missing, 5000, "", "HTTPStatus", 404, true},
        {"cut", cut, 5000, "", "NSURLErrorDomain", -1, true},
        {"silent", silent, 5000, "", "NSURLErrorDomain", -1, true, true},
        {"short", body(bytes.substr(0, 4000)), 5000, "", "XKV_Zolt_Error", 667, true},
        {"oversized", oversized, 5000, "", "NSURLErrorDomain", -1, true},
        {"forged", body(bytes), 5000, std::string(64, 'b'), "XKV_Zolt_Error", 668, false},
    };
    auto manager = makeManager();
    // Room for all five cases of the first pass to run at once.
    manager->setMaxConcurrentDownloads(8);
    for (const bool idle : {false, true}) {
        // The copier is shared by all managers, so its limit is changed only between passes, after
        // the downloads of the pass before have ended.
        EasyURLCopy::sharedCopier().setIdleTimeoutMilliseconds(idle ? 1000 : EasyURLConnection::kIdleTimeoutMilliseconds);
        for (const Case& c : cases)
            if (c.idle == idle) {
                server.setReply("/zolt//downloadasset/Main/" + c.name, c.reply);
                manager->currentLocalAssetCatalog()[c.name] = record(c.name, c.name + ".bin", c.size, c.digest);
                manager->downloadAssetNamed(c.name, userInfoWithId(c.name));
            }
        for (const Case& c : cases)
            if (c.idle == idle) {
                SCOPED_TRACE(c.name);
                ASSERT_TRUE(pumpMainThreadUntil([&] { return recorder.ended(c.name); }));
                const auto seen = recorder.of(c.name);
                EXPECT_EQ(seen.back().name, DownloadFailedNotification);
                ASSERT_TRUE(seen.back().error);
                EXPECT_EQ(seen.back().error->domain, c.domain);
                EXPECT_EQ(seen.back().error->code, c.code);
                EXPECT_EQ(std::filesystem::exists(mHome + "/" + c.name + ".bin"), c.fileStays);
            }
    }
    // The body is 8 MiB and the record says 5000, so a file within 5000 bytes proves that the
    // transfer was broken off and not trimmed at the end.
    EXPECT_LE(std::filesystem::file_size(mHome + "/oversized.bin"), 5000u) << "the transfer stops at its size";
    const XKVError size = *recorder.of("short").back().error;
    EXPECT_EQ(size.userInfo.at("ExpectedFileSize"), "5000");
    EXPECT_EQ(size.userInfo.at("ActualFileSize"), "4000");
    const XKVError digest = *recorder.of("forged").back().error;
    EXPECT_EQ(digest.userInfo.at("ExpectedDigest"), std::string(64, 'b'));
    EXPECT_EQ(digest.userInfo.at("ActualDigest"), sha256Of(bytes));

    // A service whose certificate nobody vouches for is no service.
    secure.setReply(kPath, body(bytes));
    ServiceSettings::set("assets_url", secure.url("/zolt"));
    auto untrusting = makeManager();
    untrusting->currentLocalAssetCatalog()["Pack"] = record("Pack", "pack.bin", 5000);
    untrusting->downloadAssetNamed("Pack", userInfoWithId("tls"));
    ASSERT_TRUE(pumpMainThreadUntil([&] { return recorder.ended("tls"); }));
    // The TLS handshake comes before any response, so not even a started notification is sent.
    EXPECT_EQ(recorder.namesOf("tls"), std::vector<std::string>{DownloadFailedNotification});
    // The condition is never true, so this just runs the main thread for 0.2 s and lets a late
    // second ending show up before the count below.
    pumpMainThreadUntil([] { return false; }, 0.2);
    for (const Case& c : cases) {
        int ends = 0;
        for (const auto& seen : recorder.of(c.name))
            ends += seen.name == DownloadFailedNotification || seen.name == DownloadSucceededNotification ||
                    seen.name == DownloadCancelledNotification;
        EXPECT_EQ(ends, 1) << c.name;
    }
    for (const auto& seen : recorder.all)
        EXPECT_TRUE(seen.onMainThread) << seen.name;
}

} // namespace

namespace {

// The queue's rules, with downloads the server holds half-way as long as a
// test needs them under way.
class XKVAssetDownloadQueueTest : public XKVAssetDownloadTest {
protected:
    // Registers a body for one asset of one application. With a stall, 100 bytes go out first and
    // the rest waits, so the download has visibly started when it is held; bodies must therefore
    // be longer than 100 bytes for the hold to matter.
    void serve(LocalHttpServer& server, const std::string& app, const std::string& name, const std::string& bytes,
               int stallMilliseconds = 0)
    {
        LocalHttpServer::Reply reply = body(bytes);
        if (stallMilliseconds > 0) {
            reply.stallAfter = 100;
            reply.stallMilliseconds = stallMilliseconds;
        }
        server.setReply("/zolt//downloadasset/" + app + "/" + name, reply);
    }
    bool ended(const std::string& id) const { return recorder.ended(id); }
    // Looks for the start anywhere in the history, so it stays true after progress or an ending
    // has followed.
    bool started(const std::string& id) const
    {
        for (const auto& seen : recorder.of(id))
            if (seen.name == DownloadStartedNotification)
                return true;
        return false;
    }
};

// Manager A has one slot, with a1 running and a2 waiting behind it, while B runs b1. Stopping A
// must cancel a1, drop a2 and leave B alone.
TEST_F(XKVAssetDownloadQueueTest, StoppingOneManagerCancelsOnlyItsRunningDownloadOnce)
{
    LocalHttpServer server;
    ServiceSettings::set("assets_url", server.url("/zolt"));
    const std::string bytes(5000, 'd');
    // Held long enough that only the stop can end a1, whereas b1 below continues by itself after
    // 600 ms and can succeed.
    serve(server, "A", "a1", bytes, LocalHttpServer::kHeldMilliseconds);
    serve(server, "A", "a2", bytes);
    serve(server, "B", "b1", bytes, 600);
    std::filesystem::create_directories(mFolder + "/homeB");
    auto a = makeManager("A");
    auto b = std::make_unique<XKVAssetManager>(mFolder + "/homeB", "B", "en", "hd", "1.0");
    b->setNetworkReachabilityMode(0);
    a->setMaxConcurrentDownloads(1);
    for (const char* name : {"a1", "a2"})
        a->currentLocalAssetCatalog()[name] = record(name, std::string(name) + ".bin", bytes.size());
    b->currentLocalAssetCatalog()["b1"] = record("b1", "b1.bin", bytes.size());
    a->downloadAssetNamed("a1", userInfoWithId("a1"));
    a->downloadAssetNamed("a2", userInfoWithId("a2"));
    b->downloadAssetNamed("b1", userInfoWithId("b1"));
    ASSERT_TRUE(pumpMainThreadUntil([&] { return started("a1") && started("b1"); }));
    // One running and one queued download: the count covers both.
    EXPECT_EQ(a->pendingDownloads(), 2);

    a->stopAllDownloads();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return ended("a1") && ended("b1"); }));
    // Extra time for a second cancel notice, or for anything about a2, to arrive before the lists
    // are compared.
    pumpMainThreadUntil([] { return false; }, 0.3);
    // The 100 bytes sent before the hold account for the single progress update.
    EXPECT_EQ(recorder.namesOf("a1"), (std::vector<std::string>{DownloadStartedNotification,
                                                                 DownloadProgressUpdateNotification,
                                                                 DownloadCancelledNotification}));
    EXPECT_TRUE(recorder.of("a2").empty()) << "a queued download ends silently";
    EXPECT_EQ(recorder.of("b1").back().name, DownloadSucceededNotification);
    EXPECT_FALSE(std::filesystem::exists(mHome + "/a1.bin")) << "the partial file is removed";
    EXPECT_FALSE(std::filesystem::exists(mHome + "/a2.bin"));
    EXPECT_EQ(read("homeB/b1.bin"), bytes);
    EXPECT_TRUE(pumpMainThreadUntil([&] { return a->pendingDownloads() == 0; }));
    for (const auto& seen : recorder.all)
        EXPECT_TRUE(seen.onMainThread) << seen.name;
}

TEST_F(XKVAssetDownloadQueueTest, SuspendedQueueFinishesWhatRunsAndStartsNothingNew)
{
    LocalHttpServer server;
    ServiceSettings::set("assets_url", server.url("/zolt"));
    const std::string bytes(3000, 's');
    serve(server, "Main", "s1", bytes, LocalHttpServer::kHeldMilliseconds);
    serve(server, "Main", "s2", bytes);
    auto manager = makeManager();
    manager->setMaxConcurrentDownloads(1);
    for (const char* name : {"s1", "s2"})
        manager->currentLocalAssetCatalog()[name] = record(name, std::string(name) + ".bin", bytes.size());
    manager->downloadAssetNamed("s1", userInfoWithId("s1"));
    manager->downloadAssetNamed("s2", userInfoWithId("s2"));
    // The rule is copied when queued: a later change is not used.
    manager->setNetworkReachabilityMode(-1);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return started("s1"); }));
    // Suspended while s1 holds the only slot; when s1 ends, the free slot must not be given to s2.
    manager->suspendDownloadQueue();
    server.release("/zolt//downloadasset/Main/s1");
    ASSERT_TRUE(pumpMainThreadUntil([&] { return ended("s1"); }));
    pumpMainThreadUntil([] { return false; }, 0.3);
    EXPECT_EQ(recorder.of("s1").back().name, DownloadSucceededNotification);
    EXPECT_TRUE(recorder.of("s2").empty());
    // Only s2 is left, still queued and waiting for the resume.
    EXPECT_EQ(manager->pendingDownloads(), 1);
    manager->resumeDownloadQueue();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return ended("s2"); }));
    EXPECT_EQ(recorder.of("s2").back().name, DownloadSucceededNotification);
    EXPECT_EQ(read("home/s2.bin"), bytes);

    // Destroying a manager with a download under way cancels it and waits.
    // Held until the end: only the cancel can end it.
    serve(server, "Main", "s3", bytes, LocalHttpServer::kHeldMilliseconds);
    manager->currentLocalAssetCatalog()["s3"] = record("s3", "s3.bin", bytes.size());
    // Back to 0 before s3 is queued, since s3 would otherwise take the -1 set earlier.
    manager->setNetworkReachabilityMode(0);
    manager->downloadAssetNamed("s3", userInfoWithId("s3"));
    ASSERT_TRUE(pumpMainThreadUntil([&] { return started("s3"); }));
    manager.reset();
    // The manager is already gone here, yet the cancel notification must still reach the recorder.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return ended("s3"); }));
    EXPECT_EQ(recorder.of("s3").back().name, DownloadCancelledNotification);
}

// Wrong calls are turned away before the queue and send no notification, while an unreachable
// network gives one failure without a request and without touching the existing file.
TEST_F(XKVAssetDownloadQueueTest, CallerErrorsQueueNothingAndUnreachableTouchesNothing)
{
    LocalHttpServer server;
    ServiceSettings::set("assets_url", server.url("/zolt"));
    serve(server, "Main", "u", "new");
    auto manager = makeManager();
    manager->currentLocalAssetCatalog()["u"] = record("u", "u.bin", 3);
    manager->currentLocalAssetCatalog()["nameless"] = record("nameless", "", 3);

    // Three ways to be refused: a version other than the record's "1", a name not in the catalog,
    // and a record without a file name.
    manager->downloadAssetNamed("u", "9", userInfoWithId("wrong version"));
    manager->downloadAssetNamed("unknown", userInfoWithId("unknown"));
    manager->downloadAssetNamed("nameless", userInfoWithId("nameless"));
    EXPECT_EQ(manager->pendingDownloads(), 0);

    // An earlier copy on disk; it must survive, so the file may not be opened or emptied before
    // the reachability check.
    write("home/u.bin", "old");
    reachable = false;
    manager->downloadAssetNamed("u", userInfoWithId("u"));
    ASSERT_TRUE(pumpMainThreadUntil([&] { return ended("u"); }));
    pumpMainThreadUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder.namesOf("u"), std::vector<std::string>{DownloadFailedNotification});
    ASSERT_TRUE(recorder.of("u").back().error);
    EXPECT_EQ(recorder.of("u").back().error->code, 400);
    EXPECT_EQ(recorder.of("u").back().error->domain, "NSCocoaErrorDomain");
    EXPECT_EQ(read("home/u.bin"), "old");
    EXPECT_TRUE(server.requests().empty());
    // One notification in total, the failure of u, so the three refused calls were silent.
    EXPECT_EQ(recorder.all.size(), 1u);
}

} // namespace
