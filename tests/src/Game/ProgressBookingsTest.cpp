/*
 * Checks that game results survive a database that refuses writes. ProgressBookings::book() stores
 * a result or, when the write fails, keeps it pending and tells the refusal listener the kind of
 * fault; a later book() or flush() stores what is pending. The tests switch a fault on, book,
 * switch it off and compare the stored rows with sums worked out by hand. The pending results are
 * static state shared by the tests, so a case that needs a clean start calls reset() and sets its
 * listener again.
 */
#include "Game/ProgressBookings.h"

#include "src/Game/PlayerDatabaseTestSupport.h"
#include "support/StorageFaultFiles.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Host/PlayerDatabaseSchema.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using Rururuvo::PlayerDatabaseSchema;
using Rururuvo::ProgressBookings;
using Rururuvo::StorageFault;
using Torvane::DatabaseManager;

namespace {

// The numbers of one LevelInfo row. The default of -1 stands for a row that could not be read,
// which keeps a failed read from looking like a row of zeros.
struct LevelRow {
    long long plays = -1;
    long long finishes = -1;
    long long stars = -1;
    long long bestScore = -1;
    long long playTime = -1;
    long long retries = -1;

    bool operator==(const LevelRow& other) const
    {
        return plays == other.plays && finishes == other.finishes && stars == other.stars &&
               bestScore == other.bestScore && playTime == other.playTime && retries == other.retries;
    }
};

// Lets a failed comparison print both rows in words.
std::ostream& operator<<(std::ostream& out, const LevelRow& row)
{
    return out << "plays " << row.plays << ", finishes " << row.finishes << ", stars " << row.stars << ", best "
               << row.bestScore << ", time " << row.playTime << ", retries " << row.retries;
}

// The shipped seed as the player's copy, opened through file-system faults a
// test can switch on.
class ProgressBookingsTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        mSeed = std::string(CONTENT_DIR) + "/Data/tillow-Lite.db";
        mUser = mFolder + "/tillow-Lite.db";
        // The tests work on a copy, so the seed stays whole and can serve as the source for the
        // repair of a dropped column.
        std::filesystem::copy_file(mSeed, mUser);
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        ProgressBookings::setRefusalListener([this](StorageFault fault) { mTold.push_back(fault.kind()); });
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // One above SEVERITY_ERROR silences the log, as the refused writes here are expected. The
        // old level is shared by the whole program and is put back in TearDown().
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR + 1;
    }

    void TearDown() override
    {
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        // Still set if a test ended while the lock was held; closing the connection gives the lock
        // up.
        if (mHolder)
            sqlite3_close(mHolder);
        PlayerDatabaseTest::TearDown();
    }

    // Read through a connection of its own, as the next start would.
    LevelRow stored(const std::string& level) const
    {
        // A second connection sees what was committed and nothing that the game's own connection
        // holds back. If opening, preparing or stepping fails, the row keeps its -1 values.
        LevelRow row;
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2(mUser.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "SELECT TimesPlayed, TimesFinished, Stars, BestScore, PlayTime, TimesRetried "
                               "FROM LevelInfo WHERE PackName = 'LP_ONE' AND Name = ?",
                               -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, level.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                row = {sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                       sqlite3_column_int64(statement, 2), sqlite3_column_int64(statement, 3),
                       sqlite3_column_int64(statement, 4), sqlite3_column_int64(statement, 5)};
        }
        // The statement goes before the connection, because sqlite3_close() refuses to close while
        // a statement is open. Both calls accept null, so a failed open or prepare needs no branch
        // of its own.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return row;
    }

    // Reads through the game's connection, unlike stored(). A missing row counts as locked.
    bool unlocked(const std::string& level) const
    {
        Torvane::DatabaseIterator row("Unlocked", "LevelInfo", "PackName = 'LP_ONE' AND Name = ?", "", {level});
        return row.next() && row.getIntAtIndex(0) == 1;
    }

    // A result for LN_FIRST_DIG, the level stored() is asked about; "unlock" names a level this
    // result opens, empty for none. Retries are left at their default and set by the caller where
    // they matter.
    static ProgressBookings::LevelResult result(int plays, int finishes, int stars, int score, int time,
                                                const std::string& unlock = "")
    {
        ProgressBookings::LevelResult result;
        result.packName = "LP_ONE";
        result.levelName = "LN_FIRST_DIG";
        result.plays = plays;
        result.finishes = finishes;
        result.stars = stars;
        result.bestScore = score;
        result.playTime = time;
        result.unlockLevel = unlock;
        return result;
    }

    std::string mSeed;
    std::string mUser;
    // The connection that plays the other program and holds the lock; null while no lock is taken.
    sqlite3* mHolder = nullptr;
    // The kinds of fault the listener was told, in order, so its size is the number of alerts.
    std::vector<StorageFault::Kind> mTold;
    int32_t mSavedSeverity = 0;
    TestSupport::StorageFaultFiles mFiles;
};

// Each fault refuses two results (a win, then a poorer one); once freed, the
// next result or the flush at exit stores all three, each counted once.
TEST_F(ProgressBookingsTest, RefusedResultsAreKeptAndStoredOnceWhenTheDatabaseTakesWritesAgain)
{
    struct Fault {
        const char* name;
        StorageFault::Kind told;
        // What the fault itself leaves of the stored best score.
        long long bestScoreLeft;
        std::function<void()> take;
        std::function<void()> free;
    };
    const Fault faults[] = {
        {"full disk", StorageFault::SF_FULL, 120, [] { TestSupport::StorageFaultFiles::setDiskFull(true); },
         [] { TestSupport::StorageFaultFiles::setDiskFull(false); }},
        {"lock taken by another program during play", StorageFault::SF_IN_USE, 120,
         [this] {
             ASSERT_EQ(sqlite3_open(mUser.c_str(), &mHolder), SQLITE_OK);
             // An exclusive transaction shuts other connections out of the file until it ends.
             // Closing the connection in the next lambda rolls it back.
             ASSERT_EQ(sqlite3_exec(mHolder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [this] {
             sqlite3_close(mHolder);
             mHolder = nullptr;
         }},
        {"missing column", StorageFault::SF_DAMAGED, 0,
         [] {
             ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(),
                                                        "ALTER TABLE LevelInfo DROP COLUMN BestScore"));
         },
         // The next start mends the table from the seed.
         [this] {
             ASSERT_TRUE(PlayerDatabaseSchema::repair(DatabaseManager::firstEntryInMap(), mSeed));
         }},
    };
    for (const bool byFlush : {false, true}) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(fault.name) + (byFlush ? ", stored by the flush at exit" : ", stored with the next result"));
            // Each case is a run of its own.
            ProgressBookings::reset();
            ProgressBookings::setRefusalListener([this](StorageFault told) { mTold.push_back(told.kind()); });
            mTold.clear();
            // Puts both levels back to known numbers, since the case before has raised the counts
            // and unlocked LN_DOWNHILL.
            ASSERT_TRUE(DatabaseManager::queryDatabase(
                DatabaseManager::firstEntryInMap(),
                "UPDATE LevelInfo SET TimesPlayed = 4, TimesFinished = 2, Stars = 1, BestScore = 120, PlayTime = 50, "
                "TimesRetried = 0, Unlocked = 0 WHERE Name IN ('LN_FIRST_DIG', 'LN_DOWNHILL')"));
            const LevelRow before = stored("LN_FIRST_DIG");
            ASSERT_EQ(before, (LevelRow{4, 2, 1, 120, 50, 0}));

            fault.take();
            EXPECT_FALSE(ProgressBookings::book(result(1, 1, 3, 300, 30, "LN_DOWNHILL")));
            // Poorer than the win before it, with 2 stars against 3 and 200 points against 300, so
            // storing the last result as it stands would lower the row. Its 5 retries show that
            // this field is kept as well.
            ProgressBookings::LevelResult retried = result(2, 0, 2, 200, 20);
            retried.retries = 5;
            EXPECT_FALSE(ProgressBookings::book(retried));
            // Two results were refused, but the listener heard of the first one alone.
            EXPECT_EQ(mTold, std::vector<StorageFault::Kind>{fault.told}) << "told once, with the reason";
            EXPECT_GT(ProgressBookings::pendingCount(), 0u);
            fault.free();
            // The row as it was before the fault, apart from what the fault itself destroyed. A
            // half-written result, say a play counted without its stars, would show up here.
            LevelRow unchanged = before;
            unchanged.bestScore = fault.bestScoreLeft;
            EXPECT_EQ(stored("LN_FIRST_DIG"), unchanged) << "nothing of a refused result was written";
            EXPECT_FALSE(unlocked("LN_DOWNHILL"));

            if (byFlush) {
                EXPECT_TRUE(ProgressBookings::flush());
            } else {
                // A third result, with one play and 5 of play time, whose success also has to
                // carry the two pending ones into the database.
                EXPECT_TRUE(ProgressBookings::book(result(1, 0, 0, 0, 5)));
            }
            EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
            const int extraPlays = byFlush ? 0 : 1;
            const int extraTime = byFlush ? 0 : 5;
            // Counts and times add up, while stars and score take the best. Plays are 4 + 1 + 2,
            // with one more from the third result; time is 50 + 30 + 20, with 5 more; stars are
            // the highest of 1, 3 and 2, and the score the highest of 300 and 200 and what was
            // stored.
            const LevelRow expected{4 + 3 + extraPlays, 2 + 1, 3, 300, 50 + 50 + extraTime, 5};
            EXPECT_EQ(stored("LN_FIRST_DIG"), expected);
            EXPECT_TRUE(unlocked("LN_DOWNHILL"));

            // Stored once: neither a flush nor the next result books them again.
            EXPECT_TRUE(ProgressBookings::flush());
            // A result that brings a single play and nothing else, so any other difference in the
            // row would come from a pending result booked twice.
            EXPECT_TRUE(ProgressBookings::book(result(1, 0, 0, 0, 0)));
            LevelRow after = expected;
            after.plays += 1;
            EXPECT_EQ(stored("LN_FIRST_DIG"), after);
            EXPECT_EQ(mTold.size(), 1u);
        }
    }
}

// The alert is once a run, not once a fault: a second fault later in the run
// keeps the results as well but tells nobody again.
TEST_F(ProgressBookingsTest, ThePlayerIsToldOnceARunAndAChallengeIsKeptLikeALevel)
{
    const auto challenge = [](int plays, int completions) {
        ProgressBookings::ChallengeResult result;
        result.challengeId = 1;
        result.plays = plays;
        result.completions = completions;
        return result;
    };
    const auto challengeRow = [] {
        Torvane::DatabaseIterator row("TimesPlayed, TimesCompleted, Completed", "TolvekChallengeInfo", "ID = 1");
        // An empty vector stands for a missing row, which cannot be mistaken for a row of zeros.
        return row.next() ? std::vector<int>{row.getIntAtIndex(0), row.getIntAtIndex(1), row.getIntAtIndex(2)}
                          : std::vector<int>{};
    };
    ASSERT_EQ(challengeRow(), (std::vector<int>{0, 0, 0}));

    TestSupport::StorageFaultFiles::setDiskFull(true);
    EXPECT_FALSE(ProgressBookings::book(challenge(1, 1)));
    // Shows that the booking failed because the simulated full disk turned a write away, and not
    // for some other reason.
    EXPECT_GT(TestSupport::StorageFaultFiles::refusedWrites(), 0);
    TestSupport::StorageFaultFiles::setDiskFull(false);
    EXPECT_TRUE(ProgressBookings::book(challenge(1, 0)));
    // Both bookings are in: plays 1 + 1, completions 1 + 0. The completed flag comes from the kept
    // first one, as the second did not complete the challenge.
    EXPECT_EQ(challengeRow(), (std::vector<int>{2, 1, 1}));

    TestSupport::StorageFaultFiles::setDiskFull(true);
    EXPECT_FALSE(ProgressBookings::book(result(1, 1, 2, 10, 1)));
    TestSupport::StorageFaultFiles::setDiskFull(false);
    EXPECT_EQ(mTold, std::vector<StorageFault::Kind>{StorageFault::SF_FULL});
    // Empties the pending results, so that the next part has just its own one to discard.
    EXPECT_TRUE(ProgressBookings::flush());

    // The progress the kept results belong to is thrown away by a reset.
    TestSupport::StorageFaultFiles::setDiskFull(true);
    EXPECT_FALSE(ProgressBookings::book(result(1, 1, 2, 10, 1)));
    TestSupport::StorageFaultFiles::setDiskFull(false);
    ProgressBookings::discard();
    // Read after the discard and before the flush: a result that was still pending would change
    // the row in between.
    const LevelRow before = stored("LN_FIRST_DIG");
    EXPECT_TRUE(ProgressBookings::flush());
    EXPECT_EQ(stored("LN_FIRST_DIG"), before);
}

// A hostile or damaged stored count neither wraps nor turns negative, as the
// game reads it.
TEST_F(ProgressBookingsTest, DamagedStoredCountsAreClampedAsTheGameReadsThem)
{
    // TimesPlayed is read as 2147483647 and stays there when 3 are added. -7, NULL and the text
    // count as 0, giving 1 finish, 2 stars and a score of 50. A play time of 2147483000 + 1000
    // would pass the 32-bit limit and stops at 2147483647.
    ASSERT_TRUE(DatabaseManager::queryDatabase(
        DatabaseManager::firstEntryInMap(),
        "UPDATE LevelInfo SET TimesPlayed = 9223372036854775807, TimesFinished = -7, Stars = NULL, "
        "BestScore = 'lots', PlayTime = 2147483000 WHERE Name = 'LN_FIRST_DIG'"));
    EXPECT_TRUE(ProgressBookings::book(result(3, 1, 2, 50, 1000)));
    EXPECT_EQ(stored("LN_FIRST_DIG"), (LevelRow{2147483647, 1, 2, 50, 2147483647, 0}));
}

} // namespace
