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
    const auto counts = [](std::initializer_list<const char*> columns) {
        std::vector<Progress> progress;
        for (const char* column : columns)
            progress.push_back({column, false});
        return progress;
    };
    std::vector<PlayerDatabaseHoldings::Table> tables = {
        // Levels are listed in ID order and found by name alone too.
        {"LevelInfo",
         Keys{{"ID"}, {"Name"}, {"Name", "PackName"}},
         [&] {
             std::vector<Progress> progress = counts({"Stars", "BestScore", "TimesPlayed", "TimesFinished",
                                                      "TimesRetried", "Unlocked", "CollectibleFound"});
             progress.push_back({"PlayTime", true});
             return progress;
         }(),
         "",
         {},
         {}},
        {"LevelPackInfo", Keys{{"ID"}, {"PackName"}}, counts({"Unlocked", "HasPlayed"}), "", {}, {}},
        {"Settings", Keys{{"Name"}}, {}, "", {}, {}},
        // The player's age and install id cannot be asked for or made again
        // without the player noticing.
        {"PlayerData",
         Keys{{"EventName"}},
         {},
         "EventName",
         {"EDOB", "GUID"},
         {"EventValue", "EventStringValue"}},
        {"CollectibleInfo", Keys{{"ID"}}, counts({"Unlocked", "HasViewed"}), "", {}, {}},
        {"FoodInfo", Keys{{"ID"}, {"Basename"}}, counts({"Unlocked", "HasViewed"}), "", {}, {}},
        {"Achievements", Keys{{"ID"}}, {{"PercentComplete", true}}, "", {}, {}},
        {"TolvekChallengeInfo", Keys{{"ID"}}, counts({"Completed", "TimesPlayed", "TimesCompleted"}), "", {}, {}},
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
