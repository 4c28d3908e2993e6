/*
 * Looks up a level in the database, records it as the current level and switches screens to play
 * it; the pack, next-level and reward routes reach play through goPlayLevel. That method fills the
 * current level fields through packAndLevelInfoFromLevelFilename, gathers the level's properties,
 * then replaces the screens with the level or an opening cinematic. Pack and level indexes are
 * zero-based positions in ID order, with -1 for what is kept out of the numbering. goNextLevel and
 * levelStarted read those fields, so a level has to be chosen first. Pops and pushes come before a
 * commit behind the standard fade, except in goMainMenu, which makes none.
 */
#include "Game/GameSettings.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Color.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Utilities/Random.h"

using Torvane::DatabaseIterator;
using Torvane::DatabaseValues;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::ScreenManager;

namespace Rururuvo {

namespace {

const int kLogAnalyticsEventMessage = 11;
const int kAnnounceLevelStartedMessage = 98;
const unsigned int kFadeTransition = 1;

// Packs matched here lose their indexes in goPlayLevel, so a new unnumbered pack has to be added
// to this list. The match is exact and case-sensitive. LP_MYSTERY is not in it and is handled
// through its storyline instead.
bool isSecretPack(const std::string& packName)
{
    return packName == "LP_SECRET" || packName == "LP_SECRET_TOLVEK" || packName == "LP_SECRET_MYSTERY" ||
           packName == "LP_BURSTLY_REWARD";
}

// Call it after the pops and pushes it is to commit. The fade's properties are built afresh, so
// the loading text is looked up anew for each commit.
void commitBehindStandardFade()
{
    PropertyList fade;
    GameSettings::setStandardFadeProperties(fade);
    ScreenManager::commitScreenChanges(kFadeTransition, RururuvoConstants::DEFAULT_TRANSITION_FADE_LENGTH, fade);
}

// goPlayLevel sends this only after its lookup has succeeded, so an unknown filename is not
// reported.
void sendLevelEvent(const std::string& levelFile)
{
    Torvane::Message message(Torvane::MC_APPLICATION, kLogAnalyticsEventMessage);
    message.mProperties.setValueForKey("Event", Property("LevelEvent"));
    message.mProperties.setValueForKey("Level", Property(levelFile));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

} // namespace

// Tries the storylines in the order given and returns at the first whose lookups succeed, so the
// order sets the preference when a file appears in several. On false no output has been written,
// which lets goPlayLevel pass the current level fields directly without losing their old values.
bool GameSettings::packAndLevelInfoFromLevelFilename(const std::string& levelFile, std::string& packName,
                                                     int& packIndex, std::string& packFacebookName,
                                                     std::string& levelName, int& levelIndex, int& storyline,
                                                     bool& isBonus, bool& isSecret, std::vector<int> storylines)
{
    // The -1 stands for no storyline filter. The list is taken by value, so this addition does not
    // reach the caller.
    if (storylines.empty())
        storylines.push_back(-1);
    for (int searched : storylines) {
        std::string foundPack;
        if (searched == -1) {
            DatabaseIterator pack("LevelInfo.PackName AS PackName", "LevelInfo, LevelPackInfo",
                                  "LevelInfo.Filename=?", "", DatabaseValues{levelFile});
            if (!pack.next())
                continue;
            foundPack = pack.getStringAtIndex(0);
        } else {
            DatabaseIterator pack("LevelInfo.PackName AS PackName", "LevelInfo, LevelPackInfo",
                                  "LevelInfo.PackName=LevelPackInfo.PackName AND LevelPackInfo.Storyline=? AND "
                                  "LevelInfo.Filename=?",
                                  "", DatabaseValues{searched, levelFile});
            if (!pack.next())
                continue;
            foundPack = pack.getStringAtIndex(0);
        }

        // The storyline is read from the pack's own row, so a search with -1 still reports the
        // pack's actual storyline.
        DatabaseIterator packRow("Storyline,ID,FB_AlbumName", "LevelPackInfo", "PackName=?", "",
                                 DatabaseValues{foundPack});
        if (!packRow.next())
            continue;
        const int foundStoryline = packRow.getIntAtIndex(0);
        const std::string facebookName = packRow.getStringAtIndex(2);

        // Counts the packs ahead of this one in its storyline: with IDs 1, 4 and 7, the pack with
        // ID 7 gets index 2. A pack of type 1 or with a negative ID is not in the result, so its
        // index stays -1.
        int foundPackIndex = -1;
        int position = 0;
        DatabaseIterator packs("PackName", "LevelPackInfo", "Storyline=? AND PackType!=1 AND ID>=0", "ID ASC",
                               DatabaseValues{foundStoryline});
        while (packs.next()) {
            if (packs.getStringAtIndex(0) == foundPack) {
                foundPackIndex = position;
                break;
            }
            ++position;
        }

        // The index is a position among the pack's rows, not an ID, so gaps between IDs leave no
        // gaps in the numbering.
        int foundLevelIndex = 0;
        DatabaseIterator levels("Filename,Name,IsBonus", "LevelInfo", "PackName=?", "ID ASC",
                                DatabaseValues{foundPack});
        while (levels.next()) {
            if (levels.getStringAtIndex(0) == levelFile) {
                // These outputs are written early, but from here the method can only go on to
                // return true, so outputs still stay untouched on failure.
                levelName = levels.getStringAtIndex(1);
                isBonus = levels.getBoolAtIndex(2);
                break;
            }
            ++foundLevelIndex;
        }

        packName = foundPack;
        isSecret = isSecretPack(foundPack);
        storyline = foundStoryline;
        packFacebookName = facebookName;
        packIndex = foundPackIndex;
        levelIndex = foundLevelIndex;
        return true;
    }
    return false;
}

// A negative challengeID means ordinary play. If the file is unknown, this logs an error and
// returns with the screens and level fields as they were, apart from the mystery flag cleared on
// entry.
void GameSettings::goPlayLevel(const std::string& levelFile, int challengeID, std::vector<int> storylines)
{
    // Cleared first because only the challenge lookups below set it again. A flag left from the
    // previous level would make getChallengeDescription search the wrong table.
    currentLevelIsMyst = false;
    // The found storyline goes into a local, so currentStoryline changes only after the lookup
    // succeeds.
    int storyline = currentStoryline;
    if (!packAndLevelInfoFromLevelFilename(levelFile, currentLevelPackName, currentLevelPackIndex,
                                           currentLevelPackFacebookName, currentLevelName, currentLevelIndex,
                                           storyline, currentLevelIsBonus, currentLevelIsSecret, storylines)) {
        Torvane::Logger::printf("ZVT", Torvane::Logger::SEVERITY_ERROR,
                                "Level file not found when trying to play: filename %s\n", levelFile.c_str());
        return;
    }
    currentStoryline = storyline;
    currentLevelChallengeID = challengeID;
    // With both indexes at -1, levelShorthand gives an empty label for them, the opening test
    // below fails, and levelStarted announces level 0.
    if (currentLevelIsSecret) {
        currentLevelPackIndex = -1;
        currentLevelIndex = -1;
    }
    // This has to come before the challenge lookup and the cinematic choice, since both read
    // currentStoryline.
    if (currentLevelPackName == "LP_MYSTERY")
        currentStoryline = RururuvoConstants::ST_MYSTERY;

    sendLevelEvent(levelFile);

    PropertyList properties;
    properties.setValueForKey("Level", Property(levelFile + ".png"));
    properties.setValueForKey("CameraSize", Property(Torvane::Vector2(64.0f, 96.0f)));
    properties.setValueForKey("CameraPos", Property(Torvane::Vector2(0.0f, 0.0f)));

    if (challengeID < 0) {
        // Both flags need starting values because getChallengeForLevel returns without writing
        // them in the mystery storyline.
        bool available = false;
        bool shown = false;
        // This call also sets currentLevelIsMyst, which decides the property key below, so it has
        // to run first.
        const int challenge = getChallengeForLevel(levelFile, available, shown);
        if (shown)
            properties.setValueForKey(currentLevelIsMyst ? "ChallengeMsytAvailable" : "ChallengeAvailable",
                                      Property(challenge));
    } else {
        // The mystery table is searched by level file, not by challenge ID, and a match there wins
        // over a Tolvek challenge with that ID.
        DatabaseIterator mystery("ID", "MysteryChallengeInfo", "LevelName=?", "", DatabaseValues{levelFile});
        if (mystery.next()) {
            currentLevelIsMyst = true;
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LEVEL_UNLOCK, {currentLevelPackName, currentLevelName});
        } else {
            DatabaseIterator tolvek("LevelRequirements", "TolvekChallengeInfo", "ID=?", "",
                                    DatabaseValues{challengeID});
            if (tolvek.next())
                properties.setValueForKey("LevelRequirements", Property(tolvek.getStringAtIndex(0)));
        }
    }

    ScreenManager::popAllScreens();
    // Only the first level of a storyline's first pack opens with a cinematic, and not in the lost
    // levels or during a challenge. Whether it was seen before is not checked, so replaying that
    // level shows it again.
    const bool opening = currentLevelPackIndex == 0 && currentStoryline != RururuvoConstants::ST_LOST_LEVELS &&
                         currentLevelChallengeID < 0 && currentLevelIndex == 0;
    if (opening) {
        if (currentStoryline == RururuvoConstants::ST_MYSTERY) {
            properties.setValueForKey("CurtainOnly", Property(1));
            properties.setValueForKey("IsMystery", Property(1));
            properties.setValueForKey("PackIndex", Property(currentLevelPackIndex));
            // The opening test guarantees a pack index of 0, so this comes to the mystery offset
            // plus 1.
            playCinematic(properties, RururuvoConstants::MYSTERY_CINEMATIC_INDEX_OFFSET + currentLevelPackIndex + 1,
                          ST_WaterTest);
        } else if (currentStoryline == RururuvoConstants::ST_TOLVEK) {
            playCinematic(properties, RururuvoConstants::TOLVEK_CINEMATIC_INDEX_OFFSET + 1, ST_WaterTest);
        } else {
            playCinematic(properties, 1, ST_WaterTest);
        }
    } else {
        ScreenManager::pushScreen(ST_WaterTest, properties);
    }
    // Serves both branches, since playCinematic only pushes its screen.
    commitBehindStandardFade();
}

// Adds the cinematic's entries to the caller's properties, so the level's own entries go to the
// puppet show screen with them. Index 1 gives /PuppetShows/intro_pack_1_lite.ps and soundtrack
// 1001. The caller has to commit the screen change.
void GameSettings::playCinematic(PropertyList& properties, int cinematicIndex, ScreenTypes failsafe)
{
    properties.setValueForKey("PuppetShowFile",
                              Property("/PuppetShows/intro_pack_" + std::to_string(cinematicIndex) + "_lite.ps"));
    properties.setValueForKey("SoundtrackID", Property(cinematicIndex + 1000));
    // Only index 1 and the first Tolvek index have a title; for others the null leaves both title
    // properties unset.
    const char* title = cinematicIndex == 1 ? "LP_ONE"
                        : cinematicIndex == RururuvoConstants::TOLVEK_CINEMATIC_INDEX_OFFSET + 1 ? "LP_TOLVEK_ONE"
                                                                                                 : nullptr;
    if (title) {
        properties.setValueForKey("TitleText", Property(Torvane::TextManager::getString(title)));
        properties.setValueForKey("TitleDuration", Property(2.5f));
    }
    properties.setValueForKey("NextScreen", Property(static_cast<int>(ST_WaterTest)));
    properties.setValueForKey("NextScreenFailsafe", Property(static_cast<int>(failsafe)));
    ScreenManager::pushScreen(ST_PuppetShow, properties);
}

// A pack not played before goes straight to its first level; otherwise level select is pushed.
// goToLevelSelect tells the caller which route was taken, and a packIndex of -1 skips the
// first-play check.
void GameSettings::goPlayPack(const std::string& packName, int packIndex, bool& goToLevelSelect)
{
    currentLevelPackName = packName;
    currentLevelPackIndex = packIndex;
    lastStoryline = currentStoryline;
    goToLevelSelect = true;
    if (packIndex != -1) {
        DatabaseIterator pack("HasPlayed", "LevelPackInfo", "PackName=?", "", DatabaseValues{packName});
        if (pack.next() && ProgressValue::read(ProgressValue::PV_FLAG, pack, 0) == 0) {
            // Stored before the level search, so a pack without levels is marked too and then
            // falls through to level select.
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_PACK_PLAYED, DatabaseValues{packName});
            DatabaseIterator first("Filename", "LevelInfo", "PackName=?", "ID ASC", DatabaseValues{packName});
            if (first.next()) {
                // Searching only the current storyline keeps a file shared between storylines from
                // resolving to another one.
                goPlayLevel(first.getStringAtIndex(0), -1, std::vector<int>{currentStoryline});
                goToLevelSelect = false;
                return;
            }
        }
    }
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(ST_LevelSelect);
    commitBehindStandardFade();
}

// Returns false with the screens left alone when the pack has no further level or the next one is
// closed, so the caller must then pick another destination.
bool GameSettings::goNextLevel()
{
    DatabaseIterator levels("Filename, Type, Available, Unlocked", "LevelInfo", "PackName = ? AND IsBonus=0", "ID ASC",
                            DatabaseValues{currentLevelPackName});
    int position = 0;
    while (levels.next()) {
        // The comparison uses the position before the increment: from index 2, the rows at 0, 1
        // and 2 are skipped and the row at 3 is taken.
        if (position++ != currentLevelIndex + 1)
            continue;
        const int type = levels.getIntAtIndex(1);
        // Type 1 levels depend on Available and type 2 levels on Unlocked; other types need no
        // check. A closed level ends the search instead of being passed over.
        if ((type == 1 && !levels.getBoolAtIndex(2)) ||
            (type == 2 && ProgressValue::read(ProgressValue::PV_FLAG, levels, 3) == 0))
            return false;
        goPlayLevel(levels.getStringAtIndex(0), -1, std::vector<int>{currentStoryline});
        return true;
    }
    return false;
}

// Picks at random among the reward levels whose dates are open now. The empty storyline list lets
// the lookup match any storyline.
void GameSettings::goPlayRewardLevel()
{
    const std::vector<std::string> levels = getLevelList();
    // Without this return, an empty list would be indexed below.
    if (levels.empty())
        return;
    goPlayLevel(levels[static_cast<size_t>(Torvane::Random::index(static_cast<int>(levels.size())))], -1,
                std::vector<int>());
}

// Pops and pushes without a commit, so the transition is not chosen here. FirstLoad is left out,
// not set to 0, on later visits.
void GameSettings::goMainMenu(bool firstLoad)
{
    ScreenManager::popAllScreens();
    PropertyList properties;
    if (firstLoad)
        properties.setValueForKey("FirstLoad", Property(1));
    ScreenManager::pushScreen(ST_MainMenu, properties);
}

void GameSettings::setStandardFadeProperties(PropertyList& properties)
{
    using Torvane::Transition;
    properties.setValueForKey(Transition::tk_pauseLength,
                              Property(RururuvoConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH));
    properties.setValueForKey(Transition::tk_fontName, Property("outlined"));
    properties.setValueForKey(Transition::tk_fontColor, Property(Torvane::Color(34, 124, 158, 255)));
    properties.setValueForKey(Transition::tk_fontText, Property(Torvane::TextManager::getString("LOADING")));
    properties.setValueForKey(Transition::tk_fontPos, Property(Torvane::Vector2(0.5f, 0.8f)));
    properties.setValueForKey(Transition::tk_fontScale, Property(0.5f));
}

// The announced number is one-based, so index 0 goes out as 1. The pack is identified by its
// FB_AlbumName value, not by its index.
void GameSettings::levelStarted()
{
    Torvane::Message message(Torvane::MC_APPLICATION, kAnnounceLevelStartedMessage);
    message.mProperties.setValueForKey("LevelID", Property(currentLevelIndex + 1));
    message.mProperties.setValueForKey("LevelPackID", Property(currentLevelPackFacebookName));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

void GameSettings::loadSettings() {}

} // namespace Rururuvo
