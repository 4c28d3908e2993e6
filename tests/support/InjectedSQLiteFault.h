#pragma once

#include <string>

struct sqlite3;

// SQLite's default file system and allocator with one fault a test arms:
// the Nth call of one kind, counted from arming, fails as failing storage or
// memory does. Connections opened while it is in place use it; it passes
// every call through until armed. The allocator stays for the process (it
// can only be set while SQLite is shut down, so it is set once, before the
// first connection of the test opens); the file system goes with the object.
namespace TestSupport {

class InjectedSQLiteFault {
public:
    enum Kind {
        // The Nth write of a file says the disk is full.
        IF_DISK_FULL,
        IF_WRITE_ERROR,
        IF_SYNC_ERROR,
        IF_READ_ERROR,
        // The Nth file or shared-memory lock is taken by another.
        IF_BUSY_LOCK,
        // The connection is interrupted at the Nth call of the file system.
        IF_INTERRUPT,
        // The Nth allocation fails.
        IF_OUT_OF_MEMORY,
        IF_KIND_COUNT
    };

    InjectedSQLiteFault();
    ~InjectedSQLiteFault();
    InjectedSQLiteFault(const InjectedSQLiteFault&) = delete;
    InjectedSQLiteFault& operator=(const InjectedSQLiteFault&) = delete;

    static std::string name(Kind kind);
    // Arms the fault; an interrupt goes to the given connection.
    static void arm(Kind kind, int nth, sqlite3* interrupted = nullptr);
    // Disarms it; whether it struck since arming.
    static bool disarm();
};

} // namespace TestSupport
