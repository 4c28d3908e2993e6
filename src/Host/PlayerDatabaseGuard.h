#pragma once

#include "Database/ScriptGuard.h"
#include "Game/PlayerDatabaseWrites.h"
#include "Host/PlayerDatabaseSchema.h"
#include "Host/PlayerDatabaseSeedRows.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Rururuvo {

// Stands around every script run on the player's copy and judges it by what
// it did: after the script, every game table and column that was there before
// must still be there, no trigger or view may have come, every row of the
// seed's level, pack, collectible and food tables that was there must still
// be, and every kind of write the game makes that worked before must still
// work (tried and undone). Otherwise the script is rolled back.
class PlayerDatabaseGuard : public Torvane::ScriptGuard {
public:
    explicit PlayerDatabaseGuard(const std::string& seedPath);

    void beforeScript(sqlite3* db) override;
    std::string afterScript(sqlite3* db) override;

    // The seed's tables, as read once when the guard was made.
    const std::vector<PlayerDatabaseSchema::Table>& tables() const { return mTables; }

private:
    std::string _lostSchema(sqlite3* db) const;
    std::string _lostRows(sqlite3* db) const;
    std::string _brokenWrite(sqlite3* db) const;

    std::vector<PlayerDatabaseSchema::Table> mTables;
    PlayerDatabaseSeedRows mSeedRows;
    PlayerDatabaseSchema::Columns mBefore;
    std::set<std::string> mObjectsBefore;
    std::set<std::string> mRowsBefore;
    // Writes that failed already before the script: an older copy may lack
    // what a later update step adds, and that is no fault of the script.
    std::map<PlayerDatabaseWrites::Kind, std::string> mFailingBefore;
};

} // namespace Rururuvo
