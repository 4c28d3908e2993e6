#pragma once

#include <sqlite3.h>

#include <map>
#include <string>

namespace TestSupport {

// The Settings rows of a player database, name to value as text ("NULL" for
// none), read on a connection of its own. Empty when the file cannot be read.
inline std::map<std::string, std::string> storedSettings(const std::string& database)
{
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* row = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT Name, Value FROM Settings", -1, &row, nullptr) == SQLITE_OK) {
        while (sqlite3_step(row) == SQLITE_ROW) {
            const unsigned char* value = sqlite3_column_text(row, 1);
            rows[reinterpret_cast<const char*>(sqlite3_column_text(row, 0))] =
                value ? reinterpret_cast<const char*>(value) : "NULL";
        }
    }
    sqlite3_finalize(row);
    sqlite3_close(db);
    return rows;
}

} // namespace TestSupport
