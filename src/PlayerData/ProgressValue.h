#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3_stmt;

namespace Torvane {
class DatabaseIterator;
}

namespace Rururuvo {

// One stored value of the player's progress, as the game counts it and as
// the game itself writes it. The game and the guard of downloaded scripts
// read progress only here, so what a script is allowed to leave behind is
// exactly what the game then counts.
class ProgressValue {
public:
    enum Kind {
        PV_STARS,       // 0 to 3
        PV_COUNT,       // counts, scores and whole hours: 0 to 2147483647
        PV_DAY,         // a local day number (days since 1970): 0 to today by the game's clock
        PV_TIME,        // Unix seconds the game writes as now: 0 to now by the game's clock
        PV_LOCAL_TIME,  // the same in local time (Unix seconds plus the zone's offset)
        PV_SECONDS,     // whole seconds, 0 to 2147483647, kept as a float by a REAL column
        PV_FLAG,        // 0 or 1
        PV_COLLECTIBLE, // the id of the level's collectible found, -1 for none
        PV_PERCENT,     // 0 to 100, fractions too
        PV_REFRESH_INTERVAL, // seconds between cross-sell refreshes, as the service may set them
    };

    // What the game counts for the stored value: SQLite's 64-bit integer of
    // it held to the kind's range (a flag is set when that integer is not
    // 0); a percent is its float held to 0..100. Damaged values count as
    // something the game could have written, never as a wrapped 32-bit one;
    // a day after today counts as today, a time after now as now.
    static int64_t counted(Kind kind, int64_t stored);
    static int64_t read(Kind kind, const Torvane::DatabaseIterator& row, int index);
    static double read(Kind kind, sqlite3_stmt* statement, int column);
    // A percent as the game counts it, fractions kept: 0 to 100.
    static double readPercent(const Torvane::DatabaseIterator& row, int index);

    // Whether the value is one the game itself writes for the kind: an
    // INTEGER within the range (for a day, none after today), its decimal
    // text as a text column keeps it, or for seconds and percents a float
    // within it (whole for seconds). Other text, blobs, NULL and fractions
    // are not.
    static bool written(Kind kind, sqlite3_stmt* statement, int column);

    // The number a text holds when it is wholly one as the game writes
    // numbers into text: plain decimal of a 64-bit integer, nothing around
    // it. Anything else ("", "abc", "12abc", " 12", "012") is none.
    static std::optional<int64_t> wholeNumber(const std::string& text);
};

} // namespace Rururuvo
