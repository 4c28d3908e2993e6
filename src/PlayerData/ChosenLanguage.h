#pragma once

#include "Text/Language.h"

#include <string>

namespace Rururuvo {

// The language the player chose in the game, as the player's database holds
// it. Whatever tells the player something at start reads it here, before the
// game has the database open or when it never opens: a file that takes no
// writes, a folder that takes no files, a copy another program holds.
class ChosenLanguage {
public:
    ChosenLanguage() = delete;

    // The choice saved in the database at `databasePath`, read as the game
    // committed it (its log included) with nothing changed or locked. False
    // when none is saved, the file cannot be read, or the game does not offer
    // the language saved.
    static bool read(const std::string& databasePath, Torvane::Language& language);
};

} // namespace Rururuvo
