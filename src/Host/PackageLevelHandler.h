#pragma once

#include "Host/SocialCallbacks.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace Rururuvo {

// A small local store of the level packages (photo albums of the game's page
// on a social service) and their levels (photos, with like counts and whether
// the player likes each), kept in "Rururuvo.sqlite" in the user's documents
// folder. Ids are matched whole, ignoring case; names by containment,
// ignoring case.
class PackageLevelHandler {
public:
    struct LevelPackage {
        std::string packageId;
        std::string packageName;
    };
    struct Level {
        std::string levelId;
        std::string levelName;
        std::string packageId;
        std::string packageName;
        std::string numberOfLikes;
        std::string userLikes;
    };

    static PackageLevelHandler& getInstance();
    // The store as the social callbacks' sink. It opens the store with the
    // first answer that reaches it, not before.
    static LevelPackageSink& sink();
    // Closes the store; the next getInstance opens it again (tests, a new
    // documents folder).
    static void resetInstance();
    // The folder the store lives in; by default the user's data folder.
    static void setDocumentsDirectory(const std::string& folder);
    static std::string applicationDocumentsDirectory();

    ~PackageLevelHandler();
    PackageLevelHandler(const PackageLevelHandler&) = delete;
    PackageLevelHandler& operator=(const PackageLevelHandler&) = delete;

    bool isOpen() const { return mDatabase != nullptr; }

    void clearLevelPackages();
    void clearLevels();
    // albums: an array of album objects ("object_id", "name"); an empty one
    // keeps what is stored.
    void saveLevelPackages(const nlohmann::json& albums);
    // photo: "object_id", "caption", "album_object_id", "like_info"
    // {"like_count", "user_likes"}; a known id only has its likes updated.
    void saveLevel(const nlohmann::json& photo);
    void updateLevelInfo(const nlohmann::json& likeInfo, const std::string& levelId);
    void updateLevelWithLevelID(const std::string& levelId, const nlohmann::json& likeInfo);
    void resetUserLikes();

    std::vector<LevelPackage> fetchLevelPackages();
    std::optional<std::string> getLevelPackageIDWithIdOrName(const std::string& idOrName);
    std::vector<Level> fetchLevelsWithPackageIdOrName(const std::string& packageId);
    std::vector<Level> fetchLevelsWithLevelIdOrName(const std::string& levelId);
    bool existLevelsWithLevelPackageId(const std::string& packageId);
    bool existLevelIDWithLevelId(const std::string& levelId);
    std::optional<std::string> getLevelIDWithLevelName(const std::string& name, const std::string& packageId);
    std::optional<Level> getLevelObjectWithLevelName(const std::string& name, const std::string& packageId);
    std::optional<Level> getLevelObjectWithLevelId(const std::string& levelId);

private:
    PackageLevelHandler();
    bool _execute(const std::string& sql, const std::vector<std::string>& values);
    std::vector<Level> _levels(const std::string& where, const std::vector<std::string>& values);
    void _setLikes(const std::string& levelId, const nlohmann::json& likeInfo, bool userLikesToo);

    sqlite3* mDatabase = nullptr;

    static std::mutex sLock;
};

} // namespace Rururuvo
