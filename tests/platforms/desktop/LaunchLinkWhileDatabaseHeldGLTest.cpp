// A link given to the real executable at launch while another program holds
// the player's database, the game closed by the player before the lock goes:
// the link runs once, at the next start that opens the database, and never
// again.

#include "HeadlessGameProcess.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

using TestSupport::fileText;
using TestSupport::linesWith;

namespace fs = std::filesystem;
using DesktopTestSupport::GameProcess;

// A level id the level command refuses, with one error line each time the
// command runs: the count of those lines is the count of the link's runs.
const char* const kLink = "rururuvo://level:from.launch";
const char* const kRun = "unusable id [from.launch]";

class LaunchLinkWhileDatabaseHeldGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rururuvo-launch-link-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mUser = mFolder / "user";
    }

    void TearDown() override
    {
        sqlite3_close(mHolder);
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    std::vector<std::string> arguments(int frames) const
    {
        return {"--user-dir", mUser.string(), "--fixed-dt", "0.016", "--mute", "--frames", std::to_string(frames)};
    }

    // A start that runs its frames and exits; what it said.
    std::string play(const std::string& name, std::vector<std::string> extra = {})
    {
        const fs::path output = mFolder / (name + ".txt");
        std::vector<std::string> args = arguments(300);
        args.insert(args.end(), extra.begin(), extra.end());
        GameProcess game(args, "", output);
        EXPECT_TRUE(game.started());
        EXPECT_EQ(game.wait(), 0) << fileText(output);
        return fileText(output);
    }

    fs::path mFolder;
    fs::path mUser;
    sqlite3* mHolder = nullptr;
};

TEST_F(LaunchLinkWhileDatabaseHeldGLTest, ALinkGivenWhileAnotherProgramHoldsTheDatabaseRunsOnceLater)
{
    play("first");
    const fs::path database = mUser / "tillow-Lite.db";
    // The age is answered, so that every start reaches the main menu, which
    // tells the parser the game has loaded.
    ASSERT_EQ(sqlite3_open(database.c_str(), &mHolder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(mHolder,
                           "INSERT INTO PlayerData (EventName, EventValue) VALUES ('EDOB', 1990) "
                           "ON CONFLICT(EventName) DO UPDATE SET EventValue = 1990",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(mHolder);

    // Another program takes the database and keeps it.
    ASSERT_EQ(sqlite3_exec(mHolder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const fs::path waitingOutput = mFolder / "waiting.txt";
    {
        std::vector<std::string> args = arguments(1000000);
        args.insert(args.end(), {"--open", kLink});
        GameProcess game(args, "", waitingOutput);
        ASSERT_TRUE(game.started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (fileText(waitingOutput).find("the game waits for it") == std::string::npos && game.running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(fileText(waitingOutput).find("the game waits for it"), std::string::npos)
            << fileText(waitingOutput);
        // The player closes the window with the alert still up.
        ::kill(game.pid(), SIGTERM);
        const auto closing = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (game.running() && std::chrono::steady_clock::now() < closing)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(game.running()) << "the game did not close";
    }
    const std::string waiting = fileText(waitingOutput);
    EXPECT_EQ(linesWith(waiting, kRun), 0u) << waiting;
    EXPECT_EQ(linesWith(waiting, "is lost"), 0u) << waiting;
    sqlite3_close(mHolder);
    mHolder = nullptr;

    size_t runs = 0;
    for (int start = 1; start <= 3; ++start) {
        const std::string said = play("later-" + std::to_string(start));
        EXPECT_EQ(linesWith(said, kRun), start == 1 ? 1u : 0u) << "start " << start << "\n" << said;
        runs += linesWith(said, kRun);
    }
    EXPECT_EQ(runs, 1u);
    EXPECT_FALSE(fs::exists(mUser / "kept-results.json"));
}

} // namespace
