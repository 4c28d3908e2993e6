#include "Game/PlayerDatabaseWrites.h"

#include "Database/DatabaseManager.h"

#include <climits>
#include <string>

namespace Rururuvo {

namespace {

using Torvane::DatabaseValue;
using Parameter = PlayerDatabaseWrites::Parameter;

// Counts, times and scores are added with saturation, so each may reach the
// int range's top.
const DatabaseValue kLargestCount(INT_MAX);
const DatabaseValue kLargestStars(3);
const DatabaseValue kLargestPercent(100.0);
// Settings hold numbers as text; time stamps are the longest of them.
const DatabaseValue kLargestSettingValue(std::to_string(LLONG_MAX));
const DatabaseValue kLongestLanguage("zh-Hant");
const DatabaseValue kUnused(0);

Parameter row(const char* column)
{
    return Parameter{column, kUnused};
}

Parameter largest(const DatabaseValue& value)
{
    return Parameter{nullptr, value};
}

std::vector<PlayerDatabaseWrites::Write> makeWrites()
{
    using W = PlayerDatabaseWrites;
    return {
        {W::PW_BOOKING, "the booking of a level", "LevelInfo",
         "UPDATE LevelInfo SET TimesPlayed=?, TimesFinished=?, TimesRetried=?, Stars=?, BestScore=?, PlayTime=? "
         "WHERE PackName = ? AND Name = ?",
         {largest(kLargestCount), largest(kLargestCount), largest(kLargestCount), largest(kLargestStars),
          largest(kLargestCount), largest(kLargestCount), row("PackName"), row("Name")}},
        {W::PW_BEST_SCORE, "a level's best score", "LevelInfo",
         "UPDATE LevelInfo SET BestScore = ? WHERE PackName = ? AND Name = ?",
         {largest(kLargestCount), row("PackName"), row("Name")}},
        {W::PW_COLLECTIBLE_FOUND, "a level's collectible", "LevelInfo",
         "UPDATE LevelInfo SET CollectibleFound = ? WHERE PackName = ? AND Name = ?",
         {largest(kLargestCount), row("PackName"), row("Name")}},
        {W::PW_LEVEL_UNLOCK, "a level's unlock", "LevelInfo",
         "UPDATE LevelInfo SET Unlocked=1 WHERE PackName = ? AND Name = ?", {row("PackName"), row("Name")}},
        {W::PW_LEVEL_UNLOCK_BY_NAME, "a level's unlock by name", "LevelInfo",
         "UPDATE LevelInfo SET Unlocked=1 WHERE Name=?", {row("Name")}},
        {W::PW_PACK_UNLOCK, "a pack's unlock", "LevelPackInfo",
         "UPDATE LevelPackInfo SET Unlocked=1 WHERE PackName = ? AND Storyline = ?",
         {row("PackName"), row("Storyline")}},
        {W::PW_PACK_UNLOCK_BY_ID, "a pack's unlock by id", "LevelPackInfo",
         "UPDATE LevelPackInfo SET Unlocked=1 WHERE ID=?", {row("ID")}},
        {W::PW_PACK_PLAYED, "a pack played", "LevelPackInfo", "UPDATE LevelPackInfo SET HasPlayed=1 WHERE PackName=?",
         {row("PackName")}},
        {W::PW_PACK_ALERTED, "a pack's alert shown", "LevelPackInfo",
         "UPDATE LevelPackInfo SET HasAlerted = 1 WHERE ID = ?", {row("ID")}},
        {W::PW_COLLECTIBLE_UNLOCK, "a collectible's unlock", "CollectibleInfo",
         "UPDATE CollectibleInfo SET Unlocked=1 WHERE ID = ?", {row("ID")}},
        {W::PW_COLLECTIBLE_VIEWED, "a collectible viewed", "CollectibleInfo",
         "UPDATE CollectibleInfo SET HasViewed=1 WHERE ID=?", {row("ID")}},
        {W::PW_FOOD_UNLOCK, "a food's unlock", "FoodInfo", "UPDATE FoodInfo SET Unlocked=1 WHERE ID = ?",
         {row("ID")}},
        {W::PW_FOOD_VIEWED, "a food viewed", "FoodInfo", "UPDATE FoodInfo SET HasViewed=1 WHERE Basename=?",
         {row("Basename")}},
        {W::PW_CHALLENGE_BOOKING, "the booking of a challenge", "TolvekChallengeInfo",
         "UPDATE TolvekChallengeInfo SET TimesPlayed=?, TimesCompleted=?, Completed=1 WHERE ID = ?",
         {largest(kLargestCount), largest(kLargestCount), row("ID")}},
        {W::PW_CHALLENGE_COMPLETED, "a challenge completed", "TolvekChallengeInfo",
         "UPDATE TolvekChallengeInfo SET Completed=1 WHERE ID=?", {row("ID")}},
        {W::PW_ACHIEVEMENT, "an achievement's progress", "Achievements",
         "UPDATE Achievements SET PercentComplete=? WHERE ID=?", {largest(kLargestPercent), row("ID")}},
        {W::PW_SETTING, "a setting", "Settings", "UPDATE Settings SET Value=? WHERE Name=?",
         {largest(kLargestSettingValue), row("Name")}},
        // The game adds a setting only where its name is missing; a trial
        // adds a name no content uses.
        {W::PW_SETTING_INSERT, "a new setting", nullptr, "INSERT INTO Settings (Name,Value) VALUES (?, ?)",
         {largest(DatabaseValue("~trial setting")), largest(DatabaseValue("0"))}},
        {W::PW_EVENT_VALUE, "a player event", "PlayerData", "UPDATE PlayerData SET EventValue=? WHERE EventName=?",
         {largest(kLargestCount), row("EventName")}},
        {W::PW_EVENT_COUNTER, "a player event's count", "PlayerData",
         "UPDATE PlayerData SET EventValue = EventValue + 1 WHERE EventName=?", {row("EventName")}},
        {W::PW_LANGUAGE, "the chosen language", "PlayerData",
         "UPDATE PlayerData SET EventValue=0, EventStringValue=? WHERE EventName=?",
         {largest(kLongestLanguage), row("EventName")}},
        {W::PW_AGE, "the player's age", "PlayerData",
         "INSERT INTO PlayerData (EventName, EventValue) VALUES (?, ?) ON CONFLICT(EventName) DO UPDATE SET "
         "EventValue=excluded.EventValue",
         {row("EventName"), largest(kLargestCount)}},
        {W::PW_HUB_ALERT_SEEN, "a hub's alert seen", "HubInfo", "UPDATE HubInfo SET AlertText='' WHERE ID=?",
         {row("ID")}},
        {W::PW_CLOUD_LEVEL, "a level merged from the cloud", "LevelInfo",
         "UPDATE LevelInfo SET Stars=?, Unlocked=1, TimesFinished=?, BestScore=?, CollectibleFound=? "
         "WHERE Name=? AND PackName=?",
         {largest(kLargestStars), largest(kLargestCount), largest(kLargestCount), largest(kLargestCount),
          row("Name"), row("PackName")}},
        {W::PW_CLOUD_PACK, "a pack merged from the cloud", "LevelPackInfo",
         "UPDATE LevelPackInfo SET Unlocked=1, HasPlayed=1 WHERE PackName=?", {row("PackName")}},
        {W::PW_CLOUD_COLLECTIBLE, "a collectible merged from the cloud", "CollectibleInfo",
         "UPDATE CollectibleInfo SET Unlocked=1, HasViewed=1 WHERE ID=?", {row("ID")}},
        {W::PW_CLOUD_FOOD, "a food merged from the cloud", "FoodInfo",
         "UPDATE FoodInfo SET Unlocked=1, HasViewed=1 WHERE ID=?", {row("ID")}},
    };
}

} // namespace

const std::vector<PlayerDatabaseWrites::Write>& PlayerDatabaseWrites::all()
{
    static const std::vector<Write> writes = makeWrites();
    return writes;
}

bool PlayerDatabaseWrites::store(Kind kind, const Torvane::DatabaseValues& values)
{
    return Torvane::DatabaseManager::queryDatabase(Torvane::DatabaseManager::firstEntryInMap(), of(kind).sql, values);
}

} // namespace Rururuvo
