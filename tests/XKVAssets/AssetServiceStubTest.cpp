/*
 * Checks a local stub asset service from two sides: through the real client, which reads the
 * catalog, then downloads and unpacks the archive, and through bare HTTP requests whose status and
 * body are compared. The stub serves a folder in which each catalog.json describes one
 * application. The client finds it through the assets_url setting, so the stub has to run, and the
 * setting be made, before the catalog is asked for. The first test pumps the main thread while it
 * waits, because the client's answers arrive there.
 */
#include "XKVDownloadTestSupport.h"

#include "AssetServiceStub.h"
#include "XKVAssetManager.h"

#include "support/MainThreadPump.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <memory>

using Torvane::ServiceSettings;
using TestSupport::pumpMainThreadUntil;
using namespace XKVAssetsTest;

namespace {

const std::string kMainFixture = std::string(TEST_FIXTURES_DIR) + "/asset-service/main";

// Both outcomes set a flag, so a wait on either ends at once on a failure instead of running into
// its time-out.
struct CatalogWaiter : XKVAssetManagerDelegate {
    void assetManagerServerListDidFinishLoading() override { finished = true; }
    void assetManagerServerListDidFailWithError(const XKVError&) override { failed = true; }
    bool finished = false;
    bool failed = false;
};

class AssetServiceStubTest : public DownloadTest {};

// The client as the game makes it, against the stub serving the main fixture:
// the catalog lists the archive with its size and digest, and the download
// passes both checks and unpacks beside the catalog.
TEST_F(AssetServiceStubTest, TheClientReadsTheCatalogAndFetchesTheArchive)
{
    AssetService::Stub stub(kMainFixture);
    ServiceSettings::set("assets_url", stub.url());
    XKVAssetManager manager(mHome, "qlh-lite-v2", "ge", "HQ", "1.0");
    manager.setNetworkReachabilityMode(0);
    CatalogWaiter waiter;
    ASSERT_TRUE(manager.downloadAssetCatalogFromServer(true, &waiter));
    ASSERT_TRUE(pumpMainThreadUntil([&] { return waiter.finished || waiter.failed; }));
    ASSERT_TRUE(waiter.finished);

    const XKVAsset* asset = manager.assetNamed("HDContent");
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(asset->isArchive);
    EXPECT_GT(asset->fileSizeCompressed, 1048576u) << "large enough to be offered";
    // SHA-256 is 32 bytes, written as 64 hexadecimal digits.
    EXPECT_EQ(asset->sha256.size(), 64u);

    // Made before the download starts, so that its first notifications are not missed.
    DownloadRecorder recorder;
    manager.downloadAssetNamed("HDContent", userInfoWithId("hd"));
    ASSERT_TRUE(pumpMainThreadUntil([&] { return recorder.ended("hd"); }, 20.0));
    ASSERT_EQ(recorder.of("hd").back().name, DownloadSucceededNotification);
    EXPECT_TRUE(std::filesystem::exists(mHome + "/archive_desc.xml"));
    EXPECT_TRUE(std::filesystem::exists(mHome + "/Content/Textures/mainmenu_title.png"));
    EXPECT_FALSE(std::filesystem::exists(mHome + "/hd_content.zip")) << "the archive goes once unpacked";
    // Polled rather than read once, since the count may still be falling when the success
    // notification is heard.
    EXPECT_TRUE(pumpMainThreadUntil([&] { return manager.pendingDownloads() == 0; }));
}

// Catalogs of several applications side by side, each file served only to the
// application, name and version its catalog lists, and only from beside it.
TEST_F(AssetServiceStubTest, EachApplicationSeesItsOwnCatalogAndFiles)
{
    // Sneaky leads from service/main up to service/secret.txt, which exists: a 404 for it
    // therefore means refused, not absent.
    write("service/main/catalog.json",
          R"({"app": "main-app", "data": [{"asset": "A", "assetVersion": "2", "fileName": "a.bin"},
                                          {"asset": "Sneaky", "assetVersion": "1", "fileName": "../secret.txt"}]})");
    write("service/main/a.bin", "alpha");
    write("service/secret.txt", "secret");
    write("service/reward/catalog.json",
          R"({"app": "reward-app", "data": [{"asset": "R", "assetVersion": "1", "fileName": "r.bin"}]})");
    write("service/reward/r.bin", "reward");
    // Its data is no list. It must not keep the stub from serving the two catalogs beside it.
    write("service/broken/catalog.json", R"({"data": "not a list"})");
    AssetService::Stub stub(mFolder + "/service");
    httplib::Client client("127.0.0.1", stub.port());

    struct Case {
        std::string target;
        int status;
        std::string body;  // empty: not compared
    };
    // A listing carries the catalog's data under result and drops its app name; an unknown
    // application gets an empty list with 200, not a 404. A file needs the right application and
    // version: main-app lists A as version 2, so version 1 fails, and so does reward-app asking
    // for version 2.
    const Case cases[] = {
        {"/zolt/api/listassets/main-app?deviceModel=iphone&language=ge&api=2", 200,
         R"({"result":{"data":[{"asset":"A","assetVersion":"2","fileName":"a.bin"},)"
         R"({"asset":"Sneaky","assetVersion":"1","fileName":"../secret.txt"}]}})"},
        {"/zolt/api/listassets/reward-app", 200,
         R"({"result":{"data":[{"asset":"R","assetVersion":"1","fileName":"r.bin"}]}})"},
        {"/zolt/api/listassets/nobody", 200, R"({"result":{"data":[]}})"},
        {"/zolt/api//downloadasset/main-app/A?language=ge&assetVersion=2&api=2", 200, "alpha"},
        {"/zolt/api//downloadasset/main-app/A?assetVersion=1", 404, ""},
        {"/zolt/api//downloadasset/reward-app/A?assetVersion=2", 404, ""},
        {"/zolt/api//downloadasset/reward-app/R?assetVersion=1", 200, "reward"},
        {"/zolt/api//downloadasset/main-app/Sneaky?assetVersion=1", 404, ""},
        {"/zolt/api/", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const httplib::Result result = client.Get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // JSON is compared parsed, so spacing and key order do not matter. An answer that cannot
        // be parsed fails the comparison rather than throwing.
        if (!c.body.empty() && c.body.front() == '{') {
            EXPECT_EQ(nlohmann::json::parse(result->body, nullptr, false), nlohmann::json::parse(c.body));
        } else if (!c.body.empty()) {
            EXPECT_EQ(result->body, c.body);
        }
        if (c.status == 404) {
            EXPECT_EQ(result->body.find("secret"), std::string::npos);
        }
    }
    // Reachability asks with HEAD: any answer means the service is there.
    const httplib::Result head = client.Head("/zolt/api/");
    ASSERT_TRUE(head);
    // Nine cases and one HEAD make ten recorded requests.
    EXPECT_EQ(stub.requests().size(), std::size(cases) + 1);
}

} // namespace
