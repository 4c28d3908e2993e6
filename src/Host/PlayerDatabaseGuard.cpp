/*
 * Records what a database holds before a script and compares it afterwards, answering with a
 * sentence about the first loss found or with an empty string. The constructor reads the seed
 * once; beforeScript fills the members that describe the earlier state, and afterScript passes the
 * same connection through three checks that read them. beforeScript must therefore run ahead of
 * every script, or the checks compare with an older state.
 */
#include "Host/PlayerDatabaseGuard.h"

#include "Host/PlayerDatabaseRehearsal.h"

namespace Rururuvo {

PlayerDatabaseGuard::PlayerDatabaseGuard(const std::string& seedPath)
    : mTables(PlayerDatabaseSchema::readSeed(seedPath)), mSeedRows(seedPath)
{
}

void PlayerDatabaseGuard::beforeScript(sqlite3* db)
{
    // Only what the copy has now: an older copy may lack what a later update
    // step adds.
    mBefore.clear();
    const PlayerDatabaseSchema::Columns present = PlayerDatabaseSchema::tablesOf(db);
    for (const PlayerDatabaseSchema::Table& table : mTables) {
        const auto found = present.find(table.name);
        if (found == present.end())
            continue;
        // Taking the reference creates the entry even if no column matches, so the loss of the
        // table itself is still noticed.
        std::set<std::string>& columns = mBefore[table.name];
        for (const std::string& column : table.columns)
            if (found->second.count(column))
                columns.insert(column);
    }
    mObjectsBefore = PlayerDatabaseSchema::foreignObjects(db, mTables);
    mRowsBefore = mSeedRows.presentIn(db);
    mFailingBefore = PlayerDatabaseRehearsal::failures(db);
}

std::string PlayerDatabaseGuard::afterScript(sqlite3* db)
{
    std::string problem = _lostSchema(db);
    // Each later check runs only while no problem is known, so one cause is reported and no writes
    // are tried on a copy already found damaged.
    if (problem.empty())
        problem = _lostRows(db);
    if (problem.empty())
        problem = _brokenWrite(db);
    return problem;
}

std::string PlayerDatabaseGuard::_lostSchema(sqlite3* db) const
{
    const PlayerDatabaseSchema::Columns present = PlayerDatabaseSchema::tablesOf(db);
    for (const auto& [table, columns] : mBefore) {
        const auto found = present.find(table);
        if (found == present.end())
            return "it took away the table " + table;
        for (const std::string& column : columns)
            if (!found->second.count(column))
                return "it took away the column " + table + "." + column;
    }
    for (const std::string& object : PlayerDatabaseSchema::foreignObjects(db, mTables))
        if (!mObjectsBefore.count(object))
            return "it left a " + object + " the game did not make";
    return "";
}

std::string PlayerDatabaseGuard::_lostRows(sqlite3* db) const
{
    const std::set<std::string> present = mSeedRows.presentIn(db);
    size_t lost = 0;
    std::string first;
    for (const std::string& row : mRowsBefore) {
        if (present.count(row))
            continue;
        // Keeps the first missing row as the example: with three gone, lost ends at 3 and the text
        // names that row "and more".
        if (lost++ == 0)
            first = row;
    }
    if (lost == 0)
        return "";
    return "it took away " + std::to_string(lost) + " of the seed's rows (" + first + (lost > 1 ? " and more)" : ")");
}

std::string PlayerDatabaseGuard::_brokenWrite(sqlite3* db) const
{
    for (const auto& [kind, reason] : PlayerDatabaseRehearsal::failures(db))
        if (!mFailingBefore.count(kind))
            return std::string("after it ") + PlayerDatabaseWrites::of(kind).description + " fails: " + reason;
    return "";
}

} // namespace Rururuvo
