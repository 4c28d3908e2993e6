/*
 * Downloads reward assets into the Zolt folder, runs their update script on the open player
 * database and keeps a catalog of what is installed. initWithZoltPath builds the asset manager; a
 * change of the network then leads to requestZoltCatalog, and the arrived list to
 * assetManagerServerListDidFinishLoading, which starts downloads whose notifications end in
 * _downloadSucceeded or _downloadFailed. All landing goes through _land, and a script that was not
 * kept leaves its asset unmarked, to be fetched again. A marker file carries a landing still owed
 * after a database reset over to a later start.
 */
#include "Host/RewardAssetManager.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Host/ContentAssetEntry.h"
#include "Host/HostMessageIds.h"
#include "PlayerData/LandedRewards.h"
#include "PlayerData/PlayerDatabaseUpdater.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Network/ReachabilityService.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Utilities/NotificationCenter.h"
#include "XKVAssetDownloader.h"
#include "XKVNetworkReachability.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

using namespace Torvane;
namespace fs = std::filesystem;

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
const char* const kBranchKey = "isRewardAsset";

std::string _joined(const std::string& folder, const std::string& name)
{
    // "store" and "Zolt" give "store/Zolt", and "store/" gives the same without a doubled slash.
    // An empty folder returns the bare name, so that a relative name does not turn into one at the
    // root.
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string _zoltRoot()
{
    return _joined(GameSettings::UserStoreBasePath, "Zolt");
}

bool _isFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The file as it stands: a file put in its place, even under the same
// number, was written later.
std::string _identity(const std::string& path)
{
    struct stat status {};
    // A file that cannot be examined still yields a text, so the result can be stored and compared
    // like any other.
    if (::stat(path.c_str(), &status) != 0)
        return "none";
    // The modification time goes down to nanoseconds because a file system may give a freed inode
    // number to the new copy. The parts stay on one line, since _landWhatIsDue reads back a single
    // line.
    return std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + " " +
           std::to_string(status.st_size);
}

std::string _landingDuePath()
{
    return _joined(_zoltRoot(), RewardAssetManager::kLandingDue);
}

void _clearLandingDue()
{
    std::error_code error;
    // A marker that is not there is no error, so callers need not check first.
    fs::remove(_landingDuePath(), error);
}

} // namespace

RewardAssetManager::RewardAssetManager() : mAlive(std::make_shared<RewardAssetManager*>(this))
{
    // The host's network test, run again on each change of the network.
    std::weak_ptr<RewardAssetManager*> alive = mAlive;
    // The observer captures a weak pointer to a shared slot holding this, not the manager itself,
    // so the registration neither extends the manager's life nor leaves the handler with a
    // dangling pointer.
    mReachabilityObserver =
        NotificationCenter::addObserver(ReachabilityService::kChangedNotification, [alive](const std::string&, const void*) {
            // Both tests are needed: the lock fails once the slot is gone, while a slot kept alive
            // by another holder contains null after the destructor has begun.
            if (auto manager = alive.lock())
                if (*manager)
                    (*manager)->setReachabilityStatus(XKVNetworkReachability::isNetworkReachable(0) ? 1 : 0);
        });
}

// Empties the shared slot before anything else, so that a handler called during the teardown finds
// null. The observers go before the asset manager, so no download notification is handled while it
// is being destroyed.
RewardAssetManager::~RewardAssetManager()
{
    *mAlive = nullptr;
    _stopObserving();
    NotificationCenter::removeObserver(mReachabilityObserver);
    mAssetManager.reset();
}

// May be called again: the observers and asset manager of the previous path go first, and the
// request flag is lowered so that the catalog is asked for anew. If the folder cannot be made,
// mAssetManager stays null, and requestZoltCatalog, the save and the queue methods then do nothing
// with it.
void RewardAssetManager::initWithZoltPath(const std::string& path)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[RewardAssetManager] initWithZoltPath: %s\n", path.c_str());
    _stopObserving();
    mAssetManager.reset();
    mRoot = path;
    mHasMadeAssetRequest = false;
    mBuildLocalAssetCatalog = true;

    // Rewards are downloaded and unpacked here: never through a link outside.
    std::string resolved, why;
    if (!FileHelper::makeFolderInside(GameSettings::UserStoreBasePath, path, resolved, &why)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[RewardAssetManager] Error creating Zolt directory: %s\n",
                       why.c_str());
        mCreated = false;
        return;
    }
    mCreated = true;
    std::error_code error;
    mAssetManager = std::make_unique<XKVAssetManager>(path, kAppName, "ge", "HQ", "1.0");
    mAssetManager->setNetworkReachabilityMode(0);
    mAssetManager->setMaxConcurrentDownloads(1);

    const std::string saved = _joined(path, kCatalogFileName);
    if (fs::exists(saved, error)) {
        XKVError restoreError;
        // Only a catalog that was restored turns the flag off. With none saved, or one that does
        // not load, it stays true and goes along with the next catalog request.
        if (mAssetManager->restoreLocalAssetCatalogStateFromFileAtPath(saved, &restoreError))
            mBuildLocalAssetCatalog = false;
        else
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "[RewardAssetManager] Failed loading saved catalog with error %s\n",
                           restoreError.description.c_str());
    }
    _observeDownloads();
    // Comes after the restore because it lands the rewards which that catalog lists as installed.
    _landWhatIsDue();
}

// Has to run while the old copy is still in place: the marker stores that file's identity, and
// _landWhatIsDue later compares it with the open database to learn whether the reset went through.
// Without an update script there is nothing to land, and no marker is written.
void RewardAssetManager::noteLandingDue(const std::string& databasePath)
{
    if (!_isFile(_joined(_zoltRoot(), kUpdateScript)))
        return;
    // Written whole under its name, or not at all.
    const std::string path = _landingDuePath();
    std::error_code error;
    // A marker from an earlier reset would describe a different file, so it goes before the new
    // one is written.
    fs::remove(path, error);
    bool existed = false;
    std::string why;
    if (!FileHelper::createFileContents(path, _identity(databasePath), existed, why))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "[RewardAssetManager] %s could not be written (%s): a reward that cannot land after the reset "
                       "will not land later\n",
                       path.c_str(), why.c_str());
}

// Makes up for a landing that a reset left open. It uses mAssetManager without a test, so it must
// be called after initWithZoltPath has built one.
void RewardAssetManager::_landWhatIsDue()
{
    const int key = DatabaseManager::firstEntryInMap();
    // With no database open the marker stays where it is, and a later start can try again.
    if (!_isFile(_landingDuePath()) || key < 0)
        return;
    std::ifstream in(_landingDuePath());
    // If the marker cannot be read, the text matches no identity and the landing goes ahead.
    std::string replaced;
    std::getline(in, replaced);
    const char* open = sqlite3_db_filename(DatabaseManager::getDatabase(key), "main");
    // The reset stopped before it replaced the copy, which holds its rewards.
    if (open && _identity(open) == replaced) {
        _clearLandingDue();
        return;
    }
    // A refused script clears the marker as well, since its own statements would fail again. Only
    // a script that was not kept leaves the marker for another try.
    if (_land(_installed(*mAssetManager)) != PlayerDatabaseUpdater::SO_NOT_KEPT)
        _clearLandingDue();
}

void RewardAssetManager::setReachabilityStatus(int status)
{
    // Stored before the request, which reads it and gives up when it is 0. Once a request has been
    // made, later changes merely update the status, which the download loop also looks at.
    mReachabilityStatus = status;
    if (!mHasMadeAssetRequest)
        requestZoltCatalog();
}

void RewardAssetManager::requestZoltCatalog()
{
    if (mReachabilityStatus == 0 || mHasMadeAssetRequest || !mAssetManager)
        return;
    // Raised before the call and left up even if the call fails, so repeated network changes do
    // not send further requests until initWithZoltPath lowers it.
    mHasMadeAssetRequest = true;
    if (!mAssetManager->downloadAssetCatalogFromServer(mBuildLocalAssetCatalog, this))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "[RewardAssetManager] Error getting asset catalog: %s\n",
                       "no asset service configured");
}

void RewardAssetManager::assetManagerServerListDidFinishLoading()
{
    mHasMadeAssetRequest = true;
    mAssetManager->appendNewServerAssetsToLocalAssetCatalog();
    // The names are copied first, so that the loop which changes entries and starts downloads does
    // not walk the catalog's own map.
    std::vector<std::string> names;
    for (const auto& [name, local] : mAssetManager->currentLocalAssetCatalog())
        names.push_back(name);
    for (const std::string& name : names) {
        // Looked at again on each turn, so a network lost in the meantime stops further downloads
        // from being started.
        if (mReachabilityStatus == 0)
            break;
        XKVAsset* local = mAssetManager->assetNamed(name);
        // An asset is fetched when the server has a newer version or when it is not marked
        // installed. The second case brings back a reward whose script was not kept.
        if (!local || !(mAssetManager->serverHasNewerVersionForAssetNamed(name) || !local->isInstalled))
            continue;
        // Without a latest version the pointer stays null and the entry is skipped, so the
        // optional is dereferenced further down only when it holds a value.
        const std::optional<std::string> version = mAssetManager->latestVersionForAssetNamed(name);
        const XKVAsset* latest = version ? mAssetManager->versionOfAssetNamed(*version, name) : nullptr;
        // An entry the service no longer lists cannot be fetched.
        if (!latest)
            continue;
        local->fileSizeCompressed = latest->fileSizeCompressed;
        local->fileSizeUncompressed = latest->fileSizeUncompressed;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[RewardAssetManager] Kicking off download for asset: %s\n",
                       name.c_str());
        // The user info is built with kBranchKey, the same key that _observeDownloads registers
        // its handlers with.
        mAssetManager->downloadAssetNamed(name, *version, ContentAssetEntry::userInfoFor(*local, kBranchKey));
    }
}

// Marks the entry in memory only; saveZoltAssetCatalogToDisk has to follow for the mark to outlast
// the process. The entry also takes over the latest version, against which later server lists are
// compared.
void RewardAssetManager::downloadSucceededForAsset(const std::string& name)
{
    XKVAsset* local = mAssetManager ? mAssetManager->assetNamed(name) : nullptr;
    if (!local)
        return;
    local->isInstalled = true;
    if (const std::optional<std::string> version = mAssetManager->latestVersionForAssetNamed(name))
        local->assetVersion = *version;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[RewardAssetManager] Asset Marked: Installed in LocalCatalog\n");
}

void RewardAssetManager::saveZoltAssetCatalogToDisk(const std::string& folder)
{
    if (!mAssetManager)
        return;
    const std::string path = _joined(folder, kCatalogFileName);
    XKVError error;
    if (!mAssetManager->saveLocalAssetCatalogStateToFileAtPath(path, &error))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "[RewardAssetManager] Error saving reward level asset local catalog path: %s\n", path.c_str());
}

// Until initWithZoltPath has succeeded there is no asset manager, and this only logs; suspending
// and resuming likewise do nothing.
void RewardAssetManager::stopAllDownloads()
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[RewardAssetManager] stopAllDownloads\n");
    if (mAssetManager)
        mAssetManager->stopAllDownloads();
}

void RewardAssetManager::suspendDownloadQueue()
{
    if (mAssetManager)
        mAssetManager->suspendDownloadQueue();
}

void RewardAssetManager::resumeDownloadQueue()
{
    if (mAssetManager)
        mAssetManager->resumeDownloadQueue();
}

// Lands the rewards already on disk without using mAssetManager: a temporary manager restores the
// saved catalog, so this also works before initWithZoltPath. A missing script counts as kept,
// because there is nothing to run.
PlayerDatabaseUpdater::ScriptOutcome RewardAssetManager::runRewardUpdateScript()
{
    if (!_isFile(_joined(_zoltRoot(), kUpdateScript)))
        return PlayerDatabaseUpdater::SO_KEPT;
    // Stays empty when no catalog is saved or it does not load; _land then runs the script without
    // asking whether it landed before.
    std::vector<LandedRewards::Reward> rewards;
    const std::string saved = _joined(_zoltRoot(), kCatalogFileName);
    if (_isFile(saved)) {
        XKVAssetManager assets(_zoltRoot(), kAppName, "ge", "HQ", "1.0");
        if (assets.restoreLocalAssetCatalogStateFromFileAtPath(saved))
            rewards = _installed(assets);
    }
    const PlayerDatabaseUpdater::ScriptOutcome outcome = _land(rewards);
    // Any final outcome settles a landing still owed from a reset, so the next initWithZoltPath
    // does not repeat it.
    if (outcome != PlayerDatabaseUpdater::SO_NOT_KEPT)
        _clearLandingDue();
    return outcome;
}

std::vector<LandedRewards::Reward> RewardAssetManager::_installed(XKVAssetManager& assets)
{
    std::vector<LandedRewards::Reward> rewards;
    for (const auto& [name, local] : assets.currentLocalAssetCatalog())
        if (local.isInstalled)
            rewards.push_back({name, local.assetVersion});
    return rewards;
}

// Runs the update script on the first open database unless all the given rewards are recorded
// there as landed. The outcome tells callers whether to go on: kept and refused are final, while
// not kept means the work should be tried again.
PlayerDatabaseUpdater::ScriptOutcome RewardAssetManager::_land(const std::vector<LandedRewards::Reward>& rewards)
{
    const std::string path = _joined(_zoltRoot(), kUpdateScript);
    if (!_isFile(path))
        return PlayerDatabaseUpdater::SO_KEPT;
    const int key = DatabaseManager::firstEntryInMap();
    sqlite3* db = DatabaseManager::getDatabase(key);
    bool landed = false;
    // Skips the script only if at least one reward is named, the record could be read and it
    // covers them all. With two rewards and one recorded, the script runs again for both. An empty
    // list proves nothing, so it does not count as landed.
    if (db && !rewards.empty() && LandedRewards::allLanded(db, rewards, landed) && landed) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Reward update script %s landed before; not run again\n",
                       path.c_str());
        return PlayerDatabaseUpdater::SO_KEPT;
    }
    std::printf("[RururuvoViewController] Attempting to run reward update script: %s\n", path.c_str());
    // The update steps' rules: re-adding a table or column is no error, any
    // other failure is logged and reported, and the script is kept whole or
    // not at all, with the record that it landed. The holder lives as long as
    // the process: the script runner keeps its callbacks until the read ends.
    static PlayerDatabaseUpdater holder;
    // The function passed here writes the landing records through the same key, after
    // LandedRewards::prepare has succeeded; false from it means that the record could not be
    // completed. It captures this call's locals by reference, so it must not be used after
    // runScriptWhole has returned.
    const PlayerDatabaseUpdater::ScriptOutcome outcome = holder.runScriptWhole(key, path, [&] {
        sqlite3* open = DatabaseManager::getDatabase(key);
        if (!open || !LandedRewards::prepare(open))
            return false;
        for (const LandedRewards::Reward& reward : rewards)
            if (!LandedRewards::mark(open, reward))
                return false;
        return true;
    });
    // A refusal was told by the script's own failure.
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Reward update script %s %s\n", path.c_str(),
                   outcome == PlayerDatabaseUpdater::SO_KEPT      ? "kept"
                   : outcome == PlayerDatabaseUpdater::SO_REFUSED ? "refused for its own statements"
                                                                  : "not kept");
    return outcome;
}

// Reads the reward text table for the current language alone. The language list is set before the
// read is requested, so it is in place whenever the callback runs. A folder without the table is
// normal and changes nothing.
void RewardAssetManager::loadRewardTexts()
{
    const std::string path = _joined(_zoltRoot(), kTextTable);
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[ViewController] Script File Path:(%s)\n", path.c_str());
    // A path of our own choosing, outside the content names.
    TextManager::mLanguagesToLoad = {TextManager::mCurrentLanguage};
    FileManager::getInstancePtr()->readFile(path, SharedPtr<Callback>(new Callback(&TextManager::loadedScriptFile)),
                                            PropertyList(), FileManager::PP_TRUSTED_ABSOLUTE_PATH);
}

void RewardAssetManager::_observeDownloads()
{
    const std::weak_ptr<RewardAssetManager*> alive = mAlive;
    // Both registrations share the observer list, the weak slot and the branch key, and differ
    // just in notification name and handler. What they add to mObservers is what _stopObserving
    // later gives up.
    const auto observe = [&](const char* name, void (RewardAssetManager::*handler)(const XKVAssetDownloadNotification&)) {
        ContentAssetEntry::observeBranch(mObservers, alive, kBranchKey, name, handler);
    };
    observe(DownloadSucceededNotification, &RewardAssetManager::_downloadSucceeded);
    observe(DownloadFailedNotification, &RewardAssetManager::_downloadFailed);
}

void RewardAssetManager::_stopObserving()
{
    ContentAssetEntry::stopObserving(mObservers);
}

void RewardAssetManager::_downloadSucceeded(const XKVAssetDownloadNotification& notification)
{
    const ContentAssetEntry entry = ContentAssetEntry::of(notification);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Download Succeeded for: %s\n", entry.assetName.c_str());
    // Marked installed only once its script is done with: an asset marked
    // first would never be fetched again, and its reward would be lost with
    // a script the storage kept from landing. A script refused for its own
    // statements would fail the same way again, so that asset is done too.
    std::vector<LandedRewards::Reward> rewards;
    // If the catalog has no entry for this asset the list stays empty, and _land runs the script
    // without its check for an earlier landing.
    if (const XKVAsset* local = mAssetManager ? mAssetManager->assetNamed(entry.assetName) : nullptr)
        rewards.push_back({entry.assetName, local->assetVersion});
    if (_land(rewards) == PlayerDatabaseUpdater::SO_NOT_KEPT) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "[RewardAssetManager] Reward %s not installed: its update script could not be stored; it is "
                       "fetched again at the next start\n",
                       entry.assetName.c_str());
        return;
    }
    // The order matters: the mark is set in memory, then saved so that a restart does not fetch
    // the asset again. The message goes out last, when the catalog has been written and the texts
    // have been requested.
    downloadSucceededForAsset(entry.assetName);
    saveZoltAssetCatalogToDisk(mRoot);
    loadRewardTexts();
    Message message(MC_APPLICATION, MID_ReportRewardContentInstalled);
    BroadcastManager::getInstancePtr()->messageTx(message);
}

// Leaves the catalog entry as it was, so an asset not yet installed is still due when the server
// list is next loaded.
void RewardAssetManager::_downloadFailed(const XKVAssetDownloadNotification& notification)
{
    const ContentAssetEntry entry = ContentAssetEntry::of(notification);
    Message message(MC_APPLICATION, MID_ReportContentDownloadFailed);
    // The name is added only for a known entry, so receivers must expect the message without an
    // assetName.
    if (entry.known)
        message.mProperties.setValueForKey("assetName", Property(entry.assetName));
    BroadcastManager::getInstancePtr()->messageTx(message);
}

} // namespace Rururuvo
