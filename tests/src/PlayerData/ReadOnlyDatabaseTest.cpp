// What another copy of the game committed is read, its log included, in a
// folder it may write or not, and nothing in that folder changes.

#include "PlayerData/ReadOnlyDatabase.h"

#include "support/AsOrdinaryUser.h"

#include "platforms/desktop/OpenFolderTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Rururuvo::ReadOnlyDatabase;

// Each entry's kind, bytes and modification time, and the folder's own
// (which changes with any entry made or removed, even for a moment).
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    auto describe = [](const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        std::ostringstream described;
        described << std::oct << info.st_mode << std::dec << " " << info.st_size << " " << info.st_mtim.tv_sec << "."
                  << info.st_mtim.tv_nsec;
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            described << " " << std::string(std::istreambuf_iterator<char>(in), {});
        }
        return described.str();
    };
    entries["."] = describe(folder);
    for (const auto& entry : fs::directory_iterator(folder))
        entries[entry.path().filename().string()] = describe(entry.path());
    return entries;
}

void run(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
}

std::string storedValue(const ReadOnlyDatabase& database)
{
    sqlite3* db = database.connection();
    if (!db)
        return "(no connection)";
    sqlite3_stmt* statement = nullptr;
    std::string value = "(no row)";
    if (sqlite3_prepare_v2(db, "SELECT Value FROM Settings", -1, &statement, nullptr) != SQLITE_OK)
        value = std::string("(") + sqlite3_errmsg(db) + ")";
    else if (sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
}

enum class Left {
    // The writer closed normally: the log was folded into the file and removed.
    Closed,
    // The writer ended at once: the last value is only in the log, beside
    // its shared-memory index.
    OnlyInTheLog,
    // A database that never used a log.
    NoLog,
};

// "old" in the main file and then "new" committed, left as the case says.
void writeDatabase(const fs::path& path, Left left)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    if (left != Left::NoLog)
        run(db, "PRAGMA journal_mode=WAL");
    run(db, "CREATE TABLE Settings (Name TEXT, Value TEXT); INSERT INTO Settings VALUES ('Language', 'old')");
    if (left != Left::NoLog)
        run(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    run(db, "UPDATE Settings SET Value = 'new'");
    if (left == Left::OnlyInTheLog)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

using ReadOnlyDatabaseTest = OpenFolderTest;

TEST_F(ReadOnlyDatabaseTest, TheLastCommitIsReadAndTheFolderStaysAsItWas)
{
    struct Case {
        const char* name;
        Left left;
        bool folderReadOnly;
    };
    const Case cases[] = {
        {"closed", Left::Closed, false},
        {"closed, read-only folder", Left::Closed, true},
        {"only in the log", Left::OnlyInTheLog, false},
        {"only in the log, read-only folder", Left::OnlyInTheLog, true},
        {"no log", Left::NoLog, false},
        {"no log, read-only folder", Left::NoLog, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = mFolder / c.name;
        fs::create_directory(folder);
        writeDatabase(folder / "player.db", c.left);
        ASSERT_EQ(fs::exists(folder / "player.db-wal"), c.left == Left::OnlyInTheLog) << "the case's own setup";
        // Read and searched by all, written by none.
        const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
        const fs::perms folderPerms = c.folderReadOnly ? readOnly : fs::perms::all;
        fs::permissions(folder, folderPerms);
        const auto before = snapshot(folder);
        {
            // A writable folder is read by the one who wrote it, who could
            // change anything there.
            std::optional<AsOrdinaryUser> player;
            if (c.folderReadOnly)
                player.emplace();
            const ReadOnlyDatabase database((folder / "player.db").string());
            EXPECT_EQ(storedValue(database), "new");
        }
        EXPECT_EQ(snapshot(folder), before);
    }
}

TEST_F(ReadOnlyDatabaseTest, AFileThatIsNoDatabaseGivesNoConnectionAndIsLeftAlone)
{
    std::ofstream(mFolder / "text.db") << "not a database, but long enough to have a header of one: "
                                       << std::string(100, 'x');
    const auto before = snapshot(mFolder);
    for (const char* name : {"text.db", "missing.db"}) {
        SCOPED_TRACE(name);
        const ReadOnlyDatabase database((mFolder / name).string());
        EXPECT_EQ(database.connection(), nullptr);
    }
    EXPECT_EQ(snapshot(mFolder), before);
}

// A pipe where a file beside the database belongs would make an open wait
// for a writer that never comes. Without its index the log is not read: the
// main file is.
TEST_F(ReadOnlyDatabaseTest, APipeBesideTheDatabaseKeepsNothingWaiting)
{
    struct Case {
        const char* beside;
        Left left;
        const char* value;
    };
    const Case cases[] = {
        {"-wal", Left::Closed, "new"},
        {"-journal", Left::Closed, "new"},
        {"-shm", Left::OnlyInTheLog, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beside);
        const fs::path folder = mFolder / c.beside;
        fs::create_directory(folder);
        const fs::path database = folder / "player.db";
        writeDatabase(database, c.left);
        const fs::path pipe = database.string() + c.beside;
        fs::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
        auto read = std::async(std::launch::async, [&] { return storedValue(ReadOnlyDatabase(database.string())); });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // A writer for a moment lets the waiting open go on, so that the
            // test ends.
            ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "the read waits on the pipe";
        }
        EXPECT_EQ(read.get(), c.value);
    }
}

} // namespace
