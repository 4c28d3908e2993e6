/*
 * Provides the storage and starting values for the shared state of GameSettings, and a reset that
 * puts those values back. Each mutable field appears twice, once in its definition and once in
 * resetState, so a new field or a changed default has to be entered in both places. The other
 * methods read and write these fields directly, which makes them common to the whole program.
 */
#include "Game/GameSettings.h"

#include "PlayerData/ProgressBookings.h"

using Torvane::Language;

namespace Rururuvo {

// Fields without an initialiser have static storage and so start as 0 or false, matching what
// resetState assigns.
int GameSettings::currentStoryline;
int GameSettings::lastStoryline;
std::string GameSettings::currentLevelPackName;
// Indices count from 0, so -1 cannot be mistaken for the first pack.
int GameSettings::currentLevelPackIndex = -1;
std::string GameSettings::currentLevelPackFacebookName;
std::string GameSettings::selectedLevelPackName;
std::string GameSettings::currentLevelName;
int GameSettings::currentLevelIndex;
std::vector<std::string> GameSettings::mLevelList;
int GameSettings::currentLevelChallengeID = -1;
int GameSettings::lastChallengeAttempt = -1;
bool GameSettings::currentLevelIsBonus;
bool GameSettings::currentLevelIsSecret;
bool GameSettings::currentLevelIsMyst;

std::string GameSettings::promotionSuffix;
std::string GameSettings::themeSuffix;
std::string GameSettings::duckSuffix;
bool GameSettings::greyscaleMode;

std::string GameSettings::ContentBasePath;
std::string GameSettings::UserStoreBasePath;
bool GameSettings::playerDatabaseAwaited = false;

// Adds a slash only where one is needed: "/data" and "/data/" lead to the same path, and an empty
// base gives the bare file name. The empty test must come first, because back() on an empty string
// is undefined.
std::string GameSettings::playerDatabasePath()
{
    if (UserStoreBasePath.empty() || UserStoreBasePath.back() == '/')
        return UserStoreBasePath + kPlayerDatabaseFile;
    return UserStoreBasePath + "/" + kPlayerDatabaseFile;
}
Language GameSettings::systemLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
// The size comes from mLanguageCount, so the two have to change together: too many entries fail to
// compile, while too few leave zero values at the end.
const Language GameSettings::mLanguageList[GameSettings::mLanguageCount] = {
    Torvane::LANGUAGE_ENGLISH_NTSC,       Torvane::LANGUAGE_FRENCH_NTSC,        Torvane::LANGUAGE_ITALIAN,
    Torvane::LANGUAGE_GERMAN,             Torvane::LANGUAGE_DUTCH,              Torvane::LANGUAGE_SPANISH_NTSC,
    Torvane::LANGUAGE_JAPANESE,           Torvane::LANGUAGE_KOREAN,             Torvane::LANGUAGE_CHINESE_SIMPLIFIED,
    Torvane::LANGUAGE_CHINESE_TRADITIONAL, Torvane::LANGUAGE_RUSSIAN,
};

bool GameSettings::musicOn = true;
bool GameSettings::mAllowNotifications = true;
bool GameSettings::soundOn = true;
bool GameSettings::AllowDeviceRotation = true;
int GameSettings::CurrentDeviceOrientation = 2;
int GameSettings::TargetFramerate = 1;

int GameSettings::currentAge = -1;
int GameSettings::heldAge = -1;
int GameSettings::mAgeGroup = -1;
bool GameSettings::aboveMinAge;
int GameSettings::currentSKU;
bool GameSettings::enabledFeatures[GameSettings::NumFeatures];
int GameSettings::menuEntriesUntilPopup;

// These counters start at 1, not 0, and the loop in resetState restores the same value.
int GameSettings::ADShownTimes[3] = {1, 1, 1};
int GameSettings::currentADStoryLine = 1;
int GameSettings::currentADFlavor;
std::string GameSettings::currentADScreen;

int GameSettings::duckLockMode;
bool GameSettings::marketingMode;
bool GameSettings::mBirthdayLevelPlayed;
std::string GameSettings::jumpLevel;

// Assigns the fields directly instead of going through setMusicOn or setSFXOn, so resetting the
// sound flags neither changes a volume nor stores a setting.
void GameSettings::resetState()
{
    currentStoryline = 0;
    mAllowNotifications = true;
    lastStoryline = 0;
    currentLevelPackName.clear();
    currentLevelPackIndex = -1;
    currentLevelPackFacebookName.clear();
    selectedLevelPackName.clear();
    currentLevelName.clear();
    currentLevelIndex = 0;
    mLevelList.clear();
    currentLevelChallengeID = -1;
    lastChallengeAttempt = -1;
    currentLevelIsBonus = false;
    currentLevelIsSecret = false;
    currentLevelIsMyst = false;

    promotionSuffix.clear();
    themeSuffix.clear();
    duckSuffix.clear();
    greyscaleMode = false;

    ContentBasePath.clear();
    UserStoreBasePath.clear();
    playerDatabaseAwaited = false;
    // These bookings are kept outside this class, so they need a reset call of their own.
    ProgressBookings::reset();
    systemLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;

    musicOn = true;
    soundOn = true;
    AllowDeviceRotation = true;
    CurrentDeviceOrientation = 2;
    TargetFramerate = 1;

    currentAge = -1;
    heldAge = -1;
    mAgeGroup = -1;
    aboveMinAge = false;
    currentSKU = 0;
    // The loop variable is a reference; a copy would leave the array as it was.
    for (bool& feature : enabledFeatures)
        feature = false;
    menuEntriesUntilPopup = 0;

    for (int& times : ADShownTimes)
        times = 1;
    currentADStoryLine = 1;
    currentADFlavor = 0;
    currentADScreen.clear();

    duckLockMode = 0;
    marketingMode = false;
    mBirthdayLevelPlayed = false;
    jumpLevel.clear();
}

} // namespace Rururuvo
