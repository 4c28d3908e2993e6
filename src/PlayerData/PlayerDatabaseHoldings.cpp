#include "PlayerData/PlayerDatabaseHoldings.h"

#include "PlayerData/PlayerDatabaseWrites.h"

#include <algorithm>
#include <set>

namespace Rururuvo {

namespace {

using Keys = std::vector<std::vector<std::string>>;
using Progress = PlayerDatabaseHoldings::Progress;

// Columns the game looks rows up by that are content and may change with an
// update: the level's file, the level a challenge is played on.
const std::set<std::pair<std::string, std::string>>& contentColumns()
{
    static const std::set<std::pair<std::string, std::string>> columns = {
        {"LevelInfo", "Filename"},
        {"TolvekChallengeInfo", "LevelName"},
        {"MysteryChallengeInfo", "LevelName"},
    };
    return columns;
}

// The columns every write of the list takes from a row to find it; the
// reads add the rest.
void addWriteKeys(std::vector<PlayerDatabaseHoldings::Table>& tables)
{
    for (const PlayerDatabaseWrites::Write& write : PlayerDatabaseWrites::all()) {
        if (!write.table)
            continue;
        std::vector<std::string> key;
        bool content = false;
        for (const PlayerDatabaseWrites::Parameter& parameter : write.parameters) {
            if (!parameter.column)
                continue;
            content = content || contentColumns().count({write.table, parameter.column}) != 0;
            key.push_back(parameter.column);
        }
        std::sort(key.begin(), key.end());
        key.erase(std::unique(key.begin(), key.end()), key.end());
        auto table = std::find_if(tables.begin(), tables.end(),
                                  [&](const PlayerDatabaseHoldings::Table& t) { return t.name == write.table; });
        if (key.empty() || content || table == tables.end())
            continue;
        if (std::find(table->keys.begin(), table->keys.end(), key) == table->keys.end())
            table->keys.push_back(key);
    }
}

std::vector<PlayerDatabaseHoldings::Table> makeTables()
{
    const auto flags = [](std::initializer_list<const char*> columns) {
        std::vector<Progress> progress;
        for (const char* column : columns)
            progress.push_back({column, ProgressValue::PV_FLAG, {}});
        return progress;
    };
    std::vector<PlayerDatabaseHoldings::Table> tables = {
        // Levels are listed in ID order and found by name alone too.
        {"LevelInfo",
         Keys{{"ID"}, {"Name"}, {"Name", "PackName"}},
         {{"Stars", ProgressValue::PV_STARS, {}},
          {"BestScore", ProgressValue::PV_COUNT, {}},
          {"TimesPlayed", ProgressValue::PV_COUNT, {}},
          {"TimesFinished", ProgressValue::PV_COUNT, {}},
          {"TimesRetried", ProgressValue::PV_COUNT, {}},
          {"Unlocked", ProgressValue::PV_FLAG, {}},
          {"CollectibleFound", ProgressValue::PV_COLLECTIBLE, {}},
          {"PlayTime", ProgressValue::PV_SECONDS, {}}},
         "",
         {},
         {}},
        {"LevelPackInfo", Keys{{"ID"}, {"PackName"}}, flags({"Unlocked", "HasPlayed"}), "", {}, {}},
        // A script may add settings and change the content's, such as the
        // database version, but not what the player chose. The play days of
        // the 30-day window only grow, and the times the game writes as now
        // (the window's start, the last play, the last cross-sell refresh)
        // only grow and are never after now. The refresh interval goes up and
        // down with the service's word, but only within what it may say.
        {"Settings",
         Keys{{"Name"}},
         {{"Value", ProgressValue::PV_COUNT, {"NumDaysPlayed"}},
          {"Value", ProgressValue::PV_TIME, {"RollingDateReset", "LastPlayDate"}},
          {"Value", ProgressValue::PV_LOCAL_TIME, {"LastTimeUpdateADServer"}},
          {"Value", ProgressValue::PV_REFRESH_INTERVAL, {"UpdateADServerInterval"}, false}},
         "Name",
         {"MusicOn", "AudioOn", "CloudSync", "AllowFacebookPublishing", "PreferredLanguage"},
         {"Value"}},
        // The player's age and install id cannot be asked for or made again
        // without the player noticing, and the language is the player's
        // choice. Counters and once-set marks only grow, the day streak too:
        // the game alone tells a missed day. The day the streak was last
        // counted only grows and is never after today. The rest are requests
        // between content and game, which both set and clear.
        {"PlayerData",
         Keys{{"EventName"}},
         {{"EventValue",
           ProgressValue::PV_COUNT,
           {"PoisonWaterLosses", "RubberDuckiesKilled", "LastHourCount", "ConsecutiveDaysPlayed",
            "RateMePromptNumToPrompt"}},
          {"EventValue", ProgressValue::PV_DAY, {"DateLastPlayed"}},
          {"EventValue",
           ProgressValue::PV_FLAG,
           {"FirstCollectibleSighted", "PobbleTouched", "CloudSyncPrompted", "TolvekPackShown"}}},
         "EventName",
         {"EDOB", "GUID", "PreferredLanguage"},
         {"EventValue", "EventStringValue"}},
        {"CollectibleInfo", Keys{{"ID"}}, flags({"Unlocked", "HasViewed"}), "", {}, {}},
        {"FoodInfo", Keys{{"ID"}, {"Basename"}}, flags({"Unlocked", "HasViewed"}), "", {}, {}},
        {"Achievements", Keys{{"ID"}}, {{"PercentComplete", ProgressValue::PV_PERCENT, {}}}, "", {}, {}},
        {"TolvekChallengeInfo",
         Keys{{"ID"}},
         {{"Completed", ProgressValue::PV_FLAG, {}},
          {"TimesPlayed", ProgressValue::PV_COUNT, {}},
          {"TimesCompleted", ProgressValue::PV_COUNT, {}}},
         "",
         {},
         {}},
        {"MysteryChallengeInfo", Keys{{"ID"}}, {}, "", {}, {}},
        {"HubInfo", Keys{{"ID"}}, {}, "", {}, {}},
        {"ADSettings", Keys{{"ScreenName"}}, {}, "", {}, {}},
        // Held push commands are found by their text.
        {"CommandURI", Keys{{"HeldPushCommand"}}, {}, "", {}, {}},
    };
    addWriteKeys(tables);
    return tables;
}

} // namespace

const std::vector<PlayerDatabaseHoldings::Table>& PlayerDatabaseHoldings::tables()
{
    static const std::vector<Table> tables = makeTables();
    return tables;
}

const PlayerDatabaseHoldings::Table* PlayerDatabaseHoldings::of(const std::string& table)
{
    for (const Table& candidate : tables())
        if (candidate.name == table)
            return &candidate;
    return nullptr;
}

} // namespace Rururuvo
