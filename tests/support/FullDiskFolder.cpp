/*
 * Mounts a tiny tmpfs and writes to one file until the kernel reports ENOSPC. A failure on the way
 * is kept as text, and the destructor unmounts only what was mounted.
 */
#include "support/FullDiskFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace TestSupport {

FullDiskFolder::FullDiskFolder(std::string path) : mPath(std::move(path))
{
    std::error_code ignored;
    std::filesystem::create_directories(mPath, ignored);
    if (::mount("tmpfs", mPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k,mode=0777") != 0) {
        mFailure = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
        return;
    }
    mMounted = true;
    const std::string filler = mPath + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::vector<char> page(4096, 'x');
    // Only ENOSPC counts as full. An interrupted write is repeated, any other error ends the loop,
    // and a failed open skips it.
    while (fd >= 0 && !mFull) {
        const ssize_t wrote = ::write(fd, page.data(), page.size());
        mFull = wrote < 0 && errno == ENOSPC;
        if (wrote < 0 && !mFull && errno != EINTR)
            break;
    }
    if (fd >= 0)
        ::close(fd);
    if (!mFull)
        mFailure = "the tmpfs did not fill";
}

FullDiskFolder::~FullDiskFolder()
{
    // MNT_DETACH lets the unmount succeed even while a file there is open.
    if (mMounted)
        ::umount2(mPath.c_str(), MNT_DETACH);
}

} // namespace TestSupport
