#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace Rururuvo {

// The player database's tables as the shipped seed has them: the tables and
// columns the game reads. Used to keep a downloaded script from taking any of
// them away and to make a lost table or column again at start.
class PlayerDatabaseSchema {
public:
    struct Table {
        std::string name;
        std::string createSql;
        std::vector<std::string> columns;
    };
    // Table name to column names.
    using Columns = std::map<std::string, std::set<std::string>>;

    // The tables the game makes for itself outside the seed: held like the
    // seed's, and no script may make, change or fill one.
    static const std::vector<std::string>& ownTables();

    // The seed's tables; empty (logged) when the seed cannot be read.
    static std::vector<Table> readSeed(const std::string& seedPath);
    // The tables of a connection with their columns.
    static Columns tablesOf(sqlite3* db);
    // "trigger <name> on <table>" and "view <name>" for every trigger on one of
    // the tables and every view: the game makes none.
    static std::set<std::string> foreignObjects(sqlite3* db, const std::vector<Table>& tables);

    // On the open copy under the key: every seed table it lacks is made again
    // with the seed's rows (a missing LevelInfo would leave the game without
    // levels for good), every seed column a table lacks is added as the seed
    // declares it (without it every write to the table fails), and triggers
    // and views the game did not make are dropped. Each repair is logged.
    // False when the repair failed; then nothing of it stays.
    static bool repair(int key, const std::string& seedPath);
    // The same with the seed's tables already read.
    static bool repair(int key, const std::vector<Table>& tables, const std::string& seedPath);
};

} // namespace Rururuvo
