#include "HostTestSupport.h"
#include "src/Game/ProgressDatabaseTestSupport.h"

#include "Game/CloudSync.h"
#include "Host/CloudStore.h"
#include "Host/FrameLoop.h"
#include "Host/HostLifecycle.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Rururuvo;
using namespace Torvane;

namespace {

class HostLifecycleCloudTest : public TestSupport::ProgressDatabaseTest {
protected:
    void SetUp() override
    {
        ProgressDatabaseTest::SetUp();
        SoundManager::teardown();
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
        other.setString("P1:UP;", "LevelPackInfo");
        other.synchronize();
    }
    mLifecycle.becomeActive();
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
    mStore->synchronize();
    mSync->update();
    EXPECT_EQ(value("Unlocked", "CollectibleInfo", "ID=1"), "0");
    mLifecycle.enterForeground();
    EXPECT_EQ(value("Unlocked", "CollectibleInfo", "ID=1"), "1");
}

} // namespace
