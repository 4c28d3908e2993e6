#pragma once

#include "PlayerData/PlayerDatabaseWrites.h"

#include <functional>
#include <map>
#include <set>
#include <string>

struct sqlite3;

namespace Rururuvo {

// Tries every kind of write the game makes (PlayerDatabaseWrites) on every
// real row of its table, with the largest values the game writes, and undoes
// all of it: what a script did to the tables shows in the game's own
// statements before any of them runs for real.
class PlayerDatabaseRehearsal {
public:
    // The writes that failed, in the list's order, with SQLite's reason. The
    // connection is left as it was, inside whatever transaction it was in.
    static std::map<PlayerDatabaseWrites::Kind, std::string> failures(sqlite3* db);
    // The same, asking goOn() before each statement: once it says no, no
    // further write is tried and only the failures met so far are told.
    static std::map<PlayerDatabaseWrites::Kind, std::string> failures(sqlite3* db, const std::function<bool()>& goOn);
    // The writes whose statements SQLite can prepare on the connection: one
    // that cannot lacks a table or column, which runs nothing.
    static std::set<PlayerDatabaseWrites::Kind> preparable(sqlite3* db);
};

} // namespace Rururuvo
