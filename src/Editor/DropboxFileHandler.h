#pragma once

#include "Containers/SharedPtr.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Rururuvo {

class DropboxFileHandler;

// A developer's copy of the content tree that the handler below reads from.
// Paths are below the copy's root ("Content/Levels/x.png"); every answer goes
// back to the handler through its notify operations, now or later.
class DropboxResources {
public:
    virtual ~DropboxResources() = default;
    virtual void fileManagerQueryExists(const std::string& path) = 0;
    virtual void fileManagerLoad(const std::string& path) = 0;
};

// Puts a developer's content copy ahead of the shipped content in the file
// manager. Requests wait in a queue and at most five are out at a time, so a
// slow source is never flooded; a file the copy does not hold goes on to the
// next handler. Main thread only.
class DropboxFileHandler : public Torvane::FileManager::FileHandler {
public:
    static constexpr const char* NAME = "DROPBOX";
    // More outstanding than this and the queue waits.
    static constexpr size_t MAX_OUTSTANDING = 4;

    struct RequestInfo {
        enum Kind { EXISTS = 0, READ = 1 };
        int kind = EXISTS;
        std::string requestedName;
        std::string triedPath;
        Torvane::SharedPtr<Torvane::Callback> existsCallback;
        Torvane::SharedPtr<Torvane::Callback> readCallback;
        Torvane::PropertyList userData;
        int basePathIndex = 0;
        // The file manager's id of the request this answers.
        Torvane::FileManager::RequestId request = 0;
    };

    static DropboxFileHandler* getInstancePtr();
    // Empties the queue, the pending requests and the lists, and forgets the
    // resources; for tests and for a developer folder that goes away.
    void reset();

    void init(DropboxResources* resources) { mResources = resources; }
    DropboxResources* resources() const { return mResources; }

    void addBasePath(const std::string& path) { mBasePaths.push_back(path); }
    void addAllowedExtension(const std::string& extension) { mAllowedExtensions.insert(extension); }
    void addNameNeverServed(const std::string& name) { mNamesNeverServed.insert(name); }
    void addFolderNeverRead(const std::string& folder) { mFoldersNeverRead.insert(folder); }
    const std::set<std::string>& allowedExtensions() const { return mAllowedExtensions; }

    void fileExists(const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                    const Torvane::PropertyList& userData, Torvane::FileManager::RequestId request,
                    Torvane::FileManager::PlatformPolicy policy) override;
    void readFile(const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                  const Torvane::PropertyList& userData, Torvane::FileManager::RequestId request,
                  Torvane::FileManager::PlatformPolicy policy) override;
    std::string getName() const override { return NAME; }

    // fullPath, when given, is where the file lies on disk; the answer
    // reports it in place of the tried path.
    void notifyFileExists(const std::string& triedPath, bool exists, const std::string& fullPath = std::string());
    // localFile is read at once; one that cannot be read counts as a failed read.
    void notifyFileReadSuccess(const std::string& triedPath, const std::string& localFile);
    void notifyFileReadFail(const std::string& triedPath);

    bool _extensionAllowed(const std::string& name) const;
    void _pumpQueue();

    size_t queuedCount() const { return mQueue.size(); }
    size_t outstandingCount() const { return mPendingExists.size() + mPendingReads.size(); }

private:
    DropboxFileHandler() = default;
    DropboxFileHandler(const DropboxFileHandler&) = delete;
    DropboxFileHandler& operator=(const DropboxFileHandler&) = delete;

    void _request(int kind, const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                  const Torvane::PropertyList& userData, Torvane::FileManager::RequestId request);
    // Takes every pending request of that kind and tried path out, in order.
    std::vector<RequestInfo> _takePending(int kind, const std::string& triedPath);
    // Next base path, or on to the next handler when none is left.
    void _notFoundHere(RequestInfo request);
    void _fail(const RequestInfo& request);

    DropboxResources* mResources = nullptr;
    std::multimap<std::string, RequestInfo> mPendingExists;
    std::multimap<std::string, RequestInfo> mPendingReads;
    std::deque<RequestInfo> mQueue;
    std::vector<std::string> mBasePaths;
    std::set<std::string> mAllowedExtensions;
    std::set<std::string> mNamesNeverServed;
    std::set<std::string> mFoldersNeverRead;
};

} // namespace Rururuvo
