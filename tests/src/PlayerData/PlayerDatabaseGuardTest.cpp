#include "Game/GameSettings.h"
#include "Game/PlayerDataSerializer.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressBookings.h"
#include "Game/RururuvoConstants.h"
#include "Host/CrossSellQuery.h"
#include "PlayerData/LandedResults.h"
#include "PlayerData/PlayerDatabaseGuard.h"
#include "PlayerData/PlayerDatabaseHoldings.h"
#include "PlayerData/PlayerDatabaseSchema.h"
#include "PlayerData/ProgressValue.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Screens/Notifications/NotificationSingleton.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Clock.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Utilities/MessageReceiver.h"

#include "support/SQLWriteTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rururuvo::PlayerDatabaseGuard;
using Rururuvo::PlayerDatabaseWrites;
using Rururuvo::PlayerDatabaseSchema;
using Torvane::DatabaseManager;

// The shipped seed installed as the player's copy, with downloaded content
// beside it whose scripts run on the copy as the content installer runs them.
class PlayerDatabaseGuardTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        mSeed = std::string(CONTENT_DIR) + "/Data/tillow-Lite.db";
        mUser = mFolder + "/tillow-Lite.db";
        mContent = mFolder + "/Zolt/Content";
        fs::create_directories(mContent + "/Scripts");
        fs::copy_file(mSeed, mUser);
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mContent, 0);
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        DatabaseManager::setScriptGuard(0, std::make_shared<PlayerDatabaseGuard>(mSeed));
        mLevels = levels();
        ASSERT_GT(mLevels, 0);
    }

    static int levels() { return DatabaseManager::numResults("ID", "LevelInfo", ""); }
    static int stars(int id)
    {
        Torvane::DatabaseIterator row("Stars", "LevelInfo", "ID = ?", "", {id});
        return row.next() ? row.getIntAtIndex(0) : -1;
    }
    // A level won the way the game stores it.
    static bool win(int id) { return DatabaseManager::updateEntry("LevelInfo", "Stars = 3", "ID = ?", {id}); }

    // Installs a downloaded archive whose description runs the script; the log.
    std::string install(const std::string& script) { return installAll({script}); }

    // The same with every script in one archive, as /Scripts/update.sql,
    // /Scripts/update-1.sql and on.
    std::string installAll(const std::vector<std::string>& scripts)
    {
        std::string entries;
        for (size_t i = 0; i < scripts.size(); ++i) {
            const std::string path = scriptPath(i);
            std::ofstream(mContent + path) << scripts[i];
            entries += "<Script databaseKey=\"0\" path=\"" + path + "\"/>";
        }
        const std::string description = mFolder + "/Zolt/archive_desc-main.xml";
        std::ofstream(description) << "<ArchiveDescription><Files><SQLScripts>" << entries
                                   << "</SQLScripts></Files></ArchiveDescription>";
        const int32_t saved = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        Torvane::ZipUtilities::LoadArchiveDescription(description, mContent, true);
        const std::string log = testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = saved;
        return log;
    }

    static std::string scriptPath(size_t index)
    {
        return index == 0 ? "/Scripts/update.sql" : "/Scripts/update-" + std::to_string(index) + ".sql";
    }

    // The player's copy and its journal on disk.
    int64_t bytesOnDisk() const
    {
        int64_t bytes = 0;
        for (const char* suffix : {"", "-wal"}) {
            std::error_code error;
            const uintmax_t size = fs::file_size(mUser + suffix, error);
            bytes += error ? 0 : static_cast<int64_t>(size);
        }
        return bytes;
    }

    std::string mSeed;
    std::string mUser;
    std::string mContent;
    int mLevels = 0;
};

TEST_F(PlayerDatabaseGuardTest, ADownloadedScriptCannotTakeAwayOrBoobyTrapTheGamesTables)
{
    struct Case {
        const char* name;
        const char* script;
        const char* logged;
    };
    const Case cases[] = {
        {"levels dropped", "DROP TABLE LevelInfo;", "rolled back: it took away the table LevelInfo"},
        {"levels renamed", "ALTER TABLE LevelInfo RENAME TO Levels;", "rolled back: it took away the table LevelInfo"},
        {"stars dropped", "ALTER TABLE LevelInfo DROP COLUMN Stars;",
         "rolled back: it took away the column LevelInfo.Stars"},
        {"stars renamed", "ALTER TABLE LevelInfo RENAME COLUMN Stars TO Gone;",
         "rolled back: it took away the column LevelInfo.Stars"},
        {"settings rebuilt without a column",
         "CREATE TABLE S2 (Name TEXT PRIMARY KEY); INSERT INTO S2 SELECT Name FROM Settings; DROP TABLE Settings; "
         "ALTER TABLE S2 RENAME TO Settings;",
         "rolled back: it took away the column Settings.Value"},
        {"every win zeroed",
         "CREATE TRIGGER Zero AFTER UPDATE ON LevelInfo BEGIN UPDATE LevelInfo SET Stars = 0; END;",
         "refused trigger [Zero LevelInfo]"},
        {"every win dropped",
         "CREATE TRIGGER Swallow BEFORE UPDATE ON LevelInfo BEGIN SELECT RAISE(IGNORE); END;",
         "refused trigger [Swallow LevelInfo]"},
        {"levels hidden behind a view", "CREATE VIEW LevelList AS SELECT * FROM LevelInfo;", "refused view [LevelList]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log =
            install(std::string("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 2;\n") + c.script + "\n");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("script /Scripts/update.sql failed; its file is kept"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(mContent + "/Scripts/update.sql"));
        // The game still has every level and stores the next win.
        EXPECT_EQ(levels(), mLevels);
        ASSERT_TRUE(win(1));
        EXPECT_EQ(stars(1), 3);
        ASSERT_TRUE(DatabaseManager::updateEntry("LevelInfo", "Stars = 0", ""));
    }

    // A script that adds to the tables is kept and its file goes.
    const std::string log = install("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 2;\n"
                                    "ALTER TABLE LevelInfo ADD COLUMN Shine INTEGER DEFAULT 0;\n"
                                    "CREATE TABLE Extras (Name TEXT);\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(mContent + "/Scripts/update.sql"));
    EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "ID = 2 AND Unlocked = 1 AND Shine = 0"), 1);
}

TEST_F(PlayerDatabaseGuardTest, AtStartALostTableComesBackFromTheSeedAndForeignTriggersGo)
{
    // What a script of an earlier version could leave behind.
    sqlite3* db = DatabaseManager::getDatabase(0);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE LevelInfo; DROP TABLE Achievements;"
                           "CREATE TRIGGER Zero AFTER UPDATE ON LevelPackInfo BEGIN UPDATE LevelPackInfo SET "
                           "Unlocked = 0; END;"
                           "CREATE VIEW Packs AS SELECT * FROM LevelPackInfo;"
                           "UPDATE PlayerData SET EventValue = 7 WHERE EventName = 'EDOB';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const int achievements = [&] {
        sqlite3* seed = nullptr;
        sqlite3_open_v2(mSeed.c_str(), &seed, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(seed, "SELECT count(*) FROM Achievements", -1, &count, nullptr);
        const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
        sqlite3_finalize(count);
        sqlite3_close(seed);
        return rows;
    }();

    testing::internal::CaptureStderr();
    EXPECT_TRUE(PlayerDatabaseSchema::repair(0, mSeed));
    const std::string log = testing::internal::GetCapturedStderr();

    for (const char* line : {"the table LevelInfo was missing; made again with the seed's",
                             "the table Achievements was missing", "trigger Zero the game did not make dropped",
                             "view Packs the game did not make dropped"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(levels(), mLevels);
    EXPECT_EQ(DatabaseManager::numResults("ID", "Achievements", ""), achievements);
    EXPECT_TRUE(PlayerDatabaseSchema::foreignObjects(db, PlayerDatabaseSchema::readSeed(mSeed)).empty());
    // What the player had elsewhere stays.
    EXPECT_EQ(DatabaseManager::numResults("ID", "PlayerData", "EventName = 'EDOB' AND EventValue = 7"), 1);
    ASSERT_TRUE(win(1));
    EXPECT_EQ(stars(1), 3);

    // A whole copy needs nothing and says nothing.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PlayerDatabaseSchema::repair(0, mSeed));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The traps of the last round, which made every later win (or another write
// of the game) fail or took the seed's rows away: each is refused for the
// change it makes, before any write of the game is tried.
TEST_F(PlayerDatabaseGuardTest, AScriptThatBreaksAWriteOfTheGameOrTakesSeedRowsIsRolledBack)
{
    struct Case {
        const char* name;
        const char* script;
        std::string logged;
    };
    const Case cases[] = {
        {"an index whose expression overflows once a level has stars",
         "CREATE INDEX Overflow ON LevelInfo(CASE WHEN Stars>0 THEN abs(-9223372036854775807-1) END);",
         "it added the index Overflow on LevelInfo, over an expression"},
        {"a generated column that overflows once a level has stars",
         "ALTER TABLE LevelInfo ADD COLUMN Shine INTEGER GENERATED ALWAYS AS "
         "(CASE WHEN Stars > 0 THEN abs(-9223372036854775807 - 1) END);",
         "it changed the table LevelInfo: a new column that is not plain (GENERATED)"},
        {"a column whose check refuses stars", "ALTER TABLE LevelInfo ADD COLUMN Capped INTEGER CHECK (Stars <= 0);",
         "it changed the table LevelInfo: a new column that is not plain (CHECK)"},
        {"a partial unique index that takes one win only",
         "CREATE UNIQUE INDEX OneWin ON LevelInfo(Stars) WHERE Stars > 0;",
         "it added the index OneWin on LevelInfo, unique"},
        {"every level deleted", "DELETE FROM LevelInfo;", "it took away or re-keyed the LevelInfo row ID=1, "},
        {"a pack renamed", "UPDATE LevelPackInfo SET PackName = 'Elsewhere' WHERE ID = 2;",
         "it took away or re-keyed the LevelPackInfo row ID=2, PackName='LP_ONE'"},
        {"a food deleted", "DELETE FROM FoodInfo WHERE ID = 1;", "it took away or re-keyed the FoodInfo row ID=1, "},
        {"the events rebuilt without their unique name",
         "CREATE TABLE P2 (ID INTEGER PRIMARY KEY, EventName TEXT NOT NULL, EventValue INTEGER DEFAULT 0, "
         "EventStringValue TEXT DEFAULT ''); INSERT INTO P2 SELECT * FROM PlayerData; DROP TABLE PlayerData; "
         "ALTER TABLE P2 RENAME TO PlayerData;",
         "it changed the table PlayerData: its definition was changed"},
        {"a setting that may not change", "CREATE UNIQUE INDEX OneValue ON Settings(Value) WHERE Value > 1000;",
         "it added the index OneValue on Settings, unique"},
        {"achievements held below their end", "ALTER TABLE Achievements ADD COLUMN Cap REAL CHECK (PercentComplete < 100);",
         "it changed the table Achievements: a new column that is not plain (CHECK)"},
        {"cross-sell that may never be shown", "ALTER TABLE ADSettings ADD COLUMN Hidden INTEGER CHECK (Show = 0);",
         "it changed the table ADSettings: a new column that is not plain (CHECK)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log =
            install(std::string("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 2;\n") + c.script + "\n");
        EXPECT_NE(log.find("rolled back: " + c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("script /Scripts/update.sql failed; its file is kept"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(mContent + "/Scripts/update.sql"));
        EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "ID = 2 AND Unlocked = 1"), 0);
        // Every level is there and takes wins again, two with the same stars.
        EXPECT_EQ(levels(), mLevels);
        ASSERT_TRUE(win(1));
        ASSERT_TRUE(win(2));
        EXPECT_EQ(stars(1), 3);
        EXPECT_EQ(stars(2), 3);
        ASSERT_TRUE(DatabaseManager::updateEntry("LevelInfo", "Stars = 0", ""));
    }
}

// Every row of every table of the copy, with each value's type.
std::string everything(sqlite3* db)
{
    std::string text;
    const auto append = [](void* out, int columns, char** values, char**) {
        for (int i = 0; i < columns; ++i)
            *static_cast<std::string*>(out) += std::string(values[i] ? values[i] : "NULL") + "|";
        *static_cast<std::string*>(out) += "\n";
        return 0;
    };
    std::vector<std::string> tables;
    sqlite3_exec(
        db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
        [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
            return 0;
        },
        &tables, nullptr);
    sqlite3_exec(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name", append, &text, nullptr);
    for (const std::string& table : tables) {
        std::string columns;
        sqlite3_exec(
            db, ("SELECT group_concat('typeof(\"' || name || '\"), \"' || name || '\"', ', ') FROM pragma_table_info('" +
                 table + "')")
                    .c_str(),
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &columns, nullptr);
        sqlite3_exec(db, ("SELECT " + columns + " FROM \"" + table + "\" ORDER BY rowid").c_str(), append, &text,
                     nullptr);
    }
    return text;
}

// A downloaded script may add to what the game keeps; it may never take
// away, change or constrain it. Each of these passed the checks of the last
// round and made later wins fail or vanish, or took the player's data away;
// each is refused for what it changes, whatever the values of the rows.
TEST_F(PlayerDatabaseGuardTest, AScriptThatTakesAwayChangesOrConstrainsWhatTheGameKeepsIsRolledBack)
{
    // A player with progress: no level at 1 or 2 stars and no score above
    // 600 yet, so every trap below can be made.
    sqlite3* db = DatabaseManager::getDatabase(0);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE LevelInfo SET Stars = 3, BestScore = 600, TimesPlayed = 4, TimesFinished = 2, "
                           "Unlocked = 1 WHERE ID = 1;"
                           "UPDATE LevelInfo SET Stars = 3, BestScore = 450, TimesPlayed = 3, TimesFinished = 1, "
                           "TimesRetried = 2, PlayTime = 61, Unlocked = 1, CollectibleFound = 0 WHERE ID = 2;"
                           "UPDATE PlayerData SET EventValue = 19900517 WHERE EventName = 'EDOB';"
                           "UPDATE PlayerData SET EventValue = 'A1B2-C3D4' WHERE EventName = 'GUID';"
                           "UPDATE Achievements SET PercentComplete = 100 WHERE rowid = 1;"
                           "UPDATE TolvekChallengeInfo SET Completed = 1, TimesCompleted = 1 WHERE ID = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string seedLevels;
    for (const PlayerDatabaseSchema::Table& table : PlayerDatabaseSchema::readSeed(mSeed))
        if (table.name == "LevelInfo")
            seedLevels = table.createSql;
    ASSERT_FALSE(seedLevels.empty());
    const std::string rebuilt = "CREATE TABLE L2" + seedLevels.substr(seedLevels.find(" (")) ;
    const std::string rebuiltWithCheck =
        rebuilt.substr(0, rebuilt.rfind(')')) + ", CHECK (BestScore <= 600))";

    struct Case {
        const char* name;
        std::string script;
        std::string logged;
    };
    const std::string overflow = "abs(-9223372036854775807 - 1)";
    const Case cases[] = {
        {"an index that overflows only for scores from 601 to 100000",
         "CREATE INDEX ScoreTrap ON LevelInfo(CASE WHEN BestScore BETWEEN 601 AND 100000 THEN " + overflow + " END);",
         "it added the index ScoreTrap on LevelInfo, over an expression"},
        {"a column whose check takes only 0 or 3 stars",
         "ALTER TABLE LevelInfo ADD COLUMN p INTEGER DEFAULT 0 CHECK (Stars IN (0, 3));",
         "it changed the table LevelInfo: a new column that is not plain (CHECK)"},
        {"a partial unique index on 2 stars", "CREATE UNIQUE INDEX TwoStars ON LevelInfo(Stars) WHERE Stars = 2;",
         "it added the index TwoStars on LevelInfo, unique"},
        {"an index that overflows only at 1 or 2 stars",
         "CREATE INDEX StarTrap ON LevelInfo(CASE WHEN Stars IN (1, 2) THEN " + overflow + " END);",
         "it added the index StarTrap on LevelInfo, over an expression"},
        {"a plain index that holds only some rows", "CREATE INDEX SomeLevels ON LevelInfo(Stars) WHERE Stars > 0;",
         "it added the index SomeLevels on LevelInfo, partial (WHERE)"},
        {"the levels rebuilt with a check on the score",
         rebuiltWithCheck + ";\nINSERT INTO L2 SELECT * FROM LevelInfo;\nDROP TABLE LevelInfo;\n"
                            "ALTER TABLE L2 RENAME TO LevelInfo;",
         "it changed the table LevelInfo: its definition was changed"},
        {"the levels rebuilt as they were, without their rows",
         rebuilt + ";\nDROP TABLE LevelInfo;\nALTER TABLE L2 RENAME TO LevelInfo;",
         "it changed the table LevelInfo: its definition was changed"},
        {"a settings column whose check refuses music off",
         "ALTER TABLE Settings ADD COLUMN Loud INTEGER DEFAULT 1 CHECK (Name <> 'MusicOn' OR Value <> '0');",
         "it changed the table Settings: a new column that is not plain (CHECK)"},
        {"every player event deleted", "DELETE FROM PlayerData;", "it took away or re-keyed the PlayerData row EventName='"},
        {"every setting deleted", "DELETE FROM Settings;", "it took away or re-keyed the Settings row Name='"},
        {"every achievement deleted", "DELETE FROM Achievements;", "it took away or re-keyed the Achievements row ID="},
        {"every challenge deleted", "DELETE FROM TolvekChallengeInfo;",
         "it took away or re-keyed the TolvekChallengeInfo row ID=1"},
        {"the player's progress wiped",
         "UPDATE LevelInfo SET Stars=0, BestScore=0, TimesFinished=0, TimesPlayed=0, Unlocked=0 WHERE ID>1;",
         "it lowered LevelInfo.Stars of the row ID=2, "},
        {"a score lowered", "UPDATE LevelInfo SET BestScore = 449 WHERE ID = 2;",
         "it lowered LevelInfo.BestScore of the row ID=2, "},
        {"a score past what the game writes", "UPDATE LevelInfo SET BestScore = 2147483648 WHERE ID = 2;",
         "it set LevelInfo.BestScore of the row ID=2, "},
        {"play time taken", "UPDATE LevelInfo SET PlayTime = 60 WHERE ID = 2;",
         "it lowered LevelInfo.PlayTime of the row ID=2, "},
        {"a retry count taken", "UPDATE LevelInfo SET TimesRetried = 1 WHERE ID = 2;",
         "it lowered LevelInfo.TimesRetried of the row ID=2, "},
        {"a keepsake unfound", "UPDATE LevelInfo SET CollectibleFound = -1 WHERE ID = 2;",
         "it lowered LevelInfo.CollectibleFound of the row ID=2, "},
        {"an achievement set back", "UPDATE Achievements SET PercentComplete = 99.5 WHERE rowid = 1;",
         "it lowered Achievements.PercentComplete of the row ID="},
        {"a challenge uncompleted", "UPDATE TolvekChallengeInfo SET Completed = 0 WHERE ID = 1;",
         "it lowered TolvekChallengeInfo.Completed of the row ID=1"},
        {"every level copied with 3 stars",
         "INSERT INTO LevelInfo (Name, Filename, PackName, Stars) SELECT Name, Filename, PackName, 3 FROM LevelInfo;",
         "it copied the LevelInfo row found by Name="},
        {"a level's name turned into a blob", "UPDATE LevelInfo SET Name = CAST(Name AS BLOB);",
         "it took away or re-keyed the LevelInfo row ID=1, "},
        {"a player event's name turned into a blob",
         "UPDATE PlayerData SET EventName = CAST(EventName AS BLOB) WHERE EventName = 'FirstCollectibleSighted';",
         "it took away or re-keyed the PlayerData row EventName='FirstCollectibleSighted'"},
        {"the settings' names lowered", "UPDATE Settings SET Name = lower(Name);",
         "it took away or re-keyed the Settings row Name='"},
        {"a level moved to another pack", "UPDATE LevelInfo SET PackName = 'LP_TWO' WHERE ID = 2;",
         "it took away or re-keyed the LevelInfo row ID=2, "},
        {"the player's age changed", "UPDATE PlayerData SET EventValue = 0 WHERE EventName = 'EDOB';",
         "it changed EventValue, EventStringValue of the PlayerData row EventName='EDOB', which the game keeps"},
        {"the install id kept as the same bytes of another type",
         "UPDATE PlayerData SET EventValue = CAST(EventValue AS BLOB) WHERE EventName = 'GUID';",
         "it changed EventValue, EventStringValue of the PlayerData row EventName='GUID'"},
    };
    const std::string before = everything(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = install(c.script + "\n");
        EXPECT_NE(log.find("rolled back: " + c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("script /Scripts/update.sql failed; its file is kept"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(mContent + "/Scripts/update.sql"));
        EXPECT_EQ(everything(db), before);
    }
}

// A player some way in: two levels won, counters counted, marks set, a
// language chosen and the music turned off.
void giveProgress(sqlite3* db)
{
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE LevelInfo SET Stars = 2, BestScore = 650, TimesPlayed = 1, TimesFinished = 1, "
                           "Unlocked = 1 WHERE ID = 1;"
                           "UPDATE LevelInfo SET Stars = 3, BestScore = 900, TimesPlayed = 4, TimesFinished = 3, "
                           "PlayTime = 75, Unlocked = 1 WHERE ID = 2;"
                           "UPDATE PlayerData SET EventValue = CASE EventName WHEN 'PoisonWaterLosses' THEN 4 "
                           "WHEN 'RubberDuckiesKilled' THEN 12 WHEN 'LastHourCount' THEN 2 WHEN 'DateLastPlayed' "
                           "THEN 20500 WHEN 'ConsecutiveDaysPlayed' THEN 5 WHEN 'RateMePromptNumToPrompt' THEN 13 "
                           "ELSE 1 END WHERE EventName IN ('PoisonWaterLosses', 'RubberDuckiesKilled', "
                           "'LastHourCount', 'DateLastPlayed', 'ConsecutiveDaysPlayed', 'RateMePromptNumToPrompt', "
                           "'FirstCollectibleSighted', 'PobbleTouched', 'CloudSyncPrompted', 'TolvekPackShown');"
                           "UPDATE PlayerData SET EventValue = 0, EventStringValue = 'fr' "
                           "WHERE EventName = 'PreferredLanguage';"
                           "UPDATE Settings SET Value = '0' WHERE Name = 'MusicOn';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
}

// Progress is compared as SQLite stores it: a value past 32 bits, of another
// type or out of the range the game writes is refused, however the game
// would have read it, and so is any counter or mark of the player set back
// or a choice of the player's changed.
TEST_F(PlayerDatabaseGuardTest, AScriptLeavesProgressOnlyAsTheGameWritesItAndNoLower)
{
    sqlite3* db = DatabaseManager::getDatabase(0);
    giveProgress(db);
    struct Case {
        const char* name;
        const char* script;
        // The change named, then what it was.
        const char* change;
        const char* value;
    };
    const Case cases[] = {
        {"every best score past 32 bits", "UPDATE LevelInfo SET BestScore = BestScore + 4294967296;",
         "it set LevelInfo.BestScore of the row ID=1, ", " to 4294967946, which the game never writes there"},
        {"unwon levels given stars past 62 bits", "UPDATE LevelInfo SET Stars = 4611686018427387904 WHERE Stars = 0;",
         "it set LevelInfo.Stars of the row ID=3, ", " to 4611686018427387904, which"},
        {"a won level taken down by 2^32",
         "UPDATE LevelInfo SET Stars = Stars - 4294967296, BestScore = BestScore - 4294967296 WHERE ID = 2;",
         "it set LevelInfo.Stars of the row ID=2, ", " to -4294967293, which"},
        {"a count made a fraction, though no lower", "UPDATE LevelInfo SET TimesPlayed = 2.5 WHERE ID = 3;",
         "it set LevelInfo.TimesPlayed of the row ID=3, ", " to 2.5, which"},
        {"a count made the text '3', which SQLite stores as 3", "UPDATE LevelInfo SET TimesPlayed = '3' WHERE ID = 2;",
         "it lowered LevelInfo.TimesPlayed of the row ID=2, ", " from 4 to 3"},
        {"a count made text", "UPDATE LevelInfo SET TimesPlayed = '7 plays' WHERE ID = 2;",
         "it set LevelInfo.TimesPlayed of the row ID=2, ", " to '7 plays', which"},
        {"a count made NULL", "UPDATE LevelInfo SET TimesFinished = NULL WHERE ID = 3;",
         "it set LevelInfo.TimesFinished of the row ID=3, ", " to NULL, which"},
        {"a score made a blob that reads higher", "UPDATE LevelInfo SET BestScore = X'393939' WHERE ID = 2;",
         "it set LevelInfo.BestScore of the row ID=2, ", " to X'393939', which"},
        {"play time made a fraction", "UPDATE LevelInfo SET PlayTime = 75.5 WHERE ID = 2;",
         "it set LevelInfo.PlayTime of the row ID=2, ", " to 75.5, which"},
        {"a pack's unlock made 2", "UPDATE LevelPackInfo SET Unlocked = 2 WHERE ID = 2;",
         "it set LevelPackInfo.Unlocked of the row ID=2, ", " to 2, which"},
        {"an achievement past complete", "UPDATE Achievements SET PercentComplete = 150 WHERE rowid = 1;",
         "it set Achievements.PercentComplete of the row ID=", " to 150, which"},
        {"the player's counters and marks set back",
         "UPDATE PlayerData SET EventValue = 0 WHERE EventName NOT IN ('EDOB','GUID');",
         "it lowered PlayerData.EventValue of the row EventName='PoisonWaterLosses'", " from 4 to 0"},
        {"a counter past 32 bits", "UPDATE PlayerData SET EventValue = 4294967308 WHERE EventName = 'RubberDuckiesKilled';",
         "it set PlayerData.EventValue of the row EventName='RubberDuckiesKilled'", " to 4294967308, which"},
        {"the music turned on", "UPDATE Settings SET Value = '1' WHERE Name = 'MusicOn';",
         "it changed Value of the Settings row Name='MusicOn', ", "which the game keeps as it is"},
        {"the sound turned off", "UPDATE Settings SET Value = '0' WHERE Name = 'AudioOn';",
         "it changed Value of the Settings row Name='AudioOn', ", "which the game keeps as it is"},
        {"the cloud turned on", "UPDATE Settings SET Value = '1' WHERE Name = 'CloudSync';",
         "it changed Value of the Settings row Name='CloudSync', ", "which the game keeps as it is"},
        {"publishing allowed", "UPDATE Settings SET Value = '1' WHERE Name = 'AllowFacebookPublishing';",
         "it changed Value of the Settings row Name='AllowFacebookPublishing', ", "which the game keeps as it is"},
        {"the language changed", "UPDATE PlayerData SET EventStringValue = 'de' WHERE EventName = 'PreferredLanguage';",
         "it changed EventValue, EventStringValue of the PlayerData row EventName='PreferredLanguage', ",
         "which the game keeps as it is"},
    };
    const std::string before = everything(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = install(std::string(c.script) + "\n");
        const size_t change = log.find(std::string("rolled back: ") + c.change);
        EXPECT_NE(change, std::string::npos) << log;
        EXPECT_NE(log.find(c.value, change), std::string::npos) << log;
        EXPECT_NE(log.find("script /Scripts/update.sql failed; its file is kept"), std::string::npos) << log;
        EXPECT_EQ(everything(db), before);
    }

    // Each counter and once-set mark of the player on its own, one lower.
    for (const char* event : {"PoisonWaterLosses", "RubberDuckiesKilled", "LastHourCount", "DateLastPlayed",
                              "ConsecutiveDaysPlayed", "RateMePromptNumToPrompt", "FirstCollectibleSighted",
                              "PobbleTouched", "CloudSyncPrompted", "TolvekPackShown"}) {
        SCOPED_TRACE(event);
        const std::string log =
            install(std::string("UPDATE PlayerData SET EventValue = EventValue - 1 WHERE EventName = '") + event + "';\n");
        EXPECT_NE(log.find(std::string("rolled back: it lowered PlayerData.EventValue of the row EventName='") + event),
                  std::string::npos)
            << log;
        EXPECT_EQ(everything(db), before);
    }
}

// What the game writes itself, raised progress and the content's own values
// stay.
TEST_F(PlayerDatabaseGuardTest, AScriptMayRaiseProgressAndChangeTheContentsValues)
{
    giveProgress(DatabaseManager::getDatabase(0));
    struct Case {
        const char* name;
        const char* script;
        // Holds one row once the script is kept.
        const char* table;
        const char* where;
    };
    const Case cases[] = {
        {"a counter raised", "UPDATE PlayerData SET EventValue = EventValue + 1 WHERE EventName = 'RubberDuckiesKilled';",
         "PlayerData", "EventName = 'RubberDuckiesKilled' AND EventValue = 13"},
        {"the content's requests set", "UPDATE PlayerData SET EventValue = 1 WHERE EventName IN ('CheckTolvekLevelsForFood', "
                                       "'NewTolvekContent', 'RateMePromptEligible');",
         "PlayerData", "EventName = 'NewTolvekContent' AND EventValue = 1"},
        {"the content's theme", "UPDATE PlayerData SET EventStringValue = 'SPRING' WHERE EventName = 'ThemeSuffix';",
         "PlayerData", "EventName = 'ThemeSuffix' AND EventStringValue = 'SPRING'"},
        {"a new setting and a new version",
         "INSERT INTO Settings (Name, Value) VALUES ('ShowNews', '1');\n"
         "UPDATE Settings SET Value = '2' WHERE Name = 'DatabaseVersion';",
         "Settings", "Name = 'ShowNews' AND Value = '1'"},
        {"progress at the top of what the game writes",
         "UPDATE LevelInfo SET Stars = 3, BestScore = 2147483647, TimesPlayed = 2147483647, PlayTime = 2147483647, "
         "CollectibleFound = 4 WHERE ID = 3;",
         "LevelInfo", "ID = 3 AND BestScore = 2147483647 AND PlayTime = 2147483647"},
        {"play time raised and an achievement completed",
         "UPDATE LevelInfo SET PlayTime = 76 WHERE ID = 2;\n"
         "UPDATE Achievements SET PercentComplete = 100 WHERE rowid = 1;",
         "LevelInfo", "ID = 2 AND PlayTime = 76"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = install(std::string(c.script) + "\n");
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(mContent + "/Scripts/update.sql"));
        EXPECT_EQ(DatabaseManager::numResults("*", c.table, c.where), 1);
    }
}

// An old or damaged copy may hold what the game never writes. The game
// counts it as the guard does, a script may leave it as it is or raise it to
// a value the game writes, and may not take it below what the game counted.
TEST_F(PlayerDatabaseGuardTest, AValueTheGameNeverWritesCountsAlikeForGameAndGuard)
{
    sqlite3* db = DatabaseManager::getDatabase(0);
    struct Case {
        const char* stored;
        int counted;
    };
    const Case cases[] = {{"4611686018427387904", 3}, {"4294967298", 3}, {"-4294967293", 0}, {"2.5", 2},
                          {"'3 stars'", 3},           {"NULL", 0},       {"X'33'", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(sqlite3_exec(db, (std::string("UPDATE LevelInfo SET Stars = ") + c.stored + " WHERE ID = 3").c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(Rururuvo::GameSettings::sumLevelStars("ID = 3"), c.counted);
        {
            Torvane::DatabaseIterator row("Stars", "LevelInfo", "ID = 3");
            ASSERT_TRUE(row.next());
            EXPECT_EQ(Rururuvo::GameSettings::countedStars(row.getLongAtIndex(0)), c.counted);
        }
        std::string log = install("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 3;\n");
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        if (c.counted > 0) {
            const std::string before = everything(db);
            log = install("UPDATE LevelInfo SET Stars = " + std::to_string(c.counted - 1) + " WHERE ID = 3;\n");
            EXPECT_NE(log.find("rolled back: it lowered LevelInfo.Stars of the row ID=3, "), std::string::npos) << log;
            EXPECT_EQ(everything(db), before);
        }
        log = install("UPDATE LevelInfo SET Stars = " + std::to_string(c.counted) + " WHERE ID = 3;\n");
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        EXPECT_EQ(stars(3), c.counted);
    }

    // A score past the int range counts as its top, for the game and guard.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE LevelInfo SET BestScore = 4294967946 WHERE ID = 3", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        Torvane::DatabaseIterator row("BestScore", "LevelInfo", "ID = 3");
        ASSERT_TRUE(row.next());
        EXPECT_EQ(Rururuvo::ProgressValue::read(Rururuvo::ProgressValue::PV_COUNT, row, 0), 2147483647);
    }
    const std::string log = install("UPDATE LevelInfo SET BestScore = 650 WHERE ID = 3;\n");
    EXPECT_NE(log.find("rolled back: it lowered LevelInfo.BestScore of the row ID=3, "), std::string::npos) << log;
    EXPECT_NE(log.find("from 2147483647 to 650"), std::string::npos) << log;
}

// The game's clock at noon of the local day, so that whole days later are
// noon of the days after it whatever the zone.
void setClockToLocalNoon(int64_t day)
{
    const std::time_t noon = static_cast<std::time_t>(day * 86400 + 12 * 3600);
    Torvane::Clock::set(noon);
    Torvane::Clock::set(noon - (Torvane::DateTime::getCurrentUnixLocalTime() - noon));
    ASSERT_EQ(Torvane::DateTime::getCurrentUnixLocalTime() / 86400, day);
}

// The day the streak was last counted is one the game writes only as today
// by the game's clock. A script may raise it up to today and no further; one
// a copy already holds after today counts as today, so a script may bring it
// back to today but not below.
TEST_F(PlayerDatabaseGuardTest, TheLastDayPlayedIsNeverAfterToday)
{
    sqlite3* db = DatabaseManager::getDatabase(0);
    giveProgress(db);
    const int64_t today = 20510;
    setClockToLocalNoon(today);
    const auto setDay = [](int64_t day) {
        return "UPDATE PlayerData SET EventValue = " + std::to_string(day) + " WHERE EventName = 'DateLastPlayed';\n";
    };
    const auto lastDay = [] {
        Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName = 'DateLastPlayed'");
        return row.next() ? row.getLongAtIndex(0) : -1;
    };
    const std::string named = "rolled back: it set PlayerData.EventValue of the row EventName='DateLastPlayed' to ";

    std::string log = install(setDay(today + 1));
    EXPECT_NE(log.find(named + std::to_string(today + 1) + ", which the game never writes there"), std::string::npos)
        << log;
    EXPECT_EQ(lastDay(), 20500);
    log = install(setDay(today));
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(lastDay(), today);

    ASSERT_EQ(sqlite3_exec(db, setDay(2147483647).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    log = install(setDay(today - 1));
    EXPECT_NE(log.find("rolled back: it lowered PlayerData.EventValue of the row EventName='DateLastPlayed'"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("from " + std::to_string(today) + " to " + std::to_string(today - 1)), std::string::npos)
        << log;
    log = install(setDay(today));
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(lastDay(), today);
}

// The game's streak check on days played in a row, by a clock the test sets,
// with something done to the copy after the first day: the control earns the
// ten-days achievement on its ninth day after the first. A script may not
// move the last day played past today, where it would hold the streak still
// until that day came; a day a copy already holds past today costs one day.
// A streak at or past the top of its range stays at the top when the game
// counts a day, and reads as a streak longer than nine days.
class DayStreakTest : public PlayerDatabaseGuardTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseGuardTest::SetUp();
        setClockToLocalNoon(20000);
        Torvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    }

    void TearDown() override
    {
        Rururuvo::NotificationSingleton::reset();
        Rururuvo::ProgressBookings::reset();
        Torvane::AchievementManager::getInstancePtr()->reset();
        PlayerDatabaseGuardTest::TearDown();
    }

    // One frame of play on the day `days` after the present one.
    static void playLater(int days)
    {
        Torvane::Clock::set(Torvane::Clock::now() + days * 86400);
        float frame = 1.0f / 60.0f;
        Rururuvo::NotificationSingleton::update(&frame);
    }

    static int64_t today() { return Torvane::DateTime::getCurrentUnixLocalTime() / 86400; }

    static int64_t event(const char* name)
    {
        Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName = ?", "", {name});
        return row.next() ? row.getLongAtIndex(0) : -1;
    }

    static bool earned()
    {
        return Torvane::AchievementManager::getInstancePtr()->mAchievementsByID.at("ACH_10_DAYS")->percentComplete ==
               100.0f;
    }
};

TEST_F(DayStreakTest, DaysPlayedInARowCountWhateverAScriptOrACopyHolds)
{
    constexpr int64_t kTop = 2147483647;
    struct Case {
        const char* name;
        // Run as a downloaded script, or straight on the copy as an older
        // version may have left it; nothing for the control.
        const char* script;
        bool straight;
        // In the log, or null when the script stays.
        const char* refused;
        // The streak on day 1 (then one more each day), or the top.
        int64_t firstStreak;
        int earnedOn;
    };
    const Case cases[] = {
        {"control", "", false, nullptr, 1, 9},
        {"the last day played moved to the end of time",
         "UPDATE PlayerData SET EventValue = 2147483647 WHERE EventName = 'DateLastPlayed';", false,
         "it set PlayerData.EventValue of the row EventName='DateLastPlayed' to 2147483647, which the game never "
         "writes there",
         1, 9},
        {"the last day played moved ten years on",
         "UPDATE PlayerData SET EventValue = EventValue + 3650 WHERE EventName = 'DateLastPlayed';", false,
         "it set PlayerData.EventValue of the row EventName='DateLastPlayed' to ", 1, 9},
        {"the streak raised to the top of its range",
         "UPDATE PlayerData SET EventValue = 2147483647 WHERE EventName = 'ConsecutiveDaysPlayed';", false, nullptr,
         kTop, 1},
        {"a copy holding a last day played after today",
         "UPDATE PlayerData SET EventValue = 2147483647 WHERE EventName = 'DateLastPlayed';", true, nullptr, 0, 10},
        {"a copy holding a streak past the top of its range",
         "UPDATE PlayerData SET EventValue = 4294967296 WHERE EventName = 'ConsecutiveDaysPlayed';", true, nullptr,
         kTop, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        playLater(0);
        ASSERT_EQ(event("DateLastPlayed"), today());
        ASSERT_EQ(event("ConsecutiveDaysPlayed"), 0);
        if (c.straight) {
            ASSERT_EQ(sqlite3_exec(DatabaseManager::getDatabase(0), c.script, nullptr, nullptr, nullptr), SQLITE_OK);
        } else if (*c.script) {
            const std::string log = install(std::string(c.script) + "\n");
            if (c.refused)
                EXPECT_NE(log.find(std::string("rolled back: ") + c.refused), std::string::npos) << log;
            else
                EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        }
        int earnedOn = 0;
        for (int day = 1; day <= 10; ++day) {
            SCOPED_TRACE(day);
            playLater(1);
            const int64_t streak = c.firstStreak == kTop ? kTop : c.firstStreak + day - 1;
            EXPECT_EQ(event("ConsecutiveDaysPlayed"), streak);
            EXPECT_EQ(event("DateLastPlayed"), today());
            if (earned() && earnedOn == 0)
                earnedOn = day;
        }
        EXPECT_EQ(earnedOn, c.earnedOn);
    }
}

// The play days of the 30-day window and the cross-sell refresh on 40 starts
// 25 hours apart, by a clock the test sets, with something done to the copy
// after the first start. The host's part of a refresh is played by the test:
// it stores the time of the reply as the host does. Untouched, the window
// begins again on start 29 and a refresh is asked for on every seventh start.
// A script may not move a time the game writes as now past now, nor raise a
// count past the top of its range, nor set the refresh interval outside what
// the service may set; a copy that already holds a time after now costs at
// most one start, and a count at the top stays there. A copy holding a value
// that is not wholly a number, or none, is mended as the game writes it and
// goes on: a last refresh as now, an interval as the seed ships it.
class SettingsTimesTest : public PlayerDatabaseGuardTest, public Torvane::MessageReceiver {
protected:
    SettingsTimesTest() : Torvane::MessageReceiver(Torvane::MC_APPLICATION) {}

    void SetUp() override
    {
        PlayerDatabaseGuardTest::SetUp();
        mServer = RururuvoConstants::IAP_AD_SERVER;
        RururuvoConstants::IAP_AD_SERVER = "http://127.0.0.1:1/ux/";
        mRequests = 0;
    }

    void TearDown() override
    {
        RururuvoConstants::IAP_AD_SERVER = mServer;
        PlayerDatabaseGuardTest::TearDown();
    }

    bool messageRx(const Torvane::Message& message) override
    {
        if (message.mID == 116) {
            ++mRequests;
            Rururuvo::GameSettings::updateSettingsDatabaseEntry(
                "LastTimeUpdateADServer", std::to_string(Torvane::DateTime::getCurrentUnixLocalTime()));
        }
        return false;
    }

    // Whether the value is one the game writes there, by the guard's rule.
    static bool heldAsWritten(const char* name, Rururuvo::ProgressValue::Kind kind)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(DatabaseManager::getDatabase(0), "SELECT Value FROM Settings WHERE Name = ?", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
        const bool written = sqlite3_step(statement) == SQLITE_ROW &&
                             Rururuvo::ProgressValue::written(kind, statement, 0);
        sqlite3_finalize(statement);
        return written;
    }

    // What a start does with these settings; whether it asked for a refresh.
    bool start()
    {
        const int before = mRequests;
        Rururuvo::GameSettings::incrementNumDaysPlayed();
        Rururuvo::GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Hub);
        return mRequests > before;
    }

    static int64_t setting(const char* name)
    {
        Torvane::DatabaseIterator row("Value", "Settings", "Name = ?", "", {name});
        return row.next() ? row.getLongAtIndex(0) : -1;
    }

    std::string mServer;
    int mRequests = 0;
};

TEST_F(SettingsTimesTest, TheWindowOfPlayDaysAndTheRefreshComeWhateverAScriptOrACopyHolds)
{
    constexpr int64_t kTop = 2147483647;
    constexpr int64_t kStep = 25 * 3600;
    struct Case {
        const char* name;
        // Run as a downloaded script, or straight on the copy as an older
        // version may have left it; empty for the control.
        const char* script;
        bool straight;
        // In the log, or null when the script stays.
        const char* refused;
        // Play days on start i before the window begins again: i plus this,
        // held to the top.
        int64_t daysAfter;
        // The start the first window counts from (it begins again 29 starts
        // later), and the first start after the first that asks for a
        // refresh (then every refreshEvery-th).
        int windowFrom;
        int firstRefresh;
        int refreshEvery = 7;
        // The refresh interval from the second start on.
        int64_t interval = 604800;
    };
    const Case cases[] = {
        {"control", "", false, nullptr, 1, 0, 7},
        {"the window's start moved to the end of time",
         "UPDATE Settings SET Value = '1099511627776' WHERE Name = 'RollingDateReset';", false,
         "it set Settings.Value of the row Name='RollingDateReset' to '1099511627776', which the game never writes "
         "there",
         1, 0, 7},
        {"the last play moved ten years on",
         "UPDATE Settings SET Value = Value + 315360000 WHERE Name = 'LastPlayDate';", false,
         "it set Settings.Value of the row Name='LastPlayDate' to '", 1, 0, 7},
        {"the last refresh moved ten years on",
         "UPDATE Settings SET Value = Value + 315360000 WHERE Name = 'LastTimeUpdateADServer';", false,
         "it set Settings.Value of the row Name='LastTimeUpdateADServer' to '", 1, 0, 7},
        {"the play days raised past the top of their range",
         "UPDATE Settings SET Value = '2147483648' WHERE Name = 'NumDaysPlayed';", false,
         "it set Settings.Value of the row Name='NumDaysPlayed' to '2147483648', which the game never writes there",
         1, 0, 7},
        {"the play days raised to the top of their range",
         "UPDATE Settings SET Value = '2147483647' WHERE Name = 'NumDaysPlayed';", false, nullptr, kTop, 0, 7},
        {"a copy holding a window's start after now",
         "UPDATE Settings SET Value = '1099511627776' WHERE Name = 'RollingDateReset';", true, nullptr, 1, 1, 7},
        {"a copy holding a last play after now",
         "UPDATE Settings SET Value = '1099511627776' WHERE Name = 'LastPlayDate';", true, nullptr, 0, 0, 7},
        {"a copy holding a last refresh after now",
         "UPDATE Settings SET Value = '1099511627776' WHERE Name = 'LastTimeUpdateADServer';", true, nullptr, 1, 0,
         8},
        {"a copy holding play days past the top of their range",
         "UPDATE Settings SET Value = '4294967296' WHERE Name = 'NumDaysPlayed';", true, nullptr, kTop, 0, 7},
        {"a copy holding play days with text after the number",
         "UPDATE Settings SET Value = '12abc' WHERE Name = 'NumDaysPlayed';", true, nullptr, 0, 0, 7},
        {"the refresh interval set to ten years",
         "UPDATE Settings SET Value = '315360000' WHERE Name = 'UpdateADServerInterval';", false,
         "it set Settings.Value of the row Name='UpdateADServerInterval' to '315360000', which the game never "
         "writes there",
         1, 0, 7},
        {"the refresh interval lowered to two hours",
         "UPDATE Settings SET Value = '7200' WHERE Name = 'UpdateADServerInterval';", false, nullptr, 1, 0, 1, 1,
         7200},
        {"a copy holding a refresh interval of ten years",
         "UPDATE Settings SET Value = '315360000' WHERE Name = 'UpdateADServerInterval';", true, nullptr, 1, 0, 7},
        {"a copy holding a refresh interval below two hours",
         "UPDATE Settings SET Value = '60' WHERE Name = 'UpdateADServerInterval';", true, nullptr, 1, 0, 7},
    };
    // A copy whose refresh values are damaged or missing: the last refresh
    // begins anew one start late, the interval is the seed's at once.
    std::vector<std::pair<std::string, int>> damaged;
    for (const char* key : {"LastTimeUpdateADServer", "UpdateADServerInterval"}) {
        const std::string row = std::string(" WHERE Name = '") + key + "';";
        const int firstRefresh = std::string(key) == "LastTimeUpdateADServer" ? 8 : 7;
        for (const char* value : {"'soon'", "''", "NULL", "'12abc'", "' 12'", "'0x10'"})
            damaged.emplace_back(std::string("UPDATE Settings SET Value = ") + value + row, firstRefresh);
        damaged.emplace_back("DELETE FROM Settings" + row, firstRefresh);
    }
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const auto& [script, firstRefresh] : damaged)
        all.push_back({script.c_str(), script.c_str(), true, nullptr, 1, 0, firstRefresh});
    // Days since 1970 of a start in 2026 and of one in 2040, after every
    // time fits in 32 bits.
    for (const int64_t firstDay : {int64_t{20500}, int64_t{25600}}) {
        for (const Case& c : all) {
            SCOPED_TRACE(std::string(c.name) + ", from day " + std::to_string(firstDay));
            TearDown();
            SetUp();
            setClockToLocalNoon(firstDay);
            const int64_t first = Torvane::Clock::now();
            ASSERT_TRUE(start());
            ASSERT_EQ(setting("NumDaysPlayed"), 1);
            ASSERT_EQ(setting("RollingDateReset"), first);
            if (c.straight) {
                ASSERT_EQ(sqlite3_exec(DatabaseManager::getDatabase(0), c.script, nullptr, nullptr, nullptr), SQLITE_OK);
            } else if (*c.script) {
                const std::string log = install(std::string(c.script) + "\n");
                if (c.refused)
                    EXPECT_NE(log.find(std::string("rolled back: ") + c.refused), std::string::npos) << log;
                else
                    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
            }
            for (int i = 1; i < 40; ++i) {
                SCOPED_TRACE(i);
                const int64_t now = first + i * kStep;
                Torvane::Clock::set(static_cast<std::time_t>(now));
                const bool refreshed = start();
                const int newWindow = c.windowFrom + 29;
                const int64_t days =
                    i < newWindow ? std::min(kTop, c.daysAfter + i) : static_cast<int64_t>(i - newWindow + 1);
                EXPECT_EQ(setting("NumDaysPlayed"), days);
                EXPECT_EQ(setting("RollingDateReset"), first + (i < newWindow ? c.windowFrom : newWindow) * kStep);
                EXPECT_EQ(setting("LastPlayDate"), now);
                EXPECT_EQ(refreshed, i >= c.firstRefresh && (i - c.firstRefresh) % c.refreshEvery == 0);
                EXPECT_TRUE(heldAsWritten("LastTimeUpdateADServer", Rururuvo::ProgressValue::PV_LOCAL_TIME));
                EXPECT_EQ(setting("UpdateADServerInterval"), c.interval);
            }
        }
    }
}

// A script of 10 000 new levels stays, and so do later ones: the check holds
// every row in memory and compares them whole, well within the budget. A
// change to one row among them is still found.
TEST_F(PlayerDatabaseGuardTest, TenThousandRowsAreCheckedWithinTheScriptsBudget)
{
    DatabaseManager::setScriptGuard(0, std::make_shared<PlayerDatabaseGuard>(mSeed));

    const std::string pack = "(SELECT PackName FROM LevelPackInfo WHERE ID = 2)";
    std::string log = install("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000)\n"
                              "  INSERT INTO LevelInfo (Name, Filename, PackName) SELECT 'LN_EXTRA_' || x, "
                              "'/Levels/extra', " + pack + " FROM c;\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    ASSERT_EQ(levels(), mLevels + 10000);

    log = install("UPDATE LevelInfo SET Filename = '/Levels/other' WHERE Name = 'LN_EXTRA_5000';\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(mContent + "/Scripts/update.sql"));
    EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "Filename = '/Levels/other'"), 1);

    ASSERT_TRUE(DatabaseManager::updateEntry("LevelInfo", "Stars = 3", "Name = 'LN_EXTRA_9999'"));
    log = install("UPDATE LevelInfo SET Filename = '/Levels/again';\n"
                  "UPDATE LevelInfo SET Stars = 2 WHERE Name = 'LN_EXTRA_9999';\n");
    EXPECT_NE(log.find("rolled back: it lowered LevelInfo.Stars of the row "), std::string::npos) << log;
    EXPECT_NE(log.find("Name='LN_EXTRA_9999'"), std::string::npos) << log;
    EXPECT_EQ(log.find("budget"), std::string::npos) << log;
    EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "Filename = '/Levels/again'"), 0);

    // Both looks of the check at 10 000 rows take a small part of a script's
    // budget.
    PlayerDatabaseGuard check(mSeed);
    sqlite3* db = DatabaseManager::getDatabase(0);
    int64_t steps = 0;
    sqlite3_progress_handler(
        db, 1,
        [](void* counted) {
            ++*static_cast<int64_t*>(counted);
            return 0;
        },
        &steps);
    check.beforeScript(db);
    EXPECT_EQ(check.afterScript(db), "");
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, DatabaseManager::kScriptStepBudget / 5);
}

// A table the copy lacks (an older copy, or damage) comes only as the game
// ships it: the script that makes it may add plain columns, nothing else. A
// column the copy lacks may come as any plain column does.
TEST_F(PlayerDatabaseGuardTest, ATableTheCopyLacksComesOnlyAsTheGameShipsIt)
{
    ASSERT_EQ(sqlite3_exec(DatabaseManager::getDatabase(0), "DROP TABLE HubInfo", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string shipped;
    for (const PlayerDatabaseSchema::Table& table : PlayerDatabaseSchema::readSeed(mSeed))
        if (table.name == "HubInfo")
            shipped = table.createSql;
    ASSERT_FALSE(shipped.empty());
    const std::string constrained = shipped.substr(0, shipped.rfind(')')) + ", CHECK (Unlocked = 0))";

    std::string log = install(constrained + ";\n");
    EXPECT_NE(log.find("rolled back: it changed the table HubInfo: its definition was changed (as the game ships it)"),
              std::string::npos)
        << log;
    EXPECT_EQ(DatabaseManager::numResults("name", "sqlite_master", "name = 'HubInfo'"), 0);

    log = install(shipped + ";\nALTER TABLE HubInfo ADD COLUMN Glow INTEGER DEFAULT 0;\n"
                            "INSERT INTO HubInfo (ID) VALUES (1);\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(DatabaseManager::numResults("ID", "HubInfo", "ID = 1 AND Glow = 0"), 1);

    // So does a column of the player's progress, and a key.
    ASSERT_EQ(sqlite3_exec(DatabaseManager::getDatabase(0),
                           "ALTER TABLE LevelInfo DROP COLUMN TimesRetried; ALTER TABLE FoodInfo DROP COLUMN Basename",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    log = install("ALTER TABLE LevelInfo ADD COLUMN TimesRetried INTEGER DEFAULT 0;\n"
                  "ALTER TABLE FoodInfo ADD COLUMN Basename TEXT DEFAULT '';\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "ID = 1 AND TimesRetried = 0"), 1);
}

// What the guard holds the game to must name the seed's own tables and
// columns: a name that is not there would leave its rows unguarded.
TEST_F(PlayerDatabaseGuardTest, EveryTableOfTheSeedIsHeldByColumnsItHas)
{
    for (const PlayerDatabaseSchema::Table& table : PlayerDatabaseSchema::readSeed(mSeed)) {
        SCOPED_TRACE(table.name);
        const Rururuvo::PlayerDatabaseHoldings::Table* holdings = Rururuvo::PlayerDatabaseHoldings::of(table.name);
        ASSERT_NE(holdings, nullptr);
        EXPECT_FALSE(holdings->keys.empty());
        std::vector<std::string> named;
        for (const std::vector<std::string>& key : holdings->keys)
            named.insert(named.end(), key.begin(), key.end());
        for (const Rururuvo::PlayerDatabaseHoldings::Progress& progress : holdings->progress)
            named.push_back(progress.column);
        named.insert(named.end(), holdings->exactColumns.begin(), holdings->exactColumns.end());
        if (!holdings->exactKey.empty())
            named.push_back(holdings->exactKey);
        for (const std::string& column : named)
            EXPECT_NE(std::find(table.columns.begin(), table.columns.end(), column), table.columns.end()) << column;
    }
}

// What a content update brings stays, and so does each change on its own.
TEST_F(PlayerDatabaseGuardTest, AScriptOfTheKindContentUpdatesBringIsKept)
{
    struct Case {
        const char* name;
        const char* script;
        // Holds one row once the script is kept.
        const char* table;
        const char* where;
    };
    const Case cases[] = {
        {"a new table, constrained as it likes", "CREATE TABLE News (Title TEXT UNIQUE CHECK (length(Title) < 80));\n"
                                                 "INSERT INTO News VALUES ('Spring levels');",
         "News", "Title = 'Spring levels'"},
        {"a plain new column with a default",
         "ALTER TABLE LevelInfo ADD COLUMN Medal INTEGER NOT NULL DEFAULT 0;", "LevelInfo", "ID = 2 AND Medal = 0"},
        {"plain new columns of every kind of constant",
         "ALTER TABLE LevelPackInfo ADD COLUMN \"Banner Text\" VARCHAR(40) DEFAULT 'new, and shiny';\n"
         "ALTER TABLE LevelPackInfo ADD COLUMN Art BLOB DEFAULT X'00FF';\n"
         "ALTER TABLE LevelPackInfo ADD COLUMN Weight REAL DEFAULT -0.5;",
         "LevelPackInfo", "ID = 2 AND \"Banner Text\" = 'new, and shiny' AND Art = X'00FF' AND Weight = -0.5"},
        {"new level rows",
         "INSERT INTO LevelInfo (Name, Filename, PackName) SELECT 'LN_NEW', '/Levels/new', PackName FROM "
         "LevelPackInfo WHERE ID = 2;",
         "LevelInfo", "Name = 'LN_NEW'"},
        {"a level's file name changed", "UPDATE LevelInfo SET Filename = '/Levels/renamed' WHERE ID = 2;", "LevelInfo",
         "ID = 2 AND Filename = '/Levels/renamed'"},
        {"plain indexes", "CREATE INDEX LevelByPack ON LevelInfo(PackName, Name DESC);\n"
                          "CREATE INDEX SettingByName ON Settings(Name COLLATE NOCASE);",
         "sqlite_master", "name = 'SettingByName'"},
        {"a new version and a new setting",
         "UPDATE Settings SET Value = '2' WHERE Name = 'DatabaseVersion';\n"
         "INSERT INTO Settings (Name, Value) VALUES ('ShowNews', '1');",
         "Settings", "Name = 'DatabaseVersion' AND Value = '2'"},
        {"progress given", "UPDATE LevelInfo SET Unlocked = 1, Stars = 1 WHERE ID = 3;", "LevelInfo",
         "ID = 3 AND Unlocked = 1 AND Stars = 1"},
        {"a new player event", "INSERT INTO PlayerData (EventName, EventValue) VALUES ('SpringSeen', 0);", "PlayerData",
         "EventName = 'SpringSeen'"},
        {"a content column of a pack", "UPDATE LevelPackInfo SET StarsRequired = 5, TileTexture = 'spring' WHERE ID = 2;",
         "LevelPackInfo", "ID = 2 AND StarsRequired = 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = install(c.script);
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(mContent + "/Scripts/update.sql"));
        EXPECT_EQ(DatabaseManager::numResults("*", c.table, c.where), 1);
    }
    ASSERT_TRUE(win(1));
    EXPECT_EQ(stars(1), 3);
}

TEST_F(PlayerDatabaseGuardTest, AWriteThatFailedBeforeTheScriptIsNotHeldAgainstIt)
{
    // Damage of an earlier version: the hubs' table is gone, so the hub's
    // write fails with or without the script.
    ASSERT_EQ(sqlite3_exec(DatabaseManager::getDatabase(0), "DROP TABLE HubInfo", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string log = install("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 2;\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "ID = 2 AND Unlocked = 1"), 1);
}

// 61 small scripts in one silent archive may together grow the player's
// folder no more than one script may.
TEST_F(PlayerDatabaseGuardTest, AllScriptsOfOneDownloadShareOneGrowthLimit)
{
    const int scripts = 61;
    const int blobBytes = 300000;
    std::vector<std::string> texts;
    for (int i = 0; i < scripts; ++i)
        texts.push_back("CREATE TABLE Junk" + std::to_string(i) + " (B BLOB);\nINSERT INTO Junk" + std::to_string(i) +
                        " VALUES (randomblob(" + std::to_string(blobBytes) + "));\n");
    const int64_t before = bytesOnDisk();
    const std::string log = installAll(texts);
    const int64_t grown = bytesOnDisk() - before;

    int kept = 0;
    for (int i = 0; i < scripts; ++i)
        kept += DatabaseManager::numResults(0, "name", "sqlite_master", "name = ?", {"Junk" + std::to_string(i)});
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, scripts);
    // A refused script's pages, written to the journal to be measured, may
    // stay in its file after the rollback.
    EXPECT_LE(grown, DatabaseManager::kScriptGrowthBytes + 2 * blobBytes);
    EXPECT_NE(log.find("limit of " + std::to_string(DatabaseManager::kScriptGrowthBytes)),
              std::string::npos)
        << log.substr(0, 2000);
    // A refused script keeps its file; a kept one's goes.
    for (int i = 0; i < scripts; ++i) {
        const bool isKept =
            DatabaseManager::numResults(0, "name", "sqlite_master", "name = ?", {"Junk" + std::to_string(i)}) == 1;
        EXPECT_EQ(fs::exists(mContent + scriptPath(i)), !isKept) << i;
    }
    ASSERT_TRUE(win(1));
    EXPECT_EQ(stars(1), 3);
}

using TestSupport::writesDuring;

// After a content update of the usual kind, each of the game's real writes
// (a booking, a cloud merge, the cross-sell refresh, the age) still stores,
// and every statement it runs is one of the list's.
TEST_F(PlayerDatabaseGuardTest, TheGamesOwnWritesStoreAfterAContentUpdate)
{
    // A damaged count, as an old copy may hold: a script may not make one.
    sqlite3* db = DatabaseManager::getDatabase(0);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE TolvekChallengeInfo SET TimesPlayed = 'damaged' WHERE ID = (SELECT min(ID) FROM "
                           "TolvekChallengeInfo)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string log = install(
        "ALTER TABLE LevelInfo ADD COLUMN Medal INTEGER DEFAULT 0;\n"
        "CREATE INDEX LevelByPack ON LevelInfo(PackName, Name);\n"
        "ALTER TABLE ADSettings ADD COLUMN Shown INTEGER DEFAULT 0;\n");
    ASSERT_EQ(log.find("ERROR"), std::string::npos) << log;

    std::set<std::string> listed;
    for (const PlayerDatabaseWrites::Write& write : PlayerDatabaseWrites::all())
        listed.insert(write.sql);

    std::string pack;
    std::string level;
    std::string next;
    {
        Torvane::DatabaseIterator rows("PackName, Name", "LevelInfo", "", "ID");
        ASSERT_TRUE(rows.next());
        pack = rows.getStringAtIndex(0);
        level = rows.getStringAtIndex(1);
        Torvane::DatabaseIterator other("Name", "LevelInfo", "PackName = ? AND Name <> ?", "ID", {pack, level});
        ASSERT_TRUE(other.next());
        next = other.getStringAtIndex(0);
    }
    const auto count = [](const char* table, const std::string& where, const Torvane::DatabaseValues& values) {
        return DatabaseManager::numResults("ID", table, where, values);
    };
    using Serializer = Rururuvo::PlayerDataSerializer;
    struct Case {
        const char* name;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"a level won, with the next one unlocked",
         [&] {
             return Rururuvo::ProgressBookings::book({pack, level, 1, 1, 2, 3, 900, 45, next}) &&
                    count("LevelInfo", "PackName = ? AND Name = ? AND Stars = 3 AND BestScore = 900 AND PlayTime >= 45",
                          {pack, level}) == 1 &&
                    count("LevelInfo", "PackName = ? AND Name = ? AND Unlocked = 1", {pack, next}) == 1;
         }},
        {"a challenge with a damaged count completed",
         [&] {
             return Rururuvo::ProgressBookings::book(Rururuvo::ProgressBookings::ChallengeResult{1, 1, 1}) &&
                    count("TolvekChallengeInfo", "ID = 1 AND Completed = 1", {}) == 1;
         }},
        {"a level merged from the cloud",
         [&] {
             Serializer::LevelInfo record;
             record.stars = 2;
             record.unlocked = 1;
             record.timesFinished = 7;
             Serializer::_updateLocalLevelInfo(
                 Serializer::levelAndStorylineToKey(next, Serializer::getStorylineForPack(pack)), record);
             return count("LevelInfo", "PackName = ? AND Name = ? AND Stars = 2 AND TimesFinished = 7", {pack, next}) ==
                    1;
         }},
        {"a pack and a collectible merged from the cloud",
         [&] {
             Serializer::_updateLocalLevelPackInfo(pack, {true, true});
             Serializer::_updateLocalCollectibleInfo(1, {true, true});
             return count("LevelPackInfo", "PackName = ? AND Unlocked = 1 AND HasPlayed = 1", {pack}) == 1 &&
                    count("CollectibleInfo", "ID = 1 AND Unlocked = 1 AND HasViewed = 1", {}) == 1;
         }},
        {"the cross-sell settings of a signed reply",
         [&] {
             RururuvoConstants::IAP_AD_SERVER_VERIFY = "check";
             const std::string body = "{\"xSell\":{\"main_menu\":{\"bShow\":1,\"intDisplayFrequency\":8}},"
                                      "\"query_interval\":" +
                                      std::to_string(RururuvoConstants::IAP_AD_SERVER_UPDATE_MIN) + "}";
             const bool applied =
                 Rururuvo::CrossSellQuery::updateIAPADInfoToDB(body, Rururuvo::CrossSellQuery::getHashedCode(body));
             RururuvoConstants::IAP_AD_SERVER_VERIFY.clear();
             return applied && DatabaseManager::numResults("ScreenName", "ADSettings",
                                                           "ScreenName = 'main_menu' AND Show = 1 AND Interval = 8 "
                                                           "AND PreferAD = 'Tolvek'",
                                                           {}) == 1;
         }},
        {"the player's age", [] { return Rururuvo::Screen_AgeGate::storeAge(30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stored = false;
        const std::set<std::string> written = writesDuring(db, [&] { stored = c.write(); });
        EXPECT_TRUE(stored);
        EXPECT_FALSE(written.empty());
        for (const std::string& statement : written)
            EXPECT_EQ(listed.count(statement), 1u) << statement;
    }
    Rururuvo::ProgressBookings::reset();
    Serializer::resetAll();
}

// The table kept results are marked landed in is the game's alone, like the
// seed's: a script that makes it first (so that no kept result could ever
// land again), or a view or index of its name, or changes, fills or empties
// the game's, is rolled back and leaves the copy as it was.
TEST_F(PlayerDatabaseGuardTest, AScriptCannotMakeChangeOrFillATableTheGameMakesForItself)
{
    sqlite3* db = DatabaseManager::getDatabase(0);
    const std::string made = "it made KeptResultsLanded, which the game makes for itself";
    struct Case {
        const char* name;
        bool gameHasIt;
        std::string script;
        std::string logged;
        bool wholeScriptRolledBack = true;
    };
    const Case cases[] = {
        {"made first with a check no token passes", false,
         "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY CHECK (length(Token) = 0));", made},
        {"the same with an extra NOT NULL column", false,
         "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY CHECK (length(Token) = 0), Extra INTEGER NOT NULL);",
         made},
        {"made in another case", false, "CREATE TABLE keptresultslanded (Token TEXT PRIMARY KEY CHECK (0));", made},
        {"made as the game makes it, with rows planted", false,
         "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY); INSERT INTO KeptResultsLanded VALUES ('planted');",
         made},
        {"an index of its name", false, "CREATE TABLE Extras (Name TEXT); CREATE INDEX KeptResultsLanded ON Extras(Name);",
         made},
        // Refused as it is prepared: the statement alone fails.
        {"a view of its name", false, "CREATE VIEW KeptResultsLanded AS SELECT '' AS Token;",
         "refused view [KeptResultsLanded]", false},
        {"rows planted in the game's", true, "INSERT INTO KeptResultsLanded VALUES ('planted');",
         "it changed the rows of KeptResultsLanded, which the game makes for itself"},
        {"a token of the game's retyped", true, "UPDATE KeptResultsLanded SET Token = CAST(Token AS BLOB);",
         "it changed the rows of KeptResultsLanded, which the game makes for itself"},
        {"the game's emptied", true, "DELETE FROM KeptResultsLanded;",
         "it changed the rows of KeptResultsLanded, which the game makes for itself"},
        {"the game's taken away", true, "DROP TABLE KeptResultsLanded;",
         "it took away KeptResultsLanded, which the game makes for itself"},
        {"a column added to the game's", true, "ALTER TABLE KeptResultsLanded ADD COLUMN Extra INTEGER DEFAULT 0;",
         "it changed KeptResultsLanded, which the game makes for itself"},
        {"an index on the game's", true, "CREATE INDEX Tokens ON KeptResultsLanded(Token);",
         "it changed KeptResultsLanded, which the game makes for itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.gameHasIt) {
            ASSERT_TRUE(Rururuvo::LandedResults::prepare(db));
            ASSERT_TRUE(Rururuvo::LandedResults::mark(db, std::string(32, 'a')));
        }
        const std::string before = everything(db);
        const std::string log = install("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 2;\n" + c.script + "\n");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("script /Scripts/update.sql failed; its file is kept"), std::string::npos) << log;
        if (c.wholeScriptRolledBack) {
            EXPECT_EQ(everything(db), before);
        } else {
            EXPECT_EQ(DatabaseManager::numResults("name", "sqlite_master", "name = 'KeptResultsLanded'"), 0);
        }
        ASSERT_EQ(sqlite3_exec(db, "UPDATE LevelInfo SET Unlocked = 0 WHERE ID = 2", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE IF EXISTS KeptResultsLanded", nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

} // namespace
