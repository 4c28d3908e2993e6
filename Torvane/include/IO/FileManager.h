#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {

// Every read of the content tree and every existence question goes through
// here. The manager asks a chain of handlers (lower priority number first);
// at each handler it tries every platform-tagged variant of the name, most
// specific first and the plain name last, before moving to the next handler.
// Every request gets exactly one callback, "NOT_FOUND" included.
class FileManager {
public:
    enum PlatformPolicy {
        PP_PLATFORM_TAGS_FIRST = 0,
        PP_EXACT_NAME = 1,
        // A file-system path the host itself chose (absolute, not a content
        // name): read as it stands, never under the base folders.
        PP_TRUSTED_ABSOLUTE_PATH = 2,
    };

    typedef unsigned long RequestId;

    struct FileExistsCallbackParameters {
        std::string path;
        bool exists;
        std::string fullPath;
        std::string handlerName;
        const PropertyList* userData;
    };

    // The receiver owns buffer (allocated with new[]) and must delete[] it.
    struct ReadFileCallbackParameters {
        std::string path;
        char* buffer;
        unsigned long length;
        std::string fullPath;
        std::string handlerName;
        const PropertyList* userData;
    };

    // A source of files. It ends every request it is given with exactly one
    // of _existSuccess/_existFail (or _readSuccess/_readFail), naming the
    // request id; after a success it calls the callback itself. A handler
    // that answers later keeps its own copies of callback and user data.
    class FileHandler {
    public:
        virtual ~FileHandler() = default;
        virtual void fileExists(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                                RequestId request, PlatformPolicy policy) = 0;
        virtual void readFile(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                              RequestId request, PlatformPolicy policy) = 0;
        virtual std::string getName() const = 0;
    };

    class FH_StandardFileSystem;

    static constexpr int STANDARD_HANDLER_PRIORITY = 50;
    static const char* const NOT_FOUND;
    // The user-data key under which a reader names the most bytes it will
    // take; a larger file is refused before it is read.
    static const char* const MAX_FILE_SIZE_KEY;
    // The cap for reads that name none: above any content file we ship.
    static constexpr unsigned long DEFAULT_MAX_FILE_SIZE = 64ul * 1024ul * 1024ul;

    static void setMaxFileSize(PropertyList& userData, unsigned long maxBytes);
    static unsigned long getMaxFileSize(const PropertyList& userData);

    static FileManager* getInstancePtr();
    // Back to a new manager's state: only the standard handler, no base
    // folders, no open requests, tags taken afresh; for tests.
    static void reset();

    void addFileHandler(int priority, FileHandler* handler);
    void removeFileHandler(FileHandler* handler);
    void updatePlatformTags();
    FH_StandardFileSystem* getDefaultHandler() const { return mDefaultHandler; }

    void fileExists(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                    PlatformPolicy policy);
    void readFile(const std::string& name, SharedPtr<Callback> callback, const PropertyList& userData,
                  PlatformPolicy policy);

    // A reader that cannot use what a read gave it (a damaged picture, font or
    // layout) reports it here, and only here: one ERROR naming the file and
    // the reason. A file of downloaded content is set aside, so that reading
    // the same name again gives the shipped file: true then, and the reader
    // reads the name again at once, so the same run uses the shipped file.
    bool setAsideUnreadable(const ReadFileCallbackParameters& read, const std::string& reason);

    // For handlers only.
    void _existSuccess(RequestId request, FileHandler* handler);
    void _readSuccess(RequestId request, FileHandler* handler);
    void _existFail(RequestId request, FileHandler* handler, SharedPtr<Callback> callback,
                    const PropertyList& userData);
    void _readFail(RequestId request, FileHandler* handler, SharedPtr<Callback> callback,
                   const PropertyList& userData);

private:
    enum RequestKind { RK_EXISTS, RK_READ };

    struct FileRecord {
        std::string requestedPath;
        std::string variant;
        int tagIndex;
        PlatformPolicy policy;
    };

    FileManager();
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    std::map<RequestId, FileRecord>& _pending(RequestKind kind);
    void _startRequest(RequestKind kind, const std::string& name, SharedPtr<Callback> callback,
                       const PropertyList& userData, PlatformPolicy policy);
    void _fail(RequestKind kind, RequestId request, FileHandler* handler, SharedPtr<Callback> callback,
               const PropertyList& userData);
    void _success(RequestKind kind, RequestId request);
    void _ask(RequestKind kind, FileHandler* handler, RequestId request, SharedPtr<Callback> callback,
              const PropertyList& userData);
    std::string _variant(const FileRecord& record) const;
    static void _reportNotFound(RequestKind kind, const std::string& name, SharedPtr<Callback> callback,
                                const PropertyList& userData);

    std::multimap<int, FileHandler*> mFileHandlers;
    std::map<RequestId, FileRecord> mPendingExists;
    std::map<RequestId, FileRecord> mPendingReads;
    std::vector<std::string> mPlatformTags;
    FH_StandardFileSystem* mDefaultHandler;
    RequestId mNextRequestId;
};

} // namespace Torvane
