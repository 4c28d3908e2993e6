/*
 * Runs the SQL scripts of downloaded content on a copy of the shipped seed database and checks
 * which are kept and which are rolled back. install() writes the scripts and an archive
 * description, loads the archive and returns the error log; the tests then look at that log, at
 * the script files left and at the tables. The copy is database 0, and the guard set on it in
 * SetUp judges the scripts. Further tests cover the repair of a damaged copy, the trial of the
 * game's own writes, the growth limit of one download, and whether the trial runs the same
 * statements as the game.
 */
#include "Game/PlayerDataSerializer.h"
#include "Game/PlayerDatabaseWrites.h"
#include "Game/ProgressBookings.h"
#include "Game/RururuvoConstants.h"
#include "Host/CrossSellQuery.h"
#include "Host/PlayerDatabaseGuard.h"
#include "Host/PlayerDatabaseRehearsal.h"
#include "Host/PlayerDatabaseSchema.h"
#include "Screens/Menus/Screen_AgeGate.h"

#include "src/Game/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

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
    // The order matters: the base class provides mFolder, the seed is copied before the copy is
    // opened, and the guard is set once database 0 is open.
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        mSeed = std::string(CONTENT_DIR) + "/Data/tillow-Lite.db";
        mUser = mFolder + "/tillow-Lite.db";
        mContent = mFolder + "/Zolt/Content";
        fs::create_directories(mContent + "/Scripts");
        fs::copy_file(mSeed, mUser);
        // The archive names its scripts by paths such as /Scripts/update.sql, which are meant
        // relative to this folder.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mContent, 0);
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        // The guard gets the path of the seed and not of the copy, so its measure stays the same
        // whatever a script does to the player's tables.
        DatabaseManager::setScriptGuard(0, std::make_shared<PlayerDatabaseGuard>(mSeed));
        mLevels = levels();
        // With no levels at all, the later comparisons with mLevels would hold even for an emptied
        // table.
        ASSERT_GT(mLevels, 0);
    }

    static int levels() { return DatabaseManager::numResults("ID", "LevelInfo", ""); }
    static int stars(int id)
    {
        // A missing level gives -1, which keeps it apart from a level that is there with 0 stars.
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
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the archive is loaded. A file that a refused script left under the same name
            // is overwritten.
            std::ofstream(mContent + path) << scripts[i];
            // The key 0 has to be the one the guard was set for in SetUp.
            entries += "<Script databaseKey=\"0\" path=\"" + path + "\"/>";
        }
        const std::string description = mFolder + "/Zolt/archive_desc-main.xml";
        std::ofstream(description) << "<ArchiveDescription><Files><SQLScripts>" << entries
                                   << "</SQLScripts></Files></ArchiveDescription>";
        const int32_t saved = Torvane::Logger::mMinimalSeverityToLog;
        // Only errors and worse reach the captured log, so a test can take a log without "ERROR"
        // as a script that passed. The old level is put back after the capture.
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
        // In write-ahead mode new pages can sit in the -wal file before they reach the database,
        // so both are counted. A missing file adds 0; its size must not be added, since file_size
        // reports an error as the largest value.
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
    // Tables and columns are looked for by name, so a rename counts as a loss just as a drop does.
    // The rebuilt Settings has its old name back but lacks Value, and is refused for that column.
    // Triggers and views are refused for being created at all, before any win could set them off.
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
        // A harmless change comes first, so the refused statement fails a script that has already
        // done some work.
        const std::string log =
            install(std::string("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 2;\n") + c.script + "\n");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("script /Scripts/update.sql failed; its file is kept"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(mContent + "/Scripts/update.sql"));
        // The game still has every level and stores the next win.
        EXPECT_EQ(levels(), mLevels);
        ASSERT_TRUE(win(1));
        // The stars are read back because a successful update is no proof: under the Swallow
        // trigger, RAISE(IGNORE) would skip the row without an error, and under Zero the 3 would
        // turn into 0 at once.
        EXPECT_EQ(stars(1), 3);
        // The empty condition means every row. Without this the 3 stars would still be there in
        // the next case, and its win could not be told from this one.
        ASSERT_TRUE(DatabaseManager::updateEntry("LevelInfo", "Stars = 0", ""));
    }

    // A script that adds to the tables is kept and its file goes.
    const std::string log = install("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 2;\n"
                                    "ALTER TABLE LevelInfo ADD COLUMN Shine INTEGER DEFAULT 0;\n"
                                    "CREATE TABLE Extras (Name TEXT);\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(mContent + "/Scripts/update.sql"));
    // One condition covers all three effects on level 2: the update, the new column and its
    // default for rows that were there before.
    EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "ID = 2 AND Unlocked = 1 AND Shine = 0"), 1);
}

TEST_F(PlayerDatabaseGuardTest, AtStartALostTableComesBackFromTheSeedAndForeignTriggersGo)
{
    // What a script of an earlier version could leave behind.
    sqlite3* db = DatabaseManager::getDatabase(0);
    // Run straight on the connection and not as a content script, so that the damage is in place
    // when the repair begins.
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE LevelInfo; DROP TABLE Achievements;"
                           "CREATE TRIGGER Zero AFTER UPDATE ON LevelPackInfo BEGIN UPDATE LevelPackInfo SET "
                           "Unlocked = 0; END;"
                           "CREATE VIEW Packs AS SELECT * FROM LevelPackInfo;"
                           "UPDATE PlayerData SET EventValue = 7 WHERE EventName = 'EDOB';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The expected number is counted in the seed itself, over a separate read-only connection, and
    // so follows the seed when its content changes. A failed query gives -1, which no table can
    // match.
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
    // The rows have to come back with the table; an empty LevelInfo of the right shape would not
    // do.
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

// Scripts that pass every check of the schema and still make every later win
// (or another write of the game) fail, or take the seed's rows away, are
// judged by what they do: each kind of write the game makes is tried after
// the script and undone.
TEST_F(PlayerDatabaseGuardTest, AScriptThatBreaksAWriteOfTheGameOrTakesSeedRowsIsRolledBack)
{
    struct Case {
        const char* name;
        const char* script;
        // A string and not a pointer as in the test above, because one message contains the number
        // of levels, known only at run time.
        std::string logged;
    };
    // The smallest 64-bit integer has no positive counterpart, so abs() of it raises "integer
    // overflow". The CASE gives NULL while Stars is 0, so the index can be built and only a win
    // fails. The partial unique index likewise lets one level have 3 stars and refuses the second.
    // PlayerData keeps its columns and rows when rebuilt, but without a unique EventName SQLite
    // rejects the ON CONFLICT clause.
    const Case cases[] = {
        {"an index whose expression overflows once a level has stars",
         "CREATE INDEX Overflow ON LevelInfo(CASE WHEN Stars>0 THEN abs(-9223372036854775807-1) END);",
         "after it the booking of a level fails: integer overflow"},
        {"a generated column that overflows once a level has stars",
         "ALTER TABLE LevelInfo ADD COLUMN Shine INTEGER GENERATED ALWAYS AS "
         "(CASE WHEN Stars > 0 THEN abs(-9223372036854775807 - 1) END);",
         "after it the booking of a level fails: integer overflow"},
        {"a column whose check refuses stars", "ALTER TABLE LevelInfo ADD COLUMN Capped INTEGER CHECK (Stars <= 0);",
         "after it the booking of a level fails: CHECK constraint failed"},
        {"a partial unique index that takes one win only",
         "CREATE UNIQUE INDEX OneWin ON LevelInfo(Stars) WHERE Stars > 0;",
         "after it the booking of a level fails: UNIQUE constraint failed: LevelInfo.Stars"},
        {"every level deleted", "DELETE FROM LevelInfo;",
         "it took away " + std::to_string(mLevels) + " of the seed's rows (LevelInfo 1/"},
        {"a pack renamed", "UPDATE LevelPackInfo SET PackName = 'Elsewhere' WHERE ID = 2;",
         "it took away 1 of the seed's rows (LevelPackInfo 2/LP_ONE)"},
        {"a food deleted", "DELETE FROM FoodInfo WHERE ID = 1;", "it took away 1 of the seed's rows (FoodInfo 1)"},
        {"the events rebuilt without their unique name",
         "CREATE TABLE P2 (ID INTEGER PRIMARY KEY, EventName TEXT NOT NULL, EventValue INTEGER DEFAULT 0, "
         "EventStringValue TEXT DEFAULT ''); INSERT INTO P2 SELECT * FROM PlayerData; DROP TABLE PlayerData; "
         "ALTER TABLE P2 RENAME TO PlayerData;",
         "after it the player's age fails: ON CONFLICT clause does not match"},
        {"a setting that may not change", "CREATE UNIQUE INDEX OneValue ON Settings(Value) WHERE Value > 1000;",
         "after it a setting fails: UNIQUE constraint failed"},
        {"achievements held below their end", "ALTER TABLE Achievements ADD COLUMN Cap REAL CHECK (PercentComplete < 100);",
         "after it an achievement's progress fails: CHECK constraint failed"},
        {"cross-sell that may never be shown", "ALTER TABLE ADSettings ADD COLUMN Hidden INTEGER CHECK (Show = 0);",
         "after it a screen's cross-sell settings fails: CHECK constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log =
            install(std::string("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 2;\n") + c.script + "\n");
        EXPECT_NE(log.find("rolled back: " + c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("script /Scripts/update.sql failed; its file is kept"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(mContent + "/Scripts/update.sql"));
        // The harmless first statement must be gone as well: a script is kept or undone as a
        // whole, not statement by statement.
        EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "ID = 2 AND Unlocked = 1"), 0);
        // Every level is there and takes wins again, two with the same stars.
        EXPECT_EQ(levels(), mLevels);
        ASSERT_TRUE(win(1));
        // The second win with the same stars is what the OneWin index would refuse, so one win
        // alone would not show that it is gone.
        ASSERT_TRUE(win(2));
        EXPECT_EQ(stars(1), 3);
        EXPECT_EQ(stars(2), 3);
        ASSERT_TRUE(DatabaseManager::updateEntry("LevelInfo", "Stars = 0", ""));
    }
}

TEST_F(PlayerDatabaseGuardTest, AScriptOfTheKindContentUpdatesBringIsKept)
{
    // Each line is a milder form of something refused above. The check allows the whole range of 0
    // to 3 stars, and the unique index is on file names, which wins do not touch. A changed
    // StarsRequired leaves pack 2 recognisable as the seed's row, while a changed PackName did
    // not.
    const std::string log = install(
        "ALTER TABLE LevelInfo ADD COLUMN Medal INTEGER DEFAULT 0 CHECK (Stars BETWEEN 0 AND 3);\n"
        "CREATE INDEX LevelByPack ON LevelInfo(PackName, Name);\n"
        "CREATE UNIQUE INDEX OneFile ON LevelInfo(Filename) WHERE Available = 1;\n"
        "INSERT INTO LevelInfo (Name, Filename, PackName) SELECT 'LN_NEW', 'new.xml', PackName FROM LevelPackInfo "
        "WHERE ID = 2;\n"
        "UPDATE LevelPackInfo SET StarsRequired = 5 WHERE ID = 2;\n"
        "INSERT INTO Settings (Name, Value) VALUES ('ShowNews', '1');\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(mContent + "/Scripts/update.sql"));
    // The inserted level counts too: rows may be added to the seed's, only not taken away.
    EXPECT_EQ(levels(), mLevels + 1);
    ASSERT_TRUE(win(1));
    EXPECT_EQ(stars(1), 3);
}

// A write counts against a script only if it worked before the script and fails after it.
// Otherwise a copy with old damage would refuse every later update, even one that has nothing to
// do with the damage.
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

TEST_F(PlayerDatabaseGuardTest, TheTrialOfTheGamesWritesLeavesNoTrace)
{
    sqlite3* db = DatabaseManager::getDatabase(0);
    // Every row of every table the game writes to, and the number of settings.
    const auto snapshot = [&] {
        std::string text;
        // SQLite takes a plain function here, so the lambda captures nothing and gets the text
        // through its first argument. NULL is spelled out and each value ends with a bar, so that
        // neighbouring values cannot run together. A result other than 0 would stop the query.
        const auto append = [](void* out, int columns, char** values, char**) {
            for (int i = 0; i < columns; ++i)
                *static_cast<std::string*>(out) += std::string(values[i] ? values[i] : "NULL") + "|";
            return 0;
        };
        // The tables come from the game's own list of writes, so a write added there is covered
        // here too. Entries without a table are passed over; for Settings a row count is added
        // below.
        for (const PlayerDatabaseWrites::Write& write : PlayerDatabaseWrites::all())
            if (write.table)
                sqlite3_exec(db, (std::string("SELECT * FROM ") + write.table).c_str(), append, &text, nullptr);
        sqlite3_exec(db, "SELECT count(*) FROM Settings", append, &text, nullptr);
        return text;
    };
    const std::string before = snapshot();
    // The script sets a column to its own value, so any difference between the two snapshots comes
    // from the trial.
    const std::string log = install("UPDATE LevelInfo SET Unlocked = Unlocked WHERE ID = 2;\n");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(snapshot(), before);
    // 1 means that no transaction is open, so the trial has closed the one it worked in.
    EXPECT_EQ(sqlite3_get_autocommit(db), 1);
}

// 61 small scripts in one silent archive may together grow the player's
// folder no more than one script may.
TEST_F(PlayerDatabaseGuardTest, AllScriptsOfOneDownloadShareOneGrowthLimit)
{
    const int scripts = 61;
    // 61 * 300,000 is 18,300,000 bytes. Together the scripts have to exceed the limit while a
    // single one stays below it, or the two checks on the number kept would fail; keep that in
    // mind when changing the limit or these numbers.
    const int blobBytes = 300000;
    std::vector<std::string> texts;
    for (int i = 0; i < scripts; ++i)
        texts.push_back("CREATE TABLE Junk" + std::to_string(i) + " (B BLOB);\nINSERT INTO Junk" + std::to_string(i) +
                        " VALUES (randomblob(" + std::to_string(blobBytes) + "));\n");
    // Taken before the install, so that the size of the seed's own data does not count as growth.
    const int64_t before = bytesOnDisk();
    const std::string log = installAll(texts);
    const int64_t grown = bytesOnDisk() - before;

    int kept = 0;
    // sqlite_master has one row per table, so each script adds 1 if its table was kept and 0 if it
    // was rolled back.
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

// The insert and update statements run on the connection while `body` runs,
// as SQLite prepared them.
std::set<std::string> writesDuring(sqlite3* db, const std::function<void()>& body)
{
    std::set<std::string> writes;
    // SQLite calls this as each statement starts to run. sqlite3_sql gives the text with its
    // placeholders and not the bound values, so one statement run for several levels is a single
    // entry in the set.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            // Only the first six letters are compared, in either case, so reads and transaction
            // commands are left out.
            if (sql && (sqlite3_strnicmp(sql, "UPDATE", 6) == 0 || sqlite3_strnicmp(sql, "INSERT", 6) == 0))
                static_cast<std::set<std::string>*>(context)->insert(sql);
            return 0;
        },
        &writes);
    body();
    // Tracing has to end before the return: the callback writes into the local set, whose address
    // would otherwise outlive it.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return writes;
}

// After a content update of the usual kind, each of the game's real writes
// (a booking, a cloud merge, the cross-sell refresh, the age) still stores,
// and every statement it runs is one the trial of a script runs: a script
// that would break it is seen before it may stay.
TEST_F(PlayerDatabaseGuardTest, TheGamesOwnWritesAreTheStatementsTheTrialRuns)
{
    // The additions leave room for the writes below and no more: 3 stars and an interval of 8 are
    // the upper ends of their checks. The last line puts text where a number belongs, so that the
    // challenge booking has to cope with a damaged count.
    const std::string log = install(
        "ALTER TABLE LevelInfo ADD COLUMN Medal INTEGER DEFAULT 0 CHECK (Stars BETWEEN 0 AND 3);\n"
        "CREATE INDEX LevelByPack ON LevelInfo(PackName, Name);\n"
        "ALTER TABLE ADSettings ADD COLUMN Shown INTEGER DEFAULT 0 CHECK (Interval BETWEEN 0 AND 8);\n"
        "UPDATE TolvekChallengeInfo SET TimesPlayed = 'damaged' WHERE ID = (SELECT min(ID) FROM TolvekChallengeInfo);\n");
    ASSERT_EQ(log.find("ERROR"), std::string::npos) << log;
    sqlite3* db = DatabaseManager::getDatabase(0);

    std::map<PlayerDatabaseWrites::Kind, std::string> failed;
    // The trial is run by itself on the updated copy, once for its failures and once for the
    // statements it used; an empty map means that no kind of write failed.
    const std::set<std::string> tried =
        writesDuring(db, [&] { failed = Rururuvo::PlayerDatabaseRehearsal::failures(db); });
    EXPECT_TRUE(failed.empty());

    std::string pack;
    std::string level;
    std::string next;
    {
        Torvane::DatabaseIterator rows("PackName, Name", "LevelInfo", "", "ID");
        ASSERT_TRUE(rows.next());
        pack = rows.getStringAtIndex(0);
        level = rows.getStringAtIndex(1);
        // The second level must be in the same pack, since the booking below unlocks it as the
        // next one.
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
        // Makes the real write and then reads the table, so true means that the expected row is
        // stored and not just that the call went through.
        std::function<bool()> write;
    };
    // The cases share one database and run in this order. The cloud merge works on the level that
    // the first case only unlocked, so its 2 stars and 7 finishes cannot come from the booking.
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
             // The type is written out because book() takes level results and challenge results
             // alike, and three bare numbers would not say which is meant.
             return Rururuvo::ProgressBookings::book(Rururuvo::ProgressBookings::ChallengeResult{1, 1, 1}) &&
                    count("TolvekChallengeInfo", "ID = 1 AND Completed = 1", {}) == 1;
         }},
        {"a level merged from the cloud",
         [&] {
             Serializer::LevelInfo record;
             record.stars = 2;
             record.unlocked = 1;
             record.timesFinished = 7;
             // The key is built from the level's name and its pack's storyline; the row read back
             // is then looked up by pack and name.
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
             // Set before the hash is made and cleared only after the update, so that the code
             // which signs the body and the code which checks it see the same value.
             RururuvoConstants::IAP_AD_SERVER_VERIFY = "check";
             const std::string body = "{\"xSell\":{\"main_menu\":{\"bShow\":1,\"intDisplayFrequency\":8}},"
                                      "\"query_interval\":" +
                                      std::to_string(RururuvoConstants::IAP_AD_SERVER_UPDATE_MIN) + "}";
             const bool applied =
                 Rururuvo::CrossSellQuery::updateIAPADInfoToDB(body, Rururuvo::CrossSellQuery::getHashedCode(body));
             RururuvoConstants::IAP_AD_SERVER_VERIFY.clear();
             // The reply names no preferred ad, so 'Tolvek' has to be in the row without it. The
             // interval 8 just fits the check added above.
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
        // Without this, a write that was never traced would pass, as the loop below would have
        // nothing to compare.
        EXPECT_FALSE(written.empty());
        // The texts must be equal to the letter. A statement of the game that is reworded, even in
        // its spacing, has to be reworded in the trial too, or the trial would no longer stand for
        // it.
        for (const std::string& statement : written)
            EXPECT_EQ(tried.count(statement), 1u) << statement;
    }
    // Both keep state outside the fixture, so what these cases booked and merged must not reach
    // the next test.
    Rururuvo::ProgressBookings::reset();
    Serializer::resetAll();
}

} // namespace
