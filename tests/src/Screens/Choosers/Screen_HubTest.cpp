/*
 * Tests the hub, a scrolling column with one panel for each HubInfo row. A test builds a player
 * database from the real schema plus its own rows, opens the hub on it, presses widgets through
 * handleEvent, and then looks at widgets, the screen stack, recorded bus messages and stored rows.
 * A panel's widgets are found by adding the row's ID to a base number, so base and ID together
 * name one widget. Stars, storyline and music live in the database and in static game state, which
 * is why fixtures reset them and why a later visit needs a fresh stack.
 */
#include "support/ScreenContentFixture.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "Screens/Choosers/HubCounters.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_Hub.h"
#include "Sound/SoundManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Hub;
using ScreensTest::pushedScreens;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// One HubInfo row of a test.
struct Panel {
    // The test rows list these fields by position, so their order must match the braces in each
    // test. An empty string is stored as an empty column, not as null.
    int id;
    int storyline;
    std::string line1;
    std::string line2;
    std::string duck;
    std::string item;
    std::string duck1;
    std::string duck2;
    std::string item1;
    std::string item2;
    std::string alert;
};

class HubTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        GameSettings::resetState();
        Torvane::PlatformManager::reset();
        // A fixed seed gives the sparkle test the same random numbers on each run.
        Torvane::Random::seed(5);
        files->add("/Data/SN_Hub.xml", ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_Hub.xml"));

        // Sounds and music from a folder of their own: music streams from files.
        mSoundFolder = "/tmp/rururuvo-hub-sound-" + std::to_string(getpid());
        std::filesystem::create_directories(mSoundFolder + "/Music");
        const std::vector<char> tone = SoundTestSupport::sineWav(330.0f, 16000, 0.5f);
        for (const char* track : {"/Music/menu.wav", "/Music/hub.wav"})
            SoundTestSupport::writeFile(mSoundFolder + track, tone);
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mSoundFolder, 1);
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        soundList(true);
    }

    void TearDown() override
    {
        // The screens go first, while the database, the settings and the sound manager they use
        // are still there. The sound folder goes last, because music streams from its files.
        Torvane::ScreenManager::reset();
        Torvane::PushCommand::Reset();
        Torvane::DeepLink::Reset();
        GameSettings::resetState();
        Torvane::PlatformManager::reset();
        Torvane::SoundManager::teardown();
        ScreenContentTest::TearDown();
        std::filesystem::remove_all(mSoundFolder);
    }

    // The sound list with music group 0, and group 1 when asked; the sound
    // manager is started on it.
    void soundList(bool withHubMusic)
    {
        std::string list = "<SoundList><Music><Group id=\"0\"><Track filename=\"/Music/menu.wav\"/></Group>";
        if (withHubMusic)
            list += "<Group id=\"1\"><Track filename=\"/Music/hub.wav\"/></Group>";
        files->add("/Audio/sounds.xml", list + "</Music></SoundList>");
        // The old manager is torn down before init, so a test can call this again and get a
        // manager that knows only the new list.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    }

    // The real schema; pack LP_ONE (storyline 0) with ten levels holding
    // `stars` stars, a Tolvek pack, mystery packs of every kind, the secret
    // pack with the bobbing button's level, ten collectibles of which
    // `collectibles` are found, two foods none found; then the panels.
    void database(const std::vector<Panel>& panels, int stars = 0, int collectibles = 3,
                  const std::string& extra = "")
    {
        // The real schema keeps these tests in step with the tables the game uses; a renamed
        // column breaks the inserts below.
        std::string sql = ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql");
        sql += "INSERT INTO LevelPackInfo (ID, PackName, Unlocked, Storyline, PackType, FB_AlbumName) VALUES "
               "(2, 'LP_ONE', 1, 0, 0, 'First Steps'), (3, 'LP_TOLVEK', 1, 1, 0, ''), "
               "(10, 'LP_M1', 1, 3, 0, ''), (11, 'LP_M2', 1, 3, 3, ''), (12, 'LP_M_EMPTY', 1, 3, 0, ''), "
               "(13, 'LP_M_PAGE', 1, 3, 1, ''), (-5, 'LP_M_BONUS', 1, 3, 0, ''), (-1, 'LP_SECRET', 1, 0, 1, '');";
        // The first levels get one star each, so stars = 7 gives levels 1 to 7 a star and a total
        // of 7 out of a possible 30, at three per level.
        for (int i = 1; i <= 10; ++i)
            sql += "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, Unlocked) VALUES (" +
                   std::to_string(i) + ", 'LN_" + std::to_string(i) + "', '/Levels/l" + std::to_string(i) +
                   "', 'LP_ONE', " + std::to_string(i <= stars ? 1 : 0) + ", 1);";
        sql += "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars) VALUES "
               "(20, 'LN_T1', '/Levels/t1', 'LP_TOLVEK', 2), (21, 'LN_T2', '/Levels/t2', 'LP_TOLVEK', 0), "
               "(30, 'LN_M1', '/Levels/m1', 'LP_M1', 0), (31, 'LN_M2', '/Levels/m2', 'LP_M2', 0), "
               "(32, 'LN_MP', '/Levels/mp', 'LP_M_PAGE', 0), (33, 'LN_MB', '/Levels/mb', 'LP_M_BONUS', 0), "
               "(40, 'LN_RANGER_K', '/Levels/ranger_k', 'LP_SECRET', 0);";
        // IDs run from 0, so collectibles = 3 marks 0, 1 and 2 as found.
        for (int i = 0; i < 10; ++i)
            sql += "INSERT INTO CollectibleInfo (ID, Unlocked, Basename) VALUES (" + std::to_string(i) + ", " +
                   std::to_string(i < collectibles ? 1 : 0) + ", 'c');";
        sql += "INSERT INTO FoodInfo (ID, Basename, Unlocked) VALUES (1, 'f1', 0), (2, 'f2', 0);";
        // The texts go into the statement unescaped, so a panel field must not contain a single
        // quote.
        for (const Panel& p : panels)
            sql += "INSERT INTO HubInfo (ID, Storyline, TextLine1, TextLine2, DuckCharacter, ItemCharacter, DuckSQL1, "
                   "DuckSQL2, ItemSQL1, ItemSQL2, TextButton, AlertText) VALUES (" +
                   std::to_string(p.id) + ", " + std::to_string(p.storyline) + ", '" + p.line1 + "', '" + p.line2 +
                   "', '" + p.duck + "', '" + p.item + "', '" + p.duck1 + "', '" + p.duck2 + "', '" + p.item1 +
                   "', '" + p.item2 + "', 'HUB_PLAY', '" + p.alert + "');";
        // The extra statements come last, so they can update any row inserted above.
        openPlayerDatabase(sql + extra);
    }

    Screen_Hub* hub(const PropertyList& keys = PropertyList())
    {
        Screen_Hub* screen = open<Screen_Hub>(Rururuvo::ST_Hub, keys);
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    // A fresh stack, as a later visit finds it.
    Screen_Hub* revisit(const PropertyList& keys = PropertyList())
    {
        // Resetting the stack removes the old hub, so a pointer from an earlier hub() or revisit()
        // must not be used after this call.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        return hub(keys);
    }

    static Torvane::Widget_Label* label(Screen_Hub* screen, int id)
    {
        // Null both when no widget has this id and when it is of another kind; tests that expect a
        // label assert on it first.
        return dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(id));
    }
    static Torvane::Widget_PushButton* button(Screen_Hub* screen, int id)
    {
        return dynamic_cast<Torvane::Widget_PushButton*>(screen->mWidgetMgr->getWidget(id));
    }
    static Torvane::Widget_ScrollableGroup* view(Screen_Hub* screen)
    {
        return dynamic_cast<Torvane::Widget_ScrollableGroup*>(screen->mWidgetMgr->getWidget(Screen_Hub::SCROLL_VIEW));
    }
    // Where a panel's widget sits relative to the panel's main picture,
    // against the same for the templates.
    static Vector2 placeInPanel(Screen_Hub* screen, int base, int id)
    {
        // Subtracting the main picture's position removes the panel's place in the column, so
        // panels at different heights can be compared with one template. For panel 3 the picture
        // is WN_MAIN_PICTURE + 3.
        return screen->mWidgetMgr->getWidget(base + id)->getLocalPosition() -
               screen->mWidgetMgr->getWidget(Screen_Hub::WN_MAIN_PICTURE + id)->getLocalPosition();
    }
    static Vector2 laidOutInPanel(Screen_Hub* screen, int base)
    {
        return screen->mTemplates.at(base)->getLocalPosition() -
               screen->mTemplates.at(Screen_Hub::WN_MAIN_PICTURE)->getLocalPosition();
    }
    static Vector2 laidOut(Screen_Hub* screen, int base) { return screen->mTemplates.at(base)->getLocalPosition(); }

    static void press(Screen_Hub* screen, int id)
    {
        // Calls the handler directly, without a touch, so a widget scrolled out of view can be
        // pressed too.
        screen->handleEvent(id, Torvane::Widget::WidgetActionRet(), screen->mWidgetMgr->getWidget(id));
    }
    static ScreensTest::PlainScreen* stacked(unsigned int id)
    {
        // Null when the screen is not on the stack or is not a PlainScreen. A PlainScreen keeps
        // the properties it was pushed with, which is what the callers read.
        return dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::getScreenWithName(id));
    }
    static std::string alertOf(int id)
    {
        Torvane::DatabaseIterator row("AlertText", "HubInfo", "ID=?", "", Torvane::DatabaseValues{id});
        // Tells a cleared note, which is an empty string, from a row that does not exist.
        return row.next() ? row.getStringAtIndex(0) : "<no row>";
    }
    static int count(const char* table)
    {
        return Torvane::DatabaseManager::numResults("ID", table, "");
    }

    std::string mSoundFolder;
};

void expectNear(const Vector2& actual, const Vector2& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
}

TEST_F(HubTest, TheSecondLineAndALoneCounterMoveByWhatElseThePanelShows)
{
    // The rows cover the combinations of first line, duck glyph and item glyph. A glyph brings its
    // counter with it, and panel 2's duck counter falls back to the storyline's stars as its names
    // are empty.
    database({{1, 0, "A", "B", "", "", "", "", "", "", ""},
              {2, 0, "", "B", "*", "", "", "", "", "", ""},
              {3, 0, "", "B", "", "", "", "", "", "", ""},
              {4, 0, "A", "B", "*", "", "", "", "", "", ""},
              {5, 0, "A", "B", "*", "+", "", "", "COLLECTIBLES_FOUND", "COLLECTIBLES_TOTAL", ""},
              {6, 0, "A", "", "", "+", "", "", "COLLECTIBLES_FOUND", "COLLECTIBLES_TOTAL", ""}});
    Screen_Hub* screen = hub();
    ASSERT_NE(screen, nullptr);
    using H = Screen_Hub;
    const Vector2 line2 = laidOutInPanel(screen, H::WN_TEXT_LINE_2);
    // The expected shifts are worked out from the templates' layout, so moving the rows in the
    // layout file does not break this test.
    const Vector2 toCounter(0.0f, (laidOut(screen, H::WN_DUCK_COUNTER).y - laidOut(screen, H::WN_TEXT_LINE_2).y) * 0.5f);
    const Vector2 toFirstLine = (laidOut(screen, H::WN_TEXT_LINE_1) - laidOut(screen, H::WN_TEXT_LINE_2)) * 0.5f;
    const struct {
        int id;
        Vector2 moved;
        float scaleY;
        const char* what;
    } cases[] = {
        {1, toCounter, 1.675f, "first line, no counter: down half the row gap, taller"},
        {2, toFirstLine, 1.675f, "no first line, a counter: halfway to the first line, taller"},
        {3, Vector2(0.0f, 0.0f), 2.5f, "alone: in place, much taller"},
        {4, Vector2(0.0f, 0.0f), 1.0f, "first line and a counter: unchanged"},
        {5, Vector2(0.0f, 0.0f), 1.0f, "first line and both counters: unchanged"},
    };
    for (const auto& c : cases) {
        expectNear(placeInPanel(screen, H::WN_TEXT_LINE_2, c.id), line2 + c.moved, c.what);
        EXPECT_NEAR(screen->mWidgetMgr->getWidget(H::WN_TEXT_LINE_2 + c.id)->getLocalScale().y, c.scaleY, 1e-5f)
            << c.what;
    }
    // Panel 2 has an empty TextLine1.
    EXPECT_EQ(screen->mWidgetMgr->getWidget(H::WN_TEXT_LINE_1 + 2), nullptr) << "an empty key makes no line";

    // A lone counter sits midway between the two counter rows.
    const Vector2 half = (laidOut(screen, H::WN_ITEM_COUNTER) - laidOut(screen, H::WN_DUCK_COUNTER)) * 0.5f;
    // The duck counter moves down by half the gap and the item counter up by half, so both would
    // meet at one height. With rows at 100 and 140, half is 20 and either one stands at 120.
    expectNear(placeInPanel(screen, H::WN_DUCK_COUNTER, 2), laidOutInPanel(screen, H::WN_DUCK_COUNTER) + half,
               "lone duck counter");
    expectNear(placeInPanel(screen, H::WN_DUCK_GLYPH, 2), laidOutInPanel(screen, H::WN_DUCK_GLYPH) + half,
               "its glyph");
    expectNear(placeInPanel(screen, H::WN_ITEM_COUNTER, 6), laidOutInPanel(screen, H::WN_ITEM_COUNTER) - half,
               "lone item counter");
    expectNear(placeInPanel(screen, H::WN_DUCK_COUNTER, 5), laidOutInPanel(screen, H::WN_DUCK_COUNTER),
               "two counters stay");
    expectNear(placeInPanel(screen, H::WN_ITEM_COUNTER, 5), laidOutInPanel(screen, H::WN_ITEM_COUNTER),
               "two counters stay");
    EXPECT_EQ(label(screen, H::WN_DUCK_GLYPH + 2)->mText, "*") << "the glyph is shown as it stands";

    // Panels follow one another at the same step; the templates are hidden.
    const Vector2 step = screen->mWidgetMgr->getWidget(H::WN_MAIN_PICTURE + 2)->getLocalPosition() -
                         screen->mWidgetMgr->getWidget(H::WN_MAIN_PICTURE + 1)->getLocalPosition();
    // Guards the comparison below: if all panels lay on top of each other, the steps would be
    // equal too, at zero.
    EXPECT_GT(step.y, 0.0f);
    expectNear(screen->mWidgetMgr->getWidget(H::WN_MAIN_PICTURE + 6)->getLocalPosition() -
                   screen->mWidgetMgr->getWidget(H::WN_MAIN_PICTURE + 5)->getLocalPosition(),
               step, "even steps");
    for (const auto& [id, widget] : screen->mTemplates)
        EXPECT_FALSE(widget->mVisible) << id;
}

TEST_F(HubTest, CountersShowNamedCountersAndNeverRunWhatARowHolds)
{
    // Panel 13 holds a whole SQL statement where a counter name belongs; the other rows hold known
    // names or none.
    database({{10, 0, "", "", "*", "", "", "", "", "", ""},
              {11, 0, "", "", "*", "+", "", "", "FOOD_FOUND", "FOOD_TOTAL", ""},
              {12, 0, "", "", "", "+", "", "", "COLLECTIBLES_FOUND", "COLLECTIBLES_TOTAL", ""},
              {13, 0, "", "", "*", "", "DELETE FROM LevelInfo", "", "", "", ""},
              {14, 0, "", "", "*", "", "STARS_1", "STARS_MAX_0", "", "", ""},
              {15, 0, "", "", "", "+", "", "", "COLLECTIBLES_FOUND", "", ""},
              {16, 1, "HUB_LEVELS", "", "*", "", "", "", "", "", ""}},
             7, 3);
    Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["HUB_LEVELS"] = "%d levels";
    // Taken before the hub opens, to show afterwards that no level was deleted.
    const int levelsBefore = count("LevelInfo");
    ::testing::internal::CaptureStderr();
    Screen_Hub* screen = hub();
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(screen, nullptr);

    using H = Screen_Hub;
    // An empty duck name falls back to the storyline's stars or possible stars, as in 7/30. An
    // item name has no such fallback, so panel 15 shows -1 as its total. In panel 13 only the
    // first name is refused; the empty second one still gives 30.
    const struct {
        int id;
        int widget;
        const char* text;
        const char* what;
    } cases[] = {
        {10, H::WN_DUCK_COUNTER, "7/30", "empty names: the storyline's stars of its possible stars"},
        {12, H::WN_ITEM_COUNTER, "3/10", "found of all collectibles"},
        {13, H::WN_DUCK_COUNTER, "/30", "a statement is refused like a query without a row"},
        {14, H::WN_DUCK_COUNTER, "2/30", "named star counters of any storyline"},
        {15, H::WN_ITEM_COUNTER, "3/-1", "no total"},
        {16, H::WN_DUCK_COUNTER, "2/6", "the panel's own storyline"},
    };
    for (const auto& c : cases) {
        Torvane::Widget_Label* counter = label(screen, c.widget + c.id);
        ASSERT_NE(counter, nullptr) << c.what;
        EXPECT_EQ(counter->mText, c.text) << c.what;
    }
    // Panel 11 has an item glyph, but neither food is found, and a found count of 0 drops the item
    // counter together with its glyph. The duck counter of the same panel is not affected.
    EXPECT_EQ(screen->mWidgetMgr->getWidget(H::WN_ITEM_COUNTER + 11), nullptr) << "no food found: no item counter";
    EXPECT_EQ(screen->mWidgetMgr->getWidget(H::WN_ITEM_GLYPH + 11), nullptr);
    EXPECT_NE(screen->mWidgetMgr->getWidget(H::WN_DUCK_COUNTER + 11), nullptr);
    EXPECT_EQ(screen->mWidgetMgr->getWidget(H::WN_DUCK_COUNTER + 12), nullptr) << "no duck glyph: no duck counter";

    EXPECT_EQ(count("LevelInfo"), levelsBefore) << "the statement never ran";
    EXPECT_NE(log.find("ERROR"), std::string::npos);
    EXPECT_NE(log.find("\"DELETE FROM LevelInfo\" is not a known counter name"), std::string::npos) << log;

    Torvane::Widget_Label* line = label(screen, H::WN_TEXT_LINE_1 + 16);
    ASSERT_NE(line, nullptr);
    // Storyline 1 has the two levels LN_T1 and LN_T2, and their number replaces the %d.
    EXPECT_NE(line->mText.find("2 levels"), std::string::npos) << "the Tolvek panel counts its storyline's levels";
}

TEST_F(HubTest, CounterNamesAreAFixedList)
{
    database({}, 4, 3, "UPDATE FoodInfo SET Unlocked=1 WHERE ID=2;");
    // The -7 marks a value that must be left untouched when the name is unknown. Near misses count
    // as unknown: a leading zero, lower case, a missing number, or storyline 4. STARS_MAX_3 is 3,
    // so only one of the four mystery levels counts towards it.
    const struct {
        const char* name;
        bool known;
        int value;
    } cases[] = {
        {"STARS_0", true, 4},           {"STARS_1", true, 2},           {"STARS_MAX_0", true, 30},
        {"STARS_MAX_1", true, 6},       {"STARS_MAX_3", true, 3},       {"COLLECTIBLES_FOUND", true, 3},
        {"COLLECTIBLES_TOTAL", true, 10}, {"FOOD_FOUND", true, 1},      {"FOOD_TOTAL", true, 2},
        {"STARS_4", false, -7},         {"STARS_", false, -7},          {"STARS_MAX_", false, -7},
        {"STARS_01", false, -7},        {"stars_0", false, -7},         {"SELECT COUNT(*) FROM LevelInfo", false, -7},
        {"", false, -7},
    };
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        int value = -7;
        EXPECT_EQ(Rururuvo::HubCounters::value(c.name, value), c.known) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    ::testing::internal::GetCapturedStderr();
    // Each name the list offers must also be accepted by value(), so the two cannot drift apart.
    for (const std::string& name : Rururuvo::HubCounters::names()) {
        int value = 0;
        EXPECT_TRUE(Rururuvo::HubCounters::value(name, value)) << name;
    }
}

// Found is any stored value but 0, read at full width: 2^32 is found, and
// neither 2 nor 2^32 + 1 counts twice.
TEST_F(HubTest, FoundCountersCountEveryItemSetAtAnyWidth)
{
    // Items 0, 1 and 2 start as found, and the updates add 5, 6 and 7, which makes 6. Reading only
    // the low 32 bits would turn items 5 and 6 into 0 and give 4; adding up the values instead of
    // counting rows would also go wrong, as item 0 now holds 2.
    database({}, 0, 3,
             "UPDATE CollectibleInfo SET Unlocked = 4294967296 WHERE ID = 5;"
             "UPDATE CollectibleInfo SET Unlocked = -4294967296 WHERE ID = 6;"
             "UPDATE CollectibleInfo SET Unlocked = 4294967297 WHERE ID = 7;"
             "UPDATE CollectibleInfo SET Unlocked = 2 WHERE ID = 0;"
             "UPDATE FoodInfo SET Unlocked = 8589934592 WHERE ID = 2;");
    const struct {
        const char* name;
        int value;
    } cases[] = {{"COLLECTIBLES_FOUND", 6}, {"COLLECTIBLES_TOTAL", 10}, {"FOOD_FOUND", 1}, {"FOOD_TOTAL", 2}};
    for (const auto& c : cases) {
        int value = -7;
        EXPECT_TRUE(Rururuvo::HubCounters::value(c.name, value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// A title plate shows the words its picture's name keys in the text table;
// a row downloaded content adds with a picture of its own, whose name keys
// nothing, shows that picture without the raw key over it.
TEST_F(HubTest, TitlesShowTheirTextOrTheirOwnPictureAlone)
{
    database({}, 0, 3,
             "INSERT INTO HubInfo (ID, Storyline, TitleTexture, TextButton) VALUES "
             "(1, 0, 'hub_title_pobble.png', 'HUB_PLAY'), (6, -1, 'hub_title_downloaded.png', 'HUB_PLAY');");
    // The key is the picture's name in capitals without its extension: hub_title_pobble.png looks
    // up HUB_TITLE_POBBLE. No entry is added for the downloaded picture.
    Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["HUB_TITLE_POBBLE"] = "POBBLE";
    Screen_Hub* screen = hub();
    ASSERT_NE(screen, nullptr);
    Torvane::Widget_Label* known = label(screen, Screen_Hub::WN_TITLE + 1);
    Torvane::Widget_Label* downloaded = label(screen, Screen_Hub::WN_TITLE + 6);
    ASSERT_NE(known, nullptr);
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(known->mText, "POBBLE");
    EXPECT_EQ(downloaded->mText, "");
    // With no words to show, the label must still carry the picture, or the panel would have no
    // title at all.
    EXPECT_TRUE(downloaded->mBGTexture);
}

TEST_F(HubTest, OtherStorylinesWaitForTheFirstPobbleStar)
{
    // One panel for each of the storylines 0 to 3 and one for -1. No level of storyline 0 has a
    // star, while LN_T1 of storyline 1 has two, so the lock must look at storyline 0 alone.
    database({{1, 0, "A", "", "", "", "", "", "", "", ""}, {2, 1, "A", "", "", "", "", "", "", "", ""},
              {3, 2, "A", "", "", "", "", "", "", "", ""}, {4, 3, "A", "", "", "", "", "", "", "", ""},
              {5, -1, "A", "", "", "", "", "", "", "", ""}});
    Screen_Hub* screen = hub();
    ASSERT_NE(screen, nullptr);
    using H = Screen_Hub;
    for (int id = 1; id <= 5; ++id) {
        // Storylines 1, 2 and 3 belong to panels 2 to 4. Panel 1 is the way to the first star, and
        // panel 5 has no storyline to lock.
        const bool locked = id >= 2 && id <= 4;
        Torvane::Widget_PushButton* text = button(screen, H::WN_TEXT_BUTTON + id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_EQ(screen->mLockedButtons.count(text), locked ? 1u : 0u) << id;
        EXPECT_EQ(screen->mWidgetMgr->getWidget(H::WN_LOCK + id) != nullptr, locked) << id;
        if (locked) {
            EXPECT_EQ(text->mColor, Torvane::Color(128, 128, 128, 255)) << id;
            EXPECT_EQ(text->mTextColor, Torvane::Color(0, 0, 0, 128)) << id;
            EXPECT_EQ(text->mTextHighlightColor, Torvane::Color(0, 0, 0, 128)) << id;
        }
    }

    // A locked text button only brings the column back to its top.
    Torvane::Widget* top = screen->mWidgetMgr->getWidget(H::COLUMN_TOP);
    const float topAtEntry = top->getWorldPosition().y;
    view(screen)->snapTo(H::WN_MAIN_PICTURE + 4);
    frames(1);
    // The column must first have scrolled well away, or its return to the top below would prove
    // nothing.
    ASSERT_LT(top->getWorldPosition().y, topAtEntry - 100.0f);
    press(screen, H::WN_TEXT_BUTTON + 3);
    // Panel 3 belongs to storyline 2, so a 0 here shows that the locked button did not select it.
    EXPECT_EQ(GameSettings::currentStoryline, 0);
    frames(20);
    EXPECT_NEAR(top->getWorldPosition().y, topAtEntry, 0.5f);
    EXPECT_EQ(ScreensTest::stackIds().back(), Rururuvo::ST_Hub) << "nothing else happens";

    // Its main picture is not locked.
    press(screen, H::WN_MAIN_PICTURE + 3);
    // The same panel's picture does select storyline 2, and the world select then replaces the
    // whole stack.
    EXPECT_EQ(GameSettings::currentStoryline, 2);
    frames(40);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_WorldSelect});

    // With a Pobble star nothing is locked.
    Torvane::DatabaseManager::queryDatabase(Torvane::DatabaseManager::firstEntryInMap(),
                                            "UPDATE LevelInfo SET Stars=1 WHERE ID=1");
    // The star was written straight to the table, so a new hub is opened to pick it up.
    screen = revisit();
    EXPECT_TRUE(screen->mLockedButtons.empty());
    for (int id = 1; id <= 5; ++id)
        EXPECT_EQ(screen->mWidgetMgr->getWidget(H::WN_LOCK + id), nullptr) << id;
}

TEST_F(HubTest, ThePobblePanelStartsTheFirstPackUntilTheFirstStar)
{
    // The first round has no star and must go straight into the first level; the second has one
    // star and must open the world select.
    for (int stars : {0, 1}) {
        SCOPED_TRACE(stars);
        database({{1, 0, "", "", "", "", "", "", "", "", "HUB_NOTE"}, {2, 1, "", "", "", "", "", "", "", "", "HUB_NOTE"}},
                 stars);
        // The recorder keeps messages across rounds, and the second round expects to find no like
        // message.
        bus->messages.clear();
        Screen_Hub* screen = revisit();
        ASSERT_NE(screen, nullptr);
        press(screen, Screen_Hub::WN_TEXT_BUTTON + 1);
        EXPECT_EQ(alertOf(1), "") << "the pressed panel's note is cleared";
        EXPECT_EQ(alertOf(2), "HUB_NOTE") << "only that panel's";
        EXPECT_EQ(GameSettings::currentStoryline, 0);
        // The change may still be queued or already be running at this point; both count as
        // started.
        EXPECT_TRUE(Torvane::ScreenManager::isTransitioning() || !Torvane::ScreenManager::mPrepList.empty());
        frames(60);
        if (stars == 0) {
            const Torvane::Message* like = bus->last(Rururuvo::MID_LikeFacebookPack);
            ASSERT_NE(like, nullptr);
            EXPECT_EQ(like->mProperties["LevelPackID"].asString(), "First Steps");
            EXPECT_EQ(GameSettings::currentLevelPackFacebookName, "First Steps");
            EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE");
            ScreensTest::PlainScreen* opening = stacked(Rururuvo::ST_PuppetShow);
            ASSERT_NE(opening, nullptr) << "the first level starts behind its cut-scene";
            // The table holds /Levels/l1, and the pushed key carries .png after it.
            EXPECT_EQ(opening->properties["Level"].asString(), "/Levels/l1.png");
        } else {
            EXPECT_EQ(bus->count(Rururuvo::MID_LikeFacebookPack), 0);
            EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_WorldSelect});
        }
        // The next round builds its database anew, so the screens and the open database are
        // dropped first.
        Torvane::ScreenManager::reset();
        Torvane::DatabaseManager::reset();
    }
}

TEST_F(HubTest, TheBadgeOpensTheNoteAndKeepsIt)
{
    database({{4, 3, "", "A", "*", "", "", "", "", "", "HUB_NEW"}});
    Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["HUB_NEW"] = "Something new";
    Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["WHATS_NEW"] = "What's new";
    // Set to 3 so that the reset to 0 checked below can be seen.
    GameSettings::currentStoryline = 3;
    Screen_Hub* screen = hub();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mWidgetMgr->getWidget(Screen_Hub::WN_ALERT_BADGE + 4), nullptr);
    press(screen, Screen_Hub::WN_ALERT_BADGE + 4);
    const Torvane::Message* event = bus->last(Rururuvo::MID_LogAnalyticsEvent);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->mProperties["Event"].asString(), "MiscEvent");
    EXPECT_EQ(event->mProperties["WhatsNewAlertID"].asInt(), 4);
    EXPECT_EQ(GameSettings::currentStoryline, 0);
    frames(1);
    ScreensTest::PlainScreen* note = stacked(Rururuvo::ST_Dialogue);
    ASSERT_NE(note, nullptr);
    // This ID comes back with the player's answer. The hub takes answers to dialogue 5 and not
    // those to 18.
    EXPECT_EQ(note->properties["ID"].asInt(), 18);
    EXPECT_EQ(note->properties["DialogueType"].asInt(), 0);
    EXPECT_EQ(note->properties["Header"].asString(), "What's new");
    EXPECT_EQ(note->properties["Body"].asString(), "Something new");
    // LP_M_EMPTY has no level, LP_M_PAGE has pack type 1 and LP_M_BONUS has a negative ID. That
    // leaves LP_M1 and LP_M2, so 40 comes to 20 for each pack.
    EXPECT_EQ(note->properties["NumberOfLevels"].asInt(), 40) << "two mystery level packs with levels";
    // Pressing the panel's text button clears the note; reading it through the badge must not.
    EXPECT_EQ(alertOf(4), "HUB_NEW") << "the note stays";
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3, Rururuvo::ST_Hub, Rururuvo::ST_Dialogue}));
}

TEST_F(HubTest, TheBobbingButtonPlaysItsLevelAndBackLeavesOnce)
{
    database({{1, 0, "", "", "", "", "", "", "", "", ""}});
    Screen_Hub* screen = hub();
    ASSERT_NE(screen, nullptr);
    press(screen, Screen_Hub::BOBBING_BUTTON);
    frames(60);
    ScreensTest::PlainScreen* level = stacked(Rururuvo::ST_WaterTest);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->properties["Level"].asString(), "/Levels/ranger_k.png");
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_SECRET");

    screen = revisit();
    // Forgets the screens pushed so far, so the list checked at the end holds only what leaving
    // the hub pushes.
    pushedScreens().clear();
    screen->backKeyPressed();
    // The back key and the back button are both used before a frame runs. The second must do
    // nothing, or the main menu would be pushed twice.
    press(screen, Screen_Hub::BACK_BUTTON);
    EXPECT_TRUE(Torvane::ScreenManager::isTransitioning() || !Torvane::ScreenManager::mPrepList.empty());
    frames(60);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_MainMenu});
    EXPECT_EQ(pushedScreens(), std::vector<unsigned int>{Rururuvo::ST_MainMenu}) << "one change";
}

TEST_F(HubTest, TheDemoPanelAsksTheHostAndFollowsItsAnswer)
{
    // Two different reports can answer the question, each with its own key. A 1 leads to the
    // hand-over screen and a 0 to the demo's own screen.
    const struct {
        int answer;
        const char* key;
        int value;
        unsigned int next;
    } cases[] = {
        {Rururuvo::MID_ReportDovelDemoAvailable, "exists", 1, Rururuvo::ST_GameTransition},
        {Rururuvo::MID_ReportDovelDemoAvailable, "exists", 0, Rururuvo::ST_DovelDemo},
        {Rururuvo::MID_ReportDownloadSizeChecked, "sizeCheckPassed", 1, Rururuvo::ST_GameTransition},
        {Rururuvo::MID_ReportDownloadSizeChecked, "sizeCheckPassed", 0, Rururuvo::ST_DovelDemo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));
        // Neither panel has a storyline. Only the one with ID 85 asks the host, so panel 86 shows
        // that the ID decides and not the missing storyline.
        database({{85, -1, "", "", "", "", "", "", "", "", "HUB_NOTE"}, {86, -1, "", "", "", "", "", "", "", "", ""}});
        Screen_Hub* screen = revisit();
        ASSERT_NE(screen, nullptr);
        bus->messages.clear();
        // The recorder answers on the bus as the host would, so the hub receives the report
        // through its normal message path.
        bus->answers[Rururuvo::MID_CheckDovelDemoDownloaded] = [&c](const Torvane::Message&) {
            Torvane::Message answer(Torvane::MC_APPLICATION, c.answer);
            answer.mProperties.setValueForKey(c.key, Property(c.value));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(answer);
        };
        press(screen, Screen_Hub::WN_MAIN_PICTURE + 86);
        EXPECT_EQ(bus->count(Rururuvo::MID_CheckDovelDemoDownloaded), 0) << "other panels without a storyline";
        press(screen, Screen_Hub::WN_TEXT_BUTTON + 85);
        EXPECT_EQ(bus->count(Rururuvo::MID_CheckDovelDemoDownloaded), 1);
        EXPECT_EQ(alertOf(85), "");
        frames(60);
        EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{c.next});
        if (c.next == Rururuvo::ST_GameTransition) {
            EXPECT_EQ(stacked(c.next)->properties["UnloadCharacters"].asInt(), 1);
        }
        // The answer holds a reference into cases, which ends with this test while the recorder
        // lives on in the fixture.
        bus->answers.clear();
        Torvane::ScreenManager::reset();
        Torvane::DatabaseManager::reset();
    }
}

TEST_F(HubTest, OnlyTheGiftAnswersAreTakenAndOnlyOtherAnswersResetTheStoryline)
{
    database({{1, 0, "", "", "", "", "", "", "", "", ""}});
    Screen_Hub* screen = hub();
    ASSERT_NE(screen, nullptr);
    // A giftApp of -1 means that no analytics event may be sent. Dialogue 5 is the gift and
    // reports 1 for yes and 0 for no; a yes or no to another dialogue, such as 18, is left
    // unhandled but sets the storyline to 0.
    const struct {
        int message;
        int dialogue;
        bool handled;
        int storylineAfter;
        int giftApp;
        bool opensLink;
    } cases[] = {
        {Rururuvo::MID_ChooseDialogueYes, 5, true, 2, 1, true},
        {Rururuvo::MID_ChooseDialogueNo, 5, true, 2, 0, false},
        {Rururuvo::MID_ChooseDialogueYes, 18, false, 0, -1, false},
        {Rururuvo::MID_ChooseDialogueNo, 18, false, 0, -1, false},
        {Rururuvo::MID_ChooseDialogueLater, 5, false, 2, -1, false},
        {Rururuvo::MID_ReportNetworkStatus, -1, false, 2, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " ID " + std::to_string(c.dialogue));
        // Set again for each case, because an earlier one may have reset it to 0.
        GameSettings::currentStoryline = 2;
        bus->messages.clear();
        Torvane::Message message(Torvane::MC_APPLICATION, c.message);
        // A dialogue of -1 leaves the key out, as a network report carries no dialogue ID.
        if (c.dialogue >= 0)
            message.mProperties.setValueForKey("ID", Property(c.dialogue));
        EXPECT_EQ(screen->messageRx(message), c.handled);
        EXPECT_EQ(GameSettings::currentStoryline, c.storylineAfter);
        const Torvane::Message* event = bus->last(Rururuvo::MID_LogAnalyticsEvent);
        if (c.giftApp < 0) {
            EXPECT_EQ(event, nullptr);
        } else {
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->mProperties["GiftApp"].asInt(), c.giftApp);
        }
        const Torvane::Message* link = bus->last(Rururuvo::MID_OpenLink);
        EXPECT_EQ(link != nullptr, c.opensLink);
        if (link) {
            EXPECT_EQ(link->mProperties["URLName"].asInt(), 2);
        }
    }
}

TEST_F(HubTest, EntryShowsTheStorylineComingBackOrInFocus)
{
    // The last panel's ID is one above its storyline, and so are the others: storyline 2 is panel
    // 3, and storyline 3 is panel 4.
    const std::vector<Panel> panels = {{1, 0, "A", "", "", "", "", "", "", "", ""},
                                       {2, 1, "A", "", "", "", "", "", "", "", ""},
                                       {3, 2, "A", "", "", "", "", "", "", "", ""},
                                       {4, 3, "A", "", "", "", "", "", "", "", ""}};
    database(panels);
    const float middle = Torvane::ScreenCoord::sScreenSize.y * 0.5f;
    auto centreOf = [](Screen_Hub* screen, int id) {
        return screen->mWidgetMgr->getWidget(Screen_Hub::WN_MAIN_PICTURE + id)->getWorldPosition().y;
    };

    Screen_Hub* screen = hub();
    ASSERT_NE(screen, nullptr);
    frames(1);
    EXPECT_NEAR(screen->mWidgetMgr->getWidget(Screen_Hub::COLUMN_TOP)->getWorldPosition().y, 0.0f, 0.5f)
        << "the column starts at its top";
    // Twice the middle is the lower edge of the screen. Panel 4 must start below it, or seeing it
    // later would not show that the column moved.
    EXPECT_GT(centreOf(screen, 4), middle * 2.0f) << "the last panel is out of view";

    GameSettings::currentStoryline = 2;
    screen = revisit();
    frames(1);
    EXPECT_NEAR(centreOf(screen, 3), middle, 0.5f) << "back from storyline 2: its panel at once";
    // A negative dolly time means that no glide is running, so the column jumped. The focus case
    // below expects zero or more, which is a glide.
    EXPECT_LT(view(screen)->mDollyTime, 0.0f);

    GameSettings::currentStoryline = 0;
    PropertyList focus;
    // The storyline is given as text, the form in which an address would carry it.
    focus.setValueForKey("FocusOnStoryLine", Property("3"));
    screen = revisit(focus);
    EXPECT_GE(view(screen)->mDollyTime, 0.0f) << "glides there";
    frames(30);
    EXPECT_GT(centreOf(screen, 4), 0.0f);
    EXPECT_LT(centreOf(screen, 4), middle * 2.0f) << "the mystery panel is in view";

    // An address hands the hub only the key it takes.
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    // The plain loader is told to make a real hub for this id, since the link pushes the screen by
    // number and not through open().
    ScreensTest::screenMakers()[Rururuvo::ST_Hub] = [] { return new Screen_Hub(); };
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    Torvane::PushCommand::Reset();
    Torvane::DeepLink::Reset();
    // Names the one key an address may set. The address below also carries ReturningFromDovelDemo,
    // which must be named in the log and never reach the hub.
    Torvane::DeepLink::RegisterScreen(Rururuvo::ST_Hub, "ST_Hub", {"FocusOnStoryLine"});
    Torvane::PushCommand::ResumeNotifications();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Torvane::PushCommand::Parse("rururuvo://screen:ST_Hub?FocusOnStoryLine=3;ReturningFromDovelDemo=1"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("ReturningFromDovelDemo"), std::string::npos);
    frames(60);
    auto* linked = dynamic_cast<Screen_Hub*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->mHasFocusStoryline);
    EXPECT_EQ(linked->mFocusStoryline, 3);
    EXPECT_FALSE(linked->mReturningFromDovelDemo);
}

TEST_F(HubTest, MusicKeepsTheMenuTuneOrTakesTheHubsAndComesBackAfterTheDemo)
{
    database({});
    // A playing value of -1 means that nothing was started. Group 0 is kept if it plays, otherwise
    // the hub's group 1 takes over, or group 0 when the list has no group 1. With music off
    // nothing starts and the group stays -1.
    const struct {
        int playing;
        bool hubMusic;
        bool musicOn;
        int expected;
    } cases[] = {
        {0, true, true, 0}, {-1, true, true, 1}, {2, true, true, 1},
        {-1, false, true, 0}, {-1, true, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.playing) + (c.hubMusic ? " hub music" : "") + (c.musicOn ? " on" : " off"));
        // Builds a new sound manager for each case, so no music is left over from the one before.
        soundList(c.hubMusic);
        Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
        if (c.playing >= 0)
            sound->playMusicFromGroup(c.playing, true);
        GameSettings::musicOn = c.musicOn;
        revisit();
        EXPECT_EQ(sound->getCurrentMusicGroup(), c.expected);
    }

    // Back from the demo the sound manager is rebuilt and the stored switches apply.
    openPlayerDatabase(ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql") +
                       "INSERT INTO Settings (Name, Value) VALUES ('AudioOn', '0'), ('MusicOn', '1');");
    Torvane::SoundManager::teardown();
    // The opposite of the stored AudioOn of 0, so the false expected below can only come from
    // reading the settings again.
    GameSettings::soundOn = true;
    PropertyList back;
    back.setValueForKey("ReturningFromDovelDemo", Property(1));
    revisit(back);
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // The manager was torn down above, and a new one has no groups until a sound list is loaded.
    EXPECT_FALSE(sound->getMusicGroups().empty()) << "the sound list is read again";
    EXPECT_EQ(sound->getCurrentMusicGroup(), 0);
    EXPECT_FALSE(GameSettings::soundOn);
    EXPECT_EQ(sound->getSoundVolume(), 0.0f);
}

TEST_F(HubTest, SparklesFallFromTheTopAboutOneFrameInTen)
{
    database({});
    Screen_Hub* screen = hub();
    ASSERT_NE(screen, nullptr);
    const Vector2& size = Torvane::ScreenCoord::sScreenSize;
    auto live = [&]() {
        std::vector<const Torvane::Particle*> all;
        // The pool keeps unused slots, so only active particles count. The pointers lead into the
        // hub's own pool and are valid only as long as that hub.
        for (const Torvane::Particle& p : screen->mParticles->mParticles)
            if (p.mActive)
                all.push_back(&p);
        return all;
    };
    // 200 frames that hardly age them: about 20 spawns, none expires.
    for (int i = 0; i < 200; ++i)
        screen->update(0.0001f, true);
    // 200 updates of 0.0001 seconds make 0.02 seconds, far below the shortest life of 3 seconds.
    // One frame in ten gives about 20; the bounds of 10 and 32 leave room for chance.
    std::vector<const Torvane::Particle*> spawned = live();
    EXPECT_GE(spawned.size(), 10u);
    EXPECT_LE(spawned.size(), 32u);
    int specks = 0;
    for (const Torvane::Particle* p : spawned) {
        // Texture 1 is the small speck and 0 the large sparkle. Sizes scale with the screen width:
        // at 320, specks measure 2.4 to 3.2 and sparkles 16 to 32, so the two ranges do not
        // overlap.
        const bool speck = p->mTextureIndex == 1;
        specks += speck;
        const float s = p->mSize.x;
        if (speck) {
            EXPECT_GE(s, size.x * 0.0075f - 0.01f);
            EXPECT_LE(s, size.x * 0.01f + 0.01f);
        } else {
            EXPECT_EQ(p->mTextureIndex, 0);
            EXPECT_GE(s, size.x * 0.05f - 0.01f);
            EXPECT_LE(s, size.x * 0.1f + 0.01f);
        }
        EXPECT_GE(p->mInitialLifetime, 3.0f);
        EXPECT_LE(p->mInitialLifetime, 7.5f);
        EXPECT_NEAR(p->mFadeOutTime, 3.0f * p->mInitialLifetime, 1e-3f) << "fades over its whole life";
    }
    EXPECT_GT(specks, 0);
    EXPECT_LT(specks * 2, static_cast<int>(spawned.size())) << "most are large sparkles";

    // The pool holds fifty; later spawns add nothing.
    for (int i = 0; i < 2000; ++i)
        screen->update(0.0001f, true);
    // 2000 more updates add only 0.2 seconds, so nothing has expired, while about 200 spawns were
    // tried on a pool of 50. A full pool must drop new ones and not grow.
    EXPECT_EQ(live().size(), static_cast<size_t>(Screen_Hub::PARTICLE_COUNT));

    // On a tablet they live twice as long.
    Torvane::PlatformManager::getInstancePtr()->mDeviceFamily = Torvane::PlatformManager::FAMILY_TABLET;
    // The device family is set before the new hub opens. live() holds the screen variable by
    // reference, so from here on it reads the new hub's particles.
    screen = revisit();
    for (int i = 0; i < 200; ++i)
        screen->update(0.0001f, true);
    for (const Torvane::Particle* p : live()) {
        EXPECT_GE(p->mInitialLifetime, 6.0f);
        EXPECT_LE(p->mInitialLifetime, 15.0f);
    }
}

} // namespace
