#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Rururuvo {

// The player's progress as six compact strings for the cloud store, and the
// merge of such strings from another device back into the player database.
// Every merge only ever raises progress (flags switch on, counts and scores
// grow), so two devices can exchange their strings in any order. The maps
// live for the whole run and are emptied only by resetAll.
class PlayerDataSerializer {
public:
    struct LevelPackInfo {
        bool unlocked = false;
        bool hasPlayed = false;
    };

    struct LevelInfo {
        uint8_t stars = 0;
        uint8_t unlocked = 0;
        uint32_t timesFinished = 0;
        uint32_t bestScore = 0;
        int32_t collectibleFound = -1;

        // True when any field rose.
        bool merge(unsigned char stars, unsigned char unlocked, unsigned int timesFinished,
                   unsigned int bestScore, int collectibleFound);
    };

    struct AchievementInfo {
        // 0 to 255 for 0 to 100 percent.
        uint8_t progress = 0;
    };

    struct CollectibleInfo {
        bool unlocked = false;
        bool viewed = false;
    };

    struct TolvekChallengeInfo {
        bool completed = false;
    };

    static std::map<std::string, LevelPackInfo> mLevelPackInfo;
    static std::map<std::string, LevelInfo> mLevelInfo;
    static std::map<std::string, AchievementInfo> mAchievementInfo;
    static std::map<unsigned int, CollectibleInfo> mCollectibleInfo;
    static std::map<unsigned int, TolvekChallengeInfo> mTolvekChallengeInfo;
    static std::map<unsigned int, CollectibleInfo> mTolvekFoodInfo;

    // Always true.
    static bool initAndMergeLocalInfo();
    static bool initAndMergeLocalLevelPackInfo();
    static bool initAndMergeLocalLevelInfo();
    static bool initAndMergeLocalAchievementInfo();
    static bool initAndMergeLocalCollectibleInfo();
    static bool initAndMergeLocalTolvekChallengeInfo();
    static bool initAndMergeLocalTolvekFoodInfo();

    // Every one of the six merges runs; true when any of them changed a map.
    static bool mergeRemoteInfo(const std::string& levelPacks, const std::string& levels,
                                const std::string& achievements, const std::string& collectibles,
                                const std::string& tolvekChallenges, const std::string& tolvekFood);
    static bool deserializeAndMergeLevelPackInfo(const std::string& text);
    static bool deserializeAndMergeLevelInfo(const std::string& text);
    static bool deserializeAndMergeAchievementInfo(const std::string& text);
    static bool deserializeAndMergeCollectibleInfo(const std::string& text);
    static bool deserializeAndMergeTolvekChallengeInfo(const std::string& text);
    static bool deserializeAndMergeTolvekFoodInfo(const std::string& text);

    static std::string serializeLevelPackInfo();
    static std::string serializeLevelInfo();
    static std::string serializeAchievementInfo();
    static std::string serializeCollectibleInfo();
    static std::string serializeTolvekChallengeInfo();
    static std::string serializeTolvekFoodInfo();

    static void resetAll();

    // -1 when the pack has no row.
    static int getStorylineForPack(const std::string& packName);
    static std::string levelAndStorylineToKey(const std::string& levelName, int storyline);
    // The mask holds storylines as bits (storyline + 1): 16 for a mystery
    // key, 14 for the others.
    static std::string decodeLevelAndStorylineBitmaskFromKey(const std::string& key, int& storylineMask);

    static void _updateLocalLevelPackInfo(const std::string& packName, LevelPackInfo record);
    static void _updateLocalLevelInfo(const std::string& key, LevelInfo record);
    static void _updateLocalAchievementInfo(const std::string& id, AchievementInfo record);
    static void _updateLocalCollectibleInfo(unsigned int id, CollectibleInfo record);
    static void _updateLocalTolvekChallengeInfo(unsigned int id, TolvekChallengeInfo record);
    static void _updateLocalTolvekFoodInfo(unsigned int id, CollectibleInfo record);
};

} // namespace Rururuvo
