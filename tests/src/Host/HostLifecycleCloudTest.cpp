/*
 * Checks that player progress travels through a cloud folder when the host goes to the background,
 * comes back, quits or receives level results. The fixture puts a CloudStore under a CloudSync and
 * hands the sync to a HostLifecycle, which the tests call directly. Another device is played by a
 * further CloudStore on the same folder: what it writes and synchronises, the store under test can
 * pick up. Results are read from the progress database or from the files in the cloud folder.
 */
#include "HeadlessHostDoubles.h"
#include "HostTestSupport.h"
#include "src/PlayerData/ProgressDatabaseTestSupport.h"

#include "Game/CloudSync.h"
#include "Game/PlayerDataSerializer.h"
#include "Host/CloudStore.h"
#include "Host/FrameLoop.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/Message.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Rururuvo;
using namespace Torvane;

namespace {

class HostLifecycleCloudTest : public TestSupport::ProgressDatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the cloud folder is placed under mFolder and the
        // CloudSync setting is written to the database.
        ProgressDatabaseTest::SetUp();
        SoundManager::teardown();
        // The output choice is a static that outlives the fixture, which is why TearDown puts
        // AUDIO_OUTPUT_AUTO back.
        SoundManager::sOutput = AUDIO_OUTPUT_NOSOUND;
        ScreenManager::reset();
        mStore = std::make_unique<CloudStore>(mFolder + "/cloud");
        mSync = std::make_unique<CloudSync>(mStore.get());
        mSync->initiCloudAvailability();
        mSync->mGameHasLoaded = true;
        mLifecycle.setCloudSync(mSync.get());
        DatabaseManager::updateEntry("Settings", "Value='1'", "Name='CloudSync'");
    }

    void TearDown() override
    {
        // The sync was built on the raw pointer from mStore.get(), so it goes first, while the
        // store still exists.
        mSync.reset();
        ScreenManager::reset();
        SoundManager::teardown();
        SoundManager::sOutput = AUDIO_OUTPUT_AUTO;
        ProgressDatabaseTest::TearDown();
    }

    HostTestSupport::CountingSurface mSurface;
    FrameLoop mLoop{mSurface, [] { return 0.0; }};
    HostLifecycle mLifecycle{mLoop};
    std::unique_ptr<CloudStore> mStore;
    std::unique_ptr<CloudSync> mSync;
};

TEST_F(HostLifecycleCloudTest, BackgroundPushesActivationSynchronisesForegroundPulls)
{
    const std::string levels = mFolder + "/cloud/LevelInfo.value";
    mLifecycle.enterBackground();
    EXPECT_TRUE(std::filesystem::exists(levels)) << "every trip to the background pushes";

    // Another device writes while this one is away; activation sees it and
    // the next frame reports it, which pulls it into the database.
    {
        CloudStore other(mFolder + "/cloud");
        // The value comes first and the key second; the key has the name of the table checked
        // below.
        other.setString("P1:UP;", "LevelPackInfo");
        other.synchronize();
    }
    mLifecycle.becomeActive();
    // Still 0 here: activation has not touched the database, and the change from 0 to 1 comes with
    // the update call.
    EXPECT_EQ(value("HasPlayed", "LevelPackInfo", "PackName='P1'"), "0");
    mSync->update();
    EXPECT_EQ(value("HasPlayed", "LevelPackInfo", "PackName='P1'"), "1");

    // While in the background no change is reported; the foreground pulls.
    mLifecycle.enterBackground();
    {
        CloudStore other(mFolder + "/cloud");
        other.setString("1:UV;", "CollectibleInfo");
        other.synchronize();
    }
    // The store reads the foreign write here, so the 0 expected below comes from being in the
    // background and not from a store that has yet to look at the folder.
    mStore->synchronize();
    mSync->update();
    EXPECT_EQ(value("Unlocked", "CollectibleInfo", "ID=1"), "0");
    mLifecycle.enterForeground();
    EXPECT_EQ(value("Unlocked", "CollectibleInfo", "ID=1"), "1");
}

// A win stored in one user folder reaches another on the same cloud folder,
// whether the game quits right after the results or the results alone push.
TEST_F(HostLifecycleCloudTest, AWinReachesASecondUserFolderAfterQuitOrResults)
{
    for (const char* pushedBy : {"quit", "results"}) {
        SCOPED_TRACE(pushedBy);
        const std::string cloud = mFolder + "/cloud-" + pushedBy;
        // A cloud folder for each pass, cloud-quit and cloud-results, keeps the win pushed by the
        // first pass from satisfying the second.
        CloudStore store(cloud);
        CloudSync sync(&store);
        sync.initiCloudAvailability();
        sync.mGameHasLoaded = true;
        HostLifecycle lifecycle{mLoop};
        lifecycle.setCloudSync(&sync);
        HostTestSupport::NoServices services;
        HostMessageDispatcher dispatcher(services, HostMessageDispatcher::BuildInfo{});
        dispatcher.setCloudSync(&sync);

        ASSERT_TRUE(DatabaseManager::openDatabase(mPath));
        DatabaseManager::updateEntry("Settings", "Value='1'", "Name='CloudSync'");
        DatabaseManager::updateEntry("LevelInfo", "Stars=3, TimesFinished=2", "Name='L2' AND PackName='P1'");
        if (std::string(pushedBy) == "quit") {
            lifecycle.terminate();
        } else {
            Message results(MC_APPLICATION, MID_AnnounceLevelResults);
            EXPECT_TRUE(dispatcher.messageRx(results));
        }
        lifecycle.setCloudSync(nullptr);
        DatabaseManager::closeDatabase();
        // Both user folders live in one process, so the serialisers are reset between closing one
        // database and opening the next.
        PlayerDataSerializer::resetAll();

        // The second user folder: a fresh copy of the same progress without the win.
        const std::string second = createDatabase(std::string("second-") + pushedBy + ".db",
                                                  TestSupport::readFixtureText("cloud/progress.sql"));
        ASSERT_TRUE(DatabaseManager::openDatabase(second));
        DatabaseManager::updateEntry("Settings", "Value='1'", "Name='CloudSync'");
        CloudStore secondStore(cloud);
        CloudSync secondSync(&secondStore);
        secondSync.initiCloudAvailability();
        secondSync.mGameHasLoaded = true;
        secondSync.initLocalPlayerData();
        // The local data is set up before the remote data is fetched. The Stars=3 written to the
        // first database then shows up for L2 of P1 in this one.
        secondSync.getRemotePlayerData();
        EXPECT_EQ(value("Stars", "LevelInfo", "Name='L2' AND PackName='P1'"), "3");
        DatabaseManager::closeDatabase();
        PlayerDataSerializer::resetAll();
        // The database at mPath now holds the win, so the next pass, which opens mPath again, is
        // given a new copy without it.
        mPath = createDatabase(std::string("first-") + pushedBy + ".db",
                               TestSupport::readFixtureText("cloud/progress.sql"));
    }
}

} // namespace
