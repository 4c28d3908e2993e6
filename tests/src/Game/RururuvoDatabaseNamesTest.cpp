/*
 * Checks that the column and row names compiled into the game exist in its database. One shared
 * routine builds a SELECT from each name table and lets SQLite resolve it, then looks for the rows
 * that the game expects to find. It works on whichever database is open at index 0, so each test
 * must open one first. The two tests run it against the fixture schema and against a copy of the
 * shipped seed.
 */
#include "Game/RururuvoConstants.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace RururuvoConstants;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;

namespace {

// Pairs a table with its column names. The count travels along because the arrays are held as
// plain pointers, which no longer know their length.
struct NameTable {
    const char* table;
    const char* const* names;
    int count;
};

const NameTable kNameTables[] = {
    {"LevelInfo", LevelInfoFieldNames, NumLevelInfoFields},
    {"LevelPackInfo", LevelPackInfoFieldNames, NumLevelPackInfoFields},
    {"Settings", SettingsFieldNames, NumSettingsFields},
    {"CollectibleInfo", CollectibleFieldNames, NumCollectibleFields},
    {"Achievements", AchievementFieldNames, NumAchievementFields},
    {"TolvekChallengeInfo", TolvekChallengeInfoFieldNames, NumTolvekChallengeInfoFields},
    {"MysteryChallengeInfo", MysteryChallengeInfoFieldNames, NumMysteryChallengeInfoFields},
    // Entry 0 is the table's own name.
    {"PlayerData", PlayerDataFieldNames + 1, NumPlayerDataFields - 1},
    {"FoodInfo", FoodInfoFieldNames, NumFoodInfoFields},
    {"HubInfo", HubInfoFieldNames, NumHubInfoFields},
    {"ADSettings", ADSettingsFieldNames, NumADSettingsFields},
};

// Every name table selects from its table; the rows the game only updates exist.
void expectTheGameFindsItsTablesAndRows()
{
    for (const NameTable& names : kNameTables) {
        std::string columns;
        for (int i = 0; i < names.count; ++i)
            columns += (i ? "," : "") + std::string(names.names[i]);
        // Three names A, B and C in table T give "SELECT A,B,C FROM T".
        const std::string sql = "SELECT " + columns + " FROM " + names.table;
        sqlite3_stmt* statement = nullptr;
        // Preparing is enough: SQLite resolves table and column names at this point, so a wrong
        // name fails without a step and even when the table has no rows.
        EXPECT_EQ(sqlite3_prepare_v2(DatabaseManager::getDatabase(0), sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(DatabaseManager::getDatabase(0));
        // Catches an entry that holds two names, such as "A,B", which would still prepare but
        // yield one column more than the count.
        if (statement) {
            EXPECT_EQ(sqlite3_column_count(statement), names.count) << names.table;
        }
        // Finalizing a null statement does nothing, so this is also right after a failed prepare.
        sqlite3_finalize(statement);
    }
    EXPECT_STREQ(PlayerDataFieldNames[0], "PlayerData");
    // Pins a position. A SELECT accepts its columns in any order, so the loop above would not
    // notice two swapped names.
    EXPECT_STREQ(LevelInfoFieldNames[14], "Type");
    // An UPDATE that matches no row succeeds and changes nothing, so a missing row would lose the
    // setting silently. Exactly one is required, which rules out duplicates too.
    for (const char* row : {"DatabaseVersion", "MusicOn", "AudioOn", "CloudSync", "AllowFacebookPublishing",
                            "PresentUnavailableChallenges", "Graphics", "TargetFramerate", "RateAppAvailable",
                            "UpdateADServerInterval", "LastTimeUpdateADServer"})
        EXPECT_EQ(DatabaseManager::numResults("Value", "Settings", "Name=?", {std::string(row)}), 1) << row;
    for (const char* event : PlayerDataEventNames)
        EXPECT_EQ(DatabaseManager::numResults("EventValue", "PlayerData", "EventName=?", {std::string(event)}), 1)
            << event;
    for (const char* event : {"PromotionSuffix", "ThemeSuffix"})
        EXPECT_EQ(DatabaseManager::numResults("EventValue", "PlayerData", "EventName=?", {std::string(event)}), 1)
            << event;
    EXPECT_EQ(DatabaseManager::numResults("HeldPushCommand", "CommandURI", ""), 0);
}

class RururuvoDatabaseNamesTest : public TestSupport::PlayerDatabaseTest {};

TEST_F(RururuvoDatabaseNamesTest, FixtureSchemaMatchesTheNameTables)
{
    openPlayerDatabase(TestSupport::readFixtureText("db/user_v9.sql"));
    expectTheGameFindsItsTablesAndRows();
}

TEST_F(RururuvoDatabaseNamesTest, ShippedSeedMatchesTheNameTables)
{
    // The seed is optional here: without it the test is skipped, not failed.
    const std::string seed = std::string(CONTENT_DIR) + "/Data/tillow-Lite.db";
    if (!std::filesystem::exists(seed))
        GTEST_SKIP() << "no shipped seed database yet";
    // A copy: opening read-write would change the shipped file.
    const std::string copy = mFolder + "/seed-copy.db";
    std::filesystem::copy_file(seed, copy);
    // Stops here on failure, as the checks that follow all query the open database.
    ASSERT_TRUE(DatabaseManager::openDatabase(copy));
    expectTheGameFindsItsTablesAndRows();
}

} // namespace
