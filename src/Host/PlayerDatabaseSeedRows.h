#pragma once

#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace Rururuvo {

// The rows of the seed's level, pack, collectible and food tables by the keys
// the game finds them with. The game only updates these rows: one that is
// gone takes a level, a pack or a collectible with it for good.
class PlayerDatabaseSeedRows {
public:
    // Empty (logged) when the seed cannot be read.
    explicit PlayerDatabaseSeedRows(const std::string& seedPath);

    // Which of the seed's rows the connection holds, as "<table> <key>".
    std::set<std::string> presentIn(sqlite3* db) const;

private:
    struct Table {
        const char* name;
        const char* keyColumns;
    };
    static const std::vector<Table>& _tables();
    static std::set<std::string> _rowsOf(sqlite3* db);

    std::set<std::string> mRows;
};

} // namespace Rururuvo
