/*
 * Runs DatabaseManager and DatabaseIterator against real SQLite files in a temporary folder. The
 * fixture opens a two-row Players table under key 0; tests write through the manager and read back
 * through iterators or the count and sum helpers. Open connections live in a static map by key,
 * and the forms without a key act on the lowest one, so tests that open further keys change where
 * such calls go. Failures are seen as false results together with the text captured from stderr.
 */
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "TempDatabase.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using Torvane::Color;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::DatabaseValues;

namespace {

// The two rows differ in each column that the tests compare, while Big starts at 0 so that rows
// with large values stand out. The NULL in bob's Tint serves the check on reading a missing value.
const char* const kSchema =
    "CREATE TABLE Players (Name TEXT, Score INTEGER, Big INTEGER, Ratio REAL, Tint TEXT);"
    "INSERT INTO Players VALUES ('ann', 10, 0, 0.5, '255 0 128');"
    "INSERT INTO Players VALUES ('bob', 20, 0, 1.5, NULL);";

class DatabaseManagerTest : public TestSupport::TempDatabaseTest {
protected:
    void SetUp() override
    {
        // The base has to run first because it prepares the folder that createDatabase() writes
        // into. If the open fails, the fatal assertion keeps the test body from running.
        TempDatabaseTest::SetUp();
        mPath = createDatabase("player.db", kSchema);
        ASSERT_TRUE(DatabaseManager::openDatabase(mPath));
    }

    // Reads in rowid order, which for these tables is the order of insertion, so the result can be
    // compared with a fixed list.
    std::vector<std::string> names(const std::string& where = "")
    {
        std::vector<std::string> result;
        DatabaseIterator rows("Name", "Players", where, "rowid");
        while (rows.next())
            result.push_back(rows.getStringAtIndex(0));
        return result;
    }

    int scoreOf(const std::string& name)
    {
        DatabaseIterator rows("Score", "Players", "Name = ?", "", {name});
        // INT_MIN marks a missing row; no score used in these tests comes near it.
        return rows.next() ? rows.getIntAtIndex(0) : INT_MIN;
    }

    std::string mPath;
};

// Does without the fixture so that no connection is open. The first assertion confirms that, since
// -1 is what the manager reports for an empty map and an earlier test might have left a connection
// behind.
TEST(DatabaseManagerClosedTest, WithNoDatabaseEverythingFailsQuietly)
{
    ASSERT_EQ(DatabaseManager::firstEntryInMap(), -1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DatabaseManager::insertEntry("T", "", "1"));
    EXPECT_FALSE(DatabaseManager::updateEntry("T", "a = 1", ""));
    EXPECT_FALSE(DatabaseManager::deleteEntry("T", ""));
    EXPECT_FALSE(DatabaseManager::incrementValue("T", "a", "1"));
    EXPECT_FALSE(DatabaseManager::insertBoundEntry("T", "", {1}));
    EXPECT_EQ(DatabaseManager::numResults("*", "T", ""), 0);
    EXPECT_EQ(DatabaseManager::sumColAsInt("a", "T", ""), 0);
    DatabaseManager::closeDatabase();

    DatabaseIterator rows("a", "T");
    EXPECT_FALSE(rows.hasStatement());
    EXPECT_FALSE(rows.next());
    // Without a statement the getters return fixed fallbacks: -1 for numbers, false, an empty text
    // and white. A caller that needs to tell -1 from real data has to look at next() first.
    EXPECT_EQ(rows.getIntAtIndex(0), -1);
    EXPECT_EQ(rows.getLongAtIndex(0), -1);
    EXPECT_EQ(rows.getFloatAtIndex(0), -1.0f);
    EXPECT_FALSE(rows.getBoolAtIndex(0));
    EXPECT_EQ(rows.getStringAtIndex(0), "");
    EXPECT_EQ(rows.getColorAtIndex(0), Color::White);
    // Working without a database is an expected state here, so nothing at all may be logged.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DatabaseManagerTest, OpeningAMissingFileFailsWithoutCreatingIt)
{
    const std::string missing = mFolder + "/missing.db";
    testing::internal::CaptureStderr();
    // Uses a key other than the fixture's, so the checks below can show that the failure registers
    // nothing under 3 and leaves key 0 open.
    EXPECT_FALSE(DatabaseManager::openDatabase(missing, 3));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[QLH] FATAL:Can't open database: "), std::string::npos) << log;
    EXPECT_NE(log.find(missing), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(DatabaseManager::getDatabase(3), nullptr);
    EXPECT_EQ(DatabaseManager::firstEntryInMap(), 0);
}

TEST_F(DatabaseManagerTest, OpeningRefusesWhatCannotServeAsThePlayersDatabase)
{
    // Enough rows for the table to span pages beyond the first.
    std::string rows = "BEGIN; CREATE TABLE Players (Name TEXT, Score INTEGER);";
    for (int i = 0; i < 2000; ++i)
        rows += "INSERT INTO Players VALUES ('p" + std::to_string(i) + "', " + std::to_string(i) + ");";
    rows += "COMMIT;";
    const std::string good = createDatabase("good.db", rows);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Makes sure that half the file is still more than 4096 bytes. The cut copy then begins like a
    // proper database and lacks only later content, so looking at the start of the file alone
    // would not reveal it.
    ASSERT_GT(bytes.size(), 8192u);
    const auto writeFile = [&](const std::string& name, const std::string& contents) {
        std::ofstream(mFolder + "/" + name, std::ios::binary) << contents;
        return mFolder + "/" + name;
    };
    const std::string garbage = writeFile("garbage.db", std::string(4096, '\x5a'));
    // An SQLite file begins with a 100-byte header, so this copy has a valid header and nothing
    // after it.
    const std::string header = writeFile("header.db", bytes.substr(0, 100));
    const std::string half = writeFile("half.db", bytes.substr(0, bytes.size() / 2));
    // A folder we may not write to. Its permissions alone do not stop a test
    // run as root, so a link to nowhere in place of the WAL file does.
    std::filesystem::create_directory(mFolder + "/readonly");
    const std::string noWal = writeFile("readonly/player.db", bytes);
    std::filesystem::create_symlink("/nonexistent/folder/wal", noWal + "-wal");
    std::filesystem::permissions(mFolder + "/readonly", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);

    // The refused files share key 7 with the good one, which comes last: each refusal must leave
    // the key empty, and the connection that finally opens is the one queried after the loop. A
    // null logged text means that the log is not examined.
    const struct {
        const char* what;
        std::string path;
        bool opens;
        const char* logged;
    } cases[] = {
        {"garbage", garbage, false, "not a readable database"},
        {"header only", header, false, "not a readable database"},
        {"cut in half", half, false, "not a readable database"},
        {"read-only folder", noWal, false, "no WAL journal"},
        {"good", good, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(DatabaseManager::openDatabase(c.path, 7), c.opens);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(DatabaseManager::getDatabase(7) != nullptr, c.opens);
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            EXPECT_NE(log.find(c.path), std::string::npos) << log;
        }
    }
    EXPECT_EQ(DatabaseManager::numResults(7, "*", "Players", ""), 2000);
    // Gives back write permission, without which the files inside could not be removed by an
    // ordinary user.
    std::filesystem::permissions(mFolder + "/readonly", std::filesystem::perms::owner_all);
}

TEST_F(DatabaseManagerTest, ConnectionRunsInWalModeWithNormalSync)
{
    DatabaseIterator mode("PRAGMA journal_mode");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.getStringAtIndex(0), "wal");
    DatabaseIterator sync("PRAGMA synchronous");
    ASSERT_TRUE(sync.next());
    // SQLite reports the NORMAL setting as 1.
    EXPECT_EQ(sync.getIntAtIndex(0), 1);
}

TEST_F(DatabaseManagerTest, ReopeningAKeyReplacesTheConnection)
{
    const std::string other = createDatabase("other.db", "CREATE TABLE Players (Name TEXT);"
                                                         "INSERT INTO Players VALUES ('zed');");
    // Key 0 already holds the fixture's connection. The map must still have one entry afterwards,
    // and reads must reach the new file.
    ASSERT_TRUE(DatabaseManager::openDatabase(other, 0));
    EXPECT_EQ(DatabaseManager::databaseMap.size(), 1u);
    EXPECT_EQ(names(), std::vector<std::string>{"zed"});

    // A failed reopen leaves no stale connection behind under the key.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DatabaseManager::openDatabase(mFolder + "/gone.db", 0));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(DatabaseManager::firstEntryInMap(), -1);
}

TEST_F(DatabaseManagerTest, KeyLessFormsUseTheLowestOpenKey)
{
    const std::string other = createDatabase("other.db", "CREATE TABLE Players (Name TEXT);");
    // Lowest means numerically lowest, not first opened: -5 comes before the fixture's 0. The
    // insert without a key therefore lands in the new file, and the fixture's two rows stay as
    // they were.
    ASSERT_TRUE(DatabaseManager::openDatabase(other, -5));
    EXPECT_EQ(DatabaseManager::firstEntryInMap(), -5);
    EXPECT_TRUE(DatabaseManager::insertEntry("Players", "Name", "'low'"));
    EXPECT_EQ(DatabaseManager::numResults(-5, "*", "Players", ""), 1);
    EXPECT_EQ(DatabaseManager::numResults(0, "*", "Players", ""), 2);
    // Closing without a key follows the same rule and removes -5, after which 0 is the lowest
    // again.
    DatabaseManager::closeDatabase();
    EXPECT_EQ(DatabaseManager::firstEntryInMap(), 0);
}

// Only builds strings, so no database is needed. An empty condition, order or column list must
// drop its whole clause, keyword or brackets included, because a bare WHERE or () would not parse.
TEST(DatabaseManagerTextTest, StatementTexts)
{
    EXPECT_EQ(DatabaseManager::constructQuery("a, b", "T", "", ""), "SELECT a, b FROM T");
    EXPECT_EQ(DatabaseManager::constructQuery("a", "T", "a = 1", "b DESC"),
              "SELECT a FROM T WHERE a = 1 ORDER BY b DESC");
    EXPECT_EQ(DatabaseManager::constructInsertQuery("T", "", "1, 2"), "INSERT INTO T VALUES (1, 2)");
    EXPECT_EQ(DatabaseManager::constructInsertQuery("T", "a, b", "1, 2"), "INSERT INTO T (a, b) VALUES (1, 2)");
    EXPECT_EQ(DatabaseManager::constructUpdateQuery("T", "a = 1", ""), "UPDATE T SET a = 1");
    EXPECT_EQ(DatabaseManager::constructDeleteQuery("T", "a = 1"), "DELETE FROM T WHERE a = 1");
}

TEST_F(DatabaseManagerTest, TextFormsWithEmptyWhereTouchEveryRow)
{
    EXPECT_TRUE(DatabaseManager::insertEntry("Players", "", "'cy', 30, 0, 0, NULL"));
    EXPECT_TRUE(DatabaseManager::updateEntry("Players", "Score = 7", ""));
    // Three rows set to 7 each make 21, so the update reached the new row as well as the original
    // two.
    EXPECT_EQ(DatabaseManager::sumColAsInt("Score", "Players", ""), 21);
    EXPECT_TRUE(DatabaseManager::deleteEntry("Players", "Name = 'bob'"));
    EXPECT_EQ(names(), (std::vector<std::string>{"ann", "cy"}));
    EXPECT_TRUE(DatabaseManager::deleteEntry("Players", ""));
    EXPECT_EQ(DatabaseManager::numResults("*", "Players", ""), 0);
    // Clearing a table that is already empty counts as success, unlike an increment that matches
    // no row.
    EXPECT_TRUE(DatabaseManager::clearTable(0, "Players"));
}

TEST_F(DatabaseManagerTest, SingleStatementErrorsAreLoggedAndFalse)
{
    struct Case {
        const char* sql;
        const char* logged;
    };
    const Case cases[] = {
        {"SELECT Name FROM Players", "[Torvane] ERROR:Database error: "},
        {"UPDATE Nowhere SET a = 1", "no such table: Nowhere"},
        {"", "[Torvane] ERROR:Database error: "},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DatabaseManager::queryDatabase(0, c.sql)) << c.sql;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.sql << ": " << log;
    }
    // Key 7 was never opened, so the statement must not reach another connection. The count below
    // confirms that both rows are still there.
    EXPECT_FALSE(DatabaseManager::queryDatabase(7, "DELETE FROM Players"));
    EXPECT_EQ(DatabaseManager::numResults("*", "Players", ""), 2);
}

// A write the game repeats every frame fails every frame while another
// program holds the file, beside another that fails for a cause of its own:
// each cause is told once, however they take turns; reads that go through
// meanwhile do not count as the cause gone, a committed write does, and then
// every cause is told again when it comes back.
TEST_F(DatabaseManagerTest, FailuresThatRecurAreLoggedOncePerCauseUntilAWriteLands)
{
    // With no busy timeout a blocked write fails at once; otherwise each of the many blocked
    // writes below would sit out its wait.
    DatabaseManager::setBusyTimeout(0, 0);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(mPath.c_str(), &holder), SQLITE_OK);
    // The exclusive transaction blocks writers only. The file is in WAL mode, so the reads inside
    // the loop still succeed while the lock is held.
    const auto hold = [holder] {
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    // Ending the other program's transaction is not enough to forget the logged causes; it takes
    // the successful write that follows.
    const auto clear = [this, holder] {
        ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_TRUE(DatabaseManager::updateEntry("Players", "Score = 1", "Name = 'ann'"));
    };
    // The phases build on each other and must run in this order. The expected counts are two
    // causes told, then none because both are already known, then two again after a write has
    // landed.
    const struct {
        const char* name;
        std::function<void()> take;
        size_t told;
    } phases[] = {
        {"held", hold, 2},
        {"still held", [] {}, 0},
        {"a write landed, held again", [&] { clear(), hold(); }, 2},
    };
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        phase.take();
        testing::internal::CaptureStderr();
        // Every frame the held write, then one the file has no table for.
        for (int frame = 0; frame < 50; ++frame) {
            EXPECT_FALSE(DatabaseManager::updateEntry("Players", "Score = ?", "Name = ?", {frame, "ann"}));
            EXPECT_FALSE(DatabaseManager::queryDatabase(0, "UPDATE Nowhere SET a = 1"));
            EXPECT_EQ(names(), (std::vector<std::string>{"ann", "bob"}));
        }
        const std::string log = testing::internal::GetCapturedStderr();
        if (phase.told != 0) {
            EXPECT_EQ(TestSupport::linesWith(log, "Database error: database is locked"), 1u) << log;
            EXPECT_EQ(TestSupport::linesWith(log, "Database error: no such table: Nowhere"), 1u) << log;
        }
        // Counting each ERROR line also catches a message with some other wording, which the two
        // checks above would miss.
        EXPECT_EQ(TestSupport::linesWith(log, "ERROR"), phase.told) << log;
    }
    sqlite3_close(holder);
}

// Values that would rewrite a pasted statement must arrive as plain data.
TEST_F(DatabaseManagerTest, BoundFormsKeepHostileTextAsData)
{
    // Each text would end the quoting, add a statement, widen the condition or pass for a
    // placeholder if it were pasted into the SQL. The last one is built with an explicit length of
    // 8, since a plain C string would stop at the zero byte after "nul".
    const std::vector<std::string> hostile = {
        "O'Brien",
        "x'); DROP TABLE Players; --",
        "' OR '1'='1",
        "\"quoted\" ; DELETE FROM Players",
        "?",
        std::string("nul\0byte", 8),
    };
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(DatabaseManager::insertBoundEntry("Players", "Name, Score", {name, 1}));
        EXPECT_EQ(DatabaseManager::numResults("*", "Players", "Name = ?", {name}), 1);
        // The score goes from 1 to 41 and then to 42, so both statements must have found the row
        // by its exact name.
        EXPECT_TRUE(DatabaseManager::updateEntry("Players", "Score = ?", "Name = ?", {41, name}));
        EXPECT_TRUE(DatabaseManager::incrementValue("Players", "Score", "Name = ?", {name}));
        EXPECT_EQ(scoreOf(name), 42);
        EXPECT_EQ(DatabaseManager::sumColAsInt("Score", "Players", "Name = ?", {name}), 42);

        DatabaseIterator rows("Name", "Players", "Name = ?", "", {name});
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.getStringAtIndex(0), name);
        EXPECT_FALSE(rows.next());

        // The seeded rows must survive this. Read as SQL, the text with OR would match all rows
        // and empty the table.
        EXPECT_TRUE(DatabaseManager::deleteEntry("Players", "Name = ?", {name}));
        EXPECT_EQ(names(), (std::vector<std::string>{"ann", "bob"}));
    }
}

TEST_F(DatabaseManagerTest, BoundValuesKeepTheirTypes)
{
    // Larger than INT_MAX, which is 2147483647, so passing through a 32-bit value anywhere would
    // change it.
    const int64_t big = 5000000000LL;
    ASSERT_TRUE(DatabaseManager::insertBoundEntry(0, "Players", "", {"cy", -3, big, 2.25, "1 2 3"}));
    // The condition compares with INT_MAX, and the seeded rows have 0 in Big, so only the new row
    // can match.
    DatabaseIterator rows(0, "Score, Big, Ratio, Tint, typeof(Big)", "Players", "Big > ?", "",
                          {static_cast<int64_t>(INT_MAX)});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.getIntAtIndex(0), -3);
    EXPECT_EQ(rows.getLongAtIndex(1), big);
    EXPECT_FLOAT_EQ(rows.getFloatAtIndex(2), 2.25f);
    // A colour text with three numbers gets full opacity.
    EXPECT_EQ(rows.getColorAtIndex(3), Color(1, 2, 3, 255));
    EXPECT_EQ(rows.getStringAtIndex(4), "integer");
    EXPECT_FALSE(rows.next());
}

// Too few values, too many, and a value where there is no placeholder at all are each refused
// before the statement runs. Had SQLite run the first one, the unbound placeholder would have
// counted as NULL and the mistake would have passed unnoticed.
TEST_F(DatabaseManagerTest, PlaceholderCountMismatchRunsNothing)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DatabaseManager::deleteEntry("Players", "Name = ?", {}));
    EXPECT_FALSE(DatabaseManager::deleteEntry("Players", "Name = ?", {"ann", "bob"}));
    EXPECT_FALSE(DatabaseManager::updateEntry("Players", "Score = 1", "", {"ann"}));
    DatabaseIterator rows("Name", "Players", "Name = ?", "", {});
    EXPECT_FALSE(rows.hasStatement());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("values for 1 placeholders"), std::string::npos) << log;
    // 10 + 20, so no row was deleted or changed.
    EXPECT_EQ(DatabaseManager::sumColAsInt("Score", "Players", ""), 30);
}

TEST_F(DatabaseManagerTest, IncrementAddsOneToEachMatchingRow)
{
    // The starting values cross zero and gain a digit: -1 becomes 0 and 9999 becomes 10000. Four
    // rows with one name show that each match is raised, not just the first.
    ASSERT_TRUE(DatabaseManager::queryDatabase(0, "INSERT INTO Players (Name, Score) VALUES "
                                                  "('m', 1), ('m', -1), ('m', 9999), ('m', -5)"));
    EXPECT_TRUE(DatabaseManager::incrementValue("Players", "Score", "Name = 'm'"));
    std::vector<int> scores;
    DatabaseIterator rows("Score", "Players", "Name = 'm'", "rowid");
    while (rows.next())
        scores.push_back(rows.getIntAtIndex(0));
    EXPECT_EQ(scores, (std::vector<int>{2, 0, 10000, -4}));
    EXPECT_EQ(scoreOf("ann"), 10);
    EXPECT_EQ(scoreOf("bob"), 20);

    // An increment that matches no row returns false, so the caller can tell that there was
    // nothing to raise.
    EXPECT_FALSE(DatabaseManager::incrementValue(0, "Players", "Score", "Name = ?", {"nobody"}));
    // Captured only to keep the expected error out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DatabaseManager::incrementValue("Players", "Missing", "Name = 'ann'"));
    testing::internal::GetCapturedStderr();
}

TEST_F(DatabaseManagerTest, CountsAndSums)
{
    EXPECT_EQ(DatabaseManager::numResults("*", "Players", "Score > 100"), 0);
    // With no matching row the sum is 0, which cannot be told apart from values that cancel out.
    EXPECT_EQ(DatabaseManager::sumColAsInt("Score", "Players", "Score > 100"), 0);
    EXPECT_EQ(DatabaseManager::numResults(0, "Name", "Players", "Score >= ?", {10}), 2);
    // This form takes a complete SELECT and adds up the result column: 20 + 40 = 60.
    EXPECT_EQ(DatabaseManager::sumColAsInt(0, "SELECT Score * 2 FROM Players"), 60);
    EXPECT_EQ(DatabaseManager::sumColAsInt(0, "SELECT Score FROM Players WHERE Name = ?", {"bob"}), 20);
}

TEST_F(DatabaseManagerTest, SumSaturatesInsteadOfWrapping)
{
    struct Case {
        std::vector<int64_t> values;
        int expected;
    };
    // The limit applies to the final total, not to each step. In the third case both values exceed
    // an int, yet they add up to 1. In the last, limiting after each addition would end at 0
    // instead of INT_MAX. In the fourth, the true total is INT64_MAX - 1, so a running sum capped
    // at 64 bits would wrongly end at -1.
    const Case cases[] = {
        {{INT_MAX, 1}, INT_MAX},
        {{INT_MIN, -1}, INT_MIN},
        {{5000000000LL, -4999999999LL}, 1},
        {{INT64_MAX, INT64_MAX, INT64_MIN}, INT_MAX},
        {{INT_MAX, INT_MAX, -INT_MAX}, INT_MAX},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DatabaseManager::clearTable(0, "Players"));
        for (int64_t value : c.values)
            ASSERT_TRUE(DatabaseManager::insertBoundEntry("Players", "Big", {value}));
        EXPECT_EQ(DatabaseManager::sumColAsInt("Big", "Players", ""), c.expected) << c.values.size();
    }
}

TEST_F(DatabaseManagerTest, IteratorReadsRowsInOrder)
{
    // Descending score puts bob before ann, the reverse of insertion, so the order must come from
    // the clause. The fourth column is a comparison, which SQLite returns as 1 or 0: true for 20,
    // false for 10.
    DatabaseIterator rows(0, "Name, Score, Ratio, Score > 15, Tint", "Players", "", "Score DESC");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.getStringAtIndex(0), "bob");
    EXPECT_TRUE(rows.getBoolAtIndex(3));
    // The NULL tint reads as an empty text and, as a colour, as white.
    EXPECT_EQ(rows.getStringAtIndex(4), "");
    EXPECT_EQ(rows.getColorAtIndex(4), Color::White);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.getStringAtIndex(0), "ann");
    EXPECT_EQ(rows.getIntAtIndex(1), 10);
    EXPECT_FLOAT_EQ(rows.getFloatAtIndex(2), 0.5f);
    EXPECT_FALSE(rows.getBoolAtIndex(3));
    EXPECT_EQ(rows.getColorAtIndex(4), Color(255, 0, 128, 255));
    EXPECT_FALSE(rows.next());
}

TEST_F(DatabaseManagerTest, IteratorOutlivingItsConnectionIsSafe)
{
    DatabaseIterator rows("Name", "Players");
    ASSERT_TRUE(rows.next());
    // Closes the connection while the iterator is in the middle of its rows. The row already
    // fetched must stay readable, and the iterator is destroyed only afterwards, at the end of the
    // test.
    DatabaseManager::closeDatabase(0);
    EXPECT_EQ(rows.getStringAtIndex(0), "ann");
}

} // namespace
