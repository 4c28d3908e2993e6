/*
 * Looks up one row of the PlayerData table by its event name and hands back its value as a 64-bit
 * integer, over a database object that lives only for the call.
 */
#include "PlayerData/StoredAge.h"

#include "Game/RururuvoConstants.h"
#include "PlayerData/ReadOnlyDatabase.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace Rururuvo {

bool StoredAge::read(const std::string& databasePath, int64_t& stored)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(databasePath, error))
        return false;
    const ReadOnlyDatabase database(databasePath);
    sqlite3* db = database.connection();
    if (!db)
        return false;
    sqlite3_stmt* statement = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT EventValue FROM PlayerData WHERE EventName = ?", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_bind_text(statement, 1, RururuvoConstants::PlayerDataEventNames[kEvent], -1, SQLITE_STATIC) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        stored = sqlite3_column_int64(statement, 0);
        found = true;
    }
    // Reached on failure too: a failed prepare leaves the pointer null, which sqlite3_finalize
    // accepts. It has to run before `database` goes out of scope.
    sqlite3_finalize(statement);
    return found;
}

} // namespace Rururuvo
