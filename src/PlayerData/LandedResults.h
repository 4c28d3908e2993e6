#pragma once

#include <string>

struct sqlite3;

namespace Rururuvo {

// The tokens of kept results that landed, in a table the game makes for
// itself in the player database; it lives only while a journal may still
// name them. The game relies on the table only as it makes it: anything
// else under its name (another definition, a view, an index or trigger on
// it, a row that is no token) would refuse every later landing or count a
// result as landed that never was, so it is set aside first.
class LandedResults {
public:
    LandedResults() = delete;

    static const char* const kTable;
    // The table's definition as SQLite keeps it.
    static const char* const kDefinition;

    // Why what the connection holds under the table's name is not the
    // game's table; empty when it is, or when there is none.
    static std::string foreignness(sqlite3* db);
    // Makes the table when there is none; one that is not the game's is set
    // aside first (logged), its tokens taken over. False with the
    // connection's error when that failed.
    static bool prepare(sqlite3* db);
    // Whether the token landed; false when the table could not be read.
    static bool landed(sqlite3* db, const std::string& token, bool& landed);
    static bool mark(sqlite3* db, const std::string& token);
    // Drops the table once no journal names a token, if it is the game's.
    static void forget(sqlite3* db);

private:
    static bool _setAside(sqlite3* db, const std::string& reason);
};

} // namespace Rururuvo
