#pragma once

#include <string>

namespace Rururuvo::Desktop {

// Keeps the player's data folder to one running copy of the game: an advisory
// lock on a file inside it, held until the object goes. The system drops the
// lock with the process however it ends, so none is ever left behind.
class UserFolderLock {
public:
    static constexpr const char* kFileName = "rururuvo.lock";

    enum class Result {
        Held,
        // Another process holds the folder.
        HeldElsewhere,
        // No lock can be had here (a read-only folder without the file, a
        // link in its place): the reason says why.
        Unavailable,
    };

    UserFolderLock() = default;
    ~UserFolderLock();
    UserFolderLock(const UserFolderLock&) = delete;
    UserFolderLock& operator=(const UserFolderLock&) = delete;

    // Never waits. Opening the file another copy made changes nothing in the
    // folder.
    Result acquire(const std::string& folder, std::string& reason);
    void release();

private:
    int mFd = -1;
};

} // namespace Rururuvo::Desktop
