/*
 * Keeps one demo archive on disk up to date: it looks for the file, compares it with the asset
 * service's catalog, downloads it and moves it to its final name. Requests arrive as method calls,
 * while results leave as application messages through BroadcastManager. A catalog request ends in
 * assetManagerServerListDidFinishLoading, where mDoingVersionCheck and mBuildingLocalAssetCatalog
 * tell what the list was fetched for. A download then reports through notifications, and its
 * success leads into renameDownloadedFile. initWithZoltPath has to succeed first, because without
 * an asset client there is nothing to check or download with.
 */
#include "Host/DovelAssetManager.h"

#include "Game/GameSettings.h"
#include "Host/ContentAssetEntry.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "IO/FileHelper.h"
#include "Network/ReachabilityService.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Utilities/NotificationCenter.h"
#include "XKVAssetDownloader.h"
#include "XKVNetworkReachability.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

using namespace Torvane;
namespace fs = std::filesystem;

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
// Goes both into the user info of the download and into the observers' registration, so the two
// sides agree on which downloads belong to the demo.
const char* const kBranchKey = "isDovelAsset";

void _send(int id, const PropertyList& properties = PropertyList())
{
    Message message(MC_APPLICATION, id);
    message.mProperties = properties;
    BroadcastManager::getInstancePtr()->messageTx(message);
}

void _sendInt(int id, const char* key, int value)
{
    PropertyList properties;
    properties.setValueForKey(key, Property(value));
    _send(id, properties);
}

void _sendProgress(float progress)
{
    PropertyList properties;
    properties.setValueForKey("downloadProgress", Property(progress));
    _send(MID_ReportDovelDemoProgress, properties);
}

// "store" and "a.zip" give "store/a.zip", and "store/" gives the same. An empty folder yields the
// bare name, which would be looked up in the working directory; checks and removals therefore test
// mDocs before they join.
std::string _joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace

// The observer holds a weak pointer to a shared cell containing this, not this itself, so it
// neither keeps the manager alive nor reaches a destroyed one. mReachabilityStatus starts at 0, so
// the manager counts as offline until a change is notified or setReachabilityStatus is called.
DovelAssetManager::DovelAssetManager() : mAlive(std::make_shared<DovelAssetManager*>(this))
{
    // The host's network test, run again on each change of the network.
    std::weak_ptr<DovelAssetManager*> alive = mAlive;
    mReachabilityObserver =
        NotificationCenter::addObserver(ReachabilityService::kChangedNotification, [alive](const std::string&, const void*) {
            if (auto manager = alive.lock())
                if (*manager)
                    (*manager)->setReachabilityStatus(XKVNetworkReachability::isNetworkReachable(0) ? 1 : 0);
        });
}

// The cell is nulled before anything is torn down: a notification sent while the observers or the
// client go away then finds no manager to call.
DovelAssetManager::~DovelAssetManager()
{
    *mAlive = nullptr;
    _stopObserving();
    NotificationCenter::removeObserver(mReachabilityObserver);
    mAssetManager.reset();
}

// May be called again for a new folder. On failure the manager is left without a client and with
// an empty mDocs, the state the other methods test for. The reachability status is kept, as it
// does not depend on the folder.
void DovelAssetManager::initWithZoltPath(const std::string& path)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "zolt path %s\n", path.c_str());
    // Observers are registered again at the end, so the earlier set has to go first; otherwise a
    // second preparation would handle each download notification twice.
    _stopObserving();
    mAssetManager.reset();
    // The demo is downloaded and renamed here: never through a link outside.
    std::string resolved, why;
    if (!FileHelper::makeFolderInside(GameSettings::UserStoreBasePath, path, resolved, &why)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[DovelAssetManager] Error preparing %s: %s\n", path.c_str(),
                       why.c_str());
        mDocs.clear();
        return;
    }
    mDocs = path;
    mAssetManager = std::make_unique<XKVAssetManager>(path, kAppName, "ge", "HQ", "1.0");
    mAssetManager->setNetworkReachabilityMode(0);
    mAssetManager->setMaxConcurrentDownloads(1);

    // A missing catalog is normal on a first run and passes silently. A catalog that cannot be
    // restored is logged and the setup goes on, since the list from the service can fill it again.
    const std::string saved = _joined(path, kCatalogFileName);
    std::error_code error;
    if (fs::exists(saved, error)) {
        XKVError restoreError;
        if (!mAssetManager->restoreLocalAssetCatalogStateFromFileAtPath(saved, &restoreError))
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Failed loading saved catalog with error %s\n",
                           restoreError.description.c_str());
    }
    // These values describe requests made through the replaced client and mean nothing for the new
    // one.
    mDoingVersionCheck = false;
    mBuildingLocalAssetCatalog = false;
    mDownloadingAsset = false;
    mNumBytesForDownload = 0;
    _observeDownloads();
}

// With the file present, availability is not reported here: the version check decides it, and
// versionReported sends the answer. Without the file the game hears "exists" 0 at once, while the
// catalog request is left running for a later download.
void DovelAssetManager::checkDemoDownloaded()
{
    if (!mAssetManager) {
        _sendInt(MID_ReportDovelDemoAvailable, "exists", 0);
        return;
    }
    if (checkIfDownloadedFileIsComplete()) {
        // The host answers it during the send: a version check.
        _send(MID_CheckDovelDemoVersion);
        return;
    }
    deleteCorruptFile();
    requestZoltCatalog();
    _sendInt(MID_ReportDovelDemoAvailable, "exists", 0);
}

// The name alone is the test. renameDownloadedFile gives a finished download the name
// kDemoFileName, so a regular file under it stands for a complete demo; neither size nor contents
// are looked at.
bool DovelAssetManager::checkIfDownloadedFileIsComplete()
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] checkIfDownloadedFileIsComplete\n");
    std::error_code error;
    if (!mDocs.empty() && fs::is_regular_file(_joined(mDocs, kDemoFileName), error)) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] Asset Content:%s exists at Path:%s\n",
                       kDemoFileName, mDocs.c_str());
        return true;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] Asset Content does not exist at:%s\n",
                   mDocs.c_str());
    return false;
}

// Shared by both deletions, with name taken relative to mDocs.
void DovelAssetManager::_removeFile(const std::string& name)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] deleteCorruptFile\n");
    if (mDocs.empty())
        return; // no folder passed the gate: nothing of ours to remove
    const std::string path = _joined(mDocs, name);
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and is removed. A plain exists would follow it and report nothing there.
    if (!fs::exists(fs::symlink_status(path, error))) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] Asset Content does not exist at:%s\n",
                       mDocs.c_str());
        return;
    }
    if (fs::remove(path, error))
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] Deleted corrupted file %s: %s\n",
                       path.c_str(), "done");
    else
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[DovelAssetManager] Error deleting corrupted file %s: %s\n",
                       path.c_str(), error.message().c_str());
}

// Touches kOldDemoFileName and leaves the demo that checkIfDownloadedFileIsComplete looks for;
// deleteLocalAssetFile removes that one.
void DovelAssetManager::deleteCorruptFile()
{
    _removeFile(kOldDemoFileName);
}

void DovelAssetManager::deleteLocalAssetFile()
{
    _removeFile(kDemoFileName);
}

void DovelAssetManager::requestZoltCatalog()
{
    if (mReachabilityStatus == 0 || !mAssetManager)
        return;
    // Marks the list as fetched to fill the catalog, so its arrival does not start a download by
    // itself. Set before the request, so that it already holds should the list arrive during the
    // call. It stays set until the next initWithZoltPath.
    mBuildingLocalAssetCatalog = true;
    if (!mAssetManager->downloadAssetCatalogFromServer(false, this))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Error getting asset catalog: %s\n",
                       "no asset service configured");
}

// Online, the answer comes later from assetManagerServerListDidFinishLoading.
void DovelAssetManager::doVersionCheck()
{
    if (!mAssetManager)
        return;
    // Offline nothing can be compared, so the demo on disk is reported as the latest; it stays
    // playable instead of being deleted by versionReported.
    if (mReachabilityStatus == 0) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Not Reachable, But asset exists so load demo\n");
        _sendInt(MID_ReportDovelDemoVersion, "isLatestVersion", 1);
        return;
    }
    mDoingVersionCheck = true;
    if (!mAssetManager->downloadAssetCatalogFromServer(false, this))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Error getting asset catalog: %s\n",
                       "no asset service configured");
}

void DovelAssetManager::versionReported(bool isLatestVersion)
{
    if (isLatestVersion) {
        _sendInt(MID_ReportDovelDemoAvailable, "exists", 1);
        return;
    }
    // The outdated file goes before the report, so whoever reacts to "exists" 0 no longer finds it
    // on disk.
    deleteLocalAssetFile();
    _sendInt(MID_ReportDovelDemoAvailable, "exists", 0);
}

// An installed asset is pending once the service has a newer version, and a current one is pending
// while it is not installed. Needs an asset client, which the callers have checked or were called
// by.
bool DovelAssetManager::_isPending(const XKVAsset& asset) const
{
    return mAssetManager->serverHasNewerVersionForAssetNamed(asset.assetName) || !asset.isInstalled;
}

void DovelAssetManager::assetManagerServerListDidFinishLoading()
{
    // Has to come before the decisions below: on a first run the local catalog has no entry for
    // the demo until the server's assets are added.
    mAssetManager->appendNewServerAssetsToLocalAssetCatalog();
    if (mDoingVersionCheck) {
        // One list answers one version check. The flag is cleared before the report is sent, so a
        // later list is not mistaken for another answer. This branch comes first and returns, so a
        // version check starts no download.
        mDoingVersionCheck = false;
        const auto& catalog = mAssetManager->currentLocalAssetCatalog();
        if (catalog.empty())
            return;
        // begin() may be dereferenced because an empty catalog has already returned.
        const XKVAsset& first = catalog.begin()->second;
        _sendInt(MID_ReportDovelDemoVersion, "isLatestVersion", _isPending(first) ? 0 : 1);
        return;
    }
    if (!mBuildingLocalAssetCatalog)
        downloadAsset();
}

// Starts a download if the demo is known locally, is pending and is listed by the service. A demo
// that is unknown or already current ends the call without a message.
void DovelAssetManager::downloadAsset()
{
    if (mReachabilityStatus == 0 || !mAssetManager) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Not reachable\n");
        return;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "REACHABLE\n");
    XKVAsset* local = mAssetManager->assetNamed(kAssetName);
    if (!local || !_isPending(*local))
        return;
    // No version leaves latest null as well, so the one test below covers both a missing version
    // and a version without an entry.
    const std::optional<std::string> version = mAssetManager->latestVersionForAssetNamed(kAssetName);
    const XKVAsset* latest = version ? mAssetManager->versionOfAssetNamed(*version, kAssetName) : nullptr;
    // A restored catalog knows the entry but not what the service has now.
    if (!latest) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[DovelAssetManager] %s is not listed by the service\n",
                       kAssetName);
        return;
    }
    // The sizes are updated before the entry is handed to userInfoFor. _downloadProgress
    // multiplies the size it gets from the notification and divides by mNumBytesForDownload, so
    // both must come from the same version or the fraction would be off.
    local->fileSizeCompressed = latest->fileSizeCompressed;
    local->fileSizeUncompressed = latest->fileSizeUncompressed;
    mNumBytesForDownload = latest->fileSizeCompressed;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Kicking off download for dovel asset: %s %llu\n", kAssetName,
                   static_cast<unsigned long long>(mNumBytesForDownload));
    // version surely holds a value here: without one latest would be null and the method would
    // have returned.
    mAssetManager->downloadAssetNamed(kAssetName, *version, ContentAssetEntry::userInfoFor(*local, kBranchKey));
}

// A count of 0 means no download is under way: _downloadProgress then ignores late notifications,
// and stopAllDownloads leaves the files alone.
void DovelAssetManager::finishDownload()
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "FINISH DOWNLOAD\n");
    mNumBytesForDownload = 0;
}

// Turns the downloaded file into the installed demo: find it under the service's name, move it,
// verify it, then record it in the catalog. Each way out sends either MID_ReportDovelDemoFailed or
// the final progress, so the game is not left waiting.
void DovelAssetManager::renameDownloadedFile()
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] renameDownloadedFile.\n");
    XKVAsset* entry = mAssetManager ? mAssetManager->assetNamed(kAssetName) : nullptr;
    if (!entry) {
        _send(MID_ReportDovelDemoFailed);
        return;
    }
    // The service names the file; only a name the asset client accepts is
    // looked for, and the demo always goes where the game opens it.
    const std::string dst = _joined(mDocs, kDemoFileName);
    bool installed = false;
    std::error_code error;
    if (!mAssetManager->isAssetFileDownloadedNamed(entry->assetFileName)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[DovelAssetManager] File:%s does not exist at Path:%s\n",
                       entry->assetFileName.c_str(), mDocs.c_str());
    } else {
        const std::string src = _joined(mDocs, entry->assetFileName);
        // Replaces a demo already at dst in one step. If both names are the same, rename does
        // nothing and the check below still passes.
        fs::rename(src, dst, error);
        if (error) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[DovelAssetManager] File:%s could not be moved: %s\n",
                           src.c_str(), error.message().c_str());
        } else {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] File:%s has been removed.\n",
                           src.c_str());
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[DovelAssetManager] New File:%s\n", dst.c_str());
            // A rename also succeeds for a folder, so its success does not prove there is a file
            // the game can open.
            installed = fs::is_regular_file(dst, error);
        }
    }
    // Only a demo in place counts as installed: otherwise the next check
    // would report a demo that cannot be opened.
    if (!installed) {
        _send(MID_ReportDovelDemoFailed);
        return;
    }
    // State and version are set before saving, so that a catalog restored at the next start knows
    // the demo as installed. If the save fails, the demo still works in this run, but the next
    // start restores the earlier state and may find it pending again.
    entry->isInstalled = true;
    if (const std::optional<std::string> version = mAssetManager->latestVersionForAssetNamed(kAssetName))
        entry->assetVersion = *version;
    XKVError saveError;
    if (!mAssetManager->saveLocalAssetCatalogStateToFileAtPath(_joined(mDocs, kCatalogFileName), &saveError))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Error saving dovel local catalog path: %s\n",
                       saveError.description.c_str());
    // Sent last because the game leaves for the demo on 1.0; file and catalog are settled by then.
    _sendProgress(1.0f);
}

void DovelAssetManager::stopAllDownloads()
{
    if (!mAssetManager)
        return;
    mAssetManager->stopAllDownloads();
    // A non-zero count means the file under the service's name is unfinished. If the stop has
    // already delivered a cancel notification, _downloadCancelled has zeroed the count and this
    // step is skipped.
    if (mNumBytesForDownload >= 1)
        if (const XKVAsset* entry = mAssetManager->assetNamed(kAssetName))
            mAssetManager->removeDownloadedAssetFileNamed(entry->assetFileName);
}

void DovelAssetManager::suspendDownloadQueue()
{
    if (mAssetManager)
        mAssetManager->suspendDownloadQueue();
}

void DovelAssetManager::resumeDownloadQueue()
{
    if (mAssetManager)
        mAssetManager->resumeDownloadQueue();
}

void DovelAssetManager::returnFromDemo()
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "[DovelAssetManager] the demo is another game and is not run here; back to the pack chooser\n");
    ScreenManager::popAllScreens();
    PropertyList properties;
    properties.setValueForKey("ReturningFromDovelDemo", Property(1));
    ScreenManager::pushScreen(ST_WorldSelect, properties);
    ScreenManager::commitScreenChanges();
}

// The observer ids collect in mObservers, through which _stopObserving removes them together. The
// handlers are reached through the weak pointer, as in the constructor.
void DovelAssetManager::_observeDownloads()
{
    const std::weak_ptr<DovelAssetManager*> alive = mAlive;
    const auto observe = [&](const char* name, void (DovelAssetManager::*handler)(const XKVAssetDownloadNotification&)) {
        ContentAssetEntry::observeBranch(mObservers, alive, kBranchKey, name, handler);
    };
    observe(DownloadProgressUpdateNotification, &DovelAssetManager::_downloadProgress);
    observe(DownloadSucceededNotification, &DovelAssetManager::_downloadSucceeded);
    observe(DownloadFailedNotification, &DovelAssetManager::_downloadFailed);
    observe(DownloadCancelledNotification, &DovelAssetManager::_downloadCancelled);
}

void DovelAssetManager::_stopObserving()
{
    ContentAssetEntry::stopObserving(mObservers);
}

void DovelAssetManager::_downloadProgress(const XKVAssetDownloadNotification& notification)
{
    // Drops progress that arrives after the download has ended, and keeps the division below from
    // having a zero divisor.
    if (mNumBytesForDownload == 0)
        return;
    const ContentAssetEntry entry = ContentAssetEntry::of(notification);
    const auto percent = notification.userInfo.find(XKVAssetDownloadNotification::kPercentKey);
    // The value is used as a fraction from 0 to 1 in spite of the key's name. With 2000 compressed
    // bytes and "0.25", bytes is 500 and 500/2000 sends 0.25; with "1" the quotient is 1.0 and
    // 0.99 is sent. A missing or unreadable value counts as 0.
    const double fraction = percent == notification.userInfo.end() ? 0.0 : std::strtod(percent->second.c_str(), nullptr);
    // The demo's own bytes only: the main content's count is another download.
    const uint64_t bytes = static_cast<uint64_t>(static_cast<double>(entry.compressed) * fraction);
    const double progress = static_cast<double>(bytes) / static_cast<double>(mNumBytesForDownload);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Dovel Demo Content: %llu/%llu %.2f\n",
                   static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(mNumBytesForDownload),
                   progress);
    // The game leaves for the demo at 1.0: not before the file is in place.
    _sendProgress(progress < kLastProgressBeforeInstall ? static_cast<float>(progress) : kLastProgressBeforeInstall);
}

// The count is zeroed before the rename, so a stopAllDownloads called during the messages that
// follow does not remove the finished file.
void DovelAssetManager::_downloadSucceeded(const XKVAssetDownloadNotification&)
{
    finishDownload();
    renameDownloadedFile();
}

// The name comes from the notification, not the catalog, so it is the file of the download that
// ended. An empty name means there is nothing to remove.
void DovelAssetManager::_removePartialFile(const XKVAssetDownloadNotification& notification)
{
    const ContentAssetEntry entry = ContentAssetEntry::of(notification);
    if (mAssetManager && !entry.fileName.empty()) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                       "[RururuvoViewController] deletePartiallyDownloadedFileAtPath:%s\n", entry.fileName.c_str());
        // The asset client checks the name and keeps the removal in its folder.
        mAssetManager->removeDownloadedAssetFileNamed(entry.fileName);
    }
}

void DovelAssetManager::_downloadFailed(const XKVAssetDownloadNotification& notification)
{
    finishDownload();
    _send(MID_ReportDovelDemoFailed);
    _removePartialFile(notification);
}

// Unlike a failure, a cancel sends the game no message; it just clears the count and the partial
// file.
void DovelAssetManager::_downloadCancelled(const XKVAssetDownloadNotification& notification)
{
    finishDownload();
    _removePartialFile(notification);
}

} // namespace Rururuvo
