// SQL scripts through the script runner: statement splitting, error reports
// and the transaction checks, on a fresh database file per input. The
// runner's own authorizer refuses ATTACH, VACUUM and writing pragmas; the
// limit of no attached database stays as a second guard, so no input can make
// the run write database files outside its own folder.
#include "Database/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string sPath;

class ScriptDone : public Torvane::Callback {
public:
    void invoke(void*) override { ++calls; }
    int calls = 0;
};

void removeDatabase()
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((sPath + suffix).c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL + 1;
    // Memory-backed when the system offers it: every input makes a new file.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    sPath = std::string(folder) + "/sql_script_fuzz_" + std::to_string(getpid()) + ".db";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    removeDatabase();
    sqlite3* seed = nullptr;
    if (sqlite3_open(sPath.c_str(), &seed) != SQLITE_OK ||
        sqlite3_exec(seed, "CREATE TABLE Log (Text TEXT, Value INTEGER);", nullptr, nullptr, nullptr) != SQLITE_OK)
        __builtin_trap();
    sqlite3_close(seed);
    if (!Torvane::DatabaseManager::openDatabase(sPath, 0))
        __builtin_trap();
    sqlite3* db = Torvane::DatabaseManager::getDatabase(0);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    // A looping script (a recursive query) ends at the runner's own step
    // budget, a growing one at its growth limit.

    Torvane::FileManager::reset();
    {
        TestSupport::MemoryFiles files(10);
        files.add("/Data/fuzz.sql", std::string(reinterpret_cast<const char*>(data), size));
        ScriptDone* done = new ScriptDone();
        Torvane::SharedPtr<Torvane::Callback> completion(done);
        Torvane::DatabaseManager::runSQL(0, "/Data/fuzz.sql", completion, Torvane::SharedPtr<Torvane::Callback>());
        if (done->calls != 1)
            __builtin_trap();
        // Whatever the script did, the game's next write is not left inside it,
        // and it left no trigger or view to run inside the game's statements.
        if (!sqlite3_get_autocommit(db))
            __builtin_trap();
        sqlite3_stmt* objects = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')", -1,
                               &objects, nullptr) != SQLITE_OK ||
            sqlite3_step(objects) != SQLITE_ROW || sqlite3_column_int(objects, 0) != 0)
            __builtin_trap();
        sqlite3_finalize(objects);
    }
    Torvane::DatabaseManager::reset();
    removeDatabase();
    return 0;
}
