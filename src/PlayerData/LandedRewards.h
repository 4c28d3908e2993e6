#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace Rururuvo {

// Which reward assets' scripts landed in the player database, by the asset's
// name and version as the reward catalog knows them. Written in the same
// transaction as the script, so the database alone tells whether a reward
// was given, whatever became of the catalog saved after it. The game makes
// the table for itself; no downloaded script may make, change or fill it.
class LandedRewards {
public:
    LandedRewards() = delete;

    struct Reward {
        std::string asset;
        std::string version;
    };

    static const char* const kTable;

    // Makes the table when there is none; false with the connection's error.
    static bool prepare(sqlite3* db);
    // Whether the reward's script landed (false when there is no table yet);
    // false when it could not be read.
    static bool landed(sqlite3* db, const Reward& reward, bool& landed);
    // Whether every one of them landed; false when it could not be read.
    static bool allLanded(sqlite3* db, const std::vector<Reward>& rewards, bool& landed);
    static bool mark(sqlite3* db, const Reward& reward);
};

} // namespace Rururuvo
