/*
 * Records which reward scripts have landed, as pairs of asset and version in one table of the
 * player database. prepare makes the table, and mark needs it to be there. landed can be asked
 * earlier, as a missing table counts as nothing landed. The return value only tells whether the
 * database could be read or written; the answer itself comes through the output parameter.
 */
#include "PlayerData/LandedRewards.h"

#include <sqlite3.h>

namespace Rururuvo {

const char* const LandedRewards::kTable = "RewardsLanded";

namespace {

// The statement run to its end with text parameters; the first column of its
// first row, if any. False with the connection's error when it failed.
bool run(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters,
         std::string* first = nullptr)
{
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    for (size_t i = 0; result == SQLITE_OK && i < parameters.size(); ++i)
        result = sqlite3_bind_text(statement, static_cast<int>(i) + 1, parameters[i].c_str(),
                                   static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
    bool read = false;
    // Rows after the first are stepped through but not read, as only SQLITE_DONE counts as
    // success.
    while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
        if (first && !read) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            *first = text ? reinterpret_cast<const char*>(text) : "";
            read = true;
        }
        result = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

} // namespace

bool LandedRewards::prepare(sqlite3* db)
{
    return run(db,
               std::string("CREATE TABLE IF NOT EXISTS main.") + kTable +
                   " (Asset TEXT NOT NULL, Version TEXT NOT NULL, PRIMARY KEY (Asset, Version))",
               {});
}

bool LandedRewards::landed(sqlite3* db, const Reward& reward, bool& landed)
{
    std::string count;
    // Querying a table that does not exist is an error in SQLite, so its presence is looked up
    // first.
    if (!run(db, "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ?", {kTable}, &count))
        return false;
    landed = false;
    if (count == "0")
        return true;
    if (!run(db, std::string("SELECT count(*) FROM main.") + kTable + " WHERE Asset = ? AND Version = ?",
             {reward.asset, reward.version}, &count))
        return false;
    landed = count != "0";
    return true;
}

bool LandedRewards::allLanded(sqlite3* db, const std::vector<Reward>& rewards, bool& landed)
{
    landed = true;
    // Goes on after a reward that has not landed, so that a later read error is still reported. An
    // empty list counts as landed.
    for (const Reward& reward : rewards) {
        bool one = false;
        if (!LandedRewards::landed(db, reward, one))
            return false;
        landed = landed && one;
    }
    return true;
}

// Marking the same pair twice succeeds and leaves one row; the same asset with another version
// gets a row of its own.
bool LandedRewards::mark(sqlite3* db, const Reward& reward)
{
    return run(db, std::string("INSERT OR IGNORE INTO main.") + kTable + " (Asset, Version) VALUES (?, ?)",
               {reward.asset, reward.version});
}

} // namespace Rururuvo
