/*
 * Checks how GameSettings keeps player settings, play days, language, age group, identifier and
 * story progress. Most tests open a player database, call the static GameSettings methods, then
 * read the tables back directly, so a wrong write cannot be hidden by an equally wrong read. One
 * test closes the database first and follows writes through ProgressBookings, which holds them
 * until the file is open again and flush() is called. Clock, TextManager and the GameSettings
 * statics are set by hand before the calls that depend on them, so the order of statements within
 * a test matters.
 */
#include "Game/GameSettings.h"
#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ResultJournal.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Text/TextManager.h"
#include "Utilities/Clock.h"
#include "Utilities/MessageReceiver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::Language;

namespace {

class MessageCounter : public Torvane::MessageReceiver {
public:
    // Registers for the application class of messages, so a test must build the counter before the
    // call whose messages it wants to see.
    MessageCounter() : Torvane::MessageReceiver(Torvane::MC_APPLICATION) {}
    bool messageRx(const Torvane::Message& message) override
    {
        ids.push_back(message.mID);
        return false;
    }
    std::vector<int> ids;
};

// Reads a row without going through GameSettings. A missing row gives "<no row>" rather than an
// empty string, so a test can tell a row never written from one that holds empty text.
std::string settingsValue(const std::string& name)
{
    DatabaseIterator it("Value", "Settings", "Name=?", "", {name});
    return it.next() ? it.getStringAtIndex(0) : "<no row>";
}

using GameSettingsPlayerSettingsTest = TestSupport::PlayerDatabaseTest;

TEST_F(GameSettingsPlayerSettingsTest, StartValuesOfThePositionOfPlay)
{
    EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
    EXPECT_EQ(GameSettings::lastChallengeAttempt, -1);
    EXPECT_EQ(GameSettings::currentLevelIndex, 0);
    EXPECT_EQ(GameSettings::currentStoryline, 0);
    EXPECT_EQ(GameSettings::TargetFramerate, 1);
    EXPECT_EQ(GameSettings::currentSKU, 0);
    EXPECT_FALSE(GameSettings::aboveMinAge);
    // An ASSERT rather than an EXPECT, because the next line indexes the list and must not run if
    // the count is wrong.
    ASSERT_EQ(GameSettings::mLanguageCount, 11);
    EXPECT_EQ(GameSettings::mLanguageList[4], Torvane::LANGUAGE_DUTCH);
}

TEST_F(GameSettingsPlayerSettingsTest, SettingsRowsAreCreatedStoredAndReadBack)
{
    openPlayerDatabase();
    // No row yet: the existence check says so, and the integer read answers -1, the same value a
    // damaged row gives further down.
    EXPECT_FALSE(GameSettings::doesSettingsRecordExist("Fresh"));
    EXPECT_EQ(GameSettings::getSettingsDatabaseIntValue("Fresh"), -1);
    GameSettings::updateSettingsDatabaseEntry("Fresh", "42");
    EXPECT_EQ(settingsValue("Fresh"), "42");
    EXPECT_EQ(GameSettings::getSettingsDatabaseIntValue("Fresh"), 42);
    // A time after January 2038 is read whole.
    GameSettings::updateSettingsDatabaseEntry("Fresh", "2208988800");
    // 2208988800 is above 2147483647, the largest signed 32-bit number. Cut to 32 bits it would
    // come back as -2085978496, so this fails if the read is narrowed anywhere.
    EXPECT_EQ(GameSettings::getSettingsDatabaseIntValue("Fresh"), 2208988800);
    // The first update added the row and the second changed it in place. A second insert would
    // leave two rows under the same name.
    EXPECT_EQ(DatabaseManager::numResults("Value", "Settings", "Name='Fresh'"), 1);

    // Names and values are data, never SQL.
    const std::string quoted = "it's a 'name'";
    GameSettings::updateSettingsDatabaseEntry(quoted, "o'clock");
    EXPECT_EQ(settingsValue(quoted), "o'clock");
    // A value that is not wholly a number reads as no value at all, which
    // every caller mends; a number with more after it is not one either.
    for (const char* damaged : {"abc", "12abc", "", " 12", "012", "1e3", "99999999999999999999"}) {
        GameSettings::updateSettingsDatabaseEntry("Text", damaged);
        EXPECT_EQ(GameSettings::getSettingsDatabaseIntValue("Text"), -1) << damaged;
    }
    // A leading minus sign is part of a whole number, so the strict parsing above must still let
    // negative values through.
    GameSettings::updateSettingsDatabaseEntry("Text", "-12");
    EXPECT_EQ(GameSettings::getSettingsDatabaseIntValue("Text"), -12);
    // Fresh, the quoted name and Text make three rows however often they were written; the other
    // ten come with the opened database.
    EXPECT_EQ(DatabaseManager::numResults("Value", "Settings", ""), 13);

    GameSettings::setCloudSyncSetting(true);
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());
    GameSettings::setPromptedForCloudSync(true);
    EXPECT_TRUE(GameSettings::hasPromptedForCloudSync());
    // Zero is a stored answer and must read back as 0, distinct from the -1 that stands for no row
    // in the next test.
    GameSettings::setAllowFacebookPublishing(0);
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 0);
    EXPECT_FALSE(GameSettings::getFacebookLoggedIn());
    EXPECT_EQ(GameSettings::getConsecutiveDaysPlayed(), 0);
}

TEST_F(GameSettingsPlayerSettingsTest, MissingRowsGiveTheDefaults)
{
    // The SQL handed over here empties both tables, so the getters below have nothing to read and
    // must fall back on their defaults.
    openPlayerDatabase("DELETE FROM Settings; DELETE FROM PlayerData;");
    EXPECT_FALSE(GameSettings::getCloudSyncSetting());
    EXPECT_FALSE(GameSettings::hasPromptedForCloudSync());
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
    EXPECT_FALSE(GameSettings::getFacebookLoggedIn());
    EXPECT_EQ(GameSettings::getConsecutiveDaysPlayed(), 0);
    EXPECT_EQ(GameSettings::getGUID(), 0);
    // The switches change nothing without their rows.
    GameSettings::setCloudSyncSetting(true);
    // Unlike updateSettingsDatabaseEntry, which adds a missing row, the cloud sync setter changes
    // an existing row and otherwise leaves the table empty.
    EXPECT_EQ(DatabaseManager::numResults("Value", "Settings", ""), 0);
}

// Walks the clock forward through the cases of the play-day counter. The steps build on one
// another, since each call compares the time with what the previous one stored, so they cannot be
// reordered.
TEST_F(GameSettingsPlayerSettingsTest, PlayDaysCountInARollingWindow)
{
    openPlayerDatabase();
    const std::time_t start = 1700000000;
    struct Step {
        std::time_t at;
        const char* days;
    };
    const Step steps[] = {
        {start, "1"},                          // no window yet: a new one starts
        {start + 3600, "1"},                   // an hour later
        {start + 3600 + 25 * 3600, "2"},       // more than a day after the last call
        {start + 31 * 86400, "1"},             // past the 30-day window
    };
    for (const Step& step : steps) {
        // The clock is pinned before the call, which makes the stored dates exact: LastPlayDate
        // must equal this very second.
        Torvane::Clock::set(step.at);
        GameSettings::incrementNumDaysPlayed();
        // The third step comes 25 hours, or 90000 seconds, after the second, more than the 86400
        // of a day, so the count goes from 1 to 2. The fourth is also more than a day later, but
        // lies 31 days after the window opened, so the count restarts at 1 instead of reaching 3.
        EXPECT_EQ(settingsValue("NumDaysPlayed"), step.days) << step.at;
        // The last play date moves on with each call, even when the day count stays as it was.
        EXPECT_EQ(settingsValue("LastPlayDate"), std::to_string(step.at));
    }
    // The call that restarted the count also opened a new window at its own time, 1700000000 +
    // 2678400 = 1702678400.
    EXPECT_EQ(settingsValue("RollingDateReset"), std::to_string(start + 31 * 86400));
}

// While the file cannot be read the game knows nothing of the play days: it
// counts none and keeps nothing that would later replace what the file
// holds. A value it does know (a setting it measured) is kept and lands on
// the file as the file is then: set where the row is, added where it is not.
TEST_F(GameSettingsPlayerSettingsTest, SettingsMadeWhileTheFileIsUnreadNeverReplaceWhatItHolds)
{
    const std::string path = mFolder + "/tillow-Lite.db";
    // Works on a copy in the test's folder, so the writes below never reach the content file
    // itself.
    std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", path);
    ASSERT_TRUE(DatabaseManager::openDatabase(path));
    const std::time_t start = 1700000000;
    // The window opened 3600 seconds before start and the last play was 60 seconds before it. Both
    // are recent enough that a call two days later would count a day if it could read them.
    ASSERT_TRUE(DatabaseManager::queryDatabase(
        DatabaseManager::firstEntryInMap(),
        "INSERT INTO Settings (Name, Value) VALUES ('NumDaysPlayed', '4'), ('RollingDateReset', '1699996400'), "
        "('LastPlayDate', '1699999940')"));
    // These two values come with the copied file, so they are noted while it is still open and
    // compared after the flush.
    std::map<std::string, std::string> seeded;
    for (const char* name : {"LastTimeUpdateADServer", "UpdateADServerInterval"})
        seeded[name] = settingsValue(name);
    // From here until the file is opened again, reads find no database and writes have to be kept
    // elsewhere.
    DatabaseManager::closeDatabase();
    struct ForgetKept {
        // Runs on scope exit, also when a failed ASSERT leaves the test early. The kept bookings
        // are static and would otherwise reach the next test.
        ~ForgetKept() { Rururuvo::ProgressBookings::reset(); }
    } forgetKept;
    Rururuvo::ProgressBookings::setJournalPath(mFolder + "/" + Rururuvo::ResultJournal::kFileName);

    // Two days on: counted from what the file holds, the days would be 5.
    Torvane::Clock::set(start + 2 * 86400);
    GameSettings::incrementNumDaysPlayed();
    // Nor is the cross-sell refresh mended from an unread file.
    RururuvoConstants::IAP_AD_SERVER = "http://127.0.0.1:9/ads";
    GameSettings::showIAPADAndUpdateServer(Rururuvo::ST_Popup);
    RururuvoConstants::IAP_AD_SERVER.clear();
    // Neither the play-day call nor the refresh may leave a booking behind. One kept here would
    // overwrite the file's values at the flush.
    EXPECT_EQ(Rururuvo::ProgressBookings::pendingCount(), 0u);
    GameSettings::updateSettingsDatabaseEntry("Graphics", "2");
    GameSettings::updateSettingsDatabaseEntry("Measured", "9");
    EXPECT_EQ(Rururuvo::ProgressBookings::pendingCount(), 2u);

    ASSERT_TRUE(DatabaseManager::openDatabase(path));
    // Writes the two kept settings to the reopened file. The checks that follow show that both
    // arrived and that the seeded rows were left alone.
    EXPECT_TRUE(Rururuvo::ProgressBookings::flush());
    EXPECT_EQ(settingsValue("NumDaysPlayed"), "4");
    EXPECT_EQ(settingsValue("RollingDateReset"), "1699996400");
    EXPECT_EQ(settingsValue("LastPlayDate"), "1699999940");
    EXPECT_EQ(settingsValue("LastTimeUpdateADServer"), seeded.at("LastTimeUpdateADServer"));
    EXPECT_EQ(settingsValue("UpdateADServerInterval"), seeded.at("UpdateADServerInterval"));
    EXPECT_EQ(settingsValue("Graphics"), "2");
    EXPECT_EQ(settingsValue("Measured"), "9");
}

TEST_F(GameSettingsPlayerSettingsTest, NextLanguageCyclesAndStoresThePreference)
{
    openPlayerDatabase();
    // Lives through the whole loop and is emptied for each case, so the comparison below proves
    // exactly one message per language change.
    MessageCounter counter;
    struct Case {
        Language from;
        Language to;
    };
    // Russian is the end of the cycle and wraps to English. Polish is not a supported language, as
    // checked at the end, and also leads to English. German to Dutch to Spanish shows ordinary
    // steps.
    const Case cases[] = {
        {Torvane::LANGUAGE_RUSSIAN, Torvane::LANGUAGE_ENGLISH_NTSC},
        {Torvane::LANGUAGE_POLISH, Torvane::LANGUAGE_ENGLISH_NTSC},
        {Torvane::LANGUAGE_GERMAN, Torvane::LANGUAGE_DUTCH},
        {Torvane::LANGUAGE_DUTCH, Torvane::LANGUAGE_SPANISH_NTSC},
    };
    for (const Case& c : cases) {
        counter.ids.clear();
        Torvane::TextManager::mCurrentLanguage = c.from;
        GameSettings::nextLanguage();
        EXPECT_EQ(Torvane::TextManager::mCurrentLanguage, c.to);
        EXPECT_EQ(counter.ids, std::vector<int>{76});
        DatabaseIterator it("EventValue,EventStringValue", "PlayerData", "EventName='PreferredLanguage'");
        ASSERT_TRUE(it.next());
        // The preference is kept as the language's name in the string column, while the number
        // column stays 0.
        EXPECT_EQ(it.getIntAtIndex(0), 0);
        EXPECT_EQ(it.getStringAtIndex(1), Torvane::TextManager::languageToString(c.to));
    }
    Language polish = Torvane::LANGUAGE_POLISH;
    Language korean = Torvane::LANGUAGE_KOREAN;
    EXPECT_FALSE(GameSettings::languageIsSupported(polish));
    EXPECT_TRUE(GameSettings::languageIsSupported(korean));
}

TEST_F(GameSettingsPlayerSettingsTest, AgeGroupsAreCachedOnceKnown)
{
    // Pairs of age and expected group, placed on both sides of the boundaries: 12 and 13, 17 and
    // 18, 64 and 65. The unknown age -1 must stay last, because the check after the loop reads the
    // group it leaves behind.
    const int ages[][2] = {{12, 4}, {13, 5}, {17, 6}, {18, 7}, {64, 11}, {65, 12}, {0, 1}, {-1, 0}};
    for (const auto& age : ages) {
        // Clears the cached group; without this the first result would be returned for the ages
        // that follow.
        GameSettings::mAgeGroup = -1;
        GameSettings::currentAge = age[0];
        EXPECT_EQ(GameSettings::getAgeGroup(), age[1]) << age[0];
    }
    // Unknown age: nothing cached, the next call computes again.
    EXPECT_EQ(GameSettings::mAgeGroup, 0);
    GameSettings::currentAge = 30;
    EXPECT_EQ(GameSettings::getAgeGroup(), 8);
    GameSettings::currentAge = 70;
    // The group of 30 is now cached, so the answer stays 8 although the age has passed 65, whose
    // group is 12.
    EXPECT_EQ(GameSettings::getAgeGroup(), 8);
}

TEST_F(GameSettingsPlayerSettingsTest, TheIdentifierIsReadAsThirtyOneBits)
{
    openPlayerDatabase();
    struct Case {
        const char* stored;
        int expected;
    };
    // Leading hexadecimal digits are read up to the first other character: the dash ends the
    // second case after 0A1B2C3D, and "12z" gives 0x12, which is 18. Eight F digits come out as
    // the largest 31-bit number, so the result does not turn negative.
    const Case cases[] = {
        {"-1", 0},
        {"0A1B2C3D-1234-5678-9ABC-DEF012345678", 0x0A1B2C3D},
        {"FFFFFFFF-0000-0000-0000-000000000000", 0x7FFFFFFF},
        {"12z", 0x12},
        {"", 0},
    };
    for (const Case& c : cases) {
        // Changes the existing GUID row directly, so odd stored text reaches getGUID() just as it
        // would from the file.
        DatabaseManager::updateEntry("PlayerData", "EventValue=?", "EventName='GUID'", {std::string(c.stored)});
        EXPECT_EQ(GameSettings::getGUID(), c.expected) << c.stored;
    }
}

TEST_F(GameSettingsPlayerSettingsTest, FurthestLevelOfAStoryline)
{
    // Three qualifying packs of storyline 1; only the second by ID was played,
    // its fourth level the last one finished. Pack 40 does not qualify.
    openPlayerDatabase(R"(
        INSERT INTO LevelPackInfo (ID, PackName, HasPlayed, PackType, Storyline) VALUES
          (10, 'A', 0, 0, 1), (20, 'B', 1, 3, 1), (30, 'C', 1, 0, 1), (40, 'D', 1, 1, 1), (-5, 'E', 1, 0, 1);
        INSERT INTO LevelInfo (ID, PackName, TimesFinished) VALUES
          (1, 'B', 1), (2, 'B', 0), (3, 'B', 0), (4, 'B', 2), (5, 'B', 0), (6, 'C', 0), (7, 'D', 3);
    )");
    // Positions count from 1, and the last finished level decides: levels 2 and 3 are unfinished,
    // yet the fourth gives 4. Zero means that nothing was finished.
    EXPECT_EQ(GameSettings::getFurthestLevelIndexInPack("B"), 4);
    EXPECT_EQ(GameSettings::getFurthestLevelIndexInPack("C"), 0);
    // Were the name pasted into the SQL, its OR clause would match levels of other packs. Bound as
    // data it matches no pack and gives 0.
    EXPECT_EQ(GameSettings::getFurthestLevelIndexInPack("nope' OR '1'='1"), 0);
    // The answer is the pack's position, an underscore and the level's position. Pack B is second
    // because the pack with ID -5 is not counted; otherwise it would be third. Pack C has no
    // finished level and D does not qualify, so neither takes over.
    EXPECT_EQ(GameSettings::getFurthestLevelInStoryline(RururuvoConstants::ST_TOLVEK), "2_4");
    EXPECT_EQ(GameSettings::getFurthestLevelInStoryline(RururuvoConstants::ST_MYSTERY), "0_0");
}

// Played and finished are read at full width: 2^32 is played, and a
// negative count that wraps to 1 in 32 bits is no finish.
TEST_F(GameSettingsPlayerSettingsTest, FurthestLevelReadsPlayedAndFinishedAsTheGameCountsThem)
{
    openPlayerDatabase(R"(
        INSERT INTO LevelPackInfo (ID, PackName, HasPlayed, PackType, Storyline) VALUES
          (10, 'A', 1, 0, 1), (20, 'B', 4294967296, 0, 1), (30, 'C', 0, 0, 1);
        INSERT INTO LevelInfo (ID, PackName, TimesFinished) VALUES
          (1, 'A', 1), (2, 'B', 0), (3, 'B', 4294967296), (4, 'B', -4294967295), (5, 'B', 0);
    )");
    // Pack B's levels have IDs 2 to 5, so ID 3 is position 2. Read in 32 bits, its 4294967296
    // would become 0 and the -4294967295 of the next level would become 1, giving position 3
    // instead.
    EXPECT_EQ(GameSettings::getFurthestLevelIndexInPack("B"), 2);
    EXPECT_EQ(GameSettings::getFurthestLevelInStoryline(RururuvoConstants::ST_TOLVEK), "2_2");
}

} // namespace
