#pragma once

#include <string>

struct sqlite3;

namespace Torvane {

// Looks at a database around every SQL script the script runner runs on it:
// once before the script and once after it, still inside the script's
// savepoint. A problem named after the script rolls the whole script back.
// The owner of a database registers one (DatabaseManager::setScriptGuard) to
// keep what it depends on out of a script's reach.
class ScriptGuard {
public:
    virtual ~ScriptGuard() = default;

    virtual void beforeScript(sqlite3* db) = 0;
    // Empty when the database may keep what the script did, else why not.
    virtual std::string afterScript(sqlite3* db) = 0;
};

} // namespace Torvane
