/*
 * Checks the posts a backend connection builds, down to single fields, signatures and headers, by
 * reading them from the response object instead of a server. Signatures are computed a second time
 * with OpenSSL, so that the client's code is not compared with itself. The fixture creates one
 * connection with known credentials at a fixed time, and most tests call it and look at params or
 * request. The last tests cover who owns the shared connections and that the settings supplied
 * with the program lead to no traffic.
 */
#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"
#include "XKVDevice.h"
#include "XKVInstallValues.h"
#include "XKVStringEncoding.h"

#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Base64.h"
#include "Utilities/Clock.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <ctime>
#include <string>

using Torvane::ServiceSettings;

namespace {

// Computes an HMAC-SHA1 of the message with the secret and a trailing "&" as key, then encodes it
// as Base64 and escapes that for a URL. The 20 bytes of the digest make 28 Base64 characters
// ending in "=", so the last step does change the text.
std::string expectedSignature(const std::string& message, const std::string& secret)
{
    const std::string key = secret + "&";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &length);
    return XKVStringEncoding::encodedURLParameterString(Torvane::Base64::encode(digest, length));
}

class XKVAnalyticsPostTest : public ::testing::Test {
protected:
    // The settings are cleared and the clock is fixed before the connection is created, so that it
    // starts from known values. TZ is only saved here, because one of the tests changes it.
    void SetUp() override
    {
        ServiceSettings::reset();
        XKVInstallValues::reset();
        XKVDevice::reset();
        Torvane::Clock::set(1700000000);
        const char* tz = std::getenv("TZ");
        mSavedTZ = tz ? std::optional<std::string>(tz) : std::nullopt;
        mConnection = XKVBackendConnection::create("https://analytics.test/api", "the key", "the secret");
        mConnection->setApplicationInfo("1.2", "org.example.game");
    }
    void TearDown() override
    {
        if (mSavedTZ)
            ::setenv("TZ", mSavedTZ->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        // The shared analytics connection has an owner of its own and would outlive the fixture's
        // pointer, so the next test would get this one's connection.
        XKVBackendConnection::resetSharedAnalyticsConnection();
        Torvane::Clock::reset();
        Torvane::ReachabilityService::shutdown();
        Torvane::MainThreadQueue::reset();
        ServiceSettings::reset();
        XKVInstallValues::reset();
        XKVDevice::reset();
    }

    // Keeps the connection alive for the test: sharedBackendConnection alone does not own it and
    // gives null once the last owner is gone.
    std::shared_ptr<XKVBackendConnection> mConnection;
    std::optional<std::string> mSavedTZ;
};

TEST_F(XKVAnalyticsPostTest, AnalyticsSignatureCoversSortedTextFieldsOnly)
{
    const XKVPostMap post{{"api_key", "k"},
                          {"UTCTime", "t 1"},
                          {"XKVLibVersion", "3.1.12"},
                          {"is_lat", 1},
                          {"photo", std::vector<uint8_t>{1, 2, 3}}};
    // Fields are sorted by byte value, so uppercase names come before lowercase ones. The integer
    // is signed as text and the binary photo is left out. The joined text is escaped as a whole
    // after its values were encoded: "=" becomes %3D once, while the space in "t 1" ends up as
    // %252B.
    const std::string message = "UTCTime%3Dt%252B1%26XKVLibVersion%3D3.1.12%26api_key%3Dk%26is_lat%3D1";
    EXPECT_EQ(mConnection->analyticsSignatureFromArguments(post, "POST"), expectedSignature(message, "the secret"));

    // The general signature covers the same fields but puts the HTTP method and the escaped
    // address in front, which ties it to one address. The analytics signature has neither.
    const std::string generic = "POST&https%3A%2F%2Fanalytics.test%2Fapi&" + message;
    EXPECT_EQ(mConnection->signatureFromArguments(post, "POST"), expectedSignature(generic, "the secret"));
}

TEST_F(XKVAnalyticsPostTest, LocalTimeCarriesItsOffsetInSeconds)
{
    struct Case {
        const char* tz;
        const char* text;
    };
    // The text gives local time, whatever the method's name says. Signs in TZ are reversed, so
    // EET-2 is two hours ahead: 22:13:20 becomes 00:13:20 on the next day. The offset is filled
    // with zeros to five characters, sign included, hence 07200 and -3600, while -18000 simply
    // takes six.
    const Case cases[] = {
        {"EET-2", "2023-11-15 00:13:20 07200 (EET)"},
        {"AAA1", "2023-11-14 21:13:20 -3600 (AAA)"},
        {"EST5", "2023-11-14 17:13:20 -18000 (EST)"},
        {"UTC0", "2023-11-14 22:13:20 00000 (UTC)"},
    };
    for (const Case& c : cases) {
        ::setenv("TZ", c.tz, 1);
        ::tzset();
        EXPECT_EQ(XKVBackendConnection::UTCTimeString(), c.text) << c.tz;
    }
}

TEST_F(XKVAnalyticsPostTest, EventPostsCarryTagsFieldsAndContextThenTheSignature)
{
    struct Case {
        const char* scope;
        const char* tag;
        bool newUser;
    };
    // The tag depends on the scope and may differ from it, as with app_foreground, which also
    // carries the mark for a new user. A scope without a tag must leave the field out and not send
    // it empty.
    const Case cases[] = {{"game_action", "game_action", false}, {"app_foreground", "clicked_link", true}, {"level_end", nullptr, false}};
    for (const Case& c : cases) {
        const XKVPostMap post = mConnection->callAnalyticsRemoteMethod(c.scope, std::nullopt)->params();
        EXPECT_EQ(post.at("method").printed(), c.scope);
        EXPECT_EQ(post.count("tag") ? post.at("tag").printed() : std::string("(none)"), c.tag ? c.tag : "(none)");
        EXPECT_EQ(post.count("is_new_user"), c.newUser ? 1u : 0u) << c.scope;
        EXPECT_EQ(post.count("data"), 0u) << "no context, no data";
    }

    // The caller's timestamp replaces the one taken from the clock, and the unknown field is added
    // as it is.
    const XKVPostMap fields{{"timestamp", "42"}, {"extra", "x y"}};
    const XKVPostMap post = mConnection->callAnalyticsRemoteMethod("level_end", std::string("{  }"), fields)->params();
    EXPECT_EQ(post.at("timestamp").printed(), "42");
    EXPECT_EQ(post.at("extra").printed(), "x y");
    EXPECT_EQ(post.at("data").printed(), "{  }");
    EXPECT_EQ(post.at("api_key").printed(), "the key");
    EXPECT_EQ(post.at("XKVLibVersion").printed(), "3.1.12");
    EXPECT_EQ(post.at("app_version").printed(), "1.2");
    EXPECT_EQ(post.at("bundle_id").printed(), "org.example.game");
    EXPECT_EQ(post.at("model").printed(), "Desktop");
    EXPECT_EQ(post.at("onlineflag").printed(), "0") << "no analytics address: offline";
    EXPECT_EQ(post.at("is_lat").integer(), 1);
    EXPECT_EQ(post.at("session_hash").printed(), mConnection->sessionID());
    EXPECT_EQ(post.at("m_token").printed(), XKVDevice::macInfo());
    // The sum is zero only if both fields are absent.
    EXPECT_EQ(post.count("ios_vendor_id") + post.count("ios_advertising_id"), 0u);

    // Signing the finished fields again gives the same text only if the client signed last. A
    // signature made while the clock's timestamp was still in place would not match.
    XKVPostMap unsigned_ = post;
    unsigned_.erase("api_sig");
    EXPECT_EQ(post.at("api_sig").printed(), mConnection->analyticsSignatureFromArguments(unsigned_, "POST"))
        << "signed after the extra timestamp replaced the core one";
}

// The order of precedence is the reverse of the one for event posts: the caller's api_key loses to
// the connection's own, while a field the core does not have, such as the tag, stays.
TEST_F(XKVAnalyticsPostTest, InitialPostLetsCoreFieldsWinAndAddsTheClient)
{
    mConnection->setClientIdentifier(std::string("client-7"));
    const XKVPostMap post =
        mConnection->callInitialAnalyticsRemoteMethod("app_start", {{"tag", "first"}, {"api_key", "caller"}})->params();
    EXPECT_EQ(post.at("tag").printed(), "first");
    EXPECT_EQ(post.at("api_key").printed(), "the key");
    EXPECT_EQ(post.at("client_id").printed(), "client-7");
    EXPECT_EQ(post.count("data"), 0u);

    // The stored post already has its signature, and the comparison includes it, so neither time
    // nor signature may be made anew here.
    const auto resent = mConnection->callAnalyticsRemoteMethodWithPOSTData(post);
    EXPECT_EQ(resent->params(), post) << "a stored post goes out unchanged";
}

TEST_F(XKVAnalyticsPostTest, CredentialsGoOnlyToTheConfiguredService)
{
    // The path differs from the connection's /api on purpose: the host decides whether the
    // credentials are sent, not the full address.
    ServiceSettings::set("analytics_url", "https://analytics.test/other-path");
    ServiceSettings::set("analytics_auth_user", "U");
    ServiceSettings::set("analytics_auth_password", "P");
    auto own = mConnection->callAnalyticsRemoteMethod("game_action", std::nullopt);
    const auto& headers = own->request().headers;
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].second, std::string("multipart/form-data; boundary=") + XKVBackendResponse::kBoundary);
    EXPECT_EQ(headers[1], (std::pair<std::string, std::string>{"Authorization", "FD U:P"}));
    EXPECT_EQ(own->authUsername(), "U");
    EXPECT_EQ(own->authPassword(), "P");

    // Another host gets the content type header and nothing more, although the credentials are
    // still in the settings.
    auto elsewhere = XKVBackendConnection::create("https://other.test/api", "k", "s");
    auto foreign = elsewhere->callAnalyticsRemoteMethod("game_action", std::nullopt);
    EXPECT_EQ(foreign->request().headers.size(), 1u);
    EXPECT_EQ(foreign->authUsername(), "");
    EXPECT_EQ(XKVBackendConnection::sharedBackendConnection(), elsewhere);
}

TEST_F(XKVAnalyticsPostTest, TheAnalyticsConnectionIsTheSharedOneOfTheFirstCallKeptAlive)
{
    const XKVBackendConnection* first = mConnection.get();
    // The first call fixes the choice, so it has to come before the second connection is created.
    EXPECT_EQ(XKVBackendConnection::sharedAnalyticsConnection(), mConnection);
    auto later = XKVBackendConnection::create("https://other.test/api", "k", "s");
    EXPECT_EQ(XKVBackendConnection::sharedBackendConnection(), later);
    EXPECT_EQ(XKVBackendConnection::sharedAnalyticsConnection(), mConnection) << "not the newer shared one";
    later.reset();
    // With both pointers dropped, only the analytics connection's own reference is left. The plain
    // shared one is now null, which shows that it does not keep its object alive.
    mConnection.reset();
    EXPECT_EQ(XKVBackendConnection::sharedBackendConnection(), nullptr);
    auto kept = XKVBackendConnection::sharedAnalyticsConnection();
    ASSERT_EQ(kept.get(), first) << "outlives every other owner";
    EXPECT_EQ(kept->appKey(), "the key");

    // None at the first call stays none, whatever is shared later.
    XKVBackendConnection::resetSharedAnalyticsConnection();
    // Releases the last owner, so the next call finds no connection to adopt. That empty result is
    // remembered as well, until the next reset.
    kept.reset();
    EXPECT_EQ(XKVBackendConnection::sharedAnalyticsConnection(), nullptr);
    auto another = XKVBackendConnection::create("https://analytics.test/api", "k2", "s2");
    EXPECT_EQ(XKVBackendConnection::sharedAnalyticsConnection(), nullptr);
}

} // namespace

namespace {

TEST_F(XKVAnalyticsPostTest, TheShippedSettingsSendNothing)
{
    ServiceSettings::load("", CONTENT_DIR);
    EXPECT_EQ(ServiceSettings::get("analytics_url"), "");
    EXPECT_EQ(ServiceSettings::get("push_url"), "");
    // Only the lengths are checked, so another value of the same length would still pass.
    EXPECT_EQ(ServiceSettings::get("analytics_auth_user").size(), 36u);
    EXPECT_EQ(ServiceSettings::get("analytics_auth_password").size(), 48u);
    const XKVPostMap post = mConnection->callAnalyticsRemoteMethod("game_action", std::nullopt)->params();
    EXPECT_EQ(post.at("onlineflag").printed(), "0");
    // A check of an address would report back through the main-thread queue, so a short wait
    // without any task shows that none began.
    EXPECT_FALSE(Torvane::MainThreadQueue::waitForTask(0.2)) << "no check of any address was started";
}

} // namespace
