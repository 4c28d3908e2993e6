/*
 * Checks that a progress report keeps the database row, the manager's loaded copy and the
 * listeners in step. An accepted report raises the stored percentage, sends a message, joins the
 * Facebook queue and, if asked for, calls the notification callback; a refused one does none of
 * this. The fixture opens a temporary database built from kSchema and loads it into the
 * AchievementManager singleton before each test. Recorder and mNotifications hold what was
 * announced, while stored reads the row itself.
 */
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Text/TextManager.h"
#include "Torvane/Database/TempDatabase.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/Message_AchievementUnlocked.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Torvane;

namespace {

// The rows are inserted out of sorting order: "ducks" has group 2 and "first" group 1. "first"
// also starts with 25.5 percent. Doubled quotes in the last ID are SQL escapes, so the stored text
// is it's ' OR '1'='1.
const char* const kSchema =
    "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT, EarnedDescription TEXT,"
    " Image TEXT, Points INTEGER, PercentComplete REAL, SortingGroup INTEGER, FacebookDescription TEXT);"
    "INSERT INTO Achievements VALUES ('ducks', 0, 'Find ducks', 'Found ducks', 'ducks.png', 10, 0, 2, 'fb');"
    "INSERT INTO Achievements VALUES ('first', 1, 'Play', 'Played', 'first.png', 5, 25.5, 1, '');"
    "INSERT INTO Achievements VALUES ('it''s '' OR ''1''=''1', 0, '', '', 'q.png', 1, 0, 3, '');";

class Recorder : public MessageReceiver {
public:
    Recorder() : MessageReceiver(MC_APPLICATION) {}

    bool messageRx(const Message& message) override
    {
        // Despite its name, this message comes with each accepted rise in progress and not just at
        // 100 percent.
        if (message.mID == Message_AchievementUnlocked::MID_AchievementUnlocked) {
            mSeen.emplace_back(message.mProperties[Message_AchievementUnlocked::kPropAchievementIdentifier].asString(),
                               message.mProperties[Message_AchievementUnlocked::kPropAchievementPercent].asFloat());
        }
        return false;
    }

    std::vector<std::pair<std::string, float>> mSeen;
};

// Wraps a lambda as a Callback, so that a test can capture its own state in it.
class FunctionCallback : public Callback {
public:
    explicit FunctionCallback(std::function<void(void*)> function) : mCall(std::move(function)) {}
    void invoke(void* data) override { mCall(data); }

private:
    std::function<void(void*)> mCall;
};

class AchievementManagerTest : public TestSupport::TempDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, since the manager works on the
        // database it provides.
        TempDatabaseTest::SetUp();
        mManager = AchievementManager::getInstancePtr();
        mManager->reset();
        TextManager::reset();
        ASSERT_TRUE(DatabaseManager::openDatabase(createDatabase("player.db", kSchema)));
        // The prefix becomes part of each image path during loading, so it must be set before
        // loadAchievements: "first.png" turns into "/Textures/first.png".
        mManager->mImagePathPrefix = "/Textures/";
        mManager->loadAchievements("Achievements");
    }

    void TearDown() override
    {
        mManager->reset();
        TextManager::reset();
        TempDatabaseTest::TearDown();
    }

    // Asks the database and not the manager, so a test can compare the two. A missing row gives
    // -1, which can't be mistaken for a percentage.
    float stored(const std::string& identifier)
    {
        DatabaseIterator rows("PercentComplete", "Achievements", "ID = ?", "", {identifier});
        return rows.next() ? rows.getFloatAtIndex(0) : -1.0f;
    }

    void listenForNotifications()
    {
        // The lambda captures the fixture, so the manager must not call it once the test object is
        // gone.
        mManager->mNotificationCallback = SharedPtr<Callback>(new FunctionCallback([this](void* data) {
            auto* notification = static_cast<AchievementManager::AchievementNotificationParameters*>(data);
            mNotifications.emplace_back(notification->text, notification->displayTime);
        }));
    }

    AchievementManager* mManager = nullptr;
    // Built with the fixture, before SetUp, so it is already there while the achievements load.
    Recorder mRecorder;
    std::vector<std::pair<std::string, float>> mNotifications;
};

TEST_F(AchievementManagerTest, LoadsRowsInSortingOrder)
{
    ASSERT_EQ(mManager->mAchievements.size(), 3u);
    const Achievement& first = mManager->mAchievements.front();
    EXPECT_EQ(first.identifier, "first");
    EXPECT_TRUE(first.hidden);
    EXPECT_EQ(first.preEarnedDescription, "Play");
    EXPECT_EQ(first.earnedDescription, "Played");
    EXPECT_EQ(first.image, "/Textures/first.png");
    EXPECT_EQ(first.points, 5);
    EXPECT_FLOAT_EQ(first.percentComplete, 25.5f);
    EXPECT_EQ(mManager->mAchievementsByID.at("ducks")->facebookDescription, "fb");
    // The map points at the objects in mAchievements and holds no copies. Code that moves or
    // removes those objects must rebuild the map as well.
    EXPECT_EQ(mManager->mAchievementsByID.at("first"), &first);
}

TEST_F(AchievementManagerTest, AReportThatUpdatesNoRowIsRefusedAndNotAnnounced)
{
    // A NULL ID is loaded as an empty identifier, yet in SQL "ID = ?" never matches NULL. The
    // manager knows this entry, but an update finds no row for it.
    ASSERT_TRUE(DatabaseManager::insertEntry("Achievements", "", "NULL, 0, '', '', 'n.png', 1, 0, 4, ''"));
    mManager->loadAchievements("Achievements");
    ASSERT_EQ(mManager->mAchievementsByID.count(""), 1u);
    // Gone from the database after it was loaded.
    ASSERT_TRUE(DatabaseManager::deleteEntry("Achievements", "ID = ?", {std::string("ducks")}));
    listenForNotifications();

    for (const char* identifier : {"ducks", ""}) {
        SCOPED_TRACE(identifier);
        EXPECT_FALSE(mManager->reportAchievement(identifier, 100.0f, true));
        // The loaded copy must stay at 0 too, or it would run ahead of the database.
        EXPECT_EQ(mManager->mAchievementsByID.at(identifier)->percentComplete, 0.0f);
    }
    EXPECT_TRUE(mRecorder.mSeen.empty());
    EXPECT_TRUE(mNotifications.empty());
    EXPECT_TRUE(mManager->mCompletedAchievementsToPublishToFacebook.empty());
}

TEST_F(AchievementManagerTest, ProgressOnlyRises)
{
    struct Step {
        float percent;
        bool changed;
        float storedAfter;
    };
    // The steps build on each other: 30 is refused because 50 is already stored, and 150 is cut to
    // 100, so a later 100 changes nothing.
    const Step steps[] = {
        {50.0f, true, 50.0f},
        {50.0f, false, 50.0f},
        {30.0f, false, 50.0f},
        // Beyond complete is complete: stored and announced as 100.
        {150.0f, true, 100.0f},
        {100.0f, false, 100.0f},
        {0.0f, false, 100.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.percent);
        EXPECT_EQ(mManager->reportAchievement("ducks", step.percent, false), step.changed);
        EXPECT_FLOAT_EQ(stored("ducks"), step.storedAfter);
        EXPECT_FLOAT_EQ(mManager->mAchievementsByID.at("ducks")->percentComplete, step.storedAfter);
    }
    const std::vector<std::pair<std::string, float>> expected = {{"ducks", 50.0f}, {"ducks", 100.0f}};
    EXPECT_EQ(mRecorder.mSeen, expected);
    // The queue takes each accepted report, so the step to 50 is in it beside the one to 100.
    EXPECT_EQ(mManager->mCompletedAchievementsToPublishToFacebook.size(), 2u);
    EXPECT_FALSE(mManager->reportAchievement("unknown", 100.0f, true));
    mManager->clearCompletedAchievementsToPublishToFacebook();
    EXPECT_TRUE(mManager->mCompletedAchievementsToPublishToFacebook.empty());
}

TEST_F(AchievementManagerTest, NotificationOnlyWhenAskedAndListenedFor)
{
    // Filled directly to avoid loading a table. "first" is left out on purpose, so its
    // notification shows the *S* marker for a missing text.
    TextManager::mDictionary[LANGUAGE_ENGLISH_NTSC] = {{"ACHIEVEMENT_UNLOCKED_PREFIX", "Unlocked:"},
                                                       {"ducks", "Duck Hunter"}};
    // Asked for, but nobody is listening yet; the next report has a listener but doesn't ask. Only
    // the last two meet both conditions, while all four are still sent as messages and queued.
    EXPECT_TRUE(mManager->reportAchievement("ducks", 10.0f, true));
    listenForNotifications();
    EXPECT_TRUE(mManager->reportAchievement("ducks", 20.0f, false));
    EXPECT_TRUE(mManager->reportAchievement("ducks", 100.0f, true));
    EXPECT_TRUE(mManager->reportAchievement("first", 100.0f, true));

    const std::vector<std::pair<std::string, float>> expected = {{"Unlocked: Duck Hunter", 3.0f},
                                                                 {"Unlocked: first*S*", 3.0f}};
    EXPECT_EQ(mNotifications, expected);
    EXPECT_EQ(mRecorder.mSeen.size(), 4u);
    EXPECT_EQ(mManager->mCompletedAchievementsToPublishToFacebook.size(), 4u);
    EXPECT_FLOAT_EQ(stored("ducks"), 100.0f);
}

TEST_F(AchievementManagerTest, FailedWriteIsNotAnnounced)
{
    listenForNotifications();
    // Renaming the table makes the update itself fail, unlike a missing row, where the statement
    // runs but changes nothing.
    ASSERT_TRUE(DatabaseManager::queryDatabase(0, "ALTER TABLE Achievements RENAME TO Gone"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mManager->reportAchievement("ducks", 100.0f, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("progress"), std::string::npos);
    EXPECT_TRUE(mRecorder.mSeen.empty());
    EXPECT_TRUE(mNotifications.empty());
    EXPECT_TRUE(mManager->mCompletedAchievementsToPublishToFacebook.empty());
    // This is what makes the retry below possible. Progress only rises, so a copy already at 100
    // would cause the same report to be refused.
    EXPECT_FLOAT_EQ(mManager->mAchievementsByID.at("ducks")->percentComplete, 0.0f);

    // Once the database takes writes again the same report goes through.
    ASSERT_TRUE(DatabaseManager::queryDatabase(0, "ALTER TABLE Gone RENAME TO Achievements"));
    EXPECT_TRUE(mManager->reportAchievement("ducks", 100.0f, true));
    EXPECT_EQ(mRecorder.mSeen.size(), 1u);
}

// The quotes and the OR in this identifier would change the statement if they were pasted into its
// text. The other rows keep 0 and 25.5, which shows that just the one row was updated.
TEST_F(AchievementManagerTest, IdentifierIsBoundNotPasted)
{
    const std::string quoted = "it's ' OR '1'='1";
    ASSERT_EQ(mManager->mAchievementsByID.count(quoted), 1u);
    EXPECT_TRUE(mManager->reportAchievement(quoted, 75.0f, false));
    EXPECT_FLOAT_EQ(stored(quoted), 75.0f);
    EXPECT_FLOAT_EQ(stored("ducks"), 0.0f);
    EXPECT_FLOAT_EQ(stored("first"), 25.5f);
}

TEST_F(AchievementManagerTest, ReannounceAndReset)
{
    ASSERT_TRUE(mManager->reportAchievement("ducks", 60.0f, false));
    mRecorder.mSeen.clear();
    mManager->sendAchievementsToPlatform();
    // The third achievement has no progress and isn't sent. "ducks" comes before "first" here,
    // although the sorting groups put them the other way round.
    const std::vector<std::pair<std::string, float>> expected = {{"ducks", 60.0f}, {"first", 25.5f}};
    EXPECT_EQ(mRecorder.mSeen, expected);

    mRecorder.mSeen.clear();
    mManager->resetAchievementProgress();
    EXPECT_TRUE(mRecorder.mSeen.empty());
    // The entry from the 60 percent report is still queued: resetting progress doesn't clear the
    // queue, and sending to the platform added nothing to it.
    EXPECT_EQ(mManager->mCompletedAchievementsToPublishToFacebook.size(), 1u);
    mManager->sendAchievementsToPlatform();
    EXPECT_TRUE(mRecorder.mSeen.empty());
    EXPECT_FLOAT_EQ(stored("ducks"), 0.0f);
    EXPECT_FLOAT_EQ(stored("first"), 0.0f);
}

// A failed load also drops the achievements loaded in SetUp. The report is then refused because
// "ducks" is no longer known, even though its row still exists.
TEST_F(AchievementManagerTest, UnreadableTableLeavesTheManagerEmpty)
{
    testing::internal::CaptureStderr();
    mManager->loadAchievements("Missing");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(mManager->mAchievements.empty());
    EXPECT_TRUE(mManager->mAchievementsByID.empty());
    EXPECT_FALSE(mManager->reportAchievement("ducks", 100.0f, true));
}

} // namespace
