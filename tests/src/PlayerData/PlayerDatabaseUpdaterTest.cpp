/*
 * Runs the updater against real SQLite files in a temporary folder and judges it by what is left
 * on disk, in the log and in the messages sent. A typical test makes a player's copy at a known
 * version, calls updateDatabase once per expected step, then reads the version back and compares
 * file bytes or marker rows. The seed is at version 9 unless a test supplies another, so the
 * version of the player's copy decides how many steps are due. Clock, store path, file handlers
 * and sound output are process-wide, so they are set for a test and put back afterwards.
 */
#include "PlayerData/PlayerDatabaseUpdater.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/MessageReceiver.h"
#include "support/AsOrdinaryUser.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::PlayerDatabaseUpdater;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;

namespace {

// Keeps a copy of each message it is handed, so a test can look at them after the updater has
// returned. It has to exist before the call under test, and it answers false for every message.
class RecordingReceiver : public Torvane::MessageReceiver {
public:
    RecordingReceiver() : Torvane::MessageReceiver(Torvane::MC_APPLICATION) {}
    bool messageRx(const Torvane::Message& message) override
    {
        messages.push_back(message);
        return false;
    }
    std::vector<Torvane::Message> messages;
};

// The whole file as raw bytes. A file that is missing or cannot be opened gives an empty string,
// the same as an empty file, so tests that care about the difference also check that the file
// exists.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Counts occurrences, not lines: two on one line count as 2. The search resumes one character
// after each hit, so overlapping hits count too, as with "aa" in "aaa", which gives 2.
int countLines(const std::string& text, const std::string& needle)
{
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// After SetUp there is a version 9 seed but no player's copy: mUser is only a path until a test
// puts a file there. That is what lets the same fixture serve both first starts and upgrades.
class PlayerDatabaseUpdaterTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        // The manager is torn down before the output changes, so nothing set up under the earlier
        // output is carried into the test. TearDown uses the same order on the way back to
        // automatic output.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        mUser = mFolder + "/tillow-Lite.db";
        mSeed = createPlayerDatabase("seed.db", TestSupport::readFixtureText("db/user_v9.sql"));
    }

    void TearDown() override
    {
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        PlayerDatabaseTest::TearDown();
    }

    // Adds a fixture folder as a place where update scripts are found. Call it from the test body:
    // the base SetUp resets the FileManager, and the base TearDown resets it again, so the path
    // lasts for one test.
    void useScripts(const std::string& folder)
    {
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(
            std::string(TEST_FIXTURES_DIR) + "/db/" + folder, 1);
    }

    // Builds the database under a working name and then renames it to the player's path, replacing
    // a file that is already there. The fixture text decides which version the copy has.
    void makeUserCopy(const std::string& versionFixture)
    {
        std::filesystem::rename(createPlayerDatabase("user.db", TestSupport::readFixtureText(versionFixture)), mUser);
    }

    // Opens the player's copy, counts the rows and closes it again, so the next updater call does
    // not find it still open. The fixture scripts leave such rows as traces: 1 means the step took
    // effect, 0 that it did not run or was rolled back.
    int playerDataRows(const std::string& eventName)
    {
        EXPECT_TRUE(DatabaseManager::openDatabase(mUser));
        const int rows = DatabaseManager::numResults("EventValue", "PlayerData", "EventName=?", {eventName});
        DatabaseManager::closeDatabase();
        return rows;
    }

    // One updater serves all calls of a test, so steps made in separate calls go through the same
    // object, as do its error count and callback.
    PlayerDatabaseUpdater mUpdater;
    std::string mUser;
    std::string mSeed;
};

TEST_F(PlayerDatabaseUpdaterTest, FirstStartCopiesTheSeedInOneStep)
{
    const std::string seedBytes = fileBytes(mSeed);
    // With no player's copy yet, the one step is the copying itself, not a difference between
    // versions.
    EXPECT_EQ(mUpdater.getDatabaseUpdateSteps(mUser, mSeed), 1);
    EXPECT_TRUE(mUpdater.updateDatabase(mUser, mSeed));
    EXPECT_TRUE(fileBytes(mUser) == seedBytes);
    // Reading its version left the shipped file as it was.
    EXPECT_TRUE(fileBytes(mSeed) == seedBytes);
    // A write-ahead journal beside the seed would show that it had been opened for more than
    // reading.
    EXPECT_FALSE(std::filesystem::exists(mSeed + "-wal"));
    EXPECT_EQ(mUpdater.getDatabaseUpdateSteps(mUser, mSeed), 0);
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 9);
}

TEST_F(PlayerDatabaseUpdaterTest, UpgradesOneStepPerCallToleratingARepeatedAlter)
{
    useScripts("scripts");
    makeUserCopy("db/user_v7.sql");
    // The copy is at 7 and the seed at 9, so 9 - 7 = 2 steps. The first call below goes to 8, the
    // second to 9, and a third finds nothing to do and still succeeds.
    EXPECT_EQ(mUpdater.getDatabaseUpdateSteps(mUser, mSeed), 2);
    // The 7-to-8 step's content description retires a downloaded file; it
    // cannot reach beyond the downloaded content.
    const std::string savedStore = Rururuvo::GameSettings::UserStoreBasePath;
    // The retired file is looked up under this base path, so it must point at the test's folder
    // before the update runs. The old value comes back straight after the first step, the only one
    // that needs it.
    Rururuvo::GameSettings::UserStoreBasePath = mFolder;
    const std::filesystem::path retired = std::filesystem::path(mFolder) / "Zolt/Content/Textures/retired.png";
    std::filesystem::create_directories(retired.parent_path());
    std::ofstream(retired) << "old";
    // This file lies above Zolt/Content, within reach of a removal that climbs out of the
    // downloaded content. It must outlive the step that deletes retired.png.
    std::ofstream(mFolder + "/canary") << "alive";

    EXPECT_TRUE(mUpdater.updateDatabase(mUser, mSeed));
    Rururuvo::GameSettings::UserStoreBasePath = savedStore;
    EXPECT_EQ(mUpdater.mErrorCount, 0);
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 8);
    EXPECT_EQ(playerDataRows("Step7To8"), 1);
    EXPECT_EQ(playerDataRows("Step8To9"), 0);
    EXPECT_FALSE(std::filesystem::exists(retired));
    EXPECT_TRUE(std::filesystem::exists(mFolder + "/canary"));
    // The step's description is read from the fixture folder itself. Were it deleted after use,
    // like a downloaded one, the next run of the tests would lack it.
    EXPECT_TRUE(std::filesystem::exists(std::string(TEST_FIXTURES_DIR) +
                                        "/db/scripts/Data/UpdateScripts/zolt_update_7_8_lite.xml"));

    EXPECT_TRUE(mUpdater.updateDatabase(mUser, mSeed));
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 9);
    EXPECT_EQ(playerDataRows("Step8To9"), 1);

    // Nothing further is due.
    EXPECT_TRUE(mUpdater.updateDatabase(mUser, mSeed));
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 9);
    // No key is in the manager's map, so the updater closed each database it had opened.
    EXPECT_EQ(DatabaseManager::firstEntryInMap(), -1);
}

TEST_F(PlayerDatabaseUpdaterTest, AFailingStatementReportsOnceAndRollsTheStepBack)
{
    useScripts("failing_scripts");
    makeUserCopy("db/user_v7.sql");
    RecordingReceiver receiver;

    testing::internal::CaptureStderr();
    EXPECT_FALSE(mUpdater.updateDatabase(mUser, mSeed));
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(mUpdater.mErrorCount, 1);
    EXPECT_EQ(countLines(log, "Update Script Error"), 1) << log;
    // Has to be an assertion that stops the test, because the next lines index the first message.
    ASSERT_EQ(receiver.messages.size(), 1u);
    const Torvane::PropertyList& properties = receiver.messages[0].mProperties;
    EXPECT_EQ(receiver.messages[0].mID, 11);
    EXPECT_EQ(properties["Event"].asString(), "MiscEvent");
    EXPECT_EQ(properties["Error"].asString(), "UpdateScript");
    // 1 is SQLite's general error code, SQLITE_ERROR, which is what a statement naming an unknown
    // table gives.
    EXPECT_EQ(properties["ErrorCode"].asInt(), 1);
    EXPECT_NE(properties["Query"].asString().find("NoSuchTable"), std::string::npos);
    EXPECT_NE(properties["ErrorDescription"].asString().find("no such table"), std::string::npos);
    // The statements before and after the failure ran but were taken back.
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 7);
    EXPECT_EQ(playerDataRows("Step7To8"), 0);
    // The version is back at 7 with the rest of the step, so both steps are still due and the same
    // step is tried again next time.
    EXPECT_EQ(mUpdater.getDatabaseUpdateSteps(mUser, mSeed), 2);
}

// No script folder is added here, so the 7-to-8 step has nothing to run. The update must then fail
// rather than raise the version without the changes that belong to it.
TEST_F(PlayerDatabaseUpdaterTest, AMissingScriptLeavesTheVersion)
{
    makeUserCopy("db/user_v7.sql");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mUpdater.updateDatabase(mUser, mSeed));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 7);
}

// Lists the set-aside databases without their journals, so the size of the result is the number of
// copies kept. A name ending in ".unreadable-20231114-221320" counts, while the same name with
// "-wal" added does not. The order is whatever the directory gives, so a caller that needs one
// must sort.
std::vector<std::string> setAsideCopies(const std::string& folder)
{
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".unreadable-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
            copies.push_back(entry.path().string());
    }
    return copies;
}

// Another process's connection to the player's copy.
class OtherConnection {
public:
    // Goes to SQLite directly, past DatabaseManager, so its locks stand against the updater's
    // connection as a stranger's would.
    explicit OtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &mDb); }
    ~OtherConnection() { sqlite3_close(mDb); }
    bool run(const char* sql) { return sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    // Owned here and closed by the destructor. Closing rolls back an open transaction, so
    // destroying the object is enough to release its lock.
    sqlite3* mDb = nullptr;
};

// The faults that once moved the player's progress aside or replaced it. Only
// a file that is no player database is set aside, and it is always kept.
TEST_F(PlayerDatabaseUpdaterTest, OnlyAFileThatIsNoPlayerDatabaseIsSetAsideAndEveryCopyIsKept)
{
    // A level row with three stars that the player could only lose if the file were replaced.
    // Finding it after the update proves the progress is still in place.
    const std::string marker = "INSERT INTO LevelInfo (ID, Name, PackName, Stars) VALUES (77, 'LN_KEPT', 'LP_A', 3);";
    // Each case builds the file at the player's path and says whether it should be set aside,
    // whether the update should succeed and which text the log must hold. The text "locked" also
    // makes the loop hold a lock during the update, so changing it in the table changes the test.
    struct Case {
        const char* name;
        std::function<void(const std::string& user)> make;
        bool setAside;
        bool succeeds;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"locked by another connection (rollback journal)",
         [&](const std::string& user) {
             std::filesystem::rename(createPlayerDatabase("made.db", TestSupport::readFixtureText("db/user_v9.sql") +
                                                                          marker),
                                     user);
         },
         false, false, "locked"},
        {"not a database",
         [](const std::string& user) {
             // 4096 bytes without SQLite's header, so the file cannot be opened as a database at
             // all.
             std::ofstream garbage(user, std::ios::binary);
             garbage << std::string(4096, 'x');
         },
         true, true, "kept as"},
        {"a database without the player's tables",
         [&](const std::string& user) {
             // A sound SQLite file this time, so it is the absent player tables, not an error on
             // reading, that must lead to setting it aside.
             std::filesystem::rename(createDatabase("other.db", "CREATE TABLE Other (A INTEGER);"), user);
         },
         true, true, "kept as"},
        {"progress kept but no version row",
         [&](const std::string& user) {
             // The marker is the only extra SQL, so the player's tables are there but no fixture
             // supplies a version. The updater repairs the copy to version 1, yet the call fails,
             // since no script folder is added and the next step has no script.
             std::filesystem::rename(createPlayerDatabase("made.db", marker), user);
         },
         false, false, "repaired"},
        {"progress kept but no Settings table",
         [&](const std::string& user) {
             std::filesystem::rename(createPlayerDatabase("made.db", marker + "DROP TABLE Settings;"), user);
         },
         false, false, "repaired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty folder, so set-aside copies from the case before cannot
        // be counted again. The seed is made anew for the same reason.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        mSeed = createPlayerDatabase("seed.db", TestSupport::readFixtureText("db/user_v9.sql"));
        c.make(mUser);
        const std::string before = fileBytes(mUser);
        std::unique_ptr<OtherConnection> other;
        if (std::string(c.logged) == "locked") {
            other = std::make_unique<OtherConnection>(mUser);
            // In rollback journal mode an exclusive transaction shuts out readers too, so the
            // updater cannot even read the version. In write-ahead mode readers would still get
            // through and the case would test nothing.
            ASSERT_TRUE(other->run("BEGIN EXCLUSIVE"));
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(mUpdater.updateDatabase(mUser, mSeed), c.succeeds);
        const std::string log = testing::internal::GetCapturedStderr();
        // The lock must go before the checks below, which open the player's copy themselves.
        other.reset();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        const std::vector<std::string> copies = setAsideCopies(mFolder);
        if (c.setAside) {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(fileBytes(copies[0]) == before);
            // The log has to give the full path of the kept copy, so that it can be found again.
            EXPECT_NE(log.find(copies[0]), std::string::npos) << log;
            EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 9);
        } else {
            EXPECT_TRUE(copies.empty());
            ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
            EXPECT_EQ(DatabaseManager::numResults("Stars", "LevelInfo", "Name='LN_KEPT' AND Stars=3"), 1);
            DatabaseManager::closeDatabase();
        }
    }
    // The repaired copies count every step again from the first version.
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 1);
    // From version 1 to the seed's 9 makes 8 steps. Both checks look at the file left by the last
    // case in the table, so a repaired case must stay last.
    EXPECT_EQ(mUpdater.getDatabaseUpdateSteps(mUser, mSeed), 8);
}

TEST_F(PlayerDatabaseUpdaterTest, ASecondSetAsideKeepsTheFirstCopy)
{
    // With the clock standing still, both copies ask for the same time-stamped name. The second
    // has to settle for another name instead of overwriting the first.
    Torvane::Clock::set(1700000000);
    for (const char* bytes : {"first unreadable copy", "second unreadable copy"}) {
        {
            std::ofstream garbage(mUser, std::ios::binary);
            // On the second pass this truncates the seed copy installed by the first. The inner
            // block closes the stream, so all bytes are on file before the updater looks.
            garbage << bytes << std::string(4096, ' ');
        }
        testing::internal::CaptureStderr();
        EXPECT_TRUE(mUpdater.updateDatabase(mUser, mSeed));
        testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> copies = setAsideCopies(mFolder);
    // Directory order is not defined. Sorting relies on the plain name coming before the
    // alternative chosen for the second copy.
    std::sort(copies.begin(), copies.end());
    ASSERT_EQ(copies.size(), 2u);
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with that word.
    EXPECT_EQ(fileBytes(copies[0]).rfind("first", 0), 0u) << copies[0];
    EXPECT_EQ(fileBytes(copies[1]).rfind("second", 0), 0u) << copies[1];
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 9);
}

// What stands where the set-aside copy or its journals would go, or where the
// database itself lies. The copy's journals always follow it, and nothing is
// written outside the user folder.
TEST_F(PlayerDatabaseUpdaterTest, ASetAsideTakesItsJournalsAlongAndNothingIsWrittenOutsideTheUserFolder)
{
    namespace fs = std::filesystem;
    Torvane::Clock::set(1700000000);
    // The first name the updater would choose under the clock set above: its stamp is that instant
    // in UTC. The cases put obstacles beside exactly this name.
    const std::string aside = mUser + ".unreadable-20231114-221320";
    // A sibling of the test folder, not a child, so clearing the test folder does not clear it and
    // the test has to remove it itself.
    const std::string outside = mFolder + "-outside";
    struct Case {
        const char* name;
        std::function<std::string()> make; // the database path handed to the updater
        bool succeeds;
        // False leaves the database path empty, which turns the case from setting a copy aside
        // into a first install that must not happen outside.
        bool copyThere = true;
    };
    const std::vector<Case> cases = {
        {"a folder blocks the first name's wal",
         [&] {
             // A file cannot be renamed onto a folder, so the "-wal" file could not follow the
             // copy to this name.
             fs::create_directory(aside + "-wal");
             return mUser;
         },
         true},
        {"a dangling link blocks the first name's journal",
         [&] {
             // An existence check that follows links reports a dangling link as absent, although
             // the name is taken. The updater has to notice the link itself.
             fs::create_symlink(outside + "/none", aside + "-journal");
             return mUser;
         },
         true},
        {"the database's folder is a link outside the user folder",
         [&] {
             // The path reads as if it lay in the user folder, but it resolves outside. Comparing
             // the text of the paths alone would let it pass.
             fs::create_directory_symlink(outside, mFolder + "/away");
             return mFolder + "/away/tillow-Lite.db";
         },
         false},
        {"the database's folder is a link outside and no copy is there yet",
         [&] {
             fs::create_directory_symlink(outside, mFolder + "/away");
             return mFolder + "/away/tillow-Lite.db";
         },
         false, false},
    };
    const std::string savedStore = Rururuvo::GameSettings::UserStoreBasePath;
    // Makes the test folder the user folder, the boundary the cases are about.
    Rururuvo::GameSettings::UserStoreBasePath = mFolder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a folder deletes the links in it but does not follow them, so the outside
        // folder needs a removal of its own.
        fs::remove_all(mFolder);
        fs::remove_all(outside);
        fs::create_directories(mFolder);
        fs::create_directories(outside);
        mSeed = createPlayerDatabase("seed.db", TestSupport::readFixtureText("db/user_v9.sql"));
        const std::string user = c.make();
        // The three files begin with "old", "old-wal" and "old-shm", which lets the checks below
        // tell left-over journals from new ones by content.
        if (c.copyThere)
            for (const char* suffix : {"", "-wal", "-shm"})
                std::ofstream(user + suffix, std::ios::binary) << "old" << suffix << std::string(4096, 'x');
        const std::string before = fileBytes(user);
        testing::internal::CaptureStderr();
        EXPECT_EQ(mUpdater.updateDatabase(user, mSeed), c.succeeds);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
        EXPECT_TRUE(setAsideCopies(outside).empty()) << "nothing was set aside outside";
        if (!c.succeeds) {
            // For a missing file the byte comparison below would match empty with empty, so only
            // this check shows that nothing was installed.
            EXPECT_EQ(fs::exists(user), c.copyThere) << "no copy is installed outside";
            EXPECT_TRUE(fileBytes(user) == before) << "the copy outside is left as it is";
            continue;
        }
        const std::vector<std::string> copies = setAsideCopies(mFolder);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NE(copies[0], aside) << "the first name's journals are blocked";
        EXPECT_TRUE(fileBytes(copies[0]) == before);
        // Whatever journal was still there went along with the copy.
        for (const char* suffix : {"-wal", "-shm"}) {
            // The new database may have journals of its own, so their presence proves nothing.
            // Only one beginning with "old" was left behind, and it would be taken as belonging to
            // the new file.
            if (fs::exists(mUser + suffix)) {
                EXPECT_NE(fileBytes(mUser + suffix).rfind("old", 0), 0u) << suffix << " stayed beside the new one";
            }
            if (fs::exists(copies[0] + suffix)) {
                EXPECT_EQ(fileBytes(copies[0] + suffix).rfind("old", 0), 0u) << suffix;
            }
        }
        EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 9);
    }
    Rururuvo::GameSettings::UserStoreBasePath = savedStore;
    fs::remove_all(outside);
}

TEST_F(PlayerDatabaseUpdaterTest, AReadOnlyCopyIsNeverReplacedAndRefusedOnceAtOpen)
{
    makeUserCopy("db/user_v7.sql");
    const std::string before = fileBytes(mUser);
    // The folder is writable for everyone and only the file is not. A rename over the copy would
    // therefore be possible, and the test would catch it.
    std::filesystem::permissions(mFolder, std::filesystem::perms::all);
    std::filesystem::permissions(mUser, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    std::string log;
    {
        // Permission bits do not hold back root, so the calls run while this object is in scope.
        AsOrdinaryUser player;
        testing::internal::CaptureStderr();
        // A writable copy at the same version reports 2 steps; a read-only one reports 1.
        EXPECT_EQ(mUpdater.getDatabaseUpdateSteps(mUser, mSeed), 1);
        EXPECT_FALSE(mUpdater.updateDatabase(mUser, mSeed));
        EXPECT_FALSE(DatabaseManager::openDatabase(mUser));
        log = testing::internal::GetCapturedStderr();
    }
    // The log spans all three calls above, so the refusal may be written once in total, not once
    // per call.
    EXPECT_EQ(countLines(log, "read-only"), 1) << log;
    EXPECT_NE(log.find(mUser), std::string::npos) << log;
    EXPECT_TRUE(fileBytes(mUser) == before);
    EXPECT_TRUE(setAsideCopies(mFolder).empty());
}

TEST_F(PlayerDatabaseUpdaterTest, AFirstInstallWritesThroughATemporaryFileOfItsOwn)
{
    // A link planted where the old fixed temporary name was.
    const std::string outside = mFolder + "/outside";
    std::filesystem::create_directories(outside);
    {
        std::ofstream victim(outside + "/victim");
        victim << "untouched";
    }
    std::filesystem::create_directories(mFolder + "/user");
    const std::string user = mFolder + "/user/tillow-Lite.db";
    // Opening this fixed name for writing would follow the link and overwrite the victim file. The
    // install can only pass by writing under a different temporary name.
    std::filesystem::create_symlink(outside + "/victim", user + ".tmp");
    EXPECT_TRUE(mUpdater.updateDatabase(user, mSeed));
    EXPECT_EQ(fileBytes(outside + "/victim"), "untouched");
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(user), 9);
}

TEST_F(PlayerDatabaseUpdaterTest, AMissingOrUnreadableSeedNeverTouchesTheUserCopy)
{
    makeUserCopy("db/user_v7.sql");
    // As the game leaves it: opened once, so in its write-ahead journal mode.
    ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
    // Read after the open, because switching to write-ahead mode changes the file's header. Bytes
    // taken earlier would differ even if the updater did nothing.
    const std::string userBytes = fileBytes(mUser);
    const std::string garbageSeed = mFolder + "/garbage.db";
    {
        std::ofstream garbage(garbageSeed);
        garbage << "not a database";
    }
    // One seed does not exist and the other cannot be read as a database. Update and reset must
    // both refuse before they alter the player's copy.
    for (const std::string& seed : {mFolder + "/missing.db", garbageSeed}) {
        SCOPED_TRACE(seed);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(mUpdater.updateDatabase(mUser, seed));
        EXPECT_FALSE(mUpdater.resetDatabase(mUser, seed));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("ERROR"), std::string::npos);
        EXPECT_TRUE(fileBytes(mUser) == userBytes);
    }
    // A first start without a seed installs nothing.
    std::filesystem::remove(mUser);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mUpdater.updateDatabase(mUser, mFolder + "/missing.db"));
    testing::internal::GetCapturedStderr();
    // Also rules out an empty file left behind by an install that was begun and given up.
    EXPECT_FALSE(std::filesystem::exists(mUser));
}

TEST_F(PlayerDatabaseUpdaterTest, ResetReinstallsKeepingTheAudioSwitches)
{
    makeUserCopy("db/user_v7.sql");
    ASSERT_TRUE(DatabaseManager::openDatabase(mUser));
    // A value that differs from the seed's 0, so the check at the end can tell a reinstalled file
    // from the old one.
    DatabaseManager::updateEntry("PlayerData", "EventValue=5", "EventName='PobbleTouched'");
    DatabaseManager::closeDatabase();
    {
        std::ofstream stale(mUser + "-wal");
        // Stands for a journal left by the old database. Kept beside the new file, it would be
        // taken for that file's own.
        stale << "STALE";
    }
    // The two switches get opposite values, so a reset that mixes them up or falls back to one
    // default is noticed.
    GameSettings::musicOn = false;
    GameSettings::soundOn = true;

    EXPECT_TRUE(mUpdater.resetDatabase(mUser, mSeed));

    // Unlike updateDatabase, a reset leaves the new copy open under key 0, which the queries below
    // depend on.
    ASSERT_EQ(DatabaseManager::firstEntryInMap(), 0);
    DatabaseIterator music("Value", "Settings", "Name='MusicOn'");
    ASSERT_TRUE(music.next());
    EXPECT_EQ(music.getStringAtIndex(0), "0");
    DatabaseIterator audio("Value", "Settings", "Name='AudioOn'");
    ASSERT_TRUE(audio.next());
    EXPECT_EQ(audio.getStringAtIndex(0), "1");
    DatabaseIterator touched("EventValue", "PlayerData", "EventName='PobbleTouched'");
    ASSERT_TRUE(touched.next());
    EXPECT_EQ(touched.getIntAtIndex(0), 0);
    EXPECT_FALSE(GameSettings::musicOn);
    // A "-wal" file may well exist here, since the new database is open. It must only not be the
    // old one.
    EXPECT_NE(fileBytes(mUser + "-wal").rfind("STALE", 0), 0u);
}

TEST_F(PlayerDatabaseUpdaterTest, ReachingVersionTenTellsTheHost)
{
    // A step from 9 to 10 written on the fly through a content folder of its own.
    const std::string content = mFolder + "/content";
    std::filesystem::create_directories(content + "/Data/UpdateScripts");
    {
        std::ofstream script(content + "/Data/UpdateScripts/db_update_9_10_lite.sql");
        // The script raises the version itself, in the same step as its other changes would be
        // made.
        script << "UPDATE Settings SET Value='10' WHERE Name='DatabaseVersion';";
    }
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(content, 1);
    makeUserCopy("db/user_v9.sql");
    // Only the version row is added to the schema. Being at 10, this seed makes exactly one step
    // due for a copy at 9.
    const std::string seed = createPlayerDatabase("seed10.db", "INSERT INTO Settings VALUES ('DatabaseVersion', '10');");

    struct Flag {
        int calls = 0;
        void set(void*) { ++calls; }
    } flag;
    // The callback holds a bare pointer to flag, and mUpdater lives longer than this test body. No
    // update may run once the body has ended.
    mUpdater.setWasUpdatedCallback(Torvane::SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<Flag>(&flag, &Flag::set)));
    EXPECT_TRUE(mUpdater.updateDatabase(mUser, seed));
    EXPECT_EQ(flag.calls, 1);
    EXPECT_EQ(PlayerDatabaseUpdater::readVersion(mUser), 10);
}

} // namespace
