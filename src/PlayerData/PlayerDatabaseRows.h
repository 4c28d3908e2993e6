#pragma once

#include "PlayerData/PlayerDatabaseHoldings.h"

#include <string>
#include <vector>

struct sqlite3;

namespace Rururuvo {

// The rows of the player database as the game holds them: each row's keys
// (value and SQLite type), its progress as stored and as the game counts it,
// and the values kept exactly, copied into memory where nothing run on the
// connection can reach them. Two of them taken around a script show whether
// it kept every row once, under the same keys, with every value of progress
// one the game writes and none that only grows lowered.
class PlayerDatabaseRows {
public:
    // Reads the tables the game holds something in (PlayerDatabaseHoldings)
    // among the named ones that exist, with the columns each has; false with
    // SQLite's reason when any cannot be read.
    bool read(sqlite3* db, const std::vector<std::string>& tables, std::string& error);
    // Reads the rows of the tables and columns `like` read, so that a column
    // a script adds does not count as a change.
    bool readAgain(sqlite3* db, const PlayerDatabaseRows& like, std::string& error);
    // What `after`, read by readAgain() of these, did to these rows, in words;
    // empty when every row is there once with its keys and each value of
    // progress is as it was, or one the game writes and counted no lower.
    std::string changeIn(const PlayerDatabaseRows& after) const;

private:
    struct ProgressValueRead {
        // Not progress in this row (its name is not among the column's rows).
        bool held = false;
        // As ProgressValue counts and judges it.
        double counted = 0;
        bool written = false;
        // The value and its type, as bytes.
        std::string stored;
    };

    struct TableRows {
        const PlayerDatabaseHoldings::Table* holdings = nullptr;
        // The key columns the table has, in the order read.
        std::vector<std::string> keyColumns;
        // Each key set as positions in keyColumns.
        std::vector<std::vector<size_t>> keys;
        std::vector<PlayerDatabaseHoldings::Progress> progress;
        std::vector<std::string> exactColumns;
        // The table has the column that names its rows.
        bool named = false;
        // Per row: each key column's value and type, as bytes.
        std::vector<std::vector<std::string>> keyValues;
        // Per row: each progress column.
        std::vector<std::vector<ProgressValueRead>> progressValues;
        // Per row: the exact columns' values and types, empty for rows not
        // kept exactly.
        std::vector<std::string> exactValues;
    };

    static bool _readTable(sqlite3* db, const PlayerDatabaseHoldings::Table& holdings, TableRows& rows,
                           std::string& error);
    static bool _readValues(sqlite3* db, TableRows& rows, std::string& error);
    static std::string _lostOrCopied(const TableRows& before, const TableRows& after);
    static std::string _lowered(const TableRows& before, const TableRows& after);
    // What the script did to one progress column of the rows `was` (before)
    // that became `is` (after), all shown as `row`; empty when nothing wrong.
    static std::string _progressChange(const TableRows& before, const TableRows& after, size_t column,
                                       const std::vector<size_t>& was, const std::vector<size_t>& is,
                                       const std::string& row);

    std::vector<TableRows> mTables;
};

} // namespace Rururuvo
