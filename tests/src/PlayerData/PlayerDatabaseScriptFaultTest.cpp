#include "PlayerData/PlayerDatabaseGuard.h"
#include "PlayerData/ProgressBookings.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "Utilities/Logger.h"

#include "support/DatabaseDump.h"
#include "support/InjectedSQLiteFault.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Rururuvo::PlayerDatabaseGuard;
using Torvane::DatabaseManager;
using TestSupport::InjectedSQLiteFault;

class FunctionCallback : public Torvane::Callback {
public:
    explicit FunctionCallback(std::function<void(void*)> function) : mCall(std::move(function)) {}
    void invoke(void* data) override { mCall(data); }

private:
    std::function<void(void*)> mCall;
};

// What a player has after some weeks of play.
const char* const kProgress =
    "UPDATE LevelInfo SET Stars = 3, BestScore = 600, TimesPlayed = 4, TimesFinished = 2, Unlocked = 1 WHERE ID = 1;"
    "UPDATE LevelInfo SET Stars = 2, BestScore = 450, TimesPlayed = 3, TimesFinished = 1, TimesRetried = 2, "
    "PlayTime = 61.5, Unlocked = 1 WHERE ID = 2;"
    "UPDATE LevelInfo SET Stars = 1, BestScore = 120, TimesPlayed = 1, TimesFinished = 1, Unlocked = 1 WHERE ID = 3;"
    "UPDATE PlayerData SET EventValue = 19900517 WHERE EventName = 'EDOB';"
    "UPDATE Achievements SET PercentComplete = 40 WHERE rowid = 1;"
    "UPDATE TolvekChallengeInfo SET Completed = 1, TimesCompleted = 1 WHERE ID = 1;";

// The shipped seed installed as the player's copy with progress, guarded as
// the game guards it, with downloaded content beside it.
class PlayerDatabaseScriptFaultTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        mSeed = std::string(CONTENT_DIR) + "/Data/tillow-Lite.db";
        mPristine = mFolder + "/pristine.db";
        mUser = mFolder + "/tillow-Lite.db";
        mContent = mFolder + "/Zolt/Content";
        fs::create_directories(mContent + "/Scripts");
        fs::copy_file(mSeed, mPristine);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(mPristine.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kProgress, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mContent, 0);
    }

    void TearDown() override
    {
        Rururuvo::ProgressBookings::reset();
        PlayerDatabaseTest::TearDown();
    }

    // The player's copy made afresh from the one with progress, opened and
    // guarded as the game does.
    sqlite3* openFreshCopy()
    {
        DatabaseManager::reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(mUser + suffix);
        fs::copy_file(mPristine, mUser);
        if (!DatabaseManager::openDatabase(mUser))
            return nullptr;
        DatabaseManager::setScriptGuard(0, std::make_shared<PlayerDatabaseGuard>(mSeed));
        return DatabaseManager::getDatabase(0);
    }

    // Installs a downloaded archive whose description runs the script; the log.
    std::string install(const std::string& script)
    {
        std::ofstream(mContent + "/Scripts/update.sql") << script;
        const std::string description = mFolder + "/Zolt/archive_desc-main.xml";
        std::ofstream(description) << "<ArchiveDescription><Files><SQLScripts><Script databaseKey=\"0\" "
                                      "path=\"/Scripts/update.sql\"/></SQLScripts></Files></ArchiveDescription>";
        testing::internal::CaptureStderr();
        Torvane::ZipUtilities::LoadArchiveDescription(description, mContent, true);
        return testing::internal::GetCapturedStderr();
    }

    std::string mSeed;
    std::string mPristine;
    std::string mUser;
    std::string mContent;
};

// A plain new column with a long constant default is one the rule allows:
// the script stays, and nothing the player had changes. A booking of a
// level stores afterwards, though each row it writes now holds the default.
TEST_F(PlayerDatabaseScriptFaultTest, APlainColumnWithALongDefaultIsKeptAndChangesNothingElse)
{
    ASSERT_NE(openFreshCopy(), nullptr);
    const std::string before = TestSupport::databaseDump(mUser);
    const int32_t saved = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    const std::string log =
        install("ALTER TABLE LevelInfo ADD COLUMN fat TEXT DEFAULT '" + std::string(150000, 'x') + "';\n");
    Torvane::Logger::mMinimalSeverityToLog = saved;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log.substr(0, 2000);
    EXPECT_FALSE(fs::exists(mContent + "/Scripts/update.sql"));

    // Without the new column the file is what it was, every row and value.
    DatabaseManager::reset();
    const std::string after = mFolder + "/after.db";
    fs::copy_file(mUser, after);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(after.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE LevelInfo DROP COLUMN fat", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(TestSupport::databaseDump(after), before);

    ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
    std::string pack;
    std::string level;
    {
        Torvane::DatabaseIterator row("PackName, Name", "LevelInfo", "ID = 4", "");
        ASSERT_TRUE(row.next());
        pack = row.getStringAtIndex(0);
        level = row.getStringAtIndex(1);
    }
    const int stars = DatabaseManager::sumColAsInt("Stars", "LevelInfo", "");
    Rururuvo::ProgressBookings::LevelResult result;
    result.packName = pack;
    result.levelName = level;
    result.plays = 1;
    result.finishes = 1;
    result.stars = 2;
    result.bestScore = 300;
    ASSERT_TRUE(Rururuvo::ProgressBookings::book(result));
    EXPECT_EQ(DatabaseManager::numResults("ID", "LevelInfo", "ID = 4 AND Stars = 2 AND BestScore = 300 AND "
                                                             "length(fat) = 150000",
                                          {}),
              1);
    EXPECT_EQ(DatabaseManager::sumColAsInt("Stars", "LevelInfo", ""), stars + 2);
}

// A content update of the usual kind, with its guard's looks, meets a fault
// at each step in turn: a refused script leaves the player's file exactly as
// it was, and a kept one leaves it as a run without the fault does.
TEST_F(PlayerDatabaseScriptFaultTest, AFaultAtAnyStepOfAScriptOrItsCheckLeavesTheFileAsBeforeOrAsAfterACleanRun)
{
    InjectedSQLiteFault faults;
    const std::string script =
        "ALTER TABLE LevelInfo ADD COLUMN Medal INTEGER DEFAULT 0;\n"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40)\n"
        "  INSERT INTO LevelInfo (Name, Filename, PackName)\n"
        "  SELECT 'LN_SPRING_' || x, '/Levels/spring', (SELECT PackName FROM LevelPackInfo WHERE ID = 2) FROM c;\n"
        "CREATE INDEX LevelByPack ON LevelInfo(PackName, Name);\n"
        "UPDATE Settings SET Value = '2' WHERE Name = 'DatabaseVersion';\n"
        "INSERT INTO Settings (Name, Value) VALUES ('ShowNews', '1');\n";
    std::ofstream(mContent + "/Scripts/update.sql") << script;
    const int32_t saved = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    struct Outcome {
        int failed = -1;
        bool struck = false;
        std::string dump;
    };
    const auto run = [&](InjectedSQLiteFault::Kind kind, int nth) {
        Outcome outcome;
        sqlite3* db = openFreshCopy();
        EXPECT_NE(db, nullptr);
        if (!db)
            return outcome;
        // Pages leave the cache while the script and its check run.
        sqlite3_exec(db, "PRAGMA cache_size = 8", nullptr, nullptr, nullptr);
        InjectedSQLiteFault::arm(kind, nth, db);
        DatabaseManager::runSQL(0, "/Scripts/update.sql",
                                Torvane::SharedPtr<Torvane::Callback>(new FunctionCallback([&](void* data) {
                                    outcome.failed =
                                        static_cast<DatabaseManager::SQLScriptCompletedParameters*>(data)
                                            ->failedStatements;
                                })),
                                Torvane::SharedPtr<Torvane::Callback>());
        outcome.struck = InjectedSQLiteFault::disarm();
        DatabaseManager::reset();
        outcome.dump = TestSupport::databaseDump(mUser);
        return outcome;
    };
    const std::string before = TestSupport::databaseDump(mPristine);
    const Outcome clean = run(InjectedSQLiteFault::IF_KIND_COUNT, 0);
    ASSERT_EQ(clean.failed, 0);
    ASSERT_NE(clean.dump.find("LN_SPRING_40"), std::string::npos);
    // The storage faults; the engine's own test walks every allocation and
    // interrupt of a script and its check, far too many steps for a check
    // that reads every row of the seed.
    for (const InjectedSQLiteFault::Kind kind :
         {InjectedSQLiteFault::IF_DISK_FULL, InjectedSQLiteFault::IF_WRITE_ERROR, InjectedSQLiteFault::IF_SYNC_ERROR,
          InjectedSQLiteFault::IF_BUSY_LOCK}) {
        int refused = 0;
        int nth = 1;
        for (;; ++nth) {
            SCOPED_TRACE(InjectedSQLiteFault::name(kind) + " at call " + std::to_string(nth));
            const Outcome outcome = run(kind, nth);
            const std::string& expected = outcome.failed == 0 ? clean.dump : before;
            EXPECT_TRUE(outcome.dump == expected) << TestSupport::firstDifference(outcome.dump, expected);
            refused += outcome.failed != 0;
            if (!outcome.struck || HasFailure())
                break;
        }
        EXPECT_GT(refused, 0) << InjectedSQLiteFault::name(kind);
        if (HasFailure())
            break;
    }
    Torvane::Logger::mMinimalSeverityToLog = saved;
}

} // namespace
