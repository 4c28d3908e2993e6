/*
 * Takes a picture of the held tables of the player database and tells what a later picture shows
 * as lost, copied, lowered or altered. read() chooses the columns the copy really has and stores
 * each row's values; readAgain() reads the same columns a second time into another object, and
 * changeIn() on the first then compares the two. Rows are matched by the typed bytes of their key
 * columns, not by rowid. The answer is one sentence for the first change found, or an empty string
 * when there is none.
 */
#include "PlayerData/PlayerDatabaseRows.h"

#include "Database/SQLIdentifier.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

namespace Rururuvo {

namespace {

using Torvane::quotedIdentifier;

// A value with its type, as bytes that compare equal only for the same
// value of the same type.
std::string typedValue(sqlite3_stmt* statement, int column)
{
    const int type = sqlite3_column_type(statement, column);
    // The type byte comes first, so the integer 1 (a type byte and eight value bytes) never equals
    // the text '1' (a type byte and one character). NULL is the type byte alone.
    std::string bytes(1, static_cast<char>(type));
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 value = sqlite3_column_int64(statement, column);
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
    } else if (type == SQLITE_FLOAT) {
        const double value = sqlite3_column_double(statement, column);
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
    } else if (type != SQLITE_NULL) {
        // The pointer is fetched before the length is asked for: SQLite may convert the value
        // while fetching it, and sqlite3_column_bytes then counts the converted form.
        const void* data = type == SQLITE_BLOB ? sqlite3_column_blob(statement, column)
                                               : static_cast<const void*>(sqlite3_column_text(statement, column));
        bytes.append(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    }
    return bytes;
}

// The value as an SQL literal for the log, cut short and without control
// characters.
std::string shownValue(const std::string& bytes)
{
    // Takes the bytes typedValue made, where the first is the type. An empty string has no type
    // byte and is shown as NULL.
    const int type = bytes.empty() ? SQLITE_NULL : bytes[0];
    const std::string payload = bytes.empty() ? "" : bytes.substr(1);
    char number[32];
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        if (type == SQLITE_INTEGER) {
            sqlite3_int64 value = 0;
            // Copied out rather than cast, since the payload need not be aligned for a number. It
            // relies on the eight bytes typedValue wrote.
            std::memcpy(&value, payload.data(), sizeof(value));
            std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(value));
        } else {
            double value = 0;
            std::memcpy(&value, payload.data(), sizeof(value));
            // Seventeen significant digits tell any two different doubles apart, and the longest
            // result still fits in the 32 characters.
            std::snprintf(number, sizeof(number), "%.17g", value);
        }
        return number;
    }
    if (type == SQLITE_NULL)
        return "NULL";
    // At most 40 bytes are shown, which makes up to 80 hex digits for a blob. A longer value ends
    // in dots inside the closing quote.
    const size_t shown = std::min<size_t>(payload.size(), 40);
    std::string text = type == SQLITE_BLOB ? "X'" : "'";
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(payload[i]);
        if (type == SQLITE_BLOB) {
            std::snprintf(number, sizeof(number), "%02X", c);
            text += number;
        } else {
            // Control characters become a question mark so that a stored line break cannot split
            // the message, and a quote is doubled as in SQL.
            text += c < 0x20 || c == 0x7F ? std::string("?") : c == '\'' ? std::string("''") : std::string(1, c);
        }
    }
    return text + (shown < payload.size() ? "...'" : "'");
}

// For messages only: comparisons use the doubles themselves, so two values that differ past the
// tenth digit can be shown alike.
std::string shownNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.10g", value);
    return text;
}

// The values at the positions as one string, each with its length first.
std::string tuple(const std::vector<std::string>& values, const std::vector<size_t>& positions)
{
    std::string text;
    for (size_t position : positions) {
        // Without the lengths, the values "ab" and "c" would join to the same string as "a" and
        // "bc", and two different rows would count as one.
        const uint32_t length = static_cast<uint32_t>(values[position].size());
        text.append(reinterpret_cast<const char*>(&length), sizeof(length));
        text += values[position];
    }
    return text;
}

std::string shownRow(const std::vector<std::string>& columns, const std::vector<std::string>& values,
                     const std::vector<size_t>& positions)
{
    std::string text;
    for (size_t position : positions)
        text += (text.empty() ? "" : ", ") + columns[position] + "=" + shownValue(values[position]);
    return text;
}

std::string lowered(std::string text)
{
    // The cast to unsigned char matters for bytes above 0x7F: a negative char is outside what
    // tolower accepts.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The table's column names, lowered as SQLite compares them; false with
// SQLite's reason.
bool columnsOf(sqlite3* db, const std::string& table, std::set<std::string>& columns, std::string& error)
{
    sqlite3_stmt* statement = nullptr;
    // The table's name is bound as a value, so it needs no quoting. Naming 'main' keeps a
    // temporary table of the same name from answering instead. A table that does not exist gives
    // no rows and no error, so its column set is empty.
    int result = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1, 'main')", -1, &statement, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    // The result is set back to SQLITE_OK after each row to go round again. The loop ends on
    // SQLITE_DONE or on an error, and a failed prepare or bind skips it with its own code.
    while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(statement, 0);
        columns.insert(lowered(name ? reinterpret_cast<const char*>(name) : ""));
        result = SQLITE_OK;
    }
    // The message is taken before the statement is finalized, while it still belongs to the call
    // that failed.
    if (result != SQLITE_DONE)
        error = table + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

} // namespace

// Starts afresh each time. On false, mTables may hold the tables read before the failing one, so
// the object should not be compared.
bool PlayerDatabaseRows::read(sqlite3* db, const std::vector<std::string>& tables, std::string& error)
{
    mTables.clear();
    for (const std::string& name : tables) {
        const PlayerDatabaseHoldings::Table* holdings = PlayerDatabaseHoldings::of(name);
        if (!holdings)
            continue;
        TableRows rows;
        if (!_readTable(db, *holdings, rows, error))
            return false;
        // A table with none of its key columns is left out without an error: its rows could not be
        // matched with later ones.
        if (!rows.keyColumns.empty())
            mTables.push_back(std::move(rows));
    }
    return true;
}

bool PlayerDatabaseRows::_readTable(sqlite3* db, const PlayerDatabaseHoldings::Table& holdings, TableRows& rows,
                                    std::string& error)
{
    // Only a pointer is kept, so the holdings must outlive this object. changeIn also uses it to
    // recognise the same table.
    rows.holdings = &holdings;
    const std::string& table = holdings.name;
    std::set<std::string> present;
    if (!columnsOf(db, table, present, error))
        return false;
    const auto hasColumn = [&](const std::string& column) { return present.count(lowered(column)) != 0; };
    // Only what the copy has: an older one may lack what a later step adds.
    for (const std::vector<std::string>& key : holdings.keys) {
        // Keys are stored as positions in keyColumns, where a shared column is listed once. The
        // keys {a, b} and {b, c} give the columns a, b, c and the positions {0, 1} and {1, 2}.
        std::vector<size_t> positions;
        for (const std::string& column : key) {
            if (!hasColumn(column))
                break;
            auto found = std::find(rows.keyColumns.begin(), rows.keyColumns.end(), column);
            if (found == rows.keyColumns.end())
                found = rows.keyColumns.insert(rows.keyColumns.end(), column);
            positions.push_back(static_cast<size_t>(found - rows.keyColumns.begin()));
        }
        // A key that lacks a column is dropped, since the rest of it could match several rows that
        // were distinct. The columns found before the missing one stay in keyColumns and still
        // help to identify the row.
        if (positions.size() == key.size())
            rows.keys.push_back(positions);
    }
    for (const PlayerDatabaseHoldings::Progress& progress : holdings.progress)
        if (hasColumn(progress.column))
            rows.progress.push_back(progress);
    // Without the naming column no row can be picked by name: nothing is kept exactly, and
    // progress limited to certain rows is not held.
    rows.named = !holdings.exactKey.empty() && hasColumn(holdings.exactKey);
    if (rows.named)
        for (const std::string& column : holdings.exactColumns)
            if (hasColumn(column))
                rows.exactColumns.push_back(column);
    return rows.keyColumns.empty() || _readValues(db, rows, error);
}

bool PlayerDatabaseRows::_readValues(sqlite3* db, TableRows& rows, std::string& error)
{
    const PlayerDatabaseHoldings::Table& holdings = *rows.holdings;
    const std::string& table = holdings.name;
    const bool named = rows.named;
    std::string sql = "SELECT ";
    // Seven is the length of "SELECT ", so the first column gets no comma before it.
    const auto add = [&](const std::string& column) { sql += (sql.size() > 7 ? ", " : "") + quotedIdentifier(column); };
    for (const std::string& column : rows.keyColumns)
        add(column);
    for (const PlayerDatabaseHoldings::Progress& progress : rows.progress)
        add(progress.column);
    for (const std::string& column : rows.exactColumns)
        add(column);
    // The name goes last, and the reads below count on this order. With 2 keys, 1 progress column
    // and 3 exact columns, progress is at index 2, the exact values at 3 to 5 and the name at 6.
    if (named)
        add(holdings.exactKey);
    sql += " FROM main." + quotedIdentifier(table);

    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    const int keys = static_cast<int>(rows.keyColumns.size());
    const int progress = static_cast<int>(rows.progress.size());
    const int exacts = static_cast<int>(rows.exactColumns.size());
    while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<std::string> keyValues;
        for (int i = 0; i < keys; ++i)
            keyValues.push_back(typedValue(statement, i));
        const unsigned char* name = named ? sqlite3_column_text(statement, keys + progress + exacts) : nullptr;
        const bool hasName = name && sqlite3_column_type(statement, keys + progress + exacts) == SQLITE_TEXT;
        const auto among = [&](const std::vector<std::string>& names) {
            return hasName && std::find(names.begin(), names.end(), reinterpret_cast<const char*>(name)) != names.end();
        };
        std::vector<ProgressValueRead> progressValues;
        for (int i = 0; i < progress; ++i) {
            const PlayerDatabaseHoldings::Progress& column = rows.progress[i];
            ProgressValueRead value;
            // An empty list of rows means that every row holds the column as progress. For a row
            // that does not, the value stays unread and later comparisons pass over it.
            value.held = column.rows.empty() || among(column.rows);
            if (value.held) {
                value.counted = ProgressValue::read(column.kind, statement, keys + i);
                value.written = ProgressValue::written(column.kind, statement, keys + i);
                value.stored = typedValue(statement, keys + i);
            }
            progressValues.push_back(std::move(value));
        }
        // Stays empty for a row that is not kept exactly, so two such rows compare equal. Values
        // are joined with their lengths, as in tuple().
        std::string exactValues;
        const bool kept = among(holdings.exactRows);
        for (int i = 0; kept && i < exacts; ++i) {
            const std::string value = typedValue(statement, keys + progress + i);
            const uint32_t length = static_cast<uint32_t>(value.size());
            exactValues.append(reinterpret_cast<const char*>(&length), sizeof(length));
            exactValues += value;
        }
        // The three lists grow together: the same index means the same row in each, which _lowered
        // relies on.
        rows.keyValues.push_back(std::move(keyValues));
        rows.progressValues.push_back(std::move(progressValues));
        rows.exactValues.push_back(std::move(exactValues));
        result = SQLITE_OK;
    }
    if (result != SQLITE_DONE)
        error = table + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

// Reads with the columns chosen for the other object instead of choosing again, so positions mean
// the same on both sides. That object must not be this one, because mTables is cleared first.
bool PlayerDatabaseRows::readAgain(sqlite3* db, const PlayerDatabaseRows& like, std::string& error)
{
    mTables.clear();
    for (const TableRows& was : like.mTables) {
        TableRows rows = was;
        rows.keyValues.clear();
        rows.progressValues.clear();
        rows.exactValues.clear();
        if (!_readValues(db, rows, error))
            return false;
        mTables.push_back(std::move(rows));
    }
    return true;
}

std::string PlayerDatabaseRows::changeIn(const PlayerDatabaseRows& after) const
{
    for (const TableRows& before : mTables) {
        const auto now = std::find_if(after.mTables.begin(), after.mTables.end(),
                                      [&](const TableRows& t) { return t.holdings == before.holdings; });
        // Positions and column indexes taken from the first picture are used on the second one's
        // rows too, so differing columns end the comparison here.
        if (now == after.mTables.end() || now->keyColumns != before.keyColumns || now->progress.size() != before.progress.size() ||
            now->exactColumns != before.exactColumns)
            return "it changed the columns of the table " + before.holdings->name;
        // Lost and copied rows are looked for first: once this finds nothing, each earlier row has
        // as many partners now as it had before, which _lowered builds on.
        std::string change = _lostOrCopied(before, *now);
        if (change.empty())
            change = _lowered(before, *now);
        if (!change.empty())
            return change;
    }
    return "";
}

std::string PlayerDatabaseRows::_lostOrCopied(const TableRows& before, const TableRows& after)
{
    std::vector<size_t> identity(before.keyColumns.size());
    for (size_t i = 0; i < identity.size(); ++i)
        identity[i] = i;
    // All key columns together are checked first, then each key alone. If a row (a=1, b=2) gains a
    // neighbour (a=1, b=3), the full check finds one row before and one now, but the key {a} finds
    // two now and reports a copy.
    std::vector<std::vector<size_t>> keys = {identity};
    keys.insert(keys.end(), before.keys.begin(), before.keys.end());
    const std::string& table = before.holdings->name;
    for (const std::vector<size_t>& key : keys) {
        std::unordered_map<std::string, std::pair<int, int>> counts;
        for (const std::vector<std::string>& row : before.keyValues)
            ++counts[tuple(row, key)].first;
        for (const std::vector<std::string>& row : after.keyValues) {
            // Rows whose key did not exist before are new and are not counted: adding them is
            // allowed.
            const auto found = counts.find(tuple(row, key));
            if (found != counts.end())
                ++found->second.second;
        }
        for (const std::vector<std::string>& row : before.keyValues) {
            // Counts are compared, not mere presence, so a row that was already there twice must
            // still be there exactly twice.
            const std::pair<int, int>& count = counts[tuple(row, key)];
            if (count.second < count.first)
                return "it took away or re-keyed the " + table + " row " +
                       shownRow(before.keyColumns, row, identity);
            if (count.second > count.first)
                return "it copied the " + table + " row found by " + shownRow(before.keyColumns, row, key) + " (" +
                       std::to_string(count.second) + " rows now)";
        }
    }
    return "";
}

std::string PlayerDatabaseRows::_lowered(const TableRows& before, const TableRows& after)
{
    std::vector<size_t> identity(before.keyColumns.size());
    for (size_t i = 0; i < identity.size(); ++i)
        identity[i] = i;
    // Rows with the same keys, which only rows that were there twice share.
    std::unordered_map<std::string, std::pair<std::vector<size_t>, std::vector<size_t>>> groups;
    for (size_t i = 0; i < before.keyValues.size(); ++i)
        groups[tuple(before.keyValues[i], identity)].first.push_back(i);
    for (size_t i = 0; i < after.keyValues.size(); ++i) {
        const auto found = groups.find(tuple(after.keyValues[i], identity));
        if (found != groups.end())
            found->second.second.push_back(i);
    }
    const std::string& table = before.holdings->name;
    for (size_t row = 0; row < before.keyValues.size(); ++row) {
        const auto& [was, is] = groups[tuple(before.keyValues[row], identity)];
        // A group of identical keys is handled once, at its first row.
        if (was.front() != row)
            continue;
        const std::string shown = shownRow(before.keyColumns, before.keyValues[row], identity);
        for (size_t column = 0; column < before.progress.size(); ++column) {
            const std::string change = _progressChange(before, after, column, was, is, shown);
            if (!change.empty())
                return change;
        }
        std::vector<std::string> old;
        std::vector<std::string> now;
        for (size_t i : was)
            old.push_back(before.exactValues[i]);
        for (size_t i : is)
            now.push_back(after.exactValues[i]);
        // Rows with the same keys cannot be told apart, and the query asks for no order, so both
        // sides are sorted before they are compared. Any difference counts here, a raise as well.
        std::sort(old.begin(), old.end());
        std::sort(now.begin(), now.end());
        if (old != now) {
            std::string columns;
            for (const std::string& column : before.exactColumns)
                columns += (columns.empty() ? "" : ", ") + column;
            return "it changed " + columns + " of the " + table + " row " + shown +
                   ", which the game keeps as it is";
        }
    }
    return "";
}

std::string PlayerDatabaseRows::_progressChange(const TableRows& before, const TableRows& after, size_t column,
                                                const std::vector<size_t>& was, const std::vector<size_t>& is,
                                                const std::string& row)
{
    // Rows that share every key were there as often before: each value
    // after the script is matched with one before, in order of what the game
    // counts.
    std::vector<double> old;
    std::vector<double> now;
    // A multiset, because each odd value found before excuses only one after: if one row held it
    // and two hold it now, the second is reported.
    std::multiset<std::string> unwritten;
    for (size_t i : was) {
        const ProgressValueRead& value = before.progressValues[i][column];
        if (!value.held)
            continue;
        old.push_back(value.counted);
        if (!value.written)
            unwritten.insert(value.stored);
    }
    const std::string name = before.holdings->name + "." + before.progress[column].column + " of the row " + row;
    for (size_t i : is) {
        const ProgressValueRead& value = after.progressValues[i][column];
        if (!value.held)
            continue;
        now.push_back(value.counted);
        if (value.written)
            continue;
        // A value the game does not write stays only where the copy already
        // held it: an old or damaged copy does not block every later script.
        const auto kept = unwritten.find(value.stored);
        if (kept == unwritten.end())
            return "it set " + name + " to " + shownValue(value.stored) + ", which the game never writes there";
        unwritten.erase(kept);
    }
    // A value that may fall as well as rise has passed its only test above.
    if (!before.progress[column].grows)
        return "";
    // Pairing in sorted order finds a loss whichever row it is in. Before 10 and 3, now 4 and 9: 3
    // is matched with 4, which is fine, and 10 with 9, which is reported as lowered.
    std::sort(old.begin(), old.end());
    std::sort(now.begin(), now.end());
    for (size_t i = 0; i < old.size() && i < now.size(); ++i)
        if (now[i] < old[i])
            return "it lowered " + name + " from " + shownNumber(old[i]) + " to " + shownNumber(now[i]);
    return "";
}

} // namespace Rururuvo
