#pragma once

#include "Database/ScriptGuard.h"
#include "Host/PlayerDatabaseSchema.h"

#include <set>
#include <string>
#include <vector>

namespace Rururuvo {

// Stands around every script run on the player's copy: after the script,
// every game table and column that was there before must still be there, and
// no trigger or view may have come; otherwise the script is rolled back.
class PlayerDatabaseGuard : public Torvane::ScriptGuard {
public:
    explicit PlayerDatabaseGuard(const std::string& seedPath);

    void beforeScript(sqlite3* db) override;
    std::string afterScript(sqlite3* db) override;

    // The seed's tables, as read once when the guard was made.
    const std::vector<PlayerDatabaseSchema::Table>& tables() const { return mTables; }

private:
    std::vector<PlayerDatabaseSchema::Table> mTables;
    PlayerDatabaseSchema::Columns mBefore;
    std::set<std::string> mObjectsBefore;
};

} // namespace Rururuvo
