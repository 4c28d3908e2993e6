#pragma once

#include <string>

struct sqlite3;

namespace Torvane {

// Looks at a database around every SQL script the script runner runs on it:
// once before the script and once after it, still inside the script's
// savepoint. A problem named after the script rolls the whole script back.
// Nothing the guard does is kept: the connection commits nothing until the
// runner has accepted the script, and a look during which SQLite ends the
// transaction refuses the script.
// The owner of a database registers one (DatabaseManager::setScriptGuard) to
// keep what it depends on out of a script's reach.
class ScriptGuard {
public:
    virtual ~ScriptGuard() = default;

    // The guard's statements count against the script's step budget as the
    // script's do, so a script cannot make its check take longer than the
    // budget allows: one that runs past it is interrupted and the script
    // rolled back for it.
    virtual void beforeScript(sqlite3* db) = 0;
    // Empty when the database may keep what the script did, else why not.
    virtual std::string afterScript(sqlite3* db) = 0;
};

} // namespace Torvane
