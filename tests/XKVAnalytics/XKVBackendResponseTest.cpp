/*
 * Sends analytics posts through a connection to a local HTTP server, then checks both what the
 * server received and what the response object reports. A test points the service settings at the
 * server, sets the server's reply, obtains a response from the connection, starts it with a target
 * and pumps the main-thread queue until that target has run. Settings, main-thread queue,
 * observers, install values and device are shared by the whole process, so the fixture resets them
 * before a test and stops the background services after it. Failure notices are counted through
 * the notification center, separately from the calls to the target.
 */
#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"
#include "XKVConnectionQueueManager.h"
#include "XKVDevice.h"
#include "XKVHTTPRequest.h"
#include "XKVInstallValues.h"

#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <string>

using Torvane::ServiceSettings;
using TestSupport::pumpMainThreadUntil;

namespace {

// The posts only: building a post also checks the service with a HEAD.
std::vector<LocalHttpServer::Recorded> posts(const LocalHttpServer& server)
{
    std::vector<LocalHttpServer::Recorded> result;
    for (const auto& request : server.requests())
        if (request.method == "POST")
            result.push_back(request);
    return result;
}

// The argument goes in unescaped, so callers pass ready XML: pairs of key and value elements for
// the top-level dictionary.
std::string plist(const std::string& dict)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + dict + "</dict></plist>";
}

class XKVBackendResponseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceSettings::reset();
        Torvane::MainThreadQueue::reset();
        Torvane::NotificationCenter::reset();
        XKVInstallValues::reset();
        XKVDevice::reset();
        // The observer captures this fixture, which gtest destroys after the test, so it must not
        // outlive TearDown, where the center is reset again.
        Torvane::NotificationCenter::addObserver(kBackendConnectionFailureNotification,
                                                 [this](const std::string&, const void*) { ++mFailures; });
        // The level is one static for the whole test program; without the saved value, tests that
        // run later would inherit the FATAL level.
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // Unreadable replies are expected here; their ERROR lines are noise.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    }
    void TearDown() override
    {
        // Both services stop before the main-thread queue is reset, so a callback they still post
        // while stopping is not left behind for the next test.
        XKVConnectionQueueManager::shutdown();
        Torvane::ReachabilityService::shutdown();
        Torvane::MainThreadQueue::reset();
        Torvane::NotificationCenter::reset();
        ServiceSettings::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    void useAnalyticsService(const LocalHttpServer& server)
    {
        // The URL setting decides which server counts as the analytics service, and the user and
        // password end up in the Authorization header as "FD user-1:pass-1". The CA file is set
        // only for a server that has one.
        ServiceSettings::set("analytics_url", server.url("/analytics"));
        ServiceSettings::set("analytics_auth_user", "user-1");
        ServiceSettings::set("analytics_auth_password", "pass-1");
        if (!server.caFile().empty())
            ServiceSettings::set("tls_ca_file", server.caFile());
    }

    // Starts the response and waits for its action; the number of calls.
    int sendAndWait(const std::shared_ptr<XKVBackendResponse>& response)
    {
        // A result of 0 means the wait gave up before the action ran, and one above 1 that it ran
        // again during the extra pump. Comparing with exactly 1 catches both.
        int calls = 0;
        response->returnTarget([&calls](XKVBackendResponse&) { ++calls; });
        pumpMainThreadUntil([&] { return calls > 0; });
        // Nothing more arrives for it.
        pumpMainThreadUntil([] { return false; }, 0.1);
        return calls;
    }

    // Failure notices since SetUp. The count adds up within a test, so a second failing request is
    // expected to bring it to 2, not 1.
    int mFailures = 0;
    int mSavedSeverity = 0;
};

// Follows one successful call from the arguments to the parts the server parsed, and back to the
// status and content of the reply.
TEST_F(XKVBackendResponseTest, SignedPostReachesTheServerAndTheReplyTheMainThread)
{
    LocalHttpServer server;
    useAnalyticsService(server);
    LocalHttpServer::Reply reply;
    reply.body = plist("<key>status</key><dict><key>code</key><string>1</string><key>reason</key><string>fine</string>"
                       "</dict><key>content</key><string>stored</string>");
    server.setReply("/analytics", reply);
    auto connection = XKVBackendConnection::create(server.url("/analytics"), "key", "secret");
    auto response = connection->callAnalyticsRemoteMethod("game_action", std::string("{ \"a\" : 1 }"),
                                                          XKVPostMap{{"photo", std::vector<uint8_t>{0, 255}}});

    EXPECT_EQ(sendAndWait(response), 1);
    // The count of running responses is back at 0 once the action has been called, so a finished
    // response does not stay counted.
    EXPECT_EQ(XKVBackendResponse::responsesUnderWay(), 0);
    EXPECT_TRUE(response->ok());
    EXPECT_EQ(response->statusCode(), 1);
    EXPECT_EQ(response->statusText(), "fine");
    ASSERT_NE(response->content(), nullptr);
    EXPECT_EQ(response->content()->text(), "stored");
    EXPECT_EQ(mFailures, 0);

    const auto seen = posts(server);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Authorization"), "FD user-1:pass-1");
    EXPECT_EQ(seen[0].header("Content-Type"),
              std::string("multipart/form-data; boundary=") + XKVBackendResponse::kBoundary);
    // Equal sizes and the lookups below together show that the server got exactly these fields:
    // at() throws for a missing name, and an additional part would break the count.
    ASSERT_EQ(seen[0].fields.size(), response->params().size()) << "a part per field";
    for (const auto& field : response->params()) {
        // The explicit length of 2 is needed because the bytes start with a NUL; built from the
        // literal alone, the expected string would be empty.
        if (field.second.isBytes())
            EXPECT_EQ(seen[0].fields.at(field.first), std::string("\0\xff", 2));
        else
            EXPECT_EQ(seen[0].fields.at(field.first), field.second.printed()) << field.first;
    }
    EXPECT_EQ(seen[0].fileNames.at("photo"), "uplodedPhoto");
}

// Runs well-formed, incomplete and unreadable replies through one connection. The action must run
// once for each of them, whatever the body holds.
TEST_F(XKVBackendResponseTest, RepliesAreReadDefensively)
{
    struct Case {
        std::string body;
        bool ok;
        int64_t code;
        bool hasContent;
    };
    // The code is accepted as an integer or as text, so 1 and "1" both mean success. A code of 0
    // or no status at all is not ok, yet content is still read without a status. An empty content
    // string counts as no content. From the empty body on, the replies hold no top-level
    // dictionary and read as code 0 with no content.
    const Case cases[] = {
        {plist("<key>status</key><dict><key>code</key><integer>1</integer></dict>"
               "<key>content</key><string>x</string>"), true, 1, true},
        {plist("<key>status</key><dict><key>code</key><string>1</string></dict>"
               "<key>content</key><string></string>"), true, 1, false},
        {plist("<key>status</key><dict><key>code</key><integer>0</integer></dict>"), false, 0, false},
        {plist("<key>content</key><string>x</string>"), false, 0, true},
        {"", false, 0, false},
        {"bplist00\x01\x02", false, 0, false},
        {"<html>error</html>", false, 0, false},
        {"<?xml version=\"1.0\"?><plist><array/></plist>", false, 0, false},
    };
    LocalHttpServer server;
    useAnalyticsService(server);
    auto connection = XKVBackendConnection::create(server.url("/analytics"), "key", "secret");
    for (const Case& c : cases) {
        LocalHttpServer::Reply reply;
        reply.body = c.body;
        server.setReply("/analytics", reply);
        auto response = connection->callAnalyticsRemoteMethod("game_action", std::nullopt);
        ASSERT_EQ(sendAndWait(response), 1) << c.body;
        // Even an empty or unreadable body leaves a response object behind once the request has
        // ended; only its values show that nothing useful came.
        ASSERT_NE(response->response(), nullptr);
        EXPECT_EQ(response->ok(), c.ok) << c.body;
        EXPECT_EQ(response->statusCode(), c.code) << c.body;
        EXPECT_EQ(response->content() != nullptr, c.hasContent) << c.body;
    }
}

// Logs in, then sends a second reply whose account fields must be ignored, and last checks that
// logging out clears the account.
TEST_F(XKVBackendResponseTest, AccountFieldsChangeOnlyForNonEmptyTexts)
{
    LocalHttpServer server;
    useAnalyticsService(server);
    auto connection = XKVBackendConnection::create(server.url("/analytics"), "key", "secret");
    LocalHttpServer::Reply reply;
    reply.body = plist("<key>authenticated</key><string>alice</string><key>authenticated_id</key><string>7</string>");
    server.setReply("/analytics", reply);
    sendAndWait(connection->loginUsername("alice", "pw"));
    EXPECT_EQ(connection->authenticatedUsername(), std::string("alice"));
    EXPECT_TRUE(connection->authenticated());

    // Neither field may replace the stored one: the name is empty, and the ID is an integer
    // instead of a text. The connection therefore keeps "alice" and "7", not 8.
    reply.body = plist("<key>authenticated</key><string></string><key>authenticated_id</key><integer>8</integer>");
    server.setReply("/analytics", reply);
    sendAndWait(connection->callRemoteMethod("brennic.auth.login", std::nullopt));
    EXPECT_EQ(connection->authenticatedUsername(), std::string("alice"));
    EXPECT_EQ(connection->authenticatedID(), std::string("7"));
    // Copied, not bound to a reference, because the list that posts() returns is gone at the end
    // of this statement.
    const auto generic = posts(server).back();
    EXPECT_EQ(generic.fields.at("method"), "brennic.auth.login");
    EXPECT_EQ(generic.fields.at("format"), "plist");
    EXPECT_EQ(generic.header("Authorization"), "") << "generic calls carry no analytics credentials";
    // A signature cannot cover itself, so api_sig is left out when the post is rebuilt from the
    // received fields and signed again by the same connection.
    EXPECT_EQ(generic.fields.at("api_sig"), [&] {
        XKVPostMap signedPost;
        for (const auto& field : generic.fields)
            if (field.first != "api_sig")
                signedPost[field.first] = field.second;
        return connection->signatureFromArguments(signedPost, "POST");
    }()) << "the server can check the generic signature from what it received";

    connection->logout();
    EXPECT_FALSE(connection->authenticated());
    EXPECT_FALSE(connection->authenticatedID().has_value());
}

// Starts two responses, cancels one, and checks that the other still finishes normally.
TEST_F(XKVBackendResponseTest, CancelKeepsTheActionAwayAndTheCountBalanced)
{
    LocalHttpServer server;
    useAnalyticsService(server);
    LocalHttpServer::Reply slow;
    // The delay keeps both replies outstanding while the first response is cancelled.
    slow.delayMilliseconds = 400;
    slow.body = plist("<key>status</key><dict><key>code</key><integer>1</integer></dict>");
    server.setReply("/analytics", slow);
    auto connection = XKVBackendConnection::create(server.url("/analytics"), "key", "secret");
    auto first = connection->callAnalyticsRemoteMethod("game_action", std::nullopt);
    auto second = connection->callAnalyticsRemoteMethod("game_action", std::nullopt);
    int calls = 0;
    first->returnTarget([&](XKVBackendResponse&) { ++calls; });
    second->returnTarget([&](XKVBackendResponse&) { ++calls; });
    // Both count as under way as soon as returnTarget has been called, before anything is pumped.
    // The cancel then takes its own response off at once, so the count goes 2, 1, 0.
    EXPECT_EQ(XKVBackendResponse::responsesUnderWay(), 2);
    first->cancel();
    EXPECT_EQ(XKVBackendResponse::responsesUnderWay(), 1);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return calls == 1; }));
    // Goes on pumping after the second reply, to give a late reply to the cancelled request the
    // chance to show up as a second call.
    pumpMainThreadUntil([] { return false; }, 0.6);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(XKVBackendResponse::responsesUnderWay(), 0);
    EXPECT_TRUE(second->ok());
    // Null here, unlike after a reply that could not be read: a cancelled response never gets a
    // response object.
    EXPECT_EQ(first->response(), nullptr);
}

// Tries an error status, a reply that breaks off and a server that stays silent. Each must call
// the action once and add one failure notice.
TEST_F(XKVBackendResponseTest, FailuresEndOnceOnTheMainThread)
{
    LocalHttpServer server;
    useAnalyticsService(server);
    auto connection = XKVBackendConnection::create(server.url("/analytics"), "key", "secret");

    LocalHttpServer::Reply missing;
    missing.status = 404;
    missing.body = plist("<key>status</key><dict><key>code</key><integer>1</integer></dict>");
    server.setReply("/analytics", missing);
    auto response = connection->callAnalyticsRemoteMethod("game_action", std::nullopt);
    EXPECT_EQ(sendAndWait(response), 1);
    EXPECT_EQ(mFailures, 1) << "an error status posts the failure notice";
    EXPECT_FALSE(response->ok()) << "even with a body that claims success";

    LocalHttpServer::Reply cut;
    cut.body = plist("<key>status</key><dict><key>code</key><integer>1</integer></dict>");
    // The reply stops long before the body is complete. A broken transfer is treated like an error
    // status, so the notice count rises to 2.
    cut.cutAfter = 20;
    server.setReply("/analytics", cut);
    response = connection->callAnalyticsRemoteMethod("game_action", std::nullopt);
    EXPECT_EQ(sendAndWait(response), 1);
    EXPECT_EQ(mFailures, 2);
    EXPECT_FALSE(response->ok());

    // Held: only the time-out ends it before the wait gives up.
    LocalHttpServer::Reply silent;
    silent.delayMilliseconds = LocalHttpServer::kHeldMilliseconds;
    server.setReply("/analytics", silent);
    response = connection->callAnalyticsRemoteMethod("game_action", std::nullopt);
    // Must be set before sendAndWait, which starts the request.
    response->setTimeoutMilliseconds(1000);
    EXPECT_EQ(sendAndWait(response), 1);
    EXPECT_EQ(mFailures, 3);
    EXPECT_FALSE(response->ok());
    EXPECT_EQ(XKVBackendResponse::responsesUnderWay(), 0);
    server.stop();
}

// Calls a TLS server first without and then with its CA file in the settings.
TEST_F(XKVBackendResponseTest, TlsNeedsTheTrustedAuthority)
{
    LocalHttpServer server(true);
    LocalHttpServer::Reply reply;
    reply.body = plist("<key>status</key><dict><key>code</key><integer>1</integer></dict>");
    server.setReply("/analytics", reply);
    // The settings are filled by hand because useAnalyticsService would set the CA file at once,
    // and the first call has to run without it.
    ServiceSettings::set("analytics_url", server.url("/analytics"));
    auto connection = XKVBackendConnection::create(server.url("/analytics"), "key", "secret");

    auto refused = connection->callAnalyticsRemoteMethod("game_action", std::nullopt);
    EXPECT_EQ(sendAndWait(refused), 1);
    EXPECT_FALSE(refused->ok());
    // Nothing was posted at all: the request ended before any field or credential reached the
    // server.
    EXPECT_TRUE(posts(server).empty());

    // The same connection is used again, so the CA file has to be picked up for each request and
    // not just when the connection is created.
    ServiceSettings::set("tls_ca_file", server.caFile());
    auto trusted = connection->callAnalyticsRemoteMethod("game_action", std::nullopt);
    EXPECT_EQ(sendAndWait(trusted), 1);
    EXPECT_TRUE(trusted->ok());
}

// Two servers ask for the same credentials, but only the first is named in the analytics_url
// setting. What differs is therefore the address alone.
TEST_F(XKVBackendResponseTest, ChallengesGetCredentialsOnlyFromTheAnalyticsService)
{
    LocalHttpServer analytics;
    LocalHttpServer other;
    useAnalyticsService(analytics);
    LocalHttpServer::Reply challenge;
    challenge.challenge = true;
    challenge.user = "user-1";
    challenge.password = "pass-1";
    challenge.body = plist("<key>status</key><dict><key>code</key><integer>1</integer></dict>");
    analytics.setReply("/analytics", challenge);
    other.setReply("/analytics", challenge);

    auto own = XKVBackendConnection::create(analytics.url("/analytics"), "key", "secret");
    auto refused = own->callAnalyticsRemoteMethod("game_action", std::nullopt);
    EXPECT_EQ(sendAndWait(refused), 1) << "a 401 after the credentials were offered ends the request";
    EXPECT_FALSE(refused->ok());

    auto foreign = XKVBackendConnection::create(other.url("/analytics"), "key", "secret");
    auto unanswered = foreign->callAnalyticsRemoteMethod("game_action", std::nullopt);
    EXPECT_EQ(sendAndWait(unanswered), 1);
    EXPECT_FALSE(unanswered->ok());
    // Looks at every request and not only the posts, since the HEAD check must not carry the
    // credentials either.
    for (const auto& request : other.requests())
        EXPECT_EQ(request.header("Authorization"), "");
}

} // namespace
