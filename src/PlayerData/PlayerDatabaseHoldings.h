#pragma once

#include "PlayerData/ProgressValue.h"

#include <string>
#include <vector>

namespace Rururuvo {

// What the game holds in each table of the player database: the columns it
// finds a row by, the player's progress that only ever grows (and the few
// values held only to what the game writes), and the values it keeps exactly. A downloaded script may add rows and raise progress; it
// may not take a row away, copy or re-key one, or lower what the player has.
class PlayerDatabaseHoldings {
public:
    struct Progress {
        std::string column;
        ProgressValue::Kind kind;
        // When not empty, only the rows whose exactKey column holds one of
        // these keep the column as progress.
        std::vector<std::string> rows;
        // False for a value the game both raises and lowers: it is only held
        // to what the game writes.
        bool grows = true;
    };

    struct Table {
        std::string name;
        // Every set of columns the game finds a row by.
        std::vector<std::vector<std::string>> keys;
        std::vector<Progress> progress;
        // The column that names a row. The rows whose exactKey column holds
        // one of exactRows keep every one of exactColumns exactly.
        std::string exactKey;
        std::vector<std::string> exactRows;
        std::vector<std::string> exactColumns;
    };

    static const std::vector<Table>& tables();
    // Null for a table the game holds nothing in.
    static const Table* of(const std::string& table);
};

} // namespace Rururuvo
