#pragma once

#include "Text/Language.h"

#include <string>

struct sqlite3;

namespace Rururuvo {

// The language the player chose in the game, as the player's database holds
// it. Every reader of that choice goes through here, so that one rule says
// what counts as a choice: what tells the player something at start reads it
// from the file, before the game has the database open or when it never
// opens (a file that takes no writes, a folder that takes no files, a copy
// another program holds); the main menu reads it from the copy the game has
// open.
class ChosenLanguage {
public:
    ChosenLanguage() = delete;

    // The choice saved in the database at `databasePath`, read as the game
    // committed it (its log included) with nothing changed or locked. False
    // when none is saved, the file cannot be read, or the game does not offer
    // the language saved.
    static bool read(const std::string& databasePath, Torvane::Language& language);

    // The same choice read through a connection already open; false as above,
    // and for a null connection.
    static bool read(sqlite3* connection, Torvane::Language& language);
};

} // namespace Rururuvo
