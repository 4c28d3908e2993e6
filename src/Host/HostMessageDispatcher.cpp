/*
 * Takes messages off the game's bus, lets the id alone choose the treatment, and calls the host
 * service concerned. messageRx looks the id up in a table built at compile time; ids marked
 * KIND_ACT go to the switch in _act, whose return value decides whether the game's receivers still
 * see the message. Answers go out through _reply as new broadcasts while the request is still
 * being handled. Services are raw pointers that may be null, so their cases test them before use.
 * Web addresses leave through _openAddress, and the player database is opened, updated and reset
 * under one pair of paths.
 */
#include "Host/HostMessageDispatcher.h"

#include "Database/DatabaseManager.h"
#include "Game/CloudSync.h"
#include "Game/GameSettings.h"
#include "PlayerData/ChosenLanguage.h"
#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"
#include "Host/GameCenterManager.h"
#include "Host/ContentUpdateFlow.h"
#include "Host/DovelAssetManager.h"
#include "Host/RewardAssetManager.h"
#include "Host/GameInitialiser.h"
#include "Editor/DevFolderResources.h"
#include "Editor/DropboxFileHandler.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostLifecycle.h"
#include "Host/CrossSellQuery.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/StorageFaultAlert.h"
#include "Host/StorePages.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Utilities/UTF8Helper.h"
#include "XKVAnalytics.h"
#include "XKVNetworkReachability.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

using namespace Torvane;

namespace Rururuvo {

namespace {

// How messageRx treats an id. Only KIND_ACT reaches _act, which then picks the return value
// itself; for the other kinds the table entry settles whether the message goes on to the game.
enum Kind : uint8_t {
    // Not the host's: passed on untouched.
    KIND_PASS,
    // Handled without action.
    KIND_ACCEPT,
    // Services that later work brings: handled, or passed on, without action.
    KIND_ABSORB_HANDLED,
    KIND_ABSORB_PASSED,
    KIND_ACT,
};

// Fills the table from lists of ids, so an id in neither list keeps KIND_PASS. Making _act respond
// to a further id takes two changes: its number in the second list here and a case in the switch.
// With only the case, messageRx returns before _act is called.
constexpr std::array<Kind, HOST_MESSAGE_ID_COUNT> _buildKinds()
{
    // Value initialisation sets the entries to zero, which is KIND_PASS because that enumerator
    // stands first. Moving it would change the treatment of the unlisted ids.
    std::array<Kind, HOST_MESSAGE_ID_COUNT> kinds{};
    for (int id : {10, 42, 64, 65, 69, 72, 73, 74, 97, 98, 99, 104, 107, 135, 136, 137, 138, 140, 142, 143})
        kinds[id] = KIND_ACCEPT;
    for (int id : {0, 1, 3, 5, 6, 7, 9, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27, 28, 29, 30, 31, 33, 35, 36, 37, 38, 39, 40, 41,
                   34, 43, 44, 45, 47, 51, 53, 54, 55, 57, 60, 62, 76, 77, 90, 91, 95, 103, 106, 112, 114, 115, 116, 129, 131, 141, 149, 152, 153, 155, 158, 160})
        kinds[id] = KIND_ACT;
    return kinds;
}

// Evaluated at compile time, so a listed id beyond HOST_MESSAGE_ID_COUNT stops the build instead
// of writing outside the array.
constexpr std::array<Kind, HOST_MESSAGE_ID_COUNT> sKinds = _buildKinds();

const char* const CONTENT_PREFIX = "/Content";
const char* const ADS_FILE_NAME = "ads.plist";

// Joins with exactly one slash added where needed: "/a" and "b" give "/a/b", and so do "/a/" and
// "b". An empty folder returns the name alone, so that a relative name does not turn into one at
// the file system's root.
std::string _joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Reads an optional key: a missing one gives an empty string, where _hasRequiredKeys would have
// the message passed on.
std::string _text(const PropertyList& properties, const char* key)
{
    const Property* value = properties.getValueForKey(key);
    return value ? value->asString() : std::string();
}

// The property list of a reply that carries a single number; yes-or-no answers travel as 1 or 0.
PropertyList _oneInt(const char* key, int value)
{
    PropertyList properties;
    properties.setValueForKey(key, Property(value));
    return properties;
}

// The folder under the content base that a listing request names, or false
// when the request leaves the content folder.
bool _contentFolderFor(const std::string& dir, std::string& folder)
{
    // The prefix is cut off and the rest put behind the content base: "/Content/Levels" becomes
    // the base followed by "/Levels", and "/Content" alone is the base itself. On a refusal folder
    // is left as it was.
    if (dir.compare(0, std::strlen(CONTENT_PREFIX), CONTENT_PREFIX) != 0)
        return false;
    const std::string rest = dir.substr(std::strlen(CONTENT_PREFIX));
    // Without this test "/ContentOld" would pass the prefix comparison and be read as "Old" glued
    // to the base path.
    if (!rest.empty() && rest[0] != '/')
        return false;
    // A backslash separates folders on some platforms and is an ordinary character on others, and
    // a null character would cut the path short when it reaches the system as a C string. Both are
    // refused, so the path checked is the path opened.
    if (rest.find('\\') != std::string::npos || rest.find('\0') != std::string::npos)
        return false;
    // Compares whole components, so "/a/../b" is refused while a folder named "a..b" is still
    // allowed.
    for (const auto& component : std::filesystem::path(rest))
        if (component == "..")
            return false;
    folder = GameSettings::ContentBasePath + rest;
    return true;
}

} // namespace

// Wires advertising and the database updater back to this object. The callbacks keep the this
// pointer, which is one reason the class must not be copied.
HostMessageDispatcher::HostMessageDispatcher(HostServices& services, const BuildInfo& build)
    : mServices(services), mBuild(build)
{
    mAds.setAppVersion(mBuild.bundleVersion);
    // Addresses that come from advertising take the same route as the host's own links, so the web
    // address test in _openAddress applies to them too.
    mAds.client().setOpener([this](const std::string& address) { _openAddress(address); });
    mAds.hooks().logAnalyticsEvent = [](const std::string& event, const std::map<std::string, std::string>& context) {
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (const auto& [key, value] : context)
            values[key] = value;
        // The manager is fetched anew for each event; while there is none, the event is dropped.
        if (XKVAnalytics* analytics = XKVAnalytics::sharedAnalyticsManager())
            analytics->logAnalyticsEvent(event, values);
    };
    mDatabaseUpdater.setWasUpdatedCallback(SharedPtr<Callback>(
        new MemberCallback<HostMessageDispatcher>(this, &HostMessageDispatcher::_databaseWasUpdated)));
}

// The listeners are set through static calls and would outlast this object, still holding the raw
// pointer to the alert presenter. Clearing them here ends that hold.
HostMessageDispatcher::~HostMessageDispatcher()
{
    ProgressBookings::setRefusalListener(nullptr);
    ProgressBookings::setLossListener(nullptr);
}

// The listeners capture the presenter's raw pointer, so it has to stay alive until this is called
// again or the dispatcher is destroyed. With null, empty listeners are passed on, which replaces
// those of an earlier presenter.
void HostMessageDispatcher::setAlertPresenter(HostAlertPresenter* alerts)
{
    mDatabaseOpener.setAlertPresenter(alerts);
    ProgressBookings::RefusalListener told;
    if (alerts)
        told = [alerts](StorageFault fault) { alerts->showAlert(StorageFaultAlert::progressNotSaved(fault)); };
    ProgressBookings::setRefusalListener(std::move(told));
    ProgressBookings::LossListener lost;
    if (alerts)
        lost = [alerts](StorageFault fault) { alerts->showAlert(StorageFaultAlert::progressLost(fault)); };
    ProgressBookings::setLossListener(std::move(lost));
}

// Reached through the callback registered in the constructor. The manager is tested at the time of
// the call, because it is set after construction and may be missing.
void HostMessageDispatcher::_databaseWasUpdated(void*)
{
    if (mGameCenterManager)
        mGameCenterManager->setWasUpdated();
}

// Shared by the cases that open, update and reset the database and by the language lookup in
// _reopenDatabase, so that they all mean the same file.
std::string HostMessageDispatcher::userDatabasePath()
{
    return GameSettings::playerDatabasePath();
}

// The shipped copy bears the same file name as the player's but lies in the "Data" folder under
// the content base.
std::string HostMessageDispatcher::shippedDatabasePath()
{
    return _joined(GameSettings::ContentBasePath, std::string("Data/") + kDatabaseFileName);
}

// True keeps the message from the game's receivers, false lets it go on to them. False does not
// mean that nothing was done: several cases of _act do their work and still pass the message on.
bool HostMessageDispatcher::messageRx(const Message& message)
{
    // The category is not examined: the id alone decides, and negative ids
    // fall outside the table as large unsigned numbers.
    const uint32_t id = static_cast<uint32_t>(message.mID);
    // The bound must be tested before the table is read. An id of -1 arrives here as 4294967295
    // and is passed on.
    if (id >= static_cast<uint32_t>(HOST_MESSAGE_ID_COUNT))
        return false;
    switch (sKinds[id]) {
    case KIND_PASS:
        return false;
    case KIND_ACCEPT:
        return true;
    case KIND_ABSORB_HANDLED:
    case KIND_ABSORB_PASSED:
        return _absorbed(static_cast<int>(id), sKinds[id] == KIND_ABSORB_HANDLED);
    case KIND_ACT:
        return _act(static_cast<int>(id), message.mProperties);
    }
    return false;
}

// Also used by _act when a service exists in principle but is not set at the moment, such as an
// upload without a developer folder. The caller's choice of handled is returned unchanged.
bool HostMessageDispatcher::_absorbed(int id, bool handled)
{
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "Host: message %d has no service on this platform yet\n", id);
    return handled;
}

// Asked of the initialiser on each use and never stored, so once closeDevFolder has run, the next
// message sees the change.
DevFolderResources* HostMessageDispatcher::_devFolder() const
{
    return mInitialiser ? mInitialiser->devFolder() : nullptr;
}

// Checks the keys in order and logs the first one missing. Cases call it before they read a
// property and return false when it fails, so an incomplete request has no effect here and still
// reaches the game.
bool HostMessageDispatcher::_hasRequiredKeys(int id, const PropertyList& properties,
                                             std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (!properties.keyExists(key)) {
            Logger::printf("QLH", Logger::SEVERITY_ERROR, "Host: message %d without its key \"%s\", passed on\n", id,
                           key);
            return false;
        }
    }
    return true;
}

// Broadcasts on the same bus this class listens to, from inside the handling of the request. A
// reply therefore comes past messageRx as well, and an id marked KIND_ACT would lead back into
// _act before the request is finished.
void HostMessageDispatcher::_reply(int id, const PropertyList& properties)
{
    Message reply(MC_APPLICATION, id);
    reply.mProperties = properties;
    BroadcastManager::getInstancePtr()->messageTx(reply);
}

void HostMessageDispatcher::_reply(int id)
{
    _reply(id, PropertyList());
}

// Runs the cases for ids marked KIND_ACT and returns what messageRx returns. The usual order is to
// test the service or the required keys first, then act, then reply.
bool HostMessageDispatcher::_act(int id, const PropertyList& properties)
{
    switch (id) {
    case MID_AchievementUnlocked:
        if (!_hasRequiredKeys(id, properties, {"ach_identifier", "ach_percent"}))
            return false;
        _achievementUnlocked(properties);
        return true;
    case MID_ShowAchievements:
        // The desktop has no achievement view of its own to show.
        _reply(MID_ReportGameCenterUnavailable);
        return true;
    case MID_ListDropboxFiles:
        if (!_hasRequiredKeys(id, properties, {"dir", "extension"}))
            return false;
        _listContentFiles(properties);
        return true;
    case MID_RequestDropboxLoginState:
        _reply(MID_ReportDropboxLoginState, _oneInt("loggedIn", _devFolder() != nullptr));
        return true;
    case MID_UploadDropboxFile:
        // The folder is tested before the keys: with none open, an upload counts as handled even
        // if its keys are missing.
        if (!_devFolder())
            return _absorbed(id, true);
        if (!_hasRequiredKeys(id, properties, {"src", "dest"}))
            return false;
        Logger::printf("QLH", Logger::SEVERITY_DEBUG, "upload request, source:%s dest:%s\n",
                       properties["src"].asString().c_str(), properties["dest"].asString().c_str());
        _devFolder()->saveFile(properties["src"].asString(), properties["dest"].asString());
        return true;
    case MID_InvalidateDropboxCache:
        if (!_devFolder())
            return _absorbed(id, false);
        // The folder is read in place: no cache of it to drop, only textures.
        TextureManager::getManager()->memoryWarning(false);
        // Passed on although the textures were dropped, so that other receivers can react to the
        // request as well.
        return false;
    case MID_LogOutDropbox:
        if (!_devFolder())
            return _absorbed(id, true);
        // The pointer needs no test of its own here, since _devFolder returns a folder only when
        // mInitialiser is set.
        mInitialiser->closeDevFolder();
        return true;
    case MID_LogAnalyticsEvent:
        _logAnalyticsEvent(properties);
        return true;
    case MID_ChooseDialogueYes:
    case MID_ChooseDialogueNo:
        return _chooseDialogue(id, properties);
    case MID_CheckVintropeInstalled:
        _reply(MID_ReportVintropeInstalled, _oneInt("installed", 0));
        return true;
    case MID_RequestVersionString:
        _versionString(properties);
        return true;
    case MID_RequestBuildInfo:
        _buildInfo(properties);
        return true;
    case MID_AuthenticateGameCenter:
        if (mGameCenterManager)
            mGameCenterManager->authenticateLocalPlayer();
        _reply(MID_ReportGameCenterAuthStarted);
        return true;
    case MID_RegisterForPush:
        // The desktop has no remote notifications to register for.
        _reply(MID_ReportPushRegistered);
        return true;
    case MID_RequestDatabaseUpdateSteps:
        // The reply is out before this returns, and the request then still travels on to the other
        // receivers.
        _reply(MID_ReportDatabaseUpdateSteps,
               _oneInt("numSteps", mDatabaseUpdater.getDatabaseUpdateSteps(userDatabasePath(), shippedDatabasePath())));
        return false;
    case MID_RunDatabaseUpdateStep:
        mDatabaseUpdater.updateDatabase(userDatabasePath(), shippedDatabasePath());
        return false;
    case MID_ReopenDatabase:
        _reopenDatabase();
        return false;
    case MID_AnnounceDatabaseReady:
        _storeKeptResults();
        return false;
    case MID_ResetDatabase:
        // Results still kept belong to the progress the player throws away.
        ProgressBookings::discard();
        mDatabaseUpdater.resetDatabase(userDatabasePath(), shippedDatabasePath());
        return false;
    case MID_OpenLink:
        if (!_hasRequiredKeys(id, properties, {"URLName"}))
            return false;
        _openLink(properties);
        return true;
    case MID_CheckNetwork:
        // The call's result is turned into exactly 1 or 0 for the receiver.
        _reply(MID_ReportNetworkStatus,
               _oneInt("IsConnected", XKVNetworkReachability::isNetworkReachable(0) ? 1 : 0));
        return true;
    case MID_AnnounceLevelResults:
        // The results are stored by now: a player who wins and quits at once
        // must still find the win on another machine.
        if (mCloudSync)
            mCloudSync->updateLocalPlayerDataAndSendToCloud();
        return true;
    case MID_InitPlayerData:
        if (mLifecycle)
            mLifecycle->setGameHasLoaded();
        if (mCloudSync) {
            mCloudSync->mGameHasLoaded = true;
            mCloudSync->initLocalPlayerData();
            mCloudSync->getRemotePlayerData();
        }
        return true;
    case MID_PrepareContentFolder:
        // A folder that could not be made ready holds no demo or reward content.
        if (mContentUpdate && !mContentUpdate->prepareContentFolder())
            return false;
        if (mDovel) {
            mDovel->initWithZoltPath(ContentUpdateFlow::zoltRoot());
            mDovel->setReachabilityStatus(_reachabilityStatus());
        }
        if (mReward) {
            mReward->initWithZoltPath(ContentUpdateFlow::zoltRoot());
            mReward->setReachabilityStatus(_reachabilityStatus());
        }
        // Others on the bus prepare their part of the content too.
        return false;
    case MID_CheckForContentUpdate:
        if (mContentUpdate)
            mContentUpdate->checkForContentUpdate();
        return true;
    case MID_RequestDownloadAvailable:
        // The pointer is tested first in the expression, so without a content flow the answer is 0
        // rather than no answer.
        _reply(MID_ReportDownloadAvailable,
               _oneInt("isDownloadAvailable", mContentUpdate && mContentUpdate->isDownloadAvailable()));
        return true;
    case MID_ShowDownloadAlert:
        if (mContentUpdate)
            mContentUpdate->presentDownloadAlert();
        return true;
    case MID_CheckDownloadSize:
        // A missing "FileName" reaches the flow as an empty string. Without a flow the request is
        // answered here as not passed, so that the requester is not left waiting.
        if (mContentUpdate)
            mContentUpdate->checkFileSizeWithZolt(_text(properties, "FileName"));
        else
            _reply(MID_ReportDownloadSizeChecked, _oneInt("sizeCheckPassed", 0));
        return true;
    case MID_RequestTwitterAvailable:
        _reply(MID_ReportTwitterAvailable, _oneInt("isAvailable", 0));
        return false;
    case MID_RequestTwitterLoginState:
        _reply(MID_ReportTwitterLoginState, _oneInt("isLoggedInTwitter", 0));
        return true;
    case MID_ReloadLocalization:
        if (mInitialiser) {
            mInitialiser->loadLocalizationScript();
            mInitialiser->loadRewardScript();
        }
        return true;
    case MID_OpenLocalizedLink:
        if (!_hasRequiredKeys(id, properties, {"URLName"}))
            return false;
        _openLocalizedLink(properties);
        return true;
    case MID_SyncCloudIfEnabled:
        // The setting is read at the time of the message, so a choice just made in the cloud
        // dialogue already counts.
        if (mCloudSync && GameSettings::getCloudSyncSetting())
            mCloudSync->getRemotePlayerData();
        return false;
    case MID_RequestICloudAvailable:
        _reply(MID_ReportICloudAvailable, _oneInt("iCloudAvailable", mCloudSync && mCloudSync->mICloudAvailable));
        return true;
    case MID_SetIdleTimerDisabled:
        if (!_hasRequiredKeys(id, properties, {"isDisabled"}))
            return false;
        // Only the value 1 disables the timer; 0 or another number enables it again.
        mServices.setIdleTimerDisabled(properties["isDisabled"].asInt() == 1);
        return true;
    case MID_ClearCloudData:
        if (mCloudSync)
            mCloudSync->clearCloudData();
        return true;
    case MID_CheckDovelDemoDownloaded:
        if (mDovel)
            mDovel->checkDemoDownloaded();
        return true;
    case MID_CheckDovelDemoVersion:
        if (mDovel)
            mDovel->doVersionCheck();
        return true;
    case MID_ReportDovelDemoVersion:
        if (!_hasRequiredKeys(id, properties, {"isLatestVersion"}))
            return false;
        if (mDovel)
            mDovel->versionReported(properties["isLatestVersion"].asInt() == 1);
        return true;
    case MID_DownloadDovelDemo:
        if (mDovel)
            mDovel->downloadAsset();
        return true;
    case MID_StopDovelDemoDownload:
        if (mDovel)
            mDovel->stopAllDownloads();
        return false;
    case MID_AnnounceTransitionDone:
        DovelAssetManager::returnFromDemo();
        return false;
    case MID_StartRewardContent:
        if (mReward) {
            // The start message may come before the content folder was prepared, so the manager is
            // initialised here if it has not been yet. The network status is renewed on each
            // start, before the catalogue is requested.
            if (!mReward->isCreated())
                mReward->initWithZoltPath(ContentUpdateFlow::zoltRoot());
            mReward->setReachabilityStatus(_reachabilityStatus());
            mReward->requestZoltCatalog();
        }
        return true;
    case MID_RequestDovelDemo:
        Logger::printf("QLH", Logger::SEVERITY_DEBUG, "[RururuvoViewController] MID_RequestDovelDemo..\n");
        return true;
    case MID_OpenTieInVideo:
        // A missing link gives an empty address, which _openAddress ignores; the message still
        // counts as handled.
        _openAddress(mLinks.addressFor(HostLinks::TIE_IN_VIDEO));
        return true;
    case MID_RequestBannerHeight:
        _reply(MID_ReportBannerHeight, _oneInt("height", mAds.bannerHeight()));
        return true;
    case MID_ShowPreGameInterstitial:
        mAds.showPreGameInterstitial();
        return false;
    case MID_ShowLoadedInterstitial:
        mAds.showLoadedInterstitial();
        return true;
    case MID_ShowAds:
        if (!_hasRequiredKeys(id, properties, {"ScreenName"}))
            return false;
        mAds.requestAds(properties["ScreenName"].asInt());
        // Sent as soon as requestAds returns. The reply has no properties, so it tells nothing
        // about what is on screen.
        _reply(MID_ReportAdsShown);
        return true;
    case MID_HideAds:
        mAds.requestHideAds();
        _reply(MID_ReportAdsHidden);
        return true;
    case MID_SetAdZoneRect:
        if (!_hasRequiredKeys(id, properties, {"pos"}))
            return false;
        // With advertising off, the position is ignored but the message is still handled.
        if (GameSettings::enabledFeatures[0]) {
            const Vector2 position = properties["pos"].asVector2();
            mAds.setMainScreenTileAdPosition(position.x, position.y);
        }
        return true;
    case MID_SetUpOfferWall:
    case MID_TearDownOfferWall:
        // The offer wall comes with advertising; while that is off the
        // message ends here.
        if (!GameSettings::enabledFeatures[0])
            return true;
        if (id == MID_SetUpOfferWall)
            mAds.setUpOfferWall();
        else
            mAds.tearDownOfferWall();
        return false;
    case MID_OpenFullVersionStorePage:
    case MID_OpenKorrinStorePage: {
        if (!mStorePages)
            return _absorbed(id, true);
        // The key is optional: it is looked for before it is read, and a missing one counts as not
        // skipping.
        const bool skip = properties.keyExists("skipSKStore") && properties["skipSKStore"].asInt() == 1;
        if (id == MID_OpenFullVersionStorePage)
            mStorePages->buyFullVersion(skip);
        else
            mStorePages->buyFullVersionKorrin(skip);
        return true;
    }
    case MID_OpenDovelStorePage:
        // Nothing on this side opens the paid edition's page for this message.
        Logger::printf("QLH", Logger::SEVERITY_DEBUG, "Host: message %d passed on\n", id);
        return false;
    case MID_CancelStoreSheet:
        if (mStorePages)
            mStorePages->cancelStoreSheet();
        return false;
    case MID_RequestCrossSellSettings:
        if (!mCrossSell)
            return _absorbed(id, false);
        if (!_hasRequiredKeys(id, properties, {"IAPADUrl"}))
            return false;
        // The query's own result decides here whether the message is handled or passed on.
        return mCrossSell->request(properties["IAPADUrl"].asString());
    case MID_ExitFromMainMenu:
        mServices.quitMainLoop();
        return false;
    case MID_LoadAds:
        // The path is built for each message, so it follows the content base in force at that
        // moment.
        mAds.loadAds(_joined(GameSettings::ContentBasePath, ADS_FILE_NAME));
        return false;
    default:
        return false;
    }
}

// Puts the service's name together from bundle identifier and achievement: "org.sample.game" and
// "first_win" give "sample.game.first_win". Without a manager the unlock is dropped here, though
// _act reports it as handled.
void HostMessageDispatcher::_achievementUnlocked(const PropertyList& properties)
{
    // The service knows achievements under the bundle identifier without its
    // first four characters ("org.").
    if (!mGameCenterManager)
        return;
    // The length is tested because substr throws when its start lies past the end; an identifier
    // of four characters or fewer gives an empty prefix.
    const std::string prefix = mBuild.bundleIdentifier.size() > 4 ? mBuild.bundleIdentifier.substr(4) : "";
    mGameCenterManager->reportAchievement(
        mGameCenterManager->getAchievementForIdentifier(prefix + "." + properties["ach_identifier"].asString()),
        properties["ach_percent"].asFloat());
}

// Collects the developer folder's names, then the shipped ones, and answers with the keys "0", "1"
// and so on plus "count". A refused or failed shipped listing does not stop the reply, which then
// holds whatever was found, with count 0 if that is nothing.
void HostMessageDispatcher::_listContentFiles(const PropertyList& properties)
{
    const std::string dir = properties["dir"].asString();
    const std::string extension = properties["extension"].asString();
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "Host: listing %s for \"%s\"\n", dir.c_str(), extension.c_str());

    // The developer folder's entries come first; the shipped ones follow
    // unless a listed entry has their name.
    std::vector<std::string> names;
    const bool developer = _developerListingAllowed(extension);
    if (developer)
        _devFolder()->getFilesInDirectory(dir, extension, names);
    // Marks the end of the developer's names. The search for duplicates further down stops here,
    // so it does not grow with the shipped names being appended.
    const size_t developerCount = names.size();

    std::vector<std::string> shipped;
    std::string folder;
    if (!_contentFolderFor(dir, folder)) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Host: listing of %s refused, outside the content folder\n",
                       dir.c_str());
    } else {
        std::error_code error;
        // Opening and advancing both report through the error code instead of throwing. A folder
        // that cannot be opened yields no entries, and the reason is logged after the loop.
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            // Only files are listed, whatever a folder's name ends in.
            std::error_code kind;
            if (entry->is_directory(kind))
                continue;
            const std::filesystem::path name = entry->path().filename();
            const std::string suffix = name.extension().string();
            // The suffix includes its dot and the requested extension does not, so ".png" is
            // compared from its second character with "png". Names without a suffix are left out,
            // and the comparison is case-sensitive.
            if (!suffix.empty() && suffix.substr(1) == extension)
                shipped.push_back(name.string());
        }
        // A folder of the developer's own has no shipped twin: that is no fault.
        if (developer && error == std::errc::no_such_file_or_directory)
            Logger::printf("QLH", Logger::SEVERITY_DEBUG, "Host: %s is the developer folder's alone\n", dir.c_str());
        else if (error)
            Logger::printf("QLH", Logger::SEVERITY_ERROR, "Host: listing of %s failed: %s\n", folder.c_str(),
                           error.message().c_str());
        // Directory iteration has no defined order; sorting gives the shipped names the same
        // sequence each time.
        std::sort(shipped.begin(), shipped.end());
    }
    // With "a.png" and "c.png" from the developer folder and "a.png" and "b.png" shipped, the
    // result is "a.png", "c.png", "b.png". The shipped "a.png" is dropped because its name is
    // already listed.
    for (const std::string& name : shipped)
        if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(developerCount), name) ==
            names.begin() + static_cast<std::ptrdiff_t>(developerCount))
            names.push_back(name);

    PropertyList reply;
    for (size_t i = 0; i < names.size(); ++i)
        reply.setValueForKey(std::to_string(i), Property(names[i]));
    // Added last and taken from the merged list, so the numbered keys run from 0 to count minus 1.
    reply.setValueForKey("count", Property(static_cast<int>(names.size())));
    _reply(MID_ReportDropboxFiles, reply);
}

bool HostMessageDispatcher::_developerListingAllowed(const std::string& extension) const
{
    // An empty extension has to be refused here: the search below finds an empty string in any
    // text and would allow it.
    if (!_devFolder() || extension.empty())
        return false;
    // ".png" allows "png": the handler's entries carry the dot.
    for (const std::string& allowed : DropboxFileHandler::getInstancePtr()->allowedExtensions())
        if (allowed.find(extension) != std::string::npos)
            return true;
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "extension NOT ALLOWED by dropbox, skipping request...\n");
    return false;
}

// Splits the message into the event's name, from the key "Event", and a context made of the
// remaining keys. Without a usable name nothing is logged, while a bad context entry costs only
// that entry.
void HostMessageDispatcher::_logAnalyticsEvent(const PropertyList& properties)
{
    const Property* event = properties.getValueForKey("Event");
    if (!event) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Analytics error, no key 'Event' in message property list!\n");
        return;
    }
    const std::string name = event->asString();
    if (!UTF8Helper::isWellFormed(name)) {
        // The name becomes the post's method and a field of every backlog file.
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Analytics error, the 'Event' name is not UTF-8: dropped\n");
        return;
    }
    // Every other key is the context, as text; what is not UTF-8 is left out.
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    for (const auto& entry : properties) {
        if (entry.first == "Event")
            continue;
        const std::string value = entry.second.asString();
        // The JSON library throws when it writes out text that is not UTF-8, so both key and value
        // are tested before they enter the context.
        if (UTF8Helper::isWellFormed(entry.first) && UTF8Helper::isWellFormed(value))
            context[entry.first] = value;
    }
    if (XKVAnalytics* analytics = XKVAnalytics::sharedAnalyticsManager())
        analytics->logAnalyticsEvent(name, context);
}

// Serves both answers of a dialogue. Other dialogues use the same two messages, so one with a
// different ID is passed on for its own receiver.
bool HostMessageDispatcher::_chooseDialogue(int id, const PropertyList& properties)
{
    if (!_hasRequiredKeys(id, properties, {"ID"}))
        return false;
    if (properties["ID"].asInt() != CloudSync::CLOUD_SYNC_DIALOGUE_ID)
        return false;
    const bool yes = id == MID_ChooseDialogueYes;
    // Both answers are stored, a no as well. Only a yes goes on to fetch the remote data, and it
    // does so after the setting is in place.
    GameSettings::setCloudSyncSetting(yes);
    if (yes && mCloudSync)
        mCloudSync->getRemotePlayerData();
    return true;
}

namespace {

// The key is optional; missing, or with a value other than 1, it asks for the short form.
bool _verbose(const PropertyList& properties)
{
    const Property* verbose = properties.getValueForKey("verbose");
    return verbose && verbose->asInt() == 1;
}

} // namespace

// With version "1.2" and build "34", the plain reply is "1.2" and the verbose one "v1.2 BUILD 34"
// followed by the build date in brackets.
void HostMessageDispatcher::_versionString(const PropertyList& properties)
{
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "Application Version: %s Build No: %s Build Date: %s\n",
                   mBuild.bundleVersion.c_str(), mBuild.buildNumber.c_str(), mBuild.buildDate.c_str());
    const std::string version = _verbose(properties) ? "v" + mBuild.bundleVersion + " BUILD " + mBuild.buildNumber +
                                                           " (" + mBuild.buildDate + ")"
                                                     : mBuild.bundleVersion;
    PropertyList reply;
    reply.setValueForKey("version", Property(version));
    _reply(MID_ReportVersionString, reply);
}

// The verbose flag changes only "version", which becomes "Version: 1.2 - PCL: 34" with the build
// date on a second line for version "1.2" and build "34". The text under "buildInfo" is sent
// either way.
void HostMessageDispatcher::_buildInfo(const PropertyList& properties)
{
    Logger::printf("QLH", Logger::SEVERITY_DEBUG,
                   "Application Version: %s Build No: %s Build Date: %s Build Info: %s\n",
                   mBuild.bundleVersion.c_str(), mBuild.buildNumber.c_str(), mBuild.buildDate.c_str(),
                   mBuild.buildInfo.c_str());
    const std::string version = _verbose(properties) ? "Version: " + mBuild.bundleVersion + " - PCL: " +
                                                           mBuild.buildNumber + "\n" + mBuild.buildDate
                                                     : mBuild.bundleVersion;
    PropertyList reply;
    reply.setValueForKey("buildInfo", Property(mBuild.buildInfo));
    reply.setValueForKey("version", Property(version));
    _reply(MID_ReportBuildInfo, reply);
}

void HostMessageDispatcher::_openLink(const PropertyList& properties)
{
    const int link = properties["URLName"].asInt();
    // Links are looked up by their number as text, so 3 finds the entry named "3". Numbers outside
    // 1 to 8 open nothing.
    if (link < 1 || link > 8)
        return;
    _openAddress(mLinks.addressFor(std::to_string(link)));
}

// The address comes from the text manager rather than the links file. Only 0 and 1 have a key;
// other numbers leave it null and open nothing.
void HostMessageDispatcher::_openLocalizedLink(const PropertyList& properties)
{
    const int link = properties["URLName"].asInt();
    const char* key = link == 0 ? "URL_MERCH" : link == 1 ? "URL_CALENDAR_GIFT_IOS" : nullptr;
    if (key)
        goInAppUrl(TextManager::getString(key));
}

void HostMessageDispatcher::goInAppUrl(const std::string& address)
{
    _openAddress(address);
}

// The one place in this class that hands an address to the services, so the test for web addresses
// covers links, in-app addresses and advertising alike. An empty address means there is no link
// and is ignored without a log entry; a refused one is logged without its text.
void HostMessageDispatcher::_openAddress(const std::string& address)
{
    if (address.empty())
        return;
    if (!HostLinks::isWebAddress(address)) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Host: address refused, only web addresses are opened\n");
        return;
    }
    mServices.openAddress(address);
}

// Without a content flow the status is 0, which the demo and reward managers then receive.
int HostMessageDispatcher::_reachabilityStatus() const
{
    return mContentUpdate ? mContentUpdate->reachabilityStatus() : 0;
}

void HostMessageDispatcher::_reopenDatabase()
{
    // Whatever the open tells the player (the copy locked, unavailable, a
    // write refused) speaks the language chosen in the player's folder, as
    // the start notice does: the main menu reads that choice only later, and
    // only from a copy that opened. Read once per open, not on every pass that
    // waits for a lock.
    if (!mDatabaseOpener.isWaiting()) {
        // Starts from the current language so that the variable holds a valid value; it is applied
        // only when the read succeeds.
        Language chosen = TextManager::mCurrentLanguage;
        if (ChosenLanguage::read(userDatabasePath(), chosen))
            GameSettings::useLanguage(chosen);
    }
    // Called for each such message, also while the opener is waiting, so a repeated message is
    // what carries a waiting open forward.
    mDatabaseOpener.open(userDatabasePath(), shippedDatabasePath());
}

// Lies in the user folder, apart from the content base that holds the shipped database.
std::string HostMessageDispatcher::keptResultsPath()
{
    return _joined(GameSettings::UserStoreBasePath, ResultJournal::kFileName);
}

// Runs when the database is announced ready, not when it is opened, because the kept results are
// meant for that database.
void HostMessageDispatcher::_storeKeptResults()
{
    ProgressBookings::start(keptResultsPath());
}

} // namespace Rururuvo
