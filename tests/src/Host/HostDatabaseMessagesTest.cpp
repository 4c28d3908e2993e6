/*
 * Sends the player database messages through the host and checks three things: what the game still
 * receives, what the SQLite copy in a temporary user folder holds, and what the player is told.
 * The fixture joins a dispatcher to a cloud store, a cloud sync and a game centre manager; a
 * forwarder brings broadcasts to the dispatcher, and a receiver records what the game sees. boot()
 * runs the normal order of a start: ask for the update steps, run them, reopen the copy. Later
 * tests put locks, full disks, read-only folders, damaged journals and lost columns in the way of
 * that start or of booking a result. Much of the state is static, so each test has to leave it as
 * it found it.
 */
#include "support/DialogueRecorder.h"
#include "support/MainThreadPump.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StorageFaultFiles.h"
#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/CloudSync.h"
#include "Game/GameSettings.h"
#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"
#include "Game/PlayerDataSerializer.h"
#include "Host/CloudStore.h"
#include "Host/GameCenterManager.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "PlayerData/PlayerDatabaseOpener.h"
#include "Host/RururuvoMessageForwarder.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/MessageReceiver.h"
#include "support/AsOrdinaryUser.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Rururuvo;
using namespace Torvane;

namespace {

struct NoServices : HostServices {
    void openAddress(const std::string&) override {}
    void setIdleTimerDisabled(bool) override {}
    void quitMainLoop() override {}
};

// Records the id and properties of each message that reaches the game, in order, whether it was
// let through by the host or sent by it. Returning false leaves the message unclaimed.
struct GameReceiver : MessageReceiver {
    GameReceiver() : MessageReceiver(MC_ALL) {}
    bool messageRx(const Message& message) override
    {
        seen.push_back({message.mID, message.mProperties});
        return false;
    }
    std::vector<std::pair<int, PropertyList>> seen;
};

// The player database messages against the shipped seed, in a fresh user folder.
class HostDatabaseMessagesTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        // The sound manager is torn down before the output changes, so that one left by an earlier
        // test does not carry on with its old output.
        SoundManager::teardown();
        SoundManager::sOutput = AUDIO_OUTPUT_NOSOUND;
        ScreenManager::reset();
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        TestSupport::DialogueRecorder::install();
        PlayerDataSerializer::resetAll();
        GameSettings::ContentBasePath = CONTENT_DIR;
        GameSettings::UserStoreBasePath = mFolder;
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 50);
        // The cloud is a folder beside the player database. A second CloudStore on the same path
        // can therefore play the part of another device.
        mStore = std::make_unique<CloudStore>(mFolder + "/cloud");
        mCloudSync = std::make_unique<CloudSync>(mStore.get());
        mCloudSync->initiCloudAvailability();
        mGameCenter = std::make_unique<GameCenterManager>(mFolder + "/" + GameCenterManager::kStoreFileName);
        mDispatcher.setCloudSync(mCloudSync.get());
        mDispatcher.setGameCenterManager(mGameCenter.get());
        // Connected only now, when the dispatcher has its cloud sync and its game centre manager:
        // from here on, broadcasts can reach it.
        mForwarder = std::make_unique<RururuvoMessageForwarder>(&mDispatcher);
        mGame = std::make_unique<GameReceiver>();
    }

    void TearDown() override
    {
        // The receiver and the forwarder go first. The dispatcher was given plain pointers to
        // objects that are now taken down, so no message may be sent after this.
        mGame.reset();
        mForwarder.reset();
        mCloudSync.reset();
        PlayerDataSerializer::resetAll();
        ScreenManager::reset();
        ScreenCoord::sScreenSize = mSavedScreenSize;
        SoundManager::teardown();
        SoundManager::sOutput = AUDIO_OUTPUT_AUTO;
        PlayerDatabaseTest::TearDown();
    }

    // Returns the ids the game saw, in order; an empty list means the host took the message. The
    // record is cleared first, so mGame->seen holds the properties of this send alone, and a test
    // has to read them before it sends again.
    std::vector<int> send(int id, PropertyList properties = PropertyList())
    {
        mGame->seen.clear();
        Message message(MC_APPLICATION, id);
        message.mProperties = std::move(properties);
        BroadcastManager::getInstancePtr()->messageTx(message);
        std::vector<int> ids;
        for (const auto& entry : mGame->seen)
            ids.push_back(entry.first);
        return ids;
    }

    static PropertyList withId(int dialogue)
    {
        PropertyList list;
        list.setValueForKey("ID", Property(dialogue));
        return list;
    }

    // Gives the value as text. A missing row and an empty value both come back as "", so compare
    // with a definite value such as "0".
    static std::string setting(const char* name)
    {
        DatabaseIterator row("Value", "Settings", "Name=?", "", {std::string(name)});
        return row.next() ? row.getStringAtIndex(0) : "";
    }

    // The main menu's boot handshake.
    void boot()
    {
        // The host's report comes before the request itself, because the host answers while it is
        // handling the request and then lets it go on to the game. A failure here leaves only
        // boot(), not the test, which is why several tests check for an open database afterwards.
        ASSERT_EQ(send(MID_RequestDatabaseUpdateSteps), (std::vector<int>{MID_ReportDatabaseUpdateSteps,
                                                                          MID_RequestDatabaseUpdateSteps}));
        // Read before the next send, which clears the record.
        const int steps = mGame->seen[0].second["numSteps"].asInt();
        for (int step = 0; step < steps; ++step)
            send(MID_RunDatabaseUpdateStep);
        // Sent even when there were no steps to run: it is the reopening that gives the game its
        // database.
        send(MID_ReopenDatabase);
    }

    NoServices mServices;
    // Before the dispatcher, which may still hold it when a test ends early.
    HostTest::RecordingAlertPresenter alerts;
    HostMessageDispatcher mDispatcher{mServices, {"org.rururuvo.desktop", "0.1.0", "c", "d", "i"}};
    std::unique_ptr<CloudStore> mStore;
    std::unique_ptr<CloudSync> mCloudSync;
    std::unique_ptr<GameCenterManager> mGameCenter;
    std::unique_ptr<RururuvoMessageForwarder> mForwarder;
    std::unique_ptr<GameReceiver> mGame;
    Vector2 mSavedScreenSize;
};

TEST_F(HostDatabaseMessagesTest, BootHandshakeInstallsReopensAndResets)
{
    const std::string user = mFolder + "/tillow-Lite.db";
    ASSERT_EQ(send(MID_RequestDatabaseUpdateSteps), (std::vector<int>{MID_ReportDatabaseUpdateSteps,
                                                                      MID_RequestDatabaseUpdateSteps}));
    // The folder has no copy yet, so one step is due, and running it makes the file appear.
    EXPECT_EQ(mGame->seen[0].second["numSteps"].asInt(), 1);
    EXPECT_EQ(mGame->seen[0].second.size(), 1u);

    EXPECT_EQ(send(MID_RunDatabaseUpdateStep), std::vector<int>{MID_RunDatabaseUpdateStep});
    EXPECT_TRUE(std::filesystem::exists(user));
    EXPECT_EQ(send(MID_ReopenDatabase), std::vector<int>{MID_ReopenDatabase});
    ASSERT_NE(DatabaseManager::firstEntryInMap(), -1);
    EXPECT_EQ(setting("CloudSync"), "0");
    send(MID_RequestDatabaseUpdateSteps);
    // The copy is now up to date, so a second look finds nothing to do.
    EXPECT_EQ(mGame->seen[0].second["numSteps"].asInt(), 0);

    // A reset brings the seed back but keeps the player's audio switches.
    DatabaseManager::updateEntry("Settings", "Value='1'", "Name='CloudSync'");
    // Changed in memory only, not in the database. The "0" read back after the reset shows that
    // the reset writes the current switch into the fresh copy, while CloudSync, changed in the
    // database alone, falls back to the seed's value.
    GameSettings::musicOn = false;
    EXPECT_EQ(send(MID_ResetDatabase), std::vector<int>{MID_ResetDatabase});
    EXPECT_EQ(setting("CloudSync"), "0");
    EXPECT_EQ(setting("MusicOn"), "0");

    // A copy that cannot be opened again is logged; nothing else breaks.
    DatabaseManager::closeDatabase();
    std::filesystem::remove(user);
    EXPECT_EQ(send(MID_ReopenDatabase), std::vector<int>{MID_ReopenDatabase});
    // -1 stands for no open database; the tests below use the same check.
    EXPECT_EQ(DatabaseManager::firstEntryInMap(), -1);
}

TEST_F(HostDatabaseMessagesTest, CloudQuestionAndSwitch)
{
    boot();
    // Dialogue 15 is not the cloud question, so the answer passes on to the game with its ID and
    // the setting stays.
    EXPECT_EQ(send(MID_ChooseDialogueYes, withId(15)), std::vector<int>{MID_ChooseDialogueYes});
    EXPECT_EQ(mGame->seen[0].second["ID"].asInt(), 15);
    EXPECT_EQ(setting("CloudSync"), "0");

    // Another device's progress waits in the cloud.
    {
        // Written and synchronised by a store of its own, which is gone again before the next
        // message; mStore has to fetch the change itself.
        CloudStore other(mFolder + "/cloud");
        other.setString("LP_ONE:UP;", "LevelPackInfo");
        other.synchronize();
    }
    // Sync off: 90 does nothing and passes on.
    EXPECT_EQ(send(MID_SyncCloudIfEnabled), std::vector<int>{MID_SyncCloudIfEnabled});
    EXPECT_TRUE(PlayerDataSerializer::mLevelPackInfo.empty());

    // The answer to the cloud question belongs to the host: the game does not see it, the setting
    // changes, and a Yes pulls the cloud copy at once.
    EXPECT_EQ(send(MID_ChooseDialogueYes, withId(CloudSync::CLOUD_SYNC_DIALOGUE_ID)), std::vector<int>{});
    EXPECT_EQ(setting("CloudSync"), "1");
    EXPECT_EQ(PlayerDataSerializer::mLevelPackInfo.count("LP_ONE"), 1u) << "the cloud copy was pulled";

    EXPECT_EQ(send(MID_ChooseDialogueNo, withId(CloudSync::CLOUD_SYNC_DIALOGUE_ID)), std::vector<int>{});
    EXPECT_EQ(setting("CloudSync"), "0");

    // Here the host takes the request and the game gets only the report, unlike the request for
    // update steps, which goes on to the game as well.
    EXPECT_EQ(send(MID_RequestICloudAvailable), std::vector<int>{MID_ReportICloudAvailable});
    EXPECT_EQ(mGame->seen[0].second["iCloudAvailable"].asInt(), 1);

    // The first pull after boot asks once: the dialogue is pushed, not the game told.
    EXPECT_EQ(send(MID_InitPlayerData), std::vector<int>{});
    // The dialogue has only been pushed so far; it takes an update of the screen manager to show
    // it.
    ScreenManager::update(0.0f);
    ASSERT_EQ(TestSupport::DialogueRecorder::shown().size(), 1u);
    EXPECT_EQ(TestSupport::DialogueRecorder::shown()[0]["ID"].asInt(), CloudSync::CLOUD_SYNC_DIALOGUE_ID);

    // Erasing the cloud copy writes the six keys empty.
    EXPECT_EQ(send(MID_ClearCloudData), std::vector<int>{});
    // Starts out as something other than empty, so that a lookup which leaves it alone cannot pass
    // for an erased value.
    std::string value = "x";
    EXPECT_TRUE(mStore->stringForKey("LevelPackInfo", value));
    EXPECT_EQ(value, "");
}

TEST_F(HostDatabaseMessagesTest, ReachingVersionTenResetsThePlatformAchievements)
{
    // A content folder made for this test: a seed at version 10 and one script from 9 to 10. With
    // the player's copy at version 9, the start has to step onto version 10, whatever version the
    // shipped seed has.
    const std::string content = mFolder + "/content";
    std::filesystem::create_directories(content + "/Data/UpdateScripts");
    {
        std::ofstream script(content + "/Data/UpdateScripts/db_update_9_10_lite.sql");
        script << "UPDATE Settings SET Value='10' WHERE Name='DatabaseVersion';";
    }
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(content, 1);
    GameSettings::ContentBasePath = content;
    // Both databases are made in the user folder and then moved to their places, the seed under
    // the content folder and the version 9 copy to where the host looks for the player's.
    std::filesystem::rename(createPlayerDatabase("seed10.db", "INSERT INTO Settings VALUES ('DatabaseVersion', '10');"),
                            content + "/Data/tillow-Lite.db");
    std::filesystem::rename(createPlayerDatabase("user.db", TestSupport::readFixtureText("db/user_v9.sql")),
                            mFolder + "/tillow-Lite.db");

    // Checked before the boot as well, so that the flag seen afterwards can only come from the
    // update.
    EXPECT_FALSE(mGameCenter->wasUpdated());
    boot();
    EXPECT_TRUE(mGameCenter->wasUpdated());
}

// SQLite's default file system with sleeps that return at once and are
// counted: a busy wait gives up without a clock, and the count shows whether
// anything waited on a lock at all. The wrapper outlives the test:
// connections opened through it may close later.
class SleeplessFiles {
public:
    SleeplessFiles()
    {
        // The default has to be fetched before the wrapper is registered as the new one. The copy
        // keeps the real file functions; only the name and the sleep differ.
        sReal = sqlite3_vfs_find(nullptr);
        sWrapped = *sReal;
        sWrapped.zName = "sleepless-host";
        sWrapped.xSleep = [](sqlite3_vfs*, int microseconds) {
            ++sSleeps;
            // Reports the whole time as slept, though none has passed.
            return microseconds;
        };
        sSleeps = 0;
        // The 1 makes it the default, so connections opened from now on without naming a file
        // system go through it, both the game's and the test's own. Those already open keep the
        // one they have.
        sqlite3_vfs_register(&sWrapped, 1);
    }
    ~SleeplessFiles()
    {
        sqlite3_vfs_unregister(&sWrapped);
        // Registering it again with 1 makes the real file system the default once more.
        sqlite3_vfs_register(sReal, 1);
    }

    static int sleeps() { return sSleeps; }

private:
    // Static because SQLite keeps the pointer to sWrapped and calls xSleep without any object of
    // this class. It also means that only one instance may exist at a time.
    static inline sqlite3_vfs* sReal = nullptr;
    static inline sqlite3_vfs sWrapped{};
    static inline int sSleeps = 0;
};

// Asks the connection itself. A failed query gives -1, so the check for more than 0 fails too
// instead of passing on a leftover value.
int busyTimeoutOf(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    int timeout = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        timeout = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return timeout;
}

TEST_F(HostDatabaseMessagesTest, ACopyLockedByAnotherProgramIsToldAndOpenedOnceFree)
{
    mDispatcher.setAlertPresenter(&alerts);
    boot();
    ASSERT_NE(DatabaseManager::firstEntryInMap(), -1);
    // Each round begins as a start does, with the copy on disk and no connection to it.
    DatabaseManager::closeDatabase();

    struct Lock {
        const char* sql;
        // What the look at the copy before its steps says, when it sees the lock.
        const char* stepsLog;
    };
    const Lock locks[] = {
        // Nobody else may even read the copy.
        {"PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", "locked by another connection"},
        // A writer: the copy (WAL) can be read, but nothing stored in it.
        {"BEGIN EXCLUSIVE;", nullptr},
    };
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.sql);
        SleeplessFiles sleepless;
        // Another program takes the copy and keeps it.
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open((mFolder + "/tillow-Lite.db").c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, lock.sql, nullptr, nullptr, nullptr), SQLITE_OK);

        // The whole start on the locked copy: its steps are counted and run,
        // then it is opened. Each finds the lock at once; none sits out a
        // busy timeout before the player hears of it.
        testing::internal::CaptureStderr();
        send(MID_RequestDatabaseUpdateSteps);
        // Falls back to no steps when nothing came back, so that a missing answer shows in the
        // checks below and not as a read past the end.
        const int steps = mGame->seen.empty() ? 0 : mGame->seen[0].second["numSteps"].asInt();
        for (int step = 0; step < steps; ++step)
            send(MID_RunDatabaseUpdateStep);
        send(MID_ReopenDatabase);
        const std::string log = testing::internal::GetCapturedStderr();
        // SQLite's busy timeout waits by calling xSleep, so a count of 0 means that no statement
        // sat out a lock.
        EXPECT_EQ(SleeplessFiles::sleeps(), 0) << "a busy timeout was waited out";
        if (lock.stepsLog) {
            EXPECT_NE(log.find(lock.stepsLog), std::string::npos) << log;
        }
        EXPECT_NE(log.find("is locked by another program; the game waits for it"), std::string::npos) << log;
        // A locked copy must not be taken for a damaged one, since it holds good progress.
        EXPECT_EQ(log.find("is not a readable database"), std::string::npos) << log;
        EXPECT_EQ(DatabaseManager::firstEntryInMap(), -1);
        EXPECT_TRUE(std::filesystem::exists(mFolder + "/tillow-Lite.db")) << "the locked copy stays where it is";
        EXPECT_TRUE(GameSettings::playerDatabaseAwaited);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, TextManager::getString("DATABASE_IN_USE_HEADER"));
        EXPECT_EQ(alerts.shown[0].message, TextManager::getString("DATABASE_IN_USE_BODY"));
        EXPECT_TRUE(alerts.shown[0].buttons.empty()) << "it goes when the lock does";

        // Frames go by, the boot asks again: one alert, no copy, no waiting.
        for (int frame = 0; frame < 5; ++frame) {
            MainThreadQueue::drain();
            send(MID_ReopenDatabase);
        }
        EXPECT_EQ(DatabaseManager::firstEntryInMap(), -1);
        EXPECT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(SleeplessFiles::sleeps(), 0);

        // Closing the connection ends its transaction, and the lock goes with it.
        sqlite3_close(holder);
        // No message asks for the copy again here: opening it, clearing the flag and taking the
        // alert away have to come from the host's own retry on the main-thread queue.
        EXPECT_TRUE(TestSupport::pumpMainThreadUntil([] { return DatabaseManager::firstEntryInMap() != -1; }, 10.0));
        EXPECT_FALSE(GameSettings::playerDatabaseAwaited);
        EXPECT_TRUE(alerts.shown.empty());
        EXPECT_EQ(setting("CloudSync"), "0");
        // Once open, the game's statements wait for a passing lock as always.
        EXPECT_GT(busyTimeoutOf(DatabaseManager::getDatabase(DatabaseManager::firstEntryInMap())), 0);
        // Closed for the next round, and while the sleepless file system this connection was
        // opened through is still registered.
        DatabaseManager::closeDatabase();
    }
}

// The alerts below are read in the player's words.
void loadShippedTexts()
{
    // A key without a text comes back as itself, so the check below shows that the file was really
    // read. Without it the tests would compare keys with keys.
    TextManager::loadScriptFromTSV("/Script/VL.txt", {LANGUAGE_ENGLISH_NTSC});
    ASSERT_NE(TextManager::getString("PROGRESS_NOT_SAVED_HEADER"), "PROGRESS_NOT_SAVED_HEADER");
}

// Gives the raw bytes, or an empty string for a file that cannot be opened.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One play and one finish. Counts add up while stars and score are bests: booked twice, it leaves
// TimesFinished at 2 and Stars at 3.
ProgressBookings::LevelResult firstLevelWon()
{
    ProgressBookings::LevelResult result;
    result.packName = "LP_ONE";
    result.levelName = "LN_FIRST_DIG";
    result.plays = 1;
    result.finishes = 1;
    result.stars = 3;
    result.bestScore = 300;
    return result;
}

// -1 means there is no such row, which keeps it apart from a level that has no stars yet.
int firstLevelStars()
{
    DatabaseIterator row("Stars", "LevelInfo", "PackName = 'LP_ONE' AND Name = 'LN_FIRST_DIG'");
    return row.next() ? row.getIntAtIndex(0) : -1;
}

TEST_F(HostDatabaseMessagesTest, AResultRefusedDuringPlayIsToldOnceWithWhyAndStoredOnceFree)
{
    loadShippedTexts();
    mDispatcher.setAlertPresenter(&alerts);
    boot();
    ASSERT_NE(DatabaseManager::firstEntryInMap(), -1);
    // The starting point: without it, the 3 stars read later could have been there all along.
    ASSERT_EQ(firstLevelStars(), 0);

    SleeplessFiles sleepless;
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((mFolder + "/tillow-Lite.db").c_str(), &holder), SQLITE_OK);
    // The transaction is left open on purpose, so the lock lasts until holder is closed.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    // The same result twice: both refusals must be kept as separate wins, but the player hears of
    // them once.
    EXPECT_FALSE(ProgressBookings::book(firstLevelWon()));
    EXPECT_FALSE(ProgressBookings::book(firstLevelWon()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("The result of level LN_FIRST_DIG was not stored"), std::string::npos) << log;

    EXPECT_TRUE(alerts.shown.empty()) << "never told from inside a booking";
    // Telling is left to update(), which runs between frames.
    ProgressBookings::update(0.0f);
    ASSERT_EQ(alerts.shown.size(), 1u) << "once a run, not once a refusal";
    EXPECT_EQ(alerts.shown[0].title, TextManager::getString("PROGRESS_NOT_SAVED_HEADER"));
    EXPECT_EQ(alerts.shown[0].message,
              "Your progress could not be saved: another program is using your saved game. The game keeps it and "
              "saves it as soon as it can.");
    ASSERT_EQ(alerts.shown[0].buttons.size(), 1u);
    // Answering takes the alert off the list, so the empty list further down means that no new one
    // has come.
    alerts.answer(0);

    sqlite3_close(holder);
    // Both kept results are written in one go, now that the lock is gone.
    EXPECT_TRUE(ProgressBookings::flush());
    EXPECT_EQ(firstLevelStars(), 3);
    DatabaseIterator row("TimesFinished", "LevelInfo", "PackName = 'LP_ONE' AND Name = 'LN_FIRST_DIG'");
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.getIntAtIndex(0), 2) << "both wins, each once";

    // A later refusal in the same run is kept but not told again.
    {
        sqlite3* again = nullptr;
        ASSERT_EQ(sqlite3_open((mFolder + "/tillow-Lite.db").c_str(), &again), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(again, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ProgressBookings::book(firstLevelWon()));
        testing::internal::GetCapturedStderr();
        // Released before the update, so the refusal is already over when the player might have
        // been told.
        sqlite3_close(again);
    }
    ProgressBookings::update(0.0f);
    EXPECT_TRUE(alerts.shown.empty());
    // A reset throws the progress away, the kept result with it.
    send(MID_ResetDatabase);
    EXPECT_EQ(ProgressBookings::pendingCount(), 0u);
    EXPECT_EQ(firstLevelStars(), 0);
}

// Progress that is lost is told once, in the player's words and with why,
// and only as lost: never also as kept to be saved later.
TEST_F(HostDatabaseMessagesTest, LostProgressIsToldOnceWithWhyAndOnlyAsLost)
{
    loadShippedTexts();
    const std::string journal = mFolder + "/" + ResultJournal::kFileName;
    const std::string gone = "Some of your progress could not be saved and is lost: ";
    const struct {
        const char* name;
        // Before the start.
        const char* journalText;
        bool diskFullInPlay;
        const char* title;
        std::string message;
    } cases[] = {
        {"a damaged journal at the start", R"({"journal":"kept-results","version":1,"res)", false, "Progress lost",
         gone + "the file that kept it until it could be saved is damaged."},
        {"a kept result whose level is gone, at the start",
         R"({"journal":"kept-results","version":1,"results":[{"token":"0123456789abcdef0123456789abcdef",)"
         R"("writes":[{"kind":"booking","values":[1,1,0,3,300,30,"LP_ONE","LN_NO_LONGER_SHIPPED"]}]}]})",
         false, "Progress lost", gone + "what it belongs to is no longer in your saved game."},
        {"a full disk in play with a journal that cannot be written", nullptr, true, "Progress will be lost",
         "Your progress could not be saved: the disk is full. The game could not set it aside either, so what you "
         "played since then is lost when the game closes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts as a new run with no copy, no journal and nothing shown. The bookings
        // are reset first, so that no result from the last case is still waiting.
        ProgressBookings::reset();
        DatabaseManager::closeDatabase();
        std::filesystem::remove(mFolder + "/tillow-Lite.db");
        // Removes a directory as well as a file, since one case puts a directory in the journal's
        // place.
        std::filesystem::remove_all(journal);
        std::filesystem::remove_all(journal + ".damaged");
        alerts.shown.clear();
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before boot() can read it.
        if (c.journalText)
            std::ofstream(journal) << c.journalText;
        // In place before boot() opens the copy, and gone again at the end of each round.
        TestSupport::StorageFaultFiles faults;
        mDispatcher.setAlertPresenter(&alerts);
        testing::internal::CaptureStderr();
        boot();
        send(MID_AnnounceDatabaseReady);
        if (c.diskFullInPlay) {
            // A directory where the journal should be makes it impossible to write, whatever
            // rights the test runs with. With the disk full as well, neither the database nor the
            // journal can take the result.
            std::filesystem::create_directory(journal);
            TestSupport::StorageFaultFiles::setDiskFull(true);
            EXPECT_FALSE(ProgressBookings::book(firstLevelWon()));
            EXPECT_FALSE(ProgressBookings::book(firstLevelWon()));
        }
        // Each update passes a full retry interval, so the game gets three chances to try again
        // and to tell the player a second time.
        for (int frame = 0; frame < 3; ++frame)
            ProgressBookings::update(ProgressBookings::kRetrySeconds);
        // Room again before the checks, since a failed ASSERT among them ends the test on the
        // spot.
        TestSupport::StorageFaultFiles::setDiskFull(false);
        testing::internal::GetCapturedStderr();

        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, c.title);
        EXPECT_EQ(alerts.shown[0].message, c.message);
        EXPECT_EQ(alerts.shown[0].buttons, std::vector<std::string>{"OK"});
        // The journal is gone in the first two cases; in the last one only the directory made
        // above stands in its place.
        EXPECT_FALSE(std::filesystem::is_regular_file(journal));
        EXPECT_EQ(firstLevelStars(), 0);
        mDispatcher.setAlertPresenter(nullptr);
        DatabaseManager::closeDatabase();
    }
}

// The names directly inside the folder, not those in subfolders. A set, so that two looks can be
// compared whatever order the directory gives.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(HostDatabaseMessagesTest, ACopyThatCannotBeWrittenAtStartIsToldOnceAndLeftAsItIs)
{
    loadShippedTexts();
    const std::string user = mFolder + "/tillow-Lite.db";
    const std::string seed = std::string(CONTENT_DIR) + "/Data/tillow-Lite.db";
    struct Case {
        const char* name;
        bool copyExists;
    };
    for (const Case& start : {Case{"first start in a read-only folder", false}, Case{"a read-only copy", true}}) {
        SCOPED_TRACE(start.name);
        DatabaseManager::closeDatabase();
        // The round before left the folder with narrower rights; they are opened up before
        // anything in it is replaced.
        std::filesystem::permissions(mFolder, std::filesystem::perms::all);
        std::filesystem::remove(user);
        if (start.copyExists)
            std::filesystem::copy_file(seed, user);
        const std::string before = start.copyExists ? fileBytes(user) : "";
        const std::set<std::string> entries = entriesOf(mFolder);
        // This is mode 0755: the owner may still write, everyone else only read. So the refusal
        // has to come from the block below that runs as an ordinary user.
        std::filesystem::permissions(mFolder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
        // The host's start: the steps, then the open, asked again on later frames.
        PlayerDatabaseOpener opener;
        // The dispatcher has no alert presenter in this test, so the alert counted below comes
        // from this opener. A new opener each round also starts its telling afresh.
        opener.setAlertPresenter(&alerts);
        testing::internal::CaptureStderr();
        {
            // Lasts only for the start itself; the checks and the clean-up run with the test's own
            // rights again.
            AsOrdinaryUser player;
            send(MID_RequestDatabaseUpdateSteps);
            send(MID_RunDatabaseUpdateStep);
            for (int frame = 0; frame < 3; ++frame)
                EXPECT_FALSE(opener.open(user, seed));
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(DatabaseManager::firstEntryInMap(), -1);
        // A lock passes and is worth waiting for, a read-only place is not: the opener gives up
        // and the alert has a button to close it.
        EXPECT_FALSE(opener.isWaiting());
        EXPECT_NE(log.find("could not be opened again"), std::string::npos) << log;
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, TextManager::getString("PROGRESS_UNAVAILABLE_HEADER"));
        EXPECT_NE(alerts.shown[0].message.find(TextManager::getString("SAVE_FAULT_READ_ONLY")), std::string::npos)
            << alerts.shown[0].message;
        EXPECT_EQ(alerts.shown[0].buttons.size(), 1u);
        EXPECT_EQ(entriesOf(mFolder), entries) << "nothing set aside, copied or made";
        if (start.copyExists) {
            // Compared inside EXPECT_TRUE, so a failure does not print two whole databases.
            EXPECT_TRUE(fileBytes(user) == before) << "the copy is kept as it is";
        }
        // Empties the list, which the next round needs in order to count exactly one alert.
        alerts.answer(0);
    }
    std::filesystem::permissions(mFolder, std::filesystem::perms::all);
}

// A disk with no room refuses the copy's first write at start. The reason the
// player reads is the room the folder has left: a full disk only when the
// folder's free space is short of what the copy needs.
TEST_F(HostDatabaseMessagesTest, ACopyOnAFullDiskAtStartIsToldOnceWithTheRoomItLacksAndLeftAsItIs)
{
    loadShippedTexts();
    const std::string user = mFolder + "/tillow-Lite.db";
    const std::string seed = std::string(CONTENT_DIR) + "/Data/tillow-Lite.db";
    struct Case {
        const char* name;
        std::optional<std::uintmax_t> freeBytes;
        const char* reasonKey;
    };
    // Writes are refused alike in each case; only the probe's answer differs, so the reason told
    // must come from it. 64 * 1024 is 65536 bytes, less than the copy needs, while 1 << 40 is
    // 1099511627776, far more. An unknown amount is not called a full disk.
    const Case cases[] = {
        {"no room left", std::uintmax_t(0), "SAVE_FAULT_DISK_FULL"},
        {"less room than the copy needs", std::uintmax_t(64 * 1024), "SAVE_FAULT_DISK_FULL"},
        {"room enough, writes refused all the same", std::uintmax_t(1) << 40, "SAVE_FAULT_OTHER"},
        {"room unknown", std::nullopt, "SAVE_FAULT_OTHER"},
    };
    TestSupport::StorageFaultFiles storage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseManager::closeDatabase();
        std::filesystem::remove(user);
        std::filesystem::copy_file(seed, user);
        const std::string before = fileBytes(user);
        const std::set<std::string> entries = entriesOf(mFolder);
        std::vector<std::string> probed;
        PlayerDatabaseOpener opener;
        opener.setAlertPresenter(&alerts);
        // Answers with the case's figure instead of the real disk's and notes which folder was
        // asked about. It refers to locals of this round, which outlive the opener because they
        // are declared before it.
        opener.setFreeSpaceProbe([&](const std::string& folder) {
            probed.push_back(folder);
            return c.freeBytes;
        });

        // Full only now, after the copy has been made and its bytes and neighbours noted.
        TestSupport::StorageFaultFiles::setDiskFull(true);
        testing::internal::CaptureStderr();
        // The host's start: the steps, then the open, asked again on later frames.
        send(MID_RequestDatabaseUpdateSteps);
        send(MID_RunDatabaseUpdateStep);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_FALSE(opener.open(user, seed));
        const std::string log = testing::internal::GetCapturedStderr();
        const int refused = TestSupport::StorageFaultFiles::refusedWrites();
        TestSupport::StorageFaultFiles::setDiskFull(false);

        EXPECT_GT(refused, 0) << "the disk was never asked to take a write";
        EXPECT_EQ(DatabaseManager::firstEntryInMap(), -1);
        EXPECT_FALSE(opener.isWaiting());
        ASSERT_FALSE(probed.empty());
        EXPECT_EQ(std::filesystem::path(probed.front()), std::filesystem::path(mFolder)) << "the copy's own folder";
        // The log names the reason by its key, the alert by the text behind that key, so both are
        // checked.
        EXPECT_NE(log.find(std::string("could not be opened again (") + c.reasonKey + ")"), std::string::npos) << log;
        ASSERT_EQ(alerts.shown.size(), 1u) << "told once, however often the start asks";
        EXPECT_EQ(alerts.shown[0].title, TextManager::getString("PROGRESS_UNAVAILABLE_HEADER"));
        EXPECT_NE(alerts.shown[0].message.find(TextManager::getString(c.reasonKey)), std::string::npos)
            << alerts.shown[0].message;
        EXPECT_EQ(alerts.shown[0].buttons.size(), 1u);
        EXPECT_TRUE(fileBytes(user) == before) << "the copy is kept byte for byte";
        EXPECT_EQ(entriesOf(mFolder), entries) << "nothing set aside, copied or made";
        alerts.answer(0);
    }
}

// Runs one or more statements on a connection of its own and closes it, so the change is on disk
// and nothing holds the file when the game starts. The error text is freed even when there is
// none, which SQLite allows.
void runOn(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::set<std::string> columnsOf(const std::string& table)
{
    std::set<std::string> names;
    sqlite3_stmt* statement = nullptr;
    sqlite3* db = DatabaseManager::getDatabase(DatabaseManager::firstEntryInMap());
    if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    sqlite3_finalize(statement);
    return names;
}

// Without a column the game writes, every later result would be refused: the
// start adds it back as the seed declares it, and keeps the progress there.
TEST_F(HostDatabaseMessagesTest, ColumnsTheGameWritesAreAddedBackAtStart)
{
    const std::string user = mFolder + "/tillow-Lite.db";
    struct Case {
        const char* name;
        const char* damage;
        std::vector<std::pair<std::string, std::string>> addedBack;
    };
    const Case cases[] = {
        {"columns dropped from two tables",
         "ALTER TABLE LevelInfo DROP COLUMN BestScore; ALTER TABLE LevelInfo DROP COLUMN TimesRetried; "
         "ALTER TABLE TolvekChallengeInfo DROP COLUMN TimesCompleted;",
         {{"LevelInfo", "BestScore"}, {"LevelInfo", "TimesRetried"}, {"TolvekChallengeInfo", "TimesCompleted"}}},
        // SQLite's names ignore case: nothing is missing.
        {"a column named in another case", "ALTER TABLE LevelInfo RENAME COLUMN BestScore TO bestscore;", {}},
    };
    for (const Case& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        DatabaseManager::closeDatabase();
        std::filesystem::remove(user);
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", user);
        // The progress is written before the columns go, in the same run, so there is something to
        // lose: 2 stars and 7 plays that the repair has to keep.
        runOn(user, std::string("UPDATE LevelInfo SET Stars = 2, TimesPlayed = 7 WHERE Name = 'LN_FIRST_DIG';") +
                        damaged.damage);
        testing::internal::CaptureStderr();
        boot();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(DatabaseManager::firstEntryInMap(), -1);
        for (const auto& [table, column] : damaged.addedBack) {
            EXPECT_EQ(columnsOf(table).count(column), 1u) << table << "." << column;
            EXPECT_NE(log.find("the column " + table + "." + column + " was missing"), std::string::npos) << log;
        }
        // The repair must also hold: adding the columns and then taking it all back would leave
        // the table as damaged as before.
        EXPECT_EQ(log.find("repair undone"), std::string::npos) << log;
        EXPECT_EQ(firstLevelStars(), 2) << "the progress stays";
        {
            // Another level, which the update above did not touch: its BestScore comes from the
            // repair alone. In the second case the same query finds the column under its other
            // spelling.
            DatabaseIterator row("BestScore, TimesPlayed", "LevelInfo", "Name = 'LN_DOWNHILL'");
            ASSERT_TRUE(row.next());
            EXPECT_EQ(row.getIntAtIndex(0), 0) << "the seed's default";
        }
        testing::internal::CaptureStderr();
        // The real proof is a booking, since a missing column would make the database refuse it.
        // The stars going from 2 to 3 show that it was stored on top of the old progress.
        EXPECT_TRUE(ProgressBookings::book(firstLevelWon()));
        const std::string bookingLog = testing::internal::GetCapturedStderr();
        EXPECT_EQ(firstLevelStars(), 3) << bookingLog;
    }
}

} // namespace
