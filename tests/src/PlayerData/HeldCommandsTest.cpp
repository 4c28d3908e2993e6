#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "ScreenManagement/CommandData.h"
#include "ScreenManagement/PushCommand.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

using Rururuvo::ProgressBookings;
using Rururuvo::ResultJournal;
using Torvane::DatabaseManager;
using Torvane::PushCommand;

namespace {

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

} // namespace
