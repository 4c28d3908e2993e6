/*
 * Holds the column names, event names and ready-made SQL fragments of the game's tables as
 * constant strings. The name arrays take their sizes from constants in RururuvoConstants.h, and
 * callers can reach an entry only by its position, so the order of the strings matters as much as
 * their spelling. A list longer than its constant does not compile, but a shorter one does and
 * leaves null pointers at the end. Adding, removing or moving a name therefore has to go together
 * with its constant and with the code that indexes the array.
 */
#include "Game/RururuvoConstants.h"

namespace RururuvoConstants {

const char* const LevelInfoFieldNames[NumLevelInfoFields] = {
    "ID", "Name", "Filename", "PackName", "Stars", "Unlocked", "TimesPlayed", "TimesFinished",
    "ParTime", "BestScore", "CollectibleFound", "PlayTime", "TimesRetried", "IgnoreInStarCount",
    "Type", "StartDate", "EndDate", "Available", "IsBonus",
};

const char* const LevelPackInfoFieldNames[NumLevelPackInfoFields] = {
    "ID", "PackName", "Unlocked", "HasPlayed", "StarsRequired", "TileTexture", "LightingColor",
    "CurtainTexture", "LockColor", "HasAlerted", "PackType", "Hidden", "PackIcon", "StartDate",
    "EndDate", "Storyline", "DuckTextureSuffix", "FB_AlbumName", "DisplayPackName", "GrayType",
};

const char* const SettingsFieldNames[NumSettingsFields] = {"Name", "Value"};

const char* const CollectibleFieldNames[NumCollectibleFields] = {"ID", "Unlocked", "Basename", "HasViewed"};

// "rowid" takes index 0, so "ID" is at 1 here.
const char* const AchievementFieldNames[NumAchievementFields] = {"rowid", "ID", "PercentComplete"};

const char* const TolvekChallengeInfoFieldNames[NumTolvekChallengeInfoFields] = {
    "ID", "Available", "Completed", "LevelName", "LevelRequirements", "TimesPlayed", "TimesCompleted", "Desc",
};

const char* const MysteryChallengeInfoFieldNames[NumMysteryChallengeInfoFields] = {"ID", "LevelName", "Desc"};

// "PlayerData" takes index 0, which puts "ID" at 1 and "EventStringValue" at 4.
const char* const PlayerDataFieldNames[NumPlayerDataFields] = {
    "PlayerData", "ID", "EventName", "EventValue", "EventStringValue",
};

const char* const PlayerDataEventNames[NumPlayerDataEventNames] = {
    "PoisonWaterLosses", "RubberDuckiesKilled", "FirstCollectibleSighted", "LastHourCount",
    "PobbleTouched", "CloudSyncPrompted", "PreferredLanguage", "CheckTolvekLevelsForFood",
    "NewTolvekContent", "DateLastPlayed", "ConsecutiveDaysPlayed", "GUID", "FacebookLoggedIn", "EDOB",
};

const char* const FoodInfoFieldNames[NumFoodInfoFields] = {
    "ID", "Basename", "ObjectName", "GroupName", "Unlocked", "HasViewed",
};

const char* const HubInfoFieldNames[NumHubInfoFields] = {
    "ID", "Storyline", "TitleTexture", "MainTexture", "FrameTexture", "TextColor", "TextLine1",
    "TextLine2", "DuckCharacter", "ItemCharacter", "DuckSQL1", "DuckSQL2", "ItemSQL1", "ItemSQL2",
    "TextButton", "AlertText", "Unlocked", "DisplayOrder", "DuckyCounterTexture",
};

const char* const ADSettingsFieldNames[NumADSettingsFields] = {
    "ScreenName", "Show", "PreferAD", "Flavor", "Interval",
};

// The index equals the number in the text: entry 1 is "Show=1".
const char* const ADSettingsShowSQL[2] = {"Show=0", "Show=1"};
// The single quotes are part of the SQL text, so an entry goes into a statement as it stands.
const char* const ADSettingsPreferADSQL[2] = {"PreferAD='Tolvek'", "PreferAD='VerarovAroz'"};
const char* const ADSettingsFlavorSQL[3] = {"Flavor=0", "Flavor=1", "Flavor=2"};
const char* const ADSettingsScreenNameSQL[3] = {
    "ScreenName='main_menu'", "ScreenName='pause_menu'", "ScreenName='result_screen'",
};

} // namespace RururuvoConstants
