// Message 11 as the game sends it, through the host's dispatcher into the
// analytics queue.

#include "XKVAnalytics.h"
#include "XKVBacklogManager.h"
#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"
#include "XKVPersistentAnalyticsConnection.h"
#include "XKVUserDefaults.h"

#include "Host/HostMessageDispatcher.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Network/ServiceSettings.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/Message.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/NotificationCenter.h"
#include "support/UTF8Cases.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Stands in for the window and the main loop, so that the dispatcher can be built and driven
// without either.
struct NoServices : Rururuvo::HostServices {
    void openAddress(const std::string&) override {}
    void setIdleTimerDisabled(bool) override {}
    void quitMainLoop() override {}
};

// Counts what gets past the host. It takes messages of the whole MC_ALL range and claims none, so
// a count that stands still means the host kept the message.
struct GameReceiver : Torvane::MessageReceiver {
    GameReceiver() : MessageReceiver(Torvane::MC_ALL) {}
    bool messageRx(const Torvane::Message&) override
    {
        ++seen;
        return false;
    }
    int seen = 0;
};

class HostAnalyticsEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The severity is one static for the whole process; TearDown puts it back for whatever
        // test runs next.
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        // This must come before initWithURL below, because it destroys the shared client along
        // with anything an earlier test left in the statics.
        reset();
        // Time stands still from here until a test sets the clock again.
        Torvane::Clock::set(1700000000);
        mAnalytics = XKVAnalytics::initWithURL("https://analytics.test/api", "key", "secret");
        // Kept, not sent: the queue shows what the host logged.
        mAnalytics->setCanUseNetwork(false);
    }

    void TearDown() override
    {
        reset();
        Torvane::Clock::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    static void reset()
    {
        XKVAnalytics::destroySharedInstance();
        XKVAnalytics::resetProcessState();
        XKVBacklogManager::reset();
        XKVUserDefaults::reset();
        XKVBackendConnection::resetSharedAnalyticsConnection();
        Torvane::ServiceSettings::reset();
        Torvane::MainThreadQueue::reset();
        Torvane::NotificationCenter::reset();
    }

    // Sends as a screen does; true when the game saw nothing of it.
    bool send(const std::vector<std::pair<std::string, std::string>>& properties)
    {
        // The count is compared around the call, so the answer depends on messageTx delivering
        // before it returns.
        const int before = mGame.seen;
        Torvane::Message message(Torvane::MC_APPLICATION, 11);
        // Each value goes in as a string, which is why a level of 3 comes out in quotes in the
        // context below.
        for (const auto& entry : properties)
            message.mProperties.setValueForKey(entry.first, Torvane::Property(entry.second));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
        return mGame.seen == before;
    }

    // This is the client's live queue, not a copy. It needs a client, so nothing may call it once
    // a test has set mAnalytics to null.
    const XKVPersistentAnalyticsConnection::ResponseList& queued() const
    {
        return mAnalytics->connection()->outboundQueue();
    }

    int32_t mSavedSeverity = 0;
    // Not owned: reset() destroys the shared instance behind this pointer.
    XKVAnalytics* mAnalytics = nullptr;
    NoServices mServices;
    Rururuvo::HostMessageDispatcher mDispatcher{mServices, Rururuvo::HostMessageDispatcher::BuildInfo()};
    Rururuvo::RururuvoMessageForwarder mForwarder{&mDispatcher};
    GameReceiver mGame;
};

TEST_F(HostAnalyticsEventTest, OtherKeysBecomeTheContextAsText)
{
    ASSERT_TRUE(send({{"Event", "level_won"}, {"Level", "3"}, {"Stars", "2"}}));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0]->params().at("method").printed(), "level_won");
    // The comparison is on the exact printed text, down to the two spaces before the closing
    // brace; an empty context is those two spaces alone.
    EXPECT_EQ(queued()[0]->params().at("data").printed(), "{ \"Level\" : \"3\", \"Stars\" : \"2\"  }");

    Torvane::Clock::set(1700000001);
    ASSERT_TRUE(send({{"Event", "menu"}}));
    ASSERT_EQ(queued().size(), 2u);
    EXPECT_EQ(queued()[1]->params().at("data").printed(), "{  }") << "only the event: an empty context";

    ASSERT_TRUE(send({{"Level", "3"}})) << "without an event: handled all the same";
    EXPECT_EQ(queued().size(), 2u);

    // The restriction changes only what is queued: the message is still kept from the game, and
    // the count stays at 2.
    mAnalytics->setRestrictedTracking(true);
    ASSERT_TRUE(send({{"Event", "dropped"}}));
    EXPECT_EQ(queued().size(), 2u);
}

TEST_F(HostAnalyticsEventTest, KeysAndValuesThatAreNotUTF8AreLeftOutAndSuchAnEventNameDropsTheEvent)
{
    // A case sends three events, each in a second of its own: the first case uses 1700000001,
    // 1700000002 and 1700000003.
    int second = 0;
    for (const TestSupport::UTF8Case& c : TestSupport::utf8Cases()) {
        SCOPED_TRACE(c.what);
        for (const bool asKey : {false, true}) {
            Torvane::Clock::set(1700000000 + ++second);
            const size_t before = queued().size();
            ASSERT_TRUE(asKey ? send({{"Event", "e"}, {c.bytes, "v"}, {"Z", "z"}})
                              : send({{"Event", "e"}, {"K", c.bytes}, {"Z", "z"}}));
            ASSERT_EQ(queued().size(), before + 1);
            const std::string data = queued().back()->params().at("data").printed();
            EXPECT_NE(data.find("\"Z\" : \"z\""), std::string::npos) << "the rest stays";
            // The search is for the readable half of the pair: the value "v" when the bytes were
            // the key, the key "K" when they were the value. It must be there exactly when the
            // bytes are well formed.
            EXPECT_EQ(data.find(asKey ? "\"v\"" : "\"K\"") != std::string::npos, c.wellFormed) << data;
        }
        // As the event's name the whole event goes: it would be the post's method.
        Torvane::Clock::set(1700000000 + ++second);
        const size_t before = queued().size();
        ASSERT_TRUE(send({{"Event", c.bytes}, {"K", "v"}}));
        // send() is true either way; only the queue tells a dropped event from a kept one.
        ASSERT_EQ(queued().size(), before + (c.wellFormed ? 1 : 0));
        if (c.wellFormed) {
            EXPECT_EQ(queued().back()->params().at("method").printed(), c.bytes);
        }
    }
}

TEST_F(HostAnalyticsEventTest, WithoutTheClientEventsAreTakenAndDropped)
{
    XKVAnalytics::destroySharedInstance();
    mAnalytics = nullptr;
    EXPECT_TRUE(send({{"Event", "level_won"}, {"Level", "3"}}));
}

} // namespace
