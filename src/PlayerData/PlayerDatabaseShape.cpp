/*
 * Takes a snapshot of how a database is built and tells in words the first forbidden difference
 * between two of them. read() fills one with the definitions of the named tables, the triggers,
 * views and temporary objects, and the full content of the tables in ownTables(). changeIn(),
 * called on the earlier snapshot, then compares it with a later one, and uses a third as the model
 * for tables that the earlier one did not have. Existing columns, indexes and references must stay
 * as they were, while plain new columns and plain new indexes may be added.
 */
#include "PlayerData/PlayerDatabaseShape.h"

#include "PlayerData/PlayerDatabaseSchema.h"

#include "Database/PlainColumn.h"
#include "Database/SQLIdentifier.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace Rururuvo {

namespace {

using Row = std::vector<std::string>;

// Stands for SQL NULL among text values, so that it differs from an empty string and from the word
// NULL. The control character in front makes a clash with ordinary text unlikely.
const char* const kNull = "\x1eNULL";

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every row of the statement as text, NULL as kNull; false with SQLite's
// reason.
bool rowsOf(sqlite3* db, const char* sql, const std::vector<std::string>& parameters, std::vector<Row>& rows,
            std::string& error)
{
    // Callers use one vector for several queries, so the rows of the last one have to go.
    rows.clear();
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    // Parameters count from 1. SQLITE_TRANSIENT has SQLite take its own copy of each text.
    for (size_t i = 0; result == SQLITE_OK && i < parameters.size(); ++i)
        result = sqlite3_bind_text(statement, static_cast<int>(i) + 1, parameters[i].c_str(),
                                   static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
    // `result` carries the state of the whole run: each row sets it back to SQLITE_OK to go on,
    // and only SQLITE_DONE means that all rows were read. A failed prepare, bind or step leaves
    // another code and ends the loop.
    while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // The text is asked for before its length, because sqlite3_column_bytes then counts
            // the bytes of the converted text. Using the length also keeps text with a zero byte
            // whole.
            const unsigned char* text = sqlite3_column_text(statement, i);
            row.push_back(text ? std::string(reinterpret_cast<const char*>(text),
                                             static_cast<size_t>(sqlite3_column_bytes(statement, i)))
                               : kNull);
        }
        rows.push_back(std::move(row));
        result = SQLITE_OK;
    }
    if (result != SQLITE_DONE)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

// Ends each value with a separator byte and each row with a line break, so that values cannot run
// together: "a", "bc" and "ab", "c" give different texts. The result serves only to be compared.
std::string joined(const std::vector<Row>& rows)
{
    std::string text;
    for (const Row& row : rows) {
        for (const std::string& value : row)
            text += value + '\x1f';
        text += '\n';
    }
    return text;
}

// `listed` is a row of the index list in readTable(), and the positions used here follow the
// column order of that query.
bool readIndex(sqlite3* db, const Row& listed, PlayerDatabaseShape::Index& index, std::string& error)
{
    // name, unique, origin, partial
    index.name = listed[0];
    index.unique = listed[1] == "1";
    index.origin = listed[2];
    index.partial = listed[3] == "1";
    std::vector<Row> sql;
    std::vector<Row> columns;
    if (!rowsOf(db, "SELECT sql FROM main.sqlite_master WHERE type = 'index' AND name = ?1", {index.name}, sql,
                error) ||
        !rowsOf(db, "SELECT seqno, cid, name, \"desc\", coll, key FROM pragma_index_xinfo(?1, 'main') ORDER BY seqno",
                {index.name}, columns, error))
        return false;
    // index_xinfo also lists columns stored only to find the row, with key 0; they are passed
    // over. A key part that is an expression has a negative cid, which indexFault() looks for.
    for (const Row& column : columns)
        if (column[5] == "1")
            index.keyColumns.push_back(std::atoi(column[1].c_str()));
    // Joins all that was read about the index, so a change in its SQL, its flags, or the order,
    // direction or collation of its columns makes the description differ.
    index.description = joined(sql) + joined({listed}) + joined(columns);
    return true;
}

bool readTable(sqlite3* db, const Row& listed, PlayerDatabaseShape::Table& table, std::string& error)
{
    table.name = listed[0];
    table.sql = listed[1];
    std::vector<Row> rows;
    if (!rowsOf(db, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1, 'main') "
                    "ORDER BY cid",
                {table.name}, rows, error))
        return false;
    // table_xinfo reports hidden and generated columns too, which table_info leaves out. The rows
    // come in cid order, the order tableChange() compares by position. A column without a default
    // has kNull as its fallback.
    for (const Row& row : rows)
        table.columns.push_back({row[0], row[1], row[2] == "1", row[3] != kNull, row[3], std::atoi(row[4].c_str()),
                                 std::atoi(row[5].c_str())});
    if (!rowsOf(db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1, 'main')", {table.name}, rows,
                error))
        return false;
    for (const Row& row : rows) {
        PlayerDatabaseShape::Index index;
        if (!readIndex(db, row, index, error))
            return false;
        table.indexes[index.name] = std::move(index);
    }
    if (!rowsOf(db, "SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete, \"match\" FROM "
                    "pragma_foreign_key_list(?1, 'main') ORDER BY id, seq",
                {table.name}, rows, error))
        return false;
    // Foreign keys are compared only as a whole, so their joined text is enough; the ORDER BY
    // keeps equal sets equal.
    table.references = joined(rows);
    return true;
}

// Ignores case, as SQLite does for names. tableChange() uses it to tell a column that is gone from
// one whose definition or spelling changed. The pointer is into `table`.
const PlayerDatabaseShape::Column* columnNamed(const PlayerDatabaseShape::Table& table, const std::string& name)
{
    for (const PlayerDatabaseShape::Column& column : table.columns)
        if (lowered(column.name) == lowered(name))
            return &column;
    return nullptr;
}

bool sameColumn(const PlayerDatabaseShape::Column& a, const PlayerDatabaseShape::Column& b)
{
    return a.name == b.name && a.type == b.type && a.notNull == b.notNull && a.hasDefault == b.hasDefault &&
           a.fallback == b.fallback && a.primaryKey == b.primaryKey && a.hidden == b.hidden;
}

// Whether the parsed additions are the columns SQLite reports as new.
bool areTheNewColumns(const std::vector<Torvane::PlainColumn>& parsed,
                      const std::vector<PlayerDatabaseShape::Column>& added)
{
    if (parsed.size() != added.size())
        return false;
    for (size_t i = 0; i < parsed.size(); ++i) {
        // Both lists are in the order the columns were added. The default test refuses when the
        // two sides disagree: an empty parsed default beside a reported one, or the reverse.
        // Columns of the primary key and hidden columns are refused outright.
        const PlayerDatabaseShape::Column& column = added[i];
        if (parsed[i].name != column.name || parsed[i].notNull != column.notNull ||
            parsed[i].defaultValue.empty() == column.hasDefault || column.primaryKey != 0 || column.hidden != 0)
            return false;
    }
    return true;
}

// Why `now`'s text is not `before`'s with the new columns added the way
// ALTER TABLE ADD COLUMN adds them (", <definition>" put in before the
// closing bracket or the table's constraints); empty when it is.
std::string textChange(const std::string& before, const std::string& now,
                       const std::vector<PlayerDatabaseShape::Column>& added)
{
    // Equal text with new columns reported is refused, since an added column has to show in the
    // table's SQL.
    if (now == before)
        return added.empty() ? "" : "its text does not hold its new columns";
    if (now.size() <= before.size() || added.empty())
        return "its definition was changed";
    // Example: "CREATE TABLE t(a INT)" has 21 characters and becomes "CREATE TABLE t(a INT, b
    // INT)" with 28, so `grown` is 7. The first 20 characters agree, and the last 5, " INT)", so
    // the places tried are 16 to 20; at 20 the piece cut out is ", b INT".
    const size_t grown = now.size() - before.size();
    size_t prefix = 0;
    while (prefix < before.size() && before[prefix] == now[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() && before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    // Also the answer when no place is tried: if prefix and suffix together do not cover the old
    // text, something in it was altered and the loop does not run.
    std::string why = "its definition was changed";
    // Where the additions went may be ambiguous ("a INT, " before "PRIMARY
    // KEY"): every place where the rest matches is tried.
    for (size_t at = before.size() - std::min(suffix, before.size()); at <= prefix; ++at) {
        const std::string addition = now.substr(at, grown);
        std::vector<Torvane::PlainColumn> parsed;
        std::string notPlain;
        if (Torvane::PlainColumn::parseAdditions(addition, parsed, notPlain)) {
            if (areTheNewColumns(parsed, added))
                return "";
        } else if (!addition.empty() && addition[0] == ',') {
            // Only a piece that starts with a comma can be an added column, so only such a piece
            // gives the more exact reason; one cut at the wrong place would mislead.
            why = "a new column that is not plain (" + notPlain + ")";
        }
    }
    return why;
}

// Names the first reason why a new index is refused; empty for one that is neither unique nor
// partial, came from CREATE INDEX (origin "c") and covers only columns.
std::string indexFault(const PlayerDatabaseShape::Index& index)
{
    if (index.unique)
        return "unique";
    if (index.partial)
        return "partial (WHERE)";
    if (index.origin != "c")
        return "made by a constraint";
    // A collation is no constraint: only the built-in ones can be named.
    for (int column : index.keyColumns)
        if (column < 0)
            return "over an expression";
    return "";
}

// What `now` took away, changed or made that constrains writes of the table
// that was `before`.
std::string tableChange(const PlayerDatabaseShape::Table& before, const PlayerDatabaseShape::Table& now)
{
    const std::string& name = before.name;
    // ADD COLUMN puts new columns at the end, so each old one must still be at its old position
    // with the same declaration.
    for (size_t i = 0; i < before.columns.size(); ++i) {
        const PlayerDatabaseShape::Column& column = before.columns[i];
        if (!columnNamed(now, column.name))
            return "it took away the column " + name + "." + column.name;
        if (i >= now.columns.size() || !sameColumn(column, now.columns[i]))
            return "it changed the column " + name + "." + column.name;
    }
    // The loop above returned if `now` had fewer columns than `before`, so this range never starts
    // past the end.
    const std::vector<PlayerDatabaseShape::Column> added(now.columns.begin() + before.columns.size(),
                                                         now.columns.end());
    // The text also shows what the column list does not report, such as CHECK constraints.
    const std::string text = textChange(before.sql, now.sql, added);
    if (!text.empty())
        return "it changed the table " + name + ": " + text;
    if (now.references != before.references)
        return "it changed the references of the table " + name;
    // An old index must keep its name and its whole description; one dropped and made again the
    // same way passes.
    for (const auto& [indexName, index] : before.indexes) {
        const auto found = now.indexes.find(indexName);
        if (found == now.indexes.end())
            return "it took away the index " + indexName + " of " + name;
        if (found->second.description != index.description)
            return "it changed the index " + indexName + " of " + name;
    }
    for (const auto& [indexName, index] : now.indexes) {
        if (before.indexes.count(indexName))
            continue;
        const std::string fault = indexFault(index);
        if (!fault.empty())
            return "it added the index " + indexName + " on " + name + ", " + fault;
    }
    return "";
}

} // namespace

bool PlayerDatabaseShape::read(sqlite3* db, const std::vector<std::string>& tables, std::string& error)
{
    mTables.clear();
    mOthers.clear();
    mOwn.clear();
    std::vector<Row> rows;
    // Keyed by the lowered name asked for, while Table::name keeps the database's spelling;
    // changeIn() needs both to notice a change of case. A table that does not exist gets no entry.
    for (const std::string& name : tables) {
        if (!rowsOf(db, "SELECT name, sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                    {name}, rows, error))
            return false;
        if (rows.empty())
            continue;
        Table table;
        if (!readTable(db, rows[0], table, error))
            return false;
        mTables[lowered(name)] = std::move(table);
    }
    if (!rowsOf(db, "SELECT type, name, tbl_name FROM main.sqlite_master WHERE type IN ('trigger', 'view')", {}, rows,
                error))
        return false;
    for (const Row& row : rows)
        mOthers.insert(row[0] == "view" ? "view " + row[1] : "trigger " + row[1] + " on " + row[2]);
    // Temporary objects live in a schema of their own, and an unqualified name finds them before
    // those in main. Tables, indexes, triggers and views there are all recorded.
    if (!rowsOf(db, "SELECT type, name FROM temp.sqlite_master", {}, rows, error))
        return false;
    for (const Row& row : rows)
        mOthers.insert("temporary " + row[0] + " " + row[1]);
    // Makes an entry for every own table, even one that does not exist, so that making it later
    // shows as a difference.
    for (const std::string& name : PlayerDatabaseSchema::ownTables())
        if (!_readOwn(db, name, mOwn[name], error))
            return false;
    return true;
}

// Stops at the first difference found and returns an empty string when there is none. `reference`
// is consulted only for tables that this snapshot lacks.
std::string PlayerDatabaseShape::changeIn(const PlayerDatabaseShape& after, const PlayerDatabaseShape& reference) const
{
    for (const auto& [key, table] : mTables) {
        const Table* now = after.table(key);
        if (!now)
            return "it took away the table " + table.name;
        // The key is the lowered name, so the two spellings can differ only in case here.
        if (now->name != table.name)
            return "it renamed the table " + table.name + " to " + now->name;
        const std::string change = tableChange(table, *now);
        if (!change.empty())
            return change;
    }
    for (const auto& [key, own] : mOwn) {
        const auto found = after.mOwn.find(key);
        const Own none;
        const Own& now = found == after.mOwn.end() ? none : found->second;
        // The wording follows from existence before and after: both gives "changed", only before
        // "took away", not before "made".
        if (own.objects != now.objects)
            return std::string(own.exists ? (now.exists ? "it changed " : "it took away ") : "it made ") + key +
                   ", which the game makes for itself";
        if (own.rows != now.rows)
            return "it changed the rows of " + key + ", which the game makes for itself";
    }
    // A table the copy lacked comes as the game ships it or not at all.
    for (const auto& [key, table] : after.mTables) {
        if (mTables.count(key))
            continue;
        // A table that `reference` does not have either is accepted as it is. One that it has must
        // match it, with the same allowance for plain additions as any other table.
        const Table* shipped = reference.table(key);
        const std::string change = shipped ? tableChange(*shipped, table) : "";
        if (!change.empty())
            return change + " (as the game ships it)";
    }
    // Only additions count; a trigger or view that went away is not reported.
    for (const std::string& other : after.mOthers)
        if (!mOthers.count(other))
            return "it added the " + other;
    return "";
}

// Adds to what `own` holds, so it has to start out empty; read() sees to this by clearing mOwn.
bool PlayerDatabaseShape::_readOwn(sqlite3* db, const std::string& name, Own& own, std::string& error)
{
    std::vector<Row> rows;
    // Matching tbl_name as well brings in the indexes and triggers of the table. The schema's name
    // is written before its objects, so the same object in temp instead of main gives a different
    // text.
    for (const char* schema : {"main", "temp"}) {
        const std::string sql = std::string("SELECT type, name, tbl_name, sql FROM ") + schema +
                                ".sqlite_master WHERE name = ?1 COLLATE NOCASE OR tbl_name = ?1 COLLATE NOCASE "
                                "ORDER BY type, name";
        if (!rowsOf(db, sql.c_str(), {name}, rows, error))
            return false;
        own.exists = own.exists || !rows.empty();
        own.objects += std::string(schema) + '\n' + joined(rows);
    }
    if (!rowsOf(db, "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {name},
                rows, error))
        return false;
    // Only a table in main has its rows read; without one, `rows` of `own` stays empty and that is
    // no error.
    if (rows.empty())
        return true;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT * FROM main." + Torvane::quotedIdentifier(rows[0][0]);
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    std::vector<std::string> lines;
    while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
        // Typed, so that a value turned into another type of the same text
        // shows too.
        std::string line;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // The type is read first, because asking for the text may convert the value and the
            // type would then no longer be reliable.
            const int type = sqlite3_column_type(statement, i);
            const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(statement, i)
                                                    : static_cast<const void*>(sqlite3_column_text(statement, i));
            // The integer 1 becomes "1:1" and the text '1' becomes "3:1", the number in front
            // being SQLite's type code. NULL and empty blobs give a null pointer, for which
            // nothing follows the colon, but their codes still differ.
            line += std::to_string(type) + ':' +
                    std::string(static_cast<const char*>(bytes ? bytes : ""),
                                bytes ? static_cast<size_t>(sqlite3_column_bytes(statement, i)) : 0) +
                    '\x1f';
        }
        lines.push_back(std::move(line));
        result = SQLITE_OK;
    }
    if (result != SQLITE_DONE)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    // A SELECT without ORDER BY promises no order, so the lines are sorted: the same rows in
    // another order compare equal, while a duplicate still adds a line.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        own.rows += line + '\n';
    return result == SQLITE_DONE;
}

// Finds a table whatever the case of `name`; null when the snapshot has none. The pointer is into
// mTables and ends with the next read().
const PlayerDatabaseShape::Table* PlayerDatabaseShape::table(const std::string& name) const
{
    const auto found = mTables.find(lowered(name));
    return found == mTables.end() ? nullptr : &found->second;
}

} // namespace Rururuvo
