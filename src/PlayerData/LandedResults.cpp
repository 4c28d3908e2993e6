/*
 * Keeps the tokens of landed results in one SQLite table and checks that table before relying on
 * it. prepare comes first: examine gathers what stands under the table's name, then foreignIn and
 * a count of ill-formed rows decide whether it is the game's. If it is not, _setAside clears the
 * name, makes a new table and carries the well-formed tokens over. After that landed looks a token
 * up, mark adds one, and forget drops the table again. No method here opens a transaction, so
 * grouping the writes is up to the caller.
 */
#include "PlayerData/LandedResults.h"

#include "PlayerData/ResultJournal.h"

#include "Database/SQLIdentifier.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <vector>

using Torvane::Logger;
using Torvane::quotedIdentifier;

namespace Rururuvo {

// The name is joined into SQL without quotes, so it must stay a plain identifier. The definition
// and the index name below repeat it and have to change with it.
const char* const LandedResults::kTable = "KeptResultsLanded";
// SQLite stores a CREATE TABLE without IF NOT EXISTS and the schema prefix, so what prepare and
// _setAside run is kept as exactly this text. foreignIn compares it character by character: one
// space changed in only one place would make the game's own table look foreign.
const char* const LandedResults::kDefinition = "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY)";

namespace {

const char* const kChannel = "QLH";
// SQLite makes this index itself for the TEXT primary key and keeps no SQL for it, so foreignIn
// lets it pass only while its SQL is null.
const char* const kOwnIndex = "sqlite_autoindex_KeptResultsLanded_1";

struct Object {
    std::string schema;
    std::string type;
    std::string name;
    std::string table;
    std::string sql;
    // Tells a null SQL from an empty one; the query turns both into empty text, so `sql` alone
    // cannot.
    bool hasSql = false;
};

// The statement run to its end with text parameters; each row's columns as
// text. False with the connection's error when it failed.
bool run(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters,
         std::vector<std::vector<std::string>>* rows = nullptr)
{
    // Stays null when the statement does not compile. Finalizing null does nothing, so success and
    // failure share one exit.
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    for (size_t i = 0; result == SQLITE_OK && i < parameters.size(); ++i)
        result = sqlite3_bind_text(statement, static_cast<int>(i) + 1, parameters[i].c_str(),
                                   static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
    // A row sets the result back to SQLITE_OK to step on, so the loop ends at SQLITE_DONE or at an
    // error. A failed prepare or bind does not enter it.
    while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        if (rows)
            rows->push_back(std::move(row));
        result = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

// Everything under the table's name, or on it, in either schema.
bool objectsOf(sqlite3* db, std::vector<Object>& objects)
{
    objects.clear();
    for (const char* schema : {"main", "temp"}) {
        // Names are matched without regard to case because SQLite resolves them that way. A table
        // stored as keptresultslanded is found here, then fails the exact comparison in foreignIn
        // and counts as foreign.
        const std::string sql = std::string("SELECT type, name, tbl_name, sql IS NOT NULL, ifnull(sql, '') FROM ") +
                                schema +
                                ".sqlite_master WHERE (type IN ('table', 'view', 'index') AND name = ?1 COLLATE "
                                "NOCASE) OR (type IN ('index', 'trigger') AND tbl_name = ?1 COLLATE NOCASE)";
        std::vector<std::vector<std::string>> rows;
        if (!run(db, sql, {LandedResults::kTable}, &rows))
            return false;
        for (const auto& row : rows)
            objects.push_back({schema, row[0], row[1], row[2], row[4], row[3] == "1"});
    }
    return true;
}

// Why the objects are not the game's table alone; empty when they are.
std::string foreignIn(const std::vector<Object>& objects)
{
    for (const Object& object : objects) {
        // An unqualified name reaches the temp schema before main, and a temporary trigger can sit
        // on a main table, so nothing temporary is accepted, whatever its definition.
        if (object.schema == "temp")
            return "there is the temporary " + object.type + " " + object.name;
        if (object.type == "table" && object.name == LandedResults::kTable) {
            if (!object.hasSql || object.sql != LandedResults::kDefinition)
                return "it is defined as " + object.sql;
            continue;
        }
        if (object.type == "index" && object.name == kOwnIndex && !object.hasSql)
            continue;
        return "there is the " + object.type + " " + object.name +
               (object.table == object.name ? "" : " on " + object.table);
    }
    return "";
}

// Text of a well-formed token, as the journal makes them.
std::string wellFormed(const std::string& column)
{
    // The column can hold blobs and nulls in spite of its TEXT type. For a null, typeof gives
    // 'null', which makes the whole condition false rather than null, so the NOT in examine counts
    // that row too.
    return "typeof(" + column + ") = 'text' AND length(" + column + ") = " +
           std::to_string(ResultJournal::kTokenLength) + " AND " + column + " NOT GLOB '*[^0-9a-f]*'";
}

// False when it could not be read; `foreign` says why the table is not the
// game's, empty when it is or there is none.
bool examine(sqlite3* db, std::vector<Object>& objects, std::string& foreign)
{
    if (!objectsOf(db, objects))
        return false;
    foreign = foreignIn(objects);
    if (!foreign.empty() || objects.empty())
        return true;
    // Rows are counted only once the definition has matched: under another definition the Token
    // column might not exist, and the query would fail instead of giving a reason.
    std::vector<std::vector<std::string>> rows;
    if (!run(db,
             std::string("SELECT count(*) FROM main.") + LandedResults::kTable + " WHERE NOT (" + wellFormed("Token") +
                 ")",
             {}, &rows))
        return false;
    if (!rows.empty() && rows[0][0] != "0")
        foreign = "it holds " + rows[0][0] + " rows the game did not write";
    return true;
}

bool exec(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A name no object of the main schema has.
bool freeName(sqlite3* db, std::string& name)
{
    // Tries KeptResultsLanded_set_aside, then the same with _2, _3 and so on until one is free.
    // Objects of every type are asked for, since a rename fails on the name of an index as well as
    // on that of a table.
    for (int n = 1;; ++n) {
        name = std::string(LandedResults::kTable) + "_set_aside" + (n == 1 ? "" : "_" + std::to_string(n));
        std::vector<std::vector<std::string>> rows;
        if (!run(db, "SELECT 1 FROM main.sqlite_master WHERE name = ?1 COLLATE NOCASE", {name}, &rows))
            return false;
        if (rows.empty())
            return true;
    }
}

} // namespace

bool LandedResults::prepare(sqlite3* db)
{
    std::vector<Object> objects;
    std::string foreign;
    if (!examine(db, objects, foreign))
        return false;
    if (!foreign.empty() && !_setAside(db, foreign))
        return false;
    // Does nothing when _setAside has already made the new table. It is needed when there was no
    // table at all, or when only a view or another table's index held the name.
    return exec(db, std::string("CREATE TABLE IF NOT EXISTS main.") + kTable + " (Token TEXT PRIMARY KEY)");
}

// Needs prepare to have run: a missing table is a failed read here, not a token that has not
// landed. On failure the output is left as it was.
bool LandedResults::landed(sqlite3* db, const std::string& token, bool& landed)
{
    std::vector<std::vector<std::string>> rows;
    if (!run(db, std::string("SELECT count(*) FROM main.") + kTable + " WHERE Token = ?", {token}, &rows) ||
        rows.empty())
        return false;
    landed = rows[0][0] != "0";
    return true;
}

// A token that is already there breaks the primary key and gives false, so landed has to be asked
// first.
bool LandedResults::mark(sqlite3* db, const std::string& token)
{
    return run(db, std::string("INSERT INTO main.") + kTable + " (Token) VALUES (?)", {token});
}

void LandedResults::forget(sqlite3* db)
{
    std::vector<Object> objects;
    std::string foreign;
    // One that is not the game's is set aside when next needed, not dropped.
    if (examine(db, objects, foreign) && foreign.empty() && !objects.empty())
        exec(db, std::string("DROP TABLE main.") + kTable);
}

bool LandedResults::_setAside(sqlite3* db, const std::string& reason)
{
    // Read afresh, since prepare hands over only the reason. That is the first mismatch found, and
    // it serves the log alone.
    std::vector<Object> objects;
    std::string foreign;
    if (!examine(db, objects, foreign))
        return false;
    std::string table;
    std::string done;
    for (const Object& object : objects) {
        // Temporary objects, views and indexes of other tables hold none of
        // the player's data: they go. Triggers and indexes on the table move
        // with it.
        const bool onTheTable = sqlite3_stricmp(object.table.c_str(), kTable) == 0;
        // The table is renamed after the loop, not dropped, so its rows stay in the database under
        // the new name.
        if (object.schema == "main" && object.type == "table") {
            table = object.name;
        } else if (object.schema == "temp" || object.type == "view" || (object.type == "index" && !onTheTable)) {
            // Only a temporary table gets here as a table. The other types are spelled in
            // sqlite_master just as DROP wants them.
            const std::string drop = "DROP " + (object.type == "table" ? std::string("TABLE") : object.type) + " " +
                                     object.schema + "." + quotedIdentifier(object.name);
            if (!exec(db, drop))
                return false;
            done += (done.empty() ? "" : ", ") + ("dropped the " + object.type + " " + object.name);
        }
    }
    std::string aside;
    if (!table.empty()) {
        // Stays empty when the old table has no Token column. The copy is then skipped, as its
        // SELECT would fail and the whole repair with it. An old table without the primary key may
        // hold a token twice; OR IGNORE keeps one.
        std::vector<std::vector<std::string>> columns;
        // The rename has to free the name before the new table can be made. SQLite renames the
        // automatic index along with its table, so the new table's index gets the name in
        // kOwnIndex again.
        if (!freeName(db, aside) ||
            !exec(db, "ALTER TABLE main." + quotedIdentifier(table) + " RENAME TO " + quotedIdentifier(aside)) ||
            !exec(db, std::string("CREATE TABLE main.") + kTable + " (Token TEXT PRIMARY KEY)") ||
            !run(db, "SELECT 1 FROM pragma_table_info(?1, 'main') WHERE name = 'Token'", {aside}, &columns))
            return false;
        // Tokens the game wrote into it before it was found out still tell
        // which results landed; one it did not write names none.
        if (!columns.empty() &&
            !exec(db, std::string("INSERT OR IGNORE INTO main.") + kTable + " (Token) SELECT Token FROM main." +
                          quotedIdentifier(aside) + " WHERE " + wellFormed("Token")))
            return false;
        done += (done.empty() ? "" : ", ") + ("set the table aside as " + aside);
    }
    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                   "The player database's %s is not the table the game keeps landed results in (%s): %s\n", kTable,
                   reason.c_str(), done.c_str());
    return true;
}

} // namespace Rururuvo
