/*
 * Turns the rows of four content tables into text keys and tells which of the seed's keys another
 * connection also holds. The seed is read once, in the constructor; presentIn builds the keys of
 * the given database the same way and keeps the common ones.
 */
#include "Host/PlayerDatabaseSeedRows.h"

#include "Utilities/Logger.h"

#include <sqlite3.h>

namespace Rururuvo {

const std::vector<PlayerDatabaseSeedRows::Table>& PlayerDatabaseSeedRows::_tables()
{
    static const std::vector<Table> tables = {
        {"LevelInfo", "ID, PackName, Name"},
        {"LevelPackInfo", "ID, PackName"},
        {"CollectibleInfo", "ID"},
        {"FoodInfo", "ID"},
    };
    return tables;
}

PlayerDatabaseSeedRows::PlayerDatabaseSeedRows(const std::string& seedPath)
{
    sqlite3* seed = nullptr;
    if (sqlite3_open_v2(seedPath.c_str(), &seed, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        mRows = _rowsOf(seed);
    if (mRows.empty())
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR, "Seed player database %s: no rows read\n",
                                seedPath.c_str());
    // SQLite usually hands out a handle even when opening fails, so the close belongs to both
    // paths; closing null does nothing.
    sqlite3_close(seed);
}

std::set<std::string> PlayerDatabaseSeedRows::presentIn(sqlite3* db) const
{
    std::set<std::string> present;
    for (const std::string& row : _rowsOf(db))
        if (mRows.count(row))
            present.insert(row);
    return present;
}

std::set<std::string> PlayerDatabaseSeedRows::_rowsOf(sqlite3* db)
{
    std::set<std::string> rows;
    for (const Table& table : _tables()) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT ") + table.keyColumns + " FROM " + table.name;
        // A table or column the database lacks fails here and adds no rows; finalizing the null
        // statement is harmless.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string key = table.name;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const unsigned char* text = sqlite3_column_text(statement, i);
                    // ID 3, PackName A and Name B in LevelInfo become "LevelInfo 3/A/B".
                    key += std::string(i ? "/" : " ") + (text ? reinterpret_cast<const char*>(text) : "NULL");
                }
                rows.insert(key);
            }
        }
        sqlite3_finalize(statement);
    }
    return rows;
}

} // namespace Rururuvo
