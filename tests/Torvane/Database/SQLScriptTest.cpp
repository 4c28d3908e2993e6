#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "TempDatabase.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using Torvane::Callback;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::FileManager;
using Torvane::PropertyList;
using Torvane::SharedPtr;

namespace {

using Completed = DatabaseManager::SQLScriptCompletedParameters;
using Failure = DatabaseManager::SQLScriptErrorParameters;

class FunctionCallback : public Callback {
public:
    explicit FunctionCallback(std::function<void(void*)> function) : mCall(std::move(function)) {}
    void invoke(void* data) override { mCall(data); }

private:
    std::function<void(void*)> mCall;
};

SharedPtr<Callback> callback(std::function<void(void*)> function)
{
    return SharedPtr<Callback>(new FunctionCallback(std::move(function)));
}

// Answers reads only when told to, like a handler that fetches from afar.
class DeferredHandler : public FileManager::FileHandler {
public:
    struct Request {
        std::string name;
        SharedPtr<Callback> callback;
        PropertyList userData;
        FileManager::RequestId id;
    };

    void fileExists(const std::string&, SharedPtr<Callback> cb, const PropertyList& userData,
                    FileManager::RequestId request, FileManager::PlatformPolicy) override
    {
        FileManager::getInstancePtr()->_existFail(request, this, cb, userData);
    }

    void readFile(const std::string& name, SharedPtr<Callback> cb, const PropertyList& userData,
                  FileManager::RequestId request, FileManager::PlatformPolicy) override
    {
        mRequests.push_back({name, cb, userData, request});
    }

    std::string getName() const override { return "DEFERRED"; }

    void deliver(size_t index, const std::string& contents)
    {
        const Request request = mRequests.at(index);
        FileManager::getInstancePtr()->_readSuccess(request.id, this);
        char* buffer = new char[contents.size()];
        std::memcpy(buffer, contents.data(), contents.size());
        FileManager::ReadFileCallbackParameters result{request.name, buffer, contents.size(),
                                                       "/far" + request.name, getName(), &request.userData};
        request.callback->invoke(&result);
    }

    std::vector<Request> mRequests;
};

class SQLScriptTest : public TestSupport::TempDatabaseTest {
protected:
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        FileManager::reset();
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mFolder, 0);
        ASSERT_TRUE(DatabaseManager::openDatabase(
            createDatabase("player.db", "CREATE TABLE Log (Text TEXT);")));
    }

    void TearDown() override
    {
        FileManager::reset();
        Torvane::PlatformManager::reset();
        TempDatabaseTest::TearDown();
    }

    void writeScript(const std::string& name, const std::string& contents)
    {
        std::ofstream(mFolder + name, std::ios::binary) << contents;
    }

    // Runs the script and returns what its single completion callback got.
    Completed run(const std::string& name, SharedPtr<Callback> error = SharedPtr<Callback>(), int key = 0)
    {
        int calls = 0;
        Completed completed{"", "", -1};
        DatabaseManager::runSQL(key, name, callback([&](void* data) {
                                    ++calls;
                                    completed = *static_cast<Completed*>(data);
                                }),
                                error);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
        EXPECT_TRUE(DatabaseManager::mSqlScriptErrorCallbacks.empty());
        return completed;
    }

    std::vector<std::string> logged()
    {
        std::vector<std::string> texts;
        DatabaseIterator rows("Text", "Log", "", "rowid");
        while (rows.next())
            texts.push_back(rows.getStringAtIndex(0));
        return texts;
    }
};

TEST_F(SQLScriptTest, RunsEveryStatementAndKeepsQuotedSemicolons)
{
    writeScript("/script.sql", "INSERT INTO Log VALUES ('a;b');\n"
                               "-- a comment; with a semicolon\n"
                               "INSERT INTO Log VALUES ('it''s; \"fine\"');;\n"
                               "SELECT * FROM Log;\n"
                               "CREATE TRIGGER t AFTER INSERT ON Log WHEN NEW.Text = 'x' BEGIN\n"
                               "  INSERT INTO Log VALUES ('from trigger;');\n"
                               "END;\n"
                               "INSERT INTO Log VALUES ('x')\n");
    const Completed completed = run("/script.sql");
    EXPECT_EQ(completed.failedStatements, 0);
    EXPECT_EQ(completed.scriptPath, "/script.sql");
    EXPECT_EQ(completed.fullPath, mFolder + "/script.sql");
    EXPECT_EQ(logged(), (std::vector<std::string>{"a;b", "it's; \"fine\"", "x", "from trigger;"}));
}

// "END" and "COMMIT" are short but real statements: skipping them would leave
// the transaction open and the script's work uncommitted.
TEST_F(SQLScriptTest, ShortStatementsRun)
{
    writeScript("/tx.sql", "BEGIN;\nINSERT INTO Log VALUES ('t');\nEND;\n");
    EXPECT_EQ(run("/tx.sql").failedStatements, 0);
    EXPECT_NE(sqlite3_get_autocommit(DatabaseManager::getDatabase(0)), 0);
    EXPECT_EQ(logged(), std::vector<std::string>{"t"});
}

TEST_F(SQLScriptTest, ErrorFlagsDecideCountingAndContinuing)
{
    writeScript("/errors.sql", "INSERT INTO Log VALUES ('1');\n"
                               "INSERT INTO Missing VALUES ('2');\n"
                               "INSERT INTO Log VALUES ('3');\n");
    struct Case {
        bool hasCallback;
        bool continueScript;
        bool errorHandled;
        int failed;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {false, false, false, 1, {"1"}},
        {true, false, false, 1, {"1"}},
        {true, true, false, 1, {"1", "3"}},
        {true, true, true, 0, {"1", "3"}},
        {true, false, true, 0, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasCallback << c.continueScript << c.errorHandled);
        ASSERT_TRUE(DatabaseManager::clearTable(0, "Log"));
        std::vector<Failure> failures;
        SharedPtr<Callback> error;
        if (c.hasCallback) {
            error = callback([&](void* data) {
                auto* failure = static_cast<Failure*>(data);
                failures.push_back(*failure);
                failure->continueScript = c.continueScript;
                failure->errorHandled = c.errorHandled;
            });
        }
        EXPECT_EQ(run("/errors.sql", error).failedStatements, c.failed);
        EXPECT_EQ(logged(), c.rows);
        if (c.hasCallback) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].sqliteResult, SQLITE_ERROR);
            EXPECT_EQ(failures[0].statement, "\nINSERT INTO Missing VALUES ('2')");
            EXPECT_EQ(failures[0].errorMessage, "no such table: Missing");
            EXPECT_FALSE(failures[0].continueScript);
            EXPECT_FALSE(failures[0].errorHandled);
        }
    }
}

TEST_F(SQLScriptTest, UnparsableStatementIsCutAtItsOwnEnd)
{
    writeScript("/broken.sql", "INSERT INTO Log VALUES ('a;' ,);\nINSERT INTO Log VALUES ('b');");
    std::vector<std::string> statements;
    const Completed completed = run("/broken.sql", callback([&](void* data) {
                                        auto* failure = static_cast<Failure*>(data);
                                        statements.push_back(failure->statement);
                                        failure->continueScript = true;
                                    }));
    EXPECT_EQ(completed.failedStatements, 1);
    EXPECT_EQ(statements, std::vector<std::string>{"INSERT INTO Log VALUES ('a;' ,)"});
    EXPECT_EQ(logged(), std::vector<std::string>{"b"});
}

TEST_F(SQLScriptTest, LaterErrorCallbackSeesWhatAnEarlierOneSet)
{
    writeScript("/one.sql", "INSERT INTO Missing VALUES (1);");
    bool sawContinue = false;
    int completions = 0;
    // Two requests while a read is pending share one run; only a deferred
    // handler keeps the read pending.
    DeferredHandler deferred;
    FileManager::getInstancePtr()->addFileHandler(10, &deferred);
    DatabaseManager::runSQL("/one.sql", callback([&](void*) { ++completions; }),
                            callback([](void* data) { static_cast<Failure*>(data)->continueScript = true; }));
    DatabaseManager::runSQL("/one.sql", callback([&](void*) { ++completions; }), callback([&](void* data) {
                                sawContinue = static_cast<Failure*>(data)->continueScript;
                            }));
    ASSERT_EQ(deferred.mRequests.size(), 1u);
    deferred.deliver(0, "INSERT INTO Missing VALUES (1);");
    FileManager::getInstancePtr()->removeFileHandler(&deferred);
    EXPECT_TRUE(sawContinue);
    EXPECT_EQ(completions, 2);
}

TEST_F(SQLScriptTest, PendingRequestsShareOneReadAndOneRun)
{
    DeferredHandler deferred;
    FileManager::getInstancePtr()->addFileHandler(10, &deferred);
    std::vector<Completed> completions;
    int errorsA = 0;
    int errorsB = 0;
    int errorsDuplicate = 0;
    SharedPtr<Callback> completionA = callback([&](void* data) {
        completions.push_back(*static_cast<Completed*>(data));
    });
    auto continuing = [](int& counter) {
        return callback([&counter](void* data) {
            ++counter;
            static_cast<Failure*>(data)->continueScript = true;
        });
    };
    DatabaseManager::runSQL("/shared.sql", completionA, continuing(errorsA));
    DatabaseManager::runSQL("/shared.sql", completionA, continuing(errorsDuplicate));
    DatabaseManager::runSQL("/shared.sql", callback([&](void* data) {
                                completions.push_back(*static_cast<Completed*>(data));
                            }),
                            continuing(errorsB));
    ASSERT_EQ(deferred.mRequests.size(), 1u);

    deferred.deliver(0, "INSERT INTO Nope VALUES (1);\nINSERT INTO Log VALUES ('once');\n"
                        "INSERT INTO Nope VALUES (2);");
    FileManager::getInstancePtr()->removeFileHandler(&deferred);

    ASSERT_EQ(completions.size(), 2u);
    for (const Completed& completed : completions) {
        EXPECT_EQ(completed.scriptPath, "/shared.sql");
        EXPECT_EQ(completed.fullPath, "/far/shared.sql");
        EXPECT_EQ(completed.failedStatements, 2);
    }
    EXPECT_EQ(errorsA, 2);
    EXPECT_EQ(errorsB, 2);
    EXPECT_EQ(errorsDuplicate, 0);
    EXPECT_EQ(logged(), std::vector<std::string>{"once"});
    EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
}

TEST_F(SQLScriptTest, MissingScriptOrDatabaseIsReportedAsFailure)
{
    writeScript("/present.sql", "INSERT INTO Log VALUES ('never');");
    struct Case {
        const char* path;
        int key;
        const char* message;
    };
    const Case cases[] = {
        {"/absent.sql", 0, "SQL script not found"},
        {"/present.sql", 9, "no database open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<Failure> failures;
        testing::internal::CaptureStderr();
        const Completed completed = run(c.path, callback([&](void* data) {
                                            failures.push_back(*static_cast<Failure*>(data));
                                            static_cast<Failure*>(data)->errorHandled = true;
                                        }),
                                        c.key);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_GE(completed.failedStatements, 1);
        EXPECT_EQ(completed.scriptPath, c.path);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].errorMessage, c.message);
        EXPECT_NE(log.find("[Torvane] ERROR:"), std::string::npos) << log;
    }
    EXPECT_TRUE(logged().empty());
}

TEST_F(SQLScriptTest, ScriptFoundUnderATaggedNameReachesItsRequest)
{
    auto* platform = Torvane::PlatformManager::getInstancePtr();
    platform->mPlatformFlags = Torvane::PlatformManager::DISPLAY_HIGH_DENSITY;
    FileManager::getInstancePtr()->updatePlatformTags();
    writeScript("/tagged-HD.sql", "INSERT INTO Log VALUES ('hd');");

    const Completed completed = run("/tagged.sql");
    EXPECT_EQ(completed.failedStatements, 0);
    EXPECT_EQ(completed.scriptPath, "/tagged-HD.sql");
    EXPECT_EQ(logged(), std::vector<std::string>{"hd"});
}

TEST_F(SQLScriptTest, AbortedScriptLeavesNoOpenTransaction)
{
    writeScript("/abort.sql", "BEGIN;\nINSERT INTO Log VALUES ('half');\nINSERT INTO Nope VALUES (1);\nCOMMIT;\n");
    EXPECT_EQ(run("/abort.sql").failedStatements, 1);
    EXPECT_NE(sqlite3_get_autocommit(DatabaseManager::getDatabase(0)), 0);
    EXPECT_TRUE(logged().empty());
    EXPECT_TRUE(DatabaseManager::insertEntry("Log", "", "'after'"));
    EXPECT_EQ(logged(), std::vector<std::string>{"after"});
}

TEST_F(SQLScriptTest, ScriptLeavingItsTransactionOpenFailsAndLaterWritesSurvive)
{
    writeScript("/open.sql", "INSERT INTO Log VALUES ('before');\nBEGIN;\nINSERT INTO Log VALUES ('lost');\n");
    std::vector<std::string> reported;
    const Completed completed = run("/open.sql", callback([&](void* data) {
                                        auto* failure = static_cast<Failure*>(data);
                                        reported.push_back(failure->errorMessage);
                                        failure->errorHandled = true;
                                    }));
    EXPECT_GE(completed.failedStatements, 1);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_NE(sqlite3_get_autocommit(DatabaseManager::getDatabase(0)), 0);

    EXPECT_TRUE(DatabaseManager::insertEntry("Log", "", "'after'"));
    DatabaseManager::closeDatabase(0);
    ASSERT_TRUE(DatabaseManager::openDatabase(mFolder + "/player.db"));
    EXPECT_EQ(logged(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(SQLScriptTest, CompletionCallbackMayRunTheSameScriptAgain)
{
    writeScript("/again.sql", "INSERT INTO Log VALUES ('r');");
    int runs = 0;
    SharedPtr<Callback> again;
    again = callback([&](void*) {
        if (++runs < 2)
            DatabaseManager::runSQL("/again.sql", again, SharedPtr<Callback>());
    });
    DatabaseManager::runSQL("/again.sql", again, SharedPtr<Callback>());
    again.reset();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(logged(), (std::vector<std::string>{"r", "r"}));
}

} // namespace

namespace {

// A downloaded script may change its own database's tables and nothing else:
// each refused statement fails without touching a file, is logged, and the
// script goes on or stops by the caller's error rules like any other failure.
class SQLScriptAuthorizerTest : public SQLScriptTest {
protected:
    void SetUp() override
    {
        SQLScriptTest::SetUp();
        char pattern[] = "/tmp/torvane-outside-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mOutside = pattern;
    }

    void TearDown() override
    {
        std::filesystem::remove_all(mOutside);
        SQLScriptTest::TearDown();
    }

    std::string mOutside;
};

TEST_F(SQLScriptAuthorizerTest, StatementsReachingBeyondTheTablesAreRefused)
{
    // Another program's database and an empty file beside it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((mOutside + "/other.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE T (A INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    std::ofstream(mOutside + "/empty");
    const auto otherRows = [&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2((mOutside + "/other.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM T", -1, &statement, nullptr);
        const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    };
    const auto journalMode = [] {
        DatabaseIterator mode("PRAGMA journal_mode");
        return mode.next() ? mode.getStringAtIndex(0) : std::string();
    };

    const struct {
        std::string statement;
        const char* logged;
    } cases[] = {
        {"VACUUM INTO '" + mOutside + "/copy.db'", "refused attaching a database file"},
        {"VACUUM", "refused attaching a database file"},
        {"ATTACH '" + mOutside + "/other.db' AS other", "refused attaching a database file"},
        {"ATTACH '" + mOutside + "/empty' AS e", "refused attaching a database file"},
        {"ATTACH '" + mOutside + "/new.db' AS n", "refused attaching a database file"},
        {"DETACH DATABASE other", "refused DETACH"},
        {"PRAGMA journal_mode=DELETE", "refused PRAGMA [journal_mode DELETE]"},
        {"PRAGMA writable_schema=ON", "refused PRAGMA [writable_schema ON]"},
        {"SELECT load_extension('" + mOutside + "/evil.so')", "refused function [ load_extension]"},
        {"CREATE TEMP TABLE Kept (A)", "refused temporary schema"},
        {"CREATE TEMP TRIGGER Wipe AFTER INSERT ON Log BEGIN DELETE FROM Log; END",
         "refused temporary schema"},
    };
    for (const auto& c : cases) {
        for (const bool continuing : {true, false}) {
            SCOPED_TRACE(c.statement + (continuing ? " (continuing)" : " (installer's rules)"));
            ASSERT_TRUE(DatabaseManager::clearTable(0, "Log"));
            writeScript("/hostile.sql",
                        "INSERT INTO Log VALUES ('before');\n" + c.statement + ";\nINSERT INTO Log VALUES ('after');\n");
            std::vector<Failure> failures;
            SharedPtr<Callback> error;
            if (continuing) {
                error = callback([&](void* data) {
                    failures.push_back(*static_cast<Failure*>(data));
                    static_cast<Failure*>(data)->continueScript = true;
                });
            }
            testing::internal::CaptureStderr();
            const Completed completed = run("/hostile.sql", error);
            const std::string log = testing::internal::GetCapturedStderr();

            EXPECT_EQ(completed.failedStatements, 1);
            EXPECT_NE(log.find("[Torvane] ERROR:SQL script /hostile.sql: " + std::string(c.logged)),
                      std::string::npos)
                << log;
            // No script-wide transaction: what ran before stays; the rest
            // runs only when the caller lets the script go on.
            EXPECT_EQ(logged(), continuing ? (std::vector<std::string>{"before", "after"})
                                           : std::vector<std::string>{"before"});
            if (continuing) {
                ASSERT_EQ(failures.size(), 1u);
                // Refused while prepared, or (VACUUM) while it runs.
                EXPECT_NE(failures[0].errorMessage.find("authoriz"), std::string::npos) << failures[0].errorMessage;
            }
            EXPECT_FALSE(std::filesystem::exists(mOutside + "/copy.db"));
            EXPECT_FALSE(std::filesystem::exists(mOutside + "/new.db"));
            EXPECT_EQ(std::filesystem::file_size(mOutside + "/empty"), 0u);
            EXPECT_EQ(otherRows(), 0);
            EXPECT_EQ(journalMode(), "wal");
            EXPECT_EQ(sqlite3_get_autocommit(DatabaseManager::getDatabase(0)), 1);
            // Nothing of the script stays on the connection.
            EXPECT_TRUE(DatabaseManager::insertEntry("Log", "", "'game'"));
            EXPECT_EQ(logged().back(), "game");
        }
    }
}

TEST_F(SQLScriptAuthorizerTest, SchemaChangesOfTheOwnDatabaseStillRun)
{
    writeScript("/update.sql", "BEGIN;\n"
                               "ALTER TABLE Log ADD COLUMN Amount INTEGER DEFAULT 0;\n"
                               "CREATE TABLE Extra (Name TEXT PRIMARY KEY, Value INTEGER);\n"
                               "CREATE INDEX LogText ON Log (Text);\n"
                               "CREATE VIEW Named AS SELECT Name FROM Extra;\n"
                               "SAVEPOINT s;\n"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3)\n"
                               "  INSERT INTO Extra SELECT 'e' || i, i FROM n;\n"
                               "RELEASE s;\n"
                               "PRAGMA table_info(Log);\n"
                               "ALTER TABLE Extra RENAME TO Extras;\n"
                               "DROP VIEW Named;\n"
                               "INSERT INTO Log (Text, Amount) SELECT Name, Value FROM Extras WHERE Value = 2;\n"
                               "COMMIT;\n"
                               "ANALYZE;\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("/update.sql").failedStatements, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(logged(), std::vector<std::string>{"e2"});
    EXPECT_EQ(DatabaseManager::numResults(0, "Name", "Extras", ""), 3);
}

} // namespace
