/*
 * Drives the reward download through served catalogs and zip archives, from the host messages that
 * start it to the rows, files and bus messages it leaves behind. Work happens as the main thread
 * is pumped, so a test sends messages, pumps until an outcome shows, then checks counts. The
 * fixtures build on one another: plain installs first, then scripts that fail, with the log of a
 * start read back, then landings recorded in the player database or left due by a reset. Static
 * managers, the open database and the download folder outlive a table case, so loops that need a
 * fresh install clear them first.
 */
#include "ContentManagersTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Host/HostMessageIds.h"
#include "PlayerData/PlayerDatabaseUpdater.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "XKVAssetDownloadItem.h"

#include "support/LogLines.h"
#include "support/StorageFaultFiles.h"

#include <sqlite3.h>

#include <functional>

using Rururuvo::RewardAssetManager;
using TestSupport::pumpMainThreadUntil;
namespace fs = std::filesystem;

namespace {

const std::string kApp = RewardAssetManager::kAppName;
// Used both to delete and to count, so what a case clears is exactly what it later looks for. Both
// columns must match.
const char* const kRewardRow = "Filename='/Levels/rain_barrel' AND PackName='LP_BURSTLY_REWARD'";

class RewardAssetManagerTest : public HostTest::ContentManagersTest {
protected:
    void SetUp() override
    {
        ContentManagersTest::SetUp();
        // The expected text is English, and the language is a static that an earlier test may have
        // left at something else.
        Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
    }

    void serveFixture()
    {
        serveCatalog(kApp, catalogReply("reward"));
        serveFile(kApp, "Reward-Pack-1", fixture("reward", "reward_pack.zip"));
    }
    // A running total for the whole test. Where several runs share a test, take the value
    // beforehand and compare the difference.
    int catalogRequests() const { return requestsTo(catalogPath(kApp)); }
    // Matches by prefix, so a fetch of any file of this app counts, a repeated one included.
    int downloads() const { return requestsStartingWith(downloadPath(kApp)); }
    static int rewardRows() { return Torvane::DatabaseManager::numResults("ID", "LevelInfo", kRewardRow); }
    // True as soon as one report is on the bus, false if the wait runs out. An old report
    // satisfies it at once, so clear the messages before a further run.
    bool installed() { return pumpMainThreadUntil([&] { return bus.count(Rururuvo::MID_ReportRewardContentInstalled) > 0; }); }
};

// Both orders of start-up messages must end in one catalog request, one download and one report,
// although the start message comes twice. The last part sends the prepare message to the same
// manager again, which begins a new run against the saved catalog.
TEST_F(RewardAssetManagerTest, OneRequestPerRunInstallsRunsTheScriptAndLoadsTheTexts)
{
    struct Case {
        const char* name;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"the main menu's boot: 43, then 149 twice", {Rururuvo::MID_PrepareContentFolder, Rururuvo::MID_StartRewardContent,
                                                      Rururuvo::MID_StartRewardContent}},
        {"149 twice alone", {Rururuvo::MID_StartRewardContent, Rururuvo::MID_StartRewardContent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveFixture();
        reward = std::make_unique<RewardAssetManager>();
        // The dispatcher keeps a plain pointer to a manager the fixture owns, and the line above
        // has just destroyed the old one. Hand over the new one before any message is sent.
        dispatcher.setRewardAssetManager(reward.get());
        // Takes away the saved catalog, the content and the kept script, so the second case cannot
        // pass on what the first installed.
        fs::remove_all(zolt());
        Torvane::DatabaseManager::queryDatabase(0, std::string("DELETE FROM LevelInfo WHERE ") + kRewardRow);
        // This table records scripts that have landed. With the record still there, the second
        // case would skip its script and find 0 reward rows instead of 1.
        Torvane::DatabaseManager::queryDatabase(0, "DROP TABLE IF EXISTS RewardsLanded");
        // Drops the texts the previous case loaded; otherwise the check of the reward text would
        // pass without this case loading anything. The language is set again afterwards so that it
        // holds whatever the reset does to it.
        Torvane::TextManager::reset();
        Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
        // The search folder the preparation adds, for the case without it.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(zolt("Reward/Content"), 0);
        bus.messages.clear();
        const int requestsBefore = catalogRequests();
        const int downloadsBefore = downloads();

        for (int id : c.messages)
            send(id);
        ASSERT_TRUE(installed());
        // The condition is never true, so this simply pumps for the full time. A second request,
        // download or report needs that chance to arrive before the counts are compared with 1.
        pumpMainThreadUntil([] { return false; }, 0.2);

        EXPECT_EQ(catalogRequests() - requestsBefore, 1);
        EXPECT_EQ(downloads() - downloadsBefore, 1);
        EXPECT_EQ(bus.count(Rururuvo::MID_ReportRewardContentInstalled), 1);
        EXPECT_EQ(bus.count(Rururuvo::MID_ReportContentDownloadFailed), 0);
        EXPECT_EQ(rewardRows(), 1) << "the update script ran on the player database";
        EXPECT_EQ(Torvane::TextManager::getString("REWARD_LEVEL_READY"), "A reward level is waiting!");
        EXPECT_TRUE(fs::exists(zolt(RewardAssetManager::kCatalogFileName)));
        EXPECT_TRUE(reward->assetManager()->assetNamed("Reward-Pack-1")->isInstalled);
        EXPECT_TRUE(fs::exists(zolt(RewardAssetManager::kUpdateScript))) << "kept for a reset";
    }

    // The next run asks again but fetches nothing installed and current.
    const int downloadsBefore = downloads();
    const int requestsBefore = catalogRequests();
    // The prepare message is enough to make the manager ask for the catalog; no start message
    // follows here.
    send(Rururuvo::MID_PrepareContentFolder);
    EXPECT_FALSE(reward->buildLocalAssetCatalog()) << "the saved catalog was restored";
    ASSERT_TRUE(pumpMainThreadUntil([&] { return catalogRequests() > requestsBefore; }));
    // The catalog has been asked for, but a wrong download would start only after its answer, so
    // the count needs this extra time.
    pumpMainThreadUntil([] { return false; }, 0.3);
    EXPECT_EQ(downloads(), downloadsBefore);
}

// The report to the game follows the arrival of the content, not the success of its script. Having
// no script is fine, and adding a column that exists is passed over so that the insert after it
// still lands. An insert into an unknown table undoes the whole script, leaving 0 rows although
// the good insert came before it.
TEST_F(RewardAssetManagerTest, InstalledIsReportedWhateverTheScriptDoes)
{
    struct Case {
        const char* name;
        std::vector<XKVAssetsTest::ZipEntry> entries;
        int rewardRows;
    };
    // The fixed ID lets the loop delete and count this row without regard to its other columns.
    const std::string good = "INSERT INTO LevelInfo (ID, Name, Filename, PackName) VALUES "
                             "(9001, 'r', '/Levels/rain_barrel', 'LP_BURSTLY_REWARD');\n";
    const Case cases[] = {
        {"neither script nor texts", {{"Reward/Content/Levels/readme.txt", "no script"}}, 0},
        {"a column added again first",
         {{"Reward/Content/Data/updateScript.sql", "ALTER TABLE LevelInfo ADD COLUMN StartDate TEXT;\n" + good}},
         1},
        // Whole or not at all: the statements around a failing one go too.
        {"a failing statement between good ones",
         {{"Reward/Content/Data/updateScript.sql",
           "ALTER TABLE LevelInfo ADD COLUMN StartDate TEXT;\n" + good + "INSERT INTO NoSuchTable VALUES (1);\n"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(zolt());
        Torvane::DatabaseManager::queryDatabase(0, "DELETE FROM LevelInfo WHERE ID=9001");
        const std::string archive = XKVAssetsTest::makeZip(c.entries);
        // The catalog entry is built from the same bytes that are served next. Keep the two
        // together: an entry made from another archive would describe a different file.
        serveCatalog(kApp, catalogJson(assetJson("Reward-Pack-1", "1", "reward_pack.zip", archive, true)));
        serveFile(kApp, "Reward-Pack-1", archive);
        bus.messages.clear();

        // The manager is kept from case to case; with the folder emptied, this message begins a
        // new run that fetches the new archive.
        send(Rururuvo::MID_PrepareContentFolder);
        send(Rururuvo::MID_StartRewardContent);
        ASSERT_TRUE(installed());
        EXPECT_EQ(Torvane::DatabaseManager::numResults("ID", "LevelInfo", "ID=9001"), c.rewardRows);
    }
}

// Covers both shapes of the failure message: with the asset's name when the download belongs to a
// catalog entry, and with no properties at all when it does not.
TEST_F(RewardAssetManagerTest, FailureReportsTheAssetNameWhenKnown)
{
    serveCatalog(kApp, catalogReply("reward"));
    serveFile(kApp, "Reward-Pack-1", "<html>gone</html>", 404);
    send(Rururuvo::MID_PrepareContentFolder);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return bus.count(Rururuvo::MID_ReportContentDownloadFailed) > 0; }));
    const Torvane::Message* failed = bus.last(Rururuvo::MID_ReportContentDownloadFailed);
    EXPECT_EQ(text(failed, "assetName"), "Reward-Pack-1");
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportRewardContentInstalled), 0);
    EXPECT_FALSE(reward->assetManager()->assetNamed("Reward-Pack-1")->isInstalled);

    // A reward download whose item carries no entry.
    Torvane::PropertyListValue info = Torvane::PropertyListValue::makeDictionary();
    info.set("isRewardAsset", std::string("YES"));
    XKVAssetDownloadNotification notification;
    notification.item = std::make_shared<const XKVAssetDownloadItem>("http://127.0.0.1/x", zolt("x.zip"), true, false, info);
    // The count is checked right after this without pumping, so the handlers must have run before
    // the post returns. The notification living on the stack depends on that as well.
    Torvane::NotificationCenter::post(DownloadFailedNotification, &notification);
    // One report from the 404 above and one from the notification posted by hand.
    ASSERT_EQ(bus.count(Rururuvo::MID_ReportContentDownloadFailed), 2);
    EXPECT_EQ(bus.last(Rururuvo::MID_ReportContentDownloadFailed)->mProperties.mPropertyMap.size(), 0u);
}

// Messages sent while offline are not lost. The manager makes no request, remembers that it has
// made none, and starts by itself on the reachability notification, without the host sending
// anything again.
TEST_F(RewardAssetManagerTest, NoRequestWithoutNetworkUntilItComes)
{
    serveFixture();
    setReachable(false);
    flow->reachabilityStatusChanged();
    send(Rururuvo::MID_PrepareContentFolder);
    send(Rururuvo::MID_StartRewardContent);
    pumpMainThreadUntil([] { return false; }, 0.2);
    EXPECT_EQ(catalogRequests(), 0);
    // Has to stay false while offline: the run has not had its request yet, and the returning
    // network must still set it off.
    EXPECT_FALSE(reward->hasMadeAssetRequest());

    setReachable(true);
    Torvane::NotificationCenter::post(Torvane::ReachabilityService::kChangedNotification);
    ASSERT_TRUE(installed());
    // Both messages were held back, yet they lead to a single request.
    EXPECT_EQ(catalogRequests(), 1);
}

// A reset swaps in a copy that has no reward rows. The row comes back from the script kept on disk
// at install time, during the reset itself and without another start message.
TEST_F(RewardAssetManagerTest, ResettingThePlayerDatabaseRunsTheRewardScriptAgain)
{
    serveFixture();
    send(Rururuvo::MID_PrepareContentFolder);
    ASSERT_TRUE(installed());
    ASSERT_EQ(rewardRows(), 1);

    // A seed without reward rows, as shipped.
    Torvane::DatabaseManager::closeDatabase();
    const std::string seed =
        createPlayerDatabase("seed.db", "INSERT INTO Settings (Name, Value) VALUES ('DatabaseVersion', '9');");
    // Drops the report of the first install, so that the count of 0 at the end speaks for the
    // reset alone.
    bus.messages.clear();
    Rururuvo::PlayerDatabaseUpdater updater;
    ASSERT_TRUE(updater.resetDatabase(mStore + "/tillow-Lite.db", seed));

    EXPECT_EQ(rewardRows(), 1);
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportRewardContentInstalled), 0) << "nothing told to the game";
}

} // namespace

namespace {

// A reward whose script adds a row each time it runs: a second run, or a part
// of one, shows.
class RewardScriptFaultTest : public RewardAssetManagerTest {
protected:
    // The script gives no ID, so a repeated run adds another row instead of clashing with the
    // first: two runs would count 2.
    static constexpr const char* kGift = "Filename='/Levels/gift' AND PackName='LP_BURSTLY_REWARD'";

    void SetUp() override
    {
        RewardAssetManagerTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // The wait in start() looks for a line of the log, so no severity may be filtered out. The
        // setting is a static shared with the other tests, hence the saved value and its return in
        // TearDown.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
        // The main content has nothing new: its flow has nothing to tell.
        serveCatalog(Rururuvo::ContentUpdateFlow::kAppName, catalogJson(""));
    }
    void TearDown() override
    {
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        RewardAssetManagerTest::TearDown();
    }

    void serveScript(const std::string& script)
    {
        const std::string archive = XKVAssetsTest::makeZip({{"Reward/Content/Data/updateScript.sql", script}});
        serveCatalog(kApp, catalogJson(assetJson("Reward-Pack-1", "1", "reward_pack.zip", archive, true)));
        serveFile(kApp, "Reward-Pack-1", archive);
    }
    // The extra statements go last, so one that fails has an insert and an update before it that
    // must be undone.
    static std::string giftScript(const std::string& after = std::string())
    {
        return "INSERT INTO LevelInfo (Name, Filename, PackName) VALUES ('LN_GIFT', '/Levels/gift', "
               "'LP_BURSTLY_REWARD');\n"
               "UPDATE LevelInfo SET Unlocked = 1 WHERE Filename = '/Levels/gift';\n" +
               after;
    }
    static int gifts() { return Torvane::DatabaseManager::numResults("ID", "LevelInfo", kGift); }

    // A start of the game as the host makes it, until the reward catalog has
    // answered and what it fetched has come back and been dealt with; its log.
    std::string start(const char* name)
    {
        const int downloadsBefore = downloads();
        // Begins before the messages are sent; a line logged earlier than the capture would be
        // missed by the wait below.
        TestSupport::StderrCapture capture(mStore + "/" + name + ".log");
        send(Rururuvo::MID_PrepareContentFolder);
        send(Rururuvo::MID_StartRewardContent);
        // Done when the catalog has answered, nothing is pending, and either nothing was fetched
        // or the script has been logged. If the download count goes from 0 to 1, the log line is
        // required, since the script is handled after the archive arrives. If it stays at 1, no
        // line will come and the first two conditions suffice.
        const bool done = pumpMainThreadUntil([&] {
            const XKVAssetManager* assets = reward->assetManager();
            return assets && assets->assetCatalogDownloaded() && assets->pendingDownloads() == 0 &&
                   (downloads() == downloadsBefore ||
                    TestSupport::linesWith(capture.text(), "Reward update script") > 0);
        });
        // An ASSERT cannot be used in a function that returns a value, so after a timeout the
        // caller carries on with the log so far.
        EXPECT_TRUE(done) << name;
        return capture.release();
    }
    // Call it after a start whose catalog names the pack; the lookup result is used unchecked.
    bool installedInCatalog() { return reward->assetManager()->assetNamed("Reward-Pack-1")->isInstalled; }

    int32_t mSavedSeverity = 0;
};

// A lock or a full disk says nothing against the script itself, so the reward must stay open. The
// first start keeps no row and no installed mark, the second lands it once, and the third neither
// fetches nor runs it.
TEST_F(RewardScriptFaultTest, AScriptKeptFromLandingByAPassingFaultRunsAgainAtTheNextStart)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::function<void()> clear;
    };
    // Declared outside the table because the closures capture them by reference, and what fault()
    // sets up must last until clear().
    sqlite3* other = nullptr;
    std::unique_ptr<TestSupport::StorageFaultFiles> files;
    const Case cases[] = {
        {"another program holds the database",
         [&] {
             // No wait for the lock to go: it stays while the script runs.
             Torvane::DatabaseManager::setBusyTimeout(0, 0);
             ASSERT_EQ(sqlite3_open(mDatabase.c_str(), &other), SQLITE_OK);
             // Takes the write lock at once instead of at a first write, so the script finds the
             // database locked from its first change on.
             ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [&] {
             sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(other);
             other = nullptr;
             // The timeout belongs to the shared connection; left at 0, later work would give up
             // on any short lock.
             Torvane::DatabaseManager::setBusyTimeout(0, Torvane::DatabaseManager::kStartBusyMilliseconds);
         }},
        {"the disk is full",
         [&] {
             files = std::make_unique<TestSupport::StorageFaultFiles>();
             // Opened again now that the fault files exist, so that the database's writes go
             // through them. The refused writes counted in the clearing step prove that they did.
             ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(mDatabase));
             TestSupport::StorageFaultFiles::setDiskFull(true);
         },
         [&] {
             EXPECT_GT(TestSupport::StorageFaultFiles::refusedWrites(), 0) << "the disk was never asked";
             TestSupport::StorageFaultFiles::setDiskFull(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(zolt());
        Torvane::DatabaseManager::queryDatabase(0, std::string("DELETE FROM LevelInfo WHERE ") + kGift);
        Torvane::DatabaseManager::queryDatabase(0, "DROP TABLE IF EXISTS RewardsLanded");
        // With the two statements of the gift script this makes four, so an error told per
        // statement would show as up to four lines in the log.
        serveScript(giftScript("UPDATE LevelInfo SET TimesFinished = 0 WHERE Filename = '/Levels/gift';\n"
                               "UPDATE LevelInfo SET Unlocked = 1 WHERE Filename = '/Levels/gift';\n"));
        bus.messages.clear();

        c.fault();
        const std::string log = start("faulty");
        c.clear();
        // An ASSERT inside a closure leaves only that closure. This stops the test here if the
        // fault was never set up or the start never finished.
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(gifts(), 0) << "nothing of the script kept";
        // Each of its statements meets the same fault: told once.
        EXPECT_LE(TestSupport::linesWith(log, "ERROR:Update Script Error"), 1u) << log;
        // The missing installed mark is what lets the next start take the reward up again, and the
        // report to the game waits with it.
        EXPECT_FALSE(installedInCatalog()) << log;
        EXPECT_EQ(bus.count(Rururuvo::MID_ReportRewardContentInstalled), 0);

        start("clean");
        EXPECT_EQ(gifts(), 1) << "the reward lands once";
        EXPECT_TRUE(installedInCatalog());
        // The messages were cleared before the faulty start, so this counts both starts together.
        EXPECT_EQ(bus.count(Rururuvo::MID_ReportRewardContentInstalled), 1);

        const int downloadsBefore = downloads();
        start("later");
        EXPECT_EQ(downloads(), downloadsBefore);
        EXPECT_EQ(gifts(), 1);
    }
    // Kept until after the loop, since the starts that follow the fault still use the database
    // opened through it.
    files.reset();
}

// An unknown table would fail the same way at every start, so unlike a passing fault this one
// closes the matter. The pack counts as arrived, nothing of the script is kept, and later starts
// stay silent.
TEST_F(RewardScriptFaultTest, AScriptFailingForItsOwnStatementIsToldOnceAndNotRunAgain)
{
    serveScript(giftScript("INSERT INTO NoSuchTable VALUES (1);\n"));

    const std::string first = start("refused");
    EXPECT_EQ(gifts(), 0) << "nothing of the script kept";
    // The analytics event the failure also makes is not a line of the log.
    EXPECT_EQ(TestSupport::linesWith(first, "] ERROR:") - TestSupport::linesWith(first, "[XKVAnalytics] ERROR:"), 1u)
        << first;
    EXPECT_EQ(TestSupport::linesWith(first, "ERROR:Update Script Error"), 1u) << first;
    EXPECT_EQ(bus.count(Rururuvo::MID_ReportRewardContentInstalled), 1) << "told as the game is told any arrival";

    const int downloadsBefore = downloads();
    for (const char* name : {"second", "third"}) {
        SCOPED_TRACE(name);
        const std::string later = start(name);
        EXPECT_EQ(TestSupport::linesWith(later, "] ERROR:"), 0u) << later;
        // No line about the script at all means it was not even tried; an unchanged row count
        // alone would not show that, because a failed run leaves no rows either.
        EXPECT_EQ(TestSupport::linesWith(later, "Reward update script"), 0u) << later;
        EXPECT_EQ(downloads(), downloadsBefore);
        EXPECT_EQ(gifts(), 0);
    }
}

} // namespace

namespace {

// The reward's landing as the player database records it with its script.
class RewardLandingTest : public RewardScriptFaultTest {
protected:
    // The script adds 5 to this value, so a second run shows as 10.
    static int gift()
    {
        return Torvane::DatabaseManager::sumColAsInt("EventValue", "PlayerData", "EventName='rw_gift'");
    }
    std::string userPath() const { return mStore + "/tillow-Lite.db"; }
    std::string seed()
    {
        return createPlayerDatabase("seed.db", "INSERT INTO Settings (Name, Value) VALUES ('DatabaseVersion', '9');");
    }
};

// The script's changes and the record of its landing are in the database, while the installed mark
// is in the catalog file. If the file is lost, the pack is fetched again, but the record must keep
// the script from running twice.
TEST_F(RewardLandingTest, AScriptThatLandedIsNotRunAgainWhenTheCatalogSavedAfterItWasLost)
{
    // The script is an update, which does nothing without a row to change, so the row has to exist
    // first with the value 0.
    ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(
        0, "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('rw_gift', 0, '')"));
    serveScript("UPDATE PlayerData SET EventValue = EventValue + 5 WHERE EventName = 'rw_gift';\n");
    const int downloadsBefore = downloads();

    // The catalog cannot be saved at the first start.
    fs::create_directories(zolt(RewardAssetManager::kCatalogFileName));
    // A directory stands where the catalog file belongs, so saving fails while the script still
    // lands in the database.
    start("unsaved");
    EXPECT_EQ(gift(), 5);
    fs::remove_all(zolt(RewardAssetManager::kCatalogFileName));

    // The second start finds no saved catalog and fetches again, the third finds one and does not:
    // 1 + 1 + 0 downloads, with the value staying at 5.
    for (const char* name : {"second", "third"}) {
        SCOPED_TRACE(name);
        start(name);
        EXPECT_EQ(gift(), 5);
        EXPECT_TRUE(installedInCatalog());
    }
    // Fetched again once, its content being due on disk, but not run again.
    EXPECT_EQ(downloads() - downloadsBefore, 2);
    EXPECT_TRUE(fs::is_regular_file(zolt(RewardAssetManager::kCatalogFileName)));
}

// With the disk full, the reset puts the new copy in place but cannot add the reward to it. A note
// on disk keeps the landing due, and a later start settles it once and removes the note.
TEST_F(RewardLandingTest, ARewardTheResetCouldNotLandLandsOnceAtALaterStart)
{
    serveScript(giftScript());
    start("first");
    ASSERT_EQ(gifts(), 1);

    // Made before the disk fills up, or its own writes would be refused.
    const std::string shipped = seed();
    {
        TestSupport::StorageFaultFiles files;
        TestSupport::StorageFaultFiles::setDiskFull(true);
        Rururuvo::PlayerDatabaseUpdater updater;
        // The result is not checked; what counts is the copy left on disk, which is opened and
        // examined below.
        updater.resetDatabase(userPath(), shipped);
        EXPECT_GT(TestSupport::StorageFaultFiles::refusedWrites(), 0) << "the disk was never asked";
        TestSupport::StorageFaultFiles::setDiskFull(false);
        // Closed while the fault files still exist, because the open database works through them.
        Torvane::DatabaseManager::closeDatabase();
    }
    // The next start opens the new copy.
    ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(userPath()));
    ASSERT_EQ(gifts(), 0) << "the reset could not land it";

    for (const char* name : {"clean", "later"}) {
        SCOPED_TRACE(name);
        start(name);
        EXPECT_EQ(gifts(), 1);
    }
    EXPECT_FALSE(fs::exists(zolt(RewardAssetManager::kLandingDue)));
}

// A note left behind does not prove that the reward is missing. In the first case the landing
// record in the database tells that it is there. In the second that record is gone, and the sign
// is that the note names the very copy still in use, so no new one replaced it.
TEST_F(RewardLandingTest, ALandingLeftDueByAKillIsNotRunAgain)
{
    struct Case {
        const char* name;
        // The copy the interrupted reset was to replace.
        std::function<std::string()> replaced;
        // Whether the copy holds the record of the landing: one kept before
        // landings were recorded holds the reward all the same.
        bool recorded;
    };
    const Case cases[] = {
        // Killed after the reset's run landed, before the note was removed.
        {"the reset landed it", [] { return std::string("/nowhere/tillow-Lite.db"); }, true},
        // Killed after the note was written, before the copy was replaced.
        {"the reset never replaced the copy", [&] { return userPath(); }, false},
    };
    serveScript(giftScript());
    start("first");
    ASSERT_EQ(gifts(), 1);
    Torvane::DatabaseManager::closeDatabase();
    Rururuvo::PlayerDatabaseUpdater updater;
    // Leaves a copy in which the reset itself landed the reward, the state the first case starts
    // from.
    ASSERT_TRUE(updater.resetDatabase(userPath(), seed()));
    ASSERT_EQ(gifts(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Affects the cases after it too, so the recorded case has to come first.
        if (!c.recorded) {
            ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(0, "DROP TABLE RewardsLanded"));
        }
        // Written by hand to stand for the kill: the note is there, but the step that would have
        // removed it never ran.
        RewardAssetManager::noteLandingDue(c.replaced());
        // Without this, the check that the note is gone after the start would pass even if it had
        // never been written.
        ASSERT_TRUE(fs::exists(zolt(RewardAssetManager::kLandingDue)));
        start(c.name);
        EXPECT_EQ(gifts(), 1);
        EXPECT_FALSE(fs::exists(zolt(RewardAssetManager::kLandingDue)));
    }
}

// The recursive query counts from 1 to 12000 and stores 1000 random bytes for each, 12,000,000
// bytes in all. Going past the limit is treated like a script's own failure: undone as a whole,
// told once, and the pack marked installed so that it is not fetched again.
TEST_F(RewardLandingTest, AScriptPastTheGrowthLimitIsToldOnceAndNotFetchedAgain)
{
    // About 12 MB of rows, past what one download's scripts may add.
    serveScript(giftScript("CREATE TABLE Filler (Bytes BLOB);\n"
                           "INSERT INTO Filler WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                           "WHERE n < 12000) SELECT randomblob(1000) FROM c;\n"));
    const int downloadsBefore = downloads();
    const std::string first = start("first");
    EXPECT_EQ(gifts(), 0) << "nothing of the script kept";
    EXPECT_EQ(TestSupport::linesWith(first, "ERROR:Update Script Error"), 1u) << first;
    EXPECT_TRUE(installedInCatalog());
    std::error_code error;
    // The overload with an error code does not throw when the file is missing; the check then
    // takes the size as 0, which passes. A journal still holding the undone rows would be far over
    // the 1 MB allowed.
    const uintmax_t journal = fs::file_size(mDatabase + "-wal", error);
    EXPECT_LT(error ? 0 : journal, 1024u * 1024u) << "the refused script's journal was left behind";

    for (const char* name : {"second", "third"}) {
        SCOPED_TRACE(name);
        const std::string later = start(name);
        EXPECT_EQ(TestSupport::linesWith(later, "] ERROR:"), 0u) << later;
        EXPECT_EQ(gifts(), 0);
    }
    // Counts all three starts: the first fetched the pack, the other two did not.
    EXPECT_EQ(downloads() - downloadsBefore, 1);
}

} // namespace
