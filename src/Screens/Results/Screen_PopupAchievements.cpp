/*
 * Works out which achievements a result has earned from the level and collectible tables and
 * reports them. enter calls the three checks and adds up their counts to decide whether adverts
 * are held back. The two pack checks combine the stored rows with the result in memory, so they
 * rely on running before that result is stored. All three report through _reportAchievement, which
 * raises the caller's count.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Host/HostMessageIds.h"
#include "PlayerData/ProgressValue.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Message.h"
#include "Utilities/Utilities.h"

namespace Rururuvo {

// An achievement already earned does not change again, so it is not counted.
void Screen_Popup::_reportAchievement(const std::string& id, bool logged, int& count)
{
    if (!Torvane::AchievementManager::getInstancePtr()->reportAchievement(id, 100.0f, true))
        return;
    // Counted before the logged test, so an achievement without an analytics event still adds to
    // the total.
    ++count;
    if (!logged)
        return;
    Torvane::Message event(Torvane::MC_APPLICATION, MID_LogAnalyticsEvent);
    event.mProperties.setValueForKey("Event", Torvane::Property("AchievementEvent"));
    event.mProperties.setValueForKey("Achievement", Torvane::Property(id));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(event);
}

// Succeeds only when exactly one counted level is still unfinished and it is the current one. In a
// pack of 20 with 19 finished, names holds just the last level. If that level had been finished
// before, names would be empty and nothing would be reported.
int Screen_Popup::_checkLevelPackCompletionAchievement()
{
    if (mChallengeID >= 0)
        return 0;
    const std::string& pack = GameSettings::currentLevelPackName;
    // The pack's counted levels never finished; the result just won is not
    // booked yet, so its level is among them the first time.
    Torvane::DatabaseIterator levels("Name, TimesFinished", "LevelInfo", "PackName = ? AND IgnoreInStarCount = 0",
                                     "", Torvane::DatabaseValues{pack});
    std::vector<std::string> names;
    while (levels.next())
        if (ProgressValue::read(ProgressValue::PV_COUNT, levels, 1) == 0)
            names.push_back(levels.getStringAtIndex(0));
    if (names.size() != 1 || names[0] != GameSettings::currentLevelName)
        return 0;
    int count = 0;
    _reportAchievement("ACH_" + pack, true, count);
    return count;
}

int Screen_Popup::_check3StarPackAchievement()
{
    if (mChallengeID >= 0)
        return 0;
    const std::string& pack = GameSettings::currentLevelPackName;
    const std::string& level = GameSettings::currentLevelName;
    int count = 0;

    // The level just won counts with its new result, not its stored one.
    Torvane::DatabaseIterator levels("Name, Stars", "LevelInfo", "PackName = ?", "", Torvane::DatabaseValues{pack});
    // This query does not leave out levels with IgnoreInStarCount set, unlike the completion
    // check, so they need three stars too. rows includes the current level, others does not.
    int rows = 0;
    int others = 0;
    while (levels.next()) {
        ++rows;
        if (levels.getStringAtIndex(0) != level)
            others += GameSettings::countedStars(levels.getLongAtIndex(1));
    }
    // A pack of 4 levels needs 12 stars: with 9 from the others, a result of 3 reaches it and a
    // result of 2 does not.
    if (Torvane::Utilities::saturatingAdd(mStars, others) >= 3 * rows)
        _reportAchievement("ACH_THREESTAR_" + pack, true, count);

    int stars = GameSettings::getStarCount(RururuvoConstants::ST_POBBLE);
    Torvane::DatabaseIterator current("Stars, IgnoreInStarCount", "LevelInfo", "Name = ? AND PackName = ?", "",
                                      Torvane::DatabaseValues{level, pack});
    if (current.next()) {
        // Such a level has no part in the overall star count, so only the pack achievement above
        // can have been counted.
        if (current.getBoolAtIndex(1))
            return count;
        // Takes out the stored stars so that the new ones replace them. With 50 in total, 1 stored
        // and 3 just won, the sum compared is 50 - 1 + 3 = 52.
        stars -= GameSettings::countedStars(current.getLongAtIndex(0));
    }
    const int most = GameSettings::getMostStarCount(RururuvoConstants::ST_POBBLE);
    if (most <= Torvane::Utilities::saturatingAdd(mStars, stars))
        _reportAchievement("ACH_LITE_ALL_DUCKS", true, count);
    return count;
}

int Screen_Popup::_checkCollectibleFoundAchievements()
{
    if (mTolvekCollectible)
        return 0;
    const int all = Torvane::DatabaseManager::numResults("ID", "CollectibleInfo", "");
    const int found = GameSettings::sumProgress(ProgressValue::PV_FLAG, "Unlocked", "CollectibleInfo", "");
    int count = 0;
    // The numbers must match exactly, so 9 or 11 found reports nothing unless that is the whole
    // set. The tests form a chain, so at most one achievement is reported per call.
    if (found == 10)
        _reportAchievement("ACH_10_COLLECTIBLES", false, count);
    else if (found == 1)
        _reportAchievement("ACH_1_COLLECTIBLE", true, count);
    // A game without collectibles has none to find, let alone all.
    else if (found == all && all > 0)
        _reportAchievement("ACH_ALL_COLLECTIBLES", false, count);
    return count;
}

} // namespace Rururuvo
