/*
 * Queues file requests, hands them to the content source and reports the answers to the file
 * manager. _pumpQueue moves a request from mQueue to the pending map of its kind, and a notify
 * call takes it out again by the path that was tried. A hit goes to the request's callback; a miss
 * returns to the queue with the next base path, or fails back to the file manager when none is
 * left. Each notify ends with a pump, so answers keep the queue moving. Resources, a base path and
 * the allowed extensions must be set before requests are accepted.
 */
#include "Editor/DropboxFileHandler.h"

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <utility>

using Torvane::FileManager;

namespace Rururuvo {

DropboxFileHandler* DropboxFileHandler::getInstancePtr()
{
    // Made at the first call and never deleted, so it stays valid while other static objects are
    // destroyed.
    static DropboxFileHandler* instance = new DropboxFileHandler();
    return instance;
}

void DropboxFileHandler::reset()
{
    // An answer that arrives after this finds nothing pending, and its closing pump stops at the
    // null mResources. The base paths and lists must be filled again before the handler serves
    // anything.
    mResources = nullptr;
    mPendingExists.clear();
    mPendingReads.clear();
    mQueue.clear();
    mBasePaths.clear();
    mAllowedExtensions.clear();
    mNamesNeverServed.clear();
    mFoldersNeverRead.clear();
}

bool DropboxFileHandler::_extensionAllowed(const std::string& name) const
{
    return mAllowedExtensions.count(Torvane::StringHelper::getExtension(name)) > 0;
}

void DropboxFileHandler::fileExists(const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                                    const Torvane::PropertyList& userData, FileManager::RequestId request,
                                    FileManager::PlatformPolicy)
{
    // A refused name never enters the queue; it is failed back to the file manager at once. Names
    // never served are matched whole.
    if (!mResources || mBasePaths.empty() || !_extensionAllowed(name) || mNamesNeverServed.count(name)) {
        FileManager::getInstancePtr()->_existFail(request, this, callback, userData);
        return;
    }
    _request(RequestInfo::EXISTS, name, callback, userData, request);
}

void DropboxFileHandler::readFile(const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                                  const Torvane::PropertyList& userData, FileManager::RequestId request,
                                  FileManager::PlatformPolicy)
{
    bool neverRead = false;
    // A folder matches anywhere in the name, not just at its start. This list holds back reads
    // only; fileExists does not consult it.
    for (const std::string& folder : mFoldersNeverRead)
        neverRead = neverRead || name.find(folder) != std::string::npos;
    if (!mResources || mBasePaths.empty() || !_extensionAllowed(name) || mNamesNeverServed.count(name) ||
        neverRead) {
        FileManager::getInstancePtr()->_readFail(request, this, callback, userData);
        return;
    }
    _request(RequestInfo::READ, name, callback, userData, request);
}

void DropboxFileHandler::_request(int kind, const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                                  const Torvane::PropertyList& userData, FileManager::RequestId request)
{
    RequestInfo info;
    info.kind = kind;
    info.requestedName = name;
    info.userData = userData;
    info.request = request;
    if (kind == RequestInfo::EXISTS)
        info.existsCallback = callback;
    else
        info.readCallback = callback;

    // A name already out at the source is answered together with it.
    auto& pending = kind == RequestInfo::EXISTS ? mPendingExists : mPendingReads;
    for (const auto& entry : pending) {
        if (entry.second.requestedName != name)
            continue;
        // The copy keeps the tried path and base path index of the request already out, so both
        // take the same answer and, on a miss, go on from the same base path. Only the caller's
        // own callback, user data and id are replaced.
        RequestInfo copy = entry.second;
        copy.existsCallback = info.existsCallback;
        copy.readCallback = info.readCallback;
        copy.userData = userData;
        copy.request = request;
        pending.emplace(entry.first, std::move(copy));
        return;
    }

    info.basePathIndex = 0;
    // No separator is added, so the slash must come from the base path or the name: "Content" and
    // "/Levels/a.xml" give "Content/Levels/a.xml".
    info.triedPath = mBasePaths[0] + name;
    mQueue.push_back(std::move(info));
    _pumpQueue();
}

void DropboxFileHandler::_pumpQueue()
{
    // Four outstanding requests still let a fifth go out; at five the queue waits. Requests that
    // joined a pending one count too.
    if (mQueue.empty() || outstandingCount() > MAX_OUTSTANDING || !mResources)
        return;
    // One request is sent per call. A source that answers at once re-enters this method through
    // notify, so a single call can still drain the queue.
    RequestInfo info = std::move(mQueue.front());
    mQueue.pop_front();
    // Path and kind are copied because info is moved into the pending map, and an answer inside
    // the call erases that entry while the source still uses the path.
    const std::string triedPath = info.triedPath;
    const int kind = info.kind;
    (kind == RequestInfo::READ ? mPendingReads : mPendingExists).emplace(triedPath, std::move(info));
    // The source may answer inside the call.
    if (kind == RequestInfo::READ)
        mResources->fileManagerLoad(triedPath);
    else
        mResources->fileManagerQueryExists(triedPath);
}

std::vector<DropboxFileHandler::RequestInfo> DropboxFileHandler::_takePending(int kind, const std::string& triedPath)
{
    auto& pending = kind == RequestInfo::EXISTS ? mPendingExists : mPendingReads;
    std::vector<RequestInfo> taken;
    const auto range = pending.equal_range(triedPath);
    // The requests are moved out and erased before any callback runs, so a callback may start new
    // requests without disturbing this range.
    for (auto it = range.first; it != range.second; ++it)
        taken.push_back(std::move(it->second));
    pending.erase(range.first, range.second);
    return taken;
}

void DropboxFileHandler::_fail(const RequestInfo& request)
{
    FileManager* manager = FileManager::getInstancePtr();
    if (request.kind == RequestInfo::EXISTS)
        manager->_existFail(request.request, this, request.existsCallback, request.userData);
    else
        manager->_readFail(request.request, this, request.readCallback, request.userData);
}

void DropboxFileHandler::_notFoundHere(RequestInfo request)
{
    // With two base paths, a miss at index 0 queues the request for index 1, and a miss there
    // reaches 2 and fails it. Nothing is sent from here; the notify methods pump after their loop.
    ++request.basePathIndex;
    if (request.basePathIndex >= static_cast<int>(mBasePaths.size())) {
        _fail(request);
        return;
    }
    request.triedPath = mBasePaths[static_cast<size_t>(request.basePathIndex)] + request.requestedName;
    mQueue.push_back(std::move(request));
}

void DropboxFileHandler::notifyFileExists(const std::string& triedPath, bool exists, const std::string& fullPath)
{
    for (RequestInfo& request : _takePending(RequestInfo::EXISTS, triedPath)) {
        if (!exists) {
            _notFoundHere(std::move(request));
            continue;
        }
        FileManager::getInstancePtr()->_existSuccess(request.request, this);
        // The parameters point at the taken request's user data, which lives only until this loop
        // ends; a callback that needs it later must copy it.
        FileManager::FileExistsCallbackParameters parameters{request.requestedName, true,
                                                             fullPath.empty() ? triedPath : fullPath, NAME,
                                                             &request.userData};
        if (request.existsCallback)
            request.existsCallback->invoke(&parameters);
    }
    _pumpQueue();
}

void DropboxFileHandler::notifyFileReadFail(const std::string& triedPath)
{
    for (RequestInfo& request : _takePending(RequestInfo::READ, triedPath))
        _notFoundHere(std::move(request));
    _pumpQueue();
}

void DropboxFileHandler::notifyFileReadSuccess(const std::string& triedPath, const std::string& localFile)
{
    for (RequestInfo& request : _takePending(RequestInfo::READ, triedPath)) {
        char* buffer = nullptr;
        unsigned long length = 0;
        // The file is read once for each waiting request, since each callback gets a buffer of its
        // own and the size limit depends on that request's user data.
        const Torvane::FileHelper::ReadResult read = Torvane::FileHelper::readRegularFile(
            localFile, FileManager::getMaxFileSize(request.userData), buffer, length);
        if (read != Torvane::FileHelper::RR_OK) {
            Torvane::Logger::printf("Editor", Torvane::Logger::SEVERITY_ERROR, "DropboxFileHandler: %s not read: %s\n",
                                    localFile.c_str(), Torvane::FileHelper::describe(read));
            _notFoundHere(std::move(request));
            continue;
        }
        FileManager::getInstancePtr()->_readSuccess(request.request, this);
        FileManager::ReadFileCallbackParameters parameters{request.requestedName, buffer, length, localFile, NAME,
                                                           &request.userData};
        // A buffer handed to a callback is not freed here, so it passes to the receiving side;
        // without a callback it is released at once.
        if (request.readCallback)
            request.readCallback->invoke(&parameters);
        else
            delete[] buffer;
    }
    _pumpQueue();
}

} // namespace Rururuvo
