#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <functional>
#include <list>
#include <map>
#include <string>

namespace Torvane {

// One row of the achievements table.
struct Achievement {
    std::string identifier;
    std::string preEarnedDescription;
    std::string earnedDescription;
    std::string facebookDescription;
    // The manager's image folder followed by the table's image name.
    std::string image;
    // 0 to 100.
    float percentComplete = 0.0f;
    int points = 0;
    bool hidden = false;
};

// The achievements, loaded once from a table of the player database. Progress
// only ever rises: each rise is written to the table first and, once stored,
// announced on the bus for the platform's achievement service.
class AchievementManager {
public:
    struct AchievementNotificationParameters {
        std::string text;
        float displayTime;
    };

    static const char* const AchievementDBFieldNames[9];

    static AchievementManager* getInstancePtr();

    // Loading again replaces the records and empties the publish list.
    void loadAchievements(const std::string& table);
    void loadAchievements(int key, const std::string& table);
    // True when the progress rose and was stored; a report at or below the
    // stored percent, or one the database refused, changes nothing.
    bool reportAchievement(const std::string& identifier, float percent, bool showNotification);
    void resetAchievementProgress();
    // Puts the given percents back in memory and in the database without
    // announcing anything: a tool that tries unlocks on the live store can
    // leave the player's progress as it found it. Unknown identifiers are
    // skipped; true when every known one was stored.
    bool restoreAchievementProgress(const std::map<std::string, float>& percents);
    // Announces every achievement with progress again, in identifier order.
    void sendAchievementsToPlatform();
    void clearCompletedAchievementsToPublishToFacebook();
    bool _setDBPercentComplete(const std::string& identifier, float percent);
    // Stores one achievement's percent; true when its row took it.
    using ProgressStore = std::function<bool(const std::string& identifier, float percent)>;
    // Where progress is stored in place of the manager's own update of its
    // table, for a program that runs every write through one place of its
    // own. Null brings back the manager's own update.
    void setProgressStore(ProgressStore store);

    // Back to the state of a new instance (tests only).
    void reset();

    // Records live in the list, so these pointers stay valid while it is not reloaded.
    std::map<std::string, Achievement*> mAchievementsByID;
    std::list<Achievement> mAchievements;
    std::string mImagePathPrefix;
    int mDatabaseKey;
    std::string mTableName;
    float mNotificationDisplayTime;
    SharedPtr<Callback> mNotificationCallback;
    // Achievements whose progress rose since the last clear, with repeats.
    std::list<Achievement*> mCompletedAchievementsToPublishToFacebook;
    ProgressStore mProgressStore;

private:
    AchievementManager();
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;
};

} // namespace Torvane
