/*
 * Wraps SQLite's default file layer so that writes can be refused as if the disk were full. The
 * constructor copies the default VFS, swaps in its own open and sleep, and registers the copy as
 * default; xOpen then gives an opened file sMethods, whose calls go on to the real file, with
 * xWrite the one that may refuse. The state is static, so only one StorageFaultFiles may live at a
 * time, with its connections opened after it is built and closed before it goes.
 */
#include "support/StorageFaultFiles.h"

#include <sqlite3.h>

namespace TestSupport {

namespace {

sqlite3_vfs* sReal = nullptr;
sqlite3_vfs sWrapped{};
sqlite3_io_methods sMethods{};
bool sFull = false;
int sRefused = 0;

// The wrapper's file: the real file follows it in the same allocation.
struct WrappedFile {
    // Must stay first, because SQLite's sqlite3_file pointer is cast to WrappedFile.
    sqlite3_file base;
};

sqlite3_file* real(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<WrappedFile*>(file) + 1);
}

int xClose(sqlite3_file* f)
{
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), out, amount, offset);
}
int xWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    // Refused before the real file is touched, so none of the data lands; reads, truncates and
    // syncs still go through.
    if (sFull) {
        ++sRefused;
        return SQLITE_FULL;
    }
    return real(f)->pMethods->xWrite(real(f), data, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    file->pMethods = nullptr;
    // The real VFS gets itself and the second part of the allocation, so it fills its own
    // sqlite3_file and not the wrapper's.
    const int result = sReal->xOpen(sReal, name, real(file), flags, outFlags);
    // Without methods the real open failed and nothing is to be closed.
    if (real(file)->pMethods)
        file->pMethods = &sMethods;
    return result;
}

} // namespace

StorageFaultFiles::StorageFaultFiles()
{
    sReal = sqlite3_vfs_find(nullptr);
    sWrapped = *sReal;
    sWrapped.zName = "storage-fault-files";
    // SQLite allocates this many bytes per file, so it must cover both parts: a WrappedFile of 8
    // and a real size of 120 would give 128.
    sWrapped.szOsFile = static_cast<int>(sizeof(WrappedFile)) + sReal->szOsFile;
    sWrapped.xOpen = xOpen;
    // Reports the wait as done without waiting, so busy retries cost no time.
    sWrapped.xSleep = [](sqlite3_vfs*, int microseconds) { return microseconds; };
    // Filled by position, so the order must match sqlite3_io_methods; version 3 tells SQLite that
    // the shared-memory and fetch entries are present.
    sMethods = {3,           xClose,       xRead,       xWrite,      xTruncate,   xSync,
                xFileSize,   xLock,        xUnlock,     xCheckReservedLock,       xFileControl,
                xSectorSize, xDeviceCharacteristics,    xShmMap,     xShmLock,    xShmBarrier,
                xShmUnmap,   xFetch,       xUnfetch};
    sFull = false;
    sRefused = 0;
    sqlite3_vfs_register(&sWrapped, 1);
}

StorageFaultFiles::~StorageFaultFiles()
{
    sFull = false;
    sqlite3_vfs_unregister(&sWrapped);
    sqlite3_vfs_register(sReal, 1);
}

// Only turning it on restarts the count: after 3 refusals, setDiskFull(false) leaves refusedWrites
// at 3 and the next setDiskFull(true) sets it to 0.
void StorageFaultFiles::setDiskFull(bool full)
{
    sFull = full;
    if (full)
        sRefused = 0;
}

int StorageFaultFiles::refusedWrites()
{
    return sRefused;
}

} // namespace TestSupport
