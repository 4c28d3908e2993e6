/*
 * Checks how the host's file code behaves when a path it uses is a symbolic link, a FIFO, an
 * endless device or a file that already exists. Each test works in a fresh temporary root with a
 * user folder and an outside folder beside it, plants the awkward file, runs the real loader or
 * writer, and then looks at the result, the bytes on disk and, for most refusals, the captured
 * stderr. The achievement, tuning and database managers are shared by the process and are reset
 * between tests.
 */
#include "Database/DatabaseManager.h"
#include "Host/CloudStore.h"
#include "Host/GameCenterManager.h"
#include "Host/HostLinks.h"
#include "PlayerData/PlayerDatabaseUpdater.h"
#include "IO/FileHelper.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using Rururuvo::CloudStore;
using Rururuvo::GameCenterManager;
using Rururuvo::HostLinks;
using Rururuvo::PlayerDatabaseUpdater;
using Torvane::DatabaseManager;
using Torvane::ValueTweaker;

namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string, the same as an empty one.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A user folder and, beside it, a folder the game must never touch.
class HostFileFaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/hostfaults-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        mUser = mRoot + "/user";
        mOutside = mRoot + "/outside";
        fs::create_directories(mUser);
        fs::create_directories(mOutside);
        mVictim = mOutside + "/victim";
        writeFile(mVictim, "ACH_OUTSIDE\t100\n");
        Torvane::AchievementManager::getInstancePtr()->reset();
        ValueTweaker::reset();
    }

    void TearDown() override
    {
        // Drops the databases before the folder that holds their files is deleted.
        DatabaseManager::reset();
        Torvane::AchievementManager::getInstancePtr()->reset();
        ValueTweaker::reset();
        fs::remove_all(mRoot);
    }

    std::string mRoot, mUser, mOutside, mVictim;
};

// Every file the host writes or reads beside the player's data: a link out of
// its folder is refused with an ERROR and the file it points to stays as it
// was; nothing is read from it either.
TEST_F(HostFileFaultsTest, LinksOutOfTheirFolderAreNeitherWrittenNorRead)
{
    const std::string store = mUser + "/" + GameCenterManager::kStoreFileName;
    const std::string cloud = mUser + "/cloud";
    fs::create_directories(cloud);
    struct Case {
        const char* name;
        // Where the link to mVictim is planted before act runs.
        std::string link;
        // Runs the operation; whether it took the bait.
        std::function<bool()> act;
        // False where the link merely occupies a name that the code can avoid, so the operation
        // succeeds and has no error to log.
        bool logsError;
    };
    const std::vector<Case> cases = {
        {"the achievement store's temporary file", store + ".tmp",
         [&] {
             // The manager is created inside the action, so the link is already in place when it
             // first looks at its store.
             GameCenterManager manager(store);
             manager.authenticateLocalPlayer();
             manager.reportAchievement(manager.getAchievementForIdentifier("ACH_ONE"), 50.0f);
             // The store itself is a file of the user folder with the report.
             return fs::is_symlink(store) || manager.serviceProgress().count("ACH_ONE") != 1;
         },
         false},
        {"the achievement store", store,
         [&] {
             GameCenterManager manager(store);
             manager.authenticateLocalPlayer();
             // Taken before the report, so it shows what was loaded from the store. Whether the
             // report was written through the link is judged by the comparison of mVictim's bytes
             // in the loop.
             const bool readOutside = manager.serviceProgress().count("ACH_OUTSIDE") != 0;
             manager.reportAchievement(manager.getAchievementForIdentifier("ACH_ONE"), 50.0f);
             return readOutside;
         },
         true},
        {"the player database", mUser + "/tillow-Lite.db",
         [&] {
             const bool opened = DatabaseManager::openDatabase(mUser + "/tillow-Lite.db");
             PlayerDatabaseUpdater updater;
             updater.updateDatabase(mUser + "/tillow-Lite.db", mRoot + "/seed.db");
             // The updater's result is ignored; what counts is that it has not replaced the link
             // with a database of its own.
             return opened || !fs::is_symlink(mUser + "/tillow-Lite.db");
         },
         true},
        {"a cloud value", cloud + "/LevelInfo.value",
         [&] {
             CloudStore reader(cloud);
             std::string value;
             return reader.stringForKey("LevelInfo", value);
         },
         true},
        {"the tuning file", mUser + "/tweakables.csv",
         [&] {
             ValueTweaker::loadFromFile(mUser + "/tweakables.csv");
             // Depends on the table being empty beforehand, which the reset in SetUp provides. A
             // followed link would add the NAME row.
             return !ValueTweaker::mTweakables.empty();
         },
         true},
    };
    {
        // An empty seed, so that the updater is given a path that exists.
        std::ofstream seed(mRoot + "/seed.db");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds one row in the achievement format and one in the tuning format, so those two
        // readers would pick up something recognisable if they followed the link.
        writeFile(mVictim, "ACH_OUTSIDE\t100\nNAME;int;5\n");
        // The first case leaves a real store file behind, and create_symlink throws if the name is
        // taken, as it would be in the second case.
        fs::remove(store);
        fs::create_symlink(mVictim, c.link);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.act());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fileBytes(mVictim), "ACH_OUTSIDE\t100\nNAME;int;5\n");
        if (c.logsError) {
            EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
            EXPECT_NE(log.find("link"), std::string::npos) << log;
        }
        // Removes the link itself and not the file it points to, so mVictim stays for the next
        // case.
        fs::remove(c.link);
    }
}

TEST_F(HostFileFaultsTest, ALinkInsideItsFolderStillServes)
{
    const std::string cloud = mUser + "/cloud";
    fs::create_directories(cloud);
    writeFile(cloud + "/kept", "1:UV;");
    // The target is relative, so it is resolved from the link's own folder and stays inside cloud.
    // The key CollectibleInfo is looked up as CollectibleInfo.value.
    fs::create_symlink("kept", cloud + "/CollectibleInfo.value");
    CloudStore store(cloud);
    std::string value;
    EXPECT_TRUE(store.stringForKey("CollectibleInfo", value));
    EXPECT_EQ(value, "1:UV;");
}

TEST_F(HostFileFaultsTest, TwoWritersNeverShareATemporaryFile)
{
    // Each replacement makes its own exclusive temporary name, so an earlier
    // writer's leftover (or a planted file) is never reopened.
    const std::string target = mUser + "/file";
    // Replaces the same file three times, so the last text, "round 2", must remain.
    for (int i = 0; i < 3; ++i) {
        std::string reason;
        ASSERT_TRUE(Torvane::FileHelper::replaceFileContents(target, "round " + std::to_string(i), reason)) << reason;
    }
    EXPECT_EQ(fileBytes(target), "round 2");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mUser))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"file"}) << "no temporary file left behind";

    // A first install never replaces the copy another game put there a
    // moment earlier (and may already have open).
    bool existed = false;
    std::string reason;
    // A false result together with existed set to true tells a file that was already there from a
    // write that failed.
    EXPECT_FALSE(Torvane::FileHelper::createFileContents(target, "second game", existed, reason));
    EXPECT_TRUE(existed);
    EXPECT_EQ(fileBytes(target), "round 2");
    EXPECT_TRUE(Torvane::FileHelper::createFileContents(mUser + "/new", "first", existed, reason)) << reason;
    // The variable still held true from the call before, so this also checks that a successful
    // creation sets it back.
    EXPECT_FALSE(existed);
    EXPECT_EQ(fileBytes(mUser + "/new"), "first");
}

// Start-up files that are FIFOs or endless devices: each is refused at once
// with an ERROR instead of blocking start-up or growing without end.
TEST_F(HostFileFaultsTest, StartUpFilesThatAreNoRegularFilesAreRefusedAtOnce)
{
    const std::string fifo = mUser + "/fifo";
    // Nothing opens the other end, so an ordinary blocking open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        // True means the file was accepted. readSeedVersion reports failure as -1, so its case
        // turns that into the same form.
        std::function<bool()> loads;
    };
    const std::vector<Case> cases = {
        {"links table as a FIFO", [&] { return HostLinks().load(fifo); }},
        {"links table as /dev/zero", [] { return HostLinks().load("/dev/zero"); }},
        {"seed database as a FIFO", [&] { return PlayerDatabaseUpdater::readSeedVersion(fifo) != -1; }},
        {"first install from a FIFO seed",
         [&] { return PlayerDatabaseUpdater().updateDatabase(mUser + "/tillow-Lite.db", fifo); }},
        {"player database as a FIFO", [&] { return DatabaseManager::openDatabase(fifo); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.loads());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
    }
    // A refused seed must not leave a partly installed player database, which a later start could
    // take for a real one.
    EXPECT_FALSE(fs::exists(mUser + "/tillow-Lite.db"));
}

} // namespace
