/*
 * Holds an flock through an open descriptor of the folder; mFd is -1 when nothing is held, so
 * release can be repeated.
 */
#include "UserFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Rururuvo::Desktop {

UserFolderLock::~UserFolderLock()
{
    release();
}

UserFolderLock::Result UserFolderLock::acquire(const std::string& folder, std::string& reason)
{
    // A lock still held here would conflict with the new descriptor, even within one process.
    release();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        reason = folder + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        reason = folder + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    mFd = fd;
    return Result::Held;
}

void UserFolderLock::release()
{
    if (mFd < 0)
        return;
    ::close(mFd);
    mFd = -1;
}

} // namespace Rururuvo::Desktop
