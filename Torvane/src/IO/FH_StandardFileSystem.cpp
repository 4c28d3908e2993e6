#include "IO/FH_StandardFileSystem.h"

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";
// Past this many names taken by something else, nothing is set aside.
constexpr int kMaxSetAsideNames = 100;

} // namespace

const char* const FileManager::FH_StandardFileSystem::SET_ASIDE_SUFFIX = ".unreadable";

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

void FileManager::FH_StandardFileSystem::addDownloadedBasePath(const std::string& folder, unsigned int key)
{
    const size_t before = mBasePaths.size();
    addBasePath(folder, key);
    if (mBasePaths.size() > before)
        mDownloadedFolders.push_back(folder);
}

bool FileManager::FH_StandardFileSystem::isDownloadedFile(const std::string& path) const
{
    std::string parent;
    return _downloadedFolderOf(path, parent) != nullptr;
}

const std::string* FileManager::FH_StandardFileSystem::_downloadedFolderOf(const std::string& path,
                                                                          std::string& parent) const
{
    // The file's own folder decides, never what a link leads to: a link in a
    // downloaded folder may point into the shipped content.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == path.size() || !FileHelper::realPath(path.substr(0, slash), parent))
        return nullptr;
    const std::string* downloaded = nullptr;
    for (const std::string& folder : mDownloadedFolders) {
        std::string resolvedFolder;
        if (FileHelper::realPath(folder, resolvedFolder) && FileHelper::isInsideFolder(parent, resolvedFolder))
            downloaded = &folder;
    }
    return downloaded;
}

bool FileManager::FH_StandardFileSystem::setAside(const std::string& path, const std::string& reason)
{
    // The file itself is renamed, never what a link leads to.
    std::string parent;
    const std::string* downloaded = _downloadedFolderOf(path, parent);
    std::string folder;
    if (!downloaded || !FileHelper::makeFolderInside(*downloaded, parent, folder))
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string source = folder + path.substr(slash);
    std::string setAsidePath;
    for (int number = 1; number <= kMaxSetAsideNames && setAsidePath.empty(); ++number) {
        const std::string candidate =
            number == 1 ? source + SET_ASIDE_SUFFIX : source + "." + std::to_string(number) + SET_ASIDE_SUFFIX;
        // Only a name holding nothing or an earlier set-aside file is taken:
        // a folder or a link of that name (an archive may ship either) is
        // left alone and the next name tried.
        struct stat info;
        if (::lstat(candidate.c_str(), &info) == 0 ? S_ISREG(info.st_mode) : errno == ENOENT)
            setAsidePath = candidate;
    }
    if (setAsidePath.empty() || std::rename(source.c_str(), setAsidePath.c_str()) != 0) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "downloaded file %s is unreadable (%s) and cannot be set aside\n",
                       path.c_str(), reason.c_str());
        return false;
    }
    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                   "downloaded file %s is unreadable (%s); set aside as %s, the shipped file is read instead\n",
                   path.c_str(), reason.c_str(), setAsidePath.c_str());
    return true;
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
    // A full path that already lies in a base folder (a level the editor
    // names by the content base path, a file in the user store) is read as it
    // stands; its real path is still checked when it resolves.
    if (isInsideBaseFolder(name))
        paths.push_back(name);
    const char* separator = !name.empty() && name[0] == '/' ? "" : "/";
    for (const auto& base : mBasePaths)
        paths.push_back(base.second + separator + name);
    return paths;
}

bool FileManager::FH_StandardFileSystem::_resolve(const std::string& path, PlatformPolicy policy,
                                                  std::string& resolved) const
{
    if (policy == PP_TRUSTED_ABSOLUTE_PATH) {
        resolved = path;
        return FileHelper::fileExists(path);
    }
    if (!FileHelper::realPath(path, resolved))
        return false;
    // A symbolic link may point anywhere; what it leads to counts, and it
    // must stay inside one of the base folders.
    for (const auto& base : mBasePaths) {
        std::string folder;
        if (FileHelper::realPath(base.second, folder) && FileHelper::isInsideFolder(resolved, folder))
            return true;
    }
    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                   "FH_StandardFileSystem: refused [%s]: it leads outside the base folders (%s)\n", path.c_str(),
                   resolved.c_str());
    return false;
}

void FileManager::FH_StandardFileSystem::fileExists(const std::string& name, SharedPtr<Callback> callback,
                                                    const PropertyList& userData, RequestId request,
                                                    PlatformPolicy policy)
{
    for (const std::string& path : _candidatePaths(name, policy)) {
        std::string resolved;
        if (!_resolve(path, policy, resolved))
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
    const unsigned long maxBytes = FileManager::getMaxFileSize(userData);
    for (const std::string& path : _candidatePaths(name, policy)) {
        std::string resolved;
        if (!_resolve(path, policy, resolved))
            continue;
        char* buffer = nullptr;
        unsigned long length = 0;
        const FileHelper::ReadResult read = FileHelper::readRegularFile(resolved, maxBytes, buffer, length);
        if (read != FileHelper::RR_OK) {
            if (read == FileHelper::RR_TOO_LARGE)
                Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                               "FH_StandardFileSystem: refused [%s]: larger than its reader's %lu bytes\n",
                               path.c_str(), maxBytes);
            else if (read != FileHelper::RR_MISSING)
                Logger::printf(kChannel, Logger::SEVERITY_ERROR, "FH_StandardFileSystem: refused [%s]: %s\n",
                               path.c_str(), FileHelper::describe(read));
            continue;
        }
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
