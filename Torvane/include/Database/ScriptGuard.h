#pragma once

#include <cstdint>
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
    // The script's step budget as the guard's own statements meet it: they
    // count against it as the script's do, so a script cannot make its check
    // take longer than the budget allows. A statement of the guard that runs
    // past the budget is interrupted and the script rolled back for it.
    class Budget {
    public:
        virtual ~Budget() = default;
        // Steps left of the budget; 0 once it is spent.
        virtual int64_t stepsLeft() const = 0;
    };

    virtual ~ScriptGuard() = default;

    virtual void beforeScript(sqlite3* db, Budget& budget) = 0;
    // Empty when the database may keep what the script did, else why not.
    virtual std::string afterScript(sqlite3* db, Budget& budget) = 0;
};

} // namespace Torvane
