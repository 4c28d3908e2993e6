/*
 * Sorts the file at a path into one of the states, going from checks that need no SQLite to
 * queries on the open database. inspect first turns away links out of the folder, missing or
 * irregular files and places that cannot be written. inspectOpen then asks for the schema, the
 * integrity, the version row and last the level table, and stops at the first answer that settles
 * the state. fromResult turns SQLite's errors into states; one that is neither lock nor damage
 * ends as refused, which keeps the file where it is.
 */
#include "PlayerData/PlayerDatabaseCheck.h"

#include "IO/FileHelper.h"

#include <sqlite3.h>

#include <cstdlib>
#include <unistd.h>

using Torvane::FileHelper;

namespace Rururuvo {

namespace {

// The low byte of an extended result code is its primary code: SQLITE_BUSY_RECOVERY is 261, and
// 261 & 0xFF is 5, SQLITE_BUSY.
bool isLockResult(int result)
{
    const int primary = result & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool isDamageResult(int result)
{
    const int primary = result & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The folder matters because SQLite makes its journal beside the database. "data/player.db" gives
// "data", "player.db" gives "." and "/player.db" gives "/".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Runs a statement that yields at most one text value; its result code.
int firstValue(sqlite3* db, const char* sql, std::string& value)
{
    // SQLITE_ROW means a value was read, SQLITE_DONE that there was no row, anything else an
    // error. `value` changes only on a row, so callers clear it before using it again.
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            value = text ? reinterpret_cast<const char*>(text) : "";
        }
    }
    sqlite3_finalize(statement);
    return result;
}

PlayerDatabaseCheck verdict(PlayerDatabaseCheck::State state, const std::string& reason, int version = -1)
{
    PlayerDatabaseCheck check;
    check.state = state;
    check.reason = reason;
    check.version = version;
    return check;
}

PlayerDatabaseCheck fromResult(sqlite3* db, int result)
{
    const std::string reason = sqlite3_errmsg(db);
    if (isLockResult(result))
        return verdict(PlayerDatabaseCheck::PDC_BUSY, reason);
    if (isDamageResult(result))
        return verdict(PlayerDatabaseCheck::PDC_NOT_A_DATABASE, reason);
    return verdict(PlayerDatabaseCheck::PDC_REFUSED, reason);
}

PlayerDatabaseCheck inspectOpen(sqlite3* db)
{
    std::string value;
    // Opening does not read the file's content yet, so a file that is no database first shows at
    // this query.
    int result = firstValue(db, "SELECT count(*) FROM sqlite_master", value);
    if (result != SQLITE_ROW)
        return fromResult(db, result);
    value.clear();
    // Damage the check finds comes back as text in a row, not as an error code, so both have to be
    // looked at. Only the first row is read.
    result = firstValue(db, "PRAGMA quick_check", value);
    if (result != SQLITE_ROW)
        return fromResult(db, result);
    if (value != "ok")
        return verdict(PlayerDatabaseCheck::PDC_NOT_A_DATABASE, "integrity check: " + value);

    value.clear();
    // atoi turns "12" into 12 and a null or non-numeric value into 0; the copy counts as usable
    // either way.
    result = firstValue(db, "SELECT Value FROM Settings WHERE Name='DatabaseVersion'", value);
    if (result == SQLITE_ROW)
        return verdict(PlayerDatabaseCheck::PDC_USABLE, "", std::atoi(value.c_str()));
    // A missing Settings table is an error here. Only a lock ends the inspection; other errors go
    // on to the LevelInfo lookup just as a missing row does.
    if (result != SQLITE_DONE && isLockResult(result))
        return fromResult(db, result);
    std::string tables;
    result = firstValue(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='LevelInfo'", tables);
    if (result != SQLITE_ROW)
        return fromResult(db, result);
    if (tables == "1")
        return verdict(PlayerDatabaseCheck::PDC_NO_VERSION, "no version row");
    return verdict(PlayerDatabaseCheck::PDC_NOT_A_DATABASE, "none of the player's tables");
}

} // namespace

PlayerDatabaseCheck PlayerDatabaseCheck::inspect(const std::string& path)
{
    if (FileHelper::isLinkLeavingItsFolder(path))
        return verdict(PDC_REFUSED, "a link that leaves its folder");
    if (!FileHelper::fileExists(path))
        return verdict(PDC_MISSING, "missing");
    if (!FileHelper::isRegularFile(path))
        return verdict(PDC_REFUSED, "not a regular file");
    // SQLite would quietly fall back to reading only. The effective identity
    // is the one SQLite opens the file with.
    if (euidaccess(path.c_str(), W_OK) != 0 || euidaccess(folderOf(path).c_str(), W_OK | X_OK) != 0)
        return verdict(PDC_READ_ONLY, "the file or its folder cannot be written");

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a file that vanished since the check above is not made anew as
    // an empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the message and has to be
        // closed, so the text is copied first.
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return verdict(PDC_REFUSED, reason);
    }
    // No busy timeout: a lock answers at once, and a locked copy is only
    // kept as it is, so the start tells the player without first waiting it
    // out on every look at the file.
    const PlayerDatabaseCheck check =
        sqlite3_db_readonly(db, "main") == 1 ? verdict(PDC_READ_ONLY, "opened for reading only") : inspectOpen(db);
    sqlite3_close(db);
    return check;
}

// False does not by itself mean the file may be set aside: missing, usable and unversioned copies
// give it too.
bool PlayerDatabaseCheck::keepsFileUntouched() const
{
    return state == PDC_BUSY || state == PDC_READ_ONLY || state == PDC_REFUSED;
}

const char* PlayerDatabaseCheck::describe(State state)
{
    switch (state) {
    case PDC_MISSING:
        return "missing";
    case PDC_USABLE:
        return "usable";
    case PDC_NO_VERSION:
        return "without its version";
    case PDC_BUSY:
        return "locked by another connection";
    case PDC_READ_ONLY:
        return "read-only";
    case PDC_REFUSED:
        return "refused";
    case PDC_NOT_A_DATABASE:
        break;
    }
    return "not a player database";
}

} // namespace Rururuvo
