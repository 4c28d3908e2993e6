#pragma once

#include "XKVAssetManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct XKVAssetDownloadNotification;

namespace Rururuvo {

class HostAlertPresenter;
struct HostAlertRequest;

// The host's side of the main content update: when the asset service is
// asked for its catalog, what counts as pending, the player's consent to a
// large download, progress and completion reported to the game, and what is
// done with each arrived archive. Main thread only; the asset client brings
// its download notifications there.
class ContentUpdateFlow : public XKVAssetManagerDelegate {
public:
    static constexpr const char* kAppName = "qlh-lite-v2";
    static constexpr const char* kZoltFolderName = "Zolt";
    static constexpr const char* kLocalCatalogFileName = "localZoltCatalog.plist";
    static constexpr const char* kLocale = "ge";
    static constexpr const char* kQuality = "HQ";
    static constexpr const char* kVersion = "1.0";
    static constexpr const char* kAssetKey = "xkvasset_name";
    static constexpr const char* kDovelKey = "isDovelAsset";
    static constexpr const char* kRewardKey = "isRewardAsset";
    // Up to this many pending bytes download without asking the player.
    static constexpr uint64_t kSilentDownloadBytes = 1048576;
    // Byte counts stop growing here: a catalog of absurd sizes cannot wrap
    // a sum back under the silent limit.
    static constexpr uint64_t kMaxCountedBytes = uint64_t(1) << 50;
    static constexpr int64_t kSecondsBetweenChecks = 86400;

    // The presenter may be null: then no alert can be shown.
    explicit ContentUpdateFlow(HostAlertPresenter* alerts);

    // Called when a network test finds the network gone: the host hides its
    // advertisement banners then.
    void setNetworkLostHandler(std::function<void()> handler) { mNetworkLost = std::move(handler); }
    ~ContentUpdateFlow() override;
    ContentUpdateFlow(const ContentUpdateFlow&) = delete;
    ContentUpdateFlow& operator=(const ContentUpdateFlow&) = delete;

    // <store>/Zolt.
    static std::string zoltRoot();

    // The game's requests. False when the content folder could not be made
    // ready: then nothing else of the content may be set up.
    bool prepareContentFolder();
    void checkForContentUpdate();
    bool isDownloadAvailable() const { return mHasAssetsToDownload; }
    void requestDownloadAvailable();
    void presentDownloadAlert();
    // The question presentDownloadAlert asks, without its answer: the size in
    // MB and, on a reached network (status 1), the advice to use Wi-Fi.
    static HostAlertRequest downloadAlert(uint64_t bytes, int reachabilityStatus);
    void checkFileSizeWithZolt(const std::string& fileName);

    // Game initialisation runs it once; later each change of the network does.
    void reachabilityStatusChanged();
    void clearInitialReachabilityChecked() { mInitialReachabilityChecked = false; }

    void requestZoltAssetCatalog();
    void downloadZoltAssets();
    void setZoltDownloadInterrupted();
    // Stops the main downloads (the application ends).
    void stopAllDownloads();

    // The application's lifecycle. Going to the background holds back the
    // downloads not yet begun (the running one finishes) and coming back lets
    // them go on; quitting stops them all. Either way a download begun or
    // waiting in the queue is remembered as interrupted and the local catalog
    // is saved, so that the next start asks the service again and fetches
    // just what is still missing.
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    bool hasDownloadsUnderWay() const { return mNumDownloads != 0; }

    XKVAssetManager* assetManager() const { return mAssetManager.get(); }
    int reachabilityStatus() const { return mReachabilityStatus; }
    bool zoltQueryActive() const { return mZoltQueryActive; }
    uint64_t numBytesForDownload() const { return mNumBytesForDownload; }

    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const XKVError& error) override;

private:
    struct Entry {
        std::string assetName;
        std::string fileName;
        uint64_t compressed = 0;
        uint64_t uncompressed = 0;
        bool known = false;
    };
    enum class Branch { Main, Dovel, Reward };

    static uint64_t _cappedSum(uint64_t a, uint64_t b);
    static Entry _entryOf(const XKVAssetDownloadNotification& notification);
    static Branch _branchOf(const XKVAssetDownloadNotification& notification);
    bool _isPending(const XKVAsset& asset) const;
    void _observeDownloads();
    void _stopObserving();
    void _downloadStarted(const XKVAssetDownloadNotification& notification);
    void _downloadProgress(const XKVAssetDownloadNotification& notification);
    void _downloadSucceeded(const XKVAssetDownloadNotification& notification);
    void _downloadFailed(const XKVAssetDownloadNotification& notification);
    void _downloadCancelled(const XKVAssetDownloadNotification& notification);
    void _mainDownloadEndedBadly(const Entry& entry, bool failed);
    void _installArchiveDescription(const std::string& assetName);
    void _alertClosed(int button);
    void _deletePartiallyDownloadedFileAtPath(const std::string& path);
    void _setBusy(bool busy);
    void _reportDone();
    void _writeNextCheckDate(int64_t value);
    void _markInterruptedIfDownloading();
    void _saveLocalCatalog();

    HostAlertPresenter* mAlerts;
    std::unique_ptr<XKVAssetManager> mAssetManager;
    std::vector<int> mObservers;
    int mReachabilityObserver = -1;
    int mReachabilityStatus = 0;
    bool mInitialReachabilityChecked = false;
    // A change notice has brought the configured service's first answer.
    bool mFirstCheckEnded = false;
    bool mShouldRequestZoltCatalog = false;
    bool mZoltQueryActive = false;
    bool mBuildAssetCatalog = true;
    std::string mLocalCatalogSavePath;
    bool mHasAssetsToDownload = false;
    // Byte counts are 64-bit: content past 2 GiB must not wrap.
    uint64_t mNumBytesForDownload = 0;
    uint64_t mTotalBytesDownloaded = 0;
    int mTotalNumDownloads = 0;
    int mReturnedDownloads = 0;
    int mNumDownloads = 0;
    int mCurrentDownloadCount = 0;
    // Some download of the batch failed or was cancelled: the game hears it
    // with the completion.
    bool mBatchFailed = false;
    // Dropped notification events once the flow is gone.
    std::shared_ptr<ContentUpdateFlow*> mAlive;
    std::function<void()> mNetworkLost;
};

} // namespace Rururuvo
