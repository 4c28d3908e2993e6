#include "Host/PlayerDatabaseGuard.h"

namespace Rururuvo {

PlayerDatabaseGuard::PlayerDatabaseGuard(const std::string& seedPath) : mTables(PlayerDatabaseSchema::readSeed(seedPath))
{
}

void PlayerDatabaseGuard::beforeScript(sqlite3* db)
{
    // Only what the copy has now: an older copy may lack what a later update
    // step adds.
    mBefore.clear();
    const PlayerDatabaseSchema::Columns present = PlayerDatabaseSchema::tablesOf(db);
    for (const PlayerDatabaseSchema::Table& table : mTables) {
        const auto found = present.find(table.name);
        if (found == present.end())
            continue;
        std::set<std::string>& columns = mBefore[table.name];
        for (const std::string& column : table.columns)
            if (found->second.count(column))
                columns.insert(column);
    }
    mObjectsBefore = PlayerDatabaseSchema::foreignObjects(db, mTables);
}

std::string PlayerDatabaseGuard::afterScript(sqlite3* db)
{
    const PlayerDatabaseSchema::Columns present = PlayerDatabaseSchema::tablesOf(db);
    for (const auto& [table, columns] : mBefore) {
        const auto found = present.find(table);
        if (found == present.end())
            return "it took away the table " + table;
        for (const std::string& column : columns)
            if (!found->second.count(column))
                return "it took away the column " + table + "." + column;
    }
    for (const std::string& object : PlayerDatabaseSchema::foreignObjects(db, mTables))
        if (!mObjectsBefore.count(object))
            return "it left a " + object + " the game did not make";
    return "";
}

} // namespace Rururuvo
