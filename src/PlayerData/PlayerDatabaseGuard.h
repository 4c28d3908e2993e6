#pragma once

#include "Database/ScriptGuard.h"
#include "PlayerData/PlayerDatabaseRows.h"
#include "PlayerData/PlayerDatabaseSchema.h"
#include "PlayerData/PlayerDatabaseShape.h"

#include <string>
#include <vector>

namespace Rururuvo {

// Stands around every script run on the player's copy and lets it only add
// to what the game keeps in the seed's tables. Compared with the copy as it
// was before the script: the tables may gain plain columns and plain
// indexes, nothing else of them may go or change, and no trigger, view or
// temporary object may come; every row is still there once under the same
// keys, and none of the player's progress is lower. Anything else rolls the
// script back, and the reason names the change. A copy that keeps to this
// takes every write the game makes as it did before the script.
class PlayerDatabaseGuard : public Torvane::ScriptGuard {
public:
    explicit PlayerDatabaseGuard(const std::string& seedPath);

    void beforeScript(sqlite3* db) override;
    std::string afterScript(sqlite3* db) override;

    // The seed's tables, as read once when the guard was made.
    const std::vector<PlayerDatabaseSchema::Table>& tables() const { return mTables; }

private:
    std::vector<PlayerDatabaseSchema::Table> mTables;
    std::vector<std::string> mTableNames;
    // What a table the copy lacks must look like when a script makes it.
    PlayerDatabaseShape mSeedShape;
    std::string mSeedProblem;

    // The copy before the script, held in memory.
    PlayerDatabaseShape mShapeBefore;
    PlayerDatabaseRows mRowsBefore;
    std::string mReadProblem;
};

} // namespace Rururuvo
