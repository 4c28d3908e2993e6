#include "PlayerData/LandedResults.h"
#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

using Rururuvo::KeptResult;
using Rururuvo::PlayerDatabaseWrites;
using Rururuvo::ProgressBookings;
using Rururuvo::ResultJournal;
using Torvane::DatabaseManager;

namespace {

class LandedResultsTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        ProgressBookings::reset();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    }

    void TearDown() override
    {
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        ProgressBookings::reset();
        PlayerDatabaseTest::TearDown();
    }

    // A start of the game: the journal a former run left is stored; the log.
    std::string start()
    {
        ProgressBookings::reset();
        DatabaseManager::closeDatabase();
        EXPECT_TRUE(DatabaseManager::openDatabase(mUser));
        ProgressBookings::setJournalPath(journal());
        testing::internal::CaptureStderr();
        ProgressBookings::storeJournal();
        return testing::internal::GetCapturedStderr();
    }

    std::string journal() const { return mFolder + "/" + ResultJournal::kFileName; }

    // The shipped seed as the player's copy, with the fixture's SQL run on it.
    void install(const std::string& name, const std::string& sql)
    {
        ProgressBookings::reset();
        DatabaseManager::closeDatabase();
        mUser = mFolder + "/" + name;
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", mUser);
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        ASSERT_EQ(sqlite3_exec(DatabaseManager::getDatabase(DatabaseManager::firstEntryInMap()), sql.c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }

    static int intValue(const std::string& sql)
    {
        Torvane::DatabaseIterator row(sql);
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    std::string mUser;
    int32_t mSavedSeverity = 0;
};

// A table under the name of the one the game keeps landed results in, as a
// script of an earlier version could leave it in a player's file: each would
// refuse every landing at every start, or skip a result that never landed.
// The game sets it aside with its rows, makes its own, and a kept result
// lands exactly once.
TEST_F(LandedResultsTest, ATableTheGameDidNotMakeIsSetAsideAndAKeptResultLandsOnce)
{
    const std::string token = ResultJournal::newToken();
    struct Case {
        const char* name;
        std::string sql;
        // Rows of the table set aside; -1 when nothing is set aside.
        int rowsAside;
    };
    const Case cases[] = {
        {"a check no token passes", "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY CHECK (length(Token) = 0));",
         0},
        {"the same with an extra NOT NULL column",
         "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY CHECK (length(Token) = 0), Extra INTEGER NOT NULL);"
         "INSERT INTO KeptResultsLanded VALUES ('', 1);",
         1},
        {"a view of its name that takes nothing", "CREATE VIEW KeptResultsLanded AS SELECT '' AS Token;", -1},
        {"the game's definition with rows planted in it",
         "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY);"
         "INSERT INTO KeptResultsLanded VALUES ('planted'), (''), (NULL);",
         3},
        {"the game's definition with a trigger that drops each mark",
         "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY);"
         "CREATE TRIGGER Swallow BEFORE INSERT ON KeptResultsLanded BEGIN SELECT RAISE(IGNORE); END;",
         0},
        {"an index of its name on another table",
         "CREATE TABLE Extras (Name TEXT); CREATE INDEX KeptResultsLanded ON Extras(Name);", -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install("player" + std::to_string(++n) + ".db", c.sql);
        const int playsBefore = intValue("SELECT TimesPlayed FROM LevelInfo WHERE Name = 'LN_FIRST_DIG'");
        ASSERT_GE(playsBefore, 0);
        KeptResult kept;
        kept.token = token;
        kept.writes.push_back({PlayerDatabaseWrites::PW_BOOKING, {1, 1, 0, 3, 300, 30, "LP_ONE", "LN_FIRST_DIG"}});
        ASSERT_TRUE(ResultJournal::save(journal(), ResultJournal::format({kept})));

        const std::string log = start();
        EXPECT_NE(log.find("ERROR:The player database's KeptResultsLanded is not the table the game keeps landed "
                           "results in ("),
                  std::string::npos)
            << log;
        EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(journal()));
        EXPECT_EQ(intValue("SELECT TimesPlayed FROM LevelInfo WHERE Name = 'LN_FIRST_DIG'"), playsBefore + 1);
        EXPECT_EQ(intValue("SELECT count(*) FROM sqlite_master WHERE name = 'KeptResultsLanded'"), 0)
            << "the game's own goes with the journal";
        EXPECT_EQ(intValue("SELECT count(*) FROM sqlite_master WHERE name = 'KeptResultsLanded_set_aside'"),
                  c.rowsAside >= 0 ? 1 : 0);
        if (c.rowsAside >= 0) {
            EXPECT_EQ(intValue("SELECT count(*) FROM KeptResultsLanded_set_aside"), c.rowsAside);
        }

        // The journal left again by a kill before its removal: the token
        // marked by the game's own table keeps the result from landing twice.
        ASSERT_TRUE(ResultJournal::save(journal(), ResultJournal::format({kept})));
        sqlite3* db = DatabaseManager::getDatabase(DatabaseManager::firstEntryInMap());
        ASSERT_TRUE(Rururuvo::LandedResults::prepare(db));
        ASSERT_TRUE(Rururuvo::LandedResults::mark(db, token));
        const std::string again = start();
        EXPECT_EQ(again.find("ERROR"), std::string::npos) << again;
        EXPECT_EQ(intValue("SELECT TimesPlayed FROM LevelInfo WHERE Name = 'LN_FIRST_DIG'"), playsBefore + 1);
        EXPECT_FALSE(std::filesystem::exists(journal()));
    }
}

// Tokens the game marked in a table of another definition that took them
// still tell which results landed once the table is set aside; a row that is
// no token tells nothing.
TEST_F(LandedResultsTest, TokensTheGameMarkedInATableSetAsideStillCount)
{
    const std::string token = ResultJournal::newToken();
    install("player.db", "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY, Extra INTEGER DEFAULT 0);"
                         "INSERT INTO KeptResultsLanded (Token) VALUES ('" + token + "'), ('not a token');");
    const int playsBefore = intValue("SELECT TimesPlayed FROM LevelInfo WHERE Name = 'LN_FIRST_DIG'");
    KeptResult kept;
    kept.token = token;
    kept.writes.push_back({PlayerDatabaseWrites::PW_BOOKING, {1, 1, 0, 3, 300, 30, "LP_ONE", "LN_FIRST_DIG"}});
    KeptResult other = kept;
    other.token = ResultJournal::newToken();
    ASSERT_TRUE(ResultJournal::save(journal(), ResultJournal::format({kept, other})));

    const std::string log = start();
    EXPECT_NE(log.find("set the table aside as KeptResultsLanded_set_aside"), std::string::npos) << log;
    EXPECT_EQ(intValue("SELECT TimesPlayed FROM LevelInfo WHERE Name = 'LN_FIRST_DIG'"), playsBefore + 1)
        << "the marked one is not counted again, the other is";
    EXPECT_EQ(intValue("SELECT count(*) FROM KeptResultsLanded_set_aside"), 2);
    EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
}

} // namespace
