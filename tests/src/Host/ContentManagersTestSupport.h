/*
 * Provides the fixture for tests of the demo and reward managers, with a local HTTP server in the
 * role of the asset service. A test serves a catalog and files, sends a message over the bus, and
 * the forwarder passes it to the dispatcher, which knows the flow and both managers. Results are
 * then read from the recorded bus messages, the requests the server received and the files below
 * the Zolt folder. Clock, settings, reachability, queues and notifications are shared by the whole
 * process, so SetUp and TearDown have to put them into a known state around each test.
 */
#pragma once

#include "src/PlayerData/PlayerDatabaseTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"
#include "support/ScreensTestSupport.h"

#include "../../XKVAssets/XKVDownloadTestSupport.h"

#include "Host/ContentUpdateFlow.h"
#include "Host/DovelAssetManager.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostServices.h"
#include "Host/RewardAssetManager.h"
#include "Host/RururuvoMessageForwarder.h"

#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace HostTest {

// The demo and reward managers as the desktop host wires them: behind the
// bridge, with the main content flow, on a local asset service.
class ContentManagersTest : public TestSupport::PlayerDatabaseTest {
protected:
    static constexpr std::time_t kNow = 1796083200; // 2026-12-01 00:00:00 UTC

    // Empty overrides let the dispatcher be built and receive messages without opening an address,
    // touching the idle timer or ending a main loop.
    struct NoServices : Rururuvo::HostServices {
        void openAddress(const std::string&) override {}
        void setIdleTimerDisabled(bool) override {}
        void quitMainLoop() override {}
    };

    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        Torvane::MainThreadQueue::reset();
        // The rows start at 0. For DateOfNextZoltCheck that lies before kNow, so a check for
        // content is due from the start.
        mDatabase = openPlayerDatabase("INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES "
                                       "('DateOfNextZoltCheck', 0, ''), ('ZoltDownloadWasInterrupted', 0, ''), "
                                       "('ShouldDeleteLocalZoltCat', 0, '');");
        char pattern[] = "/tmp/zolt_managers_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mStore = pattern;
        Rururuvo::GameSettings::UserStoreBasePath = mStore;
        Torvane::Clock::set(kNow);
        Rururuvo::NotificationSingleton::reset();
        // The server is a member and so already exists here, which lets its address be asked for.
        // The setting must be in place before the flow makes its network test below.
        Torvane::ServiceSettings::set("assets_url", server.url("/zolt"));
        setReachable(true);
        // The flow gets no alert presenter in this fixture.
        flow = std::make_unique<Rururuvo::ContentUpdateFlow>(nullptr);
        dispatcher.setContentUpdateFlow(flow.get());
        dispatcher.setDovelAssetManager(dovel.get());
        dispatcher.setRewardAssetManager(reward.get());
        flow->clearInitialReachabilityChecked();
        // The network test is started by hand. It needs the flags source from setReachable and the
        // service address, so both are set earlier.
        flow->reachabilityStatusChanged();
    }

    // The forwarder goes first because it leads bus messages to the dispatcher, which was given
    // plain pointers to the managers and the flow. With it gone, the objects behind those pointers
    // can be destroyed. Transfers are cancelled before the server stops, and the shared services
    // are reset last so that the next test does not inherit them.
    void TearDown() override
    {
        forwarder.reset();
        reward.reset();
        dovel.reset();
        flow.reset();
        EasyURLCopy::sharedCopier().cancelAllPendingDownloads();
        EasyURLCopy::sharedCopier().setIdleTimeoutMilliseconds(EasyURLConnection::kIdleTimeoutMilliseconds);
        EasyReachability::setFlagsSource(nullptr);
        EasyReachability::sharedReachability().reset();
        server.stop();
        Torvane::ReachabilityService::shutdown();
        Torvane::MainThreadQueue::reset();
        Torvane::ServiceSettings::reset();
        Torvane::NotificationCenter::reset();
        Rururuvo::NotificationSingleton::reset();
        std::error_code ignored;
        // The overload with an error code does not throw when the folder cannot be removed, so the
        // base class's TearDown still runs.
        std::filesystem::remove_all(mStore, ignored);
        PlayerDatabaseTest::TearDown();
    }

    static void setReachable(bool reachable)
    {
        // The lambda copies the flag because it is kept and called after this function has
        // returned.
        EasyReachability::setFlagsSource([reachable](const std::string&) {
            return reachable ? EasyReachability::kFlagReachable : 0u;
        });
        EasyReachability::sharedReachability().reset();
    }

    // Goes through the bus and not straight to the dispatcher, so the recorder and the forwarder
    // both take part as they would for a message from the game.
    void send(int id, Torvane::PropertyList properties = Torvane::PropertyList())
    {
        Torvane::Message message(Torvane::MC_APPLICATION, id);
        message.mProperties = std::move(properties);
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    std::string zolt(const std::string& name = std::string()) const
    {
        // Without a name this is the content folder itself. With "a.bin" it is mStore +
        // "/Zolt/a.bin".
        return name.empty() ? mStore + "/Zolt" : mStore + "/Zolt/" + name;
    }

    int requestsTo(const std::string& path) const
    {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.path == path;
        return n;
    }
    // rfind with position 0 can match just at the start, so this is a prefix test.
    // "/zolt//downloadasset/" counts the downloads of every app, while requestsTo needs the whole
    // path.
    int requestsStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.path.rfind(prefix, 0) == 0;
        return n;
    }

    static std::string catalogPath(const std::string& app) { return "/zolt/listassets/" + app; }
    // The doubled slash belongs to the path as it is requested. requestsTo compares whole strings,
    // so a tidied path would count nothing.
    static std::string downloadPath(const std::string& app) { return "/zolt//downloadasset/" + app + "/"; }

    void serveCatalog(const std::string& app, const std::string& body)
    {
        LocalHttpServer::Reply reply;
        reply.body = body;
        reply.contentType = "application/json";
        server.setReply(catalogPath(app), reply);
    }
    // A status other than 200 makes the server answer the download with a failure, with bytes as
    // the body of that answer.
    void serveFile(const std::string& app, const std::string& asset, const std::string& bytes, int status = 200)
    {
        LocalHttpServer::Reply reply;
        reply.body = bytes;
        reply.status = status;
        reply.contentType = "application/octet-stream";
        server.setReply(downloadPath(app) + asset, reply);
    }
    // Size and digest are taken from bytes, so the record agrees with the download as long as
    // serveFile is given the same bytes. The names are inserted unescaped and must not contain
    // quotes or backslashes.
    static std::string assetJson(const std::string& name, const std::string& version, const std::string& fileName,
                                 const std::string& bytes, bool archive)
    {
        return R"({"asset": ")" + name + R"(", "assetVersion": ")" + version + R"(", "fileName": ")" + fileName +
               R"(", "fileSize": )" + std::to_string(bytes.size()) + R"(, "archive": )" +
               (archive ? "true" : "false") + R"(, "sha256": ")" + XKVAssetsTest::sha256Of(bytes) + R"("})";
    }
    static std::string catalogJson(const std::string& entries) { return R"({"result": {"data": [)" + entries + "]}}"; }

    // What make_reward_fixtures.py wrote: a file of a fixture folder, and the
    // service's catalog answer made of the folder's catalog.json, as the
    // asset service stub answers it.
    static std::string fixture(const std::string& folder, const std::string& name)
    {
        return TestSupport::readFixtureText("asset-service/" + folder + "/" + name);
    }
    static std::string catalogReply(const std::string& folder)
    {
        const std::string catalog = fixture(folder, "catalog.json");
        // The text between the first '[' and the last ']' is kept, so arrays nested inside the
        // entries survive. For [{"a":1}] the positions are 0 and 8, and substr(1, 7) gives
        // {"a":1}. A catalog without such a pair gives an empty reply.
        const size_t data = catalog.find('[');
        const size_t end = catalog.rfind(']');
        if (data == std::string::npos || end == std::string::npos || end < data)
            return std::string();
        return catalogJson(catalog.substr(data + 1, end - data - 1));
    }

    // A missing message or property becomes "(none)", so a failed expectation prints something
    // readable and no null pointer is followed.
    static std::string text(const Torvane::Message* message, const char* key)
    {
        const Torvane::Property* value = message ? message->mProperties.getValueForKey(key) : nullptr;
        return value ? value->asString() : std::string("(none)");
    }

    LocalHttpServer server;
    ScreensTest::BusRecorder bus;
    NoServices services;
    // Null until SetUp has set the store path, the clock and the service address, whereas the two
    // managers are built with the fixture.
    std::unique_ptr<Rururuvo::ContentUpdateFlow> flow;
    std::unique_ptr<Rururuvo::DovelAssetManager> dovel = std::make_unique<Rururuvo::DovelAssetManager>();
    std::unique_ptr<Rururuvo::RewardAssetManager> reward = std::make_unique<Rururuvo::RewardAssetManager>();
    // Declared after services because it is built from that member, and before the forwarder,
    // which takes its address.
    Rururuvo::HostMessageDispatcher dispatcher{services, {"org.rururuvo.desktop", "0.1.0", "abc", "2026-12-01", "t"}};
    // The recorder, registered first, sees what the host consumes too.
    std::unique_ptr<Rururuvo::RururuvoMessageForwarder> forwarder =
        std::make_unique<Rururuvo::RururuvoMessageForwarder>(&dispatcher);
    std::string mStore;
    std::string mDatabase;
};

} // namespace HostTest
