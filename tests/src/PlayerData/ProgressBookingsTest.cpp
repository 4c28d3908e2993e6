#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"
#include "support/AsOrdinaryUser.h"
#include "support/LogLines.h"
#include "support/StorageFaultFiles.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseSchema.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using Rururuvo::PlayerDatabaseSchema;
using Rururuvo::PlayerDatabaseWrites;
using Rururuvo::ProgressBookings;
using Rururuvo::ResultJournal;
using Rururuvo::StorageFault;
using Torvane::DatabaseManager;

namespace {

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
        std::filesystem::copy_file(mSeed, mUser);
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        _listen();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR + 1;
    }

    void TearDown() override
    {
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        if (mHolder)
            sqlite3_close(mHolder);
        PlayerDatabaseTest::TearDown();
    }

    // Read through a connection of its own, as the next start would.
    LevelRow stored(const std::string& level) const
    {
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
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return row;
    }

    bool unlocked(const std::string& level) const
    {
        Torvane::DatabaseIterator row("Unlocked", "LevelInfo", "PackName = 'LP_ONE' AND Name = ?", "", {level});
        return row.next() && row.getIntAtIndex(0) == 1;
    }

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

    // The game's exit and the next start: what the run kept in memory is
    // gone, the database is opened again and the journal stored.
    void restart()
    {
        ProgressBookings::reset();
        _listen();
        DatabaseManager::closeDatabase();
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        ProgressBookings::setJournalPath(journal());
        ProgressBookings::storeJournal();
    }

    std::string journal() const { return mFolder + "/" + ResultJournal::kFileName; }

    int intValue(const std::string& sql) const
    {
        Torvane::DatabaseIterator row(sql);
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    std::string setting(const std::string& name) const
    {
        Torvane::DatabaseIterator row("Value", "Settings", "Name = ?", "", {name});
        return row.next() ? row.getStringAtIndex(0) : "(none)";
    }

    std::string mSeed;
    std::string mUser;
    sqlite3* mHolder = nullptr;
    std::vector<StorageFault::Kind> mTold;
    std::vector<StorageFault::Kind> mLost;
    int32_t mSavedSeverity = 0;
    TestSupport::StorageFaultFiles mFiles;

private:
    void _listen()
    {
        ProgressBookings::setRefusalListener([this](StorageFault fault) { mTold.push_back(fault.kind()); });
        ProgressBookings::setLossListener([this](StorageFault fault) { mLost.push_back(fault.kind()); });
    }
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
            ASSERT_TRUE(DatabaseManager::queryDatabase(
                DatabaseManager::firstEntryInMap(),
                "UPDATE LevelInfo SET TimesPlayed = 4, TimesFinished = 2, Stars = 1, BestScore = 120, PlayTime = 50, "
                "TimesRetried = 0, Unlocked = 0 WHERE Name IN ('LN_FIRST_DIG', 'LN_DOWNHILL')"));
            const LevelRow before = stored("LN_FIRST_DIG");
            ASSERT_EQ(before, (LevelRow{4, 2, 1, 120, 50, 0}));

            fault.take();
            EXPECT_FALSE(ProgressBookings::book(result(1, 1, 3, 300, 30, "LN_DOWNHILL")));
            ProgressBookings::LevelResult retried = result(2, 0, 2, 200, 20);
            retried.retries = 5;
            EXPECT_FALSE(ProgressBookings::book(retried));
            EXPECT_TRUE(mTold.empty()) << "never told from inside a booking";
            ProgressBookings::update(0.0f);
            EXPECT_EQ(mTold, std::vector<StorageFault::Kind>{fault.told}) << "told once, with the reason";
            EXPECT_GT(ProgressBookings::pendingCount(), 0u);
            fault.free();
            LevelRow unchanged = before;
            unchanged.bestScore = fault.bestScoreLeft;
            EXPECT_EQ(stored("LN_FIRST_DIG"), unchanged) << "nothing of a refused result was written";
            EXPECT_FALSE(unlocked("LN_DOWNHILL"));

            if (byFlush) {
                EXPECT_TRUE(ProgressBookings::flush());
            } else {
                EXPECT_TRUE(ProgressBookings::book(result(1, 0, 0, 0, 5)));
            }
            EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
            const int extraPlays = byFlush ? 0 : 1;
            const int extraTime = byFlush ? 0 : 5;
            const LevelRow expected{4 + 3 + extraPlays, 2 + 1, 3, 300, 50 + 50 + extraTime, 5};
            EXPECT_EQ(stored("LN_FIRST_DIG"), expected);
            EXPECT_TRUE(unlocked("LN_DOWNHILL"));

            // Stored once: neither a flush nor the next result books them again.
            EXPECT_TRUE(ProgressBookings::flush());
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
        return row.next() ? std::vector<int>{row.getIntAtIndex(0), row.getIntAtIndex(1), row.getIntAtIndex(2)}
                          : std::vector<int>{};
    };
    ASSERT_EQ(challengeRow(), (std::vector<int>{0, 0, 0}));

    TestSupport::StorageFaultFiles::setDiskFull(true);
    EXPECT_FALSE(ProgressBookings::book(challenge(1, 1)));
    EXPECT_GT(TestSupport::StorageFaultFiles::refusedWrites(), 0);
    TestSupport::StorageFaultFiles::setDiskFull(false);
    EXPECT_TRUE(ProgressBookings::book(challenge(1, 0)));
    EXPECT_EQ(challengeRow(), (std::vector<int>{2, 1, 1}));
    ProgressBookings::update(0.0f);

    TestSupport::StorageFaultFiles::setDiskFull(true);
    EXPECT_FALSE(ProgressBookings::book(result(1, 1, 2, 10, 1)));
    TestSupport::StorageFaultFiles::setDiskFull(false);
    ProgressBookings::update(0.0f);
    EXPECT_EQ(mTold, std::vector<StorageFault::Kind>{StorageFault::SF_FULL});
    EXPECT_TRUE(ProgressBookings::flush());

    // The progress the kept results belong to is thrown away by a reset.
    TestSupport::StorageFaultFiles::setDiskFull(true);
    EXPECT_FALSE(ProgressBookings::book(result(1, 1, 2, 10, 1)));
    TestSupport::StorageFaultFiles::setDiskFull(false);
    ProgressBookings::discard();
    const LevelRow before = stored("LN_FIRST_DIG");
    EXPECT_TRUE(ProgressBookings::flush());
    EXPECT_EQ(stored("LN_FIRST_DIG"), before);
}

// A hostile or damaged stored count neither wraps nor turns negative, as the
// game reads it.
TEST_F(ProgressBookingsTest, DamagedStoredCountsAreClampedAsTheGameReadsThem)
{
    ASSERT_TRUE(DatabaseManager::queryDatabase(
        DatabaseManager::firstEntryInMap(),
        "UPDATE LevelInfo SET TimesPlayed = 9223372036854775807, TimesFinished = -7, Stars = NULL, "
        "BestScore = 'lots', PlayTime = 2147483000 WHERE Name = 'LN_FIRST_DIG'"));
    EXPECT_TRUE(ProgressBookings::book(result(3, 1, 2, 50, 1000)));
    EXPECT_EQ(stored("LN_FIRST_DIG"), (LevelRow{2147483647, 1, 2, 50, 2147483647, 0}));
}

// A result refused until the game exits is written down and stored by the
// next start, once, also when the game was killed after the start stored it
// and before the journal was removed.
TEST_F(ProgressBookingsTest, AKeptResultSurvivesAnExitAndLandsOnceAtTheNextStart)
{
    for (const bool killedBeforeRemoval : {false, true}) {
        SCOPED_TRACE(killedBeforeRemoval ? "killed before the journal was removed" : "a clean exit");
        restart();
        mTold.clear();
        ASSERT_TRUE(DatabaseManager::queryDatabase(
            DatabaseManager::firstEntryInMap(),
            "UPDATE LevelInfo SET TimesPlayed = 4, TimesFinished = 2, Stars = 1, BestScore = 120, PlayTime = 50, "
            "TimesRetried = 0, Unlocked = 0 WHERE Name IN ('LN_FIRST_DIG', 'LN_DOWNHILL');"
            "UPDATE CollectibleInfo SET Unlocked = 0 WHERE ID = 1"));

        TestSupport::StorageFaultFiles::setDiskFull(true);
        ProgressBookings::LevelResult won = result(1, 1, 3, 300, 30, "LN_DOWNHILL");
        won.collectibleId = 1;
        EXPECT_FALSE(ProgressBookings::book(won));
        EXPECT_FALSE(ProgressBookings::flush()) << "the exit's last try";
        EXPECT_FALSE(ProgressBookings::progressLost()) << "the journal holds it";
        ASSERT_TRUE(std::filesystem::exists(journal()));
        TestSupport::StorageFaultFiles::setDiskFull(false);
        std::ifstream in(journal());
        const std::string journalText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        restart();
        if (killedBeforeRemoval) {
            // The state a kill between the start's commit and the journal's
            // removal leaves: the result and its token stored, the journal
            // still on disk.
            std::vector<Rururuvo::KeptResult> kept;
            std::string reason;
            ASSERT_TRUE(ResultJournal::parse(journalText, kept, reason)) << reason;
            ASSERT_EQ(kept.size(), 1u);
            ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(),
                                                       "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY)"));
            ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(),
                                                       "INSERT INTO KeptResultsLanded VALUES (?)", {kept[0].token}));
            ASSERT_TRUE(ResultJournal::save(journal(), journalText));
            restart();
        }
        EXPECT_FALSE(std::filesystem::exists(journal()));
        EXPECT_EQ(stored("LN_FIRST_DIG"), (LevelRow{5, 3, 3, 300, 80, 0}));
        EXPECT_TRUE(unlocked("LN_DOWNHILL"));
        EXPECT_EQ(intValue("SELECT Unlocked FROM CollectibleInfo WHERE ID = 1"), 1);
        EXPECT_EQ(intValue("SELECT CollectibleFound FROM LevelInfo WHERE Name = 'LN_FIRST_DIG'"), 1);
        EXPECT_EQ(intValue("SELECT count(*) FROM sqlite_master WHERE name = 'KeptResultsLanded'"), 0)
            << "nothing of the journal stays in the database once it is gone";
        EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
    }
}

// A result the next start's reader would refuse (a text longer than the
// journal takes, as written; one result more than it holds) is told lost
// once as it is refused, alone: the results kept beside it, a former run's
// included, land at the next start and nothing else is told lost.
TEST_F(ProgressBookingsTest, AResultTheJournalCannotHoldIsLostAloneAndTheOthersLandAtTheNextStart)
{
    const std::string link = "rururuvo://level:";
    const struct {
        const char* name;
        // Results a former run left in the journal.
        size_t former;
        // The address of a link given while the disk is full.
        std::string oversize;
    } cases[] = {
        {"a link longer than a journal text", 0, link + std::string(ResultJournal::kMaxTextBytes, 'x')},
        {"a link the writer makes longer", 0, link + std::string(ResultJournal::kMaxTextBytes / 2, '\xff')},
        {"one result more than the journal holds", ResultJournal::kMaxResults - 1, link + "ordinary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& path : {journal(), journal() + ".damaged"})
            std::filesystem::remove(path);
        for (const char* sql : {"UPDATE LevelInfo SET TimesPlayed = 0 WHERE Name = 'LN_FIRST_DIG'",
                                "DELETE FROM CommandURI", "UPDATE Settings SET Value = '1' WHERE Name = 'MusicOn'"})
            ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(), sql));
        std::vector<Rururuvo::KeptResult> former(c.former);
        for (Rururuvo::KeptResult& kept : former)
            kept = {ResultJournal::newToken(),
                    {{PlayerDatabaseWrites::PW_BOOKING, {1, 0, 0, 0, 0, 0, "LP_ONE", "LN_FIRST_DIG"}}}};
        if (!former.empty()) {
            ASSERT_TRUE(ResultJournal::save(journal(), ResultJournal::format(former)));
        }
        TestSupport::StorageFaultFiles::setDiskFull(true);
        restart();
        mLost.clear();

        EXPECT_FALSE(ProgressBookings::book(result(1, 1, 2, 20, 3)));
        EXPECT_FALSE(ProgressBookings::store(PlayerDatabaseWrites::PW_HELD_COMMAND, {c.oversize}));
        EXPECT_FALSE(ProgressBookings::store(PlayerDatabaseWrites::PW_SETTING, {"0", "MusicOn"}));
        EXPECT_FALSE(ProgressBookings::flush());
        EXPECT_FALSE(ProgressBookings::progressLost()) << "the journal holds what it kept";
        ProgressBookings::update(0.0f);
        ProgressBookings::update(0.0f);
        EXPECT_EQ(mLost, std::vector<StorageFault::Kind>{StorageFault::SF_FULL});
        TestSupport::StorageFaultFiles::setDiskFull(false);

        restart();
        ProgressBookings::update(0.0f);
        EXPECT_EQ(mLost, std::vector<StorageFault::Kind>{StorageFault::SF_FULL}) << "nothing more is lost";
        EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(journal()));
        EXPECT_FALSE(std::filesystem::exists(journal() + ".damaged"));
        if (c.former == 0) {
            EXPECT_EQ(stored("LN_FIRST_DIG").plays, 1);
            EXPECT_EQ(setting("MusicOn"), "0");
            EXPECT_EQ(intValue("SELECT count(*) FROM CommandURI"), 0);
        } else {
            // The journal was full with the level's result: the link and the
            // setting are what was lost.
            EXPECT_EQ(stored("LN_FIRST_DIG").plays, static_cast<long long>(c.former) + 1);
            EXPECT_EQ(setting("MusicOn"), "1");
            EXPECT_EQ(intValue("SELECT count(*) FROM CommandURI"), 0);
        }
    }
}

// Results kept before the start took a former run's full journal do not fit
// beside it: the journal stays as the former run wrote it, readable, rather
// than being replaced by one the next start refuses whole.
TEST_F(ProgressBookingsTest, ResultsKeptBeforeTheStartNeverMakeAFullJournalUnreadable)
{
    std::vector<Rururuvo::KeptResult> former(ResultJournal::kMaxResults);
    for (Rururuvo::KeptResult& kept : former)
        kept = {ResultJournal::newToken(),
                {{PlayerDatabaseWrites::PW_BOOKING, {1, 0, 0, 0, 0, 0, "LP_ONE", "LN_FIRST_DIG"}}}};
    const std::string formerText = ResultJournal::format(former);
    ASSERT_TRUE(ResultJournal::save(journal(), formerText));
    const long long playsBefore = stored("LN_FIRST_DIG").plays;

    TestSupport::StorageFaultFiles::setDiskFull(true);
    EXPECT_FALSE(ProgressBookings::book(result(1, 1, 2, 20, 3)));
    ProgressBookings::setJournalPath(journal());
    ProgressBookings::storeJournal();
    EXPECT_TRUE(ProgressBookings::progressLost());
    std::ifstream in(journal());
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == formerText)
        << "the former run's journal is left as it was";
    TestSupport::StorageFaultFiles::setDiskFull(false);

    restart();
    ProgressBookings::update(0.0f);
    EXPECT_EQ(stored("LN_FIRST_DIG").plays, playsBefore + static_cast<long long>(ResultJournal::kMaxResults));
    EXPECT_EQ(std::count(mLost.begin(), mLost.end(), StorageFault::SF_KEPT_DAMAGED), 0);
    EXPECT_FALSE(std::filesystem::exists(journal()));
}

// A damaged journal stores nothing, is kept aside for a look with one
// ERROR, its results are told lost once (never as kept), and the run stores
// as ever.
TEST_F(ProgressBookingsTest, ADamagedJournalIsSetAsideAndItsResultsAreToldLostOnce)
{
    namespace fs = std::filesystem;
    const std::string whole =
        R"({"journal":"kept-results","version":1,"results":[{"token":"0123456789abcdef0123456789abcdef",)"
        R"("writes":[{"kind":"booking","values":[1,1,0,3,300,30,"LP_ONE","LN_FIRST_DIG"]}]}]})";
    const std::string elsewhere = mFolder + "/elsewhere.json";
    std::ofstream(elsewhere) << whole;
    const auto write = [this](const std::string& text) { std::ofstream(journal(), std::ios::binary) << text; };
    const struct {
        const char* name;
        std::function<void()> make;
    } journals[] = {
        {"cut", [&] { write(whole.substr(0, whole.size() / 2)); }},
        {"short of a value", [&] { write(R"({"journal":"kept-results","version":1,"results":[{"token":)"
                                         R"("0123456789abcdef0123456789abcdef","writes":[{"kind":"booking",)"
                                         R"("values":[1,1,0,3,300,30,"LP_ONE"]}]}]})"); }},
        {"empty", [&] { write(""); }},
        {"a link to a whole journal", [&] { fs::create_symlink(elsewhere, journal()); }},
        {"a folder", [&] { fs::create_directory(journal()); }},
        {"oversized", [&] { write(whole + std::string(ResultJournal::kMaxBytes, ' ')); }},
    };
    const LevelRow before = stored("LN_FIRST_DIG");
    for (const auto& damaged : journals) {
        SCOPED_TRACE(damaged.name);
        fs::remove_all(journal() + ".damaged");
        damaged.make();
        mTold.clear();
        mLost.clear();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        TestSupport::StderrCapture log(mFolder + "/log.txt");
        restart();
        const std::vector<std::string> errors = TestSupport::badLines(log.release());
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR + 1;
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_NE(errors[0].find(journal()), std::string::npos) << errors[0];

        EXPECT_FALSE(fs::exists(fs::symlink_status(journal())));
        EXPECT_TRUE(fs::exists(fs::symlink_status(journal() + ".damaged")));
        EXPECT_EQ(stored("LN_FIRST_DIG"), before);
        EXPECT_TRUE(mLost.empty()) << "told from the frame loop, not from the start";
        ProgressBookings::update(0.0f);
        ProgressBookings::update(ProgressBookings::kRetrySeconds);
        EXPECT_EQ(mLost, std::vector<StorageFault::Kind>{StorageFault::SF_KEPT_DAMAGED});
        EXPECT_TRUE(mTold.empty()) << "nothing is kept to be saved later";

        EXPECT_TRUE(ProgressBookings::book(result(0, 0, 0, 0, 0)));
        EXPECT_FALSE(fs::exists(journal()));
        // What was set aside is never read again.
        restart();
        ProgressBookings::update(0.0f);
        EXPECT_EQ(mLost.size(), 1u);
        EXPECT_EQ(stored("LN_FIRST_DIG"), before);
    }
}

// A kept result whose row is gone (a content update took the level away)
// can never land: it is told lost once and dropped, wherever it meets the
// missing row, and never told as kept to be saved later. Two such results
// in one run are told once.
TEST_F(ProgressBookingsTest, AResultWhoseRowIsGoneIsToldLostOnceAndDropped)
{
    enum class Met { AtTheFirstTry, AtARetryDuringPlay, AtTheNextStart };
    const struct {
        const char* name;
        Met met;
        bool bothGone;
    } cases[] = {
        {"at the first try", Met::AtTheFirstTry, false},
        {"at a retry during play", Met::AtARetryDuringPlay, false},
        {"at the next start", Met::AtTheNextStart, false},
        {"two at the first try", Met::AtTheFirstTry, true},
        {"two at a retry during play", Met::AtARetryDuringPlay, true},
        {"two at the next start", Met::AtTheNextStart, true},
    };
    const auto removeLevel = [](const char* name) {
        ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(),
                                                   "DELETE FROM LevelInfo WHERE Name = ?", {name}));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseManager::closeDatabase();
        std::filesystem::copy_file(mSeed, mUser, std::filesystem::copy_options::overwrite_existing);
        restart();
        mTold.clear();
        mLost.clear();
        ProgressBookings::LevelResult other = result(1, 1, 2, 20, 3);
        other.levelName = "LN_DOWNHILL";
        const auto removeLevels = [&] {
            removeLevel("LN_FIRST_DIG");
            if (c.bothGone)
                removeLevel("LN_DOWNHILL");
        };

        if (c.met == Met::AtTheFirstTry) {
            removeLevels();
            EXPECT_FALSE(ProgressBookings::book(result(1, 1, 3, 300, 30)));
            if (c.bothGone) {
                ProgressBookings::update(ProgressBookings::kRetrySeconds);
                EXPECT_FALSE(ProgressBookings::book(other));
            }
        } else {
            TestSupport::StorageFaultFiles::setDiskFull(true);
            EXPECT_FALSE(ProgressBookings::book(result(1, 1, 3, 300, 30)));
            EXPECT_FALSE(ProgressBookings::book(other));
            TestSupport::StorageFaultFiles::setDiskFull(false);
            ASSERT_TRUE(std::filesystem::exists(journal()));
            removeLevels();
            if (c.met == Met::AtTheNextStart)
                restart();
            else
                ProgressBookings::update(ProgressBookings::kRetrySeconds);
            if (!c.bothGone) {
                EXPECT_EQ(stored("LN_DOWNHILL").plays, 1) << "the other kept result landed";
            }
        }
        EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(journal()));
        for (int frame = 0; frame < 3; ++frame)
            ProgressBookings::update(ProgressBookings::kRetrySeconds);
        EXPECT_EQ(mLost, std::vector<StorageFault::Kind>{StorageFault::SF_ROW_GONE});
        if (c.met != Met::AtARetryDuringPlay) {
            EXPECT_TRUE(mTold.empty()) << "a result that can never land is not told as saved later";
        }

        // Not retried at the next start, nor told again.
        restart();
        ProgressBookings::update(0.0f);
        EXPECT_EQ(mLost.size(), 1u);
        EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
    }
}

// Kept results are independent and keep their order's meaning: a kept
// setting never undoes a later one, and a kept result that can never land
// (its row is gone) holds nothing back.
TEST_F(ProgressBookingsTest, KeptResultsNeitherUndoNorHoldBackLaterOnes)
{
    ProgressBookings::setJournalPath(journal());
    TestSupport::StorageFaultFiles::setDiskFull(true);
    EXPECT_FALSE(ProgressBookings::store(PlayerDatabaseWrites::PW_SETTING, {"0", "MusicOn"}));
    EXPECT_FALSE(ProgressBookings::store(PlayerDatabaseWrites::PW_HUB_ALERT_SEEN, {999999}));
    TestSupport::StorageFaultFiles::setDiskFull(false);

    EXPECT_TRUE(ProgressBookings::store(PlayerDatabaseWrites::PW_SETTING, {"1", "MusicOn"}));
    EXPECT_EQ(setting("MusicOn"), "1");
    EXPECT_TRUE(ProgressBookings::flush()) << "the write to a missing row is dropped, not kept";
    EXPECT_EQ(setting("MusicOn"), "1") << "the kept setting did not undo the later one";
    EXPECT_TRUE(ProgressBookings::book(result(1, 1, 2, 20, 3)));
    EXPECT_EQ(stored("LN_FIRST_DIG").plays, 1);
    EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
}

// Results that neither the database nor the journal takes end with the run:
// the player is told so, once, with the database's reason, and only so: not
// also that they are kept to be saved later.
TEST_F(ProgressBookingsTest, ResultsNoJournalCanHoldAreToldLostOnceAndOnlyLost)
{
    const std::string readOnly = mFolder + "/read-only";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
    ProgressBookings::setJournalPath(readOnly + "/" + ResultJournal::kFileName);
    TestSupport::StorageFaultFiles::setDiskFull(true);
    {
        AsOrdinaryUser player;
        EXPECT_FALSE(ProgressBookings::book(result(1, 1, 2, 20, 3)));
        EXPECT_TRUE(ProgressBookings::progressLost());
        EXPECT_TRUE(mLost.empty()) << "never told from inside a booking";
        ProgressBookings::update(0.0f);
        EXPECT_FALSE(ProgressBookings::book(result(1, 1, 2, 20, 3)));
        ProgressBookings::update(0.0f);
    }
    EXPECT_EQ(mLost, std::vector<StorageFault::Kind>{StorageFault::SF_FULL});
    EXPECT_TRUE(mTold.empty());
    TestSupport::StorageFaultFiles::setDiskFull(false);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

} // namespace

// A run that had no database kept the new settings it meant to add; the file
// holds them all along. The next start finds nothing left to add: the kept
// writes leave the journal and nothing is told. A file that refuses a new
// setting by a rule of its own is still a damaged file, told once, and the
// writes stay kept.
TEST_F(ProgressBookingsTest, AKeptNewSettingTheFileAlreadyHoldsIsNoFault)
{
    const struct {
        const char* name;
        const char* fileRule;
        bool refused;
    } cases[] = {
        {"the file holds the rows", "", false},
        {"the file refuses new settings",
         "CREATE TRIGGER NoNewSetting BEFORE INSERT ON Settings BEGIN SELECT RAISE(ABORT, 'no new setting'); END",
         true},
    };
    const std::vector<std::string> names{"NumDaysPlayed", "RollingDateReset", "LastPlayDate"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        mTold.clear();
        mLost.clear();
        ASSERT_TRUE(
            DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(), "DROP TRIGGER IF EXISTS NoNewSetting"));
        ASSERT_TRUE(DatabaseManager::queryDatabase(
            DatabaseManager::firstEntryInMap(),
            "INSERT OR REPLACE INTO Settings (Name, Value) VALUES ('NumDaysPlayed', '4'), "
            "('RollingDateReset', '1700000000'), ('LastPlayDate', '1700000100')"));

        DatabaseManager::closeDatabase();
        for (const std::string& name : names)
            EXPECT_FALSE(PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING_INSERT, {name, "0"}));
        ASSERT_TRUE(std::filesystem::exists(journal()));
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        if (*c.fileRule) {
            ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(), c.fileRule));
        }

        restart();
        ProgressBookings::update(0.0f);
        EXPECT_TRUE(mLost.empty());
        EXPECT_EQ(setting("NumDaysPlayed"), "4");
        EXPECT_EQ(setting("RollingDateReset"), "1700000000");
        EXPECT_EQ(setting("LastPlayDate"), "1700000100");
        if (c.refused) {
            EXPECT_EQ(mTold, std::vector<StorageFault::Kind>{StorageFault::SF_DAMAGED});
            EXPECT_EQ(ProgressBookings::pendingCount(), names.size());
            EXPECT_TRUE(std::filesystem::exists(journal()));
        } else {
            EXPECT_TRUE(mTold.empty());
            EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
            EXPECT_FALSE(std::filesystem::exists(journal()));
        }
    }
}
