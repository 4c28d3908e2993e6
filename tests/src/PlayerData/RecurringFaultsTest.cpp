#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"
#include "support/AsOrdinaryUser.h"
#include "support/FullDiskFolder.h"
#include "support/LogLines.h"
#include "support/StorageFaultFiles.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::KeptResult;
using Rururuvo::PlayerDatabaseWrites;
using Rururuvo::ProgressBookings;
using Rururuvo::ResultJournal;
using TestSupport::linesWith;
using Torvane::DatabaseManager;

namespace {

const std::time_t kToday = 1767225600; // 2026-01-01

// The shipped seed as the player's copy, its bookings started on a journal
// beside it, and the game's frames as the main menu runs them: the day count
// written every frame, the retry timer ticking. Another program may hold the
// file meanwhile.
class RecurringFaultsTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        mUser = mFolder + "/tillow-Lite.db";
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", mUser);
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        // The day is counted already: each frame writes only the date.
        for (const char* name : {"RollingDateReset", "LastPlayDate"})
            GameSettings::updateSettingsDatabaseEntry(name, std::to_string(kToday));
        Torvane::Clock::set(kToday + 60);
        ProgressBookings::reset();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        ProgressBookings::start(journal());
    }

    void TearDown() override
    {
        release();
        TestSupport::StorageFaultFiles::setDiskFull(false);
        ProgressBookings::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        PlayerDatabaseTest::TearDown();
    }

    std::string journal() const { return mFolder + "/" + ResultJournal::kFileName; }

    void hold()
    {
        ASSERT_EQ(sqlite3_open(mUser.c_str(), &mHolder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(mHolder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    void release()
    {
        if (mHolder)
            sqlite3_close(mHolder);
        mHolder = nullptr;
    }

    // Frames of the main menu's first load, 60 a second.
    static void frames(int count, bool countingDays = true)
    {
        for (int frame = 0; frame < count; ++frame) {
            if (countingDays)
                GameSettings::incrementNumDaysPlayed();
            ProgressBookings::update(1.0f / 60.0f);
        }
    }

    // What `run` logged.
    std::string logOf(const std::function<void()>& run)
    {
        TestSupport::StderrCapture log(mFolder + "/log.txt");
        run();
        return log.release();
    }

    std::string setting(const std::string& name) const
    {
        Torvane::DatabaseIterator row("Value", "Settings", "Name = ?", "", {name});
        return row.next() ? row.getStringAtIndex(0) : "(none)";
    }

    // How often the first level was played, as stored.
    static std::string played()
    {
        Torvane::DatabaseIterator level("TimesPlayed", "LevelInfo", "Name = 'LN_FIRST_DIG'", "");
        return level.next() ? level.getStringAtIndex(0) : "(none)";
    }

    std::vector<KeptResult> journalResults() const
    {
        std::string text;
        std::string reason;
        bool found = false;
        std::vector<KeptResult> results;
        if (ResultJournal::load(journal(), text, found, reason) && found)
            ResultJournal::parse(text, results, reason);
        return results;
    }

    // A journal that cannot be written is told once with why, however often the
    // kept results are written again: the date changes every second while the
    // file is held, and the journal is tried again each time.
    // Root writes through permission bits: a folder that takes no file is
    // seen as the player sees it; a full disk refuses root as well.
    void expectJournalToldOnce(const std::string& folder, const std::string& why, bool asPlayer)
    {
        const std::string path = folder + "/" + ResultJournal::kFileName;
        ProgressBookings::setJournalPath(path);
        hold();
        const std::string said = logOf([asPlayer] {
            std::optional<AsOrdinaryUser> player;
            if (asPlayer)
                player.emplace();
            for (int second = 1; second <= 10; ++second) {
                Torvane::Clock::set(kToday + 60 + second);
                frames(60);
            }
        });
        const std::vector<std::string> expected = {
            "The write of a setting was refused: database is locked",
            "The result of a setting (LastPlayDate) was not stored (database is locked); it is kept",
            "The kept results cannot be written to " + path + " (" + why + "): they are lost when the game exits",
            "The kept result of a setting (LastPlayDate) was not stored (database is locked); kept",
        };
        for (const std::string& line : expected)
            EXPECT_EQ(linesWith(said, line), 1u) << line << "\n" << said;
        EXPECT_EQ(linesWith(said, "ERROR"), expected.size()) << said;
    }

    // Sleeps of a busy wait return at once.
    TestSupport::StorageFaultFiles mFiles;
    std::string mUser;
    sqlite3* mHolder = nullptr;
    int32_t mSavedSeverity = 0;
};

// While another program holds the file, the date the menu writes every frame
// and the launch link kept beside it are each told once; again once for
// another cause (a full disk instead), not at all while all lands, and once
// more when a cause comes back after all landed. Causes that take turns with
// nothing landing between are each told once.
TEST_F(RecurringFaultsTest, AFaultThatRecursEveryFrameIsToldOncePerCause)
{
    const auto held = [this] { hold(); };
    const auto clear = [this] {
        release();
        TestSupport::StorageFaultFiles::setDiskFull(false);
    };
    const auto full = [this] {
        release();
        TestSupport::StorageFaultFiles::setDiskFull(true);
    };
    const auto heldInstead = [this] {
        TestSupport::StorageFaultFiles::setDiskFull(false);
        hold();
    };
    const char* const locked = "database is locked";
    const char* const diskFull = "database or disk is full";
    const struct {
        const char* name;
        std::function<void()> take;
        // What each line gives as the reason; empty for a phase that lands.
        const char* reason;
        // False for a cause told since the last phase that landed.
        bool told;
        // A full disk shows at the commit, which the engine runs and tells.
        bool toldByTheEngine;
    } phases[] = {
        {"held by another program", held, locked, true, false},
        {"nothing in the way", clear, "", false, false},
        {"held again", held, locked, true, false},
        {"the holder gone, the disk full", full, diskFull, true, true},
        {"nothing in the way once more", clear, "", false, false},
        {"the disk full again", full, diskFull, true, true},
        {"held instead", heldInstead, locked, true, false},
        {"the disk full in turn", full, diskFull, false, true},
        {"held in turn", heldInstead, locked, false, false},
    };
    std::time_t second = kToday + 60;
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        phase.take();
        const std::string reason = phase.reason;
        // A date the file does not hold yet: the menu writes it every frame.
        Torvane::Clock::set(++second);
        // A launch link given while it lasts, then the menu's frames.
        const std::string said = logOf([] {
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_HELD_COMMAND, {"rururuvo://level:LN_FIRST_DIG"});
            frames(200);
        });
        if (reason.empty()) {
            EXPECT_EQ(linesWith(said, "ERROR"), 0u) << said;
            EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
            continue;
        }
        EXPECT_GT(ProgressBookings::pendingCount(), 0u);
        if (!phase.told) {
            EXPECT_EQ(linesWith(said, "ERROR"), 0u) << said;
            continue;
        }
        const std::string link = "a held command (rururuvo://level:LN_FIRST_DIG)";
        std::vector<std::string> expected = {
            "The write of a held command was refused: " + reason,
            "The result of " + link + " was not stored (" + reason + "); it is kept to be stored later",
            "The write of a setting was refused: " + reason,
            "The kept result of " + link,
        };
        if (phase.toldByTheEngine)
            expected.push_back("Database error: " + reason);
        for (const std::string& line : expected)
            EXPECT_EQ(linesWith(said, line), 1u) << line << "\n" << said;
        EXPECT_EQ(linesWith(said, "ERROR"), expected.size()) << said;
        EXPECT_EQ(linesWith(said, reason), expected.size()) << said;
    }
}

// A retry of many kept results that fail for one reason is one line, not
// one per result per retry, and the date the menu writes meanwhile, which
// the full journal cannot take, is told lost once: the lines come back only
// once the cause changes.
TEST_F(RecurringFaultsTest, ManyKeptResultsRefusedAlikeAreToldAsOne)
{
    ProgressBookings::reset();
    std::vector<KeptResult> former(ResultJournal::kMaxResults);
    for (KeptResult& kept : former)
        kept = {ResultJournal::newToken(),
                {{PlayerDatabaseWrites::PW_BOOKING, {1, 0, 0, 0, 0, 0, "LP_ONE", "LN_FIRST_DIG"}}}};
    ASSERT_TRUE(ResultJournal::save(journal(), ResultJournal::format(former)));
    const int key = DatabaseManager::firstEntryInMap();
    const struct {
        const char* name;
        std::function<void()> take;
        const char* reason;
    } phases[] = {
        // The file as a read-only one refuses every write.
        {"read-only", [key] { ASSERT_TRUE(DatabaseManager::queryDatabase(key, "PRAGMA query_only = 1")); },
         "attempt to write a readonly database"},
        {"held by another program instead",
         [this, key] {
             ASSERT_TRUE(DatabaseManager::queryDatabase(key, "PRAGMA query_only = 0"));
             hold();
         },
         "database is locked"},
    };
    bool started = false;
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        phase.take();
        const std::string reason = phase.reason;
        // (The start's try,) then five seconds of frames: retried twice more.
        const std::string said = logOf([this, &started] {
            if (!started)
                ProgressBookings::start(journal());
            started = true;
            frames(300);
        });
        ASSERT_EQ(ProgressBookings::pendingCount(), ResultJournal::kMaxResults);
        const std::vector<std::string> expected = {
            "The kept result of level LN_FIRST_DIG and 999 others were not stored (" + reason + "); kept",
            "The write of a setting was refused: " + reason,
            "The result of a setting (LastPlayDate) is lost: it was not stored (" + reason +
                ") and the journal of kept results cannot hold it",
        };
        for (const std::string& line : expected)
            EXPECT_EQ(linesWith(said, line), 1u) << line << "\n" << said;
        EXPECT_EQ(linesWith(said, "ERROR"), expected.size()) << said;
    }
}

// A cause of one kind of write (a script renamed a column it writes) leaves
// every kept result tried; those it refuses alike are still one line.
TEST_F(RecurringFaultsTest, KeptResultsOfAWriteTheFileNoLongerTakesAreToldAsOne)
{
    ProgressBookings::reset();
    std::vector<KeptResult> former(ResultJournal::kMaxResults);
    for (KeptResult& kept : former)
        kept = {ResultJournal::newToken(),
                {{PlayerDatabaseWrites::PW_BOOKING, {1, 0, 0, 0, 0, 0, "LP_ONE", "LN_FIRST_DIG"}}}};
    ASSERT_TRUE(ResultJournal::save(journal(), ResultJournal::format(former)));
    ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(),
                                               "ALTER TABLE LevelInfo RENAME COLUMN TimesPlayed TO Played"));

    const std::string said = logOf([this] {
        ProgressBookings::start(journal());
        frames(300, false);
    });
    ASSERT_EQ(ProgressBookings::pendingCount(), ResultJournal::kMaxResults);
    const std::vector<std::string> expected = {
        "The write of the booking of a level was refused: no such column: TimesPlayed",
        "The kept result of level LN_FIRST_DIG and 999 others were not stored (no such column: TimesPlayed); kept",
    };
    for (const std::string& line : expected)
        EXPECT_EQ(linesWith(said, line), 1u) << line << "\n" << said;
    EXPECT_EQ(linesWith(said, "ERROR"), expected.size()) << said;
}

// Every new result tries what is kept first, and the menu makes one every
// frame: while the file refuses every write, one refusal stands for all the
// kept results, or a frame would try each of them (a thousand kept make
// seconds of frames). They stay kept and land once the cause is gone.
TEST_F(RecurringFaultsTest, AFileThatRefusesEveryWriteIsTriedOnceAFrameHoweverManyResultsAreKept)
{
    const struct {
        const char* name;
        std::function<void()> take;
        std::function<void()> undo;
    } causes[] = {
        {"held by another program", [this] { hold(); }, [this] { release(); }},
        {"read-only",
         [] { ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(), "PRAGMA query_only = 1")); },
         [] { ASSERT_TRUE(DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(), "PRAGMA query_only = 0")); }},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.name);
        ProgressBookings::reset();
        const std::string before = played();
        std::vector<KeptResult> former(100);
        for (KeptResult& kept : former)
            kept = {ResultJournal::newToken(),
                    {{PlayerDatabaseWrites::PW_BOOKING, {1, 0, 0, 0, 0, 0, "LP_ONE", "LN_FIRST_DIG"}}}};
        ASSERT_TRUE(ResultJournal::save(journal(), ResultJournal::format(former)));
        cause.take();
        logOf([this] { ProgressBookings::start(journal()); });
        ASSERT_EQ(ProgressBookings::pendingCount(), former.size());

        // A frame's date, and a retry: a few statements, not some for each
        // result kept.
        int statements = 0;
        sqlite3_trace_v2(
            DatabaseManager::getDatabase(DatabaseManager::firstEntryInMap()), SQLITE_TRACE_STMT,
            [](unsigned, void* count, void*, void*) {
                ++*static_cast<int*>(count);
                return 0;
            },
            &statements);
        logOf([] {
            frames(1);
            ProgressBookings::update(ProgressBookings::kRetrySeconds);
        });
        sqlite3_trace_v2(DatabaseManager::getDatabase(DatabaseManager::firstEntryInMap()), 0, nullptr, nullptr);
        EXPECT_LT(statements, 30);
        EXPECT_EQ(ProgressBookings::pendingCount(), former.size() + 1);

        cause.undo();
        ProgressBookings::update(ProgressBookings::kRetrySeconds);
        EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
        EXPECT_EQ(std::stoi(played()), std::stoi(before) + static_cast<int>(former.size()));
    }
}

TEST_F(RecurringFaultsTest, AJournalInAFolderThatTakesNoFileIsToldOnce)
{
    const std::string readOnly = mFolder + "/read-only";
    std::filesystem::create_directory(readOnly);
    ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
    expectJournalToldOnce(readOnly, "the folder takes no file", true);
    ASSERT_EQ(chmod(readOnly.c_str(), 0755), 0);
}

TEST_F(RecurringFaultsTest, AJournalOnAFullDiskIsToldOnceAsAFullDisk)
{
    TestSupport::FullDiskFolder full(mFolder + "/full");
    if (!full.full())
        GTEST_SKIP() << full.failure();
    expectJournalToldOnce(mFolder + "/full", "the disk is full", false);
}

// The date rewritten every frame while the file is held is kept once, with
// its newest value: the journal is not written again while it stays the
// same, and the date lands once the holder is gone.
TEST_F(RecurringFaultsTest, ASettingRewrittenWhileHeldIsKeptOnceWithItsNewestValue)
{
    hold();
    frames(1);
    struct stat before;
    ASSERT_EQ(stat(journal().c_str(), &before), 0);
    frames(59);
    struct stat after;
    ASSERT_EQ(stat(journal().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the journal was written again for the same value";

    for (int second = 1; second <= 30; ++second) {
        Torvane::Clock::set(kToday + 60 + second);
        frames(60);
    }
    const std::string newest = std::to_string(kToday + 90);
    EXPECT_EQ(ProgressBookings::pendingCount(), 1u);
    const std::vector<KeptResult> kept = journalResults();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].writes.size(), 1u);
    EXPECT_EQ(kept[0].writes[0].values[0].getText(), newest);
    EXPECT_EQ(setting("LastPlayDate"), std::to_string(kToday));

    release();
    ProgressBookings::update(ProgressBookings::kRetrySeconds);
    EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
    EXPECT_EQ(setting("LastPlayDate"), newest);
    EXPECT_FALSE(std::filesystem::exists(journal()));
}

} // namespace
