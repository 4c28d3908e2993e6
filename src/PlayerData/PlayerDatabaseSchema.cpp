/*
 * Reads the tables and columns of a seed database file and puts back into an open copy what it
 * lacks against them. repair() gets the seed's tables from readSeed() or from its caller, compares
 * them with what tablesOf() and foreignObjects() find in the copy, and then makes whole tables
 * again, adds columns and drops triggers and views, in that order. All of this runs inside one
 * savepoint, so the copy gets the whole repair or none of it. The seed is opened read-only for
 * each use and closed again before the call returns.
 */
#include "PlayerData/PlayerDatabaseSchema.h"

#include "PlayerData/LandedResults.h"
#include "PlayerData/LandedRewards.h"

#include "Database/SQLIdentifier.h"
#include "Database/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <cctype>

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";

using Torvane::quotedIdentifier;

// NULL comes back as an empty string, so callers cannot tell the two apart. addColumn() relies on
// this to see that a column has no default: a default of '' is reported as its SQL text, the two
// quote characters, and so is not empty.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    // SQLite owns the text only until the next step or finalize of the statement, so it is copied
    // into the returned string here.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Each row's text columns, for a statement without parameters.
std::vector<std::vector<std::string>> rowsOf(sqlite3* db, const std::string& sql, int columns)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < columns; ++i)
                row.push_back(columnText(statement, i));
            rows.push_back(std::move(row));
        }
    }
    // Finalizing a null statement does nothing, so this also covers a failed prepare.
    sqlite3_finalize(statement);
    return rows;
}

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table)
{
    std::vector<std::string> names;
    for (const auto& row : rowsOf(db, "PRAGMA table_info(" + quotedIdentifier(table) + ")", 2))
        names.push_back(row[1]);
    return names;
}

// Runs one or more statements separated by semicolons, stopping at the first that fails. `error`
// is written only on failure; on success it keeps what it held.
bool exec(sqlite3* db, const std::string& sql, std::string& error)
{
    char* message = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // SQLite may fail without allocating a message; the general text for the result code then
    // stands in.
    if (result != SQLITE_OK)
        error = message ? message : sqlite3_errstr(result);
    sqlite3_free(message);
    return result == SQLITE_OK;
}

// The seed's rows of one table into the copy's new empty table of the same
// definition; the number copied, -1 on failure.
int copyRows(sqlite3* seed, sqlite3* user, const PlayerDatabaseSchema::Table& table, std::string& error)
{
    // One placeholder for each column, because the INSERT names no columns and must supply them
    // all: three columns give "?, ?, ?".
    std::string placeholders;
    for (size_t i = 0; i < table.columns.size(); ++i)
        placeholders += i ? ", ?" : "?";
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    int copied = 0;
    if (sqlite3_prepare_v2(seed, ("SELECT * FROM " + quotedIdentifier(table.name)).c_str(), -1, &read, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(user, ("INSERT INTO " + quotedIdentifier(table.name) + " VALUES (" + placeholders + ")").c_str(), -1,
                           &write, nullptr) != SQLITE_OK) {
        // The seed's statement is prepared first, so a non-null `read` means that it succeeded and
        // the copy's connection holds the reason.
        error = sqlite3_errmsg(read ? user : seed);
        copied = -1;
    }
    // A failed prepare has set `copied` to -1, which keeps the loop from ever stepping; a failed
    // insert ends it the same way.
    while (copied >= 0 && sqlite3_step(read) == SQLITE_ROW) {
        // Columns count from 0 and parameters from 1. Binding the value itself keeps its SQLite
        // type, so blobs and numbers do not pass through text.
        for (int i = 0; i < sqlite3_column_count(read); ++i)
            sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
        if (sqlite3_step(write) != SQLITE_DONE) {
            error = sqlite3_errmsg(user);
            copied = -1;
        } else {
            ++copied;
        }
        // The statement must be reset before its parameters can be bound again for the next row.
        sqlite3_reset(write);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    return copied;
}

// The caller closes the returned connection; null means that the failure is already logged.
sqlite3* openSeed(const std::string& seedPath)
{
    sqlite3* seed = nullptr;
    if (sqlite3_open_v2(seedPath.c_str(), &seed, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Seed player database %s: %s\n",
                                seedPath.c_str(), seed ? sqlite3_errmsg(seed) : "out of memory");
        // SQLite usually hands out a connection even when opening fails, to carry the error, and
        // it has to be closed too.
        sqlite3_close(seed);
        return nullptr;
    }
    return seed;
}

// Makes the table from the seed's own CREATE statement, then its indexes, then its rows. The first
// failing step skips the rest; what was made until then is left for repair() to roll back.
bool restoreTable(sqlite3* seed, sqlite3* user, const PlayerDatabaseSchema::Table& table)
{
    std::string error;
    bool made = exec(user, table.createSql, error);
    // Indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY have no SQL text; they
    // already came with the CREATE TABLE and are passed over.
    for (const auto& index : rowsOf(seed,
                                    "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                                    "tbl_name = " + quotedIdentifier(table.name),
                                    1))
        made = made && exec(user, index[0], error);
    const int rows = made ? copyRows(seed, user, table, error) : -1;
    // Zero is a success: the seed's table may itself be empty.
    if (rows < 0) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "Player database: the missing table %s could not be made again: %s\n",
                                table.name.c_str(), error.c_str());
        return false;
    }
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                            "Player database: the table %s was missing; made again with the seed's %d rows\n",
                            table.name.c_str(), rows);
    return true;
}

std::string lowered(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The seed's columns that a table of the copy lacks (SQLite's names ignore case).
std::vector<std::string> missingColumns(const PlayerDatabaseSchema::Table& table, const std::set<std::string>& present)
{
    // With both sides lowered, a column "coins" in the copy satisfies the seed's "Coins". The
    // result keeps the seed's spelling and order.
    std::set<std::string> have;
    for (const std::string& column : present)
        have.insert(lowered(column));
    std::vector<std::string> missing;
    for (const std::string& column : table.columns)
        if (!have.count(lowered(column)))
            missing.push_back(column);
    return missing;
}

// Adds one column as the seed declares it: its type, and its default, which
// the rows already there take. A NOT NULL without a default cannot be added to
// a table with rows and is left out; the game writes every column it needs.
bool addColumn(sqlite3* seed, sqlite3* user, const std::string& table, const std::string& column)
{
    // Stays as the reason when no row below matches; a failed exec() replaces it.
    std::string error = "the seed has no such column";
    for (const auto& row : rowsOf(seed, "PRAGMA table_info(" + quotedIdentifier(table) + ")", 5)) {
        if (row[1] != column)
            continue;
        const std::string& type = row[2];
        const std::string& fallback = row[4];
        // Built from the seed's declaration: type INTEGER, default 0 and notnull 1 put "INTEGER
        // DEFAULT 0 NOT NULL" after the name. With notnull 1 but no default, only the type follows
        // and the column accepts NULL.
        std::string sql = "ALTER TABLE " + quotedIdentifier(table) + " ADD COLUMN " + quotedIdentifier(column);
        if (!type.empty())
            sql += " " + type;
        if (!fallback.empty())
            sql += " DEFAULT " + fallback + (row[3] == "1" ? " NOT NULL" : "");
        if (exec(user, sql, error)) {
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                    "Player database: the column %s.%s was missing; added as the seed has it\n",
                                    table.c_str(), column.c_str());
            return true;
        }
        break;
    }
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                            "Player database: the missing column %s.%s could not be added: %s\n", table.c_str(),
                            column.c_str(), error.c_str());
    return false;
}

} // namespace

const std::vector<std::string>& PlayerDatabaseSchema::ownTables()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> tables = {LandedResults::kTable, LandedRewards::kTable};
    return tables;
}

std::vector<PlayerDatabaseSchema::Table> PlayerDatabaseSchema::readSeed(const std::string& seedPath)
{
    std::vector<Table> tables;
    sqlite3* seed = openSeed(seedPath);
    if (!seed)
        return tables;
    // An underscore matches any character in LIKE, so it is escaped to pass over just SQLite's
    // internal tables, such as sqlite_sequence.
    for (const auto& row : rowsOf(seed,
                                  "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                  "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                                  2))
        tables.push_back({row[0], row[1], columnsOf(seed, row[0])});
    sqlite3_close(seed);
    if (tables.empty())
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Seed player database %s holds no table\n",
                                seedPath.c_str());
    return tables;
}

PlayerDatabaseSchema::Columns PlayerDatabaseSchema::tablesOf(sqlite3* db)
{
    Columns tables;
    for (const auto& row : rowsOf(db, "SELECT name FROM sqlite_master WHERE type = 'table'", 1)) {
        const std::vector<std::string> columns = columnsOf(db, row[0]);
        tables[row[0]] = std::set<std::string>(columns.begin(), columns.end());
    }
    return tables;
}

std::set<std::string> PlayerDatabaseSchema::foreignObjects(sqlite3* db, const std::vector<Table>& tables)
{
    std::set<std::string> gameTables;
    for (const Table& table : tables)
        gameTables.insert(table.name);
    std::set<std::string> objects;
    // A trigger counts only when its table is among `tables`; a view counts whatever it reads
    // from.
    for (const auto& row : rowsOf(db, "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('trigger', 'view')", 3)) {
        if (row[0] == "view")
            objects.insert("view " + row[1]);
        else if (gameTables.count(row[2]))
            objects.insert("trigger " + row[1] + " on " + row[2]);
    }
    return objects;
}

bool PlayerDatabaseSchema::repair(int key, const std::string& seedPath)
{
    return repair(key, readSeed(seedPath), seedPath);
}

bool PlayerDatabaseSchema::repair(int key, const std::vector<Table>& tables, const std::string& seedPath)
{
    sqlite3* user = Torvane::DatabaseManager::getDatabase(key);
    if (!user || tables.empty())
        return false;
    const Columns present = tablesOf(user);
    // Points into `tables`, which outlives this call's use of it.
    std::vector<const Table*> missing;
    // Table name and column name.
    std::vector<std::pair<std::string, std::string>> lacking;
    for (const Table& table : tables) {
        const auto found = present.find(table.name);
        if (found == present.end()) {
            missing.push_back(&table);
            continue;
        }
        for (const std::string& column : missingColumns(table, found->second))
            lacking.push_back({table.name, column});
    }
    // foreignObjects() gives descriptions only; dropping needs the bare type and name, so the rows
    // are read here as well and matched with the descriptions below.
    const std::vector<std::vector<std::string>> foreign =
        rowsOf(user, "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('trigger', 'view')", 3);
    const std::set<std::string> objects = foreignObjects(user, tables);
    // A copy that lacks nothing is left untouched, without even a savepoint.
    if (missing.empty() && lacking.empty() && objects.empty())
        return true;

    std::string error;
    bool repaired = exec(user, "SAVEPOINT player_database_repair", error);
    const bool seedNeeded = !missing.empty() || !lacking.empty();
    // Dropping triggers and views needs nothing from the seed, so it is opened only for tables or
    // columns.
    sqlite3* seed = repaired && seedNeeded ? openSeed(seedPath) : nullptr;
    repaired = repaired && (!seedNeeded || seed);
    // Once `repaired` is false, the && keeps each later step from running, here and in the loops
    // below.
    for (const Table* table : missing)
        repaired = repaired && restoreTable(seed, user, *table);
    for (const auto& [table, column] : lacking)
        repaired = repaired && addColumn(seed, user, table, column);
    sqlite3_close(seed);
    for (const auto& row : foreign) {
        const bool view = row[0] == "view";
        // The text built here must match that of foreignObjects() exactly, or the object is not
        // found and stays. Triggers on tables outside `tables` are passed over this way.
        if (!repaired || !objects.count(view ? "view " + row[1] : "trigger " + row[1] + " on " + row[2]))
            continue;
        repaired = exec(user, (view ? "DROP VIEW " : "DROP TRIGGER ") + quotedIdentifier(row[1]), error);
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "Player database: %s %s the game did not make %s\n", row[0].c_str(), row[1].c_str(),
                                repaired ? "dropped" : "could not be dropped");
    }
    std::string ignored;
    // Releasing the savepoint keeps the changes. If it fails, `repaired` turns false and the block
    // below undoes them.
    if (repaired)
        repaired = exec(user, "RELEASE player_database_repair", error);
    if (!repaired) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Player database: repair undone: %s\n",
                                error.c_str());
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so it must still be
        // released. The outcome goes to a separate string, since the result is false either way.
        exec(user, "ROLLBACK TO player_database_repair; RELEASE player_database_repair", ignored);
    }
    return repaired;
}

} // namespace Rururuvo
