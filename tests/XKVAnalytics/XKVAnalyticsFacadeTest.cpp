#include "AnalyticsTestSupport.h"

#include "XKVPersistentAnalyticsConnection.h"

#include "Utilities/ApplicationNotifications.h"

using namespace AnalyticsTestSupport;

namespace {

class Refusing : public XKVAnalyticsDelegate {
public:
    std::optional<bool> analyticsCanUseNetwork() override { return false; }
};

class XKVAnalyticsFacadeTest : public AnalyticsTest {
protected:
    void serve(LocalHttpServer& server)
    {
        LocalHttpServer::Reply ok;
        ok.body = okReply();
        server.setReply("/analytics", ok);
        server.setReply("/push", ok);
        useServer(server);
    }
};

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
    analytics->setCanUseNetwork(false);
    EXPECT_TRUE(analytics->connection()->canPost()) << "the delegate already says no: nothing changes";
    EXPECT_FALSE(analytics->canUseNetwork());
    analytics->setCanUseNetwork(true);
    EXPECT_TRUE(analytics->connection()->canPost());
    analytics->setDelegate(nullptr);
}

TEST_F(XKVAnalyticsFacadeTest, RestrictedTrackingDropsHostEventsButNotTheStandardOnes)
{
    LocalHttpServer server;
    serve(server);
    XKVAnalytics* analytics = XKVAnalytics::initWithAppKey("key", "secret");
    analytics->setRestrictedTracking(true);
    analytics->setDebugLogging(true);
    analytics->logAnalyticsEvent("level_won", nlohmann::ordered_json{{"Level", "3"}});
    analytics->logAnalyticsEvent("level_won");
    analytics->logAnalyticsEvent("level_won", nullptr, XKVPostMap{{"extra", "x"}});
    EXPECT_TRUE(analytics->connection()->outboundQueue().empty());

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
    analytics->setCanUseNetwork(false);
    analytics->logAnalyticsEvent(std::nullopt);
    Torvane::Clock::set(kNow + 1);
    analytics->logAnalyticsEvent(std::nullopt, nlohmann::ordered_json{{"a", "1"}});
    Torvane::Clock::set(kNow + 2);
    analytics->logAnalyticsEvent(std::nullopt, nullptr, XKVPostMap{{"extra", "x"}});
    const auto& queue = analytics->connection()->outboundQueue();
    EXPECT_EQ(methods(queue), (std::vector<std::string>{"nil_scope", "nil_scope", "nil_scope"}));
    EXPECT_EQ(queue[0]->params().count("data"), 0u);
    EXPECT_EQ(queue[1]->params().at("data").printed(), "{ \"a\" : \"1\"  }");
    EXPECT_EQ(queue[2]->params().at("data").printed(), "") << "no context, empty data";
    EXPECT_EQ(queue[2]->params().at("extra").printed(), "x");
}

TEST_F(XKVAnalyticsFacadeTest, PushTokensGoOutAtOnceWhateverTheSettings)
{
    LocalHttpServer server;
    serve(server);
    Torvane::ServiceSettings::set("push_url", server.url("/push"));
    XKVAnalytics* analytics = XKVAnalytics::initWithAppKey("key", "secret");
    analytics->setCanUseNetwork(false);
    analytics->setRestrictedTracking(true);
    analytics->sendDeviceToken({0x0A, 0xFF}, "push key", "push secret");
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
    std::sort(tokens.begin(), tokens.end());
    EXPECT_EQ(tokens, (std::vector<std::string>{"", "0AFF"}));
    EXPECT_TRUE(analytics->connection()->outboundQueue().empty()) << "nothing queued or kept";
    EXPECT_EQ(XKVAnalytics::deviceTokenText({0x00, 0x01, 0xAB, 0x10}), "0001AB10");
}

} // namespace
