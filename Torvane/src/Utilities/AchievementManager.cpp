/*
 * Keeps achievement progress in memory in step with a database table and broadcasts each rise.
 * loadAchievements fills a list of rows plus an index by ID that points into that list, and it has
 * to run first, since a report for an ID outside the index is refused. reportAchievement writes
 * through _setDBPercentComplete, then updates memory, then tells receivers and the optional
 * notification callback. Resetting and restoring use the same write path but send no message;
 * sendAchievementsToPlatform sends the held progress again.
 */
#include "Utilities/AchievementManager.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message_AchievementUnlocked.h"

#include <sqlite3.h>

namespace Torvane {

// The order differs from the column list in loadAchievements: FacebookDescription is 8 here but 4
// there, so these positions cannot serve as row indexes in that loop.
const char* const AchievementManager::AchievementDBFieldNames[9] = {
    "ID", "Hidden", "PreEarnedDescription", "EarnedDescription", "Image", "Points", "PercentComplete",
    "SortingGroup", "FacebookDescription"};

AchievementManager* AchievementManager::getInstancePtr()
{
    static AchievementManager* instance = new AchievementManager();
    return instance;
}

AchievementManager::AchievementManager() : mDatabaseKey(-1), mNotificationDisplayTime(3.0f) {}

void AchievementManager::reset()
{
    // The index holds pointers into mAchievements, so it is emptied before the list that owns the
    // elements.
    mAchievementsByID.clear();
    mAchievements.clear();
    mImagePathPrefix.clear();
    mDatabaseKey = -1;
    mTableName.clear();
    mNotificationDisplayTime = 3.0f;
    mNotificationCallback.reset();
    // Without a writer, progress goes to the database again.
    mProgressWriter = nullptr;
    mCompletedAchievementsToPublishToFacebook.clear();
}

void AchievementManager::loadAchievements(const std::string& table)
{
    loadAchievements(DatabaseManager::firstEntryInMap(), table);
}

void AchievementManager::loadAchievements(int key, const std::string& table)
{
    // Key and table are kept because later progress updates must go to the table the rows came
    // from.
    mDatabaseKey = key;
    mTableName = table;
    mAchievementsByID.clear();
    mCompletedAchievementsToPublishToFacebook.clear();
    mAchievements.clear();

    // The order of these columns must match the indexes 0 to 7 read below. Sorting by SortingGroup
    // also fixes the order of mAchievements.
    DatabaseIterator rows(key,
                          "ID, Hidden, PreEarnedDescription, EarnedDescription, FacebookDescription, Image, "
                          "Points, PercentComplete",
                          table, "", "SortingGroup ASC");
    while (rows.next()) {
        Achievement achievement;
        achievement.identifier = rows.getStringAtIndex(0);
        achievement.hidden = rows.getBoolAtIndex(1);
        achievement.preEarnedDescription = rows.getStringAtIndex(2);
        achievement.earnedDescription = rows.getStringAtIndex(3);
        achievement.facebookDescription = rows.getStringAtIndex(4);
        // The prefix is joined on while loading, so it must be set before this call to have an
        // effect here.
        achievement.image = mImagePathPrefix + rows.getStringAtIndex(5);
        achievement.points = rows.getIntAtIndex(6);
        achievement.percentComplete = rows.getFloatAtIndex(7);
        mAchievements.push_back(achievement);
    }
    // Pointers are taken only after the last push_back, so growth of the list cannot move the
    // elements they refer to. If two rows share an ID, both stay in the list and the index points
    // to the later one.
    for (Achievement& achievement : mAchievements)
        mAchievementsByID[achievement.identifier] = &achievement;
}

// Returns true only if progress rose and was stored. With 40 held, a report of 150 is cut to 100,
// stored and announced; a second report of 100 is not greater and returns false without a write.
bool AchievementManager::reportAchievement(const std::string& identifier, float percent, bool showNotification)
{
    auto found = mAchievementsByID.find(identifier);
    if (found == mAchievementsByID.end())
        return false;
    Achievement* achievement = found->second;
    // Progress is 0 to 100; a report beyond would be stored as given.
    if (percent > 100.0f)
        percent = 100.0f;
    // Reports arrive from several places in any order; a lower one must not
    // undo progress already made (and NaN is no progress).
    if (!(percent > achievement->percentComplete))
        return false;
    // Stored before announced: the platform must never hold progress the
    // player's database lost.
    if (!_setDBPercentComplete(identifier, percent)) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "Achievement %s: progress %f not stored\n",
                       identifier.c_str(), percent);
        return false;
    }
    // Memory changes only after the write succeeded, so a failed report leaves the old percent and
    // the same report can be tried again.
    achievement->percentComplete = percent;
    BroadcastManager::getInstancePtr()->messageTx(Message_AchievementUnlocked(identifier, percent));
    if (mNotificationCallback && showNotification) {
        AchievementNotificationParameters notification{
            TextManager::getString("ACHIEVEMENT_UNLOCKED_PREFIX") + " " + TextManager::getString(identifier),
            mNotificationDisplayTime};
        mNotificationCallback->invoke(&notification);
    }
    mCompletedAchievementsToPublishToFacebook.push_back(achievement);
    return true;
}

// A writer set in mProgressWriter replaces the database update entirely, and its result is taken
// as it is.
bool AchievementManager::_setDBPercentComplete(const std::string& identifier, float percent)
{
    if (mProgressWriter)
        return mProgressWriter(identifier, percent);
    if (!DatabaseManager::updateEntry(mDatabaseKey, mTableName, "PercentComplete = ?", "ID = ?",
                                      {static_cast<double>(percent), identifier}))
        return false;
    // A row gone since loading (or one whose ID was NULL) takes no update:
    // nothing was stored, so nothing may be announced.
    sqlite3* db = DatabaseManager::getDatabase(mDatabaseKey);
    // sqlite3_changes tells of the latest completed write on this connection, so no other
    // statement may come between the update and this call. SQLite counts matched rows even if the
    // value stays the same, so writing 0 over 0 still succeeds.
    return db != nullptr && sqlite3_changes(db) > 0;
}

// A failed write leaves that achievement's percent in memory as it was and the loop goes on, so
// memory and table agree for each entry even after a partial reset.
void AchievementManager::resetAchievementProgress()
{
    for (auto& entry : mAchievementsByID) {
        if (_setDBPercentComplete(entry.first, 0.0f))
            entry.second->percentComplete = 0.0f;
        else
            Logger::printf("Torvane", Logger::SEVERITY_ERROR, "Achievement %s: reset not stored\n",
                           entry.first.c_str());
    }
}

// Unlike a report, this may lower progress: 40 restored over 80 gives 40. Identifiers missing from
// the index are skipped and do not count as failures. One failed write makes the result false, but
// the remaining entries are still tried.
bool AchievementManager::restoreAchievementProgress(const std::map<std::string, float>& percents)
{
    bool stored = true;
    for (const auto& entry : percents) {
        auto found = mAchievementsByID.find(entry.first);
        if (found == mAchievementsByID.end())
            continue;
        if (_setDBPercentComplete(entry.first, entry.second)) {
            found->second->percentComplete = entry.second;
        } else {
            stored = false;
            Logger::printf("Torvane", Logger::SEVERITY_ERROR, "Achievement %s: restore not stored\n",
                           entry.first.c_str());
        }
    }
    return stored;
}

void AchievementManager::sendAchievementsToPlatform()
{
    for (const auto& entry : mAchievementsByID) {
        // Untouched achievements are left out, as there is no progress to tell.
        if (entry.second->percentComplete > 0.0f)
            BroadcastManager::getInstancePtr()->messageTx(
                Message_AchievementUnlocked(entry.first, entry.second->percentComplete));
    }
}

void AchievementManager::clearCompletedAchievementsToPublishToFacebook()
{
    mCompletedAchievementsToPublishToFacebook.clear();
}

} // namespace Torvane
