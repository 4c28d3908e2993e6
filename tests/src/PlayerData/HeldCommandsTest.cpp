#include "PlayerData/HeldCommandJournal.h"
#include "support/LogLines.h"
#include "PlayerData/PlayerDatabaseOpener.h"
#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"
#include "support/MainThreadPump.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "ScreenManagement/CommandData.h"
#include "ScreenManagement/PushCommand.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

using Rururuvo::HeldCommandJournal;
using Rururuvo::PlayerDatabaseOpener;
using Rururuvo::ProgressBookings;
using Rururuvo::ResultJournal;
using Torvane::DatabaseManager;
using Torvane::PushCommand;

namespace {

using TestSupport::fileText;
using TestSupport::linesWith;

// How often each level command ran, by its id.
std::map<std::string, int>& runs()
{
    static std::map<std::string, int> counts;
    return counts;
}

void onLevel(void* data)
{
    ++runs()[static_cast<Torvane::CommandData*>(data)->id];
}

// The shipped seed as the player's copy; push commands held in it through
// the game's writes, another program able to take its lock.
class HeldCommandsTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        mUser = mFolder + "/tillow-Lite.db";
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", mUser);
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR + 1;
        runs().clear();
        startGame();
    }

    void TearDown() override
    {
        sqlite3_close(mHolder);
        PushCommand::Reset();
        ProgressBookings::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        PlayerDatabaseTest::TearDown();
    }

    // A start up to the point where the game has loaded: the journal stored,
    // commands held in the player database from then on.
    void startGame()
    {
        PushCommand::Reset();
        ProgressBookings::reset();
        DatabaseManager::closeDatabase();
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        ProgressBookings::start(mFolder + "/" + ResultJournal::kFileName);
        PushCommand::Register(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&onLevel)), "level", "", "");
        PushCommand::SetDataBaseKey(DatabaseManager::firstEntryInMap());
    }

    void lock()
    {
        ASSERT_EQ(sqlite3_open(mUser.c_str(), &mHolder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(mHolder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    void release()
    {
        sqlite3_close(mHolder);
        mHolder = nullptr;
    }

    static int heldRows() { return DatabaseManager::numResults("HeldPushCommand", "CommandURI", ""); }

    std::string mUser;
    sqlite3* mHolder = nullptr;
    int32_t mSavedSeverity = 0;
};

// A command that arrives while another program holds the lock is kept by
// the bookings alone: it runs once, whenever the lock goes, and one that
// lands while the held rows are replayed is not removed with them.
TEST_F(HeldCommandsTest, ACommandHeldWhileTheDatabaseIsLockedRunsExactlyOnce)
{
    enum When { RETRIED_BEFORE_LOAD, FREED_AT_LOAD, FREED_AFTER_LOAD };
    const std::pair<When, const char*> cases[] = {
        {RETRIED_BEFORE_LOAD, "the lock freed and the retry pumped before the game loaded"},
        {FREED_AT_LOAD, "the lock freed just before the game loaded, no retry yet"},
        {FREED_AFTER_LOAD, "the lock freed only after the game loaded"},
    };
    for (const auto& [when, name] : cases) {
        SCOPED_TRACE(name);
        runs().clear();
        startGame();
        EXPECT_FALSE(PushCommand::Parse("rururuvo://level:first"));
        ASSERT_EQ(heldRows(), 1);
        lock();
        EXPECT_FALSE(PushCommand::Parse("rururuvo://level:held"));
        EXPECT_EQ(ProgressBookings::pendingCount(), 1u);
        EXPECT_TRUE(PushCommand::Get()->mHeldCommands.empty()) << "held nowhere but in the bookings";

        if (when != FREED_AFTER_LOAD)
            release();
        if (when == RETRIED_BEFORE_LOAD)
            ProgressBookings::update(ProgressBookings::kRetrySeconds);
        PushCommand::OnGameLoaded();
        if (when == FREED_AFTER_LOAD)
            release();
        for (int frame = 0; frame < 10 && ProgressBookings::pendingCount() > 0; ++frame)
            ProgressBookings::update(ProgressBookings::kRetrySeconds);
        EXPECT_EQ(ProgressBookings::pendingCount(), 0u);

        // What this run did not replay, the next start does.
        startGame();
        PushCommand::OnGameLoaded();
        EXPECT_EQ(runs(), (std::map<std::string, int>{{"first", 1}, {"held", 1}}));
        EXPECT_EQ(heldRows(), 0);
        EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(mFolder + "/" + ResultJournal::kFileName));
    }
}

// Runs of the game as the desktop host makes them, from the launch with a
// link given on the command line, through the wait for another program's
// lock on the player database, to the exit.
class LaunchLinkTest : public HeldCommandsTest {
protected:
    void SetUp() override
    {
        HeldCommandsTest::SetUp();
        mJournal = mFolder + "/" + ResultJournal::kFileName;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    }

    void TearDown() override
    {
        mOpener.reset();
        HeldCommandsTest::TearDown();
    }

    // The launch: the parser holds what it is given; the start opens the
    // player database, or waits for it while another program holds it.
    // What the run logged from its launch to here.
    std::string launch(const std::vector<std::string>& links)
    {
        PushCommand::Reset();
        ProgressBookings::reset();
        DatabaseManager::closeDatabase();
        ::testing::internal::CaptureStderr();
        HeldCommandJournal::route(mJournal);
        for (const std::string& link : links)
            PushCommand::Parse(link);
        mOpener = std::make_unique<PlayerDatabaseOpener>();
        mOpener->open(mUser, std::string(CONTENT_DIR) + "/Data/tillow-Lite.db");
        return ::testing::internal::GetCapturedStderr();
    }

    // The database is open: the bookings take the journal, the game loads.
    void load()
    {
        ASSERT_NE(DatabaseManager::firstEntryInMap(), -1);
        ProgressBookings::start(mJournal);
        PushCommand::Register(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&onLevel)), "level", "", "");
        PushCommand::SetDataBaseKey(DatabaseManager::firstEntryInMap());
        PushCommand::OnGameLoaded();
    }

    // The player closes the game; what the exit logged.
    std::string close()
    {
        ::testing::internal::CaptureStderr();
        mOpener.reset();
        ProgressBookings::flush();
        HeldCommandJournal::logLostAtExit();
        DatabaseManager::closeDatabase();
        return ::testing::internal::GetCapturedStderr();
    }

    // A whole later start with no lock in the way.
    void startFree()
    {
        launch({});
        load();
        close();
    }

    // The player's copy as the seed ships it, no journal beside it.
    void freshCopy()
    {
        DatabaseManager::closeDatabase();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(mUser + suffix);
        std::filesystem::remove_all(mJournal);
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", mUser);
    }

    std::string mJournal;
    std::unique_ptr<PlayerDatabaseOpener> mOpener;
};

// A link given while another program holds the player database outlives a
// run closed before the lock goes: it runs once, at the first start that
// opens the database, however many starts follow; a former run's kept
// result in the journal is not pushed out by it.
TEST_F(LaunchLinkTest, ALinkGivenWhileTheDatabaseIsHeldRunsOnceAtALaterStart)
{
    const struct {
        const char* name;
        // Starts still locked out and closed before the later free ones.
        int lockedStarts;
        // The lock goes while the first run still waits: it loads and runs
        // the link itself.
        bool freedInTheFirstRun;
    } cases[] = {
        {"closed while waiting, the next start free", 1, false},
        {"closed while waiting twice", 2, false},
        {"the lock gone while the first run waits", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runs().clear();
        freshCopy();
        // A result a former run could not store, waiting in the journal.
        const std::string formerToken(ResultJournal::kTokenLength, 'a');
        Rururuvo::KeptResult former{formerToken, {{Rururuvo::PlayerDatabaseWrites::PW_SETTING, {0, "MusicOn"}}}};
        ASSERT_TRUE(ResultJournal::save(mJournal, ResultJournal::format({former})));

        lock();
        for (int start = 0; start < c.lockedStarts; ++start) {
            const std::string said = launch(start == 0 ? std::vector<std::string>{"rururuvo://level:launched"}
                                                       : std::vector<std::string>{});
            EXPECT_NE(said.find("is locked by another program"), std::string::npos) << said;
            ASSERT_TRUE(mOpener->isWaiting());
            EXPECT_TRUE(PushCommand::Get()->mHeldCommands.empty()) << "held nowhere but in the journal";
            if (c.freedInTheFirstRun) {
                // The opener tries again once a frame and finds the lock gone.
                release();
                ASSERT_TRUE(
                    TestSupport::pumpMainThreadUntil([] { return DatabaseManager::firstEntryInMap() != -1; }, 10.0));
                load();
                EXPECT_EQ(runs()["launched"], 1) << "run by the run it was given to";
            }
            const std::string closing = close();
            EXPECT_EQ(linesWith(closing, "ERROR"), 0u) << closing;
        }
        if (mHolder)
            release();
        for (int later = 0; later < 3; ++later)
            startFree();
        EXPECT_EQ(runs(), (std::map<std::string, int>{{"launched", 1}}));
        EXPECT_FALSE(std::filesystem::exists(mJournal));
        ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
        EXPECT_EQ(heldRows(), 0);
        {
            Torvane::DatabaseIterator music("Value", "Settings", "Name = 'MusicOn'");
            EXPECT_TRUE(music.next() && music.getIntAtIndex(0) == 0) << "the former run's result landed too";
        }
        DatabaseManager::closeDatabase();
    }
}

// A journal that cannot take the link leaves it to this run's memory: told
// once as it arrives, once more as lost when the run ends before the lock
// goes; run once when the lock goes in time. A damaged journal is left as it
// is, for the start to set aside.
TEST_F(LaunchLinkTest, ALinkTheJournalCannotTakeIsHeldForTheRunAndToldLostOnce)
{
    const struct {
        const char* name;
        std::function<void(const std::string& journal)> spoil;
    } journals[] = {
        {"a folder where the journal goes", [](const std::string& journal) {
             std::filesystem::create_directory(journal);
         }},
        {"a damaged journal", [](const std::string& journal) {
             std::ofstream(journal) << "{\"journal\": \"kept-res";
         }},
    };
    for (const auto& journal : journals) {
        for (const bool freed : {false, true}) {
            SCOPED_TRACE(std::string(journal.name) + (freed ? ", the lock gone in time" : ", closed while waiting"));
            runs().clear();
            freshCopy();
            journal.spoil(mJournal);
            const std::string before = std::filesystem::is_regular_file(mJournal) ? fileText(mJournal) : "";

            lock();
            const std::string said = launch({"rururuvo://level:launched"});
            EXPECT_EQ(linesWith(said, "rururuvo://level:launched"), 1u) << said;
            EXPECT_EQ(linesWith(said, "keeping it in memory"), 1u) << said;
            if (freed) {
                release();
                ASSERT_TRUE(
                    TestSupport::pumpMainThreadUntil([] { return DatabaseManager::firstEntryInMap() != -1; }, 10.0));
                ::testing::internal::CaptureStderr();
                load();
                ::testing::internal::GetCapturedStderr();
            }
            const std::string closing = close();
            if (mHolder)
                release();
            EXPECT_EQ(runs()["launched"], freed ? 1 : 0);
            EXPECT_EQ(linesWith(closing, "rururuvo://level:launched is lost"), freed ? 0u : 1u) << closing;
            EXPECT_EQ(linesWith(closing, "ERROR"), freed ? 0u : 1u) << closing;
            if (!freed && !before.empty()) {
                EXPECT_EQ(fileText(mJournal), before) << "left for the start to set aside";
            }
        }
    }
}

} // namespace
