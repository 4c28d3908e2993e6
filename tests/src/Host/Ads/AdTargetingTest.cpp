/*
 * Checks what AdPlacement works out from game state without placing an ad: targeting keywords, the
 * level list behind them, push registration on an age change, and language codes. Input comes
 * partly through static state such as GameSettings::currentLevelName and the text manager's
 * current language, and results are read back from AdPlacement. Level lists are small plists
 * written into the fixture's folder, apart from the test that compares the shipped list with the
 * shipped database.
 */
#include "Host/Ads/AdPlacement.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Math/ScreenCoord.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace Rururuvo;

namespace {

// Splits at commas, then at the first colon, so a value may hold further colons. An item without a
// colon maps to itself, since npos + 1 wraps to 0. A repeated key keeps its last value and a
// trailing comma yields no item, so neither shows in the map.
std::map<std::string, std::string> pairsOf(const std::string& keywords)
{
    std::map<std::string, std::string> pairs;
    std::istringstream items(keywords);
    std::string item;
    while (std::getline(items, item, ',')) {
        const size_t colon = item.find(':');
        pairs[item.substr(0, colon)] = item.substr(colon + 1);
    }
    return pairs;
}

class AdTargetingTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        TestSupport::PlayerDatabaseTest::SetUp();
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
    }

    std::string writeFile(const std::string& name, const std::string& text)
    {
        const std::string path = mFolder + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is handed on.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(AdTargetingTest, KeywordsTellWhereThePlayerIs)
{
    AdPlacement ads;
    ads.setAppVersion("1.0 b");
    ads.setupLevelDictionary(writeFile("levels.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>1</key><string>LN_ONE</string>
<key>10</key><string>LN_TEN</string>
<key>15</key><string>LN_FIFTEEN</string>
<key>30</key><string>LN_THIRTY</string>
<key>7</key><string>LN_SEVEN</string>
</dict></plist>)"));
    struct Case {
        const char* level;
        const char* clev;
        const char* elev;
        const char* ilev5;
        const char* ilev10;
        const char* ilev15;
    };
    // The three ilev columns hold 1 when no level is known, 2 when the level is a multiple of 5,
    // 10 or 15 respectively, and 3 otherwise: level 10 gives 2, 2, 3. The elev column is 1 for
    // even levels, but 0 when the level is unknown.
    const Case cases[] = {
        {"", "0", "0", "1", "1", "1"},          {"LN_UNLISTED", "0", "0", "1", "1", "1"},
        {"LN_ONE", "1", "0", "3", "3", "3"},    {"LN_SEVEN", "7", "0", "3", "3", "3"},
        {"LN_TEN", "10", "1", "2", "2", "3"},   {"LN_FIFTEEN", "15", "0", "2", "3", "2"},
        {"LN_THIRTY", "30", "1", "2", "2", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameSettings::currentLevelName = c.level;
        const std::string keywords = ads.getAdTargetingKeywords();
        const std::map<std::string, std::string> expected = {
            {"QRT_rp_clev", c.clev},     {"QRT_rp_elev", c.elev},     {"QRT_rp_ilev5", c.ilev5},
            {"QRT_rp_ilev10", c.ilev10}, {"QRT_rp_ilev15", c.ilev15}, {"QRT_rp_ver", "1.0%20b"},
        };
        EXPECT_EQ(pairsOf(keywords), expected);
        // pairsOf() hides a trailing comma, so the raw string is checked for one.
        EXPECT_NE(keywords.back(), ',');
    }
}

TEST_F(AdTargetingTest, LevelListIsReadOrLeftEmpty)
{
    AdPlacement ads;
    ads.setupLevelDictionary(writeFile("good.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>3</key><string>LN_C</string><key>4</key><string>LN_D</string></dict></plist>)"));
    EXPECT_EQ(ads.levelDict(), (std::map<std::string, std::string>{{"3", "LN_C"}, {"4", "LN_D"}}));
    for (const std::string& path :
         {mFolder + "/missing.plist", writeFile("broken.plist", "<plist><dict><key>3</key>"),
          writeFile("array.plist", R"(<plist version="1.0"><array><string>LN_C</string></array></plist>)")}) {
        SCOPED_TRACE(path);
        // The same object held a good list before the first pass, so an empty result shows that a
        // failed load clears the old entries.
        ads.setupLevelDictionary(path);
        EXPECT_TRUE(ads.levelDict().empty());
        GameSettings::currentLevelName = "LN_C";
        EXPECT_EQ(ads.getLevelIndex(), 0);
    }
}

TEST_F(AdTargetingTest, ShippedLevelListNamesEveryShippedLevel)
{
    AdPlacement ads;
    ads.setupLevelDictionary(std::string(CONTENT_DIR) + "/levellist.plist");
    // A copy is opened, so the test cannot alter the shipped database.
    const std::string copy = mFolder + "/shipped.db";
    std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", copy);
    ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(copy));
    std::map<std::string, std::string> rows;
    {
        // The iterator has a block of its own so that it is gone before the database is closed.
        Torvane::DatabaseIterator levels("ID, Name", "LevelInfo", "");
        while (levels.next())
            rows[std::to_string(levels.getIntAtIndex(0))] = levels.getStringAtIndex(1);
    }
    Torvane::DatabaseManager::closeDatabase();
    // Without this, an empty table and an empty list would compare equal.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(ads.levelDict(), rows);
}

TEST_F(AdTargetingTest, AgeCrossingTheLimitRegistersOrDropsPush)
{
    struct Case {
        int previous;
        int next;
        bool registered;
        std::vector<int> registrations;
        int unregistrations;
    };
    // Rising from -1 or 0 registers nothing; 8 to 30 registers once, with 6, unless push is
    // already registered. Falling to 8 unregisters even from -1, while 5 to 3 stays on one side of
    // the limit and does nothing.
    const Case cases[] = {
        {-1, 20, false, {}, 0}, {-1, 8, false, {}, 1}, {30, 8, true, {}, 2},   {8, 30, false, {6}, 0},
        {8, 30, true, {}, 0},   {15, 40, false, {}, 0}, {5, 3, true, {}, 0},  {0, 30, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.previous) + " -> " + std::to_string(c.next));
        AdPlacement ads;
        ads.setHasRegisteredForPush(c.registered);
        ads.handleAgeChange(c.previous, c.next);
        EXPECT_EQ(ads.pushRegistrations(), c.registrations);
        EXPECT_EQ(ads.pushUnregistrations(), c.unregistrations);
        if (c.unregistrations > 0) {
            EXPECT_FALSE(ads.hasRegisteredForPush());
        }
    }
}

TEST_F(AdTargetingTest, LanguageCodesOfTheGamesLanguages)
{
    const std::pair<Torvane::Language, const char*> cases[] = {
        {Torvane::LANGUAGE_ENGLISH_NTSC, "1"}, {Torvane::LANGUAGE_CZECH, "7"},  {Torvane::LANGUAGE_RUSSIAN, "13"},
        {Torvane::LANGUAGE_JAPANESE, "5"},     {Torvane::LANGUAGE_DUTCH, "10"},
    };
    for (const auto& [language, code] : cases) {
        Torvane::TextManager::mCurrentLanguage = language;
        EXPECT_EQ(AdPlacement::getAdTargetingLanguageCode(), code) << code;
    }
    EXPECT_EQ(AdPlacement::getHardwareDeviceName(), "Desktop");
}

} // namespace
