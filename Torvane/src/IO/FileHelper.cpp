#include "IO/FileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace Torvane {

bool FileHelper::fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool FileHelper::deleteFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

FileHelper::ReadResult FileHelper::readRegularFile(const std::string& path, unsigned long maxBytes, char*& buffer,
                                                   unsigned long& length)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once
    // and the type check below can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? RR_MISSING : RR_READ_ERROR;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return RR_READ_ERROR;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return RR_NOT_REGULAR;
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        return RR_TOO_LARGE;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    char* data = new (std::nothrow) char[size];
    size_t done = 0;
    while (data && done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    // A file cut short while it was read is as unusable as an unreadable one.
    if (!data || done != size) {
        delete[] data;
        return RR_READ_ERROR;
    }
    buffer = data;
    length = size;
    return RR_OK;
}

const char* FileHelper::describe(ReadResult result)
{
    switch (result) {
    case RR_OK:
        return "read";
    case RR_MISSING:
        return "missing";
    case RR_NOT_REGULAR:
        return "not a regular file";
    case RR_TOO_LARGE:
        return "larger than allowed";
    case RR_READ_ERROR:
        break;
    }
    return "read error";
}

bool FileHelper::realPath(const std::string& path, std::string& resolved)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return false;
    resolved = real;
    std::free(real);
    return true;
}

bool FileHelper::isInsideFolder(const std::string& resolvedPath, const std::string& resolvedFolder)
{
    if (resolvedFolder == "/")
        return !resolvedPath.empty() && resolvedPath[0] == '/';
    return resolvedPath.compare(0, resolvedFolder.size(), resolvedFolder) == 0 &&
           (resolvedPath.size() == resolvedFolder.size() || resolvedPath[resolvedFolder.size()] == '/');
}

} // namespace Torvane
