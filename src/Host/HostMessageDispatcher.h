#pragma once

#include "Game/GameSettings.h"
#include "Host/Ads/AdPlacement.h"
#include "Host/HostLinks.h"
#include "PlayerData/PlayerDatabaseOpener.h"
#include "PlayerData/PlayerDatabaseUpdater.h"

#include <string>

namespace Torvane {
class Message;
class PropertyList;
} // namespace Torvane

namespace Rururuvo {

class CloudSync;
class CrossSellQuery;
class StorePages;
class ContentUpdateFlow;
class DovelAssetManager;
class RewardAssetManager;
class DevFolderResources;
class GameCenterManager;
class GameInitialiser;
class HostLifecycle;
class HostAlertPresenter;
class HostServices;

// The host's end of the message bus: sees every message first (through the
// forwarder) and acts by the id alone. True from messageRx means handled: no
// game receiver sees the message. Requests that have an answer are answered
// before messageRx returns, so the requester sees the reply applied when its
// own send returns. Ids outside 0 to 160, reports and messages between parts
// of the game pass on untouched.
class HostMessageDispatcher {
public:
    // The build's constants, in place of an application bundle's dictionary.
    struct BuildInfo {
        std::string bundleIdentifier;
        std::string bundleVersion;
        std::string buildNumber;
        std::string buildDate;
        std::string buildInfo;
    };

    HostMessageDispatcher(HostServices& services, const BuildInfo& build);
    ~HostMessageDispatcher();
    HostMessageDispatcher(const HostMessageDispatcher&) = delete;
    HostMessageDispatcher& operator=(const HostMessageDispatcher&) = delete;

    // Neither is owned; either may be null.
    void setCloudSync(CloudSync* cloudSync) { mCloudSync = cloudSync; }
    void setGameCenterManager(GameCenterManager* manager) { mGameCenterManager = manager; }
    void setHostLifecycle(HostLifecycle* lifecycle) { mLifecycle = lifecycle; }
    void setGameInitialiser(GameInitialiser* initialiser) { mInitialiser = initialiser; }
    void setCrossSellQuery(CrossSellQuery* query) { mCrossSell = query; }
    void setStorePages(StorePages* pages) { mStorePages = pages; }
    // The fixed links, for the services that open them too.
    const HostLinks& links() const { return mLinks; }
    // Advertising: its frame-loop and lifecycle calls and the level list.
    AdPlacement& adPlacement() { return mAds; }
    void setContentUpdateFlow(ContentUpdateFlow* flow) { mContentUpdate = flow; }
    void setDovelAssetManager(DovelAssetManager* manager) { mDovel = manager; }
    void setRewardAssetManager(RewardAssetManager* manager) { mReward = manager; }
    // The modal that tells the player the player database is locked or takes
    // no writes; not owned.
    void setAlertPresenter(HostAlertPresenter* alerts);
    // The fixed links of messages 30 and 129.
    void loadLinks(const std::string& path) { mLinks.load(path); }

    bool messageRx(const Torvane::Message& message);

    // Built afresh from the game's base paths for every message.
    static std::string userDatabasePath();
    static std::string shippedDatabasePath();
    // The journal of results the player database refused.
    static std::string keptResultsPath();
    // The player database's file in the user folder.
    static constexpr const char* kDatabaseFileName = GameSettings::kPlayerDatabaseFile;

    // Opens an in-app address when it is a web address; the frame loop keeps
    // running.
    void goInAppUrl(const std::string& address);

private:
    bool _act(int id, const Torvane::PropertyList& properties);
    bool _hasRequiredKeys(int id, const Torvane::PropertyList& properties, std::initializer_list<const char*> keys);
    void _reply(int id, const Torvane::PropertyList& properties);
    void _reply(int id);

    void _achievementUnlocked(const Torvane::PropertyList& properties);
    void _listContentFiles(const Torvane::PropertyList& properties);
    bool _developerListingAllowed(const std::string& extension) const;
    // The developer folder being served; null without one.
    DevFolderResources* _devFolder() const;
    // A service this platform does not have yet: logged, then handled or passed on.
    bool _absorbed(int id, bool handled);
    void _logAnalyticsEvent(const Torvane::PropertyList& properties);
    bool _chooseDialogue(int id, const Torvane::PropertyList& properties);
    void _versionString(const Torvane::PropertyList& properties);
    void _buildInfo(const Torvane::PropertyList& properties);
    void _openLink(const Torvane::PropertyList& properties);
    void _openLocalizedLink(const Torvane::PropertyList& properties);
    void _openAddress(const std::string& address);
    void _reopenDatabase();
    void _storeKeptResults();
    // The view controller's network status, as the content flow last tested it.
    int _reachabilityStatus() const;
    // The player database reached the version that resets the platform's achievements.
    void _databaseWasUpdated(void* data);

    HostServices& mServices;
    BuildInfo mBuild;
    HostLinks mLinks;
    PlayerDatabaseUpdater mDatabaseUpdater;
    PlayerDatabaseOpener mDatabaseOpener;
    CloudSync* mCloudSync = nullptr;
    GameCenterManager* mGameCenterManager = nullptr;
    HostLifecycle* mLifecycle = nullptr;
    GameInitialiser* mInitialiser = nullptr;
    CrossSellQuery* mCrossSell = nullptr;
    StorePages* mStorePages = nullptr;
    AdPlacement mAds;
    ContentUpdateFlow* mContentUpdate = nullptr;
    DovelAssetManager* mDovel = nullptr;
    RewardAssetManager* mReward = nullptr;
};

} // namespace Rururuvo
