#pragma once

#include "Database/DatabaseValue.h"

#include <string>
#include <vector>

namespace Rururuvo {

// Every kind of write the game makes to the player database, as the
// statement it runs: the game writes to it through store() and nothing else,
// so what the player's file holds changes only in the ways listed here and
// the guard of downloaded scripts knows every row the game finds a write by.
// A new kind of write belongs here. A write that
// changes only some columns of a row binds NULL for the others. Installing,
// upgrading and repairing the file itself (PlayerDatabaseUpdater,
// PlayerDatabaseSchema) are not writes of play and stay outside.
class PlayerDatabaseWrites {
public:
    enum Kind {
        PW_BOOKING,
        PW_COLLECTIBLE_FOUND,
        PW_LEVEL_UNLOCK,
        PW_LEVEL_UNLOCK_BY_NAME,
        PW_LEVEL_UNLOCK_BY_FILE,
        PW_BONUS_LEVEL_UNLOCK,
        PW_COLLECTIBLE_FOUND_BY_NAME,
        PW_PACK_UNLOCK,
        PW_PACK_UNLOCK_BY_ID,
        PW_PACK_PLAYED,
        PW_PACK_ALERTED,
        PW_COLLECTIBLE_UNLOCK,
        PW_COLLECTIBLE_VIEWED,
        PW_FOOD_UNLOCK,
        PW_FOOD_VIEWED,
        PW_CHALLENGE_BOOKING,
        PW_CHALLENGE_COMPLETED,
        PW_ACHIEVEMENT,
        PW_SETTING,
        PW_SETTING_INSERT,
        PW_SETTING_DELETE,
        PW_EVENT_VALUE,
        PW_EVENT_COUNTER,
        PW_INSTALL_ID,
        PW_LANGUAGE,
        PW_AGE,
        PW_HUB_ALERT_SEEN,
        PW_CROSS_SELL,
        PW_CLOUD_LEVEL,
        PW_CLOUD_PACK,
        PW_CLOUD_COLLECTIBLE,
        PW_CLOUD_FOOD,
        PW_HELD_COMMAND,
        PW_HELD_COMMANDS_CLEAR,
        PW_HELD_COMMAND_REPLAYED,
        // The developer's unlock-all, stage by stage.
        PW_DEVELOPER_UNLOCK_PACKS,
        PW_DEVELOPER_UNLOCK_LEVELS,
        PW_DEVELOPER_FINISH_LEVELS,
        PW_DEVELOPER_STAR_LEVELS,
        PW_DEVELOPER_STAR_MYSTERY,
        PW_DEVELOPER_UNLOCK_COLLECTIBLES,
        PW_DEVELOPER_COMPLETE_CHALLENGES,
        PW_DEVELOPER_UNLOCK_FOOD,
        PW_DEVELOPER_OPEN_FIRST_LEVELS,
        PW_KIND_COUNT
    };

    // One "?" of a statement: a column of the table that finds the row the
    // write is for, or null for a value the write stores.
    struct Parameter {
        const char* column;
    };

    struct Write {
        Kind kind;
        // What is stored, in a log line.
        const char* description;
        // The table it writes to.
        const char* table;
        std::string sql;
        std::vector<Parameter> parameters;
        // It only adds the row its key names, with a placeholder value: a row
        // already under that key (the file's unique key refuses the write)
        // leaves it nothing to do, which is no refusal.
        bool addsMissingRow = false;
    };

    // In Kind order.
    static const std::vector<Write>& all();
    static const Write& of(Kind kind) { return all()[kind]; }

    // Runs the write on the game's connection with the game's values, one per
    // "?" in order. False, with an ERROR naming the write and the reason, when
    // it failed or changed no row: every write is meant to change one (an
    // UPDATE counts the rows it matched, changed or not), so a row that a
    // script renamed, retyped or removed is a refusal, not a success.
    // A write that only adds a missing row succeeds when the row is there.
    // A refusal is logged once per kind of write and reason, until a write of
    // that kind commits on its own.
    static bool run(Kind kind, const Torvane::DatabaseValues& values);
    // Logs the next refusal of every kind again.
    static void forgetRefusalsTold();
    // How the game stores each write.
    static bool store(Kind kind, const Torvane::DatabaseValues& values);
    // Has the engine's own writes to the player database (achievement
    // progress, held commands) go through store().
    static void routeEngineWrites();
};

} // namespace Rururuvo
