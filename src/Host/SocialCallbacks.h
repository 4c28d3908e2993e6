#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Rururuvo {

// Where the social client's level-package answers are kept.
class LevelPackageSink {
public:
    virtual ~LevelPackageSink() = default;
    virtual void saveLevelPackages(const nlohmann::json& albums) = 0;
    virtual void saveLevel(const nlohmann::json& photo) = 0;
    virtual void updateLevelInfo(const nlohmann::json& likeInfo, const nlohmann::json& levelId) = 0;
};

// The callbacks of a social-network client. This platform has no such
// client, so nothing calls them; they keep the answers' rules for one.
class SocialCallbacks {
public:
    // Answers of types 0 to 2 go to the level package store.
    SocialCallbacks();
    // Not owned; may be null (answers of types 0 to 2 are then dropped).
    explicit SocialCallbacks(LevelPackageSink* store) : mStore(store) {}

    void loginSuccess() {}
    void loginFailed(const std::string&) {}
    void permissionsSuccess() {}
    void logoutSuccess() {}

    // 0 album list, 1 photos, 2 like counts of one photo, 3 the answer to a
    // like; other types are ignored. A list that is not an array counts as
    // empty.
    void requestSuccessful(int requestType, const nlohmann::json& list);

private:
    LevelPackageSink* mStore;
};

} // namespace Rururuvo
