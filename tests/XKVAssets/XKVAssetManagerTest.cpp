/*
 * Tests the catalog side of XKVAssetManager: fetching the server's list, merging it into the local
 * catalog, saving and restoring that catalog, and the checks on files and free space. Queries go
 * to a local HTTP server named by the assets_url setting, and their outcome reaches a ListRecorder
 * delegate on the main thread, which the tests pump while they wait. Reply parsing and version
 * comparison are also tested directly, without a manager. Catalog data, from the server or from a
 * saved file, is treated as untrusted input: bad records are skipped one by one and the rest is
 * kept.
 */
#include "XKVAssetsTestSupport.h"

#include "XKVAssetManager.h"
#include "XKVCatalogReply.h"

#include "IO/XML/PropertyListReader.h"
#include "Utilities/Clock.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using Torvane::ServiceSettings;
using TestSupport::pumpMainThreadUntil;

namespace {

// Counts the delegate calls of a query and notes the thread they came on. It must outlive the
// query and be created on the main thread, since the thread that builds it is the one later calls
// are compared with.
struct ListRecorder : XKVAssetManagerDelegate {
    explicit ListRecorder(const XKVAssetManager* watched = nullptr) : manager(watched) {}
    void assetManagerServerListDidFinishLoading() override
    {
        ++finished;
        // Once false it stays false, so one call on a wrong thread is not hidden by later correct
        // ones.
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        // Reads the flag from inside the callback, because its value at that moment differs from
        // the one seen after the query has ended.
        if (manager)
            downloadedDuringFinish = manager->assetCatalogDownloaded();
    }
    void assetManagerServerListDidFailWithError(const XKVError& error) override
    {
        ++failed;
        lastError = error;
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    }
    int calls() const { return finished + failed; }

    const XKVAssetManager* manager;
    std::thread::id mainThread = std::this_thread::get_id();
    int finished = 0;
    int failed = 0;
    bool onMainThread = true;
    // Starts as true, so that finding false later proves the callback ran and read false from the
    // manager.
    bool downloadedDuringFinish = true;
    XKVError lastError;
};

LocalHttpServer::Reply json(const std::string& body, int status = 200)
{
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "application/json";
    return reply;
}

// A well-formed digest: 64 hexadecimal digits in lower case, the form in which server digests are
// stored too.
const std::string kDigest(64, 'a');

class XKVAssetManagerTest : public XKVAssetsTest::FolderTest {
protected:
    // The fixture's folder serves as the home path, so files written with write() are the ones the
    // manager checks.
    std::unique_ptr<XKVAssetManager> makeManager(const std::string& appName = "Main")
    {
        return std::make_unique<XKVAssetManager>(mFolder, appName, "en", "hd", "1.0");
    }

    // Runs one query to its single delegate call and a little past it.
    void query(XKVAssetManager& manager, ListRecorder& recorder, bool build)
    {
        // Compared by difference, so one recorder can serve several queries in a row.
        const int before = recorder.calls();
        ASSERT_TRUE(manager.downloadAssetCatalogFromServer(build, &recorder));
        ASSERT_TRUE(pumpMainThreadUntil([&] { return recorder.calls() > before; }));
        // Runs the main thread a little longer, so that a second delegate call would be counted by
        // the check below.
        pumpMainThreadUntil([] { return false; }, 0.1);
        EXPECT_EQ(recorder.calls(), before + 1);
        EXPECT_TRUE(recorder.onMainThread);
    }
};

} // namespace

TEST_F(XKVAssetManagerTest, DesktopConstructionAndSizeTexts)
{
    const auto manager = makeManager();
    EXPECT_EQ(manager->deviceString(), "iphone");
    EXPECT_EQ(manager->sizeString(), "0320x0480");
    EXPECT_EQ(manager->networkReachabilityMode(), -1);
    EXPECT_EQ(manager->minFileSpace(), 10485760u);
    EXPECT_EQ(manager->maxParallelDownloads(), 2);
    // Each side is cut to a whole number and padded to at least four digits; 7.9 gives 0007 and
    // 12345.9 keeps all five digits.
    EXPECT_EQ(XKVAssetManager::sizeStringFor(640.0, 960.0), "0640x0960");
    EXPECT_EQ(XKVAssetManager::sizeStringFor(12345.9, 7.9), "12345x0007");
}

// Without assets_url the call itself returns false, and the delegate hears nothing, so a caller
// must look at the return value and not wait for a callback.
TEST_F(XKVAssetManagerTest, NoServiceConfiguredStartsNothing)
{
    const auto manager = makeManager();
    ListRecorder recorder;
    EXPECT_FALSE(manager->downloadAssetCatalogFromServer(true, &recorder));
    pumpMainThreadUntil([] { return false; }, 0.1);
    EXPECT_EQ(recorder.calls(), 0);
}

// Follows one reply through the whole merge: duplicate names, defaults for absent members, the
// replaced local record, and then a second query that may add names but not change known ones.
TEST_F(XKVAssetManagerTest, CatalogQueryBuildsTheFirstRecordOfEachName)
{
    LocalHttpServer server;
    // Written without a trailing slash here and with one in later tests; both must lead to the
    // same listassets path.
    ServiceSettings::set("assets_url", server.url("/zolt/api"));
    server.setReply("/zolt/api/listassets/Main Game",
                    json(R"({"result": {"data": [
        {"asset": "Levels", "assetVersion": "1.0", "fileName": "packs/levels.zip", "fileSize": 10,
         "fileSizeUncompressed": 30, "archive": true, "extractToSubdirectory": true, "assetType": "pack",
         "language": "en", "assetQuality": "hd", "deviceModel": "iphone", "screenSize": "0320x0480",
         "sha256": ")" + std::string(64, 'A') + R"("},
        {"asset": "Levels", "assetVersion": "2.0", "fileName": "levels2.zip", "fileSize": 11},
        {"asset": "Music", "assetVersion": "1.1", "fileName": "music.ogg", "fileSize": 5,
         "fileSizeUncompressed": 99, "assetType": ""},
        {"asset": "Bare", "assetVersion": "3"}
    ]}, "extra": 1})"));
    // Five bytes, matching the fileSize of Music, so that building the local catalog can mark it
    // as verified.
    write("music.ogg", "12345");

    const auto manager = makeManager("Main Game");
    manager->setLocale("en-GB");
    // A local record that already exists, optional and marked installed; the build below must
    // replace it and not keep its flags.
    manager->addAssetNamed("Levels", "packs/levels.zip", AssetTypeOptional);
    manager->assetNamed("Levels")->isInstalled = true;
    ListRecorder recorder(manager.get());
    query(*manager, recorder, true);

    ASSERT_EQ(recorder.finished, 1);
    // During the finish callback the flag still reads false; it is set only after the delegate has
    // returned.
    EXPECT_FALSE(recorder.downloadedDuringFinish);
    EXPECT_TRUE(manager->assetCatalogDownloaded());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    // The space in the application name is escaped in the path, and the parameters are expected in
    // exactly this order.
    EXPECT_EQ(server.requests()[0].target, "/zolt/api/listassets/Main%20Game?deviceModel=iphone&language=en-GB"
                                           "&pageSize=1000&screenSize=0320x0480&assetQuality=hd&api=2");

    // Four entries give three records, because the second Levels is dropped although its version
    // 2.0 is higher.
    ASSERT_EQ(manager->serverAssetCatalog().size(), 3u);
    EXPECT_EQ(manager->latestVersionForAssetNamed("Levels"), "1.0");
    const XKVAsset& levels = manager->serverAssetCatalog()[0];
    EXPECT_EQ(levels.assetFileName, "packs/levels.zip");
    EXPECT_EQ(levels.userAssetType, "pack");
    // The reply had the digest in capitals; it is stored in lower case, so that later comparisons
    // need not care about case.
    EXPECT_EQ(levels.sha256, std::string(64, 'a'));
    // The reply says nothing about deployment, and a record from the server then counts as
    // required.
    EXPECT_EQ(levels.deploymentType, AssetTypeRequired);
    EXPECT_TRUE(levels.isArchive && levels.doExtractToSubdirectory);
    // An empty assetType and an absent one both end up as the same marker text.
    EXPECT_EQ(manager->serverAssetCatalog()[1].userAssetType, "XKV_undefined");
    EXPECT_EQ(manager->serverAssetCatalog()[2].userAssetType, "XKV_undefined");
    EXPECT_EQ(manager->serverAssetCatalog()[2].assetFileName, "");
    EXPECT_EQ(manager->versionOfAssetNamed("2.0", "Levels"), nullptr);

    // Built into the local catalog: the installed record is replaced, the
    // non-archive's sizes agree and its file on disk verifies.
    const XKVAsset* local = manager->assetNamed("Levels");
    ASSERT_NE(local, nullptr);
    EXPECT_FALSE(local->isInstalled);
    EXPECT_EQ(local->fileSizeUncompressed, 30u);
    const XKVAsset* music = manager->assetNamed("Music");
    ASSERT_NE(music, nullptr);
    // The reply claimed 99 uncompressed bytes, but a file that is not an archive has only one
    // size, so 5 is used for both.
    EXPECT_EQ(music->fileSizeUncompressed, 5u);
    EXPECT_TRUE(music->isVerified);

    // A later query with newer versions keeps the first records.
    server.setReply("/zolt/api/listassets/Main Game", json(R"({"result": {"data": [
        {"asset": "Levels", "assetVersion": "3.0"}, {"asset": "Extra", "assetVersion": "0.5"}]}})"));
    // With false the reply is added to the server catalog only, which is why Extra has no local
    // record below.
    query(*manager, recorder, false);
    EXPECT_EQ(recorder.finished, 2);
    EXPECT_EQ(manager->latestVersionForAssetNamed("Levels"), "1.0");
    EXPECT_EQ(manager->latestVersionForAssetNamed("Extra"), "0.5");
    // Compares the first server record, 1.0, with the local 1.0; the 3.0 just received was not
    // kept.
    EXPECT_FALSE(manager->serverHasNewerVersionForAssetNamed("Levels"));
    EXPECT_EQ(manager->assetNamed("Extra"), nullptr);
    // No local record reads 0; unknown everywhere is 0 against 0.
    EXPECT_TRUE(manager->serverHasNewerVersionForAssetNamed("Extra"));
    // Version 3 is in both catalogs since the first query built the local one, so there is nothing
    // newer.
    EXPECT_FALSE(manager->serverHasNewerVersionForAssetNamed("Bare"));
    EXPECT_FALSE(manager->serverHasNewerVersionForAssetNamed("Nothing"));

    // Adds the names that are on the server but not yet in the local catalog, here Extra.
    manager->appendNewServerAssetsToLocalAssetCatalog();
    ASSERT_NE(manager->assetNamed("Extra"), nullptr);
    EXPECT_EQ(manager->assetNamed("Extra")->assetVersion, "0.5");
}

// Each case gets its own server and manager, and each must end in one failure call with both
// catalogs still empty, even though the query asked for a build.
TEST_F(XKVAssetManagerTest, FailedQueriesCallTheDelegateOnceAndAddNothing)
{
    struct Case {
        const char* name;
        LocalHttpServer::Reply reply;
        double timeoutSeconds;
    };
    LocalHttpServer::Reply cut = json(R"({"result": {"data": [{"asset": "A", "assetVersion": "1"}]}})");
    // Stops inside the JSON text, after 12 bytes, so the record it was going to carry must not
    // appear.
    cut.cutAfter = 12;
    LocalHttpServer::Reply silent = json("{}");
    silent.delayMilliseconds = LocalHttpServer::kHeldMilliseconds;
    // The 9 MiB body is a valid object, which at a small size would count as an empty catalog, so
    // its size is the reason for refusing it. Only the silent server gets a short limit, because
    // it is the one case that has to run into it.
    const Case cases[] = {
        {"404 page", json("<html>Not Found</html>", 404), 60.0},
        {"html with 200", json("<html>"), 60.0},
        {"JSON array", json("[1, 2]"), 60.0},
        {"cut body", cut, 60.0},
        {"silent server", silent, 1.0},
        {"9 MiB body", json("{\"x\": \"" + std::string(9 * 1024 * 1024, 'a') + "\"}"), 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        ServiceSettings::set("assets_url", server.url("/zolt/api/"));
        server.setReply("/zolt/api/listassets/Main", c.reply);
        const auto manager = makeManager();
        manager->setQueryIdleTimeoutSeconds(c.timeoutSeconds);
        ListRecorder recorder(manager.get());
        query(*manager, recorder, true);
        EXPECT_EQ(recorder.failed, 1);
        EXPECT_FALSE(manager->assetCatalogDownloaded());
        EXPECT_TRUE(manager->serverAssetCatalog().empty());
        EXPECT_TRUE(manager->currentLocalAssetCatalog().empty());
        server.stop();
    }
}

// The query limit is about silence between bytes and not about total time, so a slow server that
// keeps sending must succeed.
TEST_F(XKVAssetManagerTest, ASlowButSteadyCatalogOutlastsTheIdleLimit)
{
    LocalHttpServer server;
    LocalHttpServer::Reply slow = json(R"({"result": {"data": [{"asset": "A", "assetVersion": "1"}]}})");
    // A few bytes at a time, 0.1 s apart: longer than the limit in all,
    // never silent for a twentieth of it.
    slow.stallAfter = 0;
    slow.stallEvery = 2;
    slow.stallMilliseconds = 100;
    // The body has 59 bytes, which at 2 a time makes 29 full steps of 100 ms: 2900 ms in all, more
    // than the 2000 ms limit set below. A shorter body would make the test prove nothing.
    ASSERT_GT((slow.body.size() / slow.stallEvery) * slow.stallMilliseconds, 2000u);
    server.setReply("/zolt/api/listassets/Main", slow);
    ServiceSettings::set("assets_url", server.url("/zolt/api/"));
    const auto manager = makeManager();
    manager->setQueryIdleTimeoutSeconds(2.0);
    ListRecorder recorder;
    query(*manager, recorder, true);
    EXPECT_EQ(recorder.finished, 1) << recorder.lastError.description;
    EXPECT_NE(manager->assetNamed("A"), nullptr);
}

// The same manager asks the same TLS server twice. It fails while the server's authority is
// unknown and succeeds once tls_ca_file names it, so the setting must be read for each query and
// not once at construction.
TEST_F(XKVAssetManagerTest, TrustComesFromTheConfiguredAuthorityOnly)
{
    LocalHttpServer server(true);
    server.setReply("/zolt/api/listassets/Main", json(R"({"ok": 1})"));
    ServiceSettings::set("assets_url", server.url("/zolt/api/"));
    const auto manager = makeManager();
    ListRecorder recorder;
    query(*manager, recorder, true);
    EXPECT_EQ(recorder.failed, 1);

    ServiceSettings::set("tls_ca_file", server.caFile());
    query(*manager, recorder, true);
    // An object without "result" is an empty catalog, not a failure.
    EXPECT_EQ(recorder.finished, 1);
    EXPECT_TRUE(manager->assetCatalogDownloaded());
    EXPECT_TRUE(manager->serverAssetCatalog().empty());
}

// The recorder outlives the manager, so a late callback would be counted and not crash the test.
TEST_F(XKVAssetManagerTest, DestroyingTheManagerSilencesItsQuery)
{
    LocalHttpServer server;
    LocalHttpServer::Reply slow = json("{}");
    slow.delayMilliseconds = 300;
    server.setReply("/zolt/api/listassets/Main", slow);
    ServiceSettings::set("assets_url", server.url("/zolt/api/"));
    ListRecorder recorder;
    {
        const auto manager = makeManager();
        ASSERT_TRUE(manager->downloadAssetCatalogFromServer(false, &recorder));
    }
    // Longer than the 300 ms the server waits, so the reply has had time to arrive after the
    // manager was destroyed.
    pumpMainThreadUntil([] { return false; }, 0.5);
    EXPECT_EQ(recorder.calls(), 0);
}

TEST(XKVCatalogReplyTest, HostileEntriesAreSkippedAndTheRestKept)
{
    // The size is 2 to the power 53, the largest one accepted; the list below has the same number
    // plus one, which must be refused.
    const std::string good = R"({"asset": "good", "assetVersion": "1", "fileName": "a/b-c_d.zip", "fileSize": 9007199254740992})";
    // Each member is put alone into an otherwise valid record, so that member is the only reason
    // for the record to be skipped. The paths try to leave the home folder or contain odd
    // segments, and the others have a wrong type, sign or range.
    const char* hostile[] = {
        R"("fileName": "../x")",  R"("fileName": "/abs")",      R"("fileName": "a\\b")",
        R"("fileName": "C:x")",   R"("fileName": "a/../../b")", R"("fileName": "")",
        R"("fileName": "a//b")",  R"("fileName": "a/./b")",     R"("fileName": "a\u0000b")",
        R"("fileSize": -1)",      R"("fileSize": 1e300)",       R"("fileSize": "12")",
        R"("fileSize": 9007199254740993)", R"("fileSizeUncompressed": 1.5)", R"("sha256": "xyz")",
        R"("archive": 1)",        R"("assetType": 7)",
    };
    std::string entries = good;
    for (const char* member : hostile)
        entries += R"(, {"asset": "bad", "assetVersion": "1", )" + std::string(member) + "}";
    // 201 characters are too many for a file name; good2 below has exactly 200 and must be kept.
    entries += ", " + std::string(R"({"asset": "long", "assetVersion": "1", "fileName": ")") + std::string(201, 'x') + "\"}";
    // No name, no version, an empty name, and two entries that are not objects at all.
    entries += R"(, {"assetVersion": "1"}, {"asset": "noVersion"}, {"asset": "", "assetVersion": "1"}, [1], "text")";
    // Placed last, so it also shows that parsing goes on after every bad entry before it.
    entries += R"(, {"asset": "good2", "assetVersion": "2", "fileName": ")" + std::string(200, 'y') + "\"}";
    std::vector<XKVAsset> records;
    ASSERT_TRUE(XKVCatalogReply::parse(R"({"result": {"data": [)" + entries + "]}}", records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].assetName, "good");
    EXPECT_EQ(records[0].fileSizeCompressed, uint64_t(1) << 53);
    EXPECT_EQ(records[1].assetName, "good2");

    // Shapes of the whole reply.
    EXPECT_FALSE(XKVCatalogReply::parse("", records));
    EXPECT_FALSE(XKVCatalogReply::parse("\"text\"", records));
    EXPECT_FALSE(XKVCatalogReply::parse(std::string(100, '[') + std::string(100, ']'), records));
    EXPECT_TRUE(XKVCatalogReply::parse(R"({"result": []})", records));
    // The vector held two records after the first parse, so finding it empty shows that results
    // are not piled up across calls.
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(XKVCatalogReply::parse(R"({"result": {"data": {}}})", records));
    EXPECT_TRUE(records.empty());
}

// Versions are read as one decimal number and not part by part, so 1.10 is 1.1 and lies below 1.9.
// Text without a leading number sorts below 1.
TEST(XKVAssetTest, VersionsCompareAsNumbers)
{
    struct Case {
        const char* lower;
        const char* higher;
    };
    const Case cases[] = {{"1.10", "1.9"}, {"1.9", "2"}, {"", "0.1"}, {"abc", "1"}, {"1.0beta", "1.5"},
                          {"-1", "0"},     {"0", "1e5"}};
    for (const Case& c : cases)
        EXPECT_LT(XKVAsset::versionValue(c.lower), XKVAsset::versionValue(c.higher)) << c.lower << " " << c.higher;
    // Reading stops at the second dot, so 2.5.1 and 2.5 count as equal.
    EXPECT_EQ(XKVAsset::versionValue("2.5.1"), 2.5f);
    // 400 digits are far beyond what a float can hold; the result must still compare as very large
    // and not turn into 0 or a negative number.
    EXPECT_GT(XKVAsset::versionValue(std::string(400, '9')), 1e38f);
}

// Saves a catalog with varied records, checks the written property list directly, then reads it
// into a second manager and compares record by record. Checking the file on its own catches a
// mistake that saving and restoring might share.
TEST_F(XKVAssetManagerTest, SavedCatalogRestoresInANewManager)
{
    const auto manager = makeManager();
    // Added out of order on purpose; the file is expected to list the records sorted by name.
    manager->addAssetNamed("beta", "b.zip", AssetTypeOptional);
    manager->addAssetNamed("Alpha", "dir/a.bin", AssetTypePremium);
    manager->addAssetNamed("gamma", "", AssetTypeEmbedded);
    XKVAsset& alpha = *manager->assetNamed("Alpha");
    alpha.assetVersion = "1.2";
    alpha.isArchive = true;
    alpha.isInstalled = true;
    alpha.fileSizeCompressed = 123;
    // 2 to the power 40 does not fit in 32 bits, so a narrower number anywhere on the way would
    // change it.
    alpha.fileSizeUncompressed = uint64_t(1) << 40;
    alpha.sha256 = kDigest;
    manager->assetNamed("gamma")->userAssetType.clear();
    const std::string path = mFolder + "/catalog.plist";
    XKVError error;
    ASSERT_TRUE(manager->saveLocalAssetCatalogStateToFileAtPath(path, &error));

    const auto root = Torvane::PropertyListReader::readFile(path);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->array().size(), 3u);
    EXPECT_EQ(root->array()[0].find("assetName")->text(), "Alpha");
    EXPECT_EQ(root->array()[1].find("assetName")->text(), "beta");
    EXPECT_EQ(root->array()[2].find("assetName")->text(), "gamma");
    EXPECT_EQ(root->array()[0].dictionary().size(), 14u); // thirteen keys and the digest
    // An empty file name is left out of the record, not written as an empty string.
    EXPECT_EQ(root->array()[2].find("fileName"), nullptr);
    // The type was cleared above, and the save fills in the marker text for it.
    EXPECT_EQ(root->array()[2].find("userAssetType")->text(), "XKV_undefined");

    const auto restored = makeManager();
    ASSERT_TRUE(restored->restoreLocalAssetCatalogStateFromFileAtPath(path, &error));
    ASSERT_EQ(restored->currentLocalAssetCatalog().size(), 3u);
    for (const auto& [name, original] : manager->currentLocalAssetCatalog()) {
        SCOPED_TRACE(name);
        const XKVAsset* copy = restored->assetNamed(name);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->description(), original.description());
        EXPECT_EQ(copy->sha256, original.sha256);
    }
}

// A control character in one name used to make the whole saved catalog
// unreadable: the writer puts U+FFFD in its place and the rest stays.
TEST_F(XKVAssetManagerTest, ACatalogWithAControlCharacterInANameSavesAndRestores)
{
    const auto manager = makeManager();
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // gap, the b would become part of the character code.
    manager->addAssetNamed("a\x01" "b", "ab.bin", AssetTypeOptional);
    manager->addAssetNamed("plain", "p.bin", AssetTypeRequired);
    const std::string path = mFolder + "/catalog.plist";
    ASSERT_TRUE(manager->saveLocalAssetCatalogStateToFileAtPath(path));
    const auto restored = makeManager();
    ASSERT_TRUE(restored->restoreLocalAssetCatalogStateFromFileAtPath(path));
    EXPECT_EQ(restored->currentLocalAssetCatalog().size(), 2u);
    // The three bytes are U+FFFD in UTF-8, so the record comes back under a changed name; the
    // literal is split for the same reason as above.
    ASSERT_NE(restored->assetNamed("a\xEF\xBF\xBD" "b"), nullptr);
    EXPECT_EQ(restored->assetNamed("a\xEF\xBF\xBD" "b")->assetFileName, "ab.bin");
    EXPECT_NE(restored->assetNamed("plain"), nullptr);
}

TEST_F(XKVAssetManagerTest, FailedSavesAndRestoresReportAndChangeNothing)
{
    const auto manager = makeManager();
    // This record must still be there after each failed restore, so the old catalog may only be
    // replaced once the new one has been read.
    manager->addAssetNamed("kept", "k.bin", AssetTypeRequired);
    struct Case {
        const char* file;
        const char* description;
    };
    // An empty array has its own message, while unreadable text and a root that is not an array
    // share the other.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", "No assets found in restore file."},
        {"garbage", "Asset restore from file failed: nil array"},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", "Asset restore from file failed: nil array"},
    };
    for (const Case& c : cases) {
        write("restore.plist", c.file);
        XKVError error;
        EXPECT_FALSE(manager->restoreLocalAssetCatalogStateFromFileAtPath(mFolder + "/restore.plist", &error));
        EXPECT_EQ(error.code, 702);
        EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
        EXPECT_EQ(error.description, c.description);
        EXPECT_EQ(manager->currentLocalAssetCatalog().size(), 1u);
    }
    // What is no plain file of sane size is never read: a FIFO would hang
    // the start, a device never ends.
    const std::string special = mFolder + "/special.plist";
    // The functions return void because ASSERT_EQ leaves the enclosing function with a plain
    // return.
    const std::function<void()> specials[] = {
        [&] { ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0); },
        [&] { ASSERT_EQ(::symlink("/dev/zero", special.c_str()), 0); },
        [&] { std::filesystem::create_directory(special); },
        [&] { write("special.plist", std::string(XKVAssetManager::kMaxSavedCatalogBytes + 1, ' ')); },
    };
    for (const auto& make : specials) {
        // Clears away what the previous case made, since all four use the same path; for the
        // symbolic link this removes the link and not its target.
        std::filesystem::remove_all(special);
        make();
        XKVError error;
        EXPECT_FALSE(manager->restoreLocalAssetCatalogStateFromFileAtPath(special, &error));
        EXPECT_EQ(error.code, 702);
        EXPECT_EQ(manager->currentLocalAssetCatalog().size(), 1u);
    }
    XKVError error;
    EXPECT_FALSE(manager->restoreLocalAssetCatalogStateFromFileAtPath(mFolder + "/missing.plist", &error));
    EXPECT_EQ(error.code, 702);
    // The folder does not exist and is not created by the save. Failed saves report 701, failed
    // restores 702.
    EXPECT_FALSE(manager->saveLocalAssetCatalogStateToFileAtPath(mFolder + "/no/such/folder/c.plist", &error));
    EXPECT_EQ(error.code, 701);
    EXPECT_EQ(error.description, "Unable to write save file");
}

// Restoring applies checks like those for a server reply. The records with a path upwards, a
// negative size, a malformed digest or no name are dropped, and so is the plain string; the
// restore still returns true because one good record is left.
TEST_F(XKVAssetManagerTest, SavedRecordsAreCheckedOnImport)
{
    const auto manager = makeManager();
    write("restore.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                           "<dict><key>assetName</key><string>ok</string><key>fileName</key><string>a.zip</string>"
                           "<key>isInstalled</key><true/><key>fileSizeCompressed</key><integer>7</integer></dict>"
                           "<dict><key>assetName</key><string>up</string><key>fileName</key><string>../a</string></dict>"
                           "<dict><key>assetName</key><string>neg</string><key>fileSizeCompressed</key><integer>-7</integer></dict>"
                           "<dict><key>assetName</key><string>sum</string><key>sha256</key><string>xyz</string></dict>"
                           "<dict><key>fileName</key><string>nameless.zip</string></dict>"
                           "<string>not a record</string></array></plist>");
    EXPECT_TRUE(manager->restoreLocalAssetCatalogStateFromFileAtPath(mFolder + "/restore.plist"));
    ASSERT_EQ(manager->currentLocalAssetCatalog().size(), 1u);
    const XKVAsset* ok = manager->assetNamed("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isInstalled);
    EXPECT_EQ(ok->fileSizeCompressed, 7u);
    // The saved record has no deployment type, and it then reads as embedded, unlike a server
    // record, which becomes required.
    EXPECT_EQ(ok->deploymentType, AssetTypeEmbedded);
}

TEST_F(XKVAssetManagerTest, FileChecksStayInsideTheHomePath)
{
    const auto manager = makeManager();
    write("pack/a.bin", "abcd");
    write("empty.bin", "");
    // Placed one level above the home path, so that the refusal below is caused by the path and
    // not by an absent file.
    write("../outside_xkv_assets_test.bin", "abcd");
    manager->addAssetNamed("A", "pack/a.bin", AssetTypeRequired);
    manager->assetNamed("A")->fileSizeCompressed = 4;
    manager->addAssetNamed("Wrong", "pack/a.bin", AssetTypeRequired);
    // The file has 4 bytes, so a record that says 5 must not verify.
    manager->assetNamed("Wrong")->fileSizeCompressed = 5;

    EXPECT_TRUE(manager->isAssetFileDownloadedNamed("pack/a.bin"));
    // A folder counts as present, whereas an empty file below does not.
    EXPECT_TRUE(manager->isAssetFileDownloadedNamed("pack"));
    EXPECT_FALSE(manager->isAssetFileDownloadedNamed("empty.bin"));
    EXPECT_FALSE(manager->isAssetFileDownloadedNamed("missing.bin"));
    EXPECT_FALSE(manager->isAssetFileDownloadedNamed("../outside_xkv_assets_test.bin"));
    EXPECT_TRUE(manager->isAssetValidNamed("A"));
    // The validity check also stores its result in the record, so it changes the catalog and is
    // not a pure query.
    EXPECT_TRUE(manager->assetNamed("A")->isVerified);
    EXPECT_FALSE(manager->isAssetValidNamed("Wrong"));
    EXPECT_FALSE(manager->assetNamed("Wrong")->isVerified);

    // The call must do nothing here: deleting has to obey the same limit to the home path as
    // reading.
    manager->removeDownloadedAssetFileNamed("../outside_xkv_assets_test.bin");
    EXPECT_TRUE(std::filesystem::exists(mFolder + "/../outside_xkv_assets_test.bin"));
    std::filesystem::remove(mFolder + "/../outside_xkv_assets_test.bin");
    // With true the file goes as well as the record, even though Wrong names the same file, so the
    // order of these checks matters.
    manager->removeCatalogAssetNamed("A", true);
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/pack/a.bin"));
    EXPECT_FALSE(manager->isAssetListedInCatalogNamed("A"));
}

TEST_F(XKVAssetManagerTest, FreeSpaceMustExceedTheNeedStrictly)
{
    const auto manager = makeManager();
    manager->addAssetNamed("A", "a.zip", AssetTypeRequired);
    manager->assetNamed("A")->fileSizeUncompressed = 1000;
    // The need is the uncompressed size plus this reserve, 1000 + 24 = 1024, so exactly 1024 free
    // bytes are not enough and 1025 are.
    manager->setMinFileSpace(24);
    uint64_t free = 1024;
    // The probe stands in for the real disk and holds free by reference, so changing the variable
    // changes the next answer.
    manager->setFreeSpaceProbe([&free](const std::string&) { return std::optional<uint64_t>(free); });
    EXPECT_FALSE(manager->isSufficientFileSpaceForAssetNamed("A"));
    free = 1025;
    EXPECT_TRUE(manager->isSufficientFileSpaceForAssetNamed("A"));
    // Adding 1000 to this would wrap round to 999, which is below the 1025 free bytes, so a plain
    // sum would wrongly say yes.
    manager->setMinFileSpace(UINT64_MAX);
    EXPECT_FALSE(manager->isSufficientFileSpaceForAssetNamed("A"));
    // An empty result means that the free space is unknown, which counts as not enough even with
    // no reserve.
    manager->setFreeSpaceProbe([](const std::string&) { return std::optional<uint64_t>(); });
    manager->setMinFileSpace(0);
    EXPECT_FALSE(manager->isSufficientFileSpaceForAssetNamed("A"));
    EXPECT_FALSE(manager->isSufficientFileSpaceForAssetNamed("missing"));
}
