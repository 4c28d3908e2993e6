/*
 * Carries the player's progress between the serializer and the cloud store as six strings, one per
 * fixed key. initiCloudAvailability has to run first: until it sets mICloudAvailable, the pulls,
 * pushes and clears return without touching the store. After that, a change reported by the store
 * leads through remotePlayerDataChanged to a pull, and a pull whose merge changed something goes
 * on to a local merge and a push. The player's sync setting decides whether a pull merges or may
 * put the question instead.
 */
#include "Game/CloudSync.h"

#include "Game/GameSettings.h"
#include "Game/PlayerDataSerializer.h"
#include "Host/CloudStore.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <string>

using namespace Torvane;

namespace Rururuvo {

namespace {

const char* const LEVEL_INFO_KEY = "LevelInfo";
const char* const LEVEL_PACK_INFO_KEY = "LevelPackInfo";
const char* const COLLECTIBLE_INFO_KEY = "CollectibleInfo";
const char* const TOLVEK_CHALLENGE_INFO_KEY = "TolvekChallengeInfo";
const char* const ACHIEVEMENT_INFO_KEY = "AchievementInfo";
const char* const TOLVEK_FOOD_INFO_KEY = "TolvekFoodInfo";

// Tests nothing itself, so callers check mICloudAvailable before they dereference the store.
// Synchronizing once after the sixth string sends the set out together. setString takes the value
// before the key, the reverse of stringForKey.
void _writeAll(CloudStore& store)
{
    store.setString(PlayerDataSerializer::serializeLevelInfo(), LEVEL_INFO_KEY);
    store.setString(PlayerDataSerializer::serializeLevelPackInfo(), LEVEL_PACK_INFO_KEY);
    store.setString(PlayerDataSerializer::serializeCollectibleInfo(), COLLECTIBLE_INFO_KEY);
    store.setString(PlayerDataSerializer::serializeTolvekChallengeInfo(), TOLVEK_CHALLENGE_INFO_KEY);
    store.setString(PlayerDataSerializer::serializeAchievementInfo(), ACHIEVEMENT_INFO_KEY);
    store.setString(PlayerDataSerializer::serializeTolvekFoodInfo(), TOLVEK_FOOD_INFO_KEY);
    store.synchronize();
}

} // namespace

CloudSync::CloudSync(CloudStore* store) : mStore(store) {}

CloudSync::~CloudSync()
{
    // The observer holds a raw this, so it must be gone before the object is. The store therefore
    // has to outlive this object.
    if (mStore)
        mStore->setExternalChangeObserver(nullptr);
}

void CloudSync::initiCloudAvailability()
{
    // The null test comes first, so a true flag also means a non-null mStore; the other methods
    // rely on that when they test the flag alone.
    mICloudAvailable = mStore != nullptr && mStore->isAvailable();
    if (mICloudAvailable)
        registeriCloudNotifications();
}

void CloudSync::registeriCloudNotifications()
{
    if (mICloudAvailable)
        mStore->setExternalChangeObserver([this] { remotePlayerDataChanged(); });
}

void CloudSync::unregisteriCloudNotifications()
{
    if (mICloudAvailable)
        mStore->setExternalChangeObserver(nullptr);
}

void CloudSync::synchronizeStore()
{
    if (mICloudAvailable)
        mStore->synchronize();
}

void CloudSync::initLocalPlayerData()
{
    if (!mDemoActive)
        PlayerDataSerializer::initAndMergeLocalInfo();
}

void CloudSync::getRemotePlayerData()
{
    if (!mICloudAvailable || mDemoActive)
        return;
    mStore->synchronize();

    std::string levelPacks, levels, achievements, collectibles, challenges, food;
    bool anyPresent = false;
    // The first element spells out the pair type, which fixes the type of the whole list for the
    // shorter ones after it.
    for (auto [key, value] : {std::pair<const char*, std::string*>{LEVEL_PACK_INFO_KEY, &levelPacks},
                              {LEVEL_INFO_KEY, &levels},
                              {ACHIEVEMENT_INFO_KEY, &achievements},
                              {COLLECTIBLE_INFO_KEY, &collectibles},
                              {TOLVEK_CHALLENGE_INFO_KEY, &challenges},
                              {TOLVEK_FOOD_INFO_KEY, &food}}) {
        if (mStore->stringForKey(key, *value))
            anyPresent = true;
    }
    if (!anyPresent)
        return;

    if (GameSettings::getCloudSyncSetting()) {
        // False ends the chain. When a push's pull changes something, a second push runs inside
        // it; once that one's pull finds nothing new it writes, and then the outer push writes
        // too.
        if (PlayerDataSerializer::mergeRemoteInfo(levelPacks, levels, achievements, collectibles, challenges, food))
            updateLocalPlayerDataAndSendToCloud();
        return;
    }
    // Asked once only, whatever the answer; a transition would swallow the
    // dialogue, so the question waits for a later pull.
    if (GameSettings::hasPromptedForCloudSync() || ScreenManager::isTransitioning())
        return;
    PropertyList properties;
    properties.setValueForKey("DialogueType", Property(1));
    properties.setValueForKey("Header", Property(TextManager::getString("CLOUD_SYNC_PROMPT_HEADER")));
    properties.setValueForKey("Body", Property(TextManager::getString("CLOUD_SYNC_PROMPT_BODY")));
    properties.setValueForKey("ID", Property(CLOUD_SYNC_DIALOGUE_ID));
    ScreenManager::pushScreen(DIALOGUE_SCREEN, properties);
    ScreenManager::commitScreenChanges();
    GameSettings::setPromptedForCloudSync(true);
}

void CloudSync::sendPlayerDataToCloud()
{
    // The sync setting is not consulted here; updateLocalPlayerDataAndSendToCloud does so before
    // calling.
    if (!mICloudAvailable || mDemoActive)
        return;
    // What another device pushed is merged before it is overwritten.
    getRemotePlayerData();
    _writeAll(*mStore);
}

void CloudSync::updateLocalPlayerDataAndSendToCloud()
{
    if (mDemoActive || !GameSettings::getCloudSyncSetting())
        return;
    PlayerDataSerializer::initAndMergeLocalInfo();
    sendPlayerDataToCloud();
}

void CloudSync::clearCloudData()
{
    if (!mICloudAvailable)
        return;
    // The reset precedes the write so that the strings sent are those of the cleared progress. No
    // pull comes first, as it could merge the old cloud copy back in.
    PlayerDataSerializer::resetAll();
    _writeAll(*mStore);
}

void CloudSync::remotePlayerDataChanged()
{
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "remotePlayerDataChanged notification!\n");
    // A change reported before loading is finished is dropped, not queued; a later pull has to
    // pick it up.
    if (mGameHasLoaded)
        getRemotePlayerData();
}

void CloudSync::update()
{
    if (mICloudAvailable)
        mStore->update();
}

} // namespace Rururuvo
