#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace Rururuvo {

// The schema of some tables of a database as SQLite reports it (the table's
// text, its columns, indexes and references), with every trigger, view and
// temporary object of the connection, and whole the tables the game makes
// for itself. Two shapes taken around a script show what the script did to
// the tables the game writes: it may add plain columns and plain indexes to
// the seed's, nothing else, and leave the game's own as they were.
class PlayerDatabaseShape {
public:
    struct Column {
        std::string name;
        std::string type;
        bool notNull = false;
        bool hasDefault = false;
        std::string fallback;
        int primaryKey = 0;
        // Generated columns are hidden.
        int hidden = 0;
    };
    struct Index {
        std::string name;
        bool unique = false;
        // "c" made by CREATE INDEX, "u" by UNIQUE, "pk" by PRIMARY KEY.
        std::string origin;
        bool partial = false;
        // The table's column of each key, -1 the row id, -2 an expression.
        std::vector<int> keyColumns;
        // Its text and everything SQLite reports of it, to compare whole.
        std::string description;
    };
    struct Table {
        std::string name;
        std::string sql;
        std::vector<Column> columns;
        std::map<std::string, Index> indexes;
        std::string references;
    };

    // Reads the named tables that exist (by name, any case) and the other
    // objects; false with SQLite's reason when any of it cannot be read.
    bool read(sqlite3* db, const std::vector<std::string>& tables, std::string& error);

    // What `after` took away or changed of this shape's tables, or made that
    // may constrain a write (named in words); empty when it only added plain
    // columns, plain indexes and other tables. A table of `reference` that
    // this shape lacks and `after` has must be the reference's with plain
    // additions. Nothing of a table the game makes for itself may come, go
    // or change, its rows included.
    std::string changeIn(const PlayerDatabaseShape& after, const PlayerDatabaseShape& reference) const;

    const Table* table(const std::string& name) const;

private:
    // Everything under the name of a table the game makes for itself, or on
    // it, and its rows, by the table's name.
    struct Own {
        bool exists = false;
        std::string objects;
        std::string rows;
    };

    bool _readOwn(sqlite3* db, const std::string& name, Own& own, std::string& error);

    std::map<std::string, Table> mTables;
    std::map<std::string, Own> mOwn;
    // "trigger <name> on <table>", "view <name>", "temporary <type> <name>".
    std::set<std::string> mOthers;
};

} // namespace Rururuvo
