#pragma once

#include <string>

namespace Rururuvo {

// What the player's copy of the player database is, found without changing
// it. Only a file that is no database, fails its integrity check or holds
// none of the player's tables may be set aside; every other state keeps the
// file where it is.
class PlayerDatabaseCheck {
public:
    enum State {
        // Nothing at the path.
        PDC_MISSING,
        // A database with its version row.
        PDC_USABLE,
        // The player's progress is there but the version row or the Settings
        // table is not: repaired, never replaced.
        PDC_NO_VERSION,
        // Another connection holds its lock; found without waiting for it.
        PDC_BUSY,
        PDC_READ_ONLY,
        // A link out of its folder, a folder, a FIFO or a file that cannot be
        // opened at all: left alone.
        PDC_REFUSED,
        // Not a database, damaged, or a database without the player's tables.
        PDC_NOT_A_DATABASE,
    };

    State state = PDC_MISSING;
    int version = -1;
    // SQLite's or the file system's words for anything but a usable copy.
    std::string reason;

    static PlayerDatabaseCheck inspect(const std::string& path);
    // Whether the state means the file is neither used nor set aside.
    bool keepsFileUntouched() const;
    static const char* describe(State state);
};

} // namespace Rururuvo
