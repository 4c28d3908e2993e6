#pragma once

#include "Containers/SharedPtr.h"
#include "Database/DatabaseValue.h"
#include "Database/ScriptGuard.h"
#include "Utilities/Callback.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Torvane {

// The open SQLite connections under integer keys and the statement-level
// operations on them. The key-less forms use the lowest open key.
//
// The clause-building forms paste the caller's fragments into the statement
// as they are: use them only with constants of our own source. The bound forms
// take fragments with "?" placeholders and a list of values bound in order
// (the set clause's placeholders first, then the where clause's).
class DatabaseManager {
public:
    struct SQLScriptErrorParameters {
        int sqliteResult;
        std::string statement;
        std::string errorMessage;
        // An error callback sets these; the runner reads them after all have run.
        bool continueScript;
        bool errorHandled;
    };

    struct SQLScriptCompletedParameters {
        std::string scriptPath;
        std::string fullPath;
        // Failures that no error callback marked as handled.
        int failedStatements;
    };

    // How far a set of scripts (one download's, on one database) has grown
    // the database, from its size before the first of them ran: the growth
    // limit holds for the set, not for each script in it.
    struct ScriptGrowth {
        // -1 until the first script of the set runs.
        int64_t startPages = -1;
        int64_t startJournalBytes = 0;
    };

    static std::map<int, sqlite3*> databaseMap;
    static std::multimap<std::string, SharedPtr<Callback>> mSqlScriptCallbacks;
    static std::multimap<std::string, SharedPtr<Callback>> mSqlScriptErrorCallbacks;
    static std::map<int, std::shared_ptr<ScriptGuard>> mScriptGuards;
    // The set a pending script request belongs to, by script path.
    static std::map<std::string, std::shared_ptr<ScriptGrowth>> mSqlScriptGrowth;

    // Opens an existing file read-write (a missing file is not created). A
    // connection already under the key is closed first. False (logged, no
    // connection kept) when the file is not a readable database, cannot be
    // written, is no regular file or a link leaving its folder, or the WAL
    // journal cannot be set.
    static bool openDatabase(const std::string& path);
    static bool openDatabase(const std::string& path, int key);
    // Opens an existing file for reading only, leaving its journal mode and
    // its bytes as they are (a shipped file stays byte-identical).
    static bool openDatabaseReadOnly(const std::string& path, int key);
    static void closeDatabase();
    static void closeDatabase(int key);
    // Lowest open key, -1 when none is open.
    static int firstEntryInMap();
    // The connection under the key, or null.
    static sqlite3* getDatabase(int key);

    // How long a statement waits while another connection holds the lock.
    // A connection opens with the start-up wait; once the game plays, a wait
    // longer than a frame's share would stall the frame loop.
    static constexpr int kStartBusyMilliseconds = 2000;
    static constexpr int kFrameBusyMilliseconds = 4;
    static void setBusyTimeout(int key, int milliseconds);

    // Runs one statement that yields no row.
    static bool queryDatabase(int key, const std::string& sql);
    static bool queryDatabase(int key, const std::string& sql, const DatabaseValues& values);

    static bool insertEntry(const std::string& table, const std::string& columns,
                            const std::string& values);
    static bool insertEntry(int key, const std::string& table, const std::string& columns,
                            const std::string& values);
    // One "?" per value; columns may be empty to fill every column in order.
    static bool insertBoundEntry(const std::string& table, const std::string& columns,
                                 const DatabaseValues& values);
    static bool insertBoundEntry(int key, const std::string& table, const std::string& columns,
                                 const DatabaseValues& values);

    static bool updateEntry(const std::string& table, const std::string& assignments,
                            const std::string& where);
    static bool updateEntry(int key, const std::string& table, const std::string& assignments,
                            const std::string& where);
    static bool updateEntry(const std::string& table, const std::string& assignments,
                            const std::string& where, const DatabaseValues& values);
    static bool updateEntry(int key, const std::string& table, const std::string& assignments,
                            const std::string& where, const DatabaseValues& values);

    static bool deleteEntry(const std::string& table, const std::string& where);
    static bool deleteEntry(int key, const std::string& table, const std::string& where);
    static bool deleteEntry(const std::string& table, const std::string& where,
                            const DatabaseValues& values);
    static bool deleteEntry(int key, const std::string& table, const std::string& where,
                            const DatabaseValues& values);

    static bool clearTable(int key, const std::string& table);

    // Adds 1 to the column in every matching row; false when no row matches.
    static bool incrementValue(const std::string& table, const std::string& column,
                               const std::string& where);
    static bool incrementValue(int key, const std::string& table, const std::string& column,
                               const std::string& where);
    static bool incrementValue(const std::string& table, const std::string& column,
                               const std::string& where, const DatabaseValues& values);
    static bool incrementValue(int key, const std::string& table, const std::string& column,
                               const std::string& where, const DatabaseValues& values);

    static int numResults(const std::string& columns, const std::string& table,
                          const std::string& where);
    static int numResults(int key, const std::string& columns, const std::string& table,
                          const std::string& where);
    static int numResults(const std::string& columns, const std::string& table,
                          const std::string& where, const DatabaseValues& values);
    static int numResults(int key, const std::string& columns, const std::string& table,
                          const std::string& where, const DatabaseValues& values);

    // Sum of the first result column over all rows, limited to the int range.
    static int sumColAsInt(const std::string& columns, const std::string& table,
                           const std::string& where);
    static int sumColAsInt(int key, const std::string& columns, const std::string& table,
                           const std::string& where);
    static int sumColAsInt(const std::string& columns, const std::string& table,
                           const std::string& where, const DatabaseValues& values);
    static int sumColAsInt(int key, const std::string& columns, const std::string& table,
                           const std::string& where, const DatabaseValues& values);
    static int sumColAsInt(int key, const std::string& sql);
    static int sumColAsInt(int key, const std::string& sql, const DatabaseValues& values);

    // Reads the script through the file manager and runs it statement by
    // statement. Every request gets its completion callback exactly once. A
    // script that leaves its own transaction open is rolled back and fails.
    //
    // Scripts arrive with downloaded content, so each runs inside a savepoint
    // of its own, within a budget of virtual-machine steps and a limit on how
    // far it may grow the file; its BEGIN, COMMIT and ROLLBACK act on a
    // savepoint inside that one. A script that runs past either bound, that
    // the key's guard finds fault with afterwards, or that stops at a failure
    // no error callback let it go on past is rolled back whole and fails; the
    // reason is logged, and the error callbacks (unless told of the script's
    // failures already) get SQLite's result behind it: SQLITE_FULL (a full
    // disk), a lock, an I/O error..., SQLITE_INTERRUPT past the budget, or
    // SQLITE_ABORT when the growth limit (met by a statement while the disk
    // had room, or found at the end) or the guard refused the script. The
    // guard's looks count against the script's budget.
    // Until the whole is accepted the connection commits nothing, and once
    // SQLite ends the transaction on its own (a full disk, an interrupt, a
    // statement's ON CONFLICT ROLLBACK, ...) the run stops there and the
    // script fails. When SQLite ended a transaction the caller had begun, the
    // caller finds a new, empty one open in its place.
    //
    // A failure an error callback lets the script go on past is counted, and
    // the statements around it are kept. A caller that wants the script whole
    // or not at all runs it inside a transaction of its own and rolls that
    // back when failedStatements is not 0: then every failed script leaves
    // the file as it was.
    static void runSQL(const std::string& path, SharedPtr<Callback> completion,
                       SharedPtr<Callback> error);
    static void runSQL(int key, const std::string& path, SharedPtr<Callback> completion,
                       SharedPtr<Callback> error);
    // The same as one of a set of scripts: together they may grow the file
    // and its journal by kScriptGrowthBytes; the script that would cross it is
    // rolled back.
    static void runSQL(int key, const std::string& path, SharedPtr<Callback> completion,
                       SharedPtr<Callback> error, std::shared_ptr<ScriptGrowth> growth);

    // Virtual-machine steps one script may take, all statements together and
    // every step of each (short statements too): about a second of the main
    // thread on a slow machine, and room for a hundred thousand plain inserts.
    static constexpr int64_t kScriptStepBudget = 10000000;
    // Bytes one script, or one set of scripts, may add to the database file
    // and its journal.
    static constexpr int64_t kScriptGrowthBytes = 8 * 1024 * 1024;
    // The longest text or blob a script may make.
    static constexpr int kScriptValueBytes = 1024 * 1024;

    // The guard asked around every script run on the key; null removes it.
    static void setScriptGuard(int key, std::shared_ptr<ScriptGuard> guard);

    static std::string constructQuery(const std::string& columns, const std::string& table,
                                      const std::string& where, const std::string& orderBy);
    static std::string constructInsertQuery(const std::string& table, const std::string& columns,
                                            const std::string& values);
    static std::string constructUpdateQuery(const std::string& table,
                                            const std::string& assignments,
                                            const std::string& where);
    static std::string constructDeleteQuery(const std::string& table, const std::string& where);

    // Closes every connection and forgets pending scripts and guards (tests only).
    static void reset();

private:
    friend class DatabaseIterator;

    // Prepares and binds; null (and logged) on failure, null quietly when the
    // key is not open.
    static sqlite3_stmt* _prepare(int key, const std::string& sql,
                                         const DatabaseValues& values);
    // Runs one statement that must yield no row; rows changed through changes.
    static bool _execute(int key, const std::string& sql, const DatabaseValues& values,
                         int* changes);
    // Logs a failure of the connection once until its cause changes or a
    // write lands.
    static void _tellError(sqlite3* db, const std::string& message);
    static void _readSQL(void* data);
};

} // namespace Torvane
