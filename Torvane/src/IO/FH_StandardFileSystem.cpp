#include "IO/FH_StandardFileSystem.h"

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";

// The whole regular file at path, or false when it is not one or cannot be read.
bool readWholeFile(const std::string& path, char*& buffer, unsigned long& length)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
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
    if (!data || done != size) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "FH_StandardFileSystem: could not read [%s]\n", path.c_str());
        delete[] data;
        return false;
    }
    buffer = data;
    length = size;
    return true;
}

} // namespace

void FileManager::FH_StandardFileSystem::addBasePath(const std::string& folder, unsigned int key)
{
    // An empty folder would put content names at the file-system root.
    if (folder.empty() || folder.find('\0') != std::string::npos) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "FH_StandardFileSystem: refused base folder [%s]\n",
                       folder.c_str());
        return;
    }
    std::string stored = folder;
    while (stored.size() > 1 && stored.back() == '/')
        stored.pop_back();
    mBasePaths.emplace(key, stored);
}

bool FileManager::FH_StandardFileSystem::isSafeContentName(const std::string& name)
{
    if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool FileManager::FH_StandardFileSystem::isInsideBaseFolder(const std::string& path) const
{
    if (path.empty() || path[0] != '/' || !isSafeContentName(path))
        return false;
    for (const auto& base : mBasePaths) {
        const std::string& folder = base.second;
        const bool rooted = folder.back() == '/';
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            (rooted || path[folder.size()] == '/'))
            return true;
    }
    return false;
}

std::vector<std::string> FileManager::FH_StandardFileSystem::_candidatePaths(const std::string& name,
                                                                             PlatformPolicy policy) const
{
    std::vector<std::string> paths;
    if (policy == PP_TRUSTED_ABSOLUTE_PATH) {
        if (!name.empty() && name[0] == '/' && name.find('\0') == std::string::npos)
            paths.push_back(name);
        else
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "FH_StandardFileSystem: not an absolute path [%s]\n",
                           name.c_str());
        return paths;
    }
    if (!isSafeContentName(name)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "FH_StandardFileSystem: refused unsafe file name [%s]\n",
                       name.c_str());
        return paths;
    }
    const char* separator = !name.empty() && name[0] == '/' ? "" : "/";
    for (const auto& base : mBasePaths)
        paths.push_back(base.second + separator + name);
    return paths;
}

void FileManager::FH_StandardFileSystem::fileExists(const std::string& name, SharedPtr<Callback> callback,
                                                    const PropertyList& userData, RequestId request,
                                                    PlatformPolicy policy)
{
    for (const std::string& path : _candidatePaths(name, policy)) {
        if (!FileHelper::fileExists(path))
            continue;
        FileManager::getInstancePtr()->_existSuccess(request, this);
        if (callback) {
            FileExistsCallbackParameters result{name, true, path, getName(), &userData};
            callback->invoke(&result);
        }
        return;
    }
    FileManager::getInstancePtr()->_existFail(request, this, callback, userData);
}

void FileManager::FH_StandardFileSystem::readFile(const std::string& name, SharedPtr<Callback> callback,
                                                  const PropertyList& userData, RequestId request,
                                                  PlatformPolicy policy)
{
    for (const std::string& path : _candidatePaths(name, policy)) {
        char* buffer = nullptr;
        unsigned long length = 0;
        if (!readWholeFile(path, buffer, length))
            continue;
        FileManager::getInstancePtr()->_readSuccess(request, this);
        if (callback) {
            ReadFileCallbackParameters result{name, buffer, length, path, getName(), &userData};
            callback->invoke(&result);
        } else {
            delete[] buffer;
        }
        return;
    }
    FileManager::getInstancePtr()->_readFail(request, this, callback, userData);
}

std::string FileManager::FH_StandardFileSystem::getName() const
{
    return "FILE_SYSTEM";
}

} // namespace Torvane
