/*
 * Answers questions about progress from the LevelInfo and LevelPackInfo tables and sends unlocks
 * to PlayerDatabaseWrites. The player's position comes from shared static fields such as
 * currentLevelPackName, currentLevelIndex and currentStoryline, so these must be set before a
 * call. Star counts and star maximums build their condition with the same helper and therefore
 * cover the same levels. Unlock flags and stars are read through ProgressValue instead of straight
 * from the column.
 */
#include "Game/GameSettings.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Utilities/Logger.h"
#include "Utilities/Utilities.h"

#include <algorithm>

using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::DatabaseValues;

namespace Rururuvo {

namespace {

// The level after the current one in its pack (bonus levels included), with
// the values a missing row stands for.
struct NextLevel {
    // Stays false when the pack has no row after the current one. The defaults below then make
    // playable() true, so code that needs a real level must test this as well.
    bool found = false;
    std::string name;
    int type = 0;
    bool unlocked = false;
    bool available = true;
    bool bonus = false;

    // Bonus levels and type 2 are never playable this way; type 1 is playable only while its row
    // is marked available.
    bool playable() const { return !bonus && type != 2 && !(type == 1 && !available); }
};

NextLevel findNextLevel(int& rows)
{
    NextLevel next;
    rows = 0;
    DatabaseIterator levels("Name, Type, Unlocked, Available, IsBonus", "LevelInfo", "PackName = ?", "ID ASC",
                            DatabaseValues{GameSettings::currentLevelPackName});
    while (levels.next()) {
        // Compares the row's zero-based position before counting it: with currentLevelIndex 2, the
        // row at position 3 matches. The loop carries on after the match because rows must end up
        // as the size of the whole pack.
        if (rows++ != GameSettings::currentLevelIndex + 1)
            continue;
        next.found = true;
        next.name = levels.getStringAtIndex(0);
        next.type = levels.getIntAtIndex(1);
        next.unlocked = ProgressValue::read(ProgressValue::PV_FLAG, levels, 2) != 0;
        next.available = levels.getBoolAtIndex(3);
        next.bonus = levels.getBoolAtIndex(4);
    }
    return next;
}

// "IgnoreInStarCount = 0", narrowed to the counted packs of the storyline when
// it has any; the pack names travel as bound values.
std::string countedLevelsCondition(int storyline, bool includeNegativeIds, DatabaseValues& values)
{
    DatabaseIterator packs("PackName, PackType", "LevelPackInfo",
                           includeNegativeIds ? "Storyline=?" : "Storyline=? AND ID >= 0", "",
                           DatabaseValues{storyline});
    std::string terms;
    while (packs.next()) {
        // Packs of type 1 are left out of the star count.
        if (packs.getIntAtIndex(1) == 1)
            continue;
        // Each placeholder is added together with its value, so their order and number stay in
        // step. Two counted packs give "PackName = ? OR PackName = ?" and two bound names.
        terms += terms.empty() ? "PackName = ?" : " OR PackName = ?";
        values.push_back(packs.getStringAtIndex(0));
    }
    // The parentheses are needed because AND binds tighter than OR in SQL; without them
    // IgnoreInStarCount would restrict the first pack only. With no counted pack, the condition
    // covers every storyline's levels.
    return terms.empty() ? "IgnoreInStarCount = 0" : "IgnoreInStarCount = 0 AND (" + terms + ")";
}

} // namespace

// Bonus levels are not counted, so with 10 normal levels the answer is true at index 9. This fits
// an order in which bonus levels follow the normal ones.
bool GameSettings::onLastLevelInPack()
{
    if (currentLevelPackName.empty())
        return false;
    const int levels =
        DatabaseManager::numResults("PackName", "LevelInfo", "PackName = ? AND IsBonus=0", DatabaseValues{currentLevelPackName});
    return currentLevelIndex == levels - 1;
}

bool GameSettings::nextLevelUnlockable()
{
    if (currentLevelIsBonus)
        return false;
    int rows = 0;
    const NextLevel next = findNextLevel(rows);
    // Rejects an index beyond the pack, which includes any index from 0 up in an empty pack. On
    // the last row the check passes and the NextLevel defaults decide.
    if (currentLevelIndex >= rows)
        return false;
    return next.unlocked || next.playable();
}

// An empty string means there is nothing to unlock: the current level is a bonus level, no row
// follows, or the next level is not playable. A level that is already unlocked is still named.
std::string GameSettings::nextLevelToUnlock()
{
    if (currentLevelIsBonus)
        return "";
    int rows = 0;
    const NextLevel next = findNextLevel(rows);
    return next.found && next.playable() ? next.name : "";
}

// True means an unlock was stored, not that the level was locked before.
bool GameSettings::unlockNextLevel()
{
    const std::string next = nextLevelToUnlock();
    if (next.empty())
        return false;
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LEVEL_UNLOCK, {currentLevelPackName, next});
    return true;
}

int GameSettings::getStarCount()
{
    return getStarCount(static_cast<RururuvoConstants::StorylineType>(currentStoryline));
}

int GameSettings::getStarCount(RururuvoConstants::StorylineType storyline)
{
    DatabaseValues values;
    const std::string where = countedLevelsCondition(storyline, true, values);
    return sumLevelStars(where, values);
}

int GameSettings::countedStars(int64_t stored)
{
    return static_cast<int>(ProgressValue::counted(ProgressValue::PV_STARS, stored));
}

int GameSettings::sumLevelStars(const std::string& where, const DatabaseValues& values)
{
    return sumProgress(ProgressValue::PV_STARS, "Stars", "LevelInfo", where, values);
}

// The column, table and condition become part of the query text, while values are bound to its
// placeholders. The sum saturates instead of wrapping around.
int GameSettings::sumProgress(ProgressValue::Kind kind, const std::string& column, const std::string& table,
                              const std::string& where, const DatabaseValues& values)
{
    // Row by row through the one reading of progress, so that a total always
    // agrees with the rows it sums.
    DatabaseIterator rows(column, table, where, "", values);
    int total = 0;
    while (rows.next())
        total = Torvane::Utilities::saturatingAdd(total, static_cast<int>(ProgressValue::read(kind, rows, 0)));
    return total;
}

// includeNegativeIds filters the packs by their ID, not the levels inside them.
int GameSettings::getTotalLevelCount(RururuvoConstants::StorylineType storyline, bool includeNegativeIds)
{
    DatabaseValues values;
    const std::string where = countedLevelsCondition(storyline, includeNegativeIds, values);
    return DatabaseManager::numResults("ID", "LevelInfo", where, values);
}

// A level is worth three stars, or one in the mystery storyline: 20 levels give 60 or 20.
int GameSettings::getTotalStarCount(RururuvoConstants::StorylineType storyline)
{
    const int levels = getTotalLevelCount(storyline, true);
    return storyline == RururuvoConstants::ST_MYSTERY ? levels : 3 * levels;
}

int GameSettings::getMostStarCount(RururuvoConstants::StorylineType storyline)
{
    const int total = getTotalStarCount(storyline);
    if (storyline == RururuvoConstants::ST_MYSTERY)
        return total;
    // Only a mystery pack that belongs to this storyline's counted packs
    // inflated the total; one that lives elsewhere takes nothing away.
    const DatabaseValues pack{std::string("LP_MYSTERY"), static_cast<int>(storyline)};
    if (DatabaseManager::numResults("ID", "LevelPackInfo", "PackName = ? AND Storyline = ? AND PackType <> 1", pack) == 0)
        return total;
    const int mysteryLevels = DatabaseManager::numResults("ID", "LevelInfo", "PackName = ? AND IgnoreInStarCount = 0",
                                                          DatabaseValues{std::string("LP_MYSTERY")});
    // Mystery levels were counted at three stars but yield one, so two are taken off for each.
    // With 20 levels, 4 of them mystery, 60 - 8 = 52, which equals 16 * 3 + 4.
    return total - 2 * mysteryLevels;
}

// Only looks and stores nothing. Packs that are still too expensive are passed over, so the first
// affordable locked one in ID order wins. packId receives its database ID and is left untouched on
// false. extraStars adds stars not yet stored: 40 stored and 3 extra meet a requirement of 43.
bool GameSettings::canUnlockNextLevelPack(int& packId, int extraStars)
{
    const int stars = Torvane::Utilities::saturatingAdd(getStarCount(), extraStars);
    DatabaseIterator packs("StarsRequired, PackName, Unlocked, ID", "LevelPackInfo",
                           "PackType = 0 AND Storyline = ? AND ID >= 0", "ID ASC", DatabaseValues{currentStoryline});
    while (packs.next()) {
        if (ProgressValue::read(ProgressValue::PV_FLAG, packs, 2) == 0 && packs.getIntAtIndex(0) <= stars) {
            packId = packs.getIntAtIndex(3);
            return true;
        }
    }
    return false;
}

// Unlocks every pack within reach, not just one, so packIndex ends as the position of the last one
// unlocked. It is a position in the list, unlike the ID from canUnlockNextLevelPack, and types 0
// and 3 both qualify here.
bool GameSettings::unlockNextLevelPack(int& packIndex)
{
    const int stars = getStarCount();
    bool unlocked = false;
    int position = 0;
    DatabaseIterator packs("StarsRequired, PackName, Unlocked, PackType", "LevelPackInfo",
                           "ID >= 0  AND Storyline = ?", "ID ASC", DatabaseValues{currentStoryline});
    while (packs.next()) {
        const std::string name = packs.getStringAtIndex(1);
        const int type = packs.getIntAtIndex(3);
        if (ProgressValue::read(ProgressValue::PV_FLAG, packs, 2) != 0 || (type != 0 && type != 3)) {
            ++position;
            continue;
        }
        // A locked pack without levels takes no position. With rows unlocked, empty, affordable,
        // the third pack gets index 1.
        if (!packContainsLevels(name)) {
            Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG,
                                    "Trying to unlock a pack without any levels!\n");
            continue;
        }
        if (packs.getIntAtIndex(0) <= stars) {
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_PACK_UNLOCK, DatabaseValues{name, currentStoryline});
            packIndex = position;
            unlocked = true;
        }
        ++position;
    }
    return unlocked;
}

bool GameSettings::packContainsLevels(const std::string& packName)
{
    return DatabaseManager::numResults("ID", "LevelInfo", "PackName=?", DatabaseValues{packName}) > 0;
}

// Returns time bonus, star score, drop score and their sum, in that order. A time of 50 against a
// par of 60 with 3 stars and 5 drops gives 100, 300, 50 and 450; being slower than par gives a
// bonus of 0, not a penalty.
std::vector<int> GameSettings::calculateScores(int playTime, int parTime, int stars, int drops)
{
    const int timeBonus = parTime - playTime < 0 ? 0 : (parTime - playTime) * 10;
    const int starScore = stars * 100;
    const int dropScore = drops * 10;
    return {timeBonus, starScore, dropScore, timeBonus + starScore + dropScore};
}

} // namespace Rururuvo
