#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "TempDatabase.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include "support/DatabaseDump.h"
#include "support/InjectedSQLiteFault.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Torvane::Callback;
using Torvane::DatabaseManager;
using Torvane::FileManager;
using Torvane::SharedPtr;
using TestSupport::InjectedSQLiteFault;

namespace {

namespace fs = std::filesystem;

class FunctionCallback : public Callback {
public:
    explicit FunctionCallback(std::function<void(void*)> function) : mCall(std::move(function)) {}
    void invoke(void* data) override { mCall(data); }

private:
    std::function<void(void*)> mCall;
};

int execute(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Reads every row before and after the script and, after it, tries a write
// of its own and undoes it, as a guard that tests the script's effect does.
class ReadingAndWritingGuard : public Torvane::ScriptGuard {
public:
    void beforeScript(sqlite3* db) override { execute(db, "SELECT count(*), sum(Stars) FROM Levels"); }
    std::string afterScript(sqlite3* db) override
    {
        execute(db, "SELECT * FROM Levels");
        execute(db, "SAVEPOINT tryout");
        execute(db, "UPDATE Levels SET Stars = 3, Name = Name || ' won'");
        execute(db, "ROLLBACK TO tryout");
        execute(db, "RELEASE tryout");
        return "";
    }
};

// A database with the rows of a player, and a content update of the usual
// kind for it: new rows and a table, the script's own transaction, a new
// column with a long default, an index.
class SQLScriptFaultTest : public TestSupport::TempDatabaseTest {
protected:
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        mPristine = createDatabase("pristine.db",
                                   "CREATE TABLE Levels (ID INTEGER PRIMARY KEY, Name TEXT UNIQUE, Stars INTEGER);"
                                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60)"
                                   "  INSERT INTO Levels SELECT x, 'level ' || x, x % 4 FROM c;"
                                   "CREATE TABLE Settings (Name TEXT PRIMARY KEY, Value TEXT);"
                                   "INSERT INTO Settings VALUES ('Version', '1'), ('MusicOn', '1');");
        mPlayer = mFolder + "/player.db";
        FileManager::reset();
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mFolder, 0);
        std::ofstream(mFolder + "/update.sql")
            << "CREATE TABLE News (Title TEXT);\n"
               "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 80)\n"
               "  INSERT INTO News SELECT 'news item ' || x FROM c;\n"
               "BEGIN;\n"
               "UPDATE Levels SET Stars = Stars + 1 WHERE ID % 3 = 0;\n"
               "ALTER TABLE Levels ADD COLUMN Fat TEXT DEFAULT '" +
                   std::string(1500, 'f') +
                   "';\n"
                   "COMMIT;\n"
                   "INSERT INTO Levels (Name, Stars) VALUES ('level new', 0);\n"
                   "CREATE INDEX LevelStars ON Levels(Stars);\n"
                   "UPDATE Settings SET Value = '2' WHERE Name = 'Version';\n";
    }

    void TearDown() override
    {
        FileManager::reset();
        Torvane::PlatformManager::reset();
        TempDatabaseTest::TearDown();
    }

    struct Outcome {
        int failed = -1;
        bool struck = false;
        // The caller's transaction, or one standing in for it, after the run.
        bool callerTransactionOpen = false;
        std::string dump;
        // The primary results the error callbacks were told, and the last
        // message.
        std::vector<int> told;
        std::string lastMessage;
    };

    // A fresh copy of the player's file, the script run on it with the fault
    // armed, and what the file holds once the connection is closed. In a
    // caller's transaction the caller rolls back when the script failed and
    // commits when it did not.
    Outcome run(InjectedSQLiteFault::Kind kind, int nth, bool inCallerTransaction)
    {
        DatabaseManager::reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(mPlayer + suffix);
        fs::copy_file(mPristine, mPlayer);
        Outcome outcome;
        EXPECT_TRUE(DatabaseManager::openDatabase(mPlayer));
        sqlite3* db = DatabaseManager::getDatabase(0);
        if (!db)
            return outcome;
        // Pages leave the cache while the script runs, not only at its commit.
        execute(db, "PRAGMA cache_size = 8");
        DatabaseManager::setScriptGuard(0, std::make_shared<ReadingAndWritingGuard>());
        if (inCallerTransaction) {
            EXPECT_EQ(execute(db, "BEGIN; INSERT INTO Settings VALUES ('Caller', 'x')"), SQLITE_OK);
        }
        InjectedSQLiteFault::arm(kind, nth, db);
        DatabaseManager::runSQL(0, "/update.sql", SharedPtr<Callback>(new FunctionCallback([&](void* data) {
                                    outcome.failed =
                                        static_cast<DatabaseManager::SQLScriptCompletedParameters*>(data)
                                            ->failedStatements;
                                })),
                                SharedPtr<Callback>(new FunctionCallback([&](void* data) {
                                    const auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
                                    outcome.told.push_back(error->sqliteResult & 0xFF);
                                    outcome.lastMessage = error->errorMessage;
                                })));
        outcome.struck = InjectedSQLiteFault::disarm();
        outcome.callerTransactionOpen = !sqlite3_get_autocommit(db);
        if (inCallerTransaction)
            execute(db, outcome.failed == 0 ? "COMMIT" : "ROLLBACK");
        DatabaseManager::reset();
        outcome.dump = TestSupport::databaseDump(mPlayer);
        return outcome;
    }

    std::string mPristine;
    std::string mPlayer;
};

// Whatever fails at whatever step of a script or of its guard's looks, a
// script that is not accepted leaves the file as it was, every row and
// value, and one that is accepted leaves it as a run without the fault
// does. A caller's transaction the script ran in still stands for the
// caller to end.
TEST_F(SQLScriptFaultTest, AFaultAtAnyStepLeavesTheFileAsBeforeOrAsAfterACleanRun)
{
    InjectedSQLiteFault faults;
    const int32_t savedSeverity = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    const std::string before = TestSupport::databaseDump(mPristine);
    for (const bool inCallerTransaction : {false, true}) {
        const Outcome clean = run(InjectedSQLiteFault::IF_KIND_COUNT, 0, inCallerTransaction);
        ASSERT_EQ(clean.failed, 0);
        ASSERT_NE(clean.dump, before);
        ASSERT_NE(clean.dump.find("news item 80"), std::string::npos);
        for (int k = 0; k < InjectedSQLiteFault::IF_KIND_COUNT; ++k) {
            const auto kind = static_cast<InjectedSQLiteFault::Kind>(k);
            int refused = 0;
            int nth = 1;
            for (;; ++nth) {
                SCOPED_TRACE(InjectedSQLiteFault::name(kind) + " at call " + std::to_string(nth) +
                             (inCallerTransaction ? " in the caller's transaction" : ""));
                const Outcome outcome = run(kind, nth, inCallerTransaction);
                const std::string& expected = outcome.failed == 0 ? clean.dump : before;
                EXPECT_TRUE(outcome.dump == expected) << TestSupport::firstDifference(outcome.dump, expected);
                EXPECT_EQ(outcome.callerTransactionOpen, inCallerTransaction);
                refused += outcome.failed != 0;
                // A caller tells a script the storage kept from landing (to
                // run again) from one at fault by what it is told.
                if (outcome.failed != 0 && kind != InjectedSQLiteFault::IF_INTERRUPT &&
                    kind != InjectedSQLiteFault::IF_OUT_OF_MEMORY) {
                    const bool storage = std::any_of(outcome.told.begin(), outcome.told.end(), [](int result) {
                        return result == SQLITE_FULL || result == SQLITE_IOERR || result == SQLITE_BUSY ||
                               result == SQLITE_LOCKED || result == SQLITE_NOMEM;
                    });
                    EXPECT_TRUE(storage) << outcome.lastMessage;
                }
                if (!outcome.struck || HasFailure())
                    break;
            }
            // The walk reached the end of the run, and some faults did refuse
            // it (a caller that holds its locks already sits a busy one out).
            EXPECT_GT(nth, 1) << InjectedSQLiteFault::name(kind);
            if (!inCallerTransaction || kind != InjectedSQLiteFault::IF_BUSY_LOCK) {
                EXPECT_GT(refused, 0) << InjectedSQLiteFault::name(kind);
            }
            if (HasFailure())
                break;
        }
    }
    Torvane::Logger::mMinimalSeverityToLog = savedSeverity;
}

} // namespace
