#pragma once

#include "IO/FileManager.h"

#include <map>
#include <string>

namespace Torvane {

// Serves content names from the device's file system, only ever inside its
// base folders (symbolic links included: what a name leads to must lie inside
// one), only regular files, and finishes every request before the request
// call returns. A read honours the size cap its user data names.
class FileManager::FH_StandardFileSystem : public FileManager::FileHandler {
public:
    // Folders are tried in ascending key order, equal keys in the order added.
    void addBasePath(const std::string& folder, unsigned int key);
    // A base folder of downloaded content, which shadows the shipped files of
    // the same names: a file in it that proves unreadable can be set aside.
    void addDownloadedBasePath(const std::string& folder, unsigned int key);

    void fileExists(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                    RequestId request, PlatformPolicy policy) override;
    void readFile(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                  RequestId request, PlatformPolicy policy) override;
    std::string getName() const override;

    // A content name may not climb out of a base folder: no ".." component,
    // no NUL byte, no backslash.
    static bool isSafeContentName(const std::string& name);

    // For the few readers that open full paths themselves (streamed music):
    // true only for a safe name that lies inside one of the base folders.
    bool isInsideBaseFolder(const std::string& path) const;

    // The path lies in a downloaded folder (by the folder it is in, not by
    // where a link leads).
    bool isDownloadedFile(const std::string& path) const;
    // Renames a file of a downloaded folder to its name plus SET_ASIDE_SUFFIX
    // (or, when a folder or link holds that name, plus ".2", ".3" ... before
    // the suffix), in the same real folder, so that later reads of its name
    // find the shipped file; logs an ERROR naming it, the reason and where it
    // went. False (nothing touched) for any other file.
    bool setAside(const std::string& path, const std::string& reason);
    static const char* const SET_ASIDE_SUFFIX;

private:
    // The downloaded folder (as added) a path's own folder lies in, with that
    // folder resolved into parent; null for any other path.
    const std::string* _downloadedFolderOf(const std::string& path, std::string& parent) const;
    std::vector<std::string> _candidatePaths(const std::string& name, PlatformPolicy policy) const;
    // The real path behind a candidate; false (a refusal logged) when nothing
    // is there or it leads outside the base folders.
    bool _resolve(const std::string& path, PlatformPolicy policy, std::string& resolved) const;

    std::multimap<unsigned int, std::string> mBasePaths;
    std::vector<std::string> mDownloadedFolders;
};

} // namespace Torvane
