#pragma once

#include <string>

namespace Rururuvo::Desktop {

// Keeps the player's data folder to one running copy of the game: an advisory
// lock on the folder itself, held until the object goes. Nothing inside the
// folder takes part, so no file, folder or link put there can weaken it, and
// a link to the folder shares its lock. The system drops the lock with the
// process however it ends, so none is ever left behind.
class UserFolderLock {
public:
    enum class Result {
        Held,
        // Another process holds the folder.
        HeldElsewhere,
        // No lock can be had here (the folder cannot be opened, a file
        // system without locks): the reason says why.
        Unavailable,
    };

    UserFolderLock() = default;
    ~UserFolderLock();
    UserFolderLock(const UserFolderLock&) = delete;
    UserFolderLock& operator=(const UserFolderLock&) = delete;

    // Never waits, and changes nothing in the folder (a read-only one too).
    Result acquire(const std::string& folder, std::string& reason);
    void release();

private:
    int mFd = -1;
};

} // namespace Rururuvo::Desktop
