/*
 * Follows showIAPADAndUpdateServer through its two separate jobs: queueing an advertisement notice
 * for a screen, and asking the service for new settings when the last refresh is too old. The
 * notice depends on the ADSettings row of the screen and on a counter in ADShownTimes; the refresh
 * depends on two Settings rows and the server address. Results are read from the notification
 * queue, the GameSettings statics and the messages caught by the recorder. The clock is set in
 * SetUp, so due times can be tested to the second.
 */
#include "src/PlayerData/PlayerDatabaseTestSupport.h"
#include "support/ScreensTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Utilities/Clock.h"
#include "Utilities/DateTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::NotificationSingleton;
using Torvane::DatabaseManager;
using Torvane::DatabaseValues;

namespace {

// The expected request appends its query straight after the final slash.
const char* const kServer = "https://cross.example/ux/";

// Four levels in storyline 0, one in each of 1, 2 and 3: the most stars are
// 3 x (1 + 1 + 4) + 1.
const char* const kLevels =
    "INSERT INTO LevelPackInfo (ID, PackName, Unlocked, HasPlayed, PackType, Storyline) VALUES"
    " (1, 'LP_ONE', 1, 1, 0, 0), (2, 'LP_TOLVEK', 1, 0, 0, 1), (3, 'LP_LOST', 1, 0, 0, 2),"
    " (4, 'LP_MYSTERY', 1, 0, 0, 3);"
    "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, TimesFinished) VALUES"
    " (1, 'a', 'a.xml', 'LP_ONE', 3, 1), (2, 'b', 'b.xml', 'LP_ONE', 2, 1), (3, 'c', 'c.xml', 'LP_ONE', 0, 0),"
    " (4, 'd', 'd.xml', 'LP_ONE', 0, 0), (5, 'e', 'e.xml', 'LP_TOLVEK', 0, 0), (6, 'f', 'f.xml', 'LP_LOST', 0, 0),"
    " (7, 'g', 'g.xml', 'LP_MYSTERY', 0, 0);"
    "INSERT INTO Settings (Name, Value) VALUES ('ConsecutiveDaysPlayed', '4');"
    "UPDATE PlayerData SET EventValue = '12345678' WHERE EventName = 'GUID';";

// Starts with all three screens showing the Tolvek notice at interval 3 and with no refresh due,
// so a test changes just the part it is about.
class CrossSellNoticeTest : public TestSupport::PlayerDatabaseTest {
protected:
    // The clock is set before LastTimeUpdateADServer is written, because that value is taken from
    // it. The rows can be changed only once the database is open.
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        NotificationSingleton::reset();
        Torvane::Clock::set(1800000000);
        openPlayerDatabase(kLevels);
        RururuvoConstants::IAP_AD_SERVER = kServer;
        setRows(1, "Tolvek", 0, 3);
        // Not due unless a test says so.
        setSetting("LastTimeUpdateADServer", std::to_string(Torvane::DateTime::getCurrentUnixLocalTime()));
    }

    // The server address and the notification singleton are global, so they are put back before
    // the base class ends the test.
    void TearDown() override
    {
        RururuvoConstants::IAP_AD_SERVER.clear();
        NotificationSingleton::reset();
        PlayerDatabaseTest::TearDown();
    }

    // Clears the whole table first, so calling it again replaces the rows instead of adding a
    // second set. The three screens get equal values; a test may therefore enter through any of
    // them.
    static void setRows(int show, const std::string& prefer, int flavour, int interval)
    {
        DatabaseManager::deleteEntry("ADSettings", "1=1");
        for (const char* screen : {"main_menu", "pause_menu", "result_screen"})
            DatabaseManager::insertBoundEntry("ADSettings", "ScreenName,Show,PreferAD,Flavor,Interval",
                                              DatabaseValues{std::string(screen), show, prefer, flavour, interval});
    }

    // An update, not an insert: it relies on the row being there already.
    static void setSetting(const std::string& name, const std::string& value)
    {
        DatabaseManager::updateEntry("Settings", "Value=?", "Name=?", DatabaseValues{value, name});
    }

    // The type of the notice queued since the last call, "" for none.
    static std::string takeQueued()
    {
        // Reads the top notice and then empties the queue, so the next call cannot see an old one.
        // Were several queued, the type of the top one would be returned.
        auto& queue = NotificationSingleton::getInstancePtr()->mNotificationQueue;
        std::string type;
        if (!queue.empty())
            type = queue.top().mType;
        while (!queue.empty())
            queue.pop();
        return type;
    }

    // Messages are looked up by ID: 11 carries the impression event and 116 the refresh request.
    ScreensTest::BusRecorder bus;
};

TEST_F(CrossSellNoticeTest, TheIntervalPicksWhichEntriesShowTheNotice)
{
    struct Case {
        int interval;
        std::vector<bool> shown;
    };
    // The first entry shows the notice, then one in every interval: with 3 these are entries 1, 4
    // and 7, with 8 entries 1 and 9. An interval of 0 behaves like 1 and shows it on each entry.
    const Case cases[] = {
        {3, {true, false, false, true, false, false, true}},
        {1, {true, true, true, true}},
        {0, {true, true, true, true}},
        {8, {true, false, false, false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        // Puts the counters back, so every case begins with a first entry.
        GameSettings::resetState();
        setRows(1, "Tolvek", 0, c.interval);
        for (size_t entry = 0; entry < c.shown.size(); ++entry) {
            SCOPED_TRACE(entry + 1);
            EXPECT_EQ(GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup), c.shown[entry]);
            EXPECT_EQ(takeQueued(), c.shown[entry] ? "iap_tolvek_advertisement" : "");
        }
    }
    // All entries above came from ST_Popup, so slots 0 and 2 still hold the 1 they have after
    // resetState.
    EXPECT_EQ(GameSettings::ADShownTimes[0], 1) << "each screen counts its own entries";
    EXPECT_EQ(GameSettings::ADShownTimes[2], 1);
}

TEST_F(CrossSellNoticeTest, ARowSwitchedOffOrMissingShowsNothingAndKeepsTheCounter)
{
    // A value other than the starting 1, so that a reset of the counter would be noticed as well
    // as a step. With interval 1 the notice would otherwise be due, which leaves Show as the
    // reason for its absence.
    GameSettings::ADShownTimes[0] = 2;
    setRows(0, "Tolvek", 0, 1);
    EXPECT_FALSE(GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_MainMenu));
    // The screen name is set even when no notice is shown.
    EXPECT_EQ(GameSettings::currentADScreen, "screen_main_menu");
    DatabaseManager::deleteEntry("ADSettings", "1=1");
    EXPECT_FALSE(GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_MainMenu));
    EXPECT_EQ(GameSettings::ADShownTimes[0], 2);
    EXPECT_EQ(takeQueued(), "");
    EXPECT_EQ(bus.count(11), 0);
}

TEST_F(CrossSellNoticeTest, TheRowChoosesStorylineFlavourAndTheImpressionItReports)
{
    struct Case {
        Rururuvo::ScreenTypes screen;
        const char* prefer;
        int flavour;
        const char* type;
        int storyline;
        const char* screenName;
    };
    // "VerarovAroz" gives the mystery notice and storyline 3. The match is exact: the lower-case
    // spelling and the unknown "x" both fall back to Tolvek and storyline 1. The flavour is passed
    // on as it stands in the row.
    const Case cases[] = {
        {Rururuvo::ST_MainMenu, "VerarovAroz", 2, "iap_mystery_advertisement", 3, "screen_main_menu"},
        {Rururuvo::ST_Popup, "Tolvek", 1, "iap_tolvek_advertisement", 1, "screen_level_results"},
        {Rururuvo::ST_MenuOverlay, "x", 0, "iap_tolvek_advertisement", 1, "screen_pause_menu"},
        {Rururuvo::ST_MainMenu, "verarovaroz", 1, "iap_tolvek_advertisement", 1, "screen_main_menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefer);
        // Without this a second visit to the main menu would be entry 2 of 3 and show nothing.
        GameSettings::resetState();
        bus.messages.clear();
        setRows(1, c.prefer, c.flavour, 3);
        ASSERT_TRUE(GameSettings::showIAPADAndUpdateServer(c.screen));
        EXPECT_EQ(takeQueued(), c.type);
        EXPECT_EQ(GameSettings::currentADStoryLine, c.storyline);
        EXPECT_EQ(GameSettings::currentADFlavor, c.flavour);
        EXPECT_EQ(GameSettings::currentADScreen, c.screenName);
        ASSERT_EQ(bus.count(11), 1);
        const Torvane::PropertyList& event = bus.last(11)->mProperties;
        // The size check catches extra keys. Unset IDs are sent as the text "NULL" rather than
        // left out, and the flavour travels as text while control is an integer.
        EXPECT_EQ(event.size(), 6u);
        EXPECT_EQ(event["Event"].asString(), "test_impression");
        EXPECT_EQ(event["device_id"].asString(), "NULL");
        EXPECT_EQ(event["player_id"].asString(), "NULL");
        EXPECT_EQ(event["test"].asString(), c.type);
        EXPECT_EQ(event["variant"].asString(), std::to_string(c.flavour));
        EXPECT_EQ(event["control"].getType(), Torvane::PT_INT);
        EXPECT_EQ(event["control"].asInt(), 0);
    }
}

TEST_F(CrossSellNoticeTest, AnOverdueRefreshAsksTheServiceFromEveryScreenButTheMainMenu)
{
    const long now = Torvane::DateTime::getCurrentUnixLocalTime();
    // The last refresh plus the interval is now - 7201 + 7200 = now - 1, one second overdue.
    setSetting("LastTimeUpdateADServer", std::to_string(now - 7201));
    setSetting("UpdateADServerInterval", "7200");

    EXPECT_TRUE(GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_MainMenu));
    EXPECT_EQ(bus.count(116), 0);

    GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup);
    ASSERT_EQ(bus.count(116), 1);
    const Torvane::PropertyList& request = bus.last(116)->mProperties;
    EXPECT_EQ(request.size(), 1u);
    // total_stars is the most that can be earned, not the 3 + 2 held. 1_2 names pack 1 and its
    // second level, the last one finished; 0_0 stands where a storyline has no finished level. The
    // GUID 12345678 is read as hexadecimal and sent in decimal, 305419896.
    EXPECT_EQ(request["IAPADUrl"].asString(),
              std::string(kServer) +
                  "?total_stars=19&consec_days=4&last_level_pobble=1_2&last_level_tolvek=0_0"
                  "&last_level_mystery=0_0&FB_logged_in=0&allowed_FB_post=1&using_cloud=0&lang=en&guid=305419896");

    // Asking does not move LastTimeUpdateADServer, so the refresh is still due and both calls send
    // another request.
    GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_MenuOverlay);
    GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Hub);
    EXPECT_EQ(bus.count(116), 3) << "any screen but the main menu may start it";
}

TEST_F(CrossSellNoticeTest, NoRefreshUntilDueNorWithoutTheService)
{
    const long now = Torvane::DateTime::getCurrentUnixLocalTime();
    struct Case {
        const char* what;
        std::string last;
        std::string interval;
        const char* server;
    };
    // A refresh needs the sum to lie before now: now - 7200 + 7200 equals now and is not due yet.
    // Text that is no number and a sum beyond the signed 64-bit range (two values just under
    // 9223372036854775807) count as not due. The last case is long overdue but has no address to
    // ask.
    const Case cases[] = {
        {"sum equals now", std::to_string(now - 7200), "7200", kServer},
        {"not a number", "soon", "7200", kServer},
        {"sum past the range", "9223372036854775000", "9223372036854775000", kServer},
        {"no service configured", "0", "7200", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RururuvoConstants::IAP_AD_SERVER = c.server;
        setSetting("LastTimeUpdateADServer", c.last);
        setSetting("UpdateADServerInterval", c.interval);
        GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup);
        // The recorder is not cleared between cases, so a request from an earlier case would fail
        // here too.
        EXPECT_EQ(bus.count(116), 0);
    }
}

// A missing row is made again as the game writes it: the last refresh as now
// (so none is due yet), the interval as the seed ships it.
TEST_F(CrossSellNoticeTest, AMissingRowIsMadeAgainAndTheRefreshGoesOn)
{
    // Compared with a row written later in the test, which works because the clock stays where
    // SetUp put it.
    const std::string now = std::to_string(Torvane::DateTime::getCurrentUnixLocalTime());
    const auto setting = [](const char* name) {
        Torvane::DatabaseIterator row("Value", "Settings", "Name=?", "", DatabaseValues{std::string(name)});
        return row.next() ? row.getStringAtIndex(0) : std::string("<no row>");
    };
    // Zero plus the restored 604800 seconds, seven days, is far below the clock's 1800000000, so
    // the refresh is due in the same call that restores the interval.
    setSetting("LastTimeUpdateADServer", "0");
    DatabaseManager::deleteEntry("Settings", "Name=?", DatabaseValues{std::string("UpdateADServerInterval")});
    GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup);
    EXPECT_EQ(bus.count(116), 1) << "never refreshed, so due at once";
    EXPECT_EQ(setting("UpdateADServerInterval"), "604800");

    DatabaseManager::deleteEntry("Settings", "Name=?", DatabaseValues{std::string("LastTimeUpdateADServer")});
    GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup);
    // Still the one request from before: the restored time is now, and now plus seven days lies
    // ahead.
    EXPECT_EQ(bus.count(116), 1);
    EXPECT_EQ(setting("LastTimeUpdateADServer"), now);
}

} // namespace
