/*
 * Finds out whether new game content exists, fetches it silently or after a question, and reports
 * the outcome to the game by broadcast messages. prepareContentFolder must succeed first, as it
 * creates the asset manager that the other steps use. From there control runs from
 * checkForContentUpdate through the server catalog to assetManagerServerListDidFinishLoading,
 * which adds up the pending sizes and picks the silent or the asked way. Download notices then
 * drive shared counters of bytes and files, and mHasAssetsToDownload marks the asked way
 * throughout. The next check date and an interrupted flag live in the player database, so
 * unfinished work is taken up at a later check.
 */
#include "Host/ContentUpdateFlow.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Game/TextFormatter.h"
#include "Host/HostAlert.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Utilities/NotificationCenter.h"
#include "XKVAssetDownloadItem.h"
#include "XKVAssetDownloader.h"
#include "XKVNetworkReachability.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

using namespace Torvane;
namespace fs = std::filesystem;

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
const char* const kPlayerData = "PlayerData";
const char* const kDescriptionName = "archive_desc.xml";
// The standard file handler's key of the downloaded content folders.
constexpr unsigned int kDownloadedContentKey = 0;

// The format may use up to two %s, filled from `a` and then `b`; both are passed on each call, so
// a format with one simply leaves the second unused.
void _log(Logger::Severity severity, const char* format, const std::string& a = std::string(), const std::string& b = std::string())
{
    Logger::printf(kChannel, severity, format, a.c_str(), b.c_str());
}

void _send(int id, const PropertyList& properties = PropertyList())
{
    Message message(MC_APPLICATION, id);
    message.mProperties = properties;
    BroadcastManager::getInstancePtr()->messageTx(message);
}

// Returns false and leaves `value` untouched when there is no such row, which lets callers tell
// "not stored" from 0. The name goes into the condition as it stands, so it must hold no quote;
// the callers here pass fixed names.
bool _readPlayerData(const char* name, int64_t& value)
{
    DatabaseIterator it("EventValue", kPlayerData, std::string("EventName='") + name + "'");
    if (!it.next())
        return false;
    value = it.getLongAtIndex(0);
    return true;
}

void _writePlayerData(const char* name, int64_t value)
{
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE, {static_cast<long long>(value), name});
}

// Adds a slash only where one is needed: "a" and "a/" both give "a/b" for the name "b", and an
// empty folder gives the name alone.
std::string _joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool _isYes(const PropertyListValue& info, const char* key)
{
    const PropertyListValue* value = info.find(key);
    return value && value->isString() && value->text() == "YES";
}

} // namespace

ContentUpdateFlow::ContentUpdateFlow(HostAlertPresenter* alerts)
    : mAlerts(alerts), mAlive(std::make_shared<ContentUpdateFlow*>(this))
{
    // Each change of the network runs the reachability test again.
    std::weak_ptr<ContentUpdateFlow*> alive = mAlive;
    // The callback holds only a weak reference to the cell with this object's address, so the
    // observer does not keep that cell alive.
    mReachabilityObserver =
        NotificationCenter::addObserver(ReachabilityService::kChangedNotification, [alive](const std::string&, const void*) {
            // A change notice counts as the first check's answer. The flag is set before the
            // status is read, so that reachabilityStatusChanged takes "not reachable" as a result
            // instead of waiting further.
            if (auto flow = alive.lock()) {
                (*flow)->mFirstCheckEnded = true;
                (*flow)->reachabilityStatusChanged();
            }
        });
}

ContentUpdateFlow::~ContentUpdateFlow()
{
    *mAlive = nullptr;
    // Once the cell is released, the weak references held by alert and notice callbacks no longer
    // lock.
    mAlive.reset();
    _stopObserving();
    if (mReachabilityObserver >= 0)
        NotificationCenter::removeObserver(mReachabilityObserver);
    // The manager goes after the observers are removed, so notices sent while it is torn down no
    // longer reach this object.
    mAssetManager.reset();
}

std::string ContentUpdateFlow::zoltRoot()
{
    return _joined(GameSettings::UserStoreBasePath, kZoltFolderName);
}

bool ContentUpdateFlow::prepareContentFolder()
{
    const std::string root = zoltRoot();
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Setting permissions for files in folder: %s\n", root.c_str());

    std::error_code error;
    // A new manager is about to be created, so a query of the previous one must not block
    // checkForContentUpdate.
    mZoltQueryActive = false;
    // A plain file in the way is replaced by the folder; a link is left to
    // the gate, which refuses it when it leads outside the user folder.
    const fs::file_status status = fs::symlink_status(root, error);
    // Remembered because replacing the file leaves an empty content folder: the next check date is
    // then set to 0, which makes a check due at once.
    bool replacedFile = false;
    if (fs::exists(status) && !fs::is_directory(status) && !fs::is_symlink(status))
        replacedFile = fs::remove(root, error);
    // Downloads land in Zolt and unpack below Zolt/Content: both go through
    // the gate, so a link at either (or above) cannot carry them outside.
    std::string resolved, why;
    // The root comes before its Content folder, and a failure of either ends the preparation
    // before a manager is created.
    if (!FileHelper::makeFolderInside(GameSettings::UserStoreBasePath, root, resolved, &why) ||
        !FileHelper::makeFolderInside(GameSettings::UserStoreBasePath, _joined(root, "Content"), resolved, &why)) {
        _log(Logger::SEVERITY_ERROR, "Error Creating Zolt directory: %s\n", why);
        return false;
    }
    if (replacedFile)
        _writeNextCheckDate(0);

    FileManager::getInstancePtr()->getDefaultHandler()->addDownloadedBasePath(_joined(root, "Content"),
                                                                              kDownloadedContentKey);

    // Removing the old observers first keeps a repeated preparation from handling each notice
    // twice.
    _stopObserving();
    mAssetManager = std::make_unique<XKVAssetManager>(root, kAppName, kLocale, kQuality, kVersion);
    mAssetManager->setNetworkReachabilityMode(0);
    // One download at a time is also what the progress sum relies on: it adds the part of the
    // current file to the files already finished.
    mAssetManager->setMaxConcurrentDownloads(1);
    _observeDownloads();

    // Stays true unless a saved catalog is restored below; requestZoltAssetCatalog passes it on
    // with the server request.
    mBuildAssetCatalog = true;
    mLocalCatalogSavePath = _joined(root, kLocalCatalogFileName);
    if (fs::exists(mLocalCatalogSavePath, error)) {
        int64_t shouldDelete = 0;
        // The stored flag asks for the saved catalog to be dropped. It is cleared only after the
        // file is really removed, so a failed removal is tried again at the next preparation.
        // Either way the old catalog is not restored.
        if (_readPlayerData("ShouldDeleteLocalZoltCat", shouldDelete) && shouldDelete != 0) {
            if (fs::remove(mLocalCatalogSavePath, error))
                _writePlayerData("ShouldDeleteLocalZoltCat", 0);
            else
                _log(Logger::SEVERITY_ERROR, "Error deleting catalog file: %s\n", error.message());
        } else {
            XKVError restoreError;
            if (mAssetManager->restoreLocalAssetCatalogStateFromFileAtPath(mLocalCatalogSavePath, &restoreError))
                mBuildAssetCatalog = false;
            else
                // A catalog saved with nothing in it (no service yet) is normal.
                _log(restoreError.description == XKVAssetManager::kNoAssetsInRestoreFile ? Logger::SEVERITY_DEBUG
                                                                                        : Logger::SEVERITY_ERROR,
                     "Failed loading saved catalog with error %s\n", restoreError.description);
        }
    }

    FileManager::getInstancePtr()->getDefaultHandler()->addDownloadedBasePath(_joined(root, "Reward/Content"),
                                                                              kDownloadedContentKey);
    return true;
}

// Nothing is asked when either row is missing from the player data. A check is due once the clock
// has passed the stored date, so with 1000 stored, 1000 is too early and 1001 is due; an
// interrupted download makes it due whatever the date.
void ContentUpdateFlow::checkForContentUpdate()
{
    int64_t nextCheck = 0;
    int64_t interrupted = 0;
    if (!_readPlayerData("DateOfNextZoltCheck", nextCheck) || !_readPlayerData("ZoltDownloadWasInterrupted", interrupted))
        return;
    const bool due = static_cast<int64_t>(Clock::now()) > nextCheck || interrupted != 0;
    // A running query or an announced download that is not finished holds back a further check.
    if (!due || !mAssetManager || mZoltQueryActive || mHasAssetsToDownload)
        return;
    // Before the first network answer the wish is only noted, and reachabilityStatusChanged
    // carries it out when that answer is "reachable".
    if (mInitialReachabilityChecked)
        requestZoltAssetCatalog();
    else
        mShouldRequestZoltCatalog = true;
}

void ContentUpdateFlow::requestDownloadAvailable()
{
    PropertyList properties;
    properties.setValueForKey("isDownloadAvailable", Property(mHasAssetsToDownload ? 1 : 0));
    _send(MID_ReportDownloadAvailable, properties);
}

void ContentUpdateFlow::reachabilityStatusChanged()
{
    // Stored before anything else, because requestZoltAssetCatalog below returns at once while the
    // status is 0.
    mReachabilityStatus = XKVNetworkReachability::isNetworkReachable(0) ? 1 : 0;
    // The service's first check answers later, with a change notice: until
    // then "not reachable" means "not known yet", and a check for updates
    // asked meanwhile waits for that answer.
    if (mReachabilityStatus == 0 && !mInitialReachabilityChecked && !mFirstCheckEnded &&
        !ServiceSettings::get("assets_url").empty())
        return;
    if (mReachabilityStatus != 0) {
        if (!mInitialReachabilityChecked && mShouldRequestZoltCatalog)
            requestZoltAssetCatalog();
    }
    // Without a service address nothing was tested, so nothing was lost.
    if (mReachabilityStatus == 0 && mNetworkLost && !ServiceSettings::get("assets_url").empty())
        mNetworkLost();
    // Set last, since the held-back request above runs only while this is still false. From now on
    // checkForContentUpdate asks directly.
    mInitialReachabilityChecked = true;
}

void ContentUpdateFlow::requestZoltAssetCatalog()
{
    // Returning here leaves mShouldRequestZoltCatalog as it was, because nothing has been asked
    // yet.
    if (mReachabilityStatus == 0 || !mAssetManager)
        return;
    mShouldRequestZoltCatalog = false;
    // Set before the request, so that a listener answer clearing it is not overwritten, even one
    // that comes during the call.
    mZoltQueryActive = true;
    if (!mAssetManager->downloadAssetCatalogFromServer(mBuildAssetCatalog, this)) {
        _log(Logger::SEVERITY_ERROR, "Error getting asset catalog: %s\n", "no asset service configured");
        // Without this reset a refused request would block later checks.
        mZoltQueryActive = false;
    }
}

// The next check date is not moved, so the check stays due and can be repeated.
void ContentUpdateFlow::assetManagerServerListDidFailWithError(const XKVError& error)
{
    _log(Logger::SEVERITY_ERROR, "Error getting asset catalog: %s\n", error.description);
    mZoltQueryActive = false;
}

// Adds without wrapping round and stops at kMaxCountedBytes. With `a` 10 below the cap, a `b` of
// 20 is more than the remaining 10 and gives the cap, while a `b` of 5 gives the plain sum. An `a`
// already above the cap leaves no room, so it cannot make the subtraction wrap.
uint64_t ContentUpdateFlow::_cappedSum(uint64_t a, uint64_t b)
{
    return b > kMaxCountedBytes - std::min(a, kMaxCountedBytes) ? kMaxCountedBytes : a + b;
}

// Covers both a first install and an update of an installed asset. The manager must exist.
bool ContentUpdateFlow::_isPending(const XKVAsset& asset) const
{
    return mAssetManager->serverHasNewerVersionForAssetNamed(asset.assetName) || !asset.isInstalled;
}

void ContentUpdateFlow::assetManagerServerListDidFinishLoading()
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Got Asset Catalog!\n");
    mZoltQueryActive = false;
    // Done before the loop, so that assets the local catalog has not met yet are counted as
    // pending too.
    mAssetManager->appendNewServerAssetsToLocalAssetCatalog();

    // Downloaded and unpacked bytes. An entry without its size (or with 0)
    // could be anything up to the download cap, and an archive whose unpacked
    // size the service does not give could unpack to anything: either is
    // asked for, never fetched silently.
    uint64_t sum = 0;
    uint64_t unpacked = 0;
    bool unknownSize = false;
    for (auto& [name, local] : mAssetManager->currentLocalAssetCatalog()) {
        if (!_isPending(local))
            continue;
        const std::optional<std::string> latestVersion = mAssetManager->latestVersionForAssetNamed(name);
        const XKVAsset* latest = latestVersion ? mAssetManager->versionOfAssetNamed(*latestVersion, name) : nullptr;
        // An entry the service no longer lists cannot be fetched: not counted.
        if (!latest)
            continue;
        // The server's sizes are copied into the local entry because downloadZoltAssets builds the
        // download's information from it. _downloadSucceeded later adds those same sizes up and
        // compares them with the total computed here.
        local.fileSizeCompressed = latest->fileSizeCompressed;
        local.fileSizeUncompressed = latest->fileSizeUncompressed;
        sum = _cappedSum(sum, latest->fileSizeCompressed);
        // A file that is not an archive takes its download size on disk, so that size counts for
        // both sums.
        unpacked = _cappedSum(unpacked, latest->isArchive ? latest->fileSizeUncompressed : latest->fileSizeCompressed);
        unknownSize = unknownSize || latest->fileSizeCompressed == 0 ||
                      (latest->isArchive && latest->fileSizeUncompressed == 0);
        // Compared with mReturnedDownloads to know when the last download has come back.
        ++mTotalNumDownloads;
    }

    // One reason is enough to ask. An archive of 100 bytes with an unpacked size of 0 is asked
    // about, although both sums may be small.
    if (sum > kSilentDownloadBytes || unpacked > kSilentDownloadBytes || unknownSize) {
        // The next check date stays as it is on this path, so a player who puts the download off
        // finds the check due again at a later start.
        mHasAssetsToDownload = true;
        mNumBytesForDownload = sum;
        mTotalBytesDownloaded = 0;
        PropertyList properties;
        properties.setValueForKey("isDownloadAvailable", Property(1));
        _send(MID_ReportDownloadAvailable, properties);
        return;
    }
    // Moved on even when nothing is pending, which spaces out the requests to the service.
    _writeNextCheckDate(static_cast<int64_t>(Clock::now()) + kSecondsBetweenChecks);
    // A sum of 0 means nothing is pending here: a pending entry with size 0 would have set
    // unknownSize and left through the branch above.
    if (sum != 0) {
        // Counted like an accepted download, so that its success clears the
        // interrupted flag.
        mNumBytesForDownload = sum;
        mTotalBytesDownloaded = 0;
        downloadZoltAssets();
    }
}

void ContentUpdateFlow::downloadZoltAssets()
{
    if (!mAssetManager)
        return;
    // The names are collected first, so that starting downloads does not happen while the catalog
    // is being walked.
    std::vector<std::string> pending;
    for (const auto& [name, local] : mAssetManager->currentLocalAssetCatalog())
        if (_isPending(local))
            pending.push_back(name);
    for (const std::string& name : pending) {
        const XKVAsset* local = mAssetManager->assetNamed(name);
        const std::optional<std::string> latest = mAssetManager->latestVersionForAssetNamed(name);
        // An asset without a version on the server is skipped, in line with the count made when
        // the catalog arrived.
        if (!local || !latest)
            continue;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Kicking off download for asset: %s\n", name.c_str());
        PropertyListValue entry = PropertyListValue::makeDictionary();
        entry.set("assetName", local->assetName);
        entry.set("assetFileName", local->assetFileName);
        entry.set("fileSizeCompressed", static_cast<int64_t>(local->fileSizeCompressed));
        entry.set("fileSizeUncompressed", static_cast<int64_t>(local->fileSizeUncompressed));
        PropertyListValue info = PropertyListValue::makeDictionary();
        // No branch key is added, and that absence is what makes _branchOf count the download as
        // Main.
        info.set(kAssetKey, entry);
        mAssetManager->downloadAssetNamed(name, *latest, info);
    }
}

HostAlertRequest ContentUpdateFlow::downloadAlert(uint64_t bytes, int reachabilityStatus)
{
    // 1572864 bytes become 1.5 and are shown as "1.5"; the text keeps one decimal.
    const float mb = static_cast<float>(bytes) * (1.0f / 1048576.0f);
    char megabytes[32];
    std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(mb));
    std::string message = TextFormatter::format(TextManager::getString("DOWNLOAD_DISCLAIMER_MB"), {megabytes});
    if (reachabilityStatus == 1)
        message += " " + TextManager::getString("DOWNLOAD_DISCLAIMER_WIFI");

    HostAlertRequest request;
    request.title = TextManager::getString("DOWNLOAD_HD_ASSETS");
    request.message = message;
    // The order matters: button 1, the second one, is what _alertClosed takes as consent.
    request.buttons = {TextManager::getString("RATE_LATER"), TextManager::getString("DOWNLOAD")};
    return request;
}

void ContentUpdateFlow::presentDownloadAlert()
{
    // Needs a network, an announced download and a presenter; without one of them no alert is
    // shown and nothing is reported.
    if (mReachabilityStatus == 0 || !mHasAssetsToDownload || !mAlerts)
        return;
    HostAlertRequest request = downloadAlert(mNumBytesForDownload, mReachabilityStatus);
    std::weak_ptr<ContentUpdateFlow*> alive = mAlive;
    // The alert can outlive this object, so its answer is dropped when the weak reference no
    // longer locks.
    request.onClose = [alive](int button, const std::string&) {
        if (auto flow = alive.lock())
            if (*flow)
                (*flow)->_alertClosed(button);
    };
    mAlerts->showAlert(std::move(request));
}

void ContentUpdateFlow::_alertClosed(int button)
{
    // Any other button leaves mHasAssetsToDownload set, so the question can be put again later.
    if (button != 1) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "DOWNLOAD CANCELLED!\n");
        return;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "DOWNLOADING ASSETS!\n");
    downloadZoltAssets();
    _send(MID_ReportContentDownloadStarted);
}

void ContentUpdateFlow::_observeDownloads()
{
    std::weak_ptr<ContentUpdateFlow*> alive = mAlive;
    auto observe = [&](const char* name, void (ContentUpdateFlow::*handler)(const XKVAssetDownloadNotification&)) {
        // These observers hear the notices of all branches, so the handlers sort them with
        // _branchOf. The cast is unchecked and relies on the five names below being posted with an
        // XKVAssetDownloadNotification.
        mObservers.push_back(NotificationCenter::addObserver(name, [alive, handler](const std::string&, const void* object) {
            auto flow = alive.lock();
            if (!flow || !*flow || !object)
                return;
            ((*flow)->*handler)(*static_cast<const XKVAssetDownloadNotification*>(object));
        }));
    };
    observe(DownloadStartedNotification, &ContentUpdateFlow::_downloadStarted);
    observe(DownloadProgressUpdateNotification, &ContentUpdateFlow::_downloadProgress);
    observe(DownloadSucceededNotification, &ContentUpdateFlow::_downloadSucceeded);
    observe(DownloadFailedNotification, &ContentUpdateFlow::_downloadFailed);
    observe(DownloadCancelledNotification, &ContentUpdateFlow::_downloadCancelled);
}

void ContentUpdateFlow::_stopObserving()
{
    for (int id : mObservers)
        NotificationCenter::removeObserver(id);
    mObservers.clear();
}

// Rebuilds what downloadZoltAssets stored under kAssetKey. `known` stays false when the item or
// the dictionary is missing; single fields that are missing or of the wrong type become empty text
// or 0.
ContentUpdateFlow::Entry ContentUpdateFlow::_entryOf(const XKVAssetDownloadNotification& notification)
{
    Entry entry;
    if (!notification.item)
        return entry;
    const PropertyListValue* value = notification.item->userInfo().find(kAssetKey);
    if (!value || !value->isDictionary())
        return entry;
    auto text = [&](const char* key) {
        const PropertyListValue* field = value->find(key);
        return field && field->isString() ? field->text() : std::string();
    };
    // Only a positive integer counts, so a negative number cannot turn into a huge unsigned size.
    auto number = [&](const char* key) -> uint64_t {
        const PropertyListValue* field = value->find(key);
        return field && field->type() == PropertyListValue::Type::Integer && field->integer() > 0
                   ? static_cast<uint64_t>(field->integer())
                   : 0;
    };
    entry.assetName = text("assetName");
    entry.fileName = text("assetFileName");
    entry.compressed = number("fileSizeCompressed");
    entry.uncompressed = number("fileSizeUncompressed");
    entry.known = true;
    return entry;
}

// Main is the fallback: a notice without an item, or with neither key set to "YES", is treated as
// one of this flow's own downloads.
ContentUpdateFlow::Branch ContentUpdateFlow::_branchOf(const XKVAssetDownloadNotification& notification)
{
    if (!notification.item)
        return Branch::Main;
    if (_isYes(notification.item->userInfo(), kDovelKey))
        return Branch::Dovel;
    if (_isYes(notification.item->userInfo(), kRewardKey))
        return Branch::Reward;
    return Branch::Main;
}

void ContentUpdateFlow::_setBusy(bool busy)
{
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    centre->mBusy = busy;
    // Restarted on both changes, so time from an earlier busy period does not carry over.
    centre->mBusyTime = 0.0f;
}

void ContentUpdateFlow::_downloadStarted(const XKVAssetDownloadNotification& notification)
{
    if (_branchOf(notification) != Branch::Main)
        return;
    ++mNumDownloads;
    ++mCurrentDownloadCount;
    // The busy sign belongs to silent downloads; an announced one is shown to the player through
    // progress messages.
    if (!mHasAssetsToDownload)
        _setBusy(true);
}

void ContentUpdateFlow::_downloadProgress(const XKVAssetDownloadNotification& notification)
{
    if (_branchOf(notification) == Branch::Dovel)
        return;
    const Entry entry = _entryOf(notification);
    const auto percent = notification.userInfo.find(XKVAssetDownloadNotification::kPercentKey);
    // Despite its key the value is used as a fraction, so "0.5" means half of the file. A notice
    // without it counts as 0.
    const float fraction = percent == notification.userInfo.end() ? 0.0f : std::strtof(percent->second.c_str(), nullptr);
    // With 3000 bytes finished and half of a 1000 byte file done, this gives 3500; of 8000
    // expected bytes that is a progress of 0.4375.
    const uint64_t bytes =
        static_cast<uint64_t>(static_cast<float>(entry.compressed) * fraction) + mTotalBytesDownloaded;
    // Guards the division below. The total is 0 before a batch is counted and again after one has
    // completed.
    if (mNumBytesForDownload == 0)
        return;
    const double progress = static_cast<double>(bytes) / static_cast<double>(mNumBytesForDownload);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "%llu/%llu %.2f\n", static_cast<unsigned long long>(bytes),
                   static_cast<unsigned long long>(mNumBytesForDownload), progress);
    if (mHasAssetsToDownload) {
        PropertyList properties;
        properties.setValueForKey("downloadProgress", Property(static_cast<float>(progress)));
        _send(MID_ReportContentDownloadProgress, properties);
    }
}

// Settles one finished download: counters first, then the local catalog, then the reports, and
// last the test whether the whole batch is done. That test clears the totals and the mode flag, so
// it has to come after the reports that use them.
void ContentUpdateFlow::_downloadSucceeded(const XKVAssetDownloadNotification& notification)
{
    if (_branchOf(notification) != Branch::Main)
        return;
    --mNumDownloads;
    --mCurrentDownloadCount;
    ++mReturnedDownloads;
    if (mCurrentDownloadCount == 0 && !mHasAssetsToDownload)
        _setBusy(false);

    const Entry entry = _entryOf(notification);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Download Succeeded for : %s\n", entry.assetName.c_str());
    // Capped in the same way as the expected total, so the two can still meet when the sizes reach
    // the cap.
    mTotalBytesDownloaded = _cappedSum(mTotalBytesDownloaded, entry.compressed);
    const uint64_t done = mTotalBytesDownloaded;
    const uint64_t total = mNumBytesForDownload;

    XKVAsset* local = mAssetManager ? mAssetManager->assetNamed(entry.assetName) : nullptr;
    if (!local) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: THIS ASSET SHOULD BE IN THE LOCAL CATALOG!!!!\n");
    } else {
        // With this set and no newer version on the server, _isPending no longer picks the asset.
        local->isInstalled = true;
        local->fileSizeCompressed = entry.compressed;
        local->fileSizeUncompressed = entry.uncompressed;
        _installArchiveDescription(entry.assetName);
        // The catalog is what decides, at the next start, what is still pending.
        _saveLocalCatalog();
    }

    if (mHasAssetsToDownload) {
        PropertyList properties;
        // An expected total of 0 is reported as complete rather than divided by; otherwise 3000 of
        // 4000 bytes gives 0.75.
        properties.setValueForKey("downloadProgress",
                                  Property(static_cast<float>(total ? static_cast<double>(done) / total : 1.0)));
        _send(MID_ReportContentDownloadProgress, properties);
        if (mReturnedDownloads == mTotalNumDownloads)
            _reportDone();
    }

    // Holds only when the finished sizes add up to the whole batch. With files of 300 and 500
    // bytes the total is 800, so if the second one fails the sum stays at 300 and the interrupted
    // flag is kept for a later check.
    if (mTotalBytesDownloaded == mNumBytesForDownload) {
        _writePlayerData("ZoltDownloadWasInterrupted", 0);
        mNumBytesForDownload = 0;
        mTotalBytesDownloaded = 0;
        mHasAssetsToDownload = false;
        _writeNextCheckDate(static_cast<int64_t>(Clock::now()) + kSecondsBetweenChecks);
    }
}

void ContentUpdateFlow::_installArchiveDescription(const std::string& assetName)
{
    const std::string docs = mAssetManager->docsDirectory();
    const std::string description = _joined(docs, kDescriptionName);
    std::error_code error;
    if (fs::exists(description, error)) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "archive description found for %s, renaming!\n",
                       assetName.c_str());
        // The description is found under one fixed name, so it is given a name of its own per
        // asset: "hero" becomes "archive_desc-hero.xml". This keeps it apart from the description
        // of another archive.
        const std::string renamed = _joined(docs, "archive_desc-" + assetName + ".xml");
        // The asset name comes from the service: a name that would lead the
        // copy out of the folder keeps the description where it is.
        const bool safeName = assetName.find('/') == std::string::npos && assetName.find('\0') == std::string::npos &&
                              assetName != ".." && !assetName.empty();
        // Follows the file: it changes only after a successful rename, so a refused name or a
        // failed rename still loads the description from its first place.
        std::string source = description;
        if (safeName) {
            fs::rename(description, renamed, error);
            if (error)
                _log(Logger::SEVERITY_ERROR, "File rename error: %s\n", error.message());
            else
                source = renamed;
        }
        ZipUtilities::LoadArchiveDescription(source, _joined(docs, "Content"), true);
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Setting permissions for files in folder: %s\n", docs.c_str());
}

void ContentUpdateFlow::_reportDone()
{
    PropertyList properties;
    properties.setValueForKey("success", Property(mBatchFailed ? 0 : 1));
    // Cleared once its value is in the message, so a failure does not colour the next batch's
    // report, even if a receiver of the message starts one.
    mBatchFailed = false;
    _send(MID_ReportContentDownloadDone, properties);
}

void ContentUpdateFlow::_downloadFailed(const XKVAssetDownloadNotification& notification)
{
    const Entry entry = _entryOf(notification);
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Error downloading asset %s (%s): %s\n",
                   entry.assetName.empty() ? "(unnamed)" : entry.assetName.c_str(), entry.fileName.c_str(),
                   notification.error && !notification.error->description.empty()
                       ? notification.error->description.c_str()
                       : "no reason given");
    // Failures of all branches are logged above, but only Main goes on to the counters and the
    // player data.
    if (_branchOf(notification) != Branch::Main)
        return;
    _mainDownloadEndedBadly(entry, true);
}

void ContentUpdateFlow::_downloadCancelled(const XKVAssetDownloadNotification& notification)
{
    const Entry entry = _entryOf(notification);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Download cancelled for: %s\n", entry.assetName.c_str());
    if (_branchOf(notification) == Branch::Dovel)
        return;
    _mainDownloadEndedBadly(entry, false);
}

// Shared end of failed and cancelled downloads. `failed` decides only whether the next check date
// is reset.
void ContentUpdateFlow::_mainDownloadEndedBadly(const Entry& entry, bool failed)
{
    mBatchFailed = true;
    // Downloads that ended badly count as returned too; otherwise the done report would wait for a
    // success that does not come.
    ++mReturnedDownloads;
    if (mReturnedDownloads == mTotalNumDownloads)
        _reportDone();
    if (mAssetManager && !entry.fileName.empty())
        _deletePartiallyDownloadedFileAtPath(entry.fileName);
    // A date of 0 lies in the past, so a check is due at once. A cancelled download keeps its
    // date, but the interrupted flag set below makes a check due as well.
    if (failed)
        _writeNextCheckDate(0);
    setZoltDownloadInterrupted();
    --mCurrentDownloadCount;
    if (mCurrentDownloadCount == 0 && !mHasAssetsToDownload)
        _setBusy(false);
}

void ContentUpdateFlow::_deletePartiallyDownloadedFileAtPath(const std::string& fileName)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[RururuvoViewController] deletePartiallyDownloadedFileAtPath:%s\n",
                   fileName.c_str());
    // The asset client checks the name and keeps the removal in its folder.
    mAssetManager->removeDownloadedAssetFileNamed(fileName);
}

// checkForContentUpdate reads this flag as "due now", and _downloadSucceeded clears it when the
// batch's bytes are complete.
void ContentUpdateFlow::setZoltDownloadInterrupted()
{
    _writePlayerData("ZoltDownloadWasInterrupted", 1);
}

void ContentUpdateFlow::_writeNextCheckDate(int64_t value)
{
    _writePlayerData("DateOfNextZoltCheck", value);
}

void ContentUpdateFlow::stopAllDownloads()
{
    if (mAssetManager)
        mAssetManager->stopAllDownloads();
}

void ContentUpdateFlow::_saveLocalCatalog()
{
    XKVError error;
    // A failed save is only logged; the catalog in memory stays in use, and later saves write it
    // again.
    if (!mAssetManager->saveLocalAssetCatalogStateToFileAtPath(mLocalCatalogSavePath, &error))
        _log(Logger::SEVERITY_ERROR, "Error saving local catalog path: %s\n", error.description);
}

// A download still waiting in the queue counts too: a silent download queued
// just before quitting has already moved the next check a day away.
void ContentUpdateFlow::_markInterruptedIfDownloading()
{
    // Both callers have checked that the manager exists; it is used here without a test.
    if (mNumDownloads != 0 || mAssetManager->pendingDownloads() > 0)
        setZoltDownloadInterrupted();
}

void ContentUpdateFlow::applicationDidEnterBackground()
{
    if (!mAssetManager)
        return;
    // The queue is held first, then the flag and the catalog are stored, so that both survive if
    // the process ends while in the background.
    mAssetManager->suspendDownloadQueue();
    _markInterruptedIfDownloading();
    _saveLocalCatalog();
}

void ContentUpdateFlow::applicationWillEnterForeground()
{
    if (mAssetManager)
        mAssetManager->resumeDownloadQueue();
}

void ContentUpdateFlow::applicationWillTerminate()
{
    if (!mAssetManager)
        return;
    // Marked before the stop, because stopping could leave no pending downloads to count.
    _markInterruptedIfDownloading();
    mAssetManager->stopAllDownloads();
    _saveLocalCatalog();
}

// Tells the game whether a downloaded file has the size its catalog entry gives, and removes a
// file that does not. The name serves both as the asset's name in the catalog and as the file's
// name in the root folder.
void ContentUpdateFlow::checkFileSizeWithZolt(const std::string& fileName)
{
    // The name comes from the game's message: only a catalog asset's own
    // plain file below the content root is ever looked at or removed.
    bool passed = false;
    // Letters, digits, dot, underscore and hyphen are accepted, so "pack_1.zip" passes, while
    // "a/b" fails on its slash and cannot reach another folder.
    bool safe = !fileName.empty() && fileName != "." && fileName != "..";
    for (char c : fileName)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
            safe = false;
    const XKVAsset* asset = safe && mAssetManager ? mAssetManager->assetNamed(fileName) : nullptr;
    if (asset) {
        const std::string path = _joined(zoltRoot(), fileName);
        std::error_code error;
        // The status is that of the entry itself, not of a link's target, so a link is not a
        // regular file here: the check fails and the link is left alone.
        const fs::file_status status = fs::symlink_status(path, error);
        const bool regular = !error && fs::is_regular_file(status);
        const uintmax_t size = regular ? fs::file_size(path, error) : 0;
        // The size must match exactly. With 2048 in the catalog, a file of 2047 bytes fails and is
        // removed, while a missing file fails with nothing to remove.
        passed = regular && !error && asset->fileSizeCompressed == size;
        if (!passed && regular) {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                           "[RururuvoViewController] deletePartiallyDownloadedFileAtPath:%s\n", path.c_str());
            fs::remove(path, error);
        }
    }
    // An answer goes out in each case, including a refused name or an unknown asset, which count
    // as not passed.
    PropertyList properties;
    properties.setValueForKey("sizeCheckPassed", Property(passed ? 1 : 0));
    _send(MID_ReportDownloadSizeChecked, properties);
}

} // namespace Rururuvo
