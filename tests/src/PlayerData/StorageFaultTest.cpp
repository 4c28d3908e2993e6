/*
 * Sets up a real folder and database file in each combination of writable and read-only, and
 * checks which kind of fault StorageFault reports, both asked directly and starting from an SQLite
 * code. The checks that depend on permissions run as an ordinary user, since root writes
 * regardless of permission bits.
 */
#include "PlayerData/StorageFault.h"

#include "support/AsOrdinaryUser.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Rururuvo::StorageFault;

// A refusal to write names what refuses as the file system shows it: the
// database's folder, else its file, else neither.
TEST(StorageFaultTest, AReadOnlyRefusalNamesTheFileOrTheFolderThatRefuses)
{
    char made[] = "/tmp/rururuvo-storage-fault-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const fs::path root = made;
    // Mode 0555: without the execute bits the folder could not be entered, and the file in it
    // could not be examined.
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    struct Case {
        const char* name;
        bool fileWritable;
        bool folderWritable;
        StorageFault::Kind expected;
    };
    const Case cases[] = {
        {"read-only file in a writable folder", false, true, StorageFault::SF_FILE_READ_ONLY},
        {"writable file in a read-only folder", true, false, StorageFault::SF_READ_ONLY},
        // The folder refuses the journal whatever the file allows.
        {"read-only file in a read-only folder", false, false, StorageFault::SF_READ_ONLY},
        {"both writable", true, true, StorageFault::SF_OTHER},
    };
    // mkdtemp makes the folder for its owner alone; the ordinary user has to pass through it.
    fs::permissions(root, fs::perms::all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / c.name;
        fs::create_directories(folder);
        const fs::path database = folder / "tillow-Lite.db";
        std::ofstream(database) << "x";
        fs::permissions(database, c.fileWritable ? fs::perms::all : readable);
        // Closed only after the file exists, as a read-only folder takes no new one.
        fs::permissions(folder, c.folderWritable ? fs::perms::all : readable);
        {
            AsOrdinaryUser player;
            EXPECT_EQ(StorageFault::notWritable(database.string()).kind(), c.expected);
            // These three codes do not say what refused, so the answer must match the permissions.
            for (const int code : {SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_PERM})
                EXPECT_EQ(StorageFault::fromSQLite(code, database.string()).kind(), c.expected) << code;
        }
        // Checked with the folder still closed: a full disk is told by the code, whatever the
        // permissions.
        EXPECT_EQ(StorageFault::fromSQLite(SQLITE_FULL, database.string()).kind(), StorageFault::SF_FULL);
        // Opened again so that remove_all can delete the file inside.
        fs::permissions(folder, fs::perms::all);
    }
    fs::remove_all(root);
}

} // namespace
