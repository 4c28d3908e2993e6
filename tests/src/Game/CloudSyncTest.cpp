/*
 * Plays two devices that share one cloud folder within a single process, and checks when progress
 * is pushed, pulled, merged or held back. run() switches the process to a device by saving the
 * previous one's progress maps, opening the other database and loading its maps. boot() then
 * follows the game's start-up order up to the first pull. The tests change rows in the database
 * directly, push from one device, switch to the other and compare table contents. Dialogues are
 * captured by a recorder, not shown to a player.
 */
#include "support/DialogueRecorder.h"
#include "src/PlayerData/ProgressDatabaseTestSupport.h"

#include "Game/CloudSync.h"
#include "Game/PlayerDataSerializer.h"
#include "Host/CloudStore.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Math/ScreenCoord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using Rururuvo::CloudStore;
using Rururuvo::CloudSync;
using Rururuvo::PlayerDataSerializer;
using TestSupport::DialogueRecorder;
using namespace Torvane;

namespace {

// One player's machine: its own database and progress maps, and a cloud
// store on the folder every device shares. Only one device is "running" at a
// time, as the serialiser's maps and the open database belong to the process.
struct Device {
    std::string database;
    // The sync object holds a plain pointer to this store, so the store is declared first and is
    // therefore destroyed last.
    std::unique_ptr<CloudStore> store;
    std::unique_ptr<CloudSync> sync;
    // Copies of the serialiser's static maps, kept while the other device is running.
    decltype(PlayerDataSerializer::mLevelPackInfo) packs;
    decltype(PlayerDataSerializer::mLevelInfo) levels;
    decltype(PlayerDataSerializer::mAchievementInfo) achievements;
    decltype(PlayerDataSerializer::mCollectibleInfo) collectibles;
    decltype(PlayerDataSerializer::mTolvekChallengeInfo) challenges;
    decltype(PlayerDataSerializer::mTolvekFoodInfo) food;
};

class CloudSyncTest : public TestSupport::ProgressDatabaseTest {
protected:
    // Both databases start from the same fixture text, so any later difference between the devices
    // comes from the test itself. The recorder is installed after the screen manager's reset.
    void SetUp() override
    {
        TestSupport::ProgressDatabaseTest::SetUp();
        ScreenManager::reset();
        TransitionLoader::reset();
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        DialogueRecorder::install();
        mCloud = mFolder + "/cloud";
        DatabaseManager::closeDatabase();
        mA.database = createDatabase("a.db", TestSupport::readFixtureText("cloud/progress.sql"));
        mB.database = createDatabase("b.db", TestSupport::readFixtureText("cloud/progress.sql"));
        for (Device* device : {&mA, &mB}) {
            device->store = std::make_unique<CloudStore>(mCloud);
            device->sync = std::make_unique<CloudSync>(device->store.get());
            device->sync->initiCloudAvailability();
        }
        // With no device running, the first run() loads one without saving whatever the maps held
        // before.
        mRunning = nullptr;
    }

    // The sync objects go first, before the screen state and the base fixture they may depend on
    // are taken down.
    void TearDown() override
    {
        mA.sync.reset();
        mB.sync.reset();
        ScreenManager::reset();
        TransitionLoader::reset();
        ScreenCoord::sScreenSize = mSavedScreenSize;
        TestSupport::ProgressDatabaseTest::TearDown();
    }

    // Switches the process to the device: its database open, its maps loaded.
    CloudSync& run(Device& device)
    {
        // Returning early is needed for correctness, not just speed: the saved copies are older
        // than the live maps, and loading them again would lose what the running device has
        // gathered.
        if (mRunning == &device)
            return *device.sync;
        // The outgoing maps must be saved before the lines below overwrite them.
        if (mRunning)
            _save(*mRunning);
        DatabaseManager::closeDatabase();
        // An EXPECT is used because ASSERT macros need a function that returns void.
        EXPECT_TRUE(DatabaseManager::openDatabase(device.database));
        PlayerDataSerializer::mLevelPackInfo = device.packs;
        PlayerDataSerializer::mLevelInfo = device.levels;
        PlayerDataSerializer::mAchievementInfo = device.achievements;
        PlayerDataSerializer::mCollectibleInfo = device.collectibles;
        PlayerDataSerializer::mTolvekChallengeInfo = device.challenges;
        PlayerDataSerializer::mTolvekFoodInfo = device.food;
        mRunning = &device;
        return *device.sync;
    }

    // The boot's message 39 on the running device.
    void boot(Device& device)
    {
        // The device is switched in before anything else, as the calls below work on the
        // process-wide database and maps. Local data is read before the pull so that there is
        // something to merge into, and the final update lets the screen manager handle a requested
        // dialogue.
        CloudSync& sync = run(device);
        sync.mGameHasLoaded = true;
        sync.initLocalPlayerData();
        sync.getRemotePlayerData();
        ScreenManager::update(0.0f);
    }

    // Writes the setting to the device's own database, so the process stays switched to that
    // device afterwards.
    void setSync(Device& device, bool on)
    {
        run(device);
        DatabaseManager::updateEntry("Settings", on ? "Value='1'" : "Value='0'", "Name='CloudSync'");
    }

    // Joins the progress columns of six tables into one string, so two states can be compared with
    // a single check. The Settings table is left out, which is why switching sync on or off does
    // not alter the result. A query without a row adds "?".
    static std::string dump()
    {
        std::string text;
        for (const char* query : {"SELECT group_concat(PackName||Unlocked||HasPlayed) FROM LevelPackInfo",
                                  "SELECT group_concat(Name||PackName||Stars||Unlocked||BestScore) FROM LevelInfo",
                                  "SELECT group_concat(ID||':'||PercentComplete) FROM Achievements",
                                  "SELECT group_concat(ID||Unlocked||HasViewed) FROM CollectibleInfo",
                                  "SELECT group_concat(ID||Completed) FROM TolvekChallengeInfo",
                                  "SELECT group_concat(ID||Unlocked||HasViewed) FROM FoodInfo"}) {
            DatabaseIterator row(query);
            text += (row.next() ? row.getStringAtIndex(0) : std::string("?")) + "|";
        }
        return text;
    }

    Device mA;
    Device mB;
    // Points at mA or mB, or is null before the first run().
    Device* mRunning = nullptr;
    std::string mCloud;
    Vector2 mSavedScreenSize;

private:
    // Just the maps need copying, since database changes are already in the device's own file.
    static void _save(Device& device)
    {
        device.packs = PlayerDataSerializer::mLevelPackInfo;
        device.levels = PlayerDataSerializer::mLevelInfo;
        device.achievements = PlayerDataSerializer::mAchievementInfo;
        device.collectibles = PlayerDataSerializer::mCollectibleInfo;
        device.challenges = PlayerDataSerializer::mTolvekChallengeInfo;
        device.food = PlayerDataSerializer::mTolvekFoodInfo;
    }
};

// Device A uploads better progress, then B starts with sync off. B must be asked once, keep its
// data while sync stays off, and end up equal to A once it is switched on.
TEST_F(CloudSyncTest, AskOncePullAfterYes)
{
    setSync(mA, true);
    boot(mA);
    DatabaseManager::updateEntry("LevelInfo", "Stars=3,BestScore=900", "Name='L2'");
    DatabaseManager::updateEntry("CollectibleInfo", "Unlocked=1,HasViewed=1", "ID=1");
    mA.sync->updateLocalPlayerDataAndSendToCloud();
    mA.sync->unregisteriCloudNotifications();
    // Taken while A's database is still open, because dump() reads whichever database is current.
    const std::string progressOfA = dump();

    setSync(mB, false);
    const std::string untouchedB = dump();
    boot(mB);
    ASSERT_EQ(DialogueRecorder::shown().size(), 1u);
    const PropertyList& dialogue = DialogueRecorder::shown()[0];
    EXPECT_EQ(dialogue["ID"].asInt(), 16);
    EXPECT_EQ(dialogue["DialogueType"].asInt(), 1);
    EXPECT_TRUE(dialogue.keyExists("Header"));
    EXPECT_TRUE(dialogue.keyExists("Body"));
    EXPECT_EQ(dump(), untouchedB) << "with sync off a pull never writes";

    // "No" is the player's last word: no later pull asks again or writes.
    for (int pull = 0; pull < 3; ++pull)
        mB.sync->getRemotePlayerData();
    ScreenManager::update(0.0f);
    // The count still includes the dialogue from the boot, so 1 means that the three extra pulls
    // added none.
    EXPECT_EQ(DialogueRecorder::shown().size(), 1u);
    EXPECT_EQ(dump(), untouchedB);

    // Later the player switches sync on (the profile switch) and B merges A.
    setSync(mB, true);
    mB.sync->getRemotePlayerData();
    // Full equality is a fair demand because both devices began with the same rows and B made no
    // progress of its own.
    EXPECT_EQ(dump(), progressOfA);
}

// A dialogue cannot be shown during a screen transition. If the pull recorded the prompt as done
// anyway, the player would never be asked, so the flag may change only together with a dialogue
// that is shown.
TEST_F(CloudSyncTest, PullDuringATransitionNeitherShowsNorMarks)
{
    setSync(mA, true);
    boot(mA);
    mA.sync->updateLocalPlayerDataAndSendToCloud();

    setSync(mB, false);
    run(mB);
    ScreenManager::pushScreen(DialogueRecorder::DIALOGUE_SCREEN);
    // Starts a fade of half a second. No update runs before the pull, so the transition is still
    // in progress then.
    ScreenManager::commitScreenChanges(TransitionLoader::TT_FADE, 0.5f);
    ASSERT_TRUE(ScreenManager::isTransitioning());
    // Drops whatever was recorded so far, so that the count at the end covers the later pull
    // alone.
    DialogueRecorder::shown().clear();
    mB.sync->mGameHasLoaded = true;
    mB.sync->getRemotePlayerData();
    EXPECT_EQ(TestSupport::ProgressDatabaseTest::value("EventValue", "PlayerData", "EventName='CloudSyncPrompted'"),
              "0");
    // Resetting the screen manager ends the transition, and the recorder is installed again
    // afterwards, in the same order as in SetUp.
    ScreenManager::reset();
    DialogueRecorder::install();
    mB.sync->getRemotePlayerData();
    ScreenManager::update(0.0f);
    EXPECT_EQ(DialogueRecorder::shown().size(), 1u);
    EXPECT_EQ(TestSupport::ProgressDatabaseTest::value("EventValue", "PlayerData", "EventName='CloudSyncPrompted'"),
              "1");
}

// A push on the way to the background must not be skipped because the data matches the last
// upload.
TEST_F(CloudSyncTest, EnteringTheBackgroundPushesEvenWhenNothingChanged)
{
    setSync(mA, true);
    boot(mA);
    mA.sync->updateLocalPlayerDataAndSendToCloud();
    const std::string levels = mCloud + "/LevelInfo.value";
    ASSERT_TRUE(std::filesystem::exists(levels));
    // Emptying the folder makes the second push visible: the progress is unchanged, so a file
    // found here again can come from nothing but that push.
    std::filesystem::remove_all(mCloud);
    std::filesystem::create_directories(mCloud);

    mA.sync->updateLocalPlayerDataAndSendToCloud();
    // file_size throws if the file is missing, so this also fails when no push happened.
    EXPECT_GT(std::filesystem::file_size(levels), 0u);

    // With sync off the background push is skipped.
    std::filesystem::remove_all(mCloud);
    std::filesystem::create_directories(mCloud);
    setSync(mA, false);
    mA.sync->updateLocalPlayerDataAndSendToCloud();
    EXPECT_FALSE(std::filesystem::exists(levels));
}

// Clearing leaves the entries in place with no content instead of deleting them, and it empties
// the maps in memory as well.
TEST_F(CloudSyncTest, ClearingWritesSixEmptyEntriesAndForgetsTheMaps)
{
    setSync(mA, true);
    boot(mA);
    mA.sync->updateLocalPlayerDataAndSendToCloud();
    // Without this the emptiness checks below could pass on maps that were never filled.
    ASSERT_FALSE(PlayerDataSerializer::mLevelInfo.empty());

    mA.sync->clearCloudData();
    EXPECT_TRUE(PlayerDataSerializer::mLevelInfo.empty());
    EXPECT_TRUE(PlayerDataSerializer::mAchievementInfo.empty());
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mCloud)) {
        EXPECT_EQ(std::filesystem::file_size(entry.path()), 0u) << entry.path();
        ++entries;
    }
    // One entry for each of the six progress maps, and nothing else in the folder.
    EXPECT_EQ(entries, 6);
}

// Separates three steps: a change lies in the shared folder, synchronizeStore() notices it, and
// the next update() merges it into the database.
TEST_F(CloudSyncTest, AnotherDevicesChangeArrivesAFrameAfterSynchronizing)
{
    setSync(mA, true);
    setSync(mB, true);
    // B boots before A makes its change, so B's own first pull cannot have brought it in.
    boot(mB);
    boot(mA);
    DatabaseManager::updateEntry("LevelPackInfo", "HasPlayed=1", "PackName='P1'");
    mA.sync->updateLocalPlayerDataAndSendToCloud();

    run(mB);
    EXPECT_EQ(TestSupport::ProgressDatabaseTest::value("HasPlayed", "LevelPackInfo", "PackName='P1'"), "0");
    mB.sync->update();
    EXPECT_EQ(TestSupport::ProgressDatabaseTest::value("HasPlayed", "LevelPackInfo", "PackName='P1'"), "0")
        << "nothing arrives before B synchronises";
    mB.sync->synchronizeStore();
    // Still the old value: synchronising alone does not write to the database.
    EXPECT_EQ(TestSupport::ProgressDatabaseTest::value("HasPlayed", "LevelPackInfo", "PackName='P1'"), "0");
    mB.sync->update();
    EXPECT_EQ(TestSupport::ProgressDatabaseTest::value("HasPlayed", "LevelPackInfo", "PackName='P1'"), "1");
}

// Covers a store whose folder cannot be created and a sync object without any store. Both must
// report the cloud as unavailable, and later calls must do nothing.
TEST_F(CloudSyncTest, WithoutAUsableFolderNothingHappens)
{
    std::filesystem::create_directories(mFolder);
    // A regular file takes the folder's path, so no directory can be made there. The inner block
    // closes the stream and so writes the file out before the store looks at it.
    const std::string blocked = mFolder + "/blocked";
    { std::ofstream(blocked) << "x"; }
    CloudStore store(blocked);
    CloudSync sync(&store);
    sync.initiCloudAvailability();
    EXPECT_FALSE(sync.mICloudAvailable);
    CloudSync none(nullptr);
    none.initiCloudAvailability();
    EXPECT_FALSE(none.mICloudAvailable);
    // Sync is switched on and the game marked as loaded, so the missing cloud is what has to stop
    // the push and the clearing.
    setSync(mA, true);
    sync.mGameHasLoaded = true;
    sync.updateLocalPlayerDataAndSendToCloud();
    sync.clearCloudData();
    none.getRemotePlayerData();
    // The blocking file must not have been replaced by a folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(blocked));
}

} // namespace
