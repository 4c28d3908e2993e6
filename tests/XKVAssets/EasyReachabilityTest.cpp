/*
 * Tests how raw network flags become a reachability status and how the mode-based check reads it.
 * The first two tests need no network: a flags source put in by the test answers for each address
 * asked about. The other two go by the configured service instead; with none set the answer is
 * offline, and with one set a HEAD request runs in the background and its result is announced by
 * notification.
 */
#include "XKVAssetsTestSupport.h"

#include "EasyReachability.h"
#include "XKVNetworkReachability.h"

#include "Network/ReachabilityService.h"
#include "Utilities/NotificationCenter.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <map>

using Torvane::ServiceSettings;
using TestSupport::pumpMainThreadUntil;
using R = EasyReachability;

namespace {

class EasyReachabilityTest : public XKVAssetsTest::FolderTest {
protected:
    void TearDown() override
    {
        // The source and the shared object outlive a test, and a source may hold references to its
        // locals, so both are cleared here.
        R::setFlagsSource(nullptr);
        R::sharedReachability().reset();
        XKVAssetsTest::FolderTest::TearDown();
    }
};

} // namespace

TEST_F(EasyReachabilityTest, FlagsMakeTheStatusAndTheModesReadIt)
{
    struct Case {
        uint32_t flags;
        int status;
        bool mode0;
        bool mode1;
    };
    // Status 0 is unreachable and 2 is Wi-Fi; mode 0 accepts either non-zero status, mode 1 wants
    // 2. A required connection cancels reachable unless the WWAN flag is set too, a transient one
    // lowers it to 1, and without reachable the others count for nothing.
    const Case cases[] = {
        {0, 0, false, false},
        {R::kFlagReachable, 2, true, true},
        {R::kFlagReachable | R::kFlagConnectionRequired, 0, false, false},
        {R::kFlagReachable | R::kFlagConnectionRequired | R::kFlagIsWWAN, 2, true, true},
        {R::kFlagReachable | R::kFlagTransientConnection, 1, true, false},
        {R::kFlagTransientConnection | R::kFlagIsWWAN, 0, false, false},
    };
    ServiceSettings::set("assets_url", "https://assets.example.test/zolt/api/");
    uint32_t flags = 0;
    std::map<std::string, int> asked;
    // Reads flags by reference, so each row takes effect without a new source.
    R::setFlagsSource([&](const std::string& address) {
        ++asked[address];
        return flags;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        flags = c.flags;
        EXPECT_EQ(R::statusForFlags(c.flags), c.status);
        EXPECT_EQ(XKVNetworkReachability::isNetworkReachable(0), c.mode0);
        EXPECT_EQ(XKVNetworkReachability::isNetworkReachable(1), c.mode1);
        // An unknown mode counts as offline, whatever the status.
        EXPECT_EQ(XKVNetworkReachability::isNetworkReachable(-1), false);
        EXPECT_EQ(R::sharedReachability().internetConnectionStatus(), c.status);
        EXPECT_EQ(R::sharedReachability().localWiFiConnectionStatus(), 0);
    }
    // The configured service was asked about, as it stands, and nothing else.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.begin()->first, "https://assets.example.test/zolt/api/");
}

TEST_F(EasyReachabilityTest, HostsAndAddressesKeepOneQueryEach)
{
    R& shared = R::sharedReachability();
    // Names and addresses alike are asked about as an https URL with a trailing slash.
    R::setFlagsSource([](const std::string& address) {
        return address == "https://10.0.0.1/" || address == "https://up.test/" ? uint32_t(R::kFlagReachable) : 0u;
    });
    EXPECT_EQ(shared.remoteHostStatus(), R::NotReachable); // neither host nor address

    shared.setAddress("10.0.0.1");
    EXPECT_EQ(shared.remoteHostStatus(), R::ReachableViaWiFi);
    // Three numbers are not accepted as an address, so no query is made for it and the status
    // falls back to unreachable.
    shared.setAddress("1.2.3");
    EXPECT_EQ(shared.remoteHostStatus(), R::NotReachable);
    EXPECT_EQ(shared.reachabilityRefForAddress("1.2.3"), nullptr);
    // The host name wins over the address, which is still the bad one set above.
    shared.setHostName("up.test");
    EXPECT_EQ(shared.remoteHostStatus(), R::ReachableViaWiFi);
    EXPECT_EQ(shared.statusForHost("up.test"), R::ReachableViaWiFi);
    EXPECT_EQ(shared.statusForHost("down.test"), R::NotReachable);
    EXPECT_EQ(shared.statusForHost("10.0.0.1"), R::ReachableViaWiFi);
    EXPECT_EQ(shared.reachabilityRefForHostName("up.test"), shared.reachabilityRefForHostName("up.test"));
    EXPECT_EQ(shared.reachabilityRefForHostName(""), nullptr);
    // up.test, down.test and 10.0.0.1: one each, however often asked.
    EXPECT_EQ(shared.reachabilityQueryCount(), 3u);
    // The known host is answered from its existing query and an empty name makes none, so the
    // count stays at three.
    EXPECT_TRUE(shared.isHostReachable("up.test"));
    EXPECT_FALSE(shared.isHostReachable(""));
    EXPECT_EQ(shared.reachabilityQueryCount(), 3u);
}

TEST_F(EasyReachabilityTest, NoServiceMeansOfflineWithoutAProbe)
{
    LocalHttpServer server;
    for (int mode : {0, 1, 2})
        EXPECT_FALSE(XKVNetworkReachability::isNetworkReachable(mode));
    // The condition is never met, so this is a plain wait that gives a late probe time to show.
    pumpMainThreadUntil([] { return false; }, 0.2);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(R::sharedReachability().reachabilityQueryCount(), 0u);
}

TEST_F(EasyReachabilityTest, ChangesOfTheServiceAreAnnounced)
{
    LocalHttpServer server;
    ServiceSettings::set("assets_url", server.url("/zolt/api/"));
    int notices = 0;
    Torvane::NotificationCenter::addObserver(R::kChangedNotification,
                                             [&](const std::string&, const void*) { ++notices; });
    EXPECT_FALSE(XKVNetworkReachability::isNetworkReachable(0)); // the first check is under way
    ASSERT_TRUE(pumpMainThreadUntil([&] { return notices > 0; }));
    EXPECT_TRUE(XKVNetworkReachability::isNetworkReachable(1));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].method, "HEAD");
}
