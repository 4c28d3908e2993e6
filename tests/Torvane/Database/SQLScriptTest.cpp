/*
 * Runs SQL script files through DatabaseManager::runSQL on a temporary database and checks both
 * what the callbacks are told and what the database holds afterwards. The base fixture opens a
 * player.db with an empty Log table and lets FileManager read scripts from the same folder; a test
 * writes a script there, runs it and reads Log back. The first tests cover statement splitting,
 * error flags, shared pending requests and leftover transactions. The fixtures after them build on
 * the same one to check refused statements, the step and growth limits, and guards that look at
 * the database before and after a script.
 */
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "TempDatabase.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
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

// Lets a test pass a lambda where a Callback is wanted. The data pointer arrives untyped, so a
// lambda that reads it must cast to the type of the slot it was given for: Completed for
// completion, Failure for errors. A mix-up would compile.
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
    // Everything needed to answer later. The name and userData are held by value, so an answer
    // does not depend on the caller's own objects still being there.
    struct Request {
        std::string name;
        SharedPtr<Callback> callback;
        PropertyList userData;
        FileManager::RequestId id;
    };

    // Questions about existence are answered at once through _existFail; only reads are held back.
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

    // Answers the held read at index: _readSuccess with its id first, then the callback with the
    // contents. The full path reported is "/far" plus the name, so /shared.sql comes back as
    // /far/shared.sql and can be told from a file in mFolder. An index with no request makes at()
    // throw.
    void deliver(size_t index, const std::string& contents)
    {
        // A copy and not a reference: a callback that starts another read makes mRequests grow,
        // and growing may move its elements while this one is still in use.
        const Request request = mRequests.at(index);
        FileManager::getInstancePtr()->_readSuccess(request.id, this);
        // The buffer has exactly the size of the contents and no terminating zero, so whoever
        // reads it has to go by the size passed along.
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
        // The base path is added to the handler that exists after the reset. From here on a script
        // named /x.sql is looked up as x.sql in mFolder.
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mFolder, 0);
        ASSERT_TRUE(DatabaseManager::openDatabase(
            createDatabase("player.db", "CREATE TABLE Log (Text TEXT);")));
    }

    void TearDown() override
    {
        FileManager::reset();
        // One test changes the platform flags by hand, so this singleton is reset along with
        // FileManager.
        Torvane::PlatformManager::reset();
        TempDatabaseTest::TearDown();
    }

    // The name must begin with a slash, since it is appended to mFolder as it stands. Binary mode
    // keeps the line ends as written, which matters where a test compares the text of a failed
    // statement.
    void writeScript(const std::string& name, const std::string& contents)
    {
        std::ofstream(mFolder + name, std::ios::binary) << contents;
    }

    // Runs the script and returns what its single completion callback got.
    Completed run(const std::string& name, SharedPtr<Callback> error = SharedPtr<Callback>(), int key = 0)
    {
        int calls = 0;
        // The count starts at -1, a value no test expects, so a run whose completion callback is
        // not called fails the caller's own checks as well as the one on calls.
        Completed completed{"", "", -1};
        // The lambda refers to locals of this function, so the script has to be read and run
        // before runSQL returns. Tests with a DeferredHandler therefore call runSQL directly and
        // not through this helper.
        DatabaseManager::runSQL(key, name, callback([&](void* data) {
                                    ++calls;
                                    completed = *static_cast<Completed*>(data);
                                }),
                                error);
        EXPECT_EQ(calls, 1);
        // Once the script has completed, nothing may stay registered for it. A leftover entry
        // would keep callbacks whose lambdas refer to locals that are gone after the return.
        EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
        EXPECT_TRUE(DatabaseManager::mSqlScriptErrorCallbacks.empty());
        return completed;
    }

    // Sorted by rowid, which gives the rows in the order they were inserted, so tests can compare
    // the whole vector and check the order of statements too.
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
    // Besides semicolons in literals and in a comment, the script has an empty statement between
    // ";;", a SELECT whose rows nobody reads, and a last INSERT with no semicolon at its end. None
    // of these may count as a failure.
    writeScript("/script.sql", "INSERT INTO Log VALUES ('a;b');\n"
                               "-- a comment; with a semicolon\n"
                               "INSERT INTO Log VALUES ('it''s; \"fine\"');;\n"
                               "SELECT * FROM Log;\n"
                               "CREATE TRIGGER t AFTER INSERT ON Log WHEN NEW.Text = 'x' BEGIN\n"
                               "  INSERT INTO Log VALUES ('from trigger;');\n"
                               "END;\n"
                               "INSERT INTO Log VALUES ('x')\n");
    // The refused trigger is cut at its own end, not at the ';' in its body.
    std::vector<std::string> failed;
    const Completed completed = run("/script.sql", callback([&](void* data) {
                                        auto* failure = static_cast<Failure*>(data);
                                        failed.push_back(failure->statement);
                                        failure->continueScript = true;
                                    }));
    EXPECT_EQ(completed.failedStatements, 1);
    EXPECT_EQ(completed.scriptPath, "/script.sql");
    EXPECT_EQ(completed.fullPath, mFolder + "/script.sql");
    ASSERT_EQ(failed.size(), 1u);
    // The text of a statement begins right after the previous semicolon, so it includes the
    // newline, and it stops before its own semicolon. rfind with position 0 looks for a match only
    // at the start.
    EXPECT_EQ(failed[0].rfind("\nCREATE TRIGGER t", 0), 0u) << failed[0];
    EXPECT_EQ(failed[0].substr(failed[0].size() - 4), "\nEND") << failed[0];
    // The row x comes from the INSERT without a closing semicolon. No "from trigger;" row follows
    // it, so the trigger did not come into being.
    EXPECT_EQ(logged(), (std::vector<std::string>{"a;b", "it's; \"fine\"", "x"}));
}

// "END" and "COMMIT" are short but real statements: skipping them would leave
// the transaction open and the script's work uncommitted.
TEST_F(SQLScriptTest, ShortStatementsRun)
{
    writeScript("/tx.sql", "BEGIN;\nINSERT INTO Log VALUES ('t');\nEND;\n");
    EXPECT_EQ(run("/tx.sql").failedStatements, 0);
    // sqlite3_get_autocommit returns 0 while a transaction is open and nonzero otherwise. The
    // other tests use it the same way to see whether a script left one behind.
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
    // continueScript decides whether the third statement runs, errorHandled whether the failure is
    // counted. Continuing alone gives a count of 1 with both rows kept. Handling alone stops the
    // script at the second statement, but with a count of 0, so row 1 stays. Only a script that
    // stops on a counted failure loses row 1.
    const Case cases[] = {
        // Stopped at a failure: rolled back whole, as the script is kept for
        // another try that would meet its own work.
        {false, false, false, 1, {}},
        {true, false, false, 1, {}},
        {true, true, false, 1, {"1", "3"}},
        {true, true, true, 0, {"1", "3"}},
        {true, false, true, 0, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasCallback << c.continueScript << c.errorHandled);
        // Some cases keep their rows, so Log is emptied before each one or they would turn up in
        // the next comparison.
        ASSERT_TRUE(DatabaseManager::clearTable(0, "Log"));
        std::vector<Failure> failures;
        SharedPtr<Callback> error;
        if (c.hasCallback) {
            error = callback([&](void* data) {
                auto* failure = static_cast<Failure*>(data);
                // Copied before the flags are set, so that the checks below see the values the
                // runner passed in, which must both be false.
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
    // A cut at the first semicolon would end inside the literal 'a;' and leave the rest to be read
    // as another broken statement. The expected text reaches to the semicolon outside the quotes,
    // so there is one failure and the row b still goes in.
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
    // This callback sees true only if the runner calls the callbacks in the order of the requests
    // and lets the flag set by the first one stand for the second.
    DatabaseManager::runSQL("/one.sql", callback([&](void*) { ++completions; }), callback([&](void* data) {
                                sawContinue = static_cast<Failure*>(data)->continueScript;
                            }));
    ASSERT_EQ(deferred.mRequests.size(), 1u);
    deferred.deliver(0, "INSERT INTO Missing VALUES (1);");
    // FileManager was given the address of a local object, so the handler has to be taken out
    // before the test returns and the object is gone.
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
    // Each callback made here counts into its own variable by reference, so the counters have to
    // outlive the delivery. It also sets continueScript, without which the run would stop at the
    // first failure and the counts would be 1.
    auto continuing = [](int& counter) {
        return callback([&counter](void* data) {
            ++counter;
            static_cast<Failure*>(data)->continueScript = true;
        });
    };
    DatabaseManager::runSQL("/shared.sql", completionA, continuing(errorsA));
    // A completion callback already waiting for this script is not registered a second time, and
    // the error callback that comes with it is dropped too. Three requests therefore give two
    // completions, and errorsDuplicate stays 0.
    DatabaseManager::runSQL("/shared.sql", completionA, continuing(errorsDuplicate));
    DatabaseManager::runSQL("/shared.sql", callback([&](void* data) {
                                completions.push_back(*static_cast<Completed*>(data));
                            }),
                            continuing(errorsB));
    ASSERT_EQ(deferred.mRequests.size(), 1u);

    // Two of the three statements fail, and each registered error callback hears of both, so
    // errorsA and errorsB end at 2. The row "once" must appear a single time: the requests share
    // the run and do not repeat it.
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
    // The first script does not exist. The second does, but no database was opened under key 9, so
    // its INSERT must not end up in the one under key 0.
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
        // The callback sets errorHandled, and the failure is counted all the same: a script that
        // could not be run at all must not pass for one that succeeded.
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
    // The tags have to be updated after the flag is set. Only /tagged-HD.sql is written, so the
    // request for /tagged.sql can succeed only by way of the tag.
    FileManager::getInstancePtr()->updatePlatformTags();
    writeScript("/tagged-HD.sql", "INSERT INTO Log VALUES ('hd');");

    const Completed completed = run("/tagged.sql");
    EXPECT_EQ(completed.failedStatements, 0);
    // The completion gives the name that was found and not the one asked for. A request looked up
    // by this name alone would be missed and its callback never called, which run() would notice.
    EXPECT_EQ(completed.scriptPath, "/tagged-HD.sql");
    EXPECT_EQ(logged(), std::vector<std::string>{"hd"});
}

TEST_F(SQLScriptTest, AbortedScriptLeavesNoOpenTransaction)
{
    // The script stops at its third statement, so its own COMMIT is never reached and the runner
    // has to end the transaction. If it stayed open, the later insert of "after" would become part
    // of it and not be stored.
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
    // Counted although the callback marked it as handled, since part of the script's work was
    // lost.
    EXPECT_GE(completed.failedStatements, 1);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_NE(sqlite3_get_autocommit(DatabaseManager::getDatabase(0)), 0);

    EXPECT_TRUE(DatabaseManager::insertEntry("Log", "", "'after'"));
    // Reopening shows what the file holds and not only what the connection sees. "before" ran
    // ahead of the BEGIN and is kept, "lost" ran inside it and is gone, and "after" is stored
    // because no transaction was left open around it.
    DatabaseManager::closeDatabase(0);
    ASSERT_TRUE(DatabaseManager::openDatabase(mFolder + "/player.db"));
    EXPECT_EQ(logged(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(SQLScriptTest, CompletionCallbackMayRunTheSameScriptAgain)
{
    writeScript("/again.sql", "INSERT INTO Log VALUES ('r');");
    int runs = 0;
    SharedPtr<Callback> again;
    // again is captured by reference because it is still empty when the lambda is made and gets
    // its value only afterwards. This way the callback does not hold a share of itself either. The
    // first completion sets runs to 1 and asks for the script again; the second sets it to 2 and
    // ends the chain.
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
        // mkdtemp replaces the X characters in place, so the pattern is a writable array and not a
        // pointer to a literal. The folder lies apart from mFolder, which lets a test see whether
        // a script touched files beyond its own database.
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
    // Opens the other database read-only on a connection of its own each time, so the check cannot
    // create the file or change it. If the table cannot be read the result is -1, which fails the
    // comparison with 0 just as an extra row would.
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
        // The authorizer's line; none where SQLite refuses first.
        const char* logged;
        // Matches SQLite's "not authorized" and the longer messages built on it, so only
        // statements refused for another reason need a text of their own.
        const char* reason = "authoriz";
    } cases[] = {
        // Every script runs inside the runner's savepoint, where SQLite itself
        // refuses VACUUM; the authorizer would refuse it next.
        {"VACUUM INTO '" + mOutside + "/copy.db'", nullptr, "cannot VACUUM from within a transaction"},
        {"VACUUM", nullptr, "cannot VACUUM from within a transaction"},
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
        // A trigger or a view runs the script's SQL inside the game's own
        // statements, long after the script.
        {"CREATE TRIGGER Zero AFTER UPDATE ON Log BEGIN UPDATE Log SET Text = ''; END", "refused trigger [Zero Log]"},
        {"CREATE TRIGGER Swallow BEFORE INSERT ON Log BEGIN SELECT RAISE(IGNORE); END", "refused trigger [Swallow Log]"},
        {"CREATE VIEW Everything AS SELECT * FROM Log", "refused view [Everything]"},
        {"RELEASE torvane_script", "refused the runner's own savepoint [RELEASE torvane_script]"},
        {"ROLLBACK TO torvane_script_tx", "refused the runner's own savepoint [ROLLBACK torvane_script_tx]"},
    };
    for (const auto& c : cases) {
        for (const bool continuing : {true, false}) {
            SCOPED_TRACE(c.statement + (continuing ? " (continuing)" : " (installer's rules)"));
            ASSERT_TRUE(DatabaseManager::clearTable(0, "Log"));
            // The refused statement stands between two inserts, so Log tells both whether the
            // earlier work was kept and whether the script went on.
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
            if (c.logged) {
                EXPECT_NE(log.find("[Torvane] ERROR:SQL script /hostile.sql: " + std::string(c.logged)),
                          std::string::npos)
                    << log;
            }
            // Let go on, the script keeps what ran; stopped, it keeps nothing.
            EXPECT_EQ(logged(), continuing ? (std::vector<std::string>{"before", "after"})
                                           : std::vector<std::string>{});
            if (continuing) {
                ASSERT_EQ(failures.size(), 1u);
                EXPECT_NE(failures[0].errorMessage.find(c.reason), std::string::npos) << failures[0].errorMessage;
            }
            // Neither file existed before the run, so finding one would mean that VACUUM INTO or
            // ATTACH had reached the disk.
            EXPECT_FALSE(std::filesystem::exists(mOutside + "/copy.db"));
            EXPECT_FALSE(std::filesystem::exists(mOutside + "/new.db"));
            EXPECT_EQ(std::filesystem::file_size(mOutside + "/empty"), 0u);
            EXPECT_EQ(otherRows(), 0);
            EXPECT_EQ(journalMode(), "wal");
            EXPECT_EQ(sqlite3_get_autocommit(DatabaseManager::getDatabase(0)), 1);
            // Nothing of the script stays on the connection.
            EXPECT_TRUE(DatabaseManager::insertEntry("Log", "", "'game'"));
            // If the trigger Swallow had been created, its RAISE(IGNORE) would silently drop this
            // insert and "game" would not be the last row.
            EXPECT_EQ(logged().back(), "game");
        }
    }
}

TEST_F(SQLScriptAuthorizerTest, SchemaChangesOfTheOwnDatabaseStillRun)
{
    // The script uses what an update may need, including a transaction and a savepoint of its own.
    // SQLite refuses a plain BEGIN inside an open savepoint, so the runner cannot just pass the
    // BEGIN on. n yields 1 to 3, which puts e1, e2 and e3 into Extra; after the rename only the
    // row with Value 2 is copied, so Log holds e2 and Extras three rows.
    writeScript("/update.sql", "BEGIN;\n"
                               "ALTER TABLE Log ADD COLUMN Amount INTEGER DEFAULT 0;\n"
                               "CREATE TABLE Extra (Name TEXT PRIMARY KEY, Value INTEGER);\n"
                               "CREATE INDEX LogText ON Log (Text);\n"
                               "SAVEPOINT s;\n"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3)\n"
                               "  INSERT INTO Extra SELECT 'e' || i, i FROM n;\n"
                               "RELEASE s;\n"
                               "PRAGMA table_info(Log);\n"
                               "ALTER TABLE Extra RENAME TO Extras;\n"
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

namespace {

// Finds fault with a script that leaves the database without its Log table.
class LogTableGuard : public Torvane::ScriptGuard {
public:
    // Remembers whether Log was there to begin with, so that afterScript does not blame a script
    // for a table that was already missing.
    void beforeScript(sqlite3* db) override
    {
        ++mBefore;
        mHadLog = hasLog(db);
    }
    // An empty string accepts the script. Any other text has the script rolled back and is passed
    // on as the reason, both in the log and to the error callbacks.
    std::string afterScript(sqlite3* db) override
    {
        ++mAfter;
        return mHadLog && !hasLog(db) ? "table Log is missing" : "";
    }
    // Asks the schema table directly and keeps no state, so the test can call it too, after the
    // run, to see that a dropped Log is back.
    static bool hasLog(sqlite3* db)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Log'", -1, &statement,
                           nullptr);
        const bool found = sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
        return found;
    }
    int mBefore = 0;
    int mAfter = 0;
    bool mHadLog = false;
};

using SQLScriptBoundsTest = SQLScriptTest;

// A script that would freeze the game, fill the disk or take away a table the
// game reads is undone whole: even the statements before the offending one,
// even when the caller lets every failure pass.
TEST_F(SQLScriptBoundsTest, ScriptPastABoundOrFaultedByTheGuardIsRolledBackWhole)
{
    const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)";
    // A statement that makes SQLite end the whole transaction.
    const std::string endsTheTransaction = "CREATE TABLE Once (X UNIQUE);\nINSERT INTO Once VALUES (1);\n"
                                           "INSERT OR ROLLBACK INTO Once VALUES (1);\n";
    struct Case {
        const char* name;
        std::string body;
        bool callerTransaction;
        const char* reason;
        // Whether the script stops at its offending statement.
        bool stopsThere;
        // What the error callbacks are told is behind the rollback: the
        // growth limit is the runner's own, not a full disk.
        int cause;
    };
    // Counting the endless rows writes nothing, so those cases can only run out of steps. The
    // growing ones hit the size limit instead: at 100000 bytes a row 8 MB is reached after about
    // 80 rows, and 64 blobs of 500000 bytes would come to 32 MB.
    const Case cases[] = {
        {"endless query", endless + " SELECT count(*) FROM c;\n", false, "ran past its budget of", true,
         SQLITE_INTERRUPT},
        {"endless write in the script's transaction",
         "BEGIN;\nUPDATE Log SET Text = (" + endless + " SELECT count(*) FROM c);\nCOMMIT;\n", false,
         "ran past its budget of", true, SQLITE_INTERRUPT},
        {"endless growth in the script's transaction",
         "BEGIN;\n" + endless + " INSERT INTO Log SELECT randomblob(100000) FROM c;\nCOMMIT;\n", false,
         "grew the database past its limit of", true, SQLITE_ABORT},
        {"endless query in the caller's transaction", endless + " SELECT count(*) FROM c;\n", true,
         "ran past its budget of", true, SQLITE_INTERRUPT},
        {"blobs filling the disk",
         "CREATE TABLE Big (B BLOB);\n"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 64)\n"
         "  INSERT INTO Big SELECT randomblob(500000) FROM c;\n",
         false, "grew the database past its limit of", true, SQLITE_ABORT},
        {"a table the game reads dropped", "DROP TABLE Log;\n", false, "table Log is missing", false, SQLITE_ABORT},
        {"a table dropped in the caller's transaction", "DROP TABLE Log;\n", true, "table Log is missing", false,
         SQLITE_ABORT},
        {"a statement that ends the transaction", endsTheTransaction, false, "SQLite ended its transaction", true,
         SQLITE_CONSTRAINT},
        {"a statement that ends the caller's transaction", endsTheTransaction, true, "SQLite ended its transaction",
         true, SQLITE_CONSTRAINT},
    };
    auto guard = std::make_shared<LogTableGuard>();
    DatabaseManager::setScriptGuard(0, guard);
    sqlite3* db = DatabaseManager::getDatabase(0);
    // Counts the statements after the offending one that reach their rows.
    int ranAfter = 0;
    // ran() returns its argument and adds one to ranAfter, whose address is its user data. The
    // count lives outside the database, so it shows that the last INSERT was executed even when
    // its row has been rolled back.
    ASSERT_EQ(sqlite3_create_function(
                  db, "ran", 1, SQLITE_UTF8, &ranAfter,
                  [](sqlite3_context* context, int, sqlite3_value** values) {
                      ++*static_cast<int*>(sqlite3_user_data(context));
                      sqlite3_result_value(context, values[0]);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    const auto pragma = [&](const char* sql) {
        DatabaseIterator value(sql);
        return value.next() ? value.getLongAtIndex(0) : -1;
    };
    // Read before the first script, so that the check after each case can tell whether the
    // connection has its own page limit back.
    const int64_t maxPages = pragma("PRAGMA max_page_count");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DatabaseManager::clearTable(0, "Log"));
        const int64_t pages = pragma("PRAGMA page_count");
        guard->mBefore = guard->mAfter = 0;
        ranAfter = 0;
        // The insert ahead of the body is fine in itself, so an empty Log afterwards means that
        // the rollback reached back to the start of the script.
        writeScript("/bounded.sql",
                    "INSERT INTO Log VALUES ('before');\n" + c.body + "INSERT INTO Log VALUES (ran('after'));\n");
        if (c.callerTransaction) {
            ASSERT_TRUE(DatabaseManager::queryDatabase(0, "BEGIN"));
        }
        std::vector<Failure> failures;
        testing::internal::CaptureStderr();
        const Completed completed = run("/bounded.sql", callback([&](void* data) {
                                            auto* failure = static_cast<Failure*>(data);
                                            failures.push_back(*failure);
                                            failure->continueScript = true;
                                            failure->errorHandled = true;
                                        }));
        const std::string log = testing::internal::GetCapturedStderr();
        // SQLite may already have ended the caller's transaction, so COMMIT is sent only if one is
        // open. It is a COMMIT and not a ROLLBACK for a reason: anything the runner had failed to
        // undo would now be stored, and the checks below would find it.
        if (c.callerTransaction && !sqlite3_get_autocommit(db)) {
            EXPECT_TRUE(DatabaseManager::queryDatabase(0, "COMMIT"));
        }

        EXPECT_GE(completed.failedStatements, 1);
        EXPECT_NE(log.find("[Torvane] ERROR:SQL script /bounded.sql rolled back: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        ASSERT_FALSE(failures.empty());
        // The lambda lets every failure pass, so single statements may have been reported before.
        // The report on the rollback is the last one.
        EXPECT_NE(failures.back().errorMessage.find(c.reason), std::string::npos) << failures.back().errorMessage;
        // The low byte is the primary result code; extended codes add detail above it. A broken
        // UNIQUE rule has the extended code 2067, and 2067 & 0xFF is 19, which is
        // SQLITE_CONSTRAINT.
        EXPECT_EQ(failures.back().sqliteResult & 0xFF, c.cause);
        // In the two cases that drop Log no statement crosses a bound. The guard passes its
        // verdict after the script has run, so nothing is claimed there about where the script
        // stops.
        if (c.stopsThere) {
            EXPECT_EQ(ranAfter, 0);
        }
        EXPECT_EQ(guard->mBefore, 1);
        EXPECT_TRUE(LogTableGuard::hasLog(db));
        EXPECT_TRUE(logged().empty());
        EXPECT_EQ(DatabaseManager::numResults(0, "name", "sqlite_master", "name = 'Big'"), 0);
        // The limit is given in bytes and page_count in pages, so it is divided by the page size
        // before it is added to the count taken ahead of the script.
        EXPECT_LE(pragma("PRAGMA page_count"), pages + DatabaseManager::kScriptGrowthBytes / pragma("PRAGMA page_size"));
        // The connection is the game's again: no transaction, no bounds.
        EXPECT_EQ(sqlite3_get_autocommit(db), 1);
        EXPECT_EQ(pragma("PRAGMA max_page_count"), maxPages);
        EXPECT_TRUE(DatabaseManager::insertEntry("Log", "", "'game'"));
        EXPECT_EQ(logged(), std::vector<std::string>{"game"});
    }
    // The guard's verdict on a script that leaves the table alone.
    ASSERT_TRUE(DatabaseManager::clearTable(0, "Log"));
    guard->mAfter = 0;
    writeScript("/fine.sql", "INSERT INTO Log VALUES ('kept');");
    EXPECT_EQ(run("/fine.sql").failedStatements, 0);
    EXPECT_EQ(guard->mAfter, 1);
    EXPECT_EQ(logged(), std::vector<std::string>{"kept"});
}

// A guard whose looks are given as functions.
class LookingGuard : public Torvane::ScriptGuard {
public:
    using Look = std::function<std::string(sqlite3*)>;
    LookingGuard(Look before, Look after) : mBefore(std::move(before)), mAfter(std::move(after)) {}
    // The text this look returns is dropped, as beforeScript has no result. A look before the
    // script can therefore make it fail only through what it does to the connection, such as using
    // up the budget.
    void beforeScript(sqlite3* db) override { mBefore(db); }
    std::string afterScript(sqlite3* db) override { return mAfter(db); }

private:
    Look mBefore;
    Look mAfter;
};

// With no row callback the rows are thrown away, but a query still runs to its end and costs its
// steps. The result code is returned for looks that check it; others ignore it.
int execute(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// The virtual-machine steps one run of the statement takes.
int64_t vmSteps(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    // The counter belongs to the statement, so it is read after the last row and before the
    // statement is finalized. The final 0 leaves it as it is and does not reset it.
    const int64_t steps = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 0);
    sqlite3_finalize(statement);
    return steps;
}

// The guard's looks share the script's step budget: a check that would run
// past it fails the script as the script's own statements would. A write
// of the guard cut there may end the whole transaction: the script is
// refused for it and nothing of it, nor of the guard's writes, is kept.
TEST_F(SQLScriptBoundsTest, TheGuardsLooksShareTheScriptsBudget)
{
    const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    const LookingGuard::Look nothing = [](sqlite3*) { return std::string(); };
    // Returns an empty verdict although its query was cut, so the guard itself raises no
    // objection. The refusal has to come from the budget having run out.
    const LookingGuard::Look endlessRead = [&](sqlite3* db) {
        EXPECT_EQ(execute(db, endless), SQLITE_INTERRUPT);
        return std::string();
    };
    std::vector<int> writes;
    // Writes until one is cut, then goes on as a guard that did not notice.
    const LookingGuard::Look writesPastTheBudget = [&](sqlite3* db) {
        execute(db, "SAVEPOINT trial");
        do {
            writes.push_back(execute(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                                         "20000) INSERT INTO Log SELECT 'trial' FROM c"));
        } while (writes.back() == SQLITE_OK);
        // If the interrupt ended the whole transaction, the savepoint "trial" is gone with it and
        // this insert stands alone, free to be committed by itself. Log must be empty afterwards
        // all the same.
        writes.push_back(execute(db, "INSERT INTO Log VALUES ('one more')"));
        execute(db, "RELEASE trial");
        return std::string();
    };
    // Leaves a little of the budget.
    const std::string counting = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) "
                                 "SELECT count(*) FROM c";
    // Measured and not written down as a number, since the steps a query takes depend on the
    // SQLite in use.
    const int64_t stepsOfCounting = vmSteps(DatabaseManager::getDatabase(0), counting);
    ASSERT_GT(stepsOfCounting, 0);
    const LookingGuard::Look spendAlmostAll = [&](sqlite3* db) {
        // Repeats the query as long as one more run keeps the sum below the budget less 20000. By
        // this count more than 20000 steps remain, but at most 20000 plus one further run, so the
        // 10000 short statements that follow need only a few steps each to use them up.
        for (int64_t spent = 0; spent + stepsOfCounting < DatabaseManager::kScriptStepBudget - 20000;
             spent += stepsOfCounting)
            EXPECT_EQ(execute(db, counting), SQLITE_OK);
        return std::string();
    };
    // Each far shorter than the step counter's interval.
    std::string shortStatements;
    // Only a count carried from one statement to the next, and from the guard's look into the
    // script, can catch these. One that began anew with each statement would never reach its
    // limit.
    for (int i = 0; i < 10000; ++i)
        shortStatements += "INSERT INTO Log VALUES ('short');\n";
    const std::string one = "INSERT INTO Log VALUES ('script');\n";
    struct Case {
        const char* name;
        LookingGuard::Look before;
        LookingGuard::Look after;
        std::string script;
    };
    const Case cases[] = {
        {"a look before the script that runs past the budget", endlessRead, nothing, one},
        {"a look after the script that runs past the budget", nothing, endlessRead, one},
        {"short statements past what the guard's look left", spendAlmostAll, nothing, shortStatements},
        {"the guard's writes past the budget", nothing, writesPastTheBudget, one},
    };
    sqlite3* db = DatabaseManager::getDatabase(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DatabaseManager::clearTable(0, "Log"));
        // Emptied for every case, so after the loop it holds the results of the last one only. The
        // checks there rely on the case with the guard's writes staying at the end of the table.
        writes.clear();
        DatabaseManager::setScriptGuard(0, std::make_shared<LookingGuard>(c.before, c.after));
        writeScript("/checked.sql", c.script);
        testing::internal::CaptureStderr();
        const Completed completed = run("/checked.sql");
        const std::string log = testing::internal::GetCapturedStderr();
        // Exactly one failure, even for the script of 10000 statements: without an error callback
        // the run ends at the first.
        EXPECT_EQ(completed.failedStatements, 1);
        EXPECT_TRUE(logged().empty());
        EXPECT_NE(log.find("ran past its budget of"), std::string::npos) << log;
        EXPECT_EQ(sqlite3_get_autocommit(db), 1);
    }
    // The guard's writes were cut, and none of them is kept.
    ASSERT_GE(writes.size(), 2u);
    // The last entry belongs to the "one more" insert, which makes the entry before it the write
    // that ended the loop.
    EXPECT_EQ(writes[writes.size() - 2], SQLITE_INTERRUPT);
}

// A guard that commits inside its look stores nothing: not the script's
// work, not its own write, not the work of a caller the script runs for.
// SQLite ends the transaction instead, and the script is refused for it.
TEST_F(SQLScriptBoundsTest, ACheckThatCommitsInsideItsLookStoresNothing)
{
    const LookingGuard::Look nothing = [](sqlite3*) { return std::string(); };
    // Ignores what its COMMIT returns and gives an empty verdict, so the runner has to find out
    // for itself that its transaction has ended.
    const LookingGuard::Look commits = [](sqlite3* db) {
        execute(db, "INSERT INTO Log VALUES ('guard')");
        execute(db, "COMMIT");
        return std::string();
    };
    struct Case {
        const char* name;
        LookingGuard::Look before;
        LookingGuard::Look after;
        bool callerTransaction;
    };
    const Case cases[] = {
        {"after the script", nothing, commits, false},
        {"after the script, in the caller's transaction", nothing, commits, true},
        {"before the script, in the caller's transaction", commits, nothing, true},
    };
    sqlite3* db = DatabaseManager::getDatabase(0);
    writeScript("/checked.sql", "INSERT INTO Log VALUES ('script');\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DatabaseManager::clearTable(0, "Log"));
        DatabaseManager::setScriptGuard(0, std::make_shared<LookingGuard>(c.before, c.after));
        if (c.callerTransaction) {
            ASSERT_TRUE(DatabaseManager::queryDatabase(0, "BEGIN"));
            // This row is the caller's own unfinished work. Had the guard's COMMIT gone through,
            // the row would be permanent and the caller's ROLLBACK below could not remove it.
            ASSERT_TRUE(DatabaseManager::insertEntry("Log", "", "'caller'"));
        }
        testing::internal::CaptureStderr();
        const Completed completed = run("/checked.sql");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(completed.failedStatements, 1);
        EXPECT_NE(log.find("SQLite ended its transaction"), std::string::npos) << log;
        // The caller ends what it finds open, as it does after a failure.
        EXPECT_EQ(sqlite3_get_autocommit(db), c.callerTransaction ? 0 : 1);
        // In the caller's cases a transaction must be open here, although SQLite ended the one the
        // caller began. The caller can then send its usual ROLLBACK without knowing what happened
        // inside the run.
        if (!sqlite3_get_autocommit(db)) {
            EXPECT_TRUE(DatabaseManager::queryDatabase(0, "ROLLBACK"));
        }
        EXPECT_TRUE(logged().empty()) << testing::PrintToString(logged());
    }
}

// The scripts of one set (one download's) may together grow the database no
// more than one script may: the one that would cross the limit is rolled
// back, and so is every later one that adds pages. Scripts of no set each
// grow from their own start.
TEST_F(SQLScriptBoundsTest, ScriptsOfOneSetShareOneGrowthLimit)
{
    const auto pragma = [&](const char* sql) {
        DatabaseIterator value(sql);
        return value.next() ? value.getLongAtIndex(0) : -1;
    };
    // About 3 MB each: three of them cross the limit of 8 MB.
    const auto growing = [&](const std::string& table) {
        const std::string name = "/" + table + ".sql";
        writeScript(name, "CREATE TABLE " + table + " (B BLOB);\n"
                          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3)\n"
                          "  INSERT INTO " + table + " SELECT randomblob(1000000) FROM c;\n");
        return name;
    };
    // A null set means that the script belongs to none. The error callback sets neither flag, so a
    // script stops at its first counted failure, and reason keeps the message reported last.
    const auto runInSet = [&](const std::string& name, const std::shared_ptr<DatabaseManager::ScriptGrowth>& set,
                              std::string& reason) {
        Completed completed{"", "", -1};
        DatabaseManager::runSQL(0, name, callback([&](void* data) { completed = *static_cast<Completed*>(data); }),
                                callback([&](void* data) {
                                    reason = static_cast<Failure*>(data)->errorMessage;
                                }),
                                set);
        return completed.failedStatements;
    };
    const int64_t pages = pragma("PRAGMA page_count");
    const int64_t limitPages = DatabaseManager::kScriptGrowthBytes / pragma("PRAGMA page_size");
    auto set = std::make_shared<DatabaseManager::ScriptGrowth>();
    std::vector<int> failed;
    std::string reason;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i)
        failed.push_back(runInSet(growing("InSet" + std::to_string(i)), set, reason));
    const std::string log = testing::internal::GetCapturedStderr();
    // Nothing is claimed about the second script. By pages alone two of them make about 6 MB and
    // fit, but the journal counts as well, and with it the first may have used about 6 MB by
    // itself.
    EXPECT_EQ(failed[0], 0);
    EXPECT_NE(failed[2], 0);
    EXPECT_NE(failed[3], 0);
    EXPECT_NE(reason.find("limit of " + std::to_string(DatabaseManager::kScriptGrowthBytes)), std::string::npos)
        << reason;
    EXPECT_NE(log.find("rolled back: "), std::string::npos) << log;
    EXPECT_LE(pragma("PRAGMA page_count"), pages + limitPages);
    // The CREATE TABLE of a refused script has to go together with its rows, so not even an empty
    // table may remain.
    EXPECT_EQ(DatabaseManager::numResults(0, "name", "sqlite_master", "name IN ('InSet2', 'InSet3')"), 0);
    EXPECT_TRUE(DatabaseManager::mSqlScriptGrowth.empty());

    // The same scripts on their own are each within the limit.
    for (int i = 0; i < 4; ++i) {
        std::string ignored;
        // Each of these gets a null set, so what the earlier ones added is not held against it.
        EXPECT_EQ(runInSet(growing("Alone" + std::to_string(i)), nullptr, ignored), 0) << i;
    }
    // Four scripts of about 3 MB add some 12 MB, more than a set may. Ending past that mark shows
    // that the limit was counted from the start of each script.
    EXPECT_GT(pragma("PRAGMA page_count"), pages + limitPages);
}

// The limit holds for what the player's folder holds once a script has
// committed: pages the script changed but that have not reached the journal
// yet still count. With a cache that holds the whole script nothing reaches
// the journal before the commit, so a script that fits what is left of the
// limit before its commit and not after it must be rolled back.
TEST_F(SQLScriptBoundsTest, AScriptWhoseCommitWouldCrossTheLimitIsRolledBack)
{
    sqlite3* db = DatabaseManager::getDatabase(0);
    // A negative cache_size is in KiB, so this is 64 MiB, far more than the scripts here write.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto pragma = [&](const char* sql) {
        DatabaseIterator value(sql);
        return value.next() ? value.getLongAtIndex(0) : -1;
    };
    // Adds the size of the -wal file to that of the database pages. The overload with an error
    // code does not throw when the journal is missing, and a missing journal counts as 0.
    const auto bytes = [&] {
        std::error_code error;
        const uintmax_t journal = std::filesystem::file_size(mFolder + "/player.db-wal", error);
        return pragma("PRAGMA page_count") * pragma("PRAGMA page_size") + (error ? 0 : static_cast<int64_t>(journal));
    };
    // Writes a script that makes one table of count rows with size random bytes each: 3 and
    // 1000000 give about 3 MB. The name it returns is the one to pass to runSQL.
    const auto blobs = [&](const std::string& table, int count, int size) {
        const std::string name = "/" + table + ".sql";
        writeScript(name, "CREATE TABLE " + table + " (B BLOB);\n"
                          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                              std::to_string(count) + ")\n  INSERT INTO " + table + " SELECT randomblob(" +
                              std::to_string(size) + ") FROM c;\n");
        return name;
    };
    const auto runInSet = [&](const std::string& name, const std::shared_ptr<DatabaseManager::ScriptGrowth>& set) {
        Completed completed{"", "", -1};
        DatabaseManager::runSQL(0, name, callback([&](void* data) { completed = *static_cast<Completed*>(data); }),
                                SharedPtr<Callback>(), set);
        return completed.failedStatements;
    };
    // Taken ahead of both scripts, since pages and journal from setting up the database are not
    // part of the set's growth.
    const int64_t before = bytes();
    auto set = std::make_shared<DatabaseManager::ScriptGrowth>();
    testing::internal::CaptureStderr();
    // 3 MB of pages and 3 MB of journal: 2 MB left. The next script's 1.5 MB
    // of pages fit before its commit, and its commit's journal does not.
    const int first = runInSet(blobs("First", 3, 1000000), set);
    // By that count the second script stands at 3 + 3 + 1.5 = 7.5 MB while it runs, within the 8
    // MB. Its commit would write another 1.5 MB to the journal and bring the sum to 9 MB, so it
    // has to be undone before it commits.
    const int second = runInSet(blobs("Second", 3, 500000), set);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, 0);
    EXPECT_NE(second, 0);
    // The wording "with the scripts before it" tells the limit of the set from that of a single
    // script, which 1.5 MB would not reach.
    EXPECT_NE(log.find("rolled back: with the scripts before it"), std::string::npos) << log;
    EXPECT_EQ(DatabaseManager::numResults(0, "name", "sqlite_master", "name = 'Second'"), 0);
    // Measured with the journal included, so this covers what the rolled back script may have left
    // there as well as the pages of the first.
    EXPECT_LE(bytes() - before, DatabaseManager::kScriptGrowthBytes);
    EXPECT_EQ(sqlite3_get_autocommit(db), 1);
}

} // namespace
