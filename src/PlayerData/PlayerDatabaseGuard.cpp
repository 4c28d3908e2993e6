/*
 * Records the player's database before a script and compares it afterwards. The constructor reads
 * the seed once for the table names and their expected shape. Each script then needs beforeScript
 * and afterScript in that order on the same database, since the second compares with what the
 * first stored. Text returned by afterScript is the reason to refuse the script.
 */
#include "PlayerData/PlayerDatabaseGuard.h"

#include <sqlite3.h>

namespace Rururuvo {

PlayerDatabaseGuard::PlayerDatabaseGuard(const std::string& seedPath)
    : mTables(PlayerDatabaseSchema::readSeed(seedPath))
{
    for (const PlayerDatabaseSchema::Table& table : mTables)
        mTableNames.push_back(table.name);
    sqlite3* seed = nullptr;
    std::string error;
    if (mTables.empty())
        error = "it holds no table";
    else if (sqlite3_open_v2(seedPath.c_str(), &seed, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        error = seed ? sqlite3_errmsg(seed) : "out of memory";
    else
        mSeedShape.read(seed, mTableNames, error);
    // Without the seed nothing tells what the game keeps: no script may stay.
    if (!error.empty())
        mSeedProblem = "the seed player database " + seedPath + " could not be read (" + error +
                       "), so nothing can be checked";
    sqlite3_close(seed);
}

void PlayerDatabaseGuard::beforeScript(sqlite3* db)
{
    // Nothing can be returned from here, so a failed read is kept for afterScript to report.
    // Clearing it first keeps one script's failure from refusing the next.
    mReadProblem.clear();
    std::string error;
    if (!mShapeBefore.read(db, mTableNames, error) || !mRowsBefore.read(db, mTableNames, error))
        mReadProblem = "the player database could not be read before it: " + error;
}

std::string PlayerDatabaseGuard::afterScript(sqlite3* db)
{
    // Set only in the constructor and not cleared, so a seed that could not be read refuses each
    // script for as long as this guard lives.
    if (!mSeedProblem.empty())
        return mSeedProblem;
    if (!mReadProblem.empty())
        return mReadProblem;
    PlayerDatabaseShape shape;
    PlayerDatabaseRows rows;
    std::string error;
    if (!shape.read(db, mTableNames, error))
        return "the player database could not be read after it: " + error;
    // A table or column taken away is named as such before its rows, which
    // can no longer be read, are.
    std::string change = mShapeBefore.changeIn(shape, mSeedShape);
    if (!change.empty())
        return change;
    if (!rows.readAgain(db, mRowsBefore, error))
        return "the player database could not be read after it: " + error;
    return mRowsBefore.changeIn(rows);
}

} // namespace Rururuvo
