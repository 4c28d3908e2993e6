/*
 * Makes one chosen SQLite call fail on demand. The constructor registers a copy of the default
 * file system whose files forward to the real ones, and an allocator that forwards likewise. arm()
 * sets a countdown in file-level state, the wrappers run it down through strikes(), and disarm()
 * tells whether it hit. Because that state is shared, only one object may live at a time: a second
 * would take the first's wrapper for the real file system.
 */
#include "support/InjectedSQLiteFault.h"

#include <sqlite3.h>

namespace TestSupport {

namespace {

using Kind = InjectedSQLiteFault::Kind;

sqlite3_vfs* sReal = nullptr;
sqlite3_vfs sWrapped{};
sqlite3_io_methods sMethods{};
sqlite3_mem_methods sRealMemory{};
bool sMemoryWrapped = false;

bool sArmed = false;
Kind sKind = InjectedSQLiteFault::IF_DISK_FULL;
int sLeft = 0;
bool sStruck = false;
sqlite3* sInterrupted = nullptr;

// Counts a call of the kind; true for the one that is to fail.
bool strikes(Kind kind)
{
    // The count drops only for an armed, unspent fault of the same kind. Armed with 3, two
    // matching calls leave 2 and 1 and pass; the third reaches 0 and fails. sStruck then lets
    // later calls through, so one arming gives one failure.
    if (!sArmed || sStruck || sKind != kind || --sLeft > 0)
        return false;
    sStruck = true;
    return true;
}

// Every call of the file system counts towards an interrupt.
void interruptAtCall()
{
    // The call that strikes still goes on to the real file; SQLite notices the interrupt at a
    // later check of its own. Without a connection the fault counts as struck but interrupts
    // nothing.
    if (strikes(InjectedSQLiteFault::IF_INTERRUPT) && sInterrupted)
        sqlite3_interrupt(sInterrupted);
}

// The real file's own data follows right behind this in one block, which szOsFile makes large
// enough.
struct WrappedFile {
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
    interruptAtCall();
    if (strikes(InjectedSQLiteFault::IF_READ_ERROR))
        return SQLITE_IOERR_READ;
    return real(f)->pMethods->xRead(real(f), out, amount, offset);
}
// A struck write never reaches the real file, so its content stays as it was.
int xWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    interruptAtCall();
    if (strikes(InjectedSQLiteFault::IF_DISK_FULL))
        return SQLITE_FULL;
    if (strikes(InjectedSQLiteFault::IF_WRITE_ERROR))
        return SQLITE_IOERR_WRITE;
    return real(f)->pMethods->xWrite(real(f), data, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    interruptAtCall();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    interruptAtCall();
    if (strikes(InjectedSQLiteFault::IF_SYNC_ERROR))
        return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    interruptAtCall();
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    interruptAtCall();
    if (strikes(InjectedSQLiteFault::IF_BUSY_LOCK))
        return SQLITE_BUSY;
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
    interruptAtCall();
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    // Only taking a lock can meet another holder; letting go always works.
    if ((flags & SQLITE_SHM_LOCK) != 0) {
        interruptAtCall();
        if (strikes(InjectedSQLiteFault::IF_BUSY_LOCK))
            return SQLITE_BUSY;
    }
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
// A page mapped this way does not pass through xRead, so it never counts towards a read error.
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
    // SQLite closes a file whose pMethods is set even after a failed open, so the wrapper sets its
    // table only when the real file set one.
    file->pMethods = nullptr;
    const int result = sReal->xOpen(sReal, name, real(file), flags, outFlags);
    if (real(file)->pMethods)
        file->pMethods = &sMethods;
    return result;
}

void* xMalloc(int bytes)
{
    return strikes(InjectedSQLiteFault::IF_OUT_OF_MEMORY) ? nullptr : sRealMemory.xMalloc(bytes);
}
void* xRealloc(void* old, int bytes)
{
    return strikes(InjectedSQLiteFault::IF_OUT_OF_MEMORY) ? nullptr : sRealMemory.xRealloc(old, bytes);
}

// Memory SQLite handed out before keeps coming back through the wrapper,
// which gives it to the same allocator.
void wrapMemory()
{
    // A second wrap would read the wrapper back as the real allocator, and xMalloc would call
    // itself without end.
    if (sMemoryWrapped)
        return;
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &sRealMemory);
    // Freeing and sizing stay with the real functions. SQLite copies the table, so a local one is
    // enough.
    sqlite3_mem_methods wrapped = sRealMemory;
    wrapped.xMalloc = xMalloc;
    wrapped.xRealloc = xRealloc;
    sqlite3_config(SQLITE_CONFIG_MALLOC, &wrapped);
    sqlite3_initialize();
    sMemoryWrapped = true;
}

} // namespace

InjectedSQLiteFault::InjectedSQLiteFault()
{
    // This comes first because it restarts SQLite, which registers the platform's file systems
    // again and would displace the wrapper as the default.
    wrapMemory();
    sReal = sqlite3_vfs_find(nullptr);
    sWrapped = *sReal;
    sWrapped.zName = "injected-fault-files";
    sWrapped.szOsFile = static_cast<int>(sizeof(WrappedFile)) + sReal->szOsFile;
    sWrapped.xOpen = xOpen;
    // A busy wait gives up without a clock.
    sWrapped.xSleep = [](sqlite3_vfs*, int microseconds) { return microseconds; };
    sMethods = {3,           xClose,       xRead,       xWrite,      xTruncate,   xSync,
                xFileSize,   xLock,        xUnlock,     xCheckReservedLock,       xFileControl,
                xSectorSize, xDeviceCharacteristics,    xShmMap,     xShmLock,    xShmBarrier,
                xShmUnmap,   xFetch,       xUnfetch};
    disarm();
    sqlite3_vfs_register(&sWrapped, 1);
}

InjectedSQLiteFault::~InjectedSQLiteFault()
{
    disarm();
    sqlite3_vfs_unregister(&sWrapped);
    sqlite3_vfs_register(sReal, 1);
}

std::string InjectedSQLiteFault::name(Kind kind)
{
    // Indexed by Kind, so the order must match the enum; IF_KIND_COUNT has no entry.
    const char* const names[] = {"full disk", "write error", "sync error",   "read error",
                                 "busy lock", "interrupt",   "out of memory"};
    return names[kind];
}

void InjectedSQLiteFault::arm(Kind kind, int nth, sqlite3* interrupted)
{
    sKind = kind;
    sLeft = nth;
    sStruck = false;
    sInterrupted = interrupted;
    sArmed = true;
}

bool InjectedSQLiteFault::disarm()
{
    // sStruck stays until the next arm(), so asking twice gives the same answer.
    sArmed = false;
    sInterrupted = nullptr;
    return sStruck;
}

} // namespace TestSupport
