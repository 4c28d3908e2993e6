#include "PlayerData/ReadOnlyDatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

namespace Rururuvo {

namespace {

const char* const kVfsName = "rururuvo-read-only";
// A writer in the middle of its commit holds the log's index for moments.
constexpr int kBusyMilliseconds = 200;

sqlite3_vfs* baseVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// SQLite opens a pipe like a file and waits in open() for a writer: one in
// the database's place would keep the game from ever starting.
bool isSpecialFile(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// A read-only connection still opens the log read-write and makes it when it
// is missing, and removes a log beside an empty file: here every named file
// opens read-only and nothing is removed. SQLite's own temporary files have
// no name and live elsewhere.
int openReadOnly(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    if (name) {
        if (isSpecialFile(name))
            return SQLITE_CANTOPEN;
        flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE);
        flags |= SQLITE_OPEN_READONLY;
    }
    return baseVfs(vfs)->xOpen(baseVfs(vfs), name, file, flags, outFlags);
}

int refuseDelete(sqlite3_vfs*, const char*, int)
{
    return SQLITE_IOERR_DELETE;
}

const char* readOnlyVfs()
{
    static const bool registered = [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base)
            return false;
        static sqlite3_vfs vfs = *base;
        vfs.pNext = nullptr;
        vfs.zName = kVfsName;
        vfs.pAppData = base;
        vfs.xOpen = openReadOnly;
        vfs.xDelete = refuseDelete;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered ? kVfsName : nullptr;
}

// A path as a file URI: the characters a URI gives a meaning are escaped.
std::string fileUri(const std::string& path)
{
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri;
}

} // namespace

ReadOnlyDatabase::ReadOnlyDatabase(const std::string& path)
{
    const std::string uri = fileUri(path) + "?mode=ro";
    // The shared memory opened read-only: a running writer's index is read
    // as it stands, and with no writer the log is read into memory of our
    // own. SQLite opens that file past the layer above, so a pipe there is
    // looked for first. Immutable, the last resort, reads the main file alone.
    if (isSpecialFile(path + "-shm") || !_open(uri + "&readonly_shm=1"))
        _open(uri + "&immutable=1");
}

ReadOnlyDatabase::~ReadOnlyDatabase()
{
    sqlite3_close(mDb);
}

bool ReadOnlyDatabase::_open(const std::string& uri)
{
    const char* vfs = readOnlyVfs();
    if (!vfs)
        return false;
    sqlite3* db = nullptr;
    bool readable = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs) == SQLITE_OK;
    if (readable) {
        sqlite3_busy_timeout(db, kBusyMilliseconds);
        readable = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!readable) {
        sqlite3_close(db);
        return false;
    }
    mDb = db;
    return true;
}

} // namespace Rururuvo
