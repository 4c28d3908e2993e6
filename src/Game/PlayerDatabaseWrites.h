#pragma once

#include "Database/DatabaseValue.h"

#include <string>
#include <vector>

namespace Rururuvo {

// Every kind of write the game makes to the player database, as the
// statement it runs. A downloaded script is tried against this list before it
// may stay, so a new kind of write belongs here, and the game runs each write
// through store() so that what is tried is what runs. A write that changes
// only some columns of a row binds NULL for the others.
class PlayerDatabaseWrites {
public:
    enum Kind {
        PW_BOOKING,
        PW_BEST_SCORE,
        PW_COLLECTIBLE_FOUND,
        PW_LEVEL_UNLOCK,
        PW_LEVEL_UNLOCK_BY_NAME,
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
        PW_EVENT_VALUE,
        PW_EVENT_COUNTER,
        PW_LANGUAGE,
        PW_AGE,
        PW_HUB_ALERT_SEEN,
        PW_CROSS_SELL,
        PW_CLOUD_LEVEL,
        PW_CLOUD_PACK,
        PW_CLOUD_COLLECTIBLE,
        PW_CLOUD_FOOD,
        PW_KIND_COUNT
    };

    // One "?" of a statement: the game's value in a trial is either taken
    // from a real row of the table (column) or the largest the game writes.
    struct Parameter {
        const char* column;
        Torvane::DatabaseValue largest;
    };

    struct Write {
        Kind kind;
        // What is stored, in a log line.
        const char* description;
        // The table whose real rows a trial writes to.
        const char* table;
        std::string sql;
        std::vector<Parameter> parameters;
    };

    // In Kind order.
    static const std::vector<Write>& all();
    static const Write& of(Kind kind) { return all()[kind]; }

    // Stores the write as a result of its own: it lands, or it is kept and
    // stored later (see ProgressBookings). False when it was kept.
    static bool store(Kind kind, const Torvane::DatabaseValues& values);
    // Runs the one statement on the game's connection with the game's values,
    // one per "?" in order; false when it failed or changed no row, since
    // every write is meant to change one.
    static bool run(Kind kind, const Torvane::DatabaseValues& values);
};

} // namespace Rururuvo
