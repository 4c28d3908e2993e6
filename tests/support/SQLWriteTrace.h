#pragma once

#include <sqlite3.h>

#include <functional>
#include <set>
#include <string>

namespace TestSupport {

// The insert, update, delete and replace statements run on the connection
// while `body` runs, as SQLite prepared them.
inline std::set<std::string> writesDuring(sqlite3* db, const std::function<void()>& body)
{
    std::set<std::string> writes;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            for (const char* verb : {"INSERT", "UPDATE", "DELETE", "REPLACE"})
                if (sql && sqlite3_strnicmp(sql, verb, static_cast<int>(std::string(verb).size())) == 0)
                    static_cast<std::set<std::string>*>(context)->insert(sql);
            return 0;
        },
        &writes);
    body();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return writes;
}

} // namespace TestSupport
