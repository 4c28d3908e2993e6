/*
 * Exercises the broadcast bus with receivers that append their names to one shared log, so the log
 * shows who got a message and in which order. A receiver joins the bus when constructed and leaves
 * it when destroyed, and the tests use this to change the bus in the middle of a delivery. The bus
 * is a single process-wide instance, so the fixture checks that it is empty before and after each
 * test.
 */
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message_AchievementUnlocked.h"
#include "Utilities/MessageReceiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Torvane;

namespace {

// Records its name in a shared log and runs an optional action on delivery.
class Recorder : public MessageReceiver {
public:
    // With handles set, messageRx returns true, which ends the delivery at this receiver. The log
    // is borrowed, not owned, and must outlive the receiver.
    Recorder(uint32_t mask, std::string name, std::vector<std::string>* log, bool handles = false)
        : MessageReceiver(mask), mName(std::move(name)), mLog(log), mHandles(handles)
    {
    }

    // The action may destroy this receiver: nothing of it is touched after.
    bool messageRx(const Message& message) override
    {
        mLog->push_back(mName);
        mLastID = message.mID;
        const bool handles = mHandles;
        // Copied because the action is a member: if it destroys this receiver, the closure would
        // otherwise be freed while it is still running.
        const std::function<void()> action = mAction;
        if (action)
            action();
        return handles;
    }

    std::string mName;
    std::vector<std::string>* mLog;
    bool mHandles;
    int mLastID = -1;
    std::function<void()> mAction;
};

void send(uint32_t category, int id = 1)
{
    BroadcastManager::getInstancePtr()->messageTx(Message(category, id));
}

class BroadcastManagerTest : public ::testing::Test {
protected:
    // The severity threshold is a static of Logger, so it is saved here and put back in TearDown.
    // A receiver left over from elsewhere would disturb the expected logs, hence the fatal check.
    void SetUp() override
    {
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEVERITY_INFO;
        ASSERT_EQ(0, BroadcastManager::getInstancePtr()->getReceiverCount());
    }
    // Runs after the locals of the test body are gone, so receivers declared there must already
    // have left the bus.
    void TearDown() override
    {
        EXPECT_EQ(0, BroadcastManager::getInstancePtr()->getReceiverCount());
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    int32_t mSavedSeverity = 0;

    // Lives in the fixture so that it outlasts the receivers in the test bodies that point to it.
    std::vector<std::string> mLog;
};

} // namespace

TEST_F(BroadcastManagerTest, DeliversToMatchingMasksInRegistrationOrder)
{
    Recorder app(MC_APPLICATION, "app", &mLog);
    Recorder all(MC_ALL, "all", &mLog);
    Recorder one(1, "one", &mLog);

    send(MC_APPLICATION);
    EXPECT_EQ((std::vector<std::string>{"app", "all"}), mLog);

    mLog.clear();
    // One shared bit is enough to match: "one" has bit 1, "all" has it too, and "app" listens to
    // 16 alone.
    send(1 | 32);
    EXPECT_EQ((std::vector<std::string>{"all", "one"}), mLog);

    mLog.clear();
    // Category 0 shares no bit with a mask, and 64 lies outside MC_ALL, so even "all" stays
    // silent.
    send(0);
    send(64);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(BroadcastManagerTest, FirstHandlerStopsTheMessage)
{
    // Would handle the message, but its mask 1 does not meet category 16, so it is never asked and
    // cannot stop the delivery.
    Recorder skipped(1, "skipped", &mLog, true);
    Recorder first(MC_APPLICATION, "first", &mLog, false);
    Recorder handler(MC_ALL, "handler", &mLog, true);
    Recorder late(MC_APPLICATION, "late", &mLog);

    send(MC_APPLICATION, 7);
    EXPECT_EQ((std::vector<std::string>{"first", "handler"}), mLog);
    EXPECT_EQ(7, handler.mLastID);
    EXPECT_EQ(-1, late.mLastID);
}

TEST_F(BroadcastManagerTest, UnregisteringDuringDeliveryMakesNobodyMissTheMessage)
{
    struct Case {
        const char* what;
        int remover;           // which receiver acts
        int removed;           // which receiver it destroys
        std::vector<std::string> expected;
    };
    // Four receivers r0 to r3 are walked while one destroys another. When r2 destroys r0, the rest
    // move down one place, and a walk that kept its old index would pass over r3. When r1 destroys
    // r2, that one has not been reached yet, so it alone is missing from the log.
    const std::vector<Case> cases = {
        {"itself", 1, 1, {"r0", "r1", "r2", "r3"}},
        {"an earlier one", 2, 0, {"r0", "r1", "r2", "r3"}},
        {"the first, from the first", 0, 0, {"r0", "r1", "r2", "r3"}},
        {"a later one", 1, 2, {"r0", "r1", "r3"}},
        {"the last, from the last", 3, 3, {"r0", "r1", "r2", "r3"}},
    };
    for (const Case& c : cases) {
        mLog.clear();
        // Declared inside the loop, so the three survivors leave the bus before the next case
        // starts.
        std::vector<std::unique_ptr<Recorder>> receivers;
        for (int i = 0; i < 4; ++i)
            receivers.emplace_back(new Recorder(MC_ALL, "r" + std::to_string(i), &mLog));
        receivers[c.remover]->mAction = [&receivers, &c] { receivers[c.removed].reset(); };
        send(MC_APPLICATION);
        EXPECT_EQ(c.expected, mLog) << c.what;
        EXPECT_EQ(3, BroadcastManager::getInstancePtr()->getReceiverCount()) << c.what;
    }
}

TEST_F(BroadcastManagerTest, ReceiverRegisteredDuringDeliveryGetsTheSameMessageLast)
{
    std::unique_ptr<Recorder> added;
    std::unique_ptr<Recorder> addedOther;
    Recorder creator(MC_APPLICATION, "creator", &mLog);
    Recorder next(MC_ALL, "next", &mLog);
    creator.mAction = [&] {
        if (!added) {
            added.reset(new Recorder(MC_APPLICATION, "added", &mLog));
            // Also joins during the delivery, but its mask 1 does not match, so being new is not
            // enough to get the message.
            addedOther.reset(new Recorder(1, "other-category", &mLog));
        }
    };

    send(MC_APPLICATION);
    EXPECT_EQ((std::vector<std::string>{"creator", "next", "added"}), mLog);
    added.reset();
    addedOther.reset();
}

TEST_F(BroadcastManagerTest, NestedSendCompletesBeforeTheOuterOneContinues)
{
    // Its mask 2 matches neither message, so it never shows in the log; it is there to be removed
    // from the front of the list.
    std::unique_ptr<Recorder> early(new Recorder(2, "early", &mLog));
    Recorder outer(MC_APPLICATION, "outer", &mLog);
    Recorder inner(1 | MC_APPLICATION, "inner", &mLog);
    Recorder last(MC_ALL, "last", &mLog);
    // The inner delivery removes a receiver ahead of both walks; each must
    // keep its place.
    inner.mAction = [&] { early.reset(); };
    bool sent = false;
    outer.mAction = [&] {
        if (!sent) {
            sent = true;
            send(1);
        }
    };

    send(MC_APPLICATION);
    // The send of category 1 from within "outer" reaches "inner" and "last" first; then the outer
    // message goes on to the same two. The second run of the inner action finds early already
    // empty and changes nothing.
    EXPECT_EQ((std::vector<std::string>{"outer", "inner", "last", "inner", "last"}), mLog);
}

TEST_F(BroadcastManagerTest, DestroyingEveryReceiverEmptiesTheBus)
{
    {
        Recorder a(MC_ALL, "a", &mLog);
        EXPECT_EQ(1, BroadcastManager::getInstancePtr()->getReceiverCount());
    }
    send(MC_APPLICATION);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(BroadcastManagerTest, AchievementMessageCarriesItsKeys)
{
    struct Catcher : MessageReceiver {
        Catcher() : MessageReceiver(MC_APPLICATION) {}
        bool messageRx(const Message& message) override
        {
            mCategory = message.mCategory;
            mID = message.mID;
            // Copied because the message is a temporary that is gone once messageTx returns,
            // before the checks below.
            mProperties = message.mProperties;
            return true;
        }
        uint32_t mCategory = 0;
        int32_t mID = -1;
        PropertyList mProperties;
    } catcher;

    BroadcastManager::getInstancePtr()->messageTx(Message_AchievementUnlocked("ach.first", 50.0f));
    EXPECT_EQ(16u, catcher.mCategory);
    EXPECT_EQ(0, catcher.mID);
    ASSERT_TRUE(catcher.mProperties.keyExists("ach_identifier"));
    EXPECT_EQ("ach.first", catcher.mProperties["ach_identifier"].asString());
    // Reading the percentage once by the constant and once by the literal "ach_percent" ties the
    // constant to that text.
    EXPECT_EQ(PT_FLOAT, catcher.mProperties[Message_AchievementUnlocked::kPropAchievementPercent].getType());
    EXPECT_EQ(50.0f, catcher.mProperties["ach_percent"].asFloat());
}
