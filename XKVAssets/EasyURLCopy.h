#pragma once

#include "EasyURLConnection.h"
#include "XKVOperationQueue.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

// Events of one copy, on the main thread; every operation is optional.
// The copy protocol names the source and the destination address first.
class EasyURLCopyNotifyProtocol {
public:
    virtual ~EasyURLCopyNotifyProtocol() = default;
    virtual void downloadForURLToURLStartedWithResponse(const std::string&, const std::string&,
                                                        const EasyHTTPURLResponse&, int64_t)
    {
    }
    virtual void downloadForURLToURLHasCompletedPercent(const std::string&, const std::string&, float, int64_t) {}
    virtual void downloadForURLToURLCompleteWithObject(const std::string&, const std::string&, const std::string&,
                                                       int64_t)
    {
    }
    // The error is null only where there is none to give.
    virtual void downloadForURLToURLFailedWithError(const std::string&, const std::string&, const XKVError*, int64_t)
    {
    }
};

// The recipient of one copy: it writes the body to the destination file on
// the copy's queue thread and hands every event to the caller's delegate on
// the main thread. Once cancelled the delegate hears nothing more.
class EasyURLCopyNotifyDelegate {
public:
    EasyURLCopyNotifyDelegate(std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, std::string srcURLString,
                              std::string dstURLString);
    ~EasyURLCopyNotifyDelegate();
    EasyURLCopyNotifyDelegate(const EasyURLCopyNotifyDelegate&) = delete;
    EasyURLCopyNotifyDelegate& operator=(const EasyURLCopyNotifyDelegate&) = delete;

    const std::shared_ptr<EasyURLCopyNotifyProtocol>& delegate() const { return mDelegate; }
    const std::string& srcURLString() const { return mSrcURLString; }
    const std::string& dstURLString() const { return mDstURLString; }
    int64_t expectedSize() const { return mExpectedSize; }
    uint32_t statusCode() const { return mStatusCode; }
    int64_t tag() const { return mTag; }
    void setTag(int64_t tag) { mTag = tag; }
    bool hasFile() const { return mFile != nullptr; }

    // Queue thread.
    void notifyResponse(const EasyHTTPURLResponse& response);
    bool appendData(const std::string& bytes, XKVError& error);
    void notifyRequestComplete(const std::optional<EasyCachedResponse>& confirmed);
    void notifyError(const XKVError* error);
    // The whole file as written so far.
    std::string data();

    // Any thread.
    void cancel() { *mCancelled = true; }
    bool isCancelled() const { return *mCancelled; }

private:
    void _onMain(std::function<void(EasyURLCopyNotifyProtocol&)> call);

    std::shared_ptr<EasyURLCopyNotifyProtocol> mDelegate;
    std::FILE* mFile = nullptr;
    std::string mSrcURLString;
    std::string mDstURLString;
    std::atomic<int64_t> mExpectedSize{-1};
    std::atomic<uint32_t> mStatusCode{0};
    std::atomic<int64_t> mTag{0};
    // Shared with the events on their way to the main thread.
    std::shared_ptr<std::atomic<bool>> mCancelled = std::make_shared<std::atomic<bool>>(false);
    int64_t mWritten = 0;
};

// One copy on a queue thread of the shared copier.
class EasyURLCopyOperation : public XKVOperation {
public:
    EasyURLCopyOperation(std::string srcURL, std::string dstURL, std::shared_ptr<EasyURLCopyNotifyDelegate> recipient,
                         int32_t cacheBehavior);

    void main() override;
    void cancel() override;

    const std::shared_ptr<EasyURLCopyNotifyDelegate>& recipient() const { return mRecipient; }
    const EasyURLHeaders& headers() const { return mHeaders; }
    void setHeaders(EasyURLHeaders headers) { mHeaders = std::move(headers); }
    const std::string& srcURL() const { return mSrcURL; }
    const std::string& dstURL() const { return mDstURL; }
    int32_t cacheBehavior() const { return mCacheBehavior; }
    bool finished() const { return mFinished; }
    std::string description() const;

private:
    friend class EasyURLCopy;
    std::shared_ptr<EasyURLCopyNotifyDelegate> mRecipient;
    EasyURLHeaders mHeaders;
    std::string mSrcURL;
    std::string mDstURL;
    std::atomic<bool> mFinished{false};
    int32_t mCacheBehavior;
    EasyURLConnection::Setup mSetup;
    EasyURLConnection mConnection;
};

// The shared file copier: copies the body of an address into an existing
// local file, at most maxConnections at a time. Requests are made on the
// main thread.
class EasyURLCopy {
public:
    static constexpr unsigned int kDefaultMaxConnections = 3;
    // Our own texts: the service knows the client by them.
    static constexpr const char* kDefaultUserAgent = "Rururuvo/1.0 (Linux; desktop)";
    static constexpr const char* kDefaultApplicationName = "Rururuvo";

    static EasyURLCopy& sharedCopier();
    static void cancelDownloadsFor(const EasyURLCopyNotifyProtocol* delegate);

    EasyURLCopy();
    ~EasyURLCopy();
    EasyURLCopy(const EasyURLCopy&) = delete;
    EasyURLCopy& operator=(const EasyURLCopy&) = delete;

    void startDownloading(const std::string& source, const std::string& destination,
                          std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const EasyURLHeaders& headers,
                          bool noCache, bool highPriority, int64_t tag);
    void startDownloading(const std::string& source, const std::string& destination,
                          std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, bool noCache = false,
                          bool highPriority = false, int64_t tag = -1);
    void startDownloading(const std::string& source, const std::string& destination,
                          std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const EasyURLHeaders& headers,
                          bool noCache = false, int64_t tag = -1);
    void startDownloadingOnlyFromCache(const std::string& source, const std::string& destination,
                                       std::shared_ptr<EasyURLCopyNotifyProtocol> delegate);
    // Like the noCache and tag form, and a body longer than maxBytes fails
    // the transfer when its first byte too many arrives.
    void startDownloadingAtMost(const std::string& source, const std::string& destination,
                                std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, uint64_t maxBytes, bool noCache,
                                int64_t tag);

    void cancelAllPendingDownloads();
    void cancelAllPendingDownloadsForDelegate(const EasyURLCopyNotifyProtocol* delegate);

    unsigned int maxConnections() const { return mMaxConnections; }
    void setMaxConnections(unsigned int count);
    bool isOperating() const { return mIsOperating; }
    unsigned int currentlyDownloading() const { return mCurrentlyDownloading; }
    std::string userAgent() const;
    void setUserAgent(const std::string& text);
    std::string applicationName() const;
    void setApplicationName(const std::string& text);
    // For requests that start later; tests shorten it.
    long idleTimeoutMilliseconds() const { return mIdleTimeoutMilliseconds; }
    void setIdleTimeoutMilliseconds(long milliseconds) { mIdleTimeoutMilliseconds = milliseconds; }

private:
    void _start(const std::string& source, const std::string& destination,
                std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const EasyURLHeaders& headers,
                int32_t cacheBehavior, bool highPriority, int64_t tag,
                uint64_t maxBytes = std::numeric_limits<uint64_t>::max());

    std::atomic<unsigned int> mMaxConnections{kDefaultMaxConnections};
    XKVOperationQueue mQueue{kDefaultMaxConnections};
    std::atomic<bool> mIsOperating{false};
    std::atomic<unsigned int> mCurrentlyDownloading{0};
    std::atomic<long> mIdleTimeoutMilliseconds{EasyURLConnection::kIdleTimeoutMilliseconds};
    mutable std::mutex mTextMutex;
    std::string mUserAgent = kDefaultUserAgent;
    std::string mApplicationName = kDefaultApplicationName;
};
