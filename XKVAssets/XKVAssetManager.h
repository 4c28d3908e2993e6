#pragma once

#include "XKVAsset.h"
#include "XKVError.h"

#include "IO/XML/PropertyListValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Torvane {
class HttpTransfer;
class WorkerPool;
}
class XKVOperationQueue;

// Told on the main thread how a catalog query ended. Both are optional.
class XKVAssetManagerDelegate {
public:
    virtual ~XKVAssetManagerDelegate() = default;
    virtual void assetManagerServerListDidFinishLoading() {}
    virtual void assetManagerServerListDidFailWithError(const XKVError&) {}
};

// The client of the asset service for one application name: the service's
// catalog as queried, the local catalog of assets the program knows, and
// that catalog's file. Main thread only; the query itself runs on a worker.
class XKVAssetManager {
public:
    static constexpr const char* kZoltVersionString = "Zolt iOS Client Library v1.0.27 (20150108)";
    static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
    static constexpr const char* kQueryErrorDomain = "XKVAssetManager";
    static constexpr long kErrorSaveFailed = 701;
    static constexpr long kErrorRestoreFailed = 702;
    static constexpr const char* kNoAssetsInRestoreFile = "No assets found in restore file.";
    static constexpr size_t kMaxSavedCatalogBytes = 16 * 1024 * 1024;
    static constexpr uint64_t kDefaultMinFileSpace = 10485760;
    // The desktop reports itself as a phone with the small portrait screen.
    static constexpr const char* kDesktopDeviceModel = "iphone";
    static constexpr double kDesktopScreenWidth = 320.0;
    static constexpr double kDesktopScreenHeight = 480.0;

    using FreeSpaceProbe = std::function<std::optional<uint64_t>(const std::string& path)>;

    XKVAssetManager(const std::string& homePath, const std::string& appName, const std::string& locale,
                    const std::string& quality, const std::string& version);
    XKVAssetManager(const std::string& homePath, const std::string& appName, const std::string& locale,
                    const std::string& quality, const std::string& version, const std::string& device,
                    const std::string& sizeString);
    // Cancels a query under way (its delegate hears nothing more) and every
    // download, and waits until they ended.
    ~XKVAssetManager();
    XKVAssetManager(const XKVAssetManager&) = delete;
    XKVAssetManager& operator=(const XKVAssetManager&) = delete;

    // "%04ix%04i" of the pixel size, each truncated toward zero.
    static std::string sizeStringFor(double pixelWidth, double pixelHeight);

    const std::string& zoltVersionString() const { return mZoltVersionString; }
    const std::string& docsDirectory() const { return mDocsDirectory; }
    const std::string& appName() const { return mAppName; }
    const std::string& appVersion() const { return mAppVersion; }
    const std::string& deviceString() const { return mDeviceString; }
    const std::string& sizeString() const { return mSizeString; }
    double screenWidth() const { return mScreenWidth; }
    double screenHeight() const { return mScreenHeight; }
    const std::string& locale() const { return mLocale; }
    void setLocale(const std::string& locale) { mLocale = locale; }
    const std::string& quality() const { return mQuality; }
    void setQuality(const std::string& quality) { mQuality = quality; }
    int32_t networkReachabilityMode() const { return mNetworkReachabilityMode; }
    void setNetworkReachabilityMode(int32_t mode) { mNetworkReachabilityMode = mode; }
    uint64_t minFileSpace() const { return mMinFileSpace; }
    void setMinFileSpace(uint64_t bytes) { mMinFileSpace = bytes; }
    int64_t maxParallelDownloads() const { return mMaxParallelDownloads; }
    bool assetCatalogDownloaded() const { return mAssetCatalogDownloaded; }
    const std::string& serverURLPreamble() const { return mServerURLPreamble; }
    // The longest the catalog query waits for its next bytes; a slow answer
    // that keeps coming may take longer as a whole.
    double queryIdleTimeoutSeconds() const { return mQueryIdleTimeoutSeconds; }
    void setQueryIdleTimeoutSeconds(double seconds) { mQueryIdleTimeoutSeconds = seconds; }

    // The configured "assets_staging_url" or "assets_url".
    void useStagingServer(bool staging);

    // True when the query was started (false with no service configured);
    // the delegate then hears exactly once, on the main thread. The error
    // is never written.
    bool downloadAssetCatalogFromServer(bool buildAssetCatalog, XKVAssetManagerDelegate* delegate,
                                        XKVError* error = nullptr);

    const std::vector<XKVAsset>& serverAssetCatalog() const { return mServerAssetCatalog; }
    const std::map<std::string, std::string>& serverAssetVersionCatalog() const { return mServerAssetVersionCatalog; }
    std::optional<std::string> latestVersionForAssetNamed(const std::string& name) const;
    const XKVAsset* versionOfAssetNamed(const std::string& version, const std::string& name) const;
    bool serverHasNewerVersionForAssetNamed(const std::string& name) const;
    void appendNewServerAssetsToLocalAssetCatalog();

    std::map<std::string, XKVAsset>& currentLocalAssetCatalog() { return mLocalCatalog; }
    XKVAsset* assetNamed(const std::string& name);
    bool isAssetListedInCatalogNamed(const std::string& name) const;
    void addAssetNamed(const std::string& name, const std::string& fileName, XKVAssetDeploymentType type);
    void markAssetNamedIsDownloaded(const std::string& name, bool downloaded);
    void removeCatalogAssetNamed(const std::string& name, bool removeFile);
    void removeDownloadedAssetFileNamed(const std::string& fileName);

    // File names are relative to the home path and checked like the
    // catalog's; an unsafe one answers false and touches nothing.
    bool assetFileIsNonZero(const std::string& fileName) const;
    bool isAssetFileDownloadedNamed(const std::string& fileName) const;
    bool isAssetFileNamedCorrectSizeForAssetNamed(const std::string& fileName, const std::string& assetName);
    bool isAssetValidNamed(const std::string& assetName);
    bool isSufficientFileSpaceForAssetNamed(const std::string& assetName) const;
    // Tests: the free bytes of the file system holding a path.
    void setFreeSpaceProbe(FreeSpaceProbe probe) { mFreeSpaceProbe = std::move(probe); }

    bool saveLocalAssetCatalogStateToFileAtPath(const std::string& path, XKVError* error = nullptr);
    bool restoreLocalAssetCatalogStateFromFileAtPath(const std::string& path, XKVError* error = nullptr);
    void importAssetsFromArray(const Torvane::PropertyListValue::Array& records);
    // "asset_defaults.plist" in the given resource folder; none imports nothing.
    void loadAssetCatalogDefaultPlist(const std::string& resourceFolder);

    // Downloads. Main thread. Each queued download ends with one of the
    // succeeded, failed or cancelled notifications, on the main thread; one
    // cancelled before it started ends silently. A name or version the
    // catalogs do not know is the caller's error: logged, nothing queued.
    void downloadAssetNamed(const std::string& name, const std::string& version,
                            const Torvane::PropertyListValue& userInfo);
    void downloadAssetNamed(const std::string& name, const Torvane::PropertyListValue& userInfo);
    void setMaxConcurrentDownloads(int64_t count);
    void suspendDownloadQueue();
    void resumeDownloadQueue();
    void stopAllDownloads();
    int64_t pendingDownloads() const;

    // A saved catalog's dictionary as a record; false (with the reason) for
    // one that cannot be used.
    static bool recordFromDictionary(const Torvane::PropertyListValue& dictionary, XKVAsset& record,
                                     std::string& reason);

private:
    void _construct();
    std::string _pathFor(const std::string& fileName) const;
    void _queryFailed(uint64_t serial, const XKVError& error);
    void _queryFinished(uint64_t serial);
    void _processReply();
    void _addServerAssetToAssetList(const XKVAsset& record);

    std::string mZoltVersionString = kZoltVersionString;
    std::string mDocsDirectory;
    std::string mAppName;
    std::string mLocale;
    std::string mQuality;
    std::string mAppVersion;
    std::string mDeviceString;
    std::string mSizeString;
    std::map<std::string, XKVAsset> mLocalCatalog;
    std::vector<XKVAsset> mServerAssetCatalog;
    int64_t mMaxParallelDownloads = 2;
    int32_t mNetworkReachabilityMode = -1;
    uint64_t mMinFileSpace = kDefaultMinFileSpace;
    bool mAssetCatalogDownloaded = false;
    double mScreenWidth = 0.0;
    double mScreenHeight = 0.0;
    std::string mServerData;
    long mServerStatus = 0;
    XKVAssetManagerDelegate* mListDelegate = nullptr;
    std::map<std::string, std::string> mServerAssetVersionCatalog;
    bool mBuildAssetCatalogAfterParsing = false;
    std::string mServerURLPreamble;
    double mQueryIdleTimeoutSeconds = 60.0;
    FreeSpaceProbe mFreeSpaceProbe;

    std::unique_ptr<XKVOperationQueue> mDownloadQueue;
    std::unique_ptr<Torvane::WorkerPool> mQueryWorker;
    std::shared_ptr<Torvane::HttpTransfer> mQuery;
    // Events of a query are dropped once a newer query started or the
    // manager is gone.
    uint64_t mQuerySerial = 0;
    std::shared_ptr<XKVAssetManager*> mAlive;
};
