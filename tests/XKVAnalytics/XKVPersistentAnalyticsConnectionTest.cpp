/*
 * Follows analytics posts from being queued until a server acknowledges them or a backlog file
 * takes them over. Posts of this run wait in the outbound queue and restored ones in a second
 * queue; an answer that does not acknowledge a post leaves it where it is. A save writes both
 * queues into one file, and a restore takes up one file at a time, which stays on disk until its
 * posts are acknowledged or saved again. Tests imitate a later run by dropping the state in memory
 * and keeping the folder, and they set the clock themselves because timestamps decide duplicates,
 * delays and expiry.
 */
#include "AnalyticsTestSupport.h"

#include "XKVPersistentAnalyticsConnection.h"

#include <fstream>

using namespace AnalyticsTestSupport;

namespace {

class XKVPersistentAnalyticsConnectionTest : public AnalyticsTest {
protected:
    std::shared_ptr<XKVPersistentAnalyticsConnection> makeQueue(const std::string& url = "https://analytics.test/api")
    {
        // The backend is kept in the fixture so that a test can compare its session ID with the
        // saved one. A fresh queue has no permission to post, so a test that wants its posts
        // flushed must call setCanPost(true) first.
        mBackend = XKVBackendConnection::create(url, "key", "secret");
        return XKVPersistentAnalyticsConnection::create(mBackend);
    }

    // The queue posting to a local server that acknowledges every post.
    std::shared_ptr<XKVPersistentAnalyticsConnection> makeAcknowledgedQueue(LocalHttpServer& server)
    {
        LocalHttpServer::Reply ok;
        ok.body = okReply();
        server.setReply("/analytics", ok);
        useServer(server);
        return makeQueue(server.url("/analytics"));
    }

    // A backlog file of earlier posts, each signed when it was made.
    void writeBacklog(std::time_t when, const std::vector<std::string>& scopes)
    {
        // Posts take their timestamp from the clock when they are made, so the time is moved
        // before the first one. Afterwards it returns to kNow, not to its earlier value, so a test
        // that needs another time must set it after this call.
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

    // The first post is still queued with the same method and data. Just the timestamp differs
    // now, and that is enough to make this one new.
    Torvane::Clock::set(kNow + 1);
    queue->analyticsEvent("level_won", context);
    EXPECT_EQ(queue->outboundQueue().size(), 4u) << "another second";
    // The rule is not symmetric. A post without data was dropped above against a queued one with
    // data, yet here the post with data joins the one without, so the count goes from 4 to 6.
    queue->analyticsEvent("app_background");
    queue->analyticsEvent("app_background", context);
    EXPECT_EQ(queue->outboundQueue().size(), 6u) << "data where the queued post has none is new";
    EXPECT_FALSE(queue->canPost());
}

TEST_F(XKVPersistentAnalyticsConnectionTest, WithoutPermissionNothingLeavesAndMinimisingSavesAtOnce)
{
    LocalHttpServer server;
    auto queue = makeAcknowledgedQueue(server);
    queue->analyticsEvent("a", nlohmann::ordered_json{{"k", "v"}});
    queue->analyticsEvent("b");
    queue->flushQueue();
    settle();
    EXPECT_EQ(queue->outboundQueue().size(), 2u);

    // What the facade does on entering the background.
    queue->setBackgroundTaskIdentifier(7);
    // This event is queued behind "a" and "b". As nothing may be sent, there is no answer to wait
    // for, so the save happens within the call and takes all three in queue order.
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
    // The save also stores the session ID in the user defaults, outside the backlog file.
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
    // A post counts as delivered when a complete answer with a good status also says so in its
    // body. The 404 row carries an acknowledging body and the first row a good status, so neither
    // part is enough alone. A cutAfter of npos sends the whole body.
    const Case cases[] = {
        {"status not 1", false, 200, notOkReply(), std::string::npos, 0},
        {"404", false, 404, okReply(), std::string::npos, 0},
        {"cut body", false, 200, okReply(), 20, 0},
        {"time-out", false, 200, okReply(), std::string::npos, LocalHttpServer::kHeldMilliseconds},
        {"untrusted certificate", true, 200, okReply(), std::string::npos, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's set-up runs once for the whole test, so each round has to clear the state
        // and load the settings again itself.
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
        // The limit is shortened on the queued post itself, so that the held answer runs into it
        // without a long wait.
        queue->outboundQueue()[0]->setTimeoutMilliseconds(1000);
        queue->setCanPost(true);
        queue->flushQueue();
        ASSERT_TRUE(settle());
        EXPECT_EQ(methods(queue->outboundQueue()), std::vector<std::string>{"level_won"});

        LocalHttpServer::Reply ok;
        ok.body = okReply();
        server.setReply("/analytics", ok);
        // The https round succeeds the second time because the server's own certificate authority
        // is now configured; its reply was acceptable from the start.
        if (c.https)
            Torvane::ServiceSettings::set("tls_ca_file", server.caFile());
        queue->flushQueue();
        ASSERT_TRUE(settle());
        EXPECT_TRUE(queue->outboundQueue().empty());
        // Connections are shut down before this round's server goes out of scope.
        XKVConnectionQueueManager::shutdown();
    }
}

TEST_F(XKVPersistentAnalyticsConnectionTest, RestoredPostsGoOutUnchangedOneFileAfterAnother)
{
    writeBacklog(kNow - 100, {"old_1", "old_2"});
    writeBacklog(kNow - 50, {"old_3"});
    // Read before the queue starts, because the file is gone once its posts are acknowledged.
    // Index 0 is the older file, holding old_1 and old_2.
    const auto first = readBacklog(backlogFiles()[0]);

    LocalHttpServer server;
    auto queue = makeAcknowledgedQueue(server);
    queue->setCanPost(true);
    queue->restoreBacklogQueue();
    ASSERT_TRUE(settle());
    // The last acknowledgement of the first file brought the second.
    ASSERT_TRUE(TestSupport::pumpMainThreadUntil([&] { return posts(server).size() == 3; }));
    settle();
    const auto seen = posts(server);
    // The two posts of the first file may arrive in either order, so the names are compared
    // sorted; only the position of old_3 is fixed.
    EXPECT_EQ(sortedMethods(seen), (std::vector<std::string>{"old_1", "old_2", "old_3"}));
    EXPECT_EQ(seen[2].fields.at("method"), "old_3") << "the second file only once the first is acknowledged";
    for (const auto& post : seen) {
        if (post.fields.at("method") != "old_1")
            continue;
        // Timestamp and signature are those of the first making, 100 seconds earlier. A restored
        // post is sent as it was saved and is not signed again.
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
    auto queue = makeAcknowledgedQueue(server);

    queue->restoreBacklogQueue();
    EXPECT_EQ(Torvane::MainThreadQueue::pendingCount(), 0u) << "no save of this run yet";

    queue->analyticsEvent("before");
    queue->saveQueue();
    ASSERT_EQ(backlogFiles().size(), 1u);
    queue->analyticsEvent("after");
    // After a save in this run, a restore plans a flush for kNow + 5 and leaves the file alone.
    // "before" therefore stays on disk and "after" is the one post sent. Permission is granted
    // after this call and still counts, so it matters when the flush runs.
    queue->restoreBacklogQueue();
    EXPECT_EQ(backlogFiles().size(), 1u) << "no permission: no file is read";

    queue->setCanPost(true);
    Torvane::Clock::set(kNow + 4);
    // The condition is always false, so the queue is pumped for the full 0.2 seconds and a flush
    // that came too early would show.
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
    // The server answers without acknowledging, which keeps both posts in the restored queue and
    // their file on disk.
    later.body = notOkReply();
    server.setReply("/analytics", later);
    useServer(server);
    auto queue = makeQueue(server.url("/analytics"));
    queue->setCanPost(true);
    queue->restoreBacklogQueue();
    ASSERT_TRUE(settle());
    EXPECT_EQ(queue->backlogOutboundQueue().size(), 2u);
    const auto restoredFrom = backlogFiles();
    EXPECT_EQ(restoredFrom.size(), 1u) << "kept until its posts are acknowledged or saved again";

    // Quitting: the end post, then the save.
    ASSERT_NE(queue->analyticsEnd("app_end"), nullptr);
    EXPECT_EQ(queue->analyticsEnd("app_end"), nullptr) << "once per process";
    // The save puts restored posts before those of this run, giving old_1, old_2, app_end. The end
    // post is written although it is also on its way to the server, so it is not lost if no answer
    // comes before the process ends.
    queue->saveQueue();
    const auto files = backlogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files, restoredFrom) << "the restored file went once the new one was written";
    const auto saved = readBacklog(files[0]);
    std::vector<std::string> names;
    for (const auto& post : saved)
        names.push_back(post.at("method").printed());
    EXPECT_EQ(names, (std::vector<std::string>{"old_1", "old_2", "app_end"}));
    EXPECT_EQ(saved[0].at("timestamp").printed(), std::to_string(kNow - 100));
    EXPECT_TRUE(queue->backlogOutboundQueue().empty());
    // Lets the end post reach the server. The old posts appear once each, so the save did not send
    // them again.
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
    // The text breaks off after the comma and cannot be parsed. Its 0 would mean a known user, so
    // the 1 expected below shows that nothing is taken from a damaged file. The reset comes first
    // because defaults already in memory would hide the change.
    std::ofstream(mFolder / "analytics" / "defaults.json") << "{\"XKVFirstTimeUser\": 0,";
    queue = makeQueue();
    EXPECT_EQ(queue->analyticsStart("app_start")->params().at("is_new_user").integer(), 1);
    XKVUserDefaults::reset();
    EXPECT_EQ(XKVUserDefaults::standardUserDefaults().integerForKey("XKVFirstTimeUser"), 0);
}

// A kill (no quit, no save) at any point of a restore loses no post: the file
// stays until every post in it is acknowledged.
TEST_F(XKVPersistentAnalyticsConnectionTest, AKilledRunLosesNoRestoredPost)
{
    struct Case {
        const char* name;
        int status;
        int delayMilliseconds;
        bool answered; // the run lives until its answers are in
    };
    const Case cases[] = {
        {"refused", 403, 0, true},
        {"not acknowledged", 200, 0, true},
        {"killed before the answers", 200, LocalHttpServer::kHeldMilliseconds, false},
        {"acknowledged", 200, 0, true},
    };
    const std::vector<std::string> all{"old_1", "old_2", "old_3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous round left, so that the single file checked below is the one
        // just written.
        std::filesystem::remove_all(root());
        writeBacklog(kNow - 100, all);
        ASSERT_EQ(backlogFiles().size(), 1u);
        // Declared outside the inner block because the first server's record of posts ends with
        // that block.
        std::vector<std::string> acknowledged;
        {
            LocalHttpServer server;
            LocalHttpServer::Reply reply;
            reply.status = c.status;
            reply.body = std::string(c.name) == "not acknowledged" ? notOkReply() : okReply();
            reply.delayMilliseconds = c.delayMilliseconds;
            server.setReply("/analytics", reply);
            useServer(server);
            auto queue = makeQueue(server.url("/analytics"));
            queue->setCanPost(true);
            queue->restoreBacklogQueue();
            if (c.answered)
                ASSERT_TRUE(settle());
            else
                ASSERT_TRUE(TestSupport::pumpMainThreadUntil([&] { return posts(server).size() == 3; }));
            if (std::string(c.name) == "acknowledged")
                acknowledged = sortedMethods(posts(server));
            // The kill: the process ends with no quit and no save.
            XKVConnectionQueueManager::shutdown();
            queue.reset();
            resetAll();
        }
        LocalHttpServer server;
        auto queue = makeAcknowledgedQueue(server);
        queue->setCanPost(true);
        queue->restoreBacklogQueue();
        ASSERT_TRUE(settle());
        std::vector<std::string> delivered = sortedMethods(posts(server));
        // Adding what the first server acknowledged to what the second received must give each
        // post exactly once. A lost post would be missing, and an acknowledged one sent again
        // would appear twice. Posts that merely arrived at the first server do not count, as their
        // sender had no answer.
        delivered.insert(delivered.end(), acknowledged.begin(), acknowledged.end());
        std::sort(delivered.begin(), delivered.end());
        EXPECT_EQ(delivered, all);
        EXPECT_TRUE(backlogFiles().empty());
        XKVConnectionQueueManager::shutdown();
        queue.reset();
        resetAll();
    }
}

TEST_F(XKVPersistentAnalyticsConnectionTest, RestoredPostsPastThirtyDaysAreNeitherSentNorSavedAgain)
{
    const std::time_t day = 24 * 60 * 60;
    // With a bound of 30 days, 31 falls outside and 29 inside. They are separate files, so the
    // restore has to pass over the first one to reach the second.
    writeBacklog(kNow - 31 * day, {"month_old"});
    writeBacklog(kNow - 29 * day, {"recent"});
    LocalHttpServer server;
    LocalHttpServer::Reply refused;
    // A refusal keeps "recent" in the restored queue, so it is saved again and can pass the bound
    // later in this test.
    refused.status = 403;
    server.setReply("/analytics", refused);
    useServer(server);
    {
        auto queue = makeQueue(server.url("/analytics"));
        queue->setCanPost(true);
        queue->restoreBacklogQueue();
        ASSERT_TRUE(settle());
        EXPECT_EQ(methods(posts(server)), std::vector<std::string>{"recent"}) << "the file of old posts is passed over";
        EXPECT_EQ(methods(queue->backlogOutboundQueue()), std::vector<std::string>{"recent"});
        // A post of this run is no restored post, whatever its age.
        Torvane::Clock::set(kNow - 40 * day);
        queue->analyticsEvent("this_run");
        Torvane::Clock::set(kNow);
        ASSERT_TRUE(settle());
        queue->saveQueue();
    }
    auto files = backlogFiles();
    ASSERT_EQ(files.size(), 1u);
    std::vector<std::string> kept;
    for (const auto& post : readBacklog(files[0]))
        kept.push_back(post.at("method").printed());
    EXPECT_EQ(kept, (std::vector<std::string>{"recent", "this_run"}));

    // Two days on, the refused post has passed the bound as well.
    const size_t sent = posts(server).size();
    resetAll();
    // "recent" is now 29 + 2 = 31 days old. "this_run" comes from a file this time, so at 42 days
    // the bound applies to it as well and nothing is left to send.
    Torvane::Clock::set(kNow + 2 * day);
    auto queue = makeQueue(server.url("/analytics"));
    queue->setCanPost(true);
    queue->restoreBacklogQueue();
    ASSERT_TRUE(settle());
    EXPECT_EQ(posts(server).size(), sent) << "nothing more was sent";
    // Both queues are empty, so the save writes no file.
    queue->saveQueue();
    EXPECT_TRUE(backlogFiles().empty());
    std::vector<std::string> left;
    // The recursive walk lists folders as well as files, so an empty day folder left behind would
    // show up here.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root()))
        left.push_back(std::filesystem::relative(entry.path(), root()).string());
    EXPECT_EQ(left, std::vector<std::string>{"defaults.json"}) << "no file, no day folder";
}

} // namespace
