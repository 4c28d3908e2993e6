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
    release();
    const std::string path = folder + "/" + kFileName;
    // Not through a link, and a FIFO in its place cannot block the start.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0600);
    // A folder the player made read-only still shares the lock of its file.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) {
        reason = path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        reason = path + ": " + std::strerror(error);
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
