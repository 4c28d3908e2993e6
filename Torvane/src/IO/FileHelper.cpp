#include "IO/FileHelper.h"

#include "IO/SaveTemporary.h"
#include "Utilities/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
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

const char* const kWriteChannel = "Torvane";

bool refuseWrite(const std::string& path, const std::string& root, const std::string& why,
                 std::string* reason = nullptr)
{
    if (reason)
        *reason = why;
    Logger::printf(kWriteChannel, Logger::SEVERITY_ERROR, "%s is refused for writing (%s): the user folder is %s\n",
                   path.c_str(), why.c_str(), root.c_str());
    return false;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool FileHelper::makeFolderInside(const std::string& root, const std::string& folder, std::string& resolved,
                                  std::string* why)
{
    std::string realRoot;
    if (root.empty() || folder.empty())
        return refuseWrite(folder, root, "no user folder", why);
    if (!realPath(root, realRoot)) {
        std::error_code error;
        std::filesystem::create_directories(root, error);
        if (!realPath(root, realRoot))
            return refuseWrite(folder, root, "the user folder cannot be made", why);
    }
    if (!isFolder(realRoot))
        return refuseWrite(folder, root, "the user folder is no folder", why);
    std::string current = "/";
    if (folder[0] != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (!here)
            return refuseWrite(folder, root, "no working folder", why);
        current = here;
        std::free(here);
    }
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string step = folder.substr(start, end - start);
        start = end + 1;
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            // current is resolved, so its parent on paper is its parent on disk.
            const size_t slash = current.find_last_of('/');
            current = slash == 0 || slash == std::string::npos ? "/" : current.substr(0, slash);
            continue;
        }
        const std::string next = joined(current, step);
        struct stat info;
        if (::lstat(next.c_str(), &info) != 0) {
            const int missing = errno;
            if (missing != ENOENT)
                return refuseWrite(folder, root, next + ": " + std::strerror(missing), why);
            if (!isInsideFolder(current, realRoot))
                return refuseWrite(folder, root, current + " lies outside it", why);
            if (::mkdir(next.c_str(), 0755) != 0) {
                const int failed = errno;
                if (failed != EEXIST)
                    return refuseWrite(folder, root, next + ": " + std::strerror(failed), why);
            }
        }
        std::string real;
        if (!realPath(next, real))
            return refuseWrite(folder, root, next + " leads nowhere", why);
        if (!isFolder(real))
            return refuseWrite(folder, root, next + " is no folder", why);
        current = real;
    }
    if (!isInsideFolder(current, realRoot))
        return refuseWrite(folder, root, "it leads to " + current, why);
    resolved = current;
    return true;
}

bool FileHelper::fileInside(const std::string& root, const std::string& path, std::string& resolved)
{
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return refuseWrite(path, root, "no file name");
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string realFolder;
    if (!makeFolderInside(root, folder, realFolder))
        return false;
    const std::string candidate = joined(realFolder, name);
    struct stat info;
    if (::lstat(candidate.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            std::string target, realRoot;
            if (!realPath(candidate, target))
                return refuseWrite(path, root, "a link that leads nowhere");
            if (!realPath(root, realRoot) || !isInsideFolder(target, realRoot))
                return refuseWrite(path, root, "a link to " + target);
            if (::stat(candidate.c_str(), &info) != 0)
                return refuseWrite(path, root, std::strerror(errno));
        }
        if (!S_ISREG(info.st_mode))
            return refuseWrite(path, root, "not a regular file");
    } else if (errno != ENOENT) {
        return refuseWrite(path, root, std::strerror(errno));
    }
    resolved = candidate;
    return true;
}

bool FileHelper::replaceFileContents(const std::string& path, const std::string& bytes, std::string& reason,
                                     int* error)
{
    int failure = ELOOP;
    if (error)
        *error = 0;
    if (isLinkLeavingItsFolder(path)) {
        reason = "a link that leaves its folder";
    } else {
        const std::string temporary = SaveTemporary::writeBeside(path, bytes, reason, &failure);
        if (!temporary.empty() && std::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        if (!temporary.empty()) {
            failure = errno;
            reason = std::strerror(failure);
            std::remove(temporary.c_str());
        }
    }
    if (error)
        *error = failure;
    return false;
}

bool FileHelper::createFileContents(const std::string& path, const std::string& bytes, bool& existed,
                                    std::string& reason)
{
    existed = false;
    const std::string temporary = SaveTemporary::writeBeside(path, bytes, reason);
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
