#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace TestSupport {

// Everything the file holds, read on a connection of its own: every object
// of the schema with its text, and every row of every table with each
// value's type and exact value. Empty when the file cannot be read.
inline std::string databaseDump(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return text;
    }
    const auto rows = [&](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::vector<std::string> read;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            read.push_back("unreadable: " + sql);
            return read;
        }
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* value = sqlite3_column_text(statement, i);
                row += std::string(value ? reinterpret_cast<const char*>(value) : "NULL") + "|";
            }
            read.push_back(row);
        }
        if (result != SQLITE_DONE)
            read.push_back("stopped: " + sql);
        sqlite3_finalize(statement);
        return read;
    };
    for (const std::string& row : rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"))
        text += row + "\n";
    for (std::string table : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        table.pop_back();
        std::string columns;
        for (std::string column : rows("SELECT name FROM pragma_table_info('" + table + "')")) {
            column.pop_back();
            columns += (columns.empty() ? "" : ", ") + std::string("typeof(\"") + column + "\"), quote(\"" + column +
                       "\")";
        }
        text += "table " + table + "\n";
        for (const std::string& row : rows("SELECT " + columns + " FROM \"" + table + "\" ORDER BY rowid"))
            text += row + "\n";
    }
    sqlite3_close(db);
    return text;
}

// The first line where two dumps differ, cut short, for a failure message.
inline std::string firstDifference(const std::string& dump, const std::string& expected)
{
    size_t at = 0;
    while (at < dump.size() && at < expected.size() && dump[at] == expected[at])
        ++at;
    const size_t line = dump.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line == std::string::npos || at == 0 ? 0 : line + 1;
    return "found:    " + dump.substr(from, 160) + "\nexpected: " + expected.substr(from, 160);
}

} // namespace TestSupport
