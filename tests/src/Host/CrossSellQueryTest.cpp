/*
 * Checks how a signed cross-sell reply ends up in the ADSettings and Settings tables, and how a
 * refresh of those settings is asked for and sent. The first fixture hands reply bodies straight
 * to CrossSellQuery::updateIAPADInfoToDB and reads the rows back. The second builds on it with a
 * local HTTP server and sends request messages over the broadcast bus, so that a dispatcher can
 * start the query; there the main thread has to be pumped before a result shows. The service
 * address and the check text are static settings shared by both fixtures, which is why a test that
 * changes one puts it back before relying on it again.
 */
#include "src/PlayerData/PlayerDatabaseTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"
#include "support/ScreensTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Host/CrossSellQuery.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Network/ReachabilityService.h"
#include "ScreenManagement/ScreenManager.h"
#include "Network/ServiceSettings.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Notifications/IAPNotification.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/MainThreadQueue.h"
#include "XKVDevice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Rururuvo::CrossSellQuery;
using Rururuvo::GameSettings;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::DatabaseValues;
using TestSupport::pumpMainThreadUntil;

namespace {

// The tests sign with getHashedCode under this same text, so its value is free as long as it is
// not empty and differs from the "otherText" used for a wrong signature.
const char* const kCheck = "k3Tq9wZ2b";

struct Row {
    int show;
    std::string prefer;
    int flavour;
    int interval;
    bool operator==(const Row& other) const
    {
        return show == other.show && prefer == other.prefer && flavour == other.flavour && interval == other.interval;
    }
};

// Lets gtest print the four values when a row comparison fails. It has to stay in the namespace of
// Row, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.show << ", " << row.prefer << ", " << row.flavour << ", " << row.interval << "}";
}

// Has to match both the rows that SetUp inserts and the UPDATE that resets them between cases,
// since "nothing changed" is checked by comparing with it.
const Row kStart{0, "Tolvek", 0, 3};

// Gives each test a player database with three switched-off screens and a check text. The static
// helpers read the tables back directly, so the checks do not depend on anything CrossSellQuery
// reports.
class CrossSellReplyTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        // Sets a known time, so that a written LastTimeUpdateADServer can be compared for equality
        // with now().
        Torvane::Clock::set(1800000000);
        // The interval 100000 is a value that no reply in these tests sends, so finding it
        // afterwards proves that the reply's query_interval was not stored.
        openPlayerDatabase("INSERT INTO ADSettings VALUES ('main_menu', 0, 'Tolvek', 0, 3),"
                           " ('pause_menu', 0, 'Tolvek', 0, 3), ('result_screen', 0, 'Tolvek', 0, 3);"
                           "UPDATE Settings SET Value = '100000' WHERE Name = 'UpdateADServerInterval';");
        RururuvoConstants::IAP_AD_SERVER_VERIFY = kCheck;
    }

    void TearDown() override
    {
        // Both settings are static and would otherwise carry over into the next test.
        RururuvoConstants::IAP_AD_SERVER.clear();
        RururuvoConstants::IAP_AD_SERVER_VERIFY.clear();
        PlayerDatabaseTest::TearDown();
    }

    static Row row(const std::string& screen)
    {
        // The indexes 0 to 3 read below follow the order of this column list.
        DatabaseIterator it("Show,PreferAD,Flavor,Interval", "ADSettings", "ScreenName=?", "",
                            DatabaseValues{screen});
        EXPECT_TRUE(it.next());
        return Row{it.getIntAtIndex(0), it.getStringAtIndex(1), it.getIntAtIndex(2), it.getIntAtIndex(3)};
    }

    static std::string setting(const std::string& name)
    {
        DatabaseIterator it("Value", "Settings", "Name=?", "", DatabaseValues{name});
        // The "(none)" text makes a missing setting fail a comparison visibly instead of looking
        // like an empty value.
        return it.next() ? it.getStringAtIndex(0) : "(none)";
    }

    static std::string now() { return std::to_string(Torvane::DateTime::getCurrentUnixLocalTime()); }
};

// Runs each body against freshly reset tables. One bad value rejects the whole reply: with
// "interval too long", bShow 1 is valid by itself, yet main_menu stays off because 604801 is
// refused.
TEST_F(CrossSellReplyTest, ASignedReplyIsAppliedAllOrNothing)
{
    const std::string full = R"({"xSell": {"main_menu": {"bShow": 1, "strType": "tolvek", "intStyle": 2,)"
                             R"( "intDisplayFrequency": 3}}, "query_interval": 86400})";
    struct Case {
        const char* what;
        std::string body;
        // Tells whether the body counts as an answer of the service, not whether its settings were
        // used: "frequency 9" expects true although no row changes, while "service error" expects
        // false.
        bool answer;
        Row mainMenu;
        Row pauseMenu;
        const char* interval;
        // Goes with the answer in every case: a reply with unusable settings still records the
        // time, whereas a body that is no answer leaves it at 0.
        bool timeWritten;
    };
    const Row on{1, "Tolvek", 2, 3};
    // The interval cases mark the lower bound: 7200 is stored and 7199 refused. "only the type"
    // shows that an unknown strType is no error but stores VerarovAroz, that the extra key "other"
    // is ignored, and that fields left out keep their old values, here 0, 0 and 3.
    const Case cases[] = {
        {"every field", full, true, on, kStart, "86400", true},
        {"frequency 9", R"({"xSell": {"main_menu": {"bShow": 1, "intDisplayFrequency": 9}}, "query_interval": 86400})",
         true, kStart, kStart, "100000", true},
        {"style as text", R"({"xSell": {"main_menu": {"bShow": 1, "intStyle": "1"}}, "query_interval": 86400})", true,
         kStart, kStart, "100000", true},
        {"show as a boolean", R"({"xSell": {"main_menu": {"bShow": true}}})", true, kStart, kStart, "100000", true},
        {"style 2.5", R"({"xSell": {"main_menu": {"intStyle": 2.5}}})", true, kStart, kStart, "100000", true},
        {"settings not an object", R"({"xSell": {"main_menu": 1}})", true, kStart, kStart, "100000", true},
        {"no screens", R"({"xSell": {}, "query_interval": 7200})", true, kStart, kStart, "7200", true},
        {"interval too long", R"({"xSell": {"main_menu": {"bShow": 1}}, "query_interval": 604801})", true, kStart,
         kStart, "100000", true},
        {"interval too short", R"({"xSell": {}, "query_interval": 7199})", true, kStart, kStart, "100000", true},
        {"interval as text", R"({"xSell": {}, "query_interval": "7200"})", true, kStart, kStart, "100000", true},
        {"a valid screen, then an unknown one",
         R"({"xSell": {"pause_menu": {"bShow": 1}, "shop": {"bShow": 1}}, "query_interval": 7200})", true, kStart,
         kStart, "100000", true},
        {"only the type", R"({"xSell": {"pause_menu": {"strType": "mystery", "other": [1]}}})", true, kStart,
         Row{0, "VerarovAroz", 0, 3}, "100000", true},
        {"no interval", R"({"xSell": {"main_menu": {"bShow": 1, "intStyle": 1}}})", true, Row{1, "Tolvek", 1, 3},
         kStart, "100000", true},
        {"service error", R"({"xSell": {"error": "x"}, "query_interval": 7200})", false, kStart, kStart, "100000",
         false},
        {"no xSell", R"({"query_interval": 7200})", false, kStart, kStart, "100000", false},
        {"xSell not an object", R"({"xSell": [{"main_menu": {"bShow": 1}}]})", false, kStart, kStart, "100000",
         false},
        {"not JSON", "<html>busy</html>", false, kStart, kStart, "100000", false},
        {"not an object", "[1, 2]", false, kStart, kStart, "100000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The condition 1=1 resets all the screens, so that no case sees what an earlier one
        // wrote.
        DatabaseManager::updateEntry("ADSettings", "Show=0,PreferAD='Tolvek',Flavor=0,Interval=3", "1=1");
        DatabaseManager::updateEntry("Settings", "Value='0'", "Name='LastTimeUpdateADServer'");
        DatabaseManager::updateEntry("Settings", "Value='100000'", "Name='UpdateADServerInterval'");
        EXPECT_EQ(CrossSellQuery::updateIAPADInfoToDB(c.body, CrossSellQuery::getHashedCode(c.body)), c.answer);
        EXPECT_EQ(row("main_menu"), c.mainMenu);
        EXPECT_EQ(row("pause_menu"), c.pauseMenu);
        // No body names result_screen, so a change here would mean that an update reached rows it
        // was not meant for.
        EXPECT_EQ(row("result_screen"), kStart);
        EXPECT_EQ(setting("UpdateADServerInterval"), c.interval);
        EXPECT_EQ(setting("LastTimeUpdateADServer"), c.timeWritten ? now() : "0");
    }
}

// Tries near misses first and the right signature last, because the refusals are checked against
// untouched rows.
TEST_F(CrossSellReplyTest, OnlyTheExactSignatureOfTheBodyAndTheCheckTextIsAccepted)
{
    const std::string body = R"({"xSell": {"main_menu": {"bShow": 1}}, "query_interval": 7200})";
    const std::string good = CrossSellQuery::getHashedCode(body);
    ASSERT_EQ(good.size(), 32u);
    EXPECT_EQ(good.find_first_not_of("0123456789abcdef"), std::string::npos);

    // The same digest in capitals must be refused, so the comparison is case-sensitive.
    std::string upper = good;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // getHashedCode reads the check text at the time of the call, so swapping it briefly yields a
    // well-formed signature made with the wrong text.
    RururuvoConstants::IAP_AD_SERVER_VERIFY = "otherText";
    const std::string otherCheck = CrossSellQuery::getHashedCode(body);
    RururuvoConstants::IAP_AD_SERVER_VERIFY = kCheck;
    // In order: no header, an empty one, the digest in capitals, one made with another check text,
    // and one for the body with a single space added.
    const std::optional<std::string> refused[] = {std::nullopt, std::string(), upper, otherCheck,
                                                  CrossSellQuery::getHashedCode(body + " ")};
    for (const auto& signature : refused) {
        SCOPED_TRACE(signature ? *signature : "(no header)");
        EXPECT_FALSE(CrossSellQuery::updateIAPADInfoToDB(body, signature));
        EXPECT_EQ(row("main_menu"), kStart);
        EXPECT_EQ(setting("LastTimeUpdateADServer"), "0");
    }
    // Without a configured check text nothing can be verified.
    RururuvoConstants::IAP_AD_SERVER_VERIFY.clear();
    EXPECT_FALSE(CrossSellQuery::updateIAPADInfoToDB(body, CrossSellQuery::getHashedCode(body)));
    RururuvoConstants::IAP_AD_SERVER_VERIFY = kCheck;

    // This signature was made under kCheck, so it is accepted only because the check text was
    // restored just above.
    EXPECT_TRUE(CrossSellQuery::updateIAPADInfoToDB(body, good));
    EXPECT_EQ(row("main_menu").show, 1);
}

TEST_F(CrossSellReplyTest, AFailedWriteTakesBackTheWholeReplyAndNoReplyTouchesTheCounters)
{
    // Makes just the write of the time fail. The WHEN clause lets other Settings updates through,
    // so an interval or a row already written has to be rolled back for the checks below to hold.
    DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(),
                                   "CREATE TRIGGER no_time BEFORE UPDATE ON Settings WHEN NEW.Name = "
                                   "'LastTimeUpdateADServer' BEGIN SELECT RAISE(ABORT, 'read-only'); END");
    const std::string body = R"({"xSell": {"main_menu": {"bShow": 1}}, "query_interval": 7200})";
    // Any nonzero count will do: a reset to 0 would show.
    GameSettings::ADShownTimes[0] = 3;
    EXPECT_FALSE(CrossSellQuery::updateIAPADInfoToDB(body, CrossSellQuery::getHashedCode(body)));
    EXPECT_EQ(row("main_menu"), kStart);
    EXPECT_EQ(setting("UpdateADServerInterval"), "100000");
    EXPECT_EQ(GameSettings::ADShownTimes[0], 3);

    // The trigger has to go before the next replies, which are expected to succeed and write the
    // time.
    DatabaseManager::queryDatabase(DatabaseManager::firstEntryInMap(), "DROP TRIGGER no_time");
    const std::string intervalOnly = R"({"xSell": {}, "query_interval": 7200})";
    EXPECT_TRUE(CrossSellQuery::updateIAPADInfoToDB(intervalOnly, CrossSellQuery::getHashedCode(intervalOnly)));
    EXPECT_EQ(GameSettings::ADShownTimes[0], 3) << "rows unchanged, counters kept";
    EXPECT_TRUE(CrossSellQuery::updateIAPADInfoToDB(body, CrossSellQuery::getHashedCode(body)));
    EXPECT_EQ(GameSettings::ADShownTimes[0], 3) << "new rows, counters kept";
}

// The counters live for the run: a reply that arrives between two entries of
// a screen does not move which later entry shows the notice.
TEST_F(CrossSellReplyTest, AReplyBetweenEntriesKeepsTheScreensCount)
{
    Rururuvo::NotificationSingleton::reset();
    const std::string body = R"({"xSell": {"result_screen": {"bShow": 1, "strType": "tolvek", "intStyle": 1,)"
                             R"( "intDisplayFrequency": 3}}})";
    ASSERT_TRUE(CrossSellQuery::updateIAPADInfoToDB(body, CrossSellQuery::getHashedCode(body)));
    // Not due again during the run.
    DatabaseManager::updateEntry("Settings", "Value=?", "Name=?", DatabaseValues{now(), "LastTimeUpdateADServer"});

    std::vector<bool> shown;
    // With a frequency of 3 the notice shows on entries 1, 4 and 7. The same reply arrives again
    // after entry 1; had it reset the count, entry 2 would show the notice too.
    for (int entry = 1; entry <= 7; ++entry) {
        shown.push_back(GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup));
        if (entry == 1) {
            ASSERT_TRUE(CrossSellQuery::updateIAPADInfoToDB(body, CrossSellQuery::getHashedCode(body)));
        }
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true, false, false, true}));
    Rururuvo::NotificationSingleton::reset();
}

// Fills in the interface that the dispatcher needs with calls that do nothing, so no test can open
// an address or quit the loop.
struct NoServices : Rururuvo::HostServices {
    void openAddress(const std::string&) override {}
    void setIdleTimerDisabled(bool) override {}
    void quitMainLoop() override {}
};

// The refresh against a service on this machine, through the host's bus.
class CrossSellServiceTest : public CrossSellReplyTest {
protected:
    void SetUp() override
    {
        CrossSellReplyTest::SetUp();
        // Undoes the set time of the base fixture, so these tests run on the ordinary clock.
        Torvane::Clock::reset();
        Torvane::MainThreadQueue::reset();
        mServer = std::make_unique<LocalHttpServer>();
        mServer->setReply("/ux/", LocalHttpServer::Reply{});
        mServerAddress = mServer->url("/ux/");
        RururuvoConstants::IAP_AD_SERVER = mServerAddress;
        mDispatcher.setCrossSellQuery(&mQuery);
        // Waits until the service is known to be reachable. Without this a request would be passed
        // on instead of taken, which is the case that the test of a not yet known service sets up
        // on purpose.
        ASSERT_TRUE(pumpMainThreadUntil([this] {
            return (Torvane::ReachabilityService::flagsFor(mServerAddress) &
                    Torvane::ReachabilityService::kReachable) != 0;
        }));
    }

    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        Rururuvo::NotificationSingleton::reset();
        mServer->stop();
        Torvane::ReachabilityService::shutdown();
        Torvane::MainThreadQueue::reset();
        // Comes last, as the base SetUp came first, since it clears the service address and the
        // check text.
        CrossSellReplyTest::TearDown();
    }

    // Signs the body with the check text in force at the time of the call, so call it while kCheck
    // is set.
    void reply(const std::string& body, int delayMilliseconds = 0)
    {
        LocalHttpServer::Reply answer;
        answer.body = body;
        answer.contentType = "application/json";
        answer.delayMilliseconds = delayMilliseconds;
        answer.headers.emplace_back("sp", CrossSellQuery::getHashedCode(body));
        mServer->setReply("/ux/", answer);
    }

    // True when the host took the message.
    bool request(const std::string& address)
    {
        // Drops what earlier requests recorded, as the count below must cover this message alone.
        game.messages.clear();
        Torvane::Message message(Torvane::MC_APPLICATION, Rururuvo::MID_RequestCrossSellSettings);
        message.mProperties.setValueForKey("IAPADUrl", Torvane::Property(address));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
        // A message that the dispatcher does not take goes on to the recorder, so a count of 0
        // means taken. It says nothing about whether the query then succeeds.
        return game.count(Rururuvo::MID_RequestCrossSellSettings) == 0;
    }

    size_t queries() const
    {
        size_t count = 0;
        // Counts GET requests only, so a request of another method is not mistaken for a query.
        for (const auto& recorded : mServer->requests())
            count += recorded.method == "GET";
        return count;
    }

    // The dispatcher is built from the services and the forwarder from the dispatcher, so these
    // three have to be declared in this order.
    NoServices mServices;
    Rururuvo::HostMessageDispatcher mDispatcher{mServices, {"org.rururuvo.desktop", "0.1.0", "abc", "2026", "d"}};
    Rururuvo::RururuvoMessageForwarder mForwarder{&mDispatcher};
    CrossSellQuery mQuery;
    ScreensTest::BusRecorder game;
    std::unique_ptr<LocalHttpServer> mServer;
    // Kept apart from the static setting, which a test clears and then restores from here.
    std::string mServerAddress;
};

TEST_F(CrossSellServiceTest, TheQueryCarriesTheInstallTokenAndItsSignedAnswerIsApplied)
{
    reply(R"({"xSell": {"main_menu": {"bShow": 1, "intStyle": 1}}, "query_interval": 86400})");
    ASSERT_TRUE(request(mServerAddress + "?total_stars=3&lang=en"));
    ASSERT_TRUE(pumpMainThreadUntil([this] { return !mQuery.running(); }));
    // Show and flavour come from the reply; the preferred name and the interval of 3 were not sent
    // and stay as they were.
    EXPECT_EQ(row("main_menu"), (Row{1, "Tolvek", 1, 3}));
    EXPECT_EQ(setting("UpdateADServerInterval"), "86400");

    const auto sent = mServer->requests().back();
    // The token is appended with & after the caller's own parameters, which keep their order.
    EXPECT_EQ(sent.target, "/ux/?total_stars=3&lang=en&m_token=" + XKVDevice::macInfo());
    EXPECT_EQ(sent.target.find("d_token"), std::string::npos);
    EXPECT_EQ(XKVDevice::macInfo().find(':'), std::string::npos) << "never a hardware address";
}

// The two replies switch on different screens, so the rows tell which answer was applied.
TEST_F(CrossSellServiceTest, ANewQueryDropsTheAnswerOfTheOneUnderWay)
{
    // The first answer is held until the second query is done.
    reply(R"({"xSell": {"main_menu": {"bShow": 1}}})", LocalHttpServer::kHeldMilliseconds);
    ASSERT_TRUE(request(mServerAddress + "?n=1"));
    // The first query must have reached the server before the reply is replaced, or it could be
    // given the second answer.
    ASSERT_TRUE(pumpMainThreadUntil([this] { return queries() == 1; }));
    reply(R"({"xSell": {"pause_menu": {"bShow": 1}}})");
    ASSERT_TRUE(request(mServerAddress + "?n=2"));
    ASSERT_TRUE(pumpMainThreadUntil([this] { return !mQuery.running(); }));
    EXPECT_EQ(row("pause_menu").show, 1);
    mServer->release("/ux/");
    // Long enough for the first answer to land, had it not been dropped.
    pumpMainThreadUntil([] { return false; }, 1.5);
    EXPECT_EQ(row("main_menu").show, 0);
}

// Goes through the ways a refresh can come to nothing. A request that is taken may still fail
// later, so those cases look at the stored time, while the ones passed on look at the number of
// queries.
TEST_F(CrossSellServiceTest, NothingIsWrittenWhenTheServiceCannotAnswer)
{
    // Just over the reply cap, signed as the service would.
    std::string large = R"({"xSell": {"main_menu": {"bShow": 1}}, "pad": ")";
    // Adds 66560 characters and closes the JSON, so the body is valid and correctly signed and
    // only its size can get it refused.
    large += std::string(65 * 1024, 'x') + "\"}";
    reply(large);
    ASSERT_TRUE(request(mServerAddress + "?n=1"));
    ASSERT_TRUE(pumpMainThreadUntil([this] { return !mQuery.running(); }));
    EXPECT_EQ(setting("LastTimeUpdateADServer"), "0") << "too large";

    // Another address, no service, no check text: passed on without a query.
    const size_t before = queries();
    EXPECT_FALSE(request("https://elsewhere.example/ux/?n=1"));
    // One setting is missing at a time, and each is put back before the next try, so that every
    // refusal has a single cause.
    RururuvoConstants::IAP_AD_SERVER_VERIFY.clear();
    EXPECT_FALSE(request(mServerAddress + "?n=1"));
    RururuvoConstants::IAP_AD_SERVER_VERIFY = kCheck;
    RururuvoConstants::IAP_AD_SERVER.clear();
    EXPECT_FALSE(request(mServerAddress + "?n=1"));
    RururuvoConstants::IAP_AD_SERVER = mServerAddress;
    EXPECT_EQ(queries(), before);

    // The service went away after it was last seen: the query fails.
    reply(R"({"xSell": {"main_menu": {"bShow": 1}}})");
    mServer->stop();
    ASSERT_TRUE(request(mServerAddress + "?n=1"));
    ASSERT_TRUE(pumpMainThreadUntil([this] { return !mQuery.running(); }));
    EXPECT_EQ(setting("LastTimeUpdateADServer"), "0") << "down";

    // Known to be unreachable: passed on.
    Torvane::ReachabilityService::shutdown();
    // Asks about the stopped server again after the shutdown, and the half second below gives the
    // check time to fail. Without that pause the service would merely be unknown, which is the
    // case of the next test.
    Torvane::ReachabilityService::flagsFor(mServerAddress);
    pumpMainThreadUntil([] { return false; }, 0.5);
    EXPECT_FALSE(request(mServerAddress + "?n=1"));
    EXPECT_EQ(row("main_menu"), kStart);
}

// A request passed on because the service is still unknown is not lost: the latest one is
// remembered and sent later, although request() returned false for it.
TEST_F(CrossSellServiceTest, AQueryAskedBeforeTheServiceIsKnownGoesOutOnceItIsReachable)
{
    reply(R"({"xSell": {"pause_menu": {"bShow": 1}}})");
    // A new run: the service's first check has not answered yet.
    Torvane::ReachabilityService::shutdown();
    EXPECT_FALSE(request(mServerAddress + "?n=1"));
    EXPECT_FALSE(request(mServerAddress + "?n=2"));
    EXPECT_EQ(queries(), 0u);
    // Both conditions are needed, because running() is also false before the query has started.
    ASSERT_TRUE(pumpMainThreadUntil([this] { return queries() == 1 && !mQuery.running(); }));
    // Calling rfind with position 0 tests for a prefix; the & stands before the appended token.
    EXPECT_EQ(mServer->requests().back().target.rfind("/ux/?n=2&", 0), 0u) << "the last one asked";
    EXPECT_EQ(row("pause_menu").show, 1);
    // Leaves time for a second query, so that a late n=1 would be counted.
    pumpMainThreadUntil([] { return false; }, 0.5);
    EXPECT_EQ(queries(), 1u) << "sent once";
}

// Follows a refresh from the entry that starts it to the screen that the notice's button opens.
TEST_F(CrossSellServiceTest, AResultsRefreshSwitchesTheNoticeOnForTheNextMainMenu)
{
    Rururuvo::NotificationSingleton::reset();
    ScreensTest::installScreenLoader();
    reply(R"({"xSell": {"main_menu": {"bShow": 1, "strType": "tolvek", "intStyle": 1}}, "query_interval": 7200})");
    // Seen before the refresh, with the row still off: nothing queued.
    EXPECT_FALSE(GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_MainMenu));
    // This entry starts the refresh by itself: the stored time is still 0, far more than the
    // interval of 100000 ago.
    GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup);
    ASSERT_TRUE(mQuery.running());
    ASSERT_TRUE(pumpMainThreadUntil([this] { return !mQuery.running(); }));
    ASSERT_EQ(queries(), 1u);

    // The interval is still 3, so this shows at once only because the earlier entry, made while
    // the row was off, was not counted.
    EXPECT_TRUE(GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_MainMenu));
    auto& queue = Rururuvo::NotificationSingleton::getInstancePtr()->mNotificationQueue;
    // Has to stop the test here, since top() on an empty queue is undefined.
    ASSERT_FALSE(queue.empty());
    EXPECT_EQ(queue.top().mType, "iap_tolvek_advertisement");

    // Its button takes the player to the hub, focused on that storyline.
    Rururuvo::IAPNotification notice;
    notice.handleEvent(Rururuvo::IAPNotification::W_TRY, Torvane::Widget::WidgetActionRet(), nullptr);
    // Allows up to 300 steps of 1/60 second, five seconds of game time, and stops as soon as the
    // hub is alone on the stack. The loop also ends when the steps run out, so the stack is
    // checked again below.
    for (int i = 0; i < 300 && ScreensTest::stackIds() != std::vector<unsigned int>{Rururuvo::ST_Hub}; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    ASSERT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_Hub});
    auto* hub = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->properties["FocusOnStoryLine"].asInt(), 1);
}

} // namespace
