/*
 * Checks what the host answers when the game asks whether the network is up. The fixture's ask()
 * broadcasts the question as a message, and the receiver in the same fixture keeps the number
 * found in the reply. One test sets only an analytics address, the other an assets address whose
 * server is later taken away. The settings, clock, queue and reachability object are shared by the
 * whole process, so TearDown resets them after each test.
 */
#include "EasyReachability.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/NotificationCenter.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

using namespace Rururuvo;
using namespace Torvane;
using TestSupport::pumpMainThreadUntil;

namespace {

struct NoServices : HostServices {
    void openAddress(const std::string&) override {}
    void setIdleTimerDisabled(bool) override {}
    void quitMainLoop() override {}
};

struct StatusReceiver : MessageReceiver {
    StatusReceiver() : MessageReceiver(MC_ALL) {}
    bool messageRx(const Message& message) override
    {
        if (message.mID == MID_ReportNetworkStatus) {
            const Property* connected = message.mProperties.getValueForKey("IsConnected");
            // A reply without IsConnected gives -1, so it can pass for neither 0 (off) nor 1 (on).
            status = connected ? connected->asInt() : -1;
        }
        return false;
    }
    int status = -1;
};

class HostNetworkStatusTest : public ::testing::Test {
protected:
    void SetUp() override { MainThreadQueue::reset(); }
    void TearDown() override
    {
        EasyReachability::sharedReachability().reset();
        ReachabilityService::shutdown();
        MainThreadQueue::reset();
        ServiceSettings::reset();
        NotificationCenter::reset();
        Clock::reset();
    }

    int ask()
    {
        // Cleared first, so that an unanswered question reads as -1 and not as the answer before
        // it. The reply has to arrive within messageTx, since the status is returned right after.
        mGame.status = -1;
        Message message(MC_APPLICATION, MID_CheckNetwork);
        BroadcastManager::getInstancePtr()->messageTx(message);
        return mGame.status;
    }

    NoServices mServices;
    HostMessageDispatcher mDispatcher{mServices, {"org.rururuvo.desktop", "0.1.0", "abc1234", "2026-12-14", "desktop"}};
    RururuvoMessageForwarder mForwarder{&mDispatcher};
    StatusReceiver mGame;
};

} // namespace

TEST_F(HostNetworkStatusTest, WithoutAnAssetServiceTheNetworkIsOffAndNothingIsSent)
{
    LocalHttpServer server;
    ServiceSettings::set("analytics_url", server.url("/analytics"));
    EXPECT_EQ(ask(), 0);
    // The condition never holds, so this runs the full 0.3 seconds and gives a stray request time
    // to reach the server before the list is checked.
    pumpMainThreadUntil([] { return false; }, 0.3);
    EXPECT_EQ(ask(), 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HostNetworkStatusTest, TheAnswerFollowsTheAssetService)
{
    Clock::set(1800000000);
    auto server = std::make_unique<LocalHttpServer>();
    ServiceSettings::set("assets_url", server->url("/zolt/api/"));
    EXPECT_EQ(ask(), 0); // the first check is under way
    ASSERT_TRUE(pumpMainThreadUntil([&] { return ask() == 1; }));
    ASSERT_FALSE(server->requests().empty());
    EXPECT_EQ(server->requests()[0].path, "/zolt/api/");

    server.reset();
    EXPECT_EQ(ask(), 1); // still the last result, until it is old
    // The clock stands still unless set, so the result ages only here, by exactly the maximum age.
    Clock::set(1800000000 + ReachabilityService::maxAgeSeconds());
    ASSERT_TRUE(pumpMainThreadUntil([&] { return ask() == 0; }));
}
