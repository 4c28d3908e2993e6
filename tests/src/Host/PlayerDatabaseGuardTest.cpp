#include "Host/PlayerDatabaseGuard.h"
#include "Host/PlayerDatabaseSchema.h"

#include "src/Game/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Rururuvo::PlayerDatabaseGuard;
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
    std::string install(const std::string& script)
    {
        std::ofstream(mContent + "/Scripts/update.sql") << script;
        const std::string description = mFolder + "/Zolt/archive_desc-main.xml";
        std::ofstream(description) << "<ArchiveDescription><Files><SQLScripts><Script databaseKey=\"0\" "
                                      "path=\"/Scripts/update.sql\"/></SQLScripts></Files></ArchiveDescription>";
        const int32_t saved = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        Torvane::ZipUtilities::LoadArchiveDescription(description, mContent, true);
        const std::string log = testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = saved;
        return log;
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

} // namespace
