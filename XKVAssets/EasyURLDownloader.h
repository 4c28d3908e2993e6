#pragma once

#include "EasyURLConnection.h"
#include "XKVOperationQueue.h"

#include "IO/XML/PropertyListValue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The result of an in-memory download, by the type asked for: the bytes
// ("DATA" and any unknown type), a decoded image ("IMAGE", RGBA rows from
// the top) or a parsed property list ("DICTIONARY", "ARRAY").
struct EasyURLDownloadObject {
    std::string type;
    std::string data;
    int imageWidth = 0;
    int imageHeight = 0;
    std::vector<unsigned char> imagePixels;
    std::optional<Torvane::PropertyListValue> propertyList;
};

// Events of one in-memory download, on the main thread; every operation is
// optional.
class EasyURLDownloaderNotifyProtocol {
public:
    virtual ~EasyURLDownloaderNotifyProtocol() = default;
    virtual void downloadForURLStartedWithResponse(const std::string&, const EasyHTTPURLResponse&, int64_t) {}
    virtual void downloadForURLHasCompletedPercent(const std::string&, float, int64_t) {}
    virtual void downloadForURLCompleteWithObject(const std::string&, const EasyURLDownloadObject&, int64_t) {}
    // The error is null where the body could not be read as the type.
    virtual void downloadForURLFailedWithError(const std::string&, const XKVError*, int64_t) {}
};

// The recipient of one in-memory download: it collects the body on the
// queue thread, reads it as the type asked for, and hands every event to
// the caller's delegate on the main thread. Once cancelled the delegate
// hears nothing more.
class EasyURLDownloaderNotifyDelegate {
public:
    static constexpr const char* kTypeData = "DATA";
    static constexpr const char* kTypeImage = "IMAGE";
    static constexpr const char* kTypeDictionary = "DICTIONARY";
    static constexpr const char* kTypeArray = "ARRAY";
    static constexpr const char* kTypeCustom = "CUSTOM";

    EasyURLDownloaderNotifyDelegate(std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate, std::string urlString,
                                    std::string type);

    const std::shared_ptr<EasyURLDownloaderNotifyProtocol>& delegate() const { return mDelegate; }
    const std::string& type() const { return mType; }
    const std::string& urlString() const { return mURLString; }
    int64_t expectedSize() const { return mExpectedSize; }
    uint32_t statusCode() const { return mStatusCode; }
    int64_t tag() const { return mTag; }
    void setTag(int64_t tag) { mTag = tag; }

    // Queue thread.
    void notifyResponse(const EasyHTTPURLResponse& response);
    bool appendData(const std::string& bytes, XKVError& error);
    // The body as the type reads it; `complete` tells the caller whether
    // the cache may keep it.
    void notifyRequestComplete(const std::optional<EasyCachedResponse>& confirmed);
    void notifyError(const XKVError* error);
    std::string data() const { return mBuffer; }

    // Reads a body as a type: false when it is not one.
    static bool objectForType(const std::string& type, const std::string& body, const std::string& sourceName,
                              EasyURLDownloadObject& object);

    void cancel() { *mCancelled = true; }
    bool isCancelled() const { return *mCancelled; }

private:
    void _onMain(std::function<void(EasyURLDownloaderNotifyProtocol&)> call);

    std::shared_ptr<EasyURLDownloaderNotifyProtocol> mDelegate;
    std::string mBuffer;
    std::string mType;
    std::string mURLString;
    std::atomic<int64_t> mExpectedSize{-1};
    std::atomic<uint32_t> mStatusCode{0};
    std::atomic<int64_t> mTag{0};
    std::shared_ptr<std::atomic<bool>> mCancelled = std::make_shared<std::atomic<bool>>(false);
};

// One in-memory download on a queue thread of the shared downloader.
class EasyURLOperation : public XKVOperation {
public:
    EasyURLOperation(std::string url, std::shared_ptr<EasyURLDownloaderNotifyDelegate> recipient,
                     int32_t cacheBehavior);

    void main() override;
    void cancel() override;

    const std::shared_ptr<EasyURLDownloaderNotifyDelegate>& recipient() const { return mRecipient; }
    const EasyURLHeaders& headers() const { return mHeaders; }
    void setHeaders(EasyURLHeaders headers) { mHeaders = std::move(headers); }
    const std::string& url() const { return mURL; }
    int32_t cacheBehavior() const { return mCacheBehavior; }
    bool finished() const { return mFinished; }
    std::string description() const;

private:
    friend class EasyURLDownloader;
    std::shared_ptr<EasyURLDownloaderNotifyDelegate> mRecipient;
    EasyURLHeaders mHeaders;
    std::string mURL;
    std::atomic<bool> mFinished{false};
    int32_t mCacheBehavior;
    EasyURLConnection::Setup mSetup;
    EasyURLConnection mConnection;
};

// The shared in-memory downloader: bodies of at most 16 MiB, kept in the
// installed URL cache when they arrive whole with status 200. Requests are
// made on the main thread.
class EasyURLDownloader {
public:
    static constexpr unsigned int kDefaultMaxConnections = 3;
    static constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

    static EasyURLDownloader& sharedDownloader();
    // The host's cache folder, where the shared instance prepares the URL
    // cache's folder; set before the first download (a shared instance that
    // already exists prepares it at once).
    static void setCachesFolder(const std::string& folder);
    static void cancelDownloadsFor(const EasyURLDownloaderNotifyProtocol* delegate);

    EasyURLDownloader();
    ~EasyURLDownloader();
    EasyURLDownloader(const EasyURLDownloader&) = delete;
    EasyURLDownloader& operator=(const EasyURLDownloader&) = delete;

    void startDownloading(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                          const EasyURLHeaders& headers, const std::string& type, bool noCache, bool highPriority,
                          int64_t tag);
    void startDownloading(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                          const std::string& type = EasyURLDownloaderNotifyDelegate::kTypeData, bool noCache = false,
                          bool highPriority = false, int64_t tag = -1);
    void startDownloading(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                          const EasyURLHeaders& headers,
                          const std::string& type = EasyURLDownloaderNotifyDelegate::kTypeData, bool noCache = false,
                          int64_t tag = -1);
    void startDownloadingOnlyFromCache(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                       const std::string& type);

    void cancelAllPendingDownloads();
    void cancelAllPendingDownloadsForDelegate(const EasyURLDownloaderNotifyProtocol* delegate);

    unsigned int maxConnections() const { return mMaxConnections; }
    void setMaxConnections(unsigned int count);
    bool isOperating() const { return mIsOperating; }
    unsigned int currentlyDownloading() const { return mCurrentlyDownloading; }
    std::string userAgent() const;
    void setUserAgent(const std::string& text);
    std::string applicationName() const;
    void setApplicationName(const std::string& text);
    long idleTimeoutMilliseconds() const { return mIdleTimeoutMilliseconds; }
    void setIdleTimeoutMilliseconds(long milliseconds) { mIdleTimeoutMilliseconds = milliseconds; }

private:
    void _start(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                const EasyURLHeaders& headers, const std::string& type, int32_t cacheBehavior, bool highPriority,
                int64_t tag);

    std::atomic<unsigned int> mMaxConnections{kDefaultMaxConnections};
    XKVOperationQueue mQueue{kDefaultMaxConnections};
    std::atomic<bool> mIsOperating{false};
    std::atomic<unsigned int> mCurrentlyDownloading{0};
    std::atomic<long> mIdleTimeoutMilliseconds{EasyURLConnection::kIdleTimeoutMilliseconds};
    mutable std::mutex mTextMutex;
    std::string mUserAgent;
    std::string mApplicationName;
};
