#include "Database/DatabaseManager.h"

#include "Database/DatabaseIterator.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "Utilities/FaultsTold.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace Torvane {

std::map<int, sqlite3*> DatabaseManager::databaseMap;
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptCallbacks;
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptErrorCallbacks;
std::map<int, std::shared_ptr<ScriptGuard>> DatabaseManager::mScriptGuards;
std::map<std::string, std::shared_ptr<DatabaseManager::ScriptGrowth>> DatabaseManager::mSqlScriptGrowth;

namespace {

const char* const kChannel = "Torvane";
const char* const kKeyProperty = "DatabaseKey";
const char* const kScriptProperty = "ScriptPath";

// A statement run every frame fails every frame for as long as its cause
// lasts (another program's lock, a full disk): told once per connection and
// cause, and again once a write landed.
FaultsTold sErrorsTold;

std::string connectionOf(sqlite3* db)
{
    return std::to_string(reinterpret_cast<uintptr_t>(db));
}

int captureFirstColumn(void* out, int columns, char** values, char**)
{
    if (columns > 0 && values[0])
        *static_cast<std::string*>(out) = values[0];
    return 0;
}

// Opening succeeds on any file; only a read shows garbage or a file cut
// short. Every schema page is read, which stays cheap for our databases.
// Empty when the read worked, otherwise SQLite's reason.
std::string schemaReadError(sqlite3* db)
{
    std::string tables;
    char* error = nullptr;
    const int result = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", captureFirstColumn, &tables, &error);
    const std::string reason = result == SQLITE_OK ? "" : error ? error : sqlite3_errstr(result);
    sqlite3_free(error);
    return reason;
}

bool isReadableDatabase(sqlite3* db, const std::string& path)
{
    const std::string reason = schemaReadError(db);
    if (!reason.empty())
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Database %s is not a readable database: %s\n",
                       path.c_str(), reason.c_str());
    return reason.empty();
}

// WAL with synchronous=NORMAL: a crash of the program loses nothing committed;
// only a power loss may cost the last transaction. Without WAL the promise
// does not hold (and in a folder we cannot write, no journal works at all),
// so the connection is refused.
bool configureConnection(sqlite3* db, const std::string& path)
{
    std::string mode;
    char* error = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", captureFirstColumn, &mode, &error) != SQLITE_OK ||
        mode != "wal") {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Database %s: no WAL journal (%s)\n",
                       path.c_str(), error ? error : mode.c_str());
        sqlite3_free(error);
        return false;
    }
    sqlite3_free(error);
    error = nullptr;
    // The switch is only written down; the WAL and shared-memory files are
    // made on the next read, which is where a folder we cannot write shows.
    const std::string reason = schemaReadError(db);
    if (!reason.empty()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Database %s: no WAL journal (%s)\n", path.c_str(),
                       reason.c_str());
        return false;
    }
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, &error) != SQLITE_OK)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Database %s: %s\n", path.c_str(),
                       error ? error : "synchronous not set");
    sqlite3_free(error);
    return true;
}

// SQLite opens a FIFO like a file and blocks in open() until a writer comes,
// and a link may lead to a file the program never chose: both are refused
// before SQLite sees the path.
bool isOpenablePath(const std::string& path)
{
    const char* reason = nullptr;
    if (FileHelper::isLinkLeavingItsFolder(path))
        reason = "a link that leaves its folder";
    else if (FileHelper::fileExists(path) && !FileHelper::isRegularFile(path))
        reason = "not a regular file";
    if (reason)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Database %s refused: %s\n", path.c_str(), reason);
    return reason == nullptr;
}

std::string placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i ? ", ?" : "?";
    return text;
}

std::vector<SharedPtr<Callback>> takeCallbacks(std::multimap<std::string, SharedPtr<Callback>>& map,
                                               const std::string& path)
{
    std::vector<SharedPtr<Callback>> taken;
    auto range = map.equal_range(path);
    for (auto it = range.first; it != range.second; ++it)
        taken.push_back(it->second);
    map.erase(range.first, range.second);
    return taken;
}

// Tells every error callback; returns whether the script may go on and counts
// the failure unless one of them handled it.
bool reportScriptError(const std::vector<SharedPtr<Callback>>& callbacks, int result,
                       const std::string& statement, const std::string& message, int& failed)
{
    DatabaseManager::SQLScriptErrorParameters error{result, statement, message, false, false};
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "ERROR! [%s]", message.c_str());
    for (const SharedPtr<Callback>& callback : callbacks) {
        if (callback)
            callback->invoke(&error);
    }
    if (!error.errorHandled) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "\n ignoring error\n");
        ++failed;
    }
    if (!error.continueScript)
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "\n not continuing after error, aborting!\n");
    return error.continueScript;
}

// End of the statement that starts at begin, found by SQLite's own notion of
// a complete statement so that a ';' inside a literal or a trigger body does
// not end it.
const char* completeStatementEnd(const char* begin, const char* end)
{
    std::string candidate;
    for (const char* p = begin; p < end; ++p) {
        if (*p != ';')
            continue;
        candidate.assign(begin, p + 1);
        if (sqlite3_complete(candidate.c_str()))
            return p + 1;
    }
    return end;
}

std::string withoutFinalSemicolon(const char* begin, const char* end)
{
    if (end > begin && end[-1] == ';')
        --end;
    return std::string(begin, end);
}

// Schema-reading pragmas; every other pragma may change the connection, the
// file's header or write a file elsewhere.
const char* const kScriptPragmas[] = {"table_info", "table_xinfo", "index_list", "index_info",
                                      "index_xinfo", "foreign_key_list", "foreign_key_check",
                                      "integrity_check", "quick_check"};

bool isScriptPragma(const char* name)
{
    for (const char* allowed : kScriptPragmas) {
        if (name && sqlite3_stricmp(name, allowed) == 0)
            return true;
    }
    return false;
}

const char* describeRefusal(int action)
{
    switch (action) {
    case SQLITE_ATTACH:
        return "attaching a database file (ATTACH or VACUUM)";
    case SQLITE_DETACH:
        return "DETACH";
    case SQLITE_PRAGMA:
        return "PRAGMA";
    case SQLITE_FUNCTION:
        return "function";
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return "virtual table";
    case SQLITE_CREATE_TRIGGER:
        return "trigger";
    case SQLITE_CREATE_VIEW:
        return "view";
    case SQLITE_SAVEPOINT:
        return "the runner's own savepoint";
    default:
        return "temporary schema or another database";
    }
}

// The runner's savepoints: one around the whole script, one standing in for
// a transaction the script begins. A script may not name either.
const char* const kScriptSavepoint = "torvane_script";
const char* const kScriptTransaction = "torvane_script_tx";
// Around each look of the guard.
const char* const kCheckSavepoint = "torvane_script_check";
// Virtual-machine steps between two calls of the step counter.
const int kStepsPerCall = 1000;

// What the authorizer and the step counter share with the runner while one
// script runs.
struct ScriptRun {
    sqlite3* db = nullptr;
    std::string name;
    // The transaction statement just prepared ("BEGIN", "COMMIT" or
    // "ROLLBACK"); empty for any other statement.
    std::string transaction;
    // The script's BEGIN opened the stand-in savepoint.
    bool inTransaction = false;
    // The runner's own statements: neither authorised nor counted.
    bool ours = false;
    // The guard's statements: not authorised, but counted.
    bool guarding = false;
    // The script runs inside a transaction its caller began.
    bool callerTransaction = false;
    // The runner's savepoint stands from here on...
    bool open = false;
    // ...until SQLite ends the whole transaction on its own (a full database
    // or disk, out of memory, some I/O errors, an interrupt). Nothing after
    // that may run as if it stood.
    bool ended = false;
    // Until the runner accepts the whole script and its check, no commit may
    // happen on the connection.
    bool accepted = false;
    int64_t steps = 0;
    // Of the statement running now, what countSteps already counted.
    int64_t stepsOfStatement = 0;
    bool overBudget = false;
    // The last failure of SQLite itself the runner met outside the script's
    // statements (its own statements, a write-out, the guard's looks): what
    // a rollback for such a failure reports as its cause, so that a caller
    // can tell a busy or full disk from a script at fault.
    int fault = SQLITE_OK;
    // The same, of the guard's looks only: a guard that could not read says
    // so as its finding.
    int lookFault = SQLITE_OK;
    // What SQLite last said when the transaction was found ended: the
    // failures after it (savepoints no longer there) only follow from it.
    int endFault = SQLITE_OK;
};

// Whether the runner's transaction is gone. SQLite ends it without a word
// to the statement's caller, so every statement, the script's and the
// guard's, is checked while it runs and when it ends.
bool transactionEnded(ScriptRun& run)
{
    if (run.open && !run.ended && sqlite3_get_autocommit(run.db)) {
        run.ended = true;
        const int code = sqlite3_errcode(run.db);
        if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
            run.endFault = code;
    }
    return run.ended;
}

// Any commit while a script or its check runs would store work that was
// never accepted, or that no savepoint holds any more: it is turned into a
// rollback.
int vetoCommit(void* data)
{
    return static_cast<ScriptRun*>(data)->accepted ? 0 : 1;
}

int countSteps(void* data)
{
    auto* run = static_cast<ScriptRun*>(data);
    if (run->ours)
        return 0;
    run->steps += kStepsPerCall;
    run->stepsOfStatement += kStepsPerCall;
    run->overBudget = run->steps > DatabaseManager::kScriptStepBudget;
    return run->overBudget || transactionEnded(*run) ? 1 : 0;
}

// Counts what countSteps did not of a statement that ends: it is called
// only every kStepsPerCall steps of one statement, so many short statements
// would run uncounted. Statements of one script run one after another.
int countStatementEnd(unsigned type, void* data, void* statement, void*)
{
    auto* run = static_cast<ScriptRun*>(data);
    if (type != SQLITE_TRACE_PROFILE || run->ours)
        return 0;
    const int64_t steps = sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
    run->steps += std::max<int64_t>(0, steps - run->stepsOfStatement);
    run->stepsOfStatement = 0;
    if (run->steps > DatabaseManager::kScriptStepBudget)
        run->overBudget = true;
    transactionEnded(*run);
    return 0;
}

// A script comes with downloaded content: it may read and change the tables
// of the database it runs on, and nothing else. ATTACH (and VACUUM, which
// attaches its output file) would reach files outside the game's folders,
// pragmas could write elsewhere or weaken the journal, and temporary objects
// would outlive the script on the game's own connection. Triggers and views
// would run the script's SQL again inside the game's own later statements,
// long after the script was checked; no shipped update needs one.
int scriptAuthorizer(void* data, int action, const char* first, const char* second, const char* database,
                     const char*)
{
    auto* run = static_cast<ScriptRun*>(data);
    if (run->ours)
        return SQLITE_OK;
    // Once the transaction is gone no statement of the script or its check
    // may start.
    if (transactionEnded(*run))
        return SQLITE_DENY;
    if (run->guarding)
        return SQLITE_OK;
    bool allowed = false;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        allowed = true;
        break;
    case SQLITE_TRANSACTION:
        allowed = true;
        run->transaction = first ? first : "";
        break;
    case SQLITE_SAVEPOINT:
        allowed = !second || sqlite3_strnicmp(second, kScriptSavepoint, static_cast<int>(std::strlen(kScriptSavepoint))) != 0;
        break;
    case SQLITE_FUNCTION:
        allowed = !second || (sqlite3_stricmp(second, "load_extension") != 0 &&
                              sqlite3_stricmp(second, "fts3_tokenizer") != 0);
        break;
    case SQLITE_PRAGMA:
        allowed = isScriptPragma(first);
        break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_DELETE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
        // ALTER TABLE names its database first, the others third. Renaming
        // a table also rewrites the temporary schema's references to it.
        allowed = sqlite3_stricmp(action == SQLITE_ALTER_TABLE ? first : database ? database : "main", "main") == 0 ||
                  (action == SQLITE_UPDATE && database && sqlite3_stricmp(database, "temp") == 0 && first &&
                   sqlite3_stricmp(first, "sqlite_temp_master") == 0);
        break;
    default:
        break;
    }
    if (!allowed) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "SQL script %s: refused %s [%s%s%s]\n", run->name.c_str(),
                       describeRefusal(action), first ? first : "", second ? " " : "", second ? second : "");
    }
    return allowed ? SQLITE_OK : SQLITE_DENY;
}

// Runs one of the runner's own statements; its error text, empty on success.
std::string runOwn(sqlite3* db, ScriptRun& run, const std::string& sql)
{
    run.ours = true;
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    run.ours = false;
    if (result != SQLITE_OK)
        run.fault = result;
    const std::string message = result == SQLITE_OK ? "" : error ? error : sqlite3_errstr(result);
    sqlite3_free(error);
    return message;
}

// Runs one look of the guard with its statements counted against the
// script's budget and not authorised (they read the schema and pragmas),
// inside a savepoint the runner always rolls back: nothing the guard does
// is kept, whatever it undoes itself or fails to. Empty, or why the look
// could not be set apart or undone.
std::string guardLooks(sqlite3* db, ScriptRun& run, const std::function<void()>& look)
{
    const std::string savepoint = kCheckSavepoint;
    std::string problem = runOwn(db, run, "SAVEPOINT " + savepoint);
    if (!problem.empty())
        return "its check could not begin: " + problem;
    run.guarding = true;
    look();
    run.guarding = false;
    // A look that could not read tells only why in words; what SQLite said
    // last is the cause.
    const int looked = sqlite3_errcode(db);
    if (looked != SQLITE_OK && looked != SQLITE_ROW && looked != SQLITE_DONE)
        run.fault = run.lookFault = looked;
    problem = runOwn(db, run, "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
    return problem.empty() ? "" : "what its check did could not be undone: " + problem;
}

int64_t pragmaNumber(sqlite3* db, const char* sql)
{
    std::string value;
    sqlite3_exec(db, sql, captureFirstColumn, &value, nullptr);
    return std::strtoll(value.c_str(), nullptr, 10);
}

// The write-ahead journal's bytes on disk: it keeps the largest size a write
// gave it, so it counts towards what scripts add to the player's folder.
int64_t journalBytes(sqlite3* db)
{
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return 0;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(std::string(file) + "-wal", error);
    return error ? 0 : static_cast<int64_t>(size);
}

// What the write-ahead journal adds for a commit once every other page it
// holds is written: the header of a journal that was empty, and one frame
// (the database's first page, which the open transaction keeps in use and
// the commit always writes).
int64_t commitReserve(int64_t journal, int64_t pageSize)
{
    const int64_t walHeader = 32;
    const int64_t frameHeader = 24;
    return (journal == 0 ? walHeader : 0) + frameHeader + pageSize;
}

// Why the scripts of one set, this one included, would have grown the
// database and its journal too far once this one commits; empty when they
// would not. The pages the transaction changed are written to the journal
// first, so what the commit adds is known before it runs.
std::string grownPastLimit(sqlite3* db, ScriptRun& run, const DatabaseManager::ScriptGrowth& growth,
                           int64_t pageSize, int& cause)
{
    cause = SQLITE_ABORT;
    const int flushed = sqlite3_db_cacheflush(db);
    if (flushed != SQLITE_OK) {
        cause = run.fault = flushed;
        return std::string("its changes could not be written out: ") + sqlite3_errstr(flushed);
    }
    run.ours = true;
    const int64_t pages = pragmaNumber(db, "PRAGMA page_count");
    run.ours = false;
    const int64_t journal = journalBytes(db);
    const int64_t grown = (pages - growth.startPages) * pageSize +
                          std::max<int64_t>(0, journal + commitReserve(journal, pageSize) - growth.startJournalBytes);
    if (grown <= DatabaseManager::kScriptGrowthBytes)
        return "";
    return "with the scripts before it from the same download it would grow the database and its journal by " +
           std::to_string(grown) + " bytes, past their limit of " +
           std::to_string(DatabaseManager::kScriptGrowthBytes) + " bytes";
}

// Stands in for the script's own BEGIN, COMMIT and ROLLBACK with a savepoint
// inside the runner's: a COMMIT of the script must not end the runner's
// savepoint, nor the transaction a caller runs the script in. SQLITE_DONE,
// or SQLITE_ERROR with the reason in message.
int runScriptTransaction(sqlite3* db, ScriptRun& run, std::string& message)
{
    const std::string savepoint = kScriptTransaction;
    // A savepoint SQLite could not take or end (a full disk at a release)
    // fails with SQLite's result; a misuse of the script's with SQLITE_ERROR.
    int failure = SQLITE_ERROR;
    const auto own = [&](const std::string& sql) {
        message = runOwn(db, run, sql);
        if (!message.empty())
            failure = run.fault;
        return message.empty();
    };
    if (run.transaction == "BEGIN") {
        if (run.inTransaction)
            message = "cannot start a transaction within a transaction";
        else if (own("SAVEPOINT " + savepoint))
            run.inTransaction = true;
    } else if (!run.inTransaction) {
        message = run.transaction == "COMMIT" ? "cannot commit - no transaction is active"
                                              : "cannot rollback - no transaction is active";
    } else {
        run.inTransaction = false;
        own(run.transaction == "COMMIT" ? "RELEASE " + savepoint
                                        : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
    }
    return message.empty() ? SQLITE_DONE : failure;
}

void rollBackScriptTransaction(sqlite3* db, ScriptRun& run)
{
    if (!run.inTransaction)
        return;
    run.inTransaction = false;
    const std::string savepoint = kScriptTransaction;
    runOwn(db, run, "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
}

// The cause a rollback for a failure of the run itself reports.
int runFailure(const ScriptRun& run)
{
    if (run.overBudget)
        return SQLITE_INTERRUPT;
    // Outside the script's statements (whose endings are caught at each of
    // them) SQLite ends the transaction only for a failure of the storage or
    // of memory; which one may be known no longer, the guard's next statement
    // having cleared it.
    if (run.ended)
        return run.endFault != SQLITE_OK ? run.endFault : SQLITE_IOERR;
    return run.fault != SQLITE_OK ? run.fault : SQLITE_ABORT;
}

// Undoes the whole script, logs why and tells the error callbacks unless
// they were told of its failures already; the failure counts whatever they
// mark. They are told SQLite's result behind it (a full disk, a lock, an I/O
// error, SQLITE_INTERRUPT past the budget), or SQLITE_ABORT when the runner's
// rules or the guard refused the script.
void rollBackScript(sqlite3* db, ScriptRun& run, const std::string& statement, const std::string& reason,
                    int cause, const std::vector<SharedPtr<Callback>>& errors, int& failed)
{
    run.inTransaction = false;
    const std::string savepoint = kScriptSavepoint;
    // SQLite may have ended the savepoint already; then these fail and
    // nothing is left to undo.
    runOwn(db, run, run.callerTransaction ? "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint : "ROLLBACK");
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "SQL script %s rolled back: %s\n", run.name.c_str(),
                   reason.c_str());
    // A script whose own failures were told is not told of again.
    if (failed == 0) {
        int ignored = 0;
        reportScriptError(errors, cause, statement, "rolled back: " + reason, ignored);
    }
    failed = std::max(failed, 1);
}

// Why a failed step means the script must go whole; empty when it need not.
std::string boundReached(const ScriptRun& run, int result)
{
    if (run.overBudget)
        return "it ran past its budget of " + std::to_string(DatabaseManager::kScriptStepBudget) + " steps";
    if ((result & 0xFF) == SQLITE_FULL)
        return "it grew the database past its limit of " + std::to_string(DatabaseManager::kScriptGrowthBytes) +
               " bytes (or the disk is full)";
    return "";
}

// Whether a full result a statement met is the runner's growth limit rather
// than the disk: the limit is the runner's own (the page cap it set), so a
// script stopped there is refused for itself. The disk refused it only when
// it had no room left for what the limit still allowed the set; what the set
// already wrote to the journal was room the disk had.
bool fullAtOwnLimit(sqlite3* db, const DatabaseManager::ScriptGrowth& growth)
{
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return false;
    struct statvfs disk {};
    if (::statvfs(file, &disk) != 0)
        return false;
    const int64_t room = static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
    const int64_t written = std::max<int64_t>(0, journalBytes(db) - growth.startJournalBytes);
    return room + written > DatabaseManager::kScriptGrowthBytes;
}

// Why the script must go because SQLite ended the transaction under it;
// empty while the transaction stands.
std::string endedTransaction(ScriptRun& run, const std::string& message)
{
    if (!transactionEnded(run))
        return "";
    return "SQLite ended its transaction" + (message.empty() ? std::string() : " (" + message + ")");
}

// What the caller finds once the runner is done: its own transaction still
// open, or none when it had none.
void leaveAsFound(sqlite3* db, ScriptRun& run, int& failed)
{
    const bool open = !sqlite3_get_autocommit(db);
    if (!run.callerTransaction && open)
        runOwn(db, run, "ROLLBACK");
    if (!run.callerTransaction || open)
        return;
    // SQLite took the caller's work with the script's. A transaction of its
    // own stands in, so that what the caller runs before it learns of the
    // failure is not stored statement by statement, and its ROLLBACK still
    // ends what it began.
    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                   "SQL script %s: the transaction it ran in was ended with everything done in it\n",
                   run.name.c_str());
    runOwn(db, run, "BEGIN");
    failed = std::max(failed, 1);
}

// Runs every statement of the script on the connection; returns the number of
// failures that no error callback handled. A script that stops at a failure
// (no callback let it go on) is rolled back whole.
int runScript(sqlite3* db, const std::string& name, const std::string& text,
              const std::vector<SharedPtr<Callback>>& errors, ScriptGuard* guard,
              DatabaseManager::ScriptGrowth& growth)
{
    ScriptRun run;
    run.db = db;
    run.name = name;
    // Taken before the runner's first statement: a failing one may end the
    // caller's transaction already.
    run.callerTransaction = !sqlite3_get_autocommit(db);
    // The bounds are the connection's own: set before the authorizer, which
    // refuses these pragmas to the script, and put back afterwards.
    const int64_t pageSize = std::max<int64_t>(1, pragmaNumber(db, "PRAGMA page_size"));
    if (growth.startPages < 0) {
        growth.startPages = pragmaNumber(db, "PRAGMA page_count");
        growth.startJournalBytes = journalBytes(db);
    }
    // A limit of 0 would stop the database growing for good: nothing is set
    // (nor put back) unless the current one was read.
    const int64_t previousMaxPages = pragmaNumber(db, "PRAGMA max_page_count");
    if (previousMaxPages > 0) {
        // Once the set has used its growth this lies below the current size;
        // SQLite then keeps the current one, so no page can be added.
        const int64_t allowedPages = growth.startPages + DatabaseManager::kScriptGrowthBytes / pageSize;
        runOwn(db, run, "PRAGMA max_page_count = " + std::to_string(allowedPages));
    }
    const int previousLength = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, DatabaseManager::kScriptValueBytes);
    // The authorizer is asked while a statement is prepared and, for VACUUM,
    // while it runs: it stays for the whole script, as do the step count and
    // the commit veto. None of them outlives the run.
    struct Scope {
        sqlite3* db;
        ScriptRun& run;
        int64_t maxPages;
        int length;
        ~Scope()
        {
            sqlite3_commit_hook(db, nullptr, nullptr);
            sqlite3_set_authorizer(db, nullptr, nullptr);
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
            sqlite3_limit(db, SQLITE_LIMIT_LENGTH, length);
            if (maxPages > 0)
                runOwn(db, run, "PRAGMA max_page_count = " + std::to_string(maxPages));
        }
    } scope{db, run, previousMaxPages, previousLength};
    sqlite3_commit_hook(db, vetoCommit, &run);
    sqlite3_set_authorizer(db, scriptAuthorizer, &run);
    sqlite3_progress_handler(db, kStepsPerCall, countSteps, &run);
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, countStatementEnd, &run);

    int failed = 0;
    const std::string opened = run.callerTransaction && sqlite3_get_autocommit(db)
                                   ? "the transaction it was to run in was ended"
                                   : runOwn(db, run, std::string("SAVEPOINT ") + kScriptSavepoint);
    if (!opened.empty()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "SQL script %s not run: %s\n", name.c_str(), opened.c_str());
        int ignored = 0;
        reportScriptError(errors, run.fault != SQLITE_OK ? run.fault : SQLITE_ERROR, "", opened, ignored);
        failed = 1;
        leaveAsFound(db, run, failed);
        return failed;
    }
    run.open = true;
    if (guard) {
        const std::string looked = guardLooks(db, run, [&] { guard->beforeScript(db); });
        // Its check would not fit, or could not look: nothing of the script runs.
        std::string problem = run.overBudget ? boundReached(run, SQLITE_INTERRUPT) : endedTransaction(run, "");
        if (problem.empty())
            problem = looked;
        if (!problem.empty()) {
            rollBackScript(db, run, "", problem, runFailure(run), errors, failed);
            leaveAsFound(db, run, failed);
            return failed;
        }
    }

    // A failure no callback handled nor let the script go on past.
    bool stopped = false;
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        run.transaction.clear();
        int result = sqlite3_prepare_v2(db, p, static_cast<int>(end - p), &statement, &tail);
        const char* pieceEnd = result == SQLITE_OK ? tail : completeStatementEnd(p, end);
        if (result == SQLITE_OK && !statement) {
            // Only white space, comments or an empty ";" up to the tail.
            if (!tail || tail <= p)
                break;
            p = tail;
            continue;
        }
        const std::string piece = withoutFinalSemicolon(p, pieceEnd);
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "got query: %s\n", piece.c_str());
        std::string message;
        if (result == SQLITE_OK && !run.transaction.empty()) {
            result = runScriptTransaction(db, run, message);
        } else {
            if (result == SQLITE_OK) {
                while ((result = sqlite3_step(statement)) == SQLITE_ROW)
                    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "ret[%d] ", result);
            }
            message = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
        p = pieceEnd;
        // Short statements end before the step counter can stop them.
        if (run.overBudget && (result == SQLITE_OK || result == SQLITE_DONE))
            result = SQLITE_INTERRUPT;
        std::string bound = result == SQLITE_OK || result == SQLITE_DONE ? "" : boundReached(run, result);
        if (bound.empty())
            bound = endedTransaction(run, message);
        if (!bound.empty()) {
            int cause = result == SQLITE_OK || result == SQLITE_DONE ? runFailure(run) : result;
            if ((result & 0xFF) == SQLITE_FULL && !run.overBudget && fullAtOwnLimit(db, growth)) {
                bound = "it grew the database past its limit of " +
                        std::to_string(DatabaseManager::kScriptGrowthBytes) + " bytes";
                cause = SQLITE_ABORT;
            }
            rollBackScript(db, run, piece, bound, cause, errors, failed);
            leaveAsFound(db, run, failed);
            return failed;
        }
        if (result == SQLITE_OK || result == SQLITE_DONE)
            continue;
        // An aborted script must not leave its own transaction open.
        const int counted = failed;
        if (!reportScriptError(errors, result, piece, message, failed)) {
            stopped = failed > counted;
            break;
        }
    }
    // A script that opens a transaction and never ends it would leave every
    // later write of the game inside it, reported as stored and then lost.
    if (p >= end && run.inTransaction) {
        const char* reason = "script ended inside its own transaction; rolled back";
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "SQL script %s: %s\n", name.c_str(), reason);
        int ignored = 0;
        reportScriptError(errors, SQLITE_ERROR, "", reason, ignored);
        // Its transaction's work is lost, whatever a callback marked.
        ++failed;
    }
    rollBackScriptTransaction(db, run);

    // A script stopped part-way is kept for another try: a part of it kept
    // now would meet its own work then.
    std::string problem = stopped ? "it stopped at a failed statement" : endedTransaction(run, "");
    int cause = runFailure(run);
    // Measured before the guard, so a script past the limit is not checked
    // further, and again after it, which may have written pages.
    if (problem.empty())
        problem = grownPastLimit(db, run, growth, pageSize, cause);
    if (guard && problem.empty()) {
        const std::string looked = guardLooks(db, run, [&] { problem = guard->afterScript(db); });
        cause = runFailure(run);
        // Whatever the guard made of its interrupted or refused looks.
        if (run.overBudget)
            problem = boundReached(run, SQLITE_INTERRUPT);
        else if (transactionEnded(run))
            problem = endedTransaction(run, "");
        else if (!looked.empty())
            problem = looked;
        else if (!problem.empty())
            cause = run.lookFault != SQLITE_OK ? run.lookFault : SQLITE_ABORT;
        if (problem.empty())
            problem = grownPastLimit(db, run, growth, pageSize, cause);
    }
    if (problem.empty()) {
        problem = endedTransaction(run, "");
        cause = runFailure(run);
    }
    if (problem.empty()) {
        run.accepted = !run.callerTransaction;
        problem = runOwn(db, run, std::string("RELEASE ") + kScriptSavepoint);
        cause = runFailure(run);
    }
    if (!problem.empty())
        rollBackScript(db, run, "", problem, cause, errors, failed);
    leaveAsFound(db, run, failed);
    return failed;
}

} // namespace

bool DatabaseManager::openDatabase(const std::string& path)
{
    return openDatabase(path, 0);
}

bool DatabaseManager::openDatabase(const std::string& path, int key)
{
    // A second connection to a replaced file would share the old one's WAL
    // files by name; close first.
    closeDatabase(key);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "opening database: %s\n", path.c_str());
    if (!isOpenablePath(path))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Logger::printf("QLH", Logger::SEVERITY_FATAL, "Can't open database: %s %s\n",
                       db ? sqlite3_errmsg(db) : "out of memory", path.c_str());
        sqlite3_close(db);
        return false;
    }
    // Another program (or a second game) may hold a lock at start: the first
    // reads, and the install and upgrade steps, sit it out rather than fail.
    sqlite3_busy_timeout(db, DatabaseManager::kStartBusyMilliseconds);
    // SQLite falls back to reading only when the file cannot be written; every
    // later write would then fail while the game believes it stored them.
    if (sqlite3_db_readonly(db, "main") == 1) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Database %s is read-only: the game runs without storing progress\n", path.c_str());
        sqlite3_close(db);
        return false;
    }
    if (!isReadableDatabase(db, path) || !configureConnection(db, path)) {
        sqlite3_close(db);
        return false;
    }
    databaseMap[key] = db;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "SQLite Library version: %s  libversion no: %d\n",
                   sqlite3_libversion(), sqlite3_libversion_number());
    return true;
}

bool DatabaseManager::openDatabaseReadOnly(const std::string& path, int key)
{
    closeDatabase(key);
    if (!isOpenablePath(path))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Can't open database read-only: %s %s\n",
                       db ? sqlite3_errmsg(db) : "out of memory", path.c_str());
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, DatabaseManager::kStartBusyMilliseconds);
    databaseMap[key] = db;
    return true;
}

void DatabaseManager::setBusyTimeout(int key, int milliseconds)
{
    if (sqlite3* db = getDatabase(key))
        sqlite3_busy_timeout(db, milliseconds);
}

void DatabaseManager::closeDatabase()
{
    closeDatabase(firstEntryInMap());
}

void DatabaseManager::closeDatabase(int key)
{
    auto it = databaseMap.find(key);
    if (it == databaseMap.end())
        return;
    sErrorsTold.clear(connectionOf(it->second));
    // close_v2 defers the close until live iterators finalise their statements.
    sqlite3_close_v2(it->second);
    databaseMap.erase(it);
}

int DatabaseManager::firstEntryInMap()
{
    return databaseMap.empty() ? -1 : databaseMap.begin()->first;
}

sqlite3* DatabaseManager::getDatabase(int key)
{
    auto it = databaseMap.find(key);
    return it == databaseMap.end() ? nullptr : it->second;
}

sqlite3_stmt* DatabaseManager::_prepare(int key, const std::string& sql, const DatabaseValues& values)
{
    sqlite3* db = getDatabase(key);
    if (!db)
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement, nullptr) !=
        SQLITE_OK) {
        _tellError(db, sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (!statement) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Database error: empty statement\n");
        return nullptr;
    }
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != static_cast<int>(values.size())) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Database error: %zu values for %d placeholders in: %s\n", values.size(), expected,
                       sql.c_str());
        sqlite3_finalize(statement);
        return nullptr;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].bind(statement, static_cast<int>(i) + 1) != SQLITE_OK) {
            _tellError(db, sqlite3_errmsg(db));
            sqlite3_finalize(statement);
            return nullptr;
        }
    }
    return statement;
}

bool DatabaseManager::_execute(int key, const std::string& sql, const DatabaseValues& values, int* changes)
{
    sqlite3* db = getDatabase(key);
    if (!db)
        return false;
    sqlite3_stmt* statement = _prepare(key, sql, values);
    if (!statement)
        return false;
    const bool inTransaction = sqlite3_get_autocommit(db) == 0;
    const int result = sqlite3_step(statement);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "result [%d]\n", result);
    if (result == SQLITE_DONE) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "SUCCESS!\n");
        if (changes)
            *changes = sqlite3_changes(db);
        // Only a commit shows the cause gone: inside a transaction a write
        // succeeds on a full disk, and a read on a file another program holds.
        if (sqlite3_get_autocommit(db) != 0 && (inTransaction || !sqlite3_stmt_readonly(statement)))
            sErrorsTold.clear(connectionOf(db));
        sqlite3_finalize(statement);
        return true;
    }
    const std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    _tellError(db, message);
    return false;
}

void DatabaseManager::_tellError(sqlite3* db, const std::string& message)
{
    if (sErrorsTold.tell(connectionOf(db), message))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Database error: %s\n", message.c_str());
}

bool DatabaseManager::queryDatabase(int key, const std::string& sql)
{
    return _execute(key, sql, {}, nullptr);
}

bool DatabaseManager::queryDatabase(int key, const std::string& sql, const DatabaseValues& values)
{
    return _execute(key, sql, values, nullptr);
}

bool DatabaseManager::insertEntry(const std::string& table, const std::string& columns,
                                  const std::string& values)
{
    return insertEntry(firstEntryInMap(), table, columns, values);
}

bool DatabaseManager::insertEntry(int key, const std::string& table, const std::string& columns,
                                  const std::string& values)
{
    return queryDatabase(key, constructInsertQuery(table, columns, values));
}

bool DatabaseManager::insertBoundEntry(const std::string& table, const std::string& columns,
                                       const DatabaseValues& values)
{
    return insertBoundEntry(firstEntryInMap(), table, columns, values);
}

bool DatabaseManager::insertBoundEntry(int key, const std::string& table, const std::string& columns,
                                       const DatabaseValues& values)
{
    return queryDatabase(key, constructInsertQuery(table, columns, placeholders(values.size())), values);
}

bool DatabaseManager::updateEntry(const std::string& table, const std::string& assignments,
                                  const std::string& where)
{
    return updateEntry(firstEntryInMap(), table, assignments, where);
}

bool DatabaseManager::updateEntry(int key, const std::string& table, const std::string& assignments,
                                  const std::string& where)
{
    return queryDatabase(key, constructUpdateQuery(table, assignments, where));
}

bool DatabaseManager::updateEntry(const std::string& table, const std::string& assignments,
                                  const std::string& where, const DatabaseValues& values)
{
    return updateEntry(firstEntryInMap(), table, assignments, where, values);
}

bool DatabaseManager::updateEntry(int key, const std::string& table, const std::string& assignments,
                                  const std::string& where, const DatabaseValues& values)
{
    return queryDatabase(key, constructUpdateQuery(table, assignments, where), values);
}

bool DatabaseManager::deleteEntry(const std::string& table, const std::string& where)
{
    return deleteEntry(firstEntryInMap(), table, where);
}

bool DatabaseManager::deleteEntry(int key, const std::string& table, const std::string& where)
{
    return queryDatabase(key, constructDeleteQuery(table, where));
}

bool DatabaseManager::deleteEntry(const std::string& table, const std::string& where,
                                  const DatabaseValues& values)
{
    return deleteEntry(firstEntryInMap(), table, where, values);
}

bool DatabaseManager::deleteEntry(int key, const std::string& table, const std::string& where,
                                  const DatabaseValues& values)
{
    return queryDatabase(key, constructDeleteQuery(table, where), values);
}

bool DatabaseManager::clearTable(int key, const std::string& table)
{
    return queryDatabase(key, constructDeleteQuery(table, ""));
}

bool DatabaseManager::incrementValue(const std::string& table, const std::string& column,
                                     const std::string& where)
{
    return incrementValue(firstEntryInMap(), table, column, where, {});
}

bool DatabaseManager::incrementValue(int key, const std::string& table, const std::string& column,
                                     const std::string& where)
{
    return incrementValue(key, table, column, where, {});
}

bool DatabaseManager::incrementValue(const std::string& table, const std::string& column,
                                     const std::string& where, const DatabaseValues& values)
{
    return incrementValue(firstEntryInMap(), table, column, where, values);
}

bool DatabaseManager::incrementValue(int key, const std::string& table, const std::string& column,
                                     const std::string& where, const DatabaseValues& values)
{
    // One statement for every matching row, so no row gets another row's value.
    int changes = 0;
    const std::string sql = constructUpdateQuery(table, column + " = " + column + " + 1", where);
    return _execute(key, sql, values, &changes) && changes > 0;
}

int DatabaseManager::numResults(const std::string& columns, const std::string& table,
                                const std::string& where)
{
    return numResults(firstEntryInMap(), columns, table, where, {});
}

int DatabaseManager::numResults(int key, const std::string& columns, const std::string& table,
                                const std::string& where)
{
    return numResults(key, columns, table, where, {});
}

int DatabaseManager::numResults(const std::string& columns, const std::string& table,
                                const std::string& where, const DatabaseValues& values)
{
    return numResults(firstEntryInMap(), columns, table, where, values);
}

int DatabaseManager::numResults(int key, const std::string& columns, const std::string& table,
                                const std::string& where, const DatabaseValues& values)
{
    DatabaseIterator rows(key, columns, table, where, "", values);
    int count = 0;
    while (rows.next())
        ++count;
    return count;
}

namespace {

// Sums in 64 bits and limits the result to the int range instead of wrapping.
int sumFirstColumn(sqlite3_stmt* statement)
{
    if (!statement)
        return 0;
    int64_t sum = 0;
    bool overflowed = false;
    int step = SQLITE_ROW;
    while (!overflowed && (step = sqlite3_step(statement)) == SQLITE_ROW) {
        const int64_t value = sqlite3_column_int64(statement, 0);
        if (__builtin_add_overflow(sum, value, &sum)) {
            sum = value > 0 ? INT64_MAX : INT64_MIN;
            overflowed = true;
        }
    }
    // A busy or failed step would otherwise pass off a partial sum unnoticed.
    if (!overflowed && step != SQLITE_DONE)
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "sumColAsInt: stopped early: %s\n",
                       sqlite3_errstr(step));
    sqlite3_finalize(statement);
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

} // namespace

int DatabaseManager::sumColAsInt(const std::string& columns, const std::string& table,
                                 const std::string& where)
{
    return sumColAsInt(firstEntryInMap(), columns, table, where, {});
}

int DatabaseManager::sumColAsInt(int key, const std::string& columns, const std::string& table,
                                 const std::string& where)
{
    return sumColAsInt(key, columns, table, where, {});
}

int DatabaseManager::sumColAsInt(const std::string& columns, const std::string& table,
                                 const std::string& where, const DatabaseValues& values)
{
    return sumColAsInt(firstEntryInMap(), columns, table, where, values);
}

int DatabaseManager::sumColAsInt(int key, const std::string& columns, const std::string& table,
                                 const std::string& where, const DatabaseValues& values)
{
    return sumFirstColumn(_prepare(key, constructQuery(columns, table, where, ""), values));
}

int DatabaseManager::sumColAsInt(int key, const std::string& sql)
{
    return sumColAsInt(key, sql, {});
}

int DatabaseManager::sumColAsInt(int key, const std::string& sql, const DatabaseValues& values)
{
    return sumFirstColumn(_prepare(key, sql, values));
}

void DatabaseManager::runSQL(const std::string& path, SharedPtr<Callback> completion,
                             SharedPtr<Callback> error)
{
    runSQL(firstEntryInMap(), path, completion, error);
}

void DatabaseManager::runSQL(int key, const std::string& path, SharedPtr<Callback> completion,
                             SharedPtr<Callback> error)
{
    runSQL(key, path, completion, error, nullptr);
}

void DatabaseManager::runSQL(int key, const std::string& path, SharedPtr<Callback> completion,
                             SharedPtr<Callback> error, std::shared_ptr<ScriptGrowth> growth)
{
    auto pending = mSqlScriptCallbacks.find(path);
    const bool readPending = pending != mSqlScriptCallbacks.end();
    if (readPending && pending->second.get() == completion.get())
        return;
    mSqlScriptCallbacks.emplace(path, completion);
    mSqlScriptErrorCallbacks.emplace(path, error);
    if (readPending)
        return;
    if (growth)
        mSqlScriptGrowth[path] = std::move(growth);
    // The requested path travels with the read, so a script found under a
    // platform-tagged name still reaches the requests made for it.
    PropertyList userData;
    userData.setValueForKey(kKeyProperty, Property(key));
    userData.setValueForKey(kScriptProperty, Property(path));
    FileManager::getInstancePtr()->readFile(path, SharedPtr<Callback>(new Callback(&DatabaseManager::_readSQL)),
                                            userData, FileManager::PP_PLATFORM_TAGS_FIRST);
}

void DatabaseManager::_readSQL(void* data)
{
    const auto* result = static_cast<const FileManager::ReadFileCallbackParameters*>(data);
    const std::unique_ptr<char[]> buffer(result->buffer);

    int key = -1;
    std::string requested = result->path;
    if (result->userData) {
        if (const Property* value = result->userData->getValueForKey(kKeyProperty))
            key = value->asInt();
        if (const Property* value = result->userData->getValueForKey(kScriptProperty))
            requested = value->asString();
    }
    // Taken out before anything runs: a callback that asks for the same
    // script again starts a new request instead of joining this finished one.
    const std::vector<SharedPtr<Callback>> completions = takeCallbacks(mSqlScriptCallbacks, requested);
    const std::vector<SharedPtr<Callback>> errors = takeCallbacks(mSqlScriptErrorCallbacks, requested);
    // A script of no set grows from its own start.
    std::shared_ptr<ScriptGrowth> growth = std::make_shared<ScriptGrowth>();
    const auto set = mSqlScriptGrowth.find(requested);
    if (set != mSqlScriptGrowth.end()) {
        growth = set->second;
        mSqlScriptGrowth.erase(set);
    }

    SQLScriptCompletedParameters completed{result->path, result->fullPath, 0};
    sqlite3* db = getDatabase(key);
    if (!buffer || !db) {
        const char* reason = !buffer ? "SQL script not found" : "no database open";
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s for script %s (key %d)\n", reason, requested.c_str(),
                       key);
        int ignored = 0;
        reportScriptError(errors, SQLITE_CANTOPEN, "", reason, ignored);
        // A script that never ran is never a success, whatever a callback marked.
        completed.failedStatements = 1;
    } else {
        const auto guard = mScriptGuards.find(key);
        completed.failedStatements = runScript(db, requested, std::string(buffer.get(), result->length), errors,
                                               guard == mScriptGuards.end() ? nullptr : guard->second.get(), *growth);
    }
    for (const SharedPtr<Callback>& callback : completions) {
        if (callback)
            callback->invoke(&completed);
    }
}

std::string DatabaseManager::constructQuery(const std::string& columns, const std::string& table,
                                            const std::string& where, const std::string& orderBy)
{
    std::string sql = "SELECT " + columns + " FROM " + table;
    if (!where.empty())
        sql += " WHERE " + where;
    if (!orderBy.empty())
        sql += " ORDER BY " + orderBy;
    return sql;
}

std::string DatabaseManager::constructInsertQuery(const std::string& table, const std::string& columns,
                                                  const std::string& values)
{
    std::string sql = "INSERT INTO " + table;
    if (!columns.empty())
        sql += " (" + columns + ")";
    return sql + " VALUES (" + values + ")";
}

std::string DatabaseManager::constructUpdateQuery(const std::string& table, const std::string& assignments,
                                                  const std::string& where)
{
    std::string sql = "UPDATE " + table + " SET " + assignments;
    if (!where.empty())
        sql += " WHERE " + where;
    return sql;
}

std::string DatabaseManager::constructDeleteQuery(const std::string& table, const std::string& where)
{
    std::string sql = "DELETE FROM " + table;
    if (!where.empty())
        sql += " WHERE " + where;
    return sql;
}

void DatabaseManager::reset()
{
    while (!databaseMap.empty())
        closeDatabase(databaseMap.begin()->first);
    mSqlScriptCallbacks.clear();
    mSqlScriptErrorCallbacks.clear();
    mScriptGuards.clear();
    mSqlScriptGrowth.clear();
}

void DatabaseManager::setScriptGuard(int key, std::shared_ptr<ScriptGuard> guard)
{
    if (guard)
        mScriptGuards[key] = std::move(guard);
    else
        mScriptGuards.erase(key);
}

} // namespace Torvane
