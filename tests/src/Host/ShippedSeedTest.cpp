/*
 * Takes the real seed database and text table from the content tree through install, upgrade, use
 * and reset, then through the start of the first two levels. The fixture gives the file manager a
 * temporary folder first and CONTENT_DIR second, so an update script written by a test is found
 * beside the shipped files. Both tests let the updater create the user database from the seed and
 * then open it through DatabaseManager; the settings calls and the queries here name no database
 * and work on the open one. Screen, transition and sound state is static, so it is reset before
 * and after each test.
 */
#include "PlayerData/PlayerDatabaseUpdater.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using Rururuvo::GameSettings;
using Rururuvo::PlayerDatabaseUpdater;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::ScreenManager;

namespace {

// Reads in binary mode so that comparisons are of raw bytes. A file that cannot be opened gives an
// empty string, which is why the seed's bytes are asserted to be non-empty before anything is
// compared with them.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Returns the first column of the first matching row. The marker text for a missing row keeps
// "nothing stored" apart from a stored value. The table comes first here, while DatabaseIterator
// takes the column first.
std::string value(const char* table, const char* column, const char* where)
{
    DatabaseIterator it(column, table, where);
    return it.next() ? it.getStringAtIndex(0) : "<no row>";
}

// The shipped seed database and text table, driven the way the boot sequence
// and the settings screens drive them, in a temporary user folder.
class ShippedSeedTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        // Runs first because the paths below are built from mFolder, which the base fixture
        // provides.
        PlayerDatabaseTest::SetUp();
        mSeed = std::string(CONTENT_DIR) + "/Data/tillow-Lite.db";
        mUser = mFolder + "/tillow-Lite.db";
        // Torn down before the output is changed, so that no sound manager set up with the earlier
        // choice lives on into the test.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        // Our own update script first, then the content tree.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mFolder + "/content", 1);
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 2);
        ScreenManager::reset();
        Torvane::TransitionLoader::reset();
    }

    void TearDown() override
    {
        ScreenManager::reset();
        Torvane::TransitionLoader::reset();
        Torvane::SoundManager::teardown();
        // Put back so that later tests in the same process do not inherit the silent output.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        PlayerDatabaseTest::TearDown();
    }

    // The path of the shipped file itself, not of a copy, so nothing in a test may write to it.
    std::string mSeed;
    std::string mUser;
    PlayerDatabaseUpdater mUpdater;
};

// Follows one user database through install, upgrade, play and reset. Each stage starts from what
// the stage before left behind, so the blocks cannot change places.
TEST_F(ShippedSeedTest, InstallUpgradeSettingsLanguageAndReset)
{
    // Kept to show after the upgrade and again after the reset that the seed was only read.
    const std::string seedBytes = bytesOf(mSeed);
    ASSERT_FALSE(seedBytes.empty());
    const int seedVersion = PlayerDatabaseUpdater::readSeedVersion(mSeed);
    // The upgrade stage needs a version below the seed's. With a seed at version 5 the user file
    // is set back to 4 and the script is named db_update_4_5_lite.sql.
    ASSERT_GE(seedVersion, 1);

    // A user file that does not exist yet counts as one step, and that step yields an exact copy
    // of the seed.
    EXPECT_EQ(mUpdater.getDatabaseUpdateSteps(mUser, mSeed), 1);
    ASSERT_TRUE(mUpdater.updateDatabase(mUser, mSeed));
    EXPECT_TRUE(bytesOf(mUser) == seedBytes);

    // One version behind, with the step's script beside the content.
    ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
    DatabaseManager::updateEntry("Settings", "Value=?", "Name='DatabaseVersion'", {seedVersion - 1});
    // Closed before the updater runs, since the updater is given paths and has to find the lowered
    // version in the file.
    DatabaseManager::closeDatabase();
    const std::string step = std::to_string(seedVersion - 1) + "_" + std::to_string(seedVersion);
    std::filesystem::create_directories(mFolder + "/content/Data/UpdateScripts");
    {
        std::ofstream script(mFolder + "/content/Data/UpdateScripts/db_update_" + step + "_lite.sql");
        // Besides changing the schema, the script writes the new version, which is the value
        // readVersion has to return afterwards.
        script << "ALTER TABLE LevelInfo ADD COLUMN IsBonus INTEGER;\n"
               << "UPDATE Settings SET Value='" << seedVersion << "' WHERE Name='DatabaseVersion';\n";
    }
    EXPECT_EQ(mUpdater.getDatabaseUpdateSteps(mUser, mSeed), 1);
    EXPECT_TRUE(mUpdater.updateDatabase(mUser, mSeed));
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), seedVersion);
    EXPECT_TRUE(bytesOf(mSeed) == seedBytes);
    // SQLite names its write-ahead log after the database with -wal added, so such a file would
    // show that a connection had left something in the content tree.
    EXPECT_FALSE(std::filesystem::exists(mSeed + "-wal"));

    // Settings and language as the menus use them.
    ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
    // A fixed time keeps the day count independent of when the test runs. The seed has no
    // NumDaysPlayed row, so the first call has to create it with 1.
    Torvane::Clock::set(1700000000);
    GameSettings::incrementNumDaysPlayed();
    EXPECT_EQ(value("Settings", "Value", "Name='NumDaysPlayed'"), "1");
    GameSettings::setMusicOn(false);
    EXPECT_EQ(value("Settings", "Value", "Name='MusicOn'"), "0");
    // Gives nextLanguage a known start. The choice is stored by name, and in PlayerData rather
    // than in Settings.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
    GameSettings::nextLanguage();
    EXPECT_EQ(value("PlayerData", "EventStringValue", "EventName='PreferredLanguage'"), "FRENCH_NTSC");

    // The reset brings the shipped rows back but keeps the audio switches.
    EXPECT_TRUE(mUpdater.resetDatabase(mUser, mSeed));
    EXPECT_EQ(value("Settings", "Value", "Name='MusicOn'"), "0");
    EXPECT_EQ(value("Settings", "Value", "Name='AudioOn'"), "1");
    EXPECT_EQ(value("Settings", "Value", "Name='NumDaysPlayed'"), "<no row>");
    EXPECT_EQ(value("PlayerData", "EventStringValue", "EventName='PreferredLanguage'"), "");
    EXPECT_TRUE(bytesOf(mSeed) == seedBytes);
}

// Checks what GameSettings queues in mPrepList for the first level and for the one after it,
// without building a screen.
TEST_F(ShippedSeedTest, FirstPobbleLevelOpensWithItsCutSceneAndLeadsToTheSecond)
{
    ASSERT_TRUE(mUpdater.updateDatabase(mUser, mSeed));
    ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
    Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
    // Answers each request with a null screen, as only the queued requests matter here.
    ScreenManager::addScreenLoader(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(
                                       [](void* request) {
                                           static_cast<ScreenManager::ScreenLoadParams*>(request)->screen = nullptr;
                                       })),
                                   50);

    // Takes the expected level order from the seed, so no level name is fixed in the test. Pack ID
    // counts before level ID: level 9 of pack 1 comes before level 3 of pack 2.
    DatabaseIterator first("Filename", "LevelInfo, LevelPackInfo",
                           "LevelInfo.PackName=LevelPackInfo.PackName AND Storyline=0 AND PackType!=1 AND "
                           "LevelPackInfo.ID>=0",
                           "LevelPackInfo.ID, LevelInfo.ID");
    ASSERT_TRUE(first.next());
    const std::string firstLevel = first.getStringAtIndex(0);
    ASSERT_TRUE(first.next());
    const std::string secondLevel = first.getStringAtIndex(0);

    GameSettings::goPlayLevel(firstLevel, -1, {0});
    ASSERT_FALSE(ScreenManager::mPrepList.empty());
    // A reference into mPrepList, valid only until the list is cleared below.
    const auto& cutScene = ScreenManager::mPrepList.back();
    EXPECT_EQ(cutScene.screenName, Rururuvo::ST_PuppetShow);
    EXPECT_EQ(cutScene.properties["PuppetShowFile"].asString(), "/PuppetShows/intro_pack_1_lite.ps");
    EXPECT_EQ(cutScene.properties["TitleText"].asString(), Torvane::TextManager::getString("LP_ONE"));
    // The database holds level names without an extension; the request carries the name with .png
    // added.
    EXPECT_EQ(cutScene.properties["Level"].asString(), firstLevel + ".png");
    EXPECT_EQ(ScreenManager::mTransitions.size(), 1u);

    // Emptied so that what is found next can only come from goNextLevel. That call takes no level
    // name and has to go by what goPlayLevel left in GameSettings.
    ScreenManager::mPrepList.clear();
    EXPECT_TRUE(GameSettings::goNextLevel());
    ASSERT_FALSE(ScreenManager::mPrepList.empty());
    EXPECT_EQ(ScreenManager::mPrepList.back().screenName, Rururuvo::ST_WaterTest);
    EXPECT_EQ(GameSettings::currentLevelIndex, 1);
    EXPECT_EQ(ScreenManager::mPrepList.back().properties["Level"].asString(), secondLevel + ".png");
}

} // namespace
