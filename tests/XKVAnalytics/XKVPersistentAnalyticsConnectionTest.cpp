#include "AnalyticsTestSupport.h"

#include "XKVPersistentAnalyticsConnection.h"

#include <fstream>

using namespace AnalyticsTestSupport;

namespace {

class XKVPersistentAnalyticsConnectionTest : public AnalyticsTest {
protected:
    std::shared_ptr<XKVPersistentAnalyticsConnection> makeQueue(const std::string& url = "https://analytics.test/api")
    {
        mBackend = XKVBackendConnection::create(url, "key", "secret");
        return XKVPersistentAnalyticsConnection::create(mBackend);
    }

    // A backlog file of earlier posts, each signed when it was made.
    void writeBacklog(std::time_t when, const std::vector<std::string>& scopes)
    {
        Torvane::Clock::set(when);
        auto earlier = XKVBackendConnection::create("https://analytics.test/api", "key", "secret");
        std::vector<std::shared_ptr<XKVBackendResponse>> list;
        for (const std::string& scope : scopes)
            list.push_back(earlier->callAnalyticsRemoteMethod(scope, std::string("{  }")));
        ASSERT_TRUE(XKVBacklogManager::sharedBacklogManager().saveQueueToBacklog(list));
        Torvane::Clock::set(kNow);
    }

    std::shared_ptr<XKVBackendConnection> mBackend;
};

TEST_F(XKVPersistentAnalyticsConnectionTest, APostRepeatingAQueuedOneInTheSameSecondIsDropped)
{
    auto queue = makeQueue();
    const nlohmann::ordered_json context{{"Level", "3"}};
    queue->analyticsEvent("level_won", context);
    queue->analyticsEvent("level_won", context);
    EXPECT_EQ(queue->outboundQueue().size(), 1u);
    queue->analyticsEvent("level_won", nlohmann::ordered_json{{"Level", "4"}});
    EXPECT_EQ(queue->outboundQueue().size(), 2u) << "other data";
    queue->analyticsEvent("level_won");
    EXPECT_EQ(queue->outboundQueue().size(), 2u) << "no data repeats whatever the queued post carries";
    queue->analyticsEvent("level_lost", context);
    EXPECT_EQ(queue->outboundQueue().size(), 3u) << "another method";

    Torvane::Clock::set(kNow + 1);
    queue->analyticsEvent("level_won", context);
    EXPECT_EQ(queue->outboundQueue().size(), 4u) << "another second";
    queue->analyticsEvent("app_background");
    queue->analyticsEvent("app_background", context);
    EXPECT_EQ(queue->outboundQueue().size(), 6u) << "data where the queued post has none is new";
    EXPECT_FALSE(queue->canPost());
}

TEST_F(XKVPersistentAnalyticsConnectionTest, WithoutPermissionNothingLeavesAndMinimisingSavesAtOnce)
{
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = okReply();
    server.setReply("/analytics", ok);
    useServer(server);
    auto queue = makeQueue(server.url("/analytics"));
    queue->analyticsEvent("a", nlohmann::ordered_json{{"k", "v"}});
    queue->analyticsEvent("b");
    queue->flushQueue();
    settle();
    EXPECT_EQ(queue->outboundQueue().size(), 2u);

    // What the facade does on entering the background.
    queue->setBackgroundTaskIdentifier(7);
    queue->analyticsEvent("app_background");
    EXPECT_EQ(queue->backgroundTaskIdentifier(), XKVPersistentAnalyticsConnection::kInvalidBackgroundTask)
        << "the task ends as soon as the queue is saved";
    EXPECT_TRUE(queue->outboundQueue().empty());
    const auto files = backlogFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto saved = readBacklog(files[0]);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].at("method").printed(), "a");
    EXPECT_EQ(saved[0].at("data").printed(), "{ \"k\" : \"v\"  }");
    EXPECT_EQ(saved[2].at("method").printed(), "app_background");
    EXPECT_EQ(XKVUserDefaults::standardUserDefaults().stringForKey("SessionIdentifer"), mBackend->sessionID());
    EXPECT_TRUE(posts(server).empty());
}

TEST_F(XKVPersistentAnalyticsConnectionTest, APostThatIsNotAcknowledgedWaitsForTheNextFlush)
{
    struct Case {
        const char* name;
        bool https;
        int status;
        std::string body;
        size_t cutAfter;
        int delayMilliseconds;
    };
    const Case cases[] = {
        {"status not 1", false, 200, notOkReply(), std::string::npos, 0},
        {"404", false, 404, okReply(), std::string::npos, 0},
        {"cut body", false, 200, okReply(), 20, 0},
        {"time-out", false, 200, okReply(), std::string::npos, 3000},
        {"untrusted certificate", true, 200, okReply(), std::string::npos, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        Torvane::ServiceSettings::reset();
        Torvane::ServiceSettings::load(mFolder.string(), "");
        LocalHttpServer server(c.https);
        LocalHttpServer::Reply reply;
        reply.status = c.status;
        reply.body = c.body;
        reply.cutAfter = c.cutAfter;
        reply.delayMilliseconds = c.delayMilliseconds;
        server.setReply("/analytics", reply);
        Torvane::ServiceSettings::set("analytics_url", server.url("/analytics"));
        auto queue = makeQueue(server.url("/analytics"));

        queue->analyticsEvent("level_won", nlohmann::ordered_json{{"Level", "3"}});
        ASSERT_EQ(queue->outboundQueue().size(), 1u);
        queue->outboundQueue()[0]->setTimeoutMilliseconds(1000);
        queue->setCanPost(true);
        queue->flushQueue();
        ASSERT_TRUE(settle());
        EXPECT_EQ(methods(queue->outboundQueue()), std::vector<std::string>{"level_won"});

        LocalHttpServer::Reply ok;
        ok.body = okReply();
        server.setReply("/analytics", ok);
        if (c.https)
            Torvane::ServiceSettings::set("tls_ca_file", server.caFile());
        queue->flushQueue();
        ASSERT_TRUE(settle());
        EXPECT_TRUE(queue->outboundQueue().empty());
        XKVConnectionQueueManager::shutdown();
    }
}

TEST_F(XKVPersistentAnalyticsConnectionTest, RestoredPostsGoOutUnchangedOneFileAfterAnother)
{
    writeBacklog(kNow - 100, {"old_1", "old_2"});
    writeBacklog(kNow - 50, {"old_3"});
    const auto first = readBacklog(backlogFiles()[0]);

    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = okReply();
    server.setReply("/analytics", ok);
    useServer(server);
    auto queue = makeQueue(server.url("/analytics"));
    queue->setCanPost(true);
    queue->restoreBacklogQueue();
    ASSERT_TRUE(settle());
    // The last acknowledgement of the first file brought the second.
    ASSERT_TRUE(TestSupport::pumpMainThreadUntil([&] { return posts(server).size() == 3; }));
    settle();
    const auto seen = posts(server);
    EXPECT_EQ(sortedMethods(seen), (std::vector<std::string>{"old_1", "old_2", "old_3"}));
    EXPECT_EQ(seen[2].fields.at("method"), "old_3") << "the second file only once the first is acknowledged";
    for (const auto& post : seen) {
        if (post.fields.at("method") != "old_1")
            continue;
        EXPECT_EQ(post.fields.at("timestamp"), std::to_string(kNow - 100));
        EXPECT_EQ(post.fields.at("api_sig"), first[0].at("api_sig").printed());
        EXPECT_EQ(post.fields.at("data"), "{  }");
    }
    EXPECT_TRUE(queue->backlogOutboundQueue().empty());
    EXPECT_TRUE(backlogFiles().empty());
}

TEST_F(XKVPersistentAnalyticsConnectionTest, ARestoreAfterASaveOfThisRunFlushesFiveSecondsLater)
{
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = okReply();
    server.setReply("/analytics", ok);
    useServer(server);
    auto queue = makeQueue(server.url("/analytics"));

    queue->restoreBacklogQueue();
    EXPECT_EQ(Torvane::MainThreadQueue::pendingCount(), 0u) << "no save of this run yet";

    queue->analyticsEvent("before");
    queue->saveQueue();
    ASSERT_EQ(backlogFiles().size(), 1u);
    queue->analyticsEvent("after");
    queue->restoreBacklogQueue();
    EXPECT_EQ(backlogFiles().size(), 1u) << "no permission: no file is read";

    queue->setCanPost(true);
    Torvane::Clock::set(kNow + 4);
    TestSupport::pumpMainThreadUntil([] { return false; }, 0.2);
    EXPECT_TRUE(posts(server).empty());
    Torvane::Clock::set(kNow + 5);
    ASSERT_TRUE(TestSupport::pumpMainThreadUntil([&] { return !posts(server).empty(); }));
    settle();
    EXPECT_EQ(methods(posts(server)), std::vector<std::string>{"after"});
    EXPECT_TRUE(queue->outboundQueue().empty());
}

TEST_F(XKVPersistentAnalyticsConnectionTest, RestoredPostsStillUnacknowledgedSurviveAQuit)
{
    writeBacklog(kNow - 100, {"old_1", "old_2"});
    LocalHttpServer server;
    LocalHttpServer::Reply later;
    later.body = notOkReply();
    server.setReply("/analytics", later);
    useServer(server);
    auto queue = makeQueue(server.url("/analytics"));
    queue->setCanPost(true);
    queue->restoreBacklogQueue();
    ASSERT_TRUE(settle());
    EXPECT_EQ(queue->backlogOutboundQueue().size(), 2u);
    EXPECT_TRUE(backlogFiles().empty()) << "read and deleted";

    // Quitting: the end post, then the save.
    ASSERT_NE(queue->analyticsEnd("app_end"), nullptr);
    EXPECT_EQ(queue->analyticsEnd("app_end"), nullptr) << "once per process";
    queue->saveQueue();
    const auto files = backlogFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto saved = readBacklog(files[0]);
    std::vector<std::string> names;
    for (const auto& post : saved)
        names.push_back(post.at("method").printed());
    EXPECT_EQ(names, (std::vector<std::string>{"old_1", "old_2", "app_end"}));
    EXPECT_EQ(saved[0].at("timestamp").printed(), std::to_string(kNow - 100));
    EXPECT_TRUE(queue->backlogOutboundQueue().empty());
    settle();
    EXPECT_EQ(sortedMethods(posts(server)), (std::vector<std::string>{"app_end", "old_1", "old_2"}))
        << "the end post leaves even though it is kept";
}

TEST_F(XKVPersistentAnalyticsConnectionTest, OnlyTheFirstStartPostOfAUserFolderIsANewUser)
{
    auto queue = makeQueue();
    EXPECT_EQ(queue->analyticsStart("app_start")->params().at("is_new_user").integer(), 1);
    EXPECT_EQ(queue->analyticsStart("app_start")->params().at("is_new_user").integer(), 0);

    // The next run: new objects, the same folder.
    resetAll();
    queue = makeQueue();
    const XKVPostMap post = queue->analyticsStart("app_start")->params();
    EXPECT_EQ(post.at("is_new_user").integer(), 0);
    EXPECT_EQ(post.at("tag").printed(), "clicked_link");

    // A damaged defaults file is read as empty and written anew.
    resetAll();
    std::ofstream(mFolder / "analytics" / "defaults.json") << "{\"XKVFirstTimeUser\": 0,";
    queue = makeQueue();
    EXPECT_EQ(queue->analyticsStart("app_start")->params().at("is_new_user").integer(), 1);
    XKVUserDefaults::reset();
    EXPECT_EQ(XKVUserDefaults::standardUserDefaults().integerForKey("XKVFirstTimeUser"), 0);
}

} // namespace
