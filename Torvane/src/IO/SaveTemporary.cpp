/*
 * Writes bytes to a new hidden file next to the target and recognises such files by name later.
 * writeBeside returns the temporary's path only once the data is written, synced and closed; the
 * caller then renames or removes it. On failure it removes the file itself and returns an empty
 * string. The two name checks rely on the same marker and suffix length that writeBeside builds
 * with, so these must change together.
 */
#include "IO/SaveTemporary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Torvane {

namespace {

bool isRandomCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::string SaveTemporary::writeBeside(const std::string& path, const std::string& bytes, std::string& reason,
                                       int* error)
{
    // For "saves/a.xml" the temporary starts with "saves/.a.xml". Staying in the target's folder
    // keeps both on one file system, which a later rename needs.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name + kMarker + std::string(kRandomLength, 'X');
    // mkstemp creates with O_EXCL: an existing file or link of that name is
    // never opened, and two processes never share one.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (error)
            *error = errno;
        reason = std::strerror(errno);
        return "";
    }
    size_t done = 0;
    int writeError = EIO;
    // write may take only part of the bytes, so the loop resumes at done; an interrupted call is
    // simply repeated.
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
    // Synced before the caller can rename, so that the new name does not come to stand for data
    // still unwritten.
    if (complete && ::fsync(fd) != 0) {
        writeError = errno;
        complete = false;
    }
    // The descriptor is closed in either case, but a close error is recorded only if nothing
    // failed earlier, so the first cause is the one reported.
    if (::close(fd) != 0 && complete) {
        writeError = errno;
        complete = false;
    }
    if (!complete) {
        if (error)
            *error = writeError;
        reason = std::strerror(writeError);
        ::unlink(temporary.c_str());
        return "";
    }
    return temporary;
}

bool SaveTemporary::isMadeFrom(const std::string& entry, const std::string& prefix)
{
    if (entry.size() != prefix.size() + kRandomLength || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i)
        if (!isRandomCharacter(entry[i]))
            return false;
    return true;
}

bool SaveTemporary::isTemporaryName(const std::string& entry)
{
    const size_t marker = std::strlen(kMarker);
    // "." + at least one character of the saved name + marker + suffix.
    if (entry.size() < 2 + marker + kRandomLength || entry[0] != '.')
        return false;
    // Only the tail is compared, so the saved name in front may contain anything, even the marker
    // itself.
    const size_t at = entry.size() - kRandomLength - marker;
    return isMadeFrom(entry.substr(at), kMarker);
}

} // namespace Torvane
