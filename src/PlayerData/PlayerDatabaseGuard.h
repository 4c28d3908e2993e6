#pragma once

#include "Database/ScriptGuard.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/PlayerDatabaseRows.h"
#include "PlayerData/PlayerDatabaseSchema.h"
#include "PlayerData/PlayerDatabaseShape.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Rururuvo {

// Stands around every script run on the player's copy and lets it only add
// to what the game keeps in the seed's tables. Compared with the copy as it
// was before the script: the tables may gain plain columns and plain
// indexes, nothing else of them may go or change, and no trigger, view or
// temporary object may come; every row is still there once under the same
// keys, and none of the player's progress is lower. Then, as far as the
// script's step budget allows, each kind of write the game makes is tried
// and undone. Anything else rolls the script back, and the reason names the
// change.
class PlayerDatabaseGuard : public Torvane::ScriptGuard {
public:
    // Steps the trial of the game's writes may take at most, of what is left
    // of the script's budget: a tenth of the whole.
    static constexpr int64_t kTrialSteps = 1000000;

    explicit PlayerDatabaseGuard(const std::string& seedPath);

    void beforeScript(sqlite3* db, Budget& budget) override;
    std::string afterScript(sqlite3* db, Budget& budget) override;

    // The seed's tables, as read once when the guard was made.
    const std::vector<PlayerDatabaseSchema::Table>& tables() const { return mTables; }

private:
    std::string _brokenWrite(sqlite3* db, Budget& budget) const;

    std::vector<PlayerDatabaseSchema::Table> mTables;
    std::vector<std::string> mTableNames;
    // What a table the copy lacks must look like when a script makes it.
    PlayerDatabaseShape mSeedShape;
    std::string mSeedProblem;

    // The copy before the script, held in memory.
    PlayerDatabaseShape mShapeBefore;
    PlayerDatabaseRows mRowsBefore;
    std::string mReadProblem;
    // Writes that could not even be prepared before the script: an older
    // copy may lack what a later update step adds, and that is no fault of
    // the script.
    std::set<PlayerDatabaseWrites::Kind> mPreparable;
};

} // namespace Rururuvo
