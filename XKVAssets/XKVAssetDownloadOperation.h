#pragma once

#include "XKVAssetDownloader.h"
#include "XKVOperationQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>

// One download in its manager's queue. Its queue thread waits for the
// transfer, checks and unpacks what arrived, and carries out a
// cancellation; the network check and the start happen on the main thread,
// where reachability is read.
class XKVAssetDownloadOperation : public XKVOperation,
                                  public XKVAssetDownloaderNotifyProtocol,
                                  public std::enable_shared_from_this<XKVAssetDownloadOperation> {
public:
    static constexpr double kPollSeconds = 0.05;

    XKVAssetDownloadOperation(std::shared_ptr<const XKVAssetDownloadItem> item, int32_t networkReachabilityMode,
                              XKVAssetDownloader::SpaceRule space = XKVAssetDownloader::SpaceRule());

    void main() override;

    const std::shared_ptr<const XKVAssetDownloadItem>& downloadItem() const { return mDownloadItem; }
    bool isDone() const { return mIsDone; }
    bool sendErrNotify() const { return mSendErrNotify; }
    int32_t networkReachabilityMode() const { return mNetworkReachabilityMode; }

    void downloadDidFinishLoading(const XKVAssetDownloadItem& item) override;
    void downloadDidFailWithError(const XKVAssetDownloadItem& item, const XKVError& error) override;
    void downloadDidCancel(const XKVAssetDownloadItem& item) override;

private:
    void _begin(const std::shared_ptr<XKVAssetDownloader>& downloader);

    std::shared_ptr<const XKVAssetDownloadItem> mDownloadItem;
    std::atomic<bool> mIsDone{false};
    std::atomic<bool> mSendErrNotify{false};
    int32_t mNetworkReachabilityMode;
    XKVAssetDownloader::SpaceRule mSpace;
};
