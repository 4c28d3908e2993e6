#pragma once

#include "Database/DatabaseValue.h"
#include "Game/RururuvoConstants.h"
#include "Math/Vector2.h"
#include "PlayerData/ProgressValue.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/Language.h"
#include "Utilities/PropertyList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Torvane {
class Widget_Label;
class Widget_PushButton;
} // namespace Torvane

namespace Rururuvo {

// The game's process-wide state and the rules that read and write the player
// database. Never instantiated; the screens, the world and the host share the
// members directly on the main thread.
class GameSettings {
public:
    GameSettings() = delete;

    // Position of play.
    static int currentStoryline;
    static int lastStoryline;
    static std::string currentLevelPackName;
    static int currentLevelPackIndex;
    static std::string currentLevelPackFacebookName;
    static std::string selectedLevelPackName;
    static std::string currentLevelName;
    static int currentLevelIndex;
    static std::vector<std::string> mLevelList;
    static int currentLevelChallengeID;
    static int lastChallengeAttempt;
    static bool currentLevelIsBonus;
    static bool currentLevelIsSecret;
    static bool currentLevelIsMyst;

    // Modes read from the player database.
    static std::string promotionSuffix;
    static std::string themeSuffix;
    static std::string duckSuffix;
    static bool greyscaleMode;

    // Paths and language.
    static std::string ContentBasePath;
    static std::string UserStoreBasePath;
    // The player database's file in the user folder.
    static constexpr const char* kPlayerDatabaseFile = "tillow-Lite.db";
    static std::string playerDatabasePath();
    // The host waits for the player database, which another program holds
    // locked: the boot goes no further until it is open.
    static bool playerDatabaseAwaited;
    static Torvane::Language systemLanguage;
    static constexpr int mLanguageCount = 11;
    static const Torvane::Language mLanguageList[mLanguageCount];

    // Audio, display and frame rate.
    static bool musicOn;
    // Cleared while the screens must not be covered by in-game notices.
    static bool mAllowNotifications;
    static bool soundOn;
    static bool AllowDeviceRotation;
    static int CurrentDeviceOrientation;
    // 1 full-rate drawing, 0 the reduced rate.
    static int TargetFramerate;

    // Age, store and feature switches.
    static int currentAge;
    // An age the player answered in this run that the player database did
    // not take (below 1: none): it holds for the run in place of the stored one.
    static int heldAge;
    static int mAgeGroup;
    static bool aboveMinAge;
    static int currentSKU;
    static constexpr int NumFeatures = 5;
    static bool enabledFeatures[NumFeatures];
    static int menuEntriesUntilPopup;

    // Cross-sell bookkeeping: 0 main menu, 1 level results, 2 pause menu.
    static int ADShownTimes[3];
    static int currentADStoryLine;
    static int currentADFlavor;
    static std::string currentADScreen;

    // Decides and queues the cross-sell notice of the main menu (3), the
    // results pop-up (7) or the pause menu (5) from its ADSettings row; true
    // when it was shown. Every screen but the main menu also asks the host
    // for fresh settings once the stored interval has passed.
    static bool showIAPADAndUpdateServer(ScreenTypes screen);
    static void hideIAPADBanners();

    // Developer switches.
    static int duckLockMode;
    static bool marketingMode;
    static std::string jumpLevel;
    // The wish level was started from the main menu in this run.
    static bool mBirthdayLevelPlayed;

    // Every member back to its start value (tests only).
    static void resetState();

    // Settings rows. Names and values are bound, never pasted into SQL.
    static bool doesSettingsRecordExist(std::string name);
    // The row always starts as "0"; the value is not used.
    static bool insertSettingsRecord(std::string name, std::string value);
    static void updateSettingsDatabaseEntry(std::string name, std::string value);
    // The value as a whole 64-bit number. -1 without a row or when the value
    // is not wholly a number (ProgressValue::wholeNumber): every caller mends
    // such damage as it mends a missing row.
    static int64_t getSettingsDatabaseIntValue(std::string name);
    // The same, or nothing when the file could not be read (none open, a
    // failed read): what is counted from a default would stand in for what
    // the file holds, so a caller that writes back what it counts asks this.
    static std::optional<int64_t> readSettingsDatabaseIntValue(std::string name);

    static bool getCloudSyncSetting();
    static void setCloudSyncSetting(bool on);
    static bool hasPromptedForCloudSync();
    static void setPromptedForCloudSync(bool prompted);
    // -1 without a row.
    static int getAllowFacebookPublishing();
    static void setAllowFacebookPublishing(int value);
    static bool getFacebookLoggedIn();
    static int getConsecutiveDaysPlayed();
    // Counts play days in a rolling 30-day window.
    static void incrementNumDaysPlayed();
    // The stored identifier's first eight hex digits, limited to 31 bits; 0
    // while none is stored.
    static int getGUID();

    // Language.
    static bool languageIsSupported(Torvane::Language& language);
    static void nextLanguage();
    // The player's choice: spoken through useLanguage and stored as the
    // preferred language.
    static void setCurrentLanguage(Torvane::Language language);
    // The one switch of the language spoken: from now on, its texts reloaded
    // (message 76) and its fonts loaded, without storing it as the player's
    // choice. Nothing when it is spoken already. Whatever changes the
    // language goes through here, so that texts and fonts never disagree.
    static void useLanguage(Torvane::Language language);

    // Advertising age group; a computed group is cached in mAgeGroup.
    static int getAgeGroup();

    // One-based position of the last finished level of the pack, 0 for none.
    static int getFurthestLevelIndexInPack(std::string packName);
    // "<pack>_<level>" of the highest played pack with a finished level, "0_0" for none.
    static std::string getFurthestLevelInStoryline(RururuvoConstants::StorylineType storyline);

    // Presentation.
    static void reloadGameFonts();
    // The current language's fonts, loaded only when others or none are; for
    // what is drawn before the boot loads them (the host's alerts).
    static void loadGameFonts();
    static void loadFluidTextures();
    static std::string appendTheme(std::string name);
    static std::string appendDuckSuffix(std::string name);
    static void setMusicOn(bool on);
    static void setSFXOn(bool on);

    // Copies of template widgets for lists built at run time. The copies
    // belong to the caller until added to a widget manager; null when a
    // required text or texture is empty.
    static Torvane::Widget_Label* copyAndFormatLabel(Torvane::Widget_Label* templateLabel, int newId, int index,
                                                     const Torvane::Vector2& offset, const std::string& text,
                                                     const std::string& backgroundTexture, bool requireText,
                                                     bool requireTexture, bool localise);
    static Torvane::Widget_PushButton* copyAndFormatButton(Torvane::Widget_PushButton* templateButton, int newId,
                                                           int index, const Torvane::Vector2& offset,
                                                           const std::string& text, const std::string& normalTexture,
                                                           const std::string& highlightTexture, bool requireText,
                                                           bool localise);
    // Wraps the label's text into its box, scaled down where it does not fit.
    static void wrapTextInLabel(Torvane::Widget_Label* label);

    // Flow: starting levels, packs and cut-scenes. Level starts, pack visits
    // and next-level steps commit their screen changes behind the standard
    // loading fade; goMainMenu and playCinematic only queue them.
    // An empty storyline list searches every storyline.
    static void goPlayLevel(const std::string& levelFile, int challengeID, std::vector<int> storylines);
    // True when found; the out-values are written only then.
    static bool packAndLevelInfoFromLevelFilename(const std::string& levelFile, std::string& packName,
                                                  int& packIndex, std::string& packFacebookName,
                                                  std::string& levelName, int& levelIndex, int& storyline,
                                                  bool& isBonus, bool& isSecret, std::vector<int> storylines);
    // goToLevelSelect: false when the pack's first level was started, true
    // when the level grid was pushed.
    static void goPlayPack(const std::string& packName, int packIndex, bool& goToLevelSelect);
    static bool goNextLevel();
    static void goPlayRewardLevel();
    static void playCinematic(Torvane::PropertyList& properties, int cinematicIndex, ScreenTypes failsafe);
    static void goMainMenu(bool firstLoad);
    static void setStandardFadeProperties(Torvane::PropertyList& properties);
    static void levelStarted();
    static void loadSettings();

    // Unlocking, stars and scores.
    static bool onLastLevelInPack();
    static bool nextLevelUnlockable();
    static bool unlockNextLevel();
    // The level unlockNextLevel would open; empty when it would open none.
    static std::string nextLevelToUnlock();
    static int getStarCount();
    static int getStarCount(RururuvoConstants::StorylineType storyline);
    static int getTotalLevelCount(RururuvoConstants::StorylineType storyline, bool includeNegativeIds);
    static int getTotalStarCount(RururuvoConstants::StorylineType storyline);
    // The most stars a storyline's levels can give: its total less two for
    // each one-star mystery level counted there at three.
    static int getMostStarCount(RururuvoConstants::StorylineType storyline);
    static bool canUnlockNextLevelPack(int& packId, int extraStars);
    static bool unlockNextLevelPack(int& packIndex);
    static bool packContainsLevels(const std::string& packName);
    // The stars a level row stands for wherever stars are counted: 0 to 3
    // whatever the row holds, so that a damaged or edited row can neither
    // inflate nor shrink a total.
    static int countedStars(int64_t stored);
    // The counted stars of the LevelInfo rows that match the condition; every
    // star total of the game is summed here.
    static int sumLevelStars(const std::string& where, const Torvane::DatabaseValues& values = {});
    // The counted values of one progress column over the matching rows, held
    // to the int range: for a flag, how many rows have it set. Every total of
    // progress is summed here.
    static int sumProgress(ProgressValue::Kind kind, const std::string& column, const std::string& table,
                           const std::string& where, const Torvane::DatabaseValues& values = {});
    // Time bonus, star score, drop score, total.
    static std::vector<int> calculateScores(int playTime, int parTime, int stars, int drops);

    // Challenges, level lists and level labels.
    static int getChallengeForLevel(const std::string& levelFile, bool& available, bool& shown);
    static std::string getChallengeDescription(int challengeId, bool& available);
    static std::string getChallengeResultsDescription(int challengeId, bool& available,
                                                      Torvane::PropertyList& values);
    static std::vector<std::string> getLevelList();
    static void getNextLevelPath(std::string& levelFile);
    static std::string levelShorthand(int packIndex, int levelIndex, int storyline, bool isBonus,
                                      bool withLevelWord);
    static std::string levelShorthand(const std::string& levelFile, bool withLevelWord);
};

} // namespace Rururuvo
