#pragma once

#include "XKVAssetManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct XKVAssetDownloadNotification;

namespace Rururuvo {

// The playable demo of another game, one asset of its own app on the asset
// service: whether the file on disk is complete and current, its download,
// and the name the game opens it under. The host owns one; each preparation
// of the content folder starts it afresh. Main thread only.
class DovelAssetManager : public XKVAssetManagerDelegate {
public:
    static constexpr const char* kAppName = "qlh-dovel-demo-V2";
    static constexpr const char* kAssetName = "Dovel-Demo-Content";
    static constexpr const char* kDemoFileName = "DovelDemoContent-AppVersion-v181.zip";
    static constexpr const char* kOldDemoFileName = "DovelDemoContent-Final.zip";
    static constexpr const char* kCatalogFileName = "dovelLocalZoltCatalog.plist";
    // Progress stays under this until the demo is in place.
    static constexpr float kLastProgressBeforeInstall = 0.99f;

    DovelAssetManager();
    ~DovelAssetManager() override;
    DovelAssetManager(const DovelAssetManager&) = delete;
    DovelAssetManager& operator=(const DovelAssetManager&) = delete;

    // Creates the asset client over the content root <store>/Zolt, replacing
    // any earlier one.
    void initWithZoltPath(const std::string& path);
    bool isCreated() const { return mAssetManager != nullptr; }

    void setReachabilityStatus(int status) { mReachabilityStatus = status; }
    int reachabilityStatus() const { return mReachabilityStatus; }

    // The game's and the host's messages.
    void checkDemoDownloaded();
    void doVersionCheck();
    void versionReported(bool isLatestVersion);
    void downloadAsset();
    void stopAllDownloads();

    void requestZoltCatalog();
    bool checkIfDownloadedFileIsComplete();
    void deleteCorruptFile();
    void deleteLocalAssetFile();
    void finishDownload();
    void renameDownloadedFile();
    void suspendDownloadQueue();
    void resumeDownloadQueue();

    // The demo is another game and is not run here: screen 31 hands back to
    // the pack chooser as if the player returned from it.
    static void returnFromDemo();

    uint64_t numBytesForDownload() const { return mNumBytesForDownload; }
    XKVAssetManager* assetManager() const { return mAssetManager.get(); }
    bool isDoingVersionCheck() const { return mDoingVersionCheck; }
    const std::string& docsDirectory() const { return mDocs; }

    void assetManagerServerListDidFinishLoading() override;

private:
    void _observeDownloads();
    void _stopObserving();
    void _downloadProgress(const XKVAssetDownloadNotification& notification);
    void _downloadSucceeded(const XKVAssetDownloadNotification& notification);
    void _downloadFailed(const XKVAssetDownloadNotification& notification);
    void _downloadCancelled(const XKVAssetDownloadNotification& notification);
    bool _isPending(const XKVAsset& asset) const;
    void _removeFile(const std::string& name);
    void _removePartialFile(const XKVAssetDownloadNotification& notification);

    std::unique_ptr<XKVAssetManager> mAssetManager;
    std::string mDocs;
    bool mDoingVersionCheck = false;
    bool mBuildingLocalAssetCatalog = false;
    bool mDownloadingAsset = false;
    int mReachabilityStatus = 0;
    uint64_t mNumBytesForDownload = 0;
    std::vector<int> mObservers;
    int mReachabilityObserver = -1;
    // Dropped notification events once the manager is gone.
    std::shared_ptr<DovelAssetManager*> mAlive;
};

} // namespace Rururuvo
