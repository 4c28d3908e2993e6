/*
 * Runs one download from a queue thread and stays in main() until the downloader reports an
 * outcome. The start is posted to the main thread, while this thread polls for a completed
 * transfer or a cancellation and hands either to the downloader. The downloader answers through
 * the delegate methods, which set mIsDone and so end the loop. These calls can come from the main
 * thread or the worker, so the shared flags are atomic.
 */
#include "XKVAssetDownloadOperation.h"

#include "XKVNetworkReachability.h"

#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <chrono>
#include <filesystem>
#include <thread>

using Torvane::Logger;

namespace {

const char* const kChannel = "libZolt";

} // namespace

XKVAssetDownloadOperation::XKVAssetDownloadOperation(std::shared_ptr<const XKVAssetDownloadItem> item,
                                                     int32_t networkReachabilityMode, XKVAssetDownloader::SpaceRule space)
    : mDownloadItem(std::move(item)), mNetworkReachabilityMode(networkReachabilityMode), mSpace(std::move(space))
{
}

void XKVAssetDownloadOperation::_begin(const std::shared_ptr<XKVAssetDownloader>& downloader)
{
    // A cancellation that came before the start is left to the loop in main(), which passes it to
    // the downloader.
    if (isCancelled() || mIsDone)
        return;
    if (!XKVNetworkReachability::isNetworkReachable(mNetworkReachabilityMode)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[libZolt]%s [Line %d] Network not reachable for mode %i\n",
                       __func__, __LINE__, mNetworkReachabilityMode);
        // Set before fail(), because fail() calls back into downloadDidFailWithError(), which sets
        // mIsDone. Whoever sees isDone() then also sees this flag.
        mSendErrNotify = true;
        downloader->fail(XKVError{XKVAssetDownloader::kErrorDomain, XKVAssetDownloader::kErrorNotReachable,
                                  "Network not reachable", {}});
        return;
    }
    XKVError error;
    // A start that finds the outcome already taken returns true, so it is not reported as an error
    // here.
    if (!downloader->startDownload(&error)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[libZolt]%s [Line %d] Error starting download\n", __func__,
                       __LINE__);
        mSendErrNotify = true;
        downloader->fail(error);
    }
}

void XKVAssetDownloadOperation::main()
{
    mIsDone = false;
    // shared_from_this() needs the operation to be owned by a shared_ptr. The downloader keeps
    // only a weak reference back, so the two do not hold each other alive.
    auto downloader = std::make_shared<XKVAssetDownloader>(
        mDownloadItem, std::weak_ptr<XKVAssetDownloaderNotifyProtocol>(shared_from_this()), mSpace);
    try {
        // The posted block may run after the operation is gone; the weak pointer turns it into a
        // no-op then.
        std::weak_ptr<XKVAssetDownloadOperation> self = shared_from_this();
        Torvane::MainThreadQueue::post([self, downloader] {
            if (auto operation = self.lock())
                operation->_begin(downloader);
        });
        bool told = false;
        while (!mIsDone) {
            // Tested before the cancellation, so a transfer that has already completed is finished
            // rather than cancelled. The digest check and the unpacking run inside this call, on
            // this thread.
            if (downloader->hasCompletedTransfer()) {
                downloader->finishCompletedTransfer();
                continue;
            }
            if (isCancelled() && !told) {
                Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                               "[libZolt]%s [Line %d] Cancellation received, notifying downloader\n", __func__, __LINE__);
                // Limits the request to one call; the loop then goes on until a delegate method
                // sets mIsDone.
                told = true;
                downloader->cancelDownload();
                continue;
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(kPollSeconds));
        }
    } catch (const std::exception& exception) {
        // A download that broke still ends with its one announcement.
        EasyURLCopy::cancelDownloadsFor(downloader.get());
        downloader->fail(XKVError{XKVAssetDownloader::kErrorDomain, -1, exception.what(), {}});
    }
}

void XKVAssetDownloadOperation::downloadDidFinishLoading(const XKVAssetDownloadItem&)
{
    mIsDone = true;
}

void XKVAssetDownloadOperation::downloadDidFailWithError(const XKVAssetDownloadItem&, const XKVError& error)
{
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[libZolt]%s [Line %d] Download did fail with error: %s %ld %s\n",
                   __func__, __LINE__, error.domain.c_str(), error.code, error.description.c_str());
    mIsDone = true;
}

void XKVAssetDownloadOperation::downloadDidCancel(const XKVAssetDownloadItem& item)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[libZolt]%s [Line %d] Cancel complete\n", __func__, __LINE__);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[libZolt]%s [Line %d] Download cancelled, removing %s\n", __func__,
                   __LINE__, item.destinationURL().c_str());
    // The error_code overload does not throw for a failed removal, and a file that was never
    // created is no error.
    std::error_code ignored;
    std::filesystem::remove(item.destinationURL(), ignored);
    // Set last, so that the removal has been tried before isDone() turns true.
    mIsDone = true;
}
