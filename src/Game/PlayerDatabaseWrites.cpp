/*
 * Holds the statements that change the player database in one list, with a description, a table
 * and the parameters for each kind of write. Callers pass a kind and its values to store, which
 * hands them to ProgressBookings; run is the method that executes the SQL and checks that a row
 * was changed. The small helpers at the top build the SQL fragments and parameter entries that the
 * list is made of. Values must be passed in the order of the statement's parameters.
 */
#include "Game/PlayerDatabaseWrites.h"

#include "Game/ProgressBookings.h"

#include "Database/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <climits>
#include <string>

namespace Rururuvo {

namespace {

using Torvane::DatabaseValue;
using Parameter = PlayerDatabaseWrites::Parameter;

// Counts, times and scores are added with saturation, so each may reach the
// int range's top.
const DatabaseValue kLargestCount(INT_MAX);
// The same top as the 0 to 3 range that the cloud merge clamps stars to.
const DatabaseValue kLargestStars(3);
const DatabaseValue kLargestPercent(100.0);
// Settings hold numbers as text; time stamps are the longest of them.
const DatabaseValue kLargestSettingValue(std::to_string(LLONG_MAX));
const DatabaseValue kLongestLanguage("zh-Hant");
// Fills the value of a parameter that is described by its column instead.
const DatabaseValue kUnused(0);

// Flags are stored as 1; a merge binds NULL for a flag it leaves alone.
const DatabaseValue kSet(1);
const DatabaseValue kLargestFlavor(2);
const DatabaseValue kLargestInterval(8);
const DatabaseValue kLongestPreference("VerarovAroz");

// A stored count as the game reads it: a damaged or hostile value neither
// wraps the sum nor turns negative.
std::string clamped(const std::string& column)
{
    // Works from the inside out: the cast makes an integer of text, coalesce turns NULL into 0,
    // max lifts negatives to 0 and min caps the top. So NULL and -5 both give 0, and 3000000000
    // gives 2147483647. coalesce has to come before max, as SQLite's max with several arguments is
    // NULL if one of them is.
    return "min(max(coalesce(CAST(" + column + " AS INTEGER), 0), 0), 2147483647)";
}

std::string added(const std::string& column, const std::string& parameter)
{
    // SQLite adds in 64 bits, so two int-sized numbers cannot overflow before the outer min caps
    // them: 2147483647 + 1 stays 2147483647.
    return column + " = min(" + clamped(column) + " + " + parameter + ", 2147483647)";
}

// Keeps the higher value: a stored 500 becomes 900 for a parameter of 900 and stays 500 for one of
// 300. The parameter occurs twice in the text, so it must be a numbered one such as "?5"; two
// plain "?" would count as two values to bind.
std::string raisedTo(const std::string& column, const std::string& parameter)
{
    return column + " = CASE WHEN " + clamped(column) + " < " + parameter + " THEN " + parameter + " ELSE " +
           column + " END";
}

// The column takes the parameter unless it is NULL: writes that change only
// some columns of a row bind NULL for the others.
std::string given(const std::string& column, const std::string& parameter)
{
    return column + " = coalesce(" + parameter + ", " + column + ")";
}

// Describes a parameter that selects a row, by the column it is compared with or, for the age,
// inserted into.
Parameter row(const char* column)
{
    return Parameter{column, kUnused};
}

// Describes a parameter that carries a new value, by the largest or longest one; the null column
// tells it apart from one made by row().
Parameter largest(const DatabaseValue& value)
{
    return Parameter{nullptr, value};
}

// A row's unlock and its second flag as merged from the cloud.
PlayerDatabaseWrites::Write cloudFlags(PlayerDatabaseWrites::Kind kind, const char* description, const char* table,
                                       const char* flag, const char* key)
{
    // Table and column names are joined into the text because SQL parameters can stand for values
    // only. Either flag may be NULL and then keeps what is stored; the key is bound last, as ?3.
    return {kind, description, table,
            std::string("UPDATE ") + table + " SET " + given("Unlocked", "?1") + ", " + given(flag, "?2") +
                " WHERE " + key + " = ?3",
            {largest(kSet), largest(kSet), row(key)}};
}

// Builds the list of writes. The parameter list of an entry must follow the order and number of
// the placeholders in its SQL, so a changed statement needs its list changed too. In the booking,
// a stored 3 stars survive a new result of 2 while the play count still grows. A challenge with 0
// completions that gains 1 is marked completed in the same statement. The age entry inserts or
// updates in one step, which in SQLite requires a unique constraint on EventName.
std::vector<PlayerDatabaseWrites::Write> makeWrites()
{
    using W = PlayerDatabaseWrites;
    return {
        // Counts and time are added, stars and score kept at their best; a
        // retry count of 0 leaves the stored one.
        {W::PW_BOOKING, "the booking of a level", "LevelInfo",
         "UPDATE LevelInfo SET " + added("TimesPlayed", "?1") + ", " + added("TimesFinished", "?2") +
             ", TimesRetried = CASE WHEN ?3 > 0 THEN ?3 ELSE TimesRetried END, " + raisedTo("Stars", "?4") + ", " +
             raisedTo("BestScore", "?5") + ", " + added("PlayTime", "?6") + " WHERE PackName = ?7 AND Name = ?8",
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
        // The right-hand sides see the row as it was: the new completion
        // count is summed again for the flag.
        {W::PW_CHALLENGE_BOOKING, "the booking of a challenge", "TolvekChallengeInfo",
         "UPDATE TolvekChallengeInfo SET " + added("TimesPlayed", "?1") + ", " + added("TimesCompleted", "?2") +
             ", Completed = CASE WHEN " + clamped("TimesCompleted") + " + ?2 >= 1 THEN 1 ELSE Completed END " +
             "WHERE ID = ?3",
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
        {W::PW_CROSS_SELL, "a screen's cross-sell settings", "ADSettings",
         "UPDATE ADSettings SET " + given("Show", "?1") + ", " + given("PreferAD", "?2") + ", " +
             given("Flavor", "?3") + ", " + given("Interval", "?4") + " WHERE ScreenName = ?5",
         {largest(kSet), largest(kLongestPreference), largest(kLargestFlavor), largest(kLargestInterval),
          row("ScreenName")}},
        {W::PW_CLOUD_LEVEL, "a level merged from the cloud", "LevelInfo",
         "UPDATE LevelInfo SET " + given("Stars", "?1") + ", " + given("Unlocked", "?2") + ", " +
             given("TimesFinished", "?3") + ", " + given("BestScore", "?4") + ", " + given("CollectibleFound", "?5") +
             " WHERE Name = ?6 AND PackName = ?7",
         {largest(kLargestStars), largest(kSet), largest(kLargestCount), largest(kLargestCount),
          largest(kLargestCount), row("Name"), row("PackName")}},
        cloudFlags(W::PW_CLOUD_PACK, "a pack merged from the cloud", "LevelPackInfo", "HasPlayed", "PackName"),
        cloudFlags(W::PW_CLOUD_COLLECTIBLE, "a collectible merged from the cloud", "CollectibleInfo", "HasViewed",
                   "ID"),
        cloudFlags(W::PW_CLOUD_FOOD, "a food merged from the cloud", "FoodInfo", "HasViewed", "ID"),
    };
}

} // namespace

const std::vector<PlayerDatabaseWrites::Write>& PlayerDatabaseWrites::all()
{
    // Built on the first call and kept for the rest of the run, so references into the list stay
    // valid. The function-local static also makes that first build safe when several threads call
    // at once.
    static const std::vector<Write> writes = makeWrites();
    return writes;
}

// Does not touch the database itself: the write goes through ProgressBookings, and its answer is
// returned unchanged.
bool PlayerDatabaseWrites::store(Kind kind, const Torvane::DatabaseValues& values)
{
    return ProgressBookings::store(kind, values);
}

// Executes one write at once and returns true only if it changed at least one row. A statement
// that fails returns false without the message below, which is for statements that ran but matched
// nothing.
bool PlayerDatabaseWrites::run(Kind kind, const Torvane::DatabaseValues& values)
{
    // The same key is used for the statement and for the handle below, so the change count is
    // asked of the database the statement was sent to.
    const int key = Torvane::DatabaseManager::firstEntryInMap();
    if (!Torvane::DatabaseManager::queryDatabase(key, of(kind).sql, values))
        return false;
    sqlite3* db = Torvane::DatabaseManager::getDatabase(key);
    // An UPDATE whose WHERE matches no row is a success for SQLite, so the count is what reveals a
    // wrong name or id. It covers the latest completed write on the connection and must be read
    // before another one runs. Rows that are set to the value they already had count as changed,
    // so repeating a write is not refused.
    if (db && sqlite3_changes(db) > 0)
        return true;
    Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR,
                            "The write of %s changed no row: refused\n", of(kind).description);
    return false;
}

} // namespace Rururuvo
