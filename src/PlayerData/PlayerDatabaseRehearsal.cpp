#include "PlayerData/PlayerDatabaseRehearsal.h"

#include "Database/SQLIdentifier.h"

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace Rururuvo {

namespace {

const char* const kSavepoint = "player_database_rehearsal";

struct ValueDeleter {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using Value = std::unique_ptr<sqlite3_value, ValueDeleter>;
using Row = std::vector<Value>;

using Torvane::quotedIdentifier;

// The columns the write takes from a row, in parameter order.
std::vector<std::string> rowColumns(const PlayerDatabaseWrites::Write& write)
{
    std::vector<std::string> columns;
    for (const PlayerDatabaseWrites::Parameter& parameter : write.parameters)
        if (parameter.column)
            columns.push_back(parameter.column);
    return columns;
}

// Every row's values of those columns, copied out so that the writes never
// run under an open read of their own table; false with the reason when the
// table cannot be read that way.
bool readRows(sqlite3* db, const std::string& table, const std::vector<std::string>& columns,
              std::vector<Row>& rows, std::string& reason)
{
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + quotedIdentifier(columns[i]);
    sql += " FROM " + quotedIdentifier(table);
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < static_cast<int>(columns.size()) && result == SQLITE_ROW; ++i) {
            row.emplace_back(sqlite3_value_dup(sqlite3_column_value(statement, i)));
            if (!row.back())
                result = SQLITE_NOMEM;
        }
        if (result == SQLITE_NOMEM)
            break;
        rows.push_back(std::move(row));
        result = SQLITE_OK;
    }
    if (result != SQLITE_DONE)
        reason = result == SQLITE_NOMEM ? sqlite3_errstr(result) : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

// Runs the write once with the row's values where it takes them; empty when
// it stored, else the reason.
std::string runOnce(sqlite3* db, const PlayerDatabaseWrites::Write& write, const Row* row)
{
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, write.sql.c_str(), -1, &statement, nullptr);
    size_t fromRow = 0;
    for (size_t i = 0; result == SQLITE_OK && i < write.parameters.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const PlayerDatabaseWrites::Parameter& parameter = write.parameters[i];
        result = parameter.column ? sqlite3_bind_value(statement, index, (*row)[fromRow++].get())
                                  : parameter.largest.bind(statement, index);
    }
    if (result == SQLITE_OK)
        result = sqlite3_step(statement);
    const std::string reason = result == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return reason;
}

std::string rehearse(sqlite3* db, const PlayerDatabaseWrites::Write& write, const std::function<bool()>& goOn)
{
    const std::vector<std::string> columns = rowColumns(write);
    if (columns.empty())
        return goOn() ? runOnce(db, write, nullptr) : "";
    std::vector<Row> rows;
    std::string reason;
    if (!goOn())
        return "";
    if (!readRows(db, write.table, columns, rows, reason))
        return reason;
    // Every row, not one: a unique index over a written column fails only
    // once a second row holds the same value.
    for (const Row& row : rows) {
        if (!goOn())
            return "";
        reason = runOnce(db, write, &row);
        if (!reason.empty())
            return reason;
    }
    return "";
}

bool exec(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

std::map<PlayerDatabaseWrites::Kind, std::string> PlayerDatabaseRehearsal::failures(sqlite3* db)
{
    return failures(db, [] { return true; });
}

std::set<PlayerDatabaseWrites::Kind> PlayerDatabaseRehearsal::preparable(sqlite3* db)
{
    std::set<PlayerDatabaseWrites::Kind> kinds;
    for (const PlayerDatabaseWrites::Write& write : PlayerDatabaseWrites::all()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, write.sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
            kinds.insert(write.kind);
        sqlite3_finalize(statement);
    }
    return kinds;
}

std::map<PlayerDatabaseWrites::Kind, std::string> PlayerDatabaseRehearsal::failures(sqlite3* db,
                                                                                   const std::function<bool()>& goOn)
{
    std::map<PlayerDatabaseWrites::Kind, std::string> failed;
    const std::string savepoint = kSavepoint;
    if (!exec(db, "SAVEPOINT " + savepoint)) {
        const std::string reason = sqlite3_errmsg(db);
        for (const PlayerDatabaseWrites::Write& write : PlayerDatabaseWrites::all())
            failed[write.kind] = reason;
        return failed;
    }
    for (const PlayerDatabaseWrites::Write& write : PlayerDatabaseWrites::all()) {
        if (!goOn())
            break;
        // Each write on the tables as the script left them, not as the
        // writes before it in the list did.
        const std::string reason = rehearse(db, write, goOn);
        if (!reason.empty())
            failed[write.kind] = reason;
        exec(db, "ROLLBACK TO " + savepoint);
    }
    exec(db, "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
    return failed;
}

} // namespace Rururuvo
