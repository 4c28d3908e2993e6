/*
 * Answers questions about levels from the database: which challenge a level has, how that
 * challenge is described, which reward levels are open and what short label a level carries.
 * getChallengeForLevel sets currentLevelIsMyst as a side effect, and both description methods read
 * it to choose between mystery and Tolvek texts, so the flag must match the challenge asked about.
 * getNextLevelPath instead walks the list in memory and moves currentLevelIndex.
 */
#include "Game/GameSettings.h"

#include "Database/DatabaseIterator.h"
#include "Text/TextManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/StringHelper.h"

using Torvane::DatabaseIterator;
using Torvane::DatabaseValues;
using Torvane::TextManager;

namespace Rururuvo {

namespace {

// Removes spaces only, and only at the end, so that a translated abbreviation sits directly
// against the number or separator that follows it.
std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

// Returns the challenge ID, or -1 when there is none. A Tolvek challenge is looked for first and
// hides a mystery one on the same level. In the mystery storyline it returns before writing either
// flag, so callers must initialise them.
int GameSettings::getChallengeForLevel(const std::string& levelFile, bool& available, bool& shown)
{
    if (currentStoryline == RururuvoConstants::ST_MYSTERY)
        return -1;
    DatabaseIterator setting("Value", "Settings", "Name='PresentUnavailableChallenges'");
    const bool present = setting.next() && setting.getBoolAtIndex(0);
    available = false;
    shown = false;

    DatabaseIterator tolvek("Available,ID", "TolvekChallengeInfo", "LevelName=?", "", DatabaseValues{levelFile});
    if (tolvek.next()) {
        available = tolvek.getBoolAtIndex(0);
        // An unavailable challenge is still shown when the PresentUnavailableChallenges setting is
        // on; a missing setting counts as off.
        shown = present || available;
        currentLevelIsMyst = false;
        return tolvek.getIntAtIndex(1);
    }
    DatabaseIterator mystery("ID", "MysteryChallengeInfo", "LevelName=?", "", DatabaseValues{levelFile});
    if (mystery.next()) {
        available = true;
        shown = true;
        currentLevelIsMyst = true;
        return mystery.getIntAtIndex(0);
    }
    return -1;
}

std::string GameSettings::getChallengeDescription(int challengeId, bool& available)
{
    available = true;
    // The flag, not the ID, selects the table, because an ID alone does not say which kind of
    // challenge it belongs to.
    if (currentLevelIsMyst) {
        DatabaseIterator mystery("Desc", "MysteryChallengeInfo", "ID=?", "", DatabaseValues{challengeId});
        return mystery.next() ? TextManager::getString(mystery.getStringAtIndex(0)) : "ERR";
    }
    DatabaseIterator tolvek("Desc,Available", "TolvekChallengeInfo", "ID=?", "", DatabaseValues{challengeId});
    if (!tolvek.next())
        return "ERR";
    available = tolvek.getBoolAtIndex(1);
    return TextManager::getString(tolvek.getStringAtIndex(0));
}

std::string GameSettings::getChallengeResultsDescription(int challengeId, bool& available,
                                                         Torvane::PropertyList& values)
{
    available = true;
    if (!currentLevelIsMyst)
        return getChallengeDescription(challengeId, available);
    return Torvane::StringHelper::formatString(TextManager::getString("MYSTERY_PREVIEW_LEVEL_RESULTS"), values);
}

std::vector<std::string> GameSettings::getLevelList()
{
    std::vector<std::string> open;
    // The '%s' format turns the dates into Unix seconds, the form the date checks below take.
    DatabaseIterator levels("Filename,strftime('%s', StartDate), strftime('%s', EndDate)", "LevelInfo",
                            "PackName = 'LP_BURSTLY_REWARD'");
    while (levels.next()) {
        const long start = static_cast<long>(levels.getLongAtIndex(1));
        const long end = static_cast<long>(levels.getLongAtIndex(2));
        // A level is open once its start has passed and until its end has.
        if (Torvane::DateTime::hasDatePassedUnixTime(start) && !Torvane::DateTime::hasDatePassedUnixTime(end))
            open.push_back(levels.getStringAtIndex(0));
    }
    return open;
}

void GameSettings::getNextLevelPath(std::string& levelFile)
{
    // Nothing to step through: the index stays and no name is read.
    if (mLevelList.empty()) {
        levelFile.clear();
        return;
    }
    const int last = static_cast<int>(mLevelList.size()) - 1;
    // With three levels, index -1 moves to 0 and 1 moves to 2, while 2 or an index outside the
    // list restarts at the first.
    if (currentLevelIndex >= -1 && currentLevelIndex < last) {
        ++currentLevelIndex;
        levelFile = mLevelList[static_cast<size_t>(currentLevelIndex)];
    } else {
        levelFile = mLevelList.front();
        currentLevelIndex = 0;
    }
}

// Builds labels such as 1-5 for pack index 0 and level index 4. A bonus label puts the bonus
// abbreviation in place of the pack number, and the Tolvek prefix then moves to the level number.
// An index of -1 gives an empty string.
std::string GameSettings::levelShorthand(int packIndex, int levelIndex, int storyline, bool isBonus,
                                         bool withLevelWord)
{
    if (packIndex == -1 || levelIndex == -1)
        return "";
    const std::string separator =
        TextManager::mCurrentLanguage == Torvane::LANGUAGE_JAPANESE ? "\xEF\xBD\x9E" : "-";
    const std::string prefix = storyline == RururuvoConstants::ST_TOLVEK
                                   ? withoutTrailingBlanks(TextManager::getString("TOLVEK_LEVEL_ABR"))
                                   : "";
    std::string head;
    std::string tail;
    if (isBonus) {
        head = withoutTrailingBlanks(TextManager::getString("BONUS_LEVEL_ABR"));
        tail = prefix + std::to_string(levelIndex + 1);
    } else {
        head = prefix + std::to_string(packIndex + 1);
        tail = std::to_string(levelIndex + 1);
    }
    if (withLevelWord)
        head = TextManager::getString("LEVEL") + " " + head;
    return head + separator + tail;
}

// Works out both indexes from the filename and passes them to the other overload; a missing level
// or pack row gives ERR.
std::string GameSettings::levelShorthand(const std::string& levelFile, bool withLevelWord)
{
    DatabaseIterator level("PackName", "LevelInfo", "Filename=?", "", DatabaseValues{levelFile});
    if (!level.next())
        return "ERR";
    const std::string packName = level.getStringAtIndex(0);
    DatabaseIterator pack("Storyline,ID", "LevelPackInfo", "PackName=?", "", DatabaseValues{packName});
    if (!pack.next())
        return "ERR";
    const int storyline = pack.getIntAtIndex(0);
    // Here a negative pack ID marks a bonus pack. Such a pack is absent from the list below, so
    // packIndex ends at the list's length, which does no harm because the bonus label leaves it
    // out.
    const bool bonus = pack.getIntAtIndex(1) < 0;

    int packIndex = 0;
    DatabaseIterator packs("PackName", "LevelPackInfo", "Storyline=? AND PackType!=1 AND ID>=0", "ID ASC",
                           DatabaseValues{storyline});
    // The loop stops at the match, so the index equals the number of packs before it.
    while (packs.next() && packs.getStringAtIndex(0) != packName)
        ++packIndex;

    int levelIndex = 0;
    DatabaseIterator levels("Filename", "LevelInfo", "PackName=?", "ID ASC", DatabaseValues{packName});
    while (levels.next() && levels.getStringAtIndex(0) != levelFile)
        ++levelIndex;

    return levelShorthand(packIndex, levelIndex, storyline, bonus, withLevelWord);
}

} // namespace Rururuvo
