#include "IO/FileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool FileHelper::isRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileHelper::isLinkLeavingItsFolder(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string resolvedFolder, resolvedTarget;
    if (!realPath(folder, resolvedFolder) || !realPath(path, resolvedTarget))
        return true;
    return !isInsideFolder(resolvedTarget, resolvedFolder);
}

namespace {

// A new temporary file beside path holding bytes, flushed to disk; its name,
// or empty with reason set.
std::string writeTemporaryBeside(const std::string& path, const std::string& bytes, std::string& reason)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    // mkstemp creates with O_EXCL: an existing file or link of that name is
    // never opened, and two processes never share one.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return "";
    }
    size_t done = 0;
    int writeError = EIO;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            writeError = wrote < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    bool complete = done == bytes.size();
    if (complete && ::fsync(fd) != 0) {
        writeError = errno;
        complete = false;
    }
    ::close(fd);
    if (!complete) {
        reason = std::strerror(writeError);
        std::remove(temporary.c_str());
        return "";
    }
    return temporary;
}

} // namespace

bool FileHelper::replaceFileContents(const std::string& path, const std::string& bytes, std::string& reason)
{
    if (isLinkLeavingItsFolder(path)) {
        reason = "a link that leaves its folder";
        return false;
    }
    const std::string temporary = writeTemporaryBeside(path, bytes, reason);
    if (temporary.empty())
        return false;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool FileHelper::createFileContents(const std::string& path, const std::string& bytes, bool& existed,
                                    std::string& reason)
{
    existed = false;
    const std::string temporary = writeTemporaryBeside(path, bytes, reason);
    if (temporary.empty())
        return false;
    // A hard link, unlike rename, never replaces what is already there.
    const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
    const int linkError = errno;
    std::remove(temporary.c_str());
    if (!linked) {
        existed = linkError == EEXIST;
        reason = std::strerror(linkError);
    }
    return linked;
}

} // namespace Torvane
