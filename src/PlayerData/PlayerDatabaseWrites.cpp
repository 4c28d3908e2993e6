#include "PlayerData/PlayerDatabaseWrites.h"

#include "PlayerData/ProgressBookings.h"

#include "Database/DatabaseManager.h"
#include "ScreenManagement/PushCommand.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/FaultsTold.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <climits>
#include <string>

namespace Rururuvo {

namespace {

using Torvane::DatabaseValue;
using Parameter = PlayerDatabaseWrites::Parameter;

// A write the game repeats every frame (the day count's date) would log its
// refusal every frame while another program holds the file.
Torvane::FaultsTold& refusalsTold()
{
    static Torvane::FaultsTold told;
    return told;
}

// The file's unique key refused the write: a row under the key is there.
bool rowAlreadyThere(sqlite3* db)
{
    const int code = sqlite3_extended_errcode(db);
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// A stored count as the game reads it: a damaged or hostile value neither
// wraps the sum nor turns negative.
std::string clamped(const std::string& column)
{
    return "min(max(coalesce(CAST(" + column + " AS INTEGER), 0), 0), 2147483647)";
}

std::string added(const std::string& column, const std::string& parameter)
{
    return column + " = min(" + clamped(column) + " + " + parameter + ", 2147483647)";
}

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

Parameter row(const char* column)
{
    return Parameter{column};
}

Parameter value()
{
    return Parameter{nullptr};
}

// A row's unlock and its second flag as merged from the cloud.
PlayerDatabaseWrites::Write cloudFlags(PlayerDatabaseWrites::Kind kind, const char* description, const char* table,
                                       const char* flag, const char* key)
{
    return {kind, description, table,
            std::string("UPDATE ") + table + " SET " + given("Unlocked", "?1") + ", " + given(flag, "?2") +
                " WHERE " + key + " = ?3",
            {value(), value(), row(key)}};
}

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
         {value(), value(), value(), value(),
          value(), value(), row("PackName"), row("Name")}},
        {W::PW_COLLECTIBLE_FOUND, "a level's collectible", "LevelInfo",
         "UPDATE LevelInfo SET CollectibleFound = ? WHERE PackName = ? AND Name = ?",
         {value(), row("PackName"), row("Name")}},
        {W::PW_LEVEL_UNLOCK, "a level's unlock", "LevelInfo",
         "UPDATE LevelInfo SET Unlocked=1 WHERE PackName = ? AND Name = ?", {row("PackName"), row("Name")}},
        {W::PW_LEVEL_UNLOCK_BY_NAME, "a level's unlock by name", "LevelInfo",
         "UPDATE LevelInfo SET Unlocked=1 WHERE Name=?", {row("Name")}},
        {W::PW_LEVEL_UNLOCK_BY_FILE, "a level's unlock by file", "LevelInfo",
         "UPDATE LevelInfo SET Unlocked=1 WHERE Filename=?", {row("Filename")}},
        {W::PW_BONUS_LEVEL_UNLOCK, "a bonus level's unlock", "LevelInfo",
         "UPDATE LevelInfo SET Unlocked=1 WHERE (PackName = 'LP_BONUS' OR PackName = 'LP_BONUS_DRASKEL') AND Name = ?",
         {row("Name")}},
        {W::PW_COLLECTIBLE_FOUND_BY_NAME, "a level's collectible by name", "LevelInfo",
         "UPDATE LevelInfo SET CollectibleFound=? WHERE Name=?", {value(), row("Name")}},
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
         {value(), value(), row("ID")}},
        {W::PW_CHALLENGE_COMPLETED, "a challenge completed", "TolvekChallengeInfo",
         "UPDATE TolvekChallengeInfo SET Completed=1 WHERE ID=?", {row("ID")}},
        {W::PW_ACHIEVEMENT, "an achievement's progress", "Achievements",
         "UPDATE Achievements SET PercentComplete=? WHERE ID=?", {value(), row("ID")}},
        {W::PW_SETTING, "a setting", "Settings", "UPDATE Settings SET Value=? WHERE Name=?",
         {value(), row("Name")}},
        // The game adds a setting only where its name is missing.
        {W::PW_SETTING_INSERT, "a new setting", nullptr, "INSERT INTO Settings (Name,Value) VALUES (?, ?)",
         {value(), value()}, true},
        {W::PW_SETTING_DELETE, "a setting's removal", "Settings", "DELETE FROM Settings WHERE Name=?", {row("Name")}},
        {W::PW_EVENT_VALUE, "a player event", "PlayerData", "UPDATE PlayerData SET EventValue=? WHERE EventName=?",
         {value(), row("EventName")}},
        {W::PW_EVENT_COUNTER, "a player event's count", "PlayerData",
         "UPDATE PlayerData SET " + added("EventValue", "1") + " WHERE EventName=?", {row("EventName")}},
        // The player event's statement with text, as the identifier is stored.
        {W::PW_INSTALL_ID, "the install's identifier", "PlayerData",
         "UPDATE PlayerData SET EventValue=? WHERE EventName=?", {value(), row("EventName")}},
        {W::PW_LANGUAGE, "the chosen language", "PlayerData",
         "UPDATE PlayerData SET EventValue=0, EventStringValue=? WHERE EventName=?",
         {value(), row("EventName")}},
        {W::PW_AGE, "the player's age", "PlayerData",
         "INSERT INTO PlayerData (EventName, EventValue) VALUES (?, ?) ON CONFLICT(EventName) DO UPDATE SET "
         "EventValue=excluded.EventValue",
         {row("EventName"), value()}},
        {W::PW_HUB_ALERT_SEEN, "a hub's alert seen", "HubInfo", "UPDATE HubInfo SET AlertText='' WHERE ID=?",
         {row("ID")}},
        {W::PW_CROSS_SELL, "a screen's cross-sell settings", "ADSettings",
         "UPDATE ADSettings SET " + given("Show", "?1") + ", " + given("PreferAD", "?2") + ", " +
             given("Flavor", "?3") + ", " + given("Interval", "?4") + " WHERE ScreenName = ?5",
         {value(), value(), value(), value(),
          row("ScreenName")}},
        {W::PW_CLOUD_LEVEL, "a level merged from the cloud", "LevelInfo",
         "UPDATE LevelInfo SET " + given("Stars", "?1") + ", " + given("Unlocked", "?2") + ", " +
             given("TimesFinished", "?3") + ", " + given("BestScore", "?4") + ", " + given("CollectibleFound", "?5") +
             " WHERE Name = ?6 AND PackName = ?7",
         {value(), value(), value(), value(),
          value(), row("Name"), row("PackName")}},
        cloudFlags(W::PW_CLOUD_PACK, "a pack merged from the cloud", "LevelPackInfo", "HasPlayed", "PackName"),
        cloudFlags(W::PW_CLOUD_COLLECTIBLE, "a collectible merged from the cloud", "CollectibleInfo", "HasViewed",
                   "ID"),
        cloudFlags(W::PW_CLOUD_FOOD, "a food merged from the cloud", "FoodInfo", "HasViewed", "ID"),
        {W::PW_HELD_COMMAND, "a held command", nullptr, "INSERT INTO CommandURI (HeldPushCommand) VALUES (?)",
         {value()}},
        // Kept results of an earlier run may still hold it; the game now
        // removes held commands one by one as they are replayed.
        {W::PW_HELD_COMMANDS_CLEAR, "the held commands' removal", "CommandURI", "DELETE FROM CommandURI", {}},
        // Only the row replayed: another of the same text may have landed
        // since the rows were read, and it has not run yet.
        {W::PW_HELD_COMMAND_REPLAYED, "a replayed held command's removal", "CommandURI",
         "DELETE FROM CommandURI WHERE rowid = (SELECT min(rowid) FROM CommandURI WHERE HeldPushCommand = ?)",
         {row("HeldPushCommand")}},
        {W::PW_DEVELOPER_UNLOCK_PACKS, "the developer's pack unlock", "LevelPackInfo",
         "UPDATE LevelPackInfo SET Unlocked=1 WHERE PackName<>'LP_BONUS'", {}},
        {W::PW_DEVELOPER_UNLOCK_LEVELS, "the developer's level unlock", "LevelInfo",
         "UPDATE LevelInfo SET Unlocked=1 WHERE PackName<>'LP_BONUS'", {}},
        {W::PW_DEVELOPER_FINISH_LEVELS, "the developer's level finish", "LevelInfo",
         "UPDATE LevelInfo SET TimesFinished=1 WHERE Name<>'LN_FIRST_DIG'", {}},
        {W::PW_DEVELOPER_STAR_LEVELS, "the developer's level stars", "LevelInfo",
         "UPDATE LevelInfo SET Stars=3 WHERE Name<>'LN_FIRST_DIG' AND PackName<>'LP_MYSTERY'", {}},
        {W::PW_DEVELOPER_STAR_MYSTERY, "the developer's mystery stars", "LevelInfo",
         "UPDATE LevelInfo SET Stars=1 WHERE PackName='LP_MYSTERY'", {}},
        {W::PW_DEVELOPER_UNLOCK_COLLECTIBLES, "the developer's collectible unlock", "CollectibleInfo",
         "UPDATE CollectibleInfo SET Unlocked=1", {}},
        {W::PW_DEVELOPER_COMPLETE_CHALLENGES, "the developer's challenge completion", "TolvekChallengeInfo",
         "UPDATE TolvekChallengeInfo SET Completed=1", {}},
        {W::PW_DEVELOPER_UNLOCK_FOOD, "the developer's food unlock", "FoodInfo", "UPDATE FoodInfo SET Unlocked=1", {}},
        {W::PW_DEVELOPER_OPEN_FIRST_LEVELS, "the developer's first levels", "LevelInfo",
         "UPDATE LevelInfo SET Unlocked=1, Stars=3 WHERE (PackName='LP_ONE' AND ID<=7) OR "
         "(PackName='LP_TOLVEK_ONE' AND ID<=2007)",
         {}},
    };
}

} // namespace

const std::vector<PlayerDatabaseWrites::Write>& PlayerDatabaseWrites::all()
{
    static const std::vector<Write> writes = makeWrites();
    return writes;
}

bool PlayerDatabaseWrites::run(Kind kind, const Torvane::DatabaseValues& values)
{
    const Write& write = of(kind);
    sqlite3* db = Torvane::DatabaseManager::getDatabase(Torvane::DatabaseManager::firstEntryInMap());
    std::string reason;
    if (!db) {
        reason = "no player database is open";
    } else {
        sqlite3_stmt* statement = nullptr;
        int result = sqlite3_prepare_v2(db, write.sql.c_str(), -1, &statement, nullptr);
        if (result == SQLITE_OK && static_cast<size_t>(sqlite3_bind_parameter_count(statement)) != values.size())
            result = SQLITE_RANGE;
        for (size_t i = 0; result == SQLITE_OK && i < values.size(); ++i)
            result = values[i].bind(statement, static_cast<int>(i) + 1);
        if (result == SQLITE_OK)
            result = sqlite3_step(statement);
        const bool nothingToAdd = (result & 0xFF) == SQLITE_CONSTRAINT && write.addsMissingRow && rowAlreadyThere(db);
        if (result == SQLITE_DONE && sqlite3_changes(db) == 0)
            reason = "it changed no row";
        else if (result == SQLITE_RANGE)
            reason = "it was given " + std::to_string(values.size()) + " values";
        else if (result != SQLITE_DONE && !nothingToAdd)
            reason = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
    if (reason.empty()) {
        // Inside a transaction a write goes through on a full disk too: only
        // one that committed shows the refusal over.
        if (sqlite3_get_autocommit(db) != 0)
            refusalsTold().clear(write.description);
        return true;
    }
    if (refusalsTold().tell(write.description, reason))
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR, "The write of %s was refused: %s\n",
                                write.description, reason.c_str());
    return false;
}

void PlayerDatabaseWrites::forgetRefusalsTold()
{
    refusalsTold().clearAll();
}

bool PlayerDatabaseWrites::store(Kind kind, const Torvane::DatabaseValues& values)
{
    return ProgressBookings::store(kind, values);
}

void PlayerDatabaseWrites::routeEngineWrites()
{
    // A refused percent is kept and stored later, so the manager counts it
    // as stored.
    Torvane::AchievementManager::getInstancePtr()->setProgressStore([](const std::string& identifier, float percent) {
        store(PW_ACHIEVEMENT, {static_cast<double>(percent), identifier});
        return true;
    });
    // A refused hold is kept by the bookings like every refused write and
    // lands later: it is in the one keeping either way, held nowhere else.
    Torvane::PushCommand::SetDatabaseWrites(
        [](const std::string& address) {
            store(PW_HELD_COMMAND, {address});
            return true;
        },
        [](const std::vector<std::string>& replayed) {
            bool stored = true;
            for (const std::string& address : replayed)
                stored = store(PW_HELD_COMMAND_REPLAYED, {address}) && stored;
            return stored;
        });
}

} // namespace Rururuvo
