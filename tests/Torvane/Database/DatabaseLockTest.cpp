#include "Database/DatabaseManager.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

// Another connection holding the file's lock when the game opens it: the
// open waits as a busy write does, instead of leaving the session without a
// database. The waits go through a wrapped default VFS whose sleep returns at
// once and may end the lock, so no test waits on a clock.
namespace {

using Torvane::DatabaseManager;

sqlite3_vfs sWrapped;
sqlite3_vfs* sReal = nullptr;
std::function<void()> sOnSleep;
int sSleeps = 0;

int sleepAtOnce(sqlite3_vfs*, int microseconds)
{
    ++sSleeps;
    if (sOnSleep) {
        std::function<void()> once;
        once.swap(sOnSleep);
        once();
    }
    return microseconds;
}

class DatabaseLockTest : public TestSupport::TempDatabaseTest {
protected:
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        sReal = sqlite3_vfs_find(nullptr);
        ASSERT_NE(sReal, nullptr);
        sWrapped = *sReal;
        sWrapped.zName = "sleepless";
        sWrapped.xSleep = sleepAtOnce;
        ASSERT_EQ(sqlite3_vfs_register(&sWrapped, 1), SQLITE_OK);
        sSleeps = 0;
        mPath = createDatabase("player.db", "CREATE TABLE LevelInfo (Name TEXT); INSERT INTO LevelInfo VALUES ('a');");
        ASSERT_EQ(sqlite3_open(mPath.c_str(), &mHolder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(mHolder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    void TearDown() override
    {
        sOnSleep = nullptr;
        sqlite3_close(mHolder);
        TempDatabaseTest::TearDown();
        sqlite3_vfs_unregister(&sWrapped);
        sqlite3_vfs_register(sReal, 1);
    }

    std::string mPath;
    sqlite3* mHolder = nullptr;
};

TEST_F(DatabaseLockTest, OpenWaitsForALockAndGivesUpOnlyAfterTheWait)
{
    struct Case {
        const char* what;
        bool released;
    };
    // Held first: once opened, the file is in WAL mode and readers no longer
    // meet the lock.
    for (const Case c : {Case{"the lock is held throughout", false}, Case{"the lock ends during the wait", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sqlite3_get_autocommit(mHolder), 0);
        sSleeps = 0;
        if (c.released)
            sOnSleep = [this] { sqlite3_exec(mHolder, "COMMIT", nullptr, nullptr, nullptr); };
        testing::internal::CaptureStderr();
        const bool opened = DatabaseManager::openDatabase(mPath);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_GE(sSleeps, 1);
        EXPECT_EQ(opened, c.released) << log;
        if (c.released) {
            EXPECT_EQ(DatabaseManager::numResults("Name", "LevelInfo", ""), 1);
        } else {
            // Many short waits before giving up, each reported as a lock.
            EXPECT_GT(sSleeps, 5);
            EXPECT_NE(log.find("database is locked"), std::string::npos) << log;
        }
    }
}

} // namespace
