#pragma once

#include <map>
#include <memory>
#include <string>

namespace Rururuvo {

// The local stand-in for the platform's achievement service. The local
// player is always the one signed in; the progress the service has been told
// about is kept in a tab-separated file under the user data folder
// (identifier, tab, percent per line), so it outlives the program.
class GameCenterManager {
public:
    struct Achievement {
        std::string identifier;
        float percentComplete = 0.0f;
    };
    using AchievementRef = std::shared_ptr<Achievement>;

    static constexpr const char* kStoreFileName = "platform_achievements.tsv";

    // storePath: the file holding the service's progress.
    explicit GameCenterManager(std::string storePath);

    static bool gameCenterAvailable();

    // Completes at once: the alias is the login name, or "Player".
    void authenticateLocalPlayer();
    void loadAchievementsIntoDictionary();
    // The same object for the same identifier until a reset.
    AchievementRef getAchievementForIdentifier(const std::string& identifier);
    // Before authentication only the object learns the percent; it reaches
    // the service with the progress re-sent at the next authentication.
    void reportAchievement(const AchievementRef& achievement, float percent);
    void resetAchievements();
    std::string getPlayerAliasUTF8String() const;
    // The player database was upgraded: the next authentication resets the
    // service's achievements before the progress is sent again.
    void setWasUpdated();

    bool IsPlayerAuthenticated() const { return mIsPlayerAuthenticated; }
    const std::string& playerAlias() const { return mPlayerAlias; }
    const std::map<std::string, AchievementRef>& achievementsDictionary() const { return mAchievementsDictionary; }
    bool wasUpdated() const { return mWasUpdated; }

    // What the service holds, read from its file.
    std::map<std::string, float> serviceProgress() const;

    // The name the local player goes by.
    static std::string localPlayerName();

private:
    bool _writeServiceProgress(const std::map<std::string, float>& progress) const;

    std::string mStorePath;
    bool mGameCenterAvailable;
    bool mIsPlayerAuthenticated = false;
    std::string mPlayerAlias;
    std::map<std::string, AchievementRef> mAchievementsDictionary;
    bool mWasUpdated = false;
};

} // namespace Rururuvo
