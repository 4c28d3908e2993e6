/*
 * Checks how achievement progress reaches the store file that plays the part of the online
 * service. Reports made before authentication change only the object in memory; afterwards they
 * are written as one line per identifier, a tab between identifier and percent. Authenticating
 * loads that file, or, when an upgrade was flagged, clears it and has the engine's achievement
 * store announce its progress, which ReportBridge hands back to the manager.
 */
#include "Host/GameCenterManager.h"

#include "Utilities/AchievementManager.h"
#include "Utilities/Message_AchievementUnlocked.h"
#include "Utilities/MessageReceiver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using Rururuvo::GameCenterManager;

namespace {

// Plays the host's message bridge: every progress announcement of the
// engine's achievement store is reported through the manager.
class ReportBridge : public Torvane::MessageReceiver {
public:
    explicit ReportBridge(GameCenterManager& manager) : MessageReceiver(Torvane::MC_ALL), mManager(manager) {}
    bool messageRx(const Torvane::Message& message) override
    {
        // The bridge listens on all channels, so messages other than this one are declined.
        if (message.mID != Torvane::Message_AchievementUnlocked::MID_AchievementUnlocked)
            return false;
        const std::string id =
            message.mProperties.getValueForKey(Torvane::Message_AchievementUnlocked::kPropAchievementIdentifier)
                ->asString();
        const float percent =
            message.mProperties.getValueForKey(Torvane::Message_AchievementUnlocked::kPropAchievementPercent)
                ->asFloat();
        mManager.reportAchievement(mManager.getAchievementForIdentifier(id), percent);
        return true;
    }

private:
    GameCenterManager& mManager;
};

// Gives each test a store path in a new temporary folder and an emptied engine store, which is a
// singleton shared by the tests.
class GameCenterManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X letters, so this has to be a writable array.
        char pattern[] = "/tmp/gamecenterXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mStore = mFolder + "/" + GameCenterManager::kStoreFileName;
        Torvane::AchievementManager::getInstancePtr()->reset();
    }
    void TearDown() override
    {
        Torvane::AchievementManager::getInstancePtr()->reset();
        std::filesystem::remove_all(mFolder);
    }

    // Puts a record straight into the engine's list and index, so nothing is announced until the
    // manager asks for it.
    void giveEngineProgress(const std::string& id, float percent)
    {
        Torvane::AchievementManager* store = Torvane::AchievementManager::getInstancePtr();
        Torvane::Achievement record;
        record.identifier = id;
        record.percentComplete = percent;
        store->mAchievements.push_back(record);
        store->mAchievementsByID[id] = &store->mAchievements.back();
    }

    // A missing file reads as empty text here, so tests that care ask the file system as well.
    std::string storeText() const
    {
        std::ifstream in(mStore);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string mFolder;
    std::string mStore;
};

} // namespace

TEST_F(GameCenterManagerTest, ReportBeforeAuthenticationOnlySetsThePercentAndOneIdentifierIsOneObject)
{
    GameCenterManager manager(mStore);
    EXPECT_EQ(manager.getPlayerAliasUTF8String(), "");
    GameCenterManager::AchievementRef first = manager.getAchievementForIdentifier("ach.duck");
    manager.reportAchievement(first, 40.0f);
    EXPECT_FLOAT_EQ(first->percentComplete, 40.0f);
    EXPECT_FALSE(std::filesystem::exists(mStore));
    EXPECT_EQ(manager.getAchievementForIdentifier("ach.duck"), first);

    manager.authenticateLocalPlayer();
    EXPECT_TRUE(manager.IsPlayerAuthenticated());
    EXPECT_FALSE(manager.getPlayerAliasUTF8String().empty());
    manager.reportAchievement(first, 60.0f);
    EXPECT_EQ(storeText(), "ach.duck\t60\n");
    // A later load of the service's achievements keeps the object already handed out.
    manager.loadAchievementsIntoDictionary();
    EXPECT_EQ(manager.getAchievementForIdentifier("ach.duck"), first);
    EXPECT_EQ(manager.achievementsDictionary().size(), 1u);
}

TEST_F(GameCenterManagerTest, AfterAnUpgradeTheResetComesBeforeTheProgressIsSentAgain)
{
    std::ofstream(mStore) << "ach.old\t100\nach.duck\t10\n";
    giveEngineProgress("ach.duck", 50.0f);
    giveEngineProgress("ach.none", 0.0f);
    GameCenterManager manager(mStore);
    ReportBridge bridge(manager);
    manager.setWasUpdated();
    manager.authenticateLocalPlayer();
    EXPECT_FALSE(manager.wasUpdated());
    // The stored ach.old at 100 and ach.duck at 10 are wiped, then 50 arrives from the engine;
    // ach.none at 0 is not sent. Resetting after the sending would have lost the 50.
    EXPECT_EQ(manager.serviceProgress(), (std::map<std::string, float>{{"ach.duck", 50.0f}}));

    // Without an upgrade the stored progress stays and only rises.
    GameCenterManager again(mStore);
    again.authenticateLocalPlayer();
    // Reporting 20 against a stored 50 lowers the object in memory but not the service's value.
    again.reportAchievement(again.getAchievementForIdentifier("ach.duck"), 20.0f);
    EXPECT_EQ(again.serviceProgress(), (std::map<std::string, float>{{"ach.duck", 50.0f}}));
    EXPECT_FLOAT_EQ(again.getAchievementForIdentifier("ach.duck")->percentComplete, 20.0f);
}

TEST_F(GameCenterManagerTest, ReportsBeyondTheRangeAreStoredAtItsEnds)
{
    GameCenterManager manager(mStore);
    manager.authenticateLocalPlayer();
    manager.reportAchievement(manager.getAchievementForIdentifier("ach.over"), 150.0f);
    manager.reportAchievement(manager.getAchievementForIdentifier("ach.under"), -20.0f);
    // Stored as given, the first line would be refused when read back and the
    // achievement lost.
    EXPECT_EQ(storeText(), "ach.over\t100\nach.under\t0\n");
    EXPECT_EQ(GameCenterManager(mStore).serviceProgress(),
              (std::map<std::string, float>{{"ach.over", 100.0f}, {"ach.under", 0.0f}}));
    EXPECT_FLOAT_EQ(manager.getAchievementForIdentifier("ach.over")->percentComplete, 100.0f);
}

TEST_F(GameCenterManagerTest, ProgressSurvivesANewManagerAndBadLinesAreSkipped)
{
    {
        // The inner scope ends this manager before lines are added to its file from outside.
        GameCenterManager manager(mStore);
        manager.authenticateLocalPlayer();
        manager.reportAchievement(manager.getAchievementForIdentifier("ach.a"), 12.5f);
        manager.reportAchievement(manager.getAchievementForIdentifier("ach.b"), 100.0f);
        // A tab inside an identifier would break the line format; this report leaves no line, so
        // the file holds two.
        manager.reportAchievement(manager.getAchievementForIdentifier("bad\tid"), 5.0f);
    }
    std::ofstream(mStore, std::ios::app) << "no tab\n\t5\nach.c\tabc\nach.d\t101\nach.e\t1\t2\nach.f\t7\r\n";
    GameCenterManager manager(mStore);
    testing::internal::CaptureStderr();
    manager.authenticateLocalPlayer();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("line 3"), std::string::npos) << log;
    EXPECT_NE(log.find("line 7"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(manager.getAchievementForIdentifier("ach.a")->percentComplete, 12.5f);
    EXPECT_FLOAT_EQ(manager.getAchievementForIdentifier("ach.b")->percentComplete, 100.0f);
    EXPECT_FLOAT_EQ(manager.getAchievementForIdentifier("ach.f")->percentComplete, 7.0f);
    // Only ach.a, ach.b and ach.f were loaded. Looking up an unknown identifier would add an
    // object and raise this count.
    EXPECT_EQ(manager.achievementsDictionary().size(), 3u);

    manager.resetAchievements();
    EXPECT_TRUE(manager.achievementsDictionary().empty());
    EXPECT_EQ(storeText(), "");
    EXPECT_FALSE(std::filesystem::exists(mStore + ".tmp"));
}
