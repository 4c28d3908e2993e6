#pragma once

// SQLite's default file system with two faults a test can switch: a full
// disk (every write fails as a full disk does) and sleeps that return at once,
// so a busy wait gives up without a clock. Connections opened while it is in
// place use it; it stays the default until it is destroyed. The wrapper's
// state outlives it: connections opened through it may close later.
namespace TestSupport {

class StorageFaultFiles {
public:
    StorageFaultFiles();
    ~StorageFaultFiles();
    StorageFaultFiles(const StorageFaultFiles&) = delete;
    StorageFaultFiles& operator=(const StorageFaultFiles&) = delete;

    static void setDiskFull(bool full);
    // Writes refused since the last setDiskFull(true).
    static int refusedWrites();
};

} // namespace TestSupport
