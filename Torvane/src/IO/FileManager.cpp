#include "IO/FileManager.h"

#include "IO/FH_StandardFileSystem.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <climits>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/IO/FileManager";
const char* const kChannel = "Torvane";

} // namespace

const char* const FileManager::NOT_FOUND = "NOT_FOUND";
const char* const FileManager::MAX_FILE_SIZE_KEY = "MaxFileSize";

void FileManager::setMaxFileSize(PropertyList& userData, unsigned long maxBytes)
{
    const unsigned long limited = maxBytes > static_cast<unsigned long>(INT_MAX) ? INT_MAX : maxBytes;
    userData.setValueForKey(MAX_FILE_SIZE_KEY, Property(static_cast<int>(limited)));
}

unsigned long FileManager::getMaxFileSize(const PropertyList& userData)
{
    const Property* value = userData.getValueForKey(MAX_FILE_SIZE_KEY);
    if (!value || value->asInt() <= 0)
        return DEFAULT_MAX_FILE_SIZE;
    return static_cast<unsigned long>(value->asInt());
}

FileManager::FileManager()
    : mDefaultHandler(new FH_StandardFileSystem())
    , mNextRequestId(1)
{
    addFileHandler(STANDARD_HANDLER_PRIORITY, mDefaultHandler);
    updatePlatformTags();
}

FileManager::~FileManager()
{
    delete mDefaultHandler;
}

FileManager* FileManager::getInstancePtr()
{
    static FileManager* sInstance = new FileManager();
    return sInstance;
}

void FileManager::reset()
{
    FileManager* manager = getInstancePtr();
    manager->mFileHandlers.clear();
    manager->mPendingExists.clear();
    manager->mPendingReads.clear();
    delete manager->mDefaultHandler;
    manager->mDefaultHandler = new FH_StandardFileSystem();
    manager->addFileHandler(STANDARD_HANDLER_PRIORITY, manager->mDefaultHandler);
    manager->updatePlatformTags();
}

void FileManager::addFileHandler(int priority, FileHandler* handler)
{
    TORVANE_ASSERT(kWhere, handler != nullptr);
    // A multimap inserts after the entries of an equal key.
    mFileHandlers.emplace(priority, handler);
}

void FileManager::removeFileHandler(FileHandler* handler)
{
    for (auto it = mFileHandlers.begin(); it != mFileHandlers.end(); ++it) {
        if (it->second == handler) {
            mFileHandlers.erase(it);
            return;
        }
    }
}

void FileManager::updatePlatformTags()
{
    mPlatformTags = PlatformManager::getInstancePtr()->getPrioritizedPlatformTags();
}

void FileManager::fileExists(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                             PlatformPolicy policy)
{
    _startRequest(RK_EXISTS, name, callback, userData, policy);
}

void FileManager::readFile(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                           PlatformPolicy policy)
{
    _startRequest(RK_READ, name, callback, userData, policy);
}

bool FileManager::setAsideUnreadable(const ReadFileCallbackParameters& read, const std::string& reason)
{
    // Setting aside logs the one line itself, also when the rename fails.
    if (read.handlerName == mDefaultHandler->getName() && mDefaultHandler->isDownloadedFile(read.fullPath))
        return mDefaultHandler->setAside(read.fullPath, reason);
    Logger::printf("Torvane", Logger::SEVERITY_ERROR, "file %s is unreadable (%s)\n",
                   read.fullPath.empty() ? read.path.c_str() : read.fullPath.c_str(), reason.c_str());
    return false;
}

void FileManager::_existSuccess(RequestId request, FileHandler*)
{
    _success(RK_EXISTS, request);
}

void FileManager::_readSuccess(RequestId request, FileHandler*)
{
    _success(RK_READ, request);
}

void FileManager::_existFail(RequestId request, FileHandler* handler, SharedPtr<Callback> callback,
                             const PropertyList& userData)
{
    _fail(RK_EXISTS, request, handler, callback, userData);
}

void FileManager::_readFail(RequestId request, FileHandler* handler, SharedPtr<Callback> callback,
                            const PropertyList& userData)
{
    _fail(RK_READ, request, handler, callback, userData);
}

std::map<FileManager::RequestId, FileManager::FileRecord>& FileManager::_pending(RequestKind kind)
{
    return kind == RK_EXISTS ? mPendingExists : mPendingReads;
}

void FileManager::_startRequest(RequestKind kind, const std::string& name, SharedPtr<Callback> callback,
                                const PropertyList& userData, PlatformPolicy policy)
{
    // Refused before any handler sees it: no handler is trusted to catch it.
    if (policy != PP_TRUSTED_ABSOLUTE_PATH && !FH_StandardFileSystem::isSafeContentName(name)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "FileManager: refused unsafe file name [%s]\n",
                       name.c_str());
        _reportNotFound(kind, name, callback, userData);
        return;
    }
    if (mFileHandlers.empty()) {
        _reportNotFound(kind, name, callback, userData);
        return;
    }

    FileRecord record;
    record.requestedPath = name;
    record.tagIndex = 0;
    record.policy = policy;
    if (PlatformManager::getInstancePtr()->extensionShouldBeIgnored(name))
        record.policy = policy == PP_PLATFORM_TAGS_FIRST ? PP_EXACT_NAME : policy;
    record.variant = _variant(record);

    const RequestId request = mNextRequestId++;
    _pending(kind)[request] = record;
    _ask(kind, mFileHandlers.begin()->second, request, callback, userData);
}

void FileManager::_success(RequestKind kind, RequestId request)
{
    std::map<RequestId, FileRecord>& pending = _pending(kind);
    auto found = pending.find(request);
    if (found == pending.end())
        return;
    if (kind == RK_READ)
        Logger::printf(kChannel, Logger::SEVERITY_INFO, "_readSuccess('%s')\n", found->second.variant.c_str());
    pending.erase(found);
}

void FileManager::_fail(RequestKind kind, RequestId request, FileHandler* handler, SharedPtr<Callback> callback,
                        const PropertyList& userData)
{
    std::map<RequestId, FileRecord>& pending = _pending(kind);
    auto found = pending.find(request);
    // Each request ends once; a second ending is a broken handler.
    TORVANE_ASSERT(kWhere, found != pending.end());
    FileRecord& record = found->second;

    if (record.policy == PP_PLATFORM_TAGS_FIRST && record.tagIndex + 1 < static_cast<int>(mPlatformTags.size())) {
        ++record.tagIndex;
        record.variant = _variant(record);
        _ask(kind, handler, request, callback, userData);
        return;
    }

    auto current = mFileHandlers.begin();
    while (current != mFileHandlers.end() && current->second != handler)
        ++current;
    if (current != mFileHandlers.end())
        ++current;

    if (current == mFileHandlers.end()) {
        const std::string name = record.requestedPath;
        if (kind == RK_EXISTS)
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "FileManager::_existFail - total failure...\n");
        else
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "FileManager::_readFail - complete fail [%s]\n",
                           record.variant.c_str());
        pending.erase(found);
        _reportNotFound(kind, name, callback, userData);
        return;
    }

    if (kind == RK_EXISTS)
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "FileManager::_existFail - trying next handler...\n");
    else
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "FileManager::_readFail - trying next handler\n");
    record.tagIndex = 0;
    record.variant = _variant(record);
    _ask(kind, current->second, request, callback, userData);
}

void FileManager::_ask(RequestKind kind, FileHandler* handler, RequestId request, SharedPtr<Callback> callback,
                       const PropertyList& userData)
{
    // Copies: the handler may end the request, and with it the record.
    std::map<RequestId, FileRecord>& pending = _pending(kind);
    auto found = pending.find(request);
    TORVANE_ASSERT(kWhere, found != pending.end());
    const FileRecord record = found->second;
    if (kind == RK_EXISTS)
        handler->fileExists(record.variant, callback, userData, request, record.policy);
    else
        handler->readFile(record.variant, callback, userData, request, record.policy);
}

std::string FileManager::_variant(const FileRecord& record) const
{
    if (record.policy != PP_PLATFORM_TAGS_FIRST || mPlatformTags.empty())
        return record.requestedPath;
    const std::string& tag = mPlatformTags[record.tagIndex];
    const size_t dot = record.requestedPath.rfind('.');
    if (dot == std::string::npos)
        return record.requestedPath + tag;
    return record.requestedPath.substr(0, dot) + tag + record.requestedPath.substr(dot);
}

void FileManager::_reportNotFound(RequestKind kind, const std::string& name, SharedPtr<Callback> callback,
                                  const PropertyList& userData)
{
    if (!callback)
        return;
    if (kind == RK_EXISTS) {
        FileExistsCallbackParameters result{name, false, name, NOT_FOUND, &userData};
        callback->invoke(&result);
    } else {
        ReadFileCallbackParameters result{name, nullptr, 0, name, NOT_FOUND, &userData};
        callback->invoke(&result);
    }
}

} // namespace Torvane
