#pragma once

#include "PlayerData/PlayerDatabaseWrites.h"

#include "Database/DatabaseValue.h"

#include <string>
#include <vector>

namespace Rururuvo {

// One write of the game's list with the values it binds.
struct ResultWrite {
    PlayerDatabaseWrites::Kind kind;
    Torvane::DatabaseValues values;
};

// Writes that land together in one transaction, or not at all. A result
// that was once kept carries a token, recorded in the same transaction as
// its writes, so that a copy of it read back from the journal after it
// landed is not stored twice.
struct KeptResult {
    std::string token;
    std::vector<ResultWrite> writes;
};

} // namespace Rururuvo
