// Column definitions as a script's ALTER TABLE ADD COLUMN leaves them in a
// table's text, read by the plain grammar. Whatever the reading takes as
// plain, SQLite must add as a column that is neither generated nor a key and
// that refuses no write to the table's other columns.
#include "Database/PlainColumn.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool run(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Torvane::PlainColumn> additions;
    std::string why;
    Torvane::PlainColumn::parseAdditions(text, additions, why);

    Torvane::PlainColumn column;
    if (!Torvane::PlainColumn::parse(text, column, why) || text.find('\0') != std::string::npos)
        return 0;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK || !run(db, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);"))
        __builtin_trap();
    if (run(db, "ALTER TABLE t ADD COLUMN " + text)) {
        sqlite3_stmt* info = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, \"notnull\", pk, hidden FROM pragma_table_xinfo('t') WHERE cid = 1",
                               -1, &info, nullptr) != SQLITE_OK ||
            sqlite3_step(info) != SQLITE_ROW)
            __builtin_trap();
        const unsigned char* name = sqlite3_column_text(info, 0);
        if (!name || column.name != reinterpret_cast<const char*>(name) ||
            (sqlite3_column_int(info, 1) != 0) != column.notNull || sqlite3_column_int(info, 2) != 0 ||
            sqlite3_column_int(info, 3) != 0)
            __builtin_trap();
        sqlite3_finalize(info);
        for (const char* write : {"INSERT INTO t (a) VALUES (2)", "UPDATE t SET a = 9223372036854775807",
                                  "UPDATE t SET a = -1.5", "UPDATE t SET a = 'text'", "UPDATE t SET a = NULL",
                                  "DELETE FROM t WHERE a IS NULL"})
            if (!run(db, write))
                __builtin_trap();
    }
    sqlite3_close(db);
    return 0;
}
