#include "PlayerData/StorageFault.h"

#include "Text/TextManager.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace Rururuvo {

StorageFault StorageFault::fromSQLite(int code, const std::string& databasePath)
{
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return StorageFault(SF_FULL);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return databasePath.empty() ? StorageFault(SF_READ_ONLY) : notWritable(databasePath);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StorageFault(SF_IN_USE);
    // A table or column the game writes is gone, or a rule of the file's own
    // refuses the game's values.
    case SQLITE_ERROR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
        return StorageFault(SF_DAMAGED);
    default:
        return StorageFault(SF_OTHER);
    }
}

StorageFault StorageFault::notWritable(const std::string& databasePath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The effective identity is the one SQLite opens the file with. A folder
    // that takes no files refuses the database's journal whatever the file
    // allows, so it is named first.
    std::string folder = fs::path(databasePath).parent_path().string();
    if (folder.empty())
        folder = ".";
    if (euidaccess(folder.c_str(), W_OK | X_OK) != 0)
        return StorageFault(SF_READ_ONLY);
    if (fs::exists(databasePath, error) && euidaccess(databasePath.c_str(), W_OK) != 0)
        return StorageFault(SF_FILE_READ_ONLY);
    return StorageFault(SF_OTHER);
}

bool StorageFault::ofTheWholeFile(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

const char* StorageFault::reasonKey() const
{
    switch (mKind) {
    case SF_FULL:
        return "SAVE_FAULT_DISK_FULL";
    case SF_READ_ONLY:
        return "SAVE_FAULT_READ_ONLY";
    case SF_FILE_READ_ONLY:
        return "SAVE_FAULT_FILE_READ_ONLY";
    case SF_IN_USE:
        return "SAVE_FAULT_IN_USE";
    case SF_DAMAGED:
        return "SAVE_FAULT_DAMAGED";
    case SF_KEPT_DAMAGED:
        return "SAVE_FAULT_KEPT_DAMAGED";
    case SF_ROW_GONE:
        return "SAVE_FAULT_ROW_GONE";
    case SF_OTHER:
        break;
    }
    return "SAVE_FAULT_OTHER";
}

std::string StorageFault::reason() const
{
    return Torvane::TextManager::getString(reasonKey());
}

} // namespace Rururuvo
