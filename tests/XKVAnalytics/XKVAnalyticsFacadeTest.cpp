/*
 * Drives the analytics client through its public object and checks what reaches a local server,
 * what waits in the outbound queue and what is saved for the next run. Tests that need to look at
 * posts before they leave take away the network permission and read the queue; the others serve a
 * positive reply, wait with settle and read the server's record. Two tests call resetAll halfway
 * to play a new start of the program with the same folder. Posts can arrive in any order, so lists
 * are sorted wherever several may be under way.
 */
#include "AnalyticsTestSupport.h"

#include "XKVPersistentAnalyticsConnection.h"

#include "Utilities/ApplicationNotifications.h"

using namespace AnalyticsTestSupport;

namespace {

// Always answers no. The optional result also allows a delegate to give no answer, in which case
// the client's own setting decides.
class Refusing : public XKVAnalyticsDelegate {
public:
    std::optional<bool> analyticsCanUseNetwork() override { return false; }
};

class XKVAnalyticsFacadeTest : public AnalyticsTest {
protected:
    // Prepares replies for both paths but sets only the analytics address. A test of push tokens
    // has to set push_url itself.
    void serve(LocalHttpServer& server)
    {
        LocalHttpServer::Reply ok;
        ok.body = okReply();
        server.setReply("/analytics", ok);
        server.setReply("/push", ok);
        useServer(server);
    }
};

// A second call with other credentials returns the existing object and changes nothing in it, as
// the key and address of the first call show. The null check at the start holds only because the
// fixture has destroyed any earlier instance.
TEST_F(XKVAnalyticsFacadeTest, TheFirstInitialisationIsTheOnlyOne)
{
    EXPECT_EQ(XKVAnalytics::sharedAnalyticsManager(), nullptr);
    XKVAnalytics* first = XKVAnalytics::initWithURL("https://analytics.test/api", "key 1", "secret 1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(XKVAnalytics::initWithAppKey("key 2", "secret 2", false), first);
    EXPECT_EQ(XKVAnalytics::sharedAnalyticsManager(), first);
    EXPECT_EQ(first->backend()->appKey(), "key 1");
    EXPECT_EQ(first->backend()->URL(), "https://analytics.test/api");
    EXPECT_TRUE(first->useNotificationsForStandardEvents());
    EXPECT_FALSE(first->restrictedTracking());
    EXPECT_FALSE(first->debugLogging());
    EXPECT_TRUE(first->connection()->canPost()) << "permission is granted at creation";
    EXPECT_EQ(first->tokenConnection(), nullptr);
}

TEST_F(XKVAnalyticsFacadeTest, PermissionFollowsTheDelegateWhenItAnswers)
{
    XKVAnalytics* analytics = XKVAnalytics::initWithAppKey("key", "secret");
    analytics->setCanUseNetwork(false);
    EXPECT_FALSE(analytics->canUseNetwork());
    EXPECT_FALSE(analytics->connection()->canPost());
    analytics->setCanUseNetwork(true);
    EXPECT_TRUE(analytics->connection()->canPost());

    Refusing refusing;
    analytics->setDelegate(&refusing);
    // The new value is compared with the delegate's answer, not with the value stored before. Both
    // are no, so the connection keeps the permission it got above, while canUseNetwork reports the
    // delegate's answer.
    analytics->setCanUseNetwork(false);
    EXPECT_TRUE(analytics->connection()->canPost()) << "the delegate already says no: nothing changes";
    EXPECT_FALSE(analytics->canUseNetwork());
    analytics->setCanUseNetwork(true);
    EXPECT_TRUE(analytics->connection()->canPost());
    // The delegate lives on this test's stack and the analytics object lives until TearDown, so
    // the pointer has to be taken back first.
    analytics->setDelegate(nullptr);
}

TEST_F(XKVAnalyticsFacadeTest, RestrictedTrackingDropsHostEventsButNotTheStandardOnes)
{
    LocalHttpServer server;
    serve(server);
    XKVAnalytics* analytics = XKVAnalytics::initWithAppKey("key", "secret");
    analytics->setRestrictedTracking(true);
    analytics->setDebugLogging(true);
    // The three calls cover the ways to log an event: with a context, with the scope alone, and
    // with extra fields but no context. Each must be dropped before it reaches the queue.
    analytics->logAnalyticsEvent("level_won", nlohmann::ordered_json{{"Level", "3"}});
    analytics->logAnalyticsEvent("level_won");
    analytics->logAnalyticsEvent("level_won", nullptr, XKVPostMap{{"extra", "x"}});
    EXPECT_TRUE(analytics->connection()->outboundQueue().empty());

    // Six triggers lead to four posts. The launch notification and logAppStart count as one start,
    // and the terminate notification and the explicit quit as one end.
    Torvane::NotificationCenter::post(Torvane::kApplicationDidFinishLaunchingNotification);
    analytics->logAppStart();
    Torvane::NotificationCenter::post(Torvane::kApplicationDidEnterBackgroundNotification);
    Torvane::NotificationCenter::post(Torvane::kApplicationWillEnterForegroundNotification);
    Torvane::NotificationCenter::post(Torvane::kApplicationWillTerminateNotification);
    analytics->logAnalyticsEventAppQuit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sortedMethods(posts(server)),
              (std::vector<std::string>{"app_background", "app_end", "app_foreground", "app_start"}))
        << "launch then logAppStart is one start; a second quit is no second end";
}

TEST_F(XKVAnalyticsFacadeTest, AMissingScopeIsSentAsNilScope)
{
    XKVAnalytics* analytics = XKVAnalytics::initWithAppKey("key", "secret");
    // Without permission the posts stay in the queue, where their fields can be read in the order
    // they were logged.
    analytics->setCanUseNetwork(false);
    analytics->logAnalyticsEvent(std::nullopt);
    // The clock moves one second per event, so the three posts carry different times.
    Torvane::Clock::set(kNow + 1);
    analytics->logAnalyticsEvent(std::nullopt, nlohmann::ordered_json{{"a", "1"}});
    Torvane::Clock::set(kNow + 2);
    analytics->logAnalyticsEvent(std::nullopt, nullptr, XKVPostMap{{"extra", "x"}});
    const auto& queue = analytics->connection()->outboundQueue();
    EXPECT_EQ(methods(queue), (std::vector<std::string>{"nil_scope", "nil_scope", "nil_scope"}));
    // The three forms differ in their data field: it is absent when only a scope is given, holds
    // the printed object when there is a context, and is present but empty when extra fields come
    // with a null context.
    EXPECT_EQ(queue[0]->params().count("data"), 0u);
    EXPECT_EQ(queue[1]->params().at("data").printed(), "{ \"a\" : \"1\"  }");
    EXPECT_EQ(queue[2]->params().at("data").printed(), "") << "no context, empty data";
    EXPECT_EQ(queue[2]->params().at("extra").printed(), "x");
}

// Neither the missing network permission nor restricted tracking holds back a token, and a token
// is not queued for later either.
TEST_F(XKVAnalyticsFacadeTest, PushTokensGoOutAtOnceWhateverTheSettings)
{
    LocalHttpServer server;
    serve(server);
    Torvane::ServiceSettings::set("push_url", server.url("/push"));
    XKVAnalytics* analytics = XKVAnalytics::initWithAppKey("key", "secret");
    analytics->setCanUseNetwork(false);
    analytics->setRestrictedTracking(true);
    analytics->sendDeviceToken({0x0A, 0xFF}, "push key", "push secret");
    // The second call passes another key, yet both posts must carry the first one. An empty token
    // is sent too, as an empty text.
    analytics->sendDeviceToken({}, "other key", "other secret");
    ASSERT_TRUE(settle());
    const auto seen = posts(server);
    ASSERT_EQ(seen.size(), 2u);
    std::vector<std::string> tokens;
    for (const auto& post : seen) {
        EXPECT_EQ(post.path, "/push");
        EXPECT_EQ(post.fields.at("method"), "save_notification");
        EXPECT_EQ(post.fields.at("api_key"), "push key") << "the first key and secret stay";
        EXPECT_EQ(post.fields.at("locale"), post.fields.at("locale_language"));
        EXPECT_FALSE(post.fields.at("locale").empty());
        tokens.push_back(post.fields.at("device_token"));
    }
    // The two posts may arrive in either order; sorted, the empty token comes first.
    std::sort(tokens.begin(), tokens.end());
    EXPECT_EQ(tokens, (std::vector<std::string>{"", "0AFF"}));
    EXPECT_TRUE(analytics->connection()->outboundQueue().empty()) << "nothing queued or kept";
    // Each byte becomes two uppercase hex digits with the leading zero kept, so 00 01 AB 10 gives
    // eight characters.
    EXPECT_EQ(XKVAnalytics::deviceTokenText({0x00, 0x01, 0xAB, 0x10}), "0001AB10");
}

TEST_F(XKVAnalyticsFacadeTest, AQuitSendsTheEndPostOnce)
{
    LocalHttpServer server;
    serve(server);
    XKVAnalytics* analytics = XKVAnalytics::initWithAppKey("key", "secret");
    analytics->logAppStart();
    ASSERT_TRUE(settle());
    // There is no settle after this call: the quit has to wait for the answer itself, since a
    // program that is closing runs no more frames. The start post was answered earlier, so the
    // order below is certain.
    analytics->appQuitNotification();
    EXPECT_EQ(methods(posts(server)), (std::vector<std::string>{"app_start", "app_end"}));
    EXPECT_TRUE(backlogFiles().empty()) << "acknowledged before the save: not kept";

    // The next run has nothing of the last one to send.
    resetAll();
    analytics = XKVAnalytics::initWithAppKey("key", "secret");
    analytics->logAppStart();
    ASSERT_TRUE(settle());
    // The server's record spans both runs. One start and one end come from the first and a single
    // start from the second; a resent post would appear as an extra entry.
    EXPECT_EQ(sortedMethods(posts(server)), (std::vector<std::string>{"app_end", "app_start", "app_start"}));
}

// With the shipped settings there is no key and no secret: the posts kept
// then are sent, once an address and a key are set, under that key.
TEST_F(XKVAnalyticsFacadeTest, PostsKeptWithoutAKeyGoOutUnderTheNewKeyAndSignature)
{
    XKVAnalytics* analytics = XKVAnalytics::initWithAppKey("", "");
    analytics->setCanUseNetwork(false);
    analytics->logAnalyticsEvent("player_info", nlohmann::ordered_json{{"device_id", "NULL"}});
    analytics->logAppStart();
    // The quit writes the three waiting posts to disk, and they share one backlog file.
    analytics->appQuitNotification();
    ASSERT_EQ(backlogFiles().size(), 1u);

    resetAll();
    // The later time separates the runs: kept posts still carry kNow, the new start carries kNow +
    // 60.
    Torvane::Clock::set(kNow + 60);
    LocalHttpServer server;
    serve(server);
    analytics = XKVAnalytics::initWithAppKey("new key", "new secret");
    analytics->logAppStart();
    ASSERT_TRUE(settle());

    // These two connections only compute signatures. Their address differs from the server's,
    // which does no harm because the analytics signature does not cover it. They are created after
    // settle, since the newest connection becomes the shared one.
    const auto verifier = XKVBackendConnection::create("https://elsewhere.test/", "new key", "new secret");
    const auto oldSecret = XKVBackendConnection::create("https://elsewhere.test/", "", "");
    std::vector<std::string> kept;
    for (const auto& post : posts(server)) {
        XKVPostMap fields;
        // The signature cannot cover itself, so it is left out before it is computed again.
        for (const auto& field : post.fields)
            if (field.first != "api_sig")
                fields[field.first] = field.second;
        EXPECT_EQ(post.fields.at("api_key"), "new key");
        EXPECT_EQ(post.fields.at("api_sig"), verifier->analyticsSignatureFromArguments(fields, "POST"))
            << post.fields.at("method");
        // Skips the start post of the second run; what is left are the posts of the first.
        if (post.fields.at("timestamp") != std::to_string(kNow))
            continue;
        kept.push_back(post.fields.at("method"));
        EXPECT_NE(post.fields.at("api_sig"), oldSecret->analyticsSignatureFromArguments(fields, "POST"));
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"app_end", "app_start", "player_info"}))
        << "the kept posts, their own time unchanged";
    // Once accepted, the kept posts must also leave the disk, or the next run would send them
    // again.
    EXPECT_TRUE(backlogFiles().empty());
}

} // namespace
