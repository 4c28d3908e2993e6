#pragma once

#include "EasyURLCopy.h"
#include "XKVAssetDownloadItem.h"
#include "XKVError.h"
#include "XKVUnzipHandler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

extern const char* const DownloadStartedNotification;
extern const char* const DownloadProgressUpdateNotification;
extern const char* const DownloadSucceededNotification;
extern const char* const DownloadFailedNotification;
extern const char* const DownloadCancelledNotification;

// What every download notification carries as its object: the download's
// item, and for progress and failure their user information. Observers get
// it on the main thread, valid for the call.
struct XKVAssetDownloadNotification {
    static constexpr const char* kPercentKey = "PercentKey";
    static constexpr const char* kErrorMsgKey = "ErrorMsgKey";

    std::shared_ptr<const XKVAssetDownloadItem> item;
    // "PercentKey": the fraction as "%f" text.
    std::map<std::string, std::string> userInfo;
    // "ErrorMsgKey" of a failure.
    std::optional<XKVError> error;
};

// The manager's free-space rule for unpacking: the free bytes of its home
// path, and what must stay free.
struct XKVAssetSpaceRule {
    std::function<std::optional<uint64_t>()> freeSpace;
    uint64_t minFileSpace = 0;
};

// Calls from the downloader to its delegate (the download operation), each
// with the item first. Every one is optional.
class XKVAssetDownloaderNotifyProtocol {
public:
    virtual ~XKVAssetDownloaderNotifyProtocol() = default;
    virtual void downloadDidFinishLoading(const XKVAssetDownloadItem&) {}
    virtual void downloadDidFailWithError(const XKVAssetDownloadItem&, const XKVError&) {}
    virtual void downloadDidCancel(const XKVAssetDownloadItem&) {}
    virtual void downloadDidReceiveResponse(const XKVAssetDownloadItem&, const EasyHTTPURLResponse&) {}
    virtual void downloadDidStart(const XKVAssetDownloadItem&) {}
    virtual void downloadDidCompletePercentage(const XKVAssetDownloadItem&, float) {}
};

// Moves one item from the service into place: the transfer through the
// shared copier, then the size and digest checks and the unpacking. Its one
// outcome (succeeded, failed or cancelled) is announced once, on the main
// thread.
class XKVAssetDownloader : public EasyURLCopyNotifyProtocol,
                           public std::enable_shared_from_this<XKVAssetDownloader> {
public:
    static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
    static constexpr const char* kZoltErrorDomain = "XKV_Zolt_Error";
    static constexpr long kErrorNotReachable = 400;
    static constexpr long kErrorCannotCreate = 666;
    static constexpr long kErrorSizeMismatch = 667;
    static constexpr long kErrorDigestMismatch = 668;
    static constexpr long kErrorUnpackFailed = 669;
    // The longest body a download without a catalog size may bring.
    static constexpr uint64_t kMaxUnsizedDownloadBytes = 1024ull * 1024 * 1024;

    enum Status : int32_t { Requested = 0, Responded = 1, Completed = 2, Cancelled = 5, Failed = 6 };

    using SpaceRule = XKVAssetSpaceRule;

    XKVAssetDownloader(std::shared_ptr<const XKVAssetDownloadItem> item,
                       std::weak_ptr<XKVAssetDownloaderNotifyProtocol> delegate, SpaceRule space = SpaceRule());

    const std::shared_ptr<const XKVAssetDownloadItem>& item() const { return mItem; }
    int32_t currentStatus() const { return mCurrentStatus; }
    float percentageDownloaded() const { return mPercentageDownloaded; }

    // Any thread: clears and creates the destination file and asks the
    // copier for the transfer. False, with the error, when it could not.
    bool startDownload(XKVError* error);
    // Any thread: stops the transfer and announces the cancellation, unless
    // the download already ended.
    void cancelDownload();
    // The longest body the transfer may bring: the catalog's size when it
    // is checked, else the cap.
    uint64_t transferLimit() const;
    // Worker thread, after the transfer completed and passed the size
    // check: the digest check and the unpacking, then the outcome.
    bool hasCompletedTransfer() const { return mTransferCompleted; }
    void finishCompletedTransfer();
    // Worker thread. False, with the reason, when the archive was refused.
    bool unzipTheFile(const std::string& path, std::string& reason);
    void notifyDownloadComplete();
    void notifyZipComplete();

    // The copier's events, on the main thread.
    void downloadForURLToURLStartedWithResponse(const std::string& src, const std::string& dst,
                                                const EasyHTTPURLResponse& response, int64_t tag) override;
    void downloadForURLToURLHasCompletedPercent(const std::string& src, const std::string& dst, float fraction,
                                                int64_t tag) override;
    void downloadForURLToURLCompleteWithObject(const std::string& src, const std::string& dst,
                                               const std::string& object, int64_t tag) override;
    void downloadForURLToURLFailedWithError(const std::string& src, const std::string& dst, const XKVError* error,
                                            int64_t tag) override;

    // Any thread: the failure as the one outcome, announced on the main thread.
    void fail(const XKVError& error);

    // SHA-256 of a file in lower-case hex; empty when it cannot be read.
    static std::string sha256OfFile(const std::string& path);

private:
    bool _claimOutcome();
    void _failClaimed(const XKVError& error);
    void _post(const char* name, std::map<std::string, std::string> userInfo = {},
               std::optional<XKVError> error = std::nullopt);
    std::shared_ptr<XKVAssetDownloaderNotifyProtocol> _delegate() const;

    std::weak_ptr<XKVAssetDownloaderNotifyProtocol> mDelegate;
    std::shared_ptr<const XKVAssetDownloadItem> mItem;
    std::atomic<int32_t> mCurrentStatus{Requested};
    std::atomic<float> mPercentageDownloaded{0.0f};
    SpaceRule mSpace;
    std::atomic<bool> mOutcome{false};
    std::atomic<bool> mTransferCompleted{false};
    // A start and a cancellation never interleave.
    std::mutex mStartMutex;
};
