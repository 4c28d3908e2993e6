#pragma once

namespace Rururuvo {

class CloudStore;

// Mirrors the player's progress to the cloud store when the player has
// switched cloud sync on, and asks the player once, the first time a cloud
// copy turns up, whether to. Pulls merge the cloud copy into the database;
// pushes send the merged progress back. Both are synchronous and may nest
// (a pull that changed something pushes, a push pulls first); merges only
// raise progress, so the nesting ends.
class CloudSync {
public:
    static constexpr unsigned int DIALOGUE_SCREEN = 12;
    static constexpr int CLOUD_SYNC_DIALOGUE_ID = 16;

    // The store is not owned; null means the platform has none.
    explicit CloudSync(CloudStore* store);
    ~CloudSync();

    CloudSync(const CloudSync&) = delete;
    CloudSync& operator=(const CloudSync&) = delete;

    // Available = the store's folder is usable.
    void initiCloudAvailability();
    void registeriCloudNotifications();
    void unregisteriCloudNotifications();
    // Writes what is pending and reads what other stores wrote.
    void synchronizeStore();

    void initLocalPlayerData();
    void getRemotePlayerData();
    void sendPlayerDataToCloud();
    void updateLocalPlayerDataAndSendToCloud();
    void clearCloudData();
    void remotePlayerDataChanged();

    // The cloud store's change report, once per frame.
    void update();

    bool mICloudAvailable = false;
    bool mGameHasLoaded = false;
    // The desktop never plays another title's demo content; kept so the
    // progress guards read as designed.
    bool mDemoActive = false;

private:
    CloudStore* mStore;
};

} // namespace Rururuvo
