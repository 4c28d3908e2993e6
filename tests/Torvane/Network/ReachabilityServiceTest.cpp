/*
 * Checks that asking for reachability returns at once from a cached value while the real check
 * runs in the background. An unknown or outdated address starts a check, whose result arrives
 * through the main-thread queue and is announced by a notification carrying the address. The clock
 * is set by hand, so the age of a result does not depend on how long the test takes.
 */
#include "Network/ReachabilityService.h"
#include "Utilities/Clock.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Torvane::Clock;
using Torvane::NotificationCenter;
using Torvane::ReachabilityService;
using TestSupport::pumpMainThreadUntil;

namespace {

class ReachabilityServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::MainThreadQueue::reset();
        NotificationCenter::reset();
        Clock::set(5000);
        NotificationCenter::addObserver(ReachabilityService::kChangedNotification,
                                        [this](const std::string&, const void* object) {
                                            // The notification object is a pointer to the address
                                            // string; the text is copied so that the list owns it.
                                            mNotices.push_back(*static_cast<const std::string*>(object));
                                        });
    }
    // The service is shut down before the queue and the observers it reports through are reset.
    void TearDown() override
    {
        ReachabilityService::shutdown();
        Torvane::MainThreadQueue::reset();
        NotificationCenter::reset();
        Clock::reset();
    }
    std::vector<std::string> mNotices;
};

TEST_F(ReachabilityServiceTest, NoAddressIsNotReachableAndSendsNothing)
{
    // Empty, malformed, and plain http to a host that is not local: each reads as 0.
    for (const std::string address : {"", "not an address", "http://example.test/"})
        EXPECT_EQ(ReachabilityService::flagsFor(address), 0u) << address;
    EXPECT_FALSE(Torvane::MainThreadQueue::waitForTask(0.2)) << "no check was started";
    EXPECT_TRUE(mNotices.empty());
}

TEST_F(ReachabilityServiceTest, ReadsNeverBlockAndFollowTheServerAfterARefresh)
{
    LocalHttpServer server;
    const std::string address = server.url("/service");
    EXPECT_EQ(ReachabilityService::flagsFor(address), 0u) << "unknown reads as not reachable";
    ASSERT_TRUE(pumpMainThreadUntil([&] { return mNotices.size() == 1; }));
    EXPECT_EQ(mNotices[0], address);
    EXPECT_EQ(ReachabilityService::flagsFor(address), ReachabilityService::kReachable);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "HEAD");

    server.stop();
    // The result dates from 5000. At 5014 it still counts as fresh although the server is gone; at
    // 5015 the read starts a new check but returns the old value.
    Clock::set(5014);
    EXPECT_EQ(ReachabilityService::flagsFor(address), ReachabilityService::kReachable) << "still fresh";
    EXPECT_FALSE(Torvane::MainThreadQueue::waitForTask(0.2));
    Clock::set(5015);
    EXPECT_EQ(ReachabilityService::flagsFor(address), ReachabilityService::kReachable) << "the old value while checking";
    ASSERT_TRUE(pumpMainThreadUntil([&] { return mNotices.size() == 2; }));
    EXPECT_EQ(ReachabilityService::flagsFor(address), 0u);
}

} // namespace
