#pragma once

#include "PlayerData/LandedRewards.h"
#include "PlayerData/PlayerDatabaseUpdater.h"
#include "XKVAssetManager.h"

#include <memory>
#include <string>
#include <vector>

struct XKVAssetDownloadNotification;

namespace Rururuvo {

// Reward levels: small packs of time-limited levels from an app of their own
// on the asset service, fetched without asking the player. One catalog
// request per run, as soon as the network is known to be reachable; every
// reward asset that is new or not installed is downloaded, and each arrival
// runs the reward update script on the player database and loads the reward
// texts. An arrival counts as installed only once its script is kept, or
// refused for its own statements: one the storage kept from landing (a lock,
// a full disk) is fetched and run again at the next start, so the reward is
// never lost to a passing fault. A script kept is recorded as landed in the
// same transaction (LandedRewards), so it is never run twice for one asset:
// an asset fetched again (the catalog saved after its script was lost) and
// found recorded is marked installed without its script. The host owns one; the content
// folder's preparation starts it afresh. Main thread only.
class RewardAssetManager : public XKVAssetManagerDelegate {
public:
    static constexpr const char* kAppName = "qlhl-reward-v1";
    static constexpr const char* kCatalogFileName = "RewardZoltCatalog.plist";
    // Below <store>/Zolt.
    static constexpr const char* kUpdateScript = "Reward/Content/Data/updateScript.sql";
    static constexpr const char* kTextTable = "Reward/Content/Script/Reward_VL.txt";

    RewardAssetManager();
    ~RewardAssetManager() override;
    RewardAssetManager(const RewardAssetManager&) = delete;
    RewardAssetManager& operator=(const RewardAssetManager&) = delete;

    // Over the content root <store>/Zolt, replacing any earlier instance.
    void initWithZoltPath(const std::string& path);
    // Created, whether or not its folder could be made.
    bool isCreated() const { return mCreated; }

    // While no request was made yet, a reachable status makes it.
    void setReachabilityStatus(int status);
    int reachabilityStatus() const { return mReachabilityStatus; }
    void requestZoltCatalog();

    void downloadSucceededForAsset(const std::string& name);
    void saveZoltAssetCatalogToDisk(const std::string& folder);
    void stopAllDownloads();
    void suspendDownloadQueue();
    void resumeDownloadQueue();

    // Below <store>/Zolt: present while the reward content on disk is due to
    // land in a player database made afresh; it names the copy replaced.
    static constexpr const char* kLandingDue = "Reward/LandingDue";

    // Before the player database at the path is replaced by a reset, when
    // there is reward content on disk: it is due to land in the new copy. The
    // first start that finds the new copy open lands it, should the reset's
    // own run not (a lock, a full disk, a kill); one that finds the old copy
    // still there lands nothing.
    static void noteLandingDue(const std::string& databasePath);

    // The reward rows come back after the player database is reinstalled:
    // runs the update script of the reward content already on disk, if any
    // (no script counts as kept), recording the rewards the saved catalog
    // holds installed as landed with it; once it is kept or refused, nothing
    // is due any more.
    static PlayerDatabaseUpdater::ScriptOutcome runRewardUpdateScript();
    static void loadRewardTexts();

    XKVAssetManager* assetManager() const { return mAssetManager.get(); }
    bool hasMadeAssetRequest() const { return mHasMadeAssetRequest; }
    bool buildLocalAssetCatalog() const { return mBuildLocalAssetCatalog; }

    void assetManagerServerListDidFinishLoading() override;

private:
    // Runs the script on disk with the rewards recorded as landed in the
    // same transaction; when every one of them (at least one) is recorded
    // already, nothing runs and it counts as kept.
    static PlayerDatabaseUpdater::ScriptOutcome _land(const std::vector<LandedRewards::Reward>& rewards);
    static std::vector<LandedRewards::Reward> _installed(XKVAssetManager& assets);
    void _landWhatIsDue();
    void _observeDownloads();
    void _stopObserving();
    void _downloadSucceeded(const XKVAssetDownloadNotification& notification);
    void _downloadFailed(const XKVAssetDownloadNotification& notification);

    std::unique_ptr<XKVAssetManager> mAssetManager;
    std::string mRoot;
    bool mCreated = false;
    int mReachabilityStatus = 0;
    bool mHasMadeAssetRequest = false;
    bool mBuildLocalAssetCatalog = true;
    std::vector<int> mObservers;
    int mReachabilityObserver = -1;
    // Dropped notification events once the manager is gone.
    std::shared_ptr<RewardAssetManager*> mAlive;
};

} // namespace Rururuvo
