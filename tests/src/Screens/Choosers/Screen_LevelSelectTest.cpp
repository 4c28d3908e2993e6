/*
 * Drives the level chooser through its states and checks what it leaves behind: widgets, game
 * settings, stored unlock flags, sounds, messages on the bus and screens pushed. The fixture
 * supplies files, tones, a fixed clock and a seeded random generator, so that results repeat. A
 * test first fills the database, then opens the chooser, presses widgets by id and steps frames,
 * and reads the outcome. Unlock flags live in the database and survive a revisit, which is how a
 * test sees the difference between a first and a later visit. Grid buttons have ids 10 to 29, so
 * row n of a pack, counted from 0, is button 10 + n.
 */
#include "support/ScreenContentFixture.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_LevelSelect.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_LevelSelect;
using Torvane::Property;
using Torvane::PropertyList;
using ScreensTest::pushedScreens;
using ScreensTest::screenMakers;

namespace {

// 2025-01-15 12:00 UTC: the fixed now of every test.
const long long kNow = 1736942400;

// Gift pages of two frames at 4 frames a second: each opens in half a second.
const char* const kGiftAtlas = R"(<ImageList imgSize="64 64" file="/Sprites/gift_atlas.png" textureBasePath="/Sprites/gift/">
  <Image name="g0.png" rect="0 0 32 40" offset="0 0"/>
  <Image name="g1.png" rect="32 0 32 40" offset="0 0"/>
</ImageList>)";
// The three calendar sprites share this one animation, so their gifts all take the same time to
// open.
const char* const kGiftSprite = R"(<?xml version="1.0"?>
<Sprite>
  <Animation name="Open" playbackMode="once" fps="4" loopCount="0" textureBasePath="/Sprites/gift/" atlas="/Sprites/gift_atlas.xml">
    <Frame name="g0.png"/><Frame name="g1.png"/>
  </Animation>
</Sprite>)";
// Has a second animation beside the opening one, since the chest shows "Open" on the visit that
// unlocks the bonus and "Opened" on later visits.
const char* const kChestSprite = R"(<?xml version="1.0"?>
<Sprite>
  <Animation name="Open" playbackMode="once" fps="4" loopCount="0" textureBasePath="/Sprites/gift/" atlas="/Sprites/gift_atlas.xml">
    <Frame name="g0.png"/><Frame name="g1.png"/>
  </Animation>
  <Animation name="Opened" playbackMode="once" fps="4" loopCount="0" textureBasePath="/Sprites/gift/" atlas="/Sprites/gift_atlas.xml">
    <Frame name="g1.png"/>
  </Animation>
</Sprite>)";

// One LevelInfo row of the fixture pack.
struct Row {
    int id;
    // May lie outside 0 to 3 on purpose; the chooser is expected to clamp it.
    int stars;
    int unlocked;
    // 2 marks a calendar level, whose dates decide when it opens; 0 is an ordinary level.
    int type = 0;
    // A null date is stored as SQL NULL, which leaves that end of the window open.
    const char* start = nullptr;
    const char* end = nullptr;
    // The ID of a CollectibleInfo row, or -1 for none; database() inserts only ID 2.
    int collectible = -1;
    // When 1, the row's stars still enter the sum, but the row adds nothing to the maximum.
    int ignore = 0;
    int bonus = 0;
};

// Holds the set-up that the chooser needs and the small helpers that the tests are written in. The
// static parts of the game, such as settings, clock, screens and sound manager, are reset on both
// sides of a test so that none sees another's state.
class LevelSelectTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        // Must come first, because the lines below add to the file set that the base provides.
        ScreenContentTest::SetUp();
        GameSettings::resetState();
        // A fixed seed makes whatever the chooser draws at random the same in each run.
        Torvane::Random::seed(11);
        Torvane::Clock::set(kNow);
        // These layouts and curves are the real ones from the content folder, copied under the
        // same names, so the widget ids in the tests are those of the game's own layouts.
        for (const char* name : {"/Data/SN_LevelSelect-Lite.xml", "/Data/SN_LevelSelect_Lost.xml",
                                 "/Data/SN_LevelSelect_Mystery.xml", "/Data/SN_LevelSelect_Tolvek.xml",
                                 "/Curves/one_to_one_bounce_fade.xml", "/Curves/zero_to_one_with_bounce.xml"})
            files->add(name, ScreensTest::readFile(std::string(CONTENT_DIR) + name));
        files->add("/Sprites/gift_atlas.xml", kGiftAtlas);
        for (const char* name : {"/Sprites/calendar_01.sprite", "/Sprites/calendar_02.sprite",
                                 "/Sprites/calendar_03.sprite"})
            files->add(name, kGiftSprite);
        files->add("/Sprites/ChestLid.sprite", kChestSprite);
        files->add("/Sprites/ChestBody.sprite", kChestSprite);

        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 0.05f);
        std::string list = "<SoundList>";
        // Group 210 holds the three gift notes and needs three files, so that a test can tell
        // which note was played; the others have one file each.
        for (int group : {10, 11, 210, 211, 400}) {
            list += "<Group id=\"" + std::to_string(group) + "\">";
            for (int index = 0; index < (group == 210 ? 3 : 1); ++index) {
                files->add(sfx(group, index), std::string(tone.begin(), tone.end()));
                list += "<Sound filename=\"" + sfx(group, index) + "\"/>";
            }
            list += "</Group>";
        }
        files->add("/Audio/sounds.xml", list + "</SoundList>");
        // The old manager is dropped before the output is changed, and init comes last, when the
        // list and the tones it names are already in place.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
        // A date pattern, so that the text shown to the player can be compared exactly with the
        // level's start date.
        Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["DO_NOT_OPEN"] = "Opens %d/%m/%Y";
    }

    void TearDown() override
    {
        // Screens go before the settings, clock and sound manager that they may still use; the
        // base, which owns the files, is torn down last.
        Torvane::ScreenManager::reset();
        GameSettings::resetState();
        Torvane::Clock::reset();
        Torvane::SoundManager::teardown();
        ScreenContentTest::TearDown();
    }

    static std::string sfx(int group, int index = 0)
    {
        return "/Sfx/g" + std::to_string(group) + "_" + std::to_string(index) + ".wav";
    }
    // Takes a read of the tone's file as proof of playing. Each group and index has a file of its
    // own, so notes of one group can be told apart. Reads add up over the whole test and are not
    // reset by a revisit.
    bool played(int group, int index = 0) const { return files->readsOf(sfx(group, index)) > 0; }

    // The real schema, the packs of the tests and the rows of pack "LP_ONE"
    // (or of the pack named), with level files "/Levels/l<id>".
    void database(const std::vector<Row>& rows, const std::string& pack = "LP_ONE", const std::string& extra = "")
    {
        // Uses the schema file itself, so a renamed or removed column fails here and not only in
        // the game.
        std::string sql = ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql");
        // The IDs matter, since tests put them into currentLevelPackIndex: 2 for LP_ONE, 7 for
        // LP_LOST, 8 for LP_DRASKEL. The packs differ in what the chooser branches on: LP_LOCKED
        // is not unlocked, LP_MYSTERY and LP_LOST belong to storylines 3 and 2, and LP_GREY has
        // GrayType 1.
        sql += "INSERT INTO LevelPackInfo (ID, PackName, Unlocked, Storyline, TileTexture, GrayType) VALUES "
               "(2, 'LP_ONE', 1, 0, 'pack_tile_one', 0), (3, 'LP_TWO', 1, 0, '', 0), (4, 'LP_LOCKED', 0, 0, '', 0), "
               "(5, 'LP_MYSTERY', 1, 3, '', 0), (6, 'LP_GREY', 1, 0, '', 1), (7, 'LP_LOST', 1, 2, '', 0), "
               "(8, 'LP_DRASKEL', 1, 0, '', 0), (-1, 'LP_SECRET', 1, 0, '', 0);"
               "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked) VALUES "
               "(900, 'LN_MAKE_A_WISH', '/Levels/make_a_wish', 'LP_SECRET', 1);"
               "INSERT INTO CollectibleInfo (ID, Basename) VALUES (2, 'collectible_02');";
        for (const Row& row : rows) {
            // NULL has to go in without quotes, as 'NULL' would be stored as text.
            auto date = [](const char* text) { return text ? "'" + std::string(text) + "'" : std::string("NULL"); };
            sql += "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, Unlocked, Type, StartDate, EndDate, "
                   "CollectibleFound, IgnoreInStarCount, IsBonus) VALUES (" +
                   std::to_string(row.id) + ", 'LN_" + std::to_string(row.id) + "', '/Levels/l" +
                   std::to_string(row.id) + "', '" + pack + "', " + std::to_string(row.stars) + ", " +
                   std::to_string(row.unlocked) + ", " + std::to_string(row.type) + ", " + date(row.start) + ", " +
                   date(row.end) + ", " + std::to_string(row.collectible) + ", " + std::to_string(row.ignore) +
                   ", " + std::to_string(row.bonus) + ");";
        }
        // The extra statements run after the inserts, so they can change the rows just written.
        openPlayerDatabase(sql + extra);
    }

    // The chooser over a plain main menu, entered and updated once.
    Screen_LevelSelect* chooser(const std::string& pack, int storyline = 0, const PropertyList& keys = PropertyList())
    {
        // Both settings are written before the screen is made, because it already reads the
        // current pack while being made.
        GameSettings::currentLevelPackName = pack;
        GameSettings::currentStoryline = storyline;
        return open<Screen_LevelSelect>(Rururuvo::ST_LevelSelect, keys);
    }

    // Reads the stored flag, not what the screen shows; the two differ for an expired level. Gives
    // -1 when there is no such row, so that a missing row cannot pass for a locked one.
    static int unlockedFlag(int id)
    {
        Torvane::DatabaseIterator row("Unlocked", "LevelInfo", "ID=?", "", Torvane::DatabaseValues{id});
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    static std::string textureOf(Screen_LevelSelect* screen, int id)
    {
        auto* button = dynamic_cast<Torvane::Widget_PushButton*>(screen->mWidgetMgr->getWidget(id));
        // A missing widget, one that is no push button and one without a texture all give an empty
        // name, so a comparison with a path fails instead of crashing.
        return button && button->mNormalTexture ? button->mNormalTexture->getFileName() : "";
    }

    static void sql(const std::string& statement)
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on, already marked
        // as failed.
        ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(Torvane::DatabaseManager::firstEntryInMap(), statement));
    }

    // A fresh stack and loader, as a later visit finds them.
    Screen_LevelSelect* revisit(const std::string& pack, int storyline = 0)
    {
        // The stack is emptied and the loader installed again, but the database and the read
        // counts stay, so the new chooser meets whatever the last one stored.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        return chooser(pack, storyline);
    }

    static void press(Screen_LevelSelect* screen, int id)
    {
        // Hands the event straight to the screen, with no touch and no hit test, so a widget's
        // position, size and visibility play no part in whether it can be pressed.
        screen->handleEvent(id, Torvane::Widget::WidgetActionRet(), screen->mWidgetMgr->getWidget(id));
    }

    static ScreensTest::PlainScreen* screenOnTop(unsigned int id)
    {
        // Looks the screen up by id, not by its place in the stack. Null means that it is absent
        // or was made as a real screen, which is not a PlainScreen.
        return dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::getScreenWithName(id));
    }
};

TEST_F(LevelSelectTest, EntryReturnsMysteryVariantsAndLeavesLockedPacks)
{
    // No level rows are needed; the packs that database() inserts decide the outcome.
    database({});
    const struct {
        const char* pack;
        bool mystery;
        int storylineBefore;
        const char* packAfter;
        int storylineAfter;
    } cases[] = {
        {"LP_ONE_MYSTERY", true, 1, "LP_ONE", 0},
        {"LP_MYSTERY", false, 0, "LP_MYSTERY", 3},
        {"LP_TWO", true, 2, "LP_TWO", 0},
    };
    for (const auto& c : cases) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        GameSettings::currentLevelIsMyst = c.mystery;
        Screen_LevelSelect* screen = chooser(c.pack, c.storylineBefore);
        ASSERT_NE(screen, nullptr) << c.pack;
        EXPECT_EQ(GameSettings::currentLevelPackName, c.packAfter);
        EXPECT_EQ(GameSettings::currentStoryline, c.storylineAfter) << c.pack;
        // Storyline 3 has no character, while 0 does.
        EXPECT_EQ(screen->mCharacter != nullptr, c.storylineAfter <= 1) << c.pack;
    }

    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    GameSettings::currentLevelIsMyst = false;
    // 4 is the ID of LP_LOCKED, so that the check for -1 below sees a real change.
    GameSettings::currentLevelPackIndex = 4;
    chooser("LP_LOCKED");
    // The chooser leaves by itself, so its pointer is not kept; the frames let the change of
    // screens go through.
    frames(2);
    const std::vector<unsigned int> stack = ScreensTest::stackIds();
    EXPECT_EQ(stack.back(), Rururuvo::ST_WorldSelect);
    // The chooser must be gone from the stack, not just covered, or going back would return to the
    // locked pack.
    EXPECT_EQ(std::count(stack.begin(), stack.end(), Rururuvo::ST_LevelSelect), 0);
    EXPECT_EQ(GameSettings::currentLevelPackName, "");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
}

TEST_F(LevelSelectTest, PackNameKeyIsTakenOnlyForAKnownPackAndTheLookFollowsThePackBefore)
{
    database({});
    GameSettings::currentLevelPackIndex = 2;
    // LP_GREY is current while the screen is made and the key then switches to LP_TWO, which
    // separates what is decided before the key is read from what is decided after.
    chooser("LP_GREY", 0, [] {
        PropertyList keys;
        keys.setValueForKey("PackName", Property("LP_TWO"));
        return keys;
    }());
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_TWO");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 3);
    EXPECT_TRUE(GameSettings::greyscaleMode) << "the grey pack was current when the screen was made";
    // The grey look is set on the texture settings that the manager keeps for this path, so it can
    // be read without loading the picture.
    const Torvane::TextureSettings dirt = Torvane::TextureManager::getManager()->getTextureSettings("/Textures/dirt.jpg");
    EXPECT_TRUE(dirt.weightedGreyscale);
    EXPECT_FLOAT_EQ(dirt.greyscaleWeights[1], 0.59f);
    EXPECT_FLOAT_EQ(dirt.greyscaleScale, 1.0f);

    // The first name has a quote and an OR in it: joined into the SQL text it would match rows,
    // but as a bound value it matches none. After a refusal, both the pack and its index must
    // stand as they were.
    for (const char* refused : {"x' OR '1'='1", "LP_NONE", ""}) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        GameSettings::currentLevelPackIndex = 2;
        PropertyList keys;
        keys.setValueForKey("PackName", Property(refused));
        chooser("LP_ONE", 0, keys);
        EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE") << refused;
        EXPECT_EQ(GameSettings::currentLevelPackIndex, 2) << refused;
    }
}

TEST_F(LevelSelectTest, GridDressesEachRowAndCountsStars)
{
    database({{1, 0, 1}, {2, 3, 1}, {3, 5, 1}, {4, 2, 1, 0, nullptr, nullptr, 2}, {5, 1, 0, 0, nullptr, nullptr, -1, 1}});
    // The same rows are shown in two storylines, because only the maximum depends on it.
    for (int storyline : {0, 3}) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        GameSettings::currentLevelPackIndex = 2;
        Screen_LevelSelect* screen = chooser("LP_ONE", storyline);
        ASSERT_NE(screen, nullptr);
        // Button 29 has no row here, so it still wears the template's texture, which is also the
        // locked look.
        const std::string locked = textureOf(screen, 10 + 19);
        EXPECT_EQ(textureOf(screen, 10), "/Textures/level_icon_0.png");
        EXPECT_EQ(textureOf(screen, 11), "/Textures/level_icon_3.png");
        EXPECT_EQ(textureOf(screen, 12), "/Textures/level_icon_3.png") << "a row shows its stars as the sum counts them";
        EXPECT_EQ(textureOf(screen, 14), locked) << "a locked row keeps the template";
        EXPECT_EQ(screen->_button(11)->mText, "2");
        EXPECT_EQ(screen->_button(14)->mText, "");
        // Five rows fill buttons 10 to 14; 15 to 29 are hidden.
        for (int id = 10; id < 30; ++id)
            EXPECT_EQ(screen->mWidgetMgr->getWidget(id)->mVisible, id < 15) << id;
        // Only row 3 has a collectible, so 504 and 603 exist and 501 does not.
        EXPECT_NE(screen->mWidgetMgr->getWidget(501 + 3), nullptr);
        EXPECT_NE(screen->mWidgetMgr->getWidget(600 + 3), nullptr);
        EXPECT_EQ(screen->mWidgetMgr->getWidget(501 + 0), nullptr);
        EXPECT_EQ(screen->mStarburstIds, (std::vector<int>{603}));
        auto* stars = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(2));
        // Row 3's five stars count three.
        EXPECT_EQ(stars->mText, storyline == 3 ? "9/4" : "9/12") << "the sum counts every row, the maximum not";
        EXPECT_EQ(screen->mLevelFiles,
                  (std::vector<std::string>{"/Levels/l1", "/Levels/l2", "/Levels/l3", "/Levels/l4", "/Levels/l5"}));
        EXPECT_EQ(GameSettings::mLevelList, screen->mLevelFiles);
        // The lock states run parallel to the level files, with one entry for each row.
        EXPECT_EQ(screen->mLevelUnlocked, (std::vector<bool>{true, true, true, true, false}));
    }
}

// A stored flag is open when it is not 0 and stars are held to 0..3, both at
// full width: 2^32 is not 0, and not 0 stars either.
TEST_F(LevelSelectTest, ValuesPastThirtyTwoBitsShowAsTheGameCountsThem)
{
    struct Case {
        const char* unlocked;
        const char* stars;
        bool open;
        const char* icon;
    };
    // Cut to 32 bits, 4294967296 would read as 0 and lock the level, 4294967298 would show 2 stars
    // instead of 3, 2147483648 would turn negative and show none, and -4294967295 would show 1
    // star instead of 0.
    const Case cases[] = {
        {"4294967296", "0", true, "/Textures/level_icon_0.png"},
        {"-4294967296", "4294967298", true, "/Textures/level_icon_3.png"},
        {"2147483648", "2147483648", true, "/Textures/level_icon_3.png"},
        {"1", "-4294967295", true, "/Textures/level_icon_0.png"},
        {"1", "4294967297", true, "/Textures/level_icon_3.png"},
        {"0", "4294967296", false, nullptr},
    };
    std::vector<Row> rows;
    std::string stored;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        // Row holds plain ints, too narrow for these values, so the rows go in as zeros and the
        // UPDATE statements write the real ones as text.
        rows.push_back({i + 1, 0, 0});
        stored += std::string("UPDATE LevelInfo SET Unlocked = ") + cases[i].unlocked + ", Stars = " +
                  cases[i].stars + " WHERE ID = " + std::to_string(i + 1) + ";";
    }
    database(rows, "LP_ONE", stored);
    Screen_LevelSelect* screen = chooser("LP_ONE");
    ASSERT_NE(screen, nullptr);
    const std::string locked = textureOf(screen, 10 + 19);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "Unlocked " << c.unlocked << ", Stars " << c.stars);
        EXPECT_EQ(screen->mLevelUnlocked[static_cast<size_t>(i)], c.open);
        // The icon is null for the closed case, so it is used only when the level is open.
        EXPECT_EQ(textureOf(screen, 10 + i), c.open ? c.icon : locked);
        EXPECT_EQ(screen->_button(10 + i)->mText, c.open ? std::to_string(i + 1) : "");
    }
}

TEST_F(LevelSelectTest, RowsPastTheTwentiethAreDroppedAndAnEmptyPackHidesEveryButton)
{
    // One more row than there are buttons: 10 to 29 are 20 ids.
    std::vector<Row> rows;
    for (int id = 1; id <= 21; ++id)
        rows.push_back({id, 0, 1});
    database(rows);
    GameSettings::currentLevelPackIndex = 2;
    Screen_LevelSelect* screen = chooser("LP_ONE");
    EXPECT_EQ(screen->mLevelNames.size(), 20u);
    EXPECT_EQ(GameSettings::mLevelList.size(), 20u);
    // The last file kept is l20, so it is the row at the end that is dropped.
    EXPECT_EQ(GameSettings::mLevelList.back(), "/Levels/l20");
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(29)->mVisible);

    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    screen = chooser("LP_TWO");
    for (int id = 10; id < 30; ++id)
        EXPECT_FALSE(screen->mWidgetMgr->getWidget(id)->mVisible) << id;
    // The count covers both visits. The full pack with no stars asked nothing, so the one request
    // comes from the empty pack.
    EXPECT_EQ(bus->count(Rururuvo::MID_RequestTwitterAvailable), 1) << "an empty pack counts complete";
}

TEST_F(LevelSelectTest, LostBonusOpensTheChestOnlyWhenEveryNormalLevelHasThreeStars)
{
    // Three ordinary levels with 3, 3 and 2 stars, and a locked bonus level in fourth place, which
    // makes its button 13.
    database({{1, 3, 1}, {2, 3, 1}, {3, 2, 1}, {4, 0, 0, 0, nullptr, nullptr, -1, 0, 1}}, "LP_LOST");
    GameSettings::currentLevelPackIndex = 7;
    Screen_LevelSelect* screen = chooser("LP_LOST", 2);
    ASSERT_NE(screen->mChestLid, nullptr);
    EXPECT_EQ(screen->mBonusWidgetId, 13);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(13)->mVisible);
    EXPECT_EQ(unlockedFlag(4), 0) << "one star short";
    EXPECT_FALSE(played(400));
    // The lid may rest on the "Open" animation as long as it is not playing, so the two conditions
    // are checked together.
    EXPECT_EQ(screen->mChestLid->getCurrentAnimation()->getName() == "Open" &&
                  screen->mChestLid->getCurrentAnimation()->isPlaying(),
              false);

    // Level 3 gets its missing star between two visits, so the next entry is the first to find all
    // three complete.
    sql("UPDATE LevelInfo SET Stars=3 WHERE ID=3");
    screen = revisit("LP_LOST", 2);
    EXPECT_EQ(unlockedFlag(4), 1);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(13)->mVisible) << "it rises out of the chest later";
    EXPECT_EQ(screen->mChestLid->getCurrentAnimation()->getName(), "Open");
    int burst = 0;
    for (const Torvane::Particle& particle : screen->mParticles->mParticles)
        burst += particle.mActive && particle.mPos.y < 470.0f;
    EXPECT_EQ(burst, 20) << "rising bubbles start below the screen";
    EXPECT_TRUE(played(400));

    // Opened before: the button waits at the top of its rise.
    screen = revisit("LP_LOST", 2);
    EXPECT_EQ(screen->mChestLid->getCurrentAnimation()->getName(), "Opened");
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(13)->mVisible);
}

TEST_F(LevelSelectTest, CalendarLevelsFollowTheirWindow)
{
    // Seen from 15 January 2025, row 2 is still to come, row 3 is in its window, and rows 4 and 5
    // ended on 1 January; of those two, only row 4 was opened before.
    database({{1, 0, 1},
              {2, 0, 0, 2, "2025-02-01 00:00:00", "2025-03-01 00:00:00"},
              {3, 0, 0, 2, "2025-01-01 00:00:00", "2025-02-01 00:00:00"},
              {4, 2, 1, 2, "2024-12-01 00:00:00", "2025-01-01 00:00:00"},
              {5, 0, 0, 2, "2024-12-01 00:00:00", "2025-01-01 00:00:00"}},
             "LP_DRASKEL");
    GameSettings::currentLevelPackIndex = 8;
    Screen_LevelSelect* screen = chooser("LP_DRASKEL");
    // The gifts belong to rows 3 and 5, the two that this entry opens.
    EXPECT_EQ(screen->mGiftSprites.size(), 2u);
    EXPECT_FALSE(played(211)) << "no gift sound in this pack";

    sql("UPDATE LevelInfo SET PackName='LP_ONE' WHERE PackName='LP_DRASKEL'");
    // The first visit stored both flags as 1; they go back to 0 so that the second pack starts
    // from the same state.
    sql("UPDATE LevelInfo SET Unlocked=0 WHERE ID IN (3, 5)");
    screen = revisit("LP_ONE");
    // Row 4 shows locked although its flag is 1, because its window is over; row 5 is just as late
    // but was opened by this very entry.
    EXPECT_EQ(screen->mLevelUnlocked, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(unlockedFlag(2), 0) << "before its start";
    EXPECT_EQ(unlockedFlag(3), 1) << "in its window";
    EXPECT_EQ(unlockedFlag(4), 1) << "an expired level keeps its flag";
    EXPECT_EQ(unlockedFlag(5), 1) << "opened late, it still gets its gift once";
    // The page follows the button's place modulo 3: place 1 gives page 02 and place 3 gives page
    // 01.
    EXPECT_EQ(textureOf(screen, 11), "/Textures/calendar_02_0.png");
    EXPECT_EQ(textureOf(screen, 13), "/Textures/calendar_01_0.png");
    ASSERT_EQ(screen->mGiftSprites.size(), 2u);
    // The gifts stand in row order, so the first covers row 3, which is button 12.
    EXPECT_EQ(screen->mGiftButtons[screen->mGiftSprites[0]], screen->mWidgetMgr->getWidget(12));
    EXPECT_EQ(screen->_button(12)->mBaseSize.x, 0.0f) << "collapsed under its gift";
    EXPECT_EQ(screen->_button(12)->mText, "3");
    EXPECT_TRUE(played(211));

    screen = revisit("LP_ONE");
    // Row 5 now has its flag set and its window over, the same state as row 4, so it changes from
    // open to locked.
    EXPECT_EQ(screen->mLevelUnlocked, (std::vector<bool>{true, false, true, false, false}))
        << "the late level shows locked on the next visit";
    EXPECT_TRUE(screen->mGiftSprites.empty());
}

TEST_F(LevelSelectTest, LockedPressesWobbleOnceAndACalendarPressShowsItsCheckedDate)
{
    database({{1, 0, 1}, {2, 0, 0}, {3, 0, 0, 2, "2025-02-01 00:00:00", "2025-03-01 00:00:00"}});
    GameSettings::currentLevelPackIndex = 2;
    Screen_LevelSelect* screen = chooser("LP_ONE");
    // A plain screen keeps the properties it was pushed with, so the text of the alert can be read
    // from it.
    screenMakers()[Rururuvo::ST_FullScreenAlert] = [] { return new ScreensTest::PlainScreen(22); };

    press(screen, 11);
    EXPECT_FLOAT_EQ(screen->mLockedPressTime, 0.5f);
    EXPECT_EQ(screen->mLockedPressWidgetId, 11);
    EXPECT_TRUE(played(10));
    // Six frames of 0.05 s take 0.3 s off the wobble's 0.5 s, which leaves the 0.2 s checked
    // below.
    frames(6, 0.05f);
    press(screen, 12);
    EXPECT_NEAR(screen->mLockedPressTime, 0.2f, 1e-4f) << "a press during the wobble adds nothing";
    // The wobble stays with the first button, yet the second press still raises its alert: the
    // wobble does not block the date.
    EXPECT_EQ(screen->mLockedPressWidgetId, 11);
    frames(1);
    ScreensTest::PlainScreen* alert = screenOnTop(Rururuvo::ST_FullScreenAlert);
    ASSERT_NE(alert, nullptr) << "only the calendar level shows a date";
    EXPECT_EQ(alert->properties["Text"].asString(), "Opens 01/02/2025");
    // Exactly one alert after two presses, so the ordinary locked level raised none.
    EXPECT_EQ(std::count(pushedScreens().begin(), pushedScreens().end(), 22u), 1);

    // %s is no date field. The text must come out as it stands, not be filled in from the date.
    Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["DO_NOT_OPEN"] = "Opens %s";
    // The first alert is taken off the stack, so that the lookup below can only find a new one.
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    press(screen, 12);
    frames(1);
    alert = screenOnTop(Rururuvo::ST_FullScreenAlert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->properties["Text"].asString(), "Opens %s") << "an unchecked field shows no date";
}

TEST_F(LevelSelectTest, AnUnlockedTapStartsTheLevelNextUpdateAndFadesTheMusic)
{
    database({{1, 0, 1}, {2, 0, 1}});
    GameSettings::currentLevelPackIndex = 2;
    GameSettings::musicOn = true;
    Screen_LevelSelect* screen = chooser("LP_ONE", 0);
    press(screen, 11);
    // Index 1 is the second level, button 11 less the first button's 10.
    EXPECT_EQ(GameSettings::currentLevelIndex, 1);
    EXPECT_TRUE(screen->mPlaySelectedLevel);
    EXPECT_EQ(pushedScreens().back(), Rururuvo::ST_LevelSelect) << "nothing starts before the next update";
    // The fade takes 0.25 s, so 0.1 s removes 0.4 of the volume and leaves 0.6; the next 0.1 s
    // leaves 0.2.
    frames(1, 0.1f);
    EXPECT_FALSE(screen->mPlaySelectedLevel);
    EXPECT_EQ(GameSettings::currentLevelName, "LN_2");
    EXPECT_EQ(GameSettings::currentStoryline, 0);
    EXPECT_NEAR(Torvane::SoundManager::getInstancePtr()->getMusicVolume(), 0.6f, 0.01f) << "0.25 s fade, 0.1 s in";
    frames(1, 0.1f);
    EXPECT_NEAR(Torvane::SoundManager::getInstancePtr()->getMusicVolume(), 0.2f, 0.01f);
    frames(20, 0.1f);
    ScreensTest::PlainScreen* level = screenOnTop(Rururuvo::ST_WaterTest);
    ASSERT_NE(level, nullptr);
    // The row stores the path without an extension, and the chooser adds ".png".
    EXPECT_EQ(level->properties["Level"].asString(), "/Levels/l2.png");
}

TEST_F(LevelSelectTest, ThirdTapInARowOnTheSecretButtonPlaysTheWishLevel)
{
    database({{1, 0, 1}});
    GameSettings::currentLevelPackIndex = 2;
    Screen_LevelSelect* screen = chooser("LP_ONE");
    // The counter goes 1, back to 0 at 700, then 1 and 2, so four presses fall one short of three
    // in a row.
    for (int id : {101, 700, 101, 101})
        press(screen, id);
    frames(20, 0.1f);
    EXPECT_EQ(screenOnTop(Rururuvo::ST_WaterTest), nullptr) << "another tap in between starts the count again";
    // Two simulated seconds have passed since the last tap and this one still counts as the third:
    // only another button restarts the count, not time.
    press(screen, 101);
    frames(20, 0.1f);
    // The level comes from the LP_SECRET row that database() inserts into each test's data, not
    // from the pack on show.
    ScreensTest::PlainScreen* level = screenOnTop(Rururuvo::ST_WaterTest);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->properties["Level"].asString(), "/Levels/make_a_wish.png");
}

TEST_F(LevelSelectTest, GiftsOpenInTurnAndStrayEndEventsChangeNothing)
{
    // Gifts over buttons 11, 13 and 14: notes 1, 0 and 1 of a group of three.
    database({{1, 0, 1},
              {2, 0, 0, 2, "2025-01-01 00:00:00", nullptr},
              {3, 0, 1},
              {4, 0, 0, 2, "2025-01-01 00:00:00", nullptr},
              {5, 0, 0, 2, "2025-01-01 00:00:00", nullptr}});
    GameSettings::currentLevelPackIndex = 2;
    Screen_LevelSelect* screen = chooser("LP_ONE");
    ASSERT_EQ(screen->mGiftSprites.size(), 3u);

    // An end event for a gift that has not been opened: the sequence must not take it for progress
    // and start.
    Torvane::Sprite::AnimationEventCallbackParameters stray{screen->mGiftSprites[0], Torvane::SharedPtr<Torvane::SpriteAnimation>(),
                                                            Torvane::SpriteAnimation::EVENT_ENDED, -1};
    screen->_spriteAnimationEventCallback(&stray);
    EXPECT_EQ(screen->mUnlockIndex, -1);
    EXPECT_EQ(screen->mGiftOpening, (std::vector<bool>{false, false, false}));

    // Phase 4 starts the 0.25 s wait. Two frames of 0.1 s fall short of it and the third passes
    // it.
    screen->notifyTransitionPhaseChange(4);
    frames(2, 0.1f);
    EXPECT_EQ(screen->mUnlockIndex, -1) << "0.25 s after the transition";
    frames(1, 0.1f);
    EXPECT_EQ(screen->mUnlockIndex, 0);
    // The first gift lies on button 11, place 1, and 1 % 3 picks note 1.
    EXPECT_TRUE(played(210, 1));
    EXPECT_FALSE(played(210, 0));
    // The opening lasts 0.5 s, so 0.6 s takes the sequence to the second gift. That one is on
    // button 13, place 3, and plays note 0.
    frames(6, 0.1f);
    EXPECT_EQ(screen->mUnlockIndex, 1) << "the second opens when the first has finished";
    EXPECT_TRUE(screen->mGiftOpening[0]);
    EXPECT_TRUE(played(210, 0));
    frames(12, 0.1f);
    // One past the last gift, which marks the end of the sequence.
    EXPECT_EQ(screen->mUnlockIndex, 3);
    // Places 1, 3 and 4 give notes 1, 0 and 1, so note 2 has no gift to play it.
    EXPECT_FALSE(played(210, 2));
    frames(12, 0.1f);
    EXPECT_TRUE(screen->mGiftSprites.empty()) << "all gone once the last has had its second";

    // An event with no sprite, after all gifts are gone, must not push the index past 3.
    Torvane::Sprite::AnimationEventCallbackParameters late{nullptr, Torvane::SharedPtr<Torvane::SpriteAnimation>(), Torvane::SpriteAnimation::EVENT_ENDED,
                                                           -1};
    screen->_spriteAnimationEventCallback(&late);
    EXPECT_EQ(screen->mUnlockIndex, 3);
}

TEST_F(LevelSelectTest, TweetWaitsForTheNetworkAndFadesTheShareButtonsAroundTheSheet)
{
    database({{1, 3, 1}, {2, 3, 1}});
    bool connected = true;
    // Answers the network question within the broadcast. The flag is captured by reference, so
    // setting it to false further down changes the later answers.
    bus->answers[Rururuvo::MID_CheckNetwork] = [&connected](const Torvane::Message&) {
        Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportNetworkStatus);
        reply.mProperties.setValueForKey("IsConnected", Property(connected ? 1 : 0));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
    };
    GameSettings::currentLevelPackIndex = 2;
    Screen_LevelSelect* screen = chooser("LP_ONE");
    // Both levels have three stars, so the pack is complete and the chooser asks which share
    // services there are.
    EXPECT_EQ(bus->count(Rururuvo::MID_RequestTwitterAvailable), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_RequestFacebookAvailable), 1);

    // Drops the messages of the entry, so that the counts below belong to the press alone.
    bus->messages.clear();
    press(screen, 200);
    EXPECT_EQ(bus->count(Rururuvo::MID_LogAnalyticsEvent), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_HideAds), 1);
    // After 1.0 s the buttons are still fading; by 1.2 s they are gone and the sheet, which
    // captures the screen, has been asked for.
    frames(10, 0.1f);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowTweetSheet), 0) << "the buttons fade out first";
    frames(2, 0.1f);
    const Torvane::Message* sheet = bus->last(Rururuvo::MID_ShowTweetSheet);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->mProperties["capture_screen"].asInt(), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 0);
    // The buttons need about as long to come back, and only then do the ads return and the share
    // end.
    frames(11, 0.1f);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 1);
    EXPECT_FALSE(screen->mShareActive);

    connected = false;
    screenMakers()[Rururuvo::ST_Dialogue] = [] { return new ScreensTest::PlainScreen(12); };
    press(screen, 200);
    frames(1);
    ScreensTest::PlainScreen* dialogue = screenOnTop(Rururuvo::ST_Dialogue);
    ASSERT_NE(dialogue, nullptr);
    // Without a network the press leads to a dialogue and the error sound, and no share is begun
    // that would have to be ended.
    EXPECT_EQ(dialogue->properties["ID"].asInt(), 6);
    EXPECT_TRUE(played(11));
    EXPECT_FALSE(screen->mShareActive);
}

TEST_F(LevelSelectTest, EmptyPackListsTheFolderAndOpensSubFoldersOneLevelDeeper)
{
    database({});
    Screen_LevelSelect* screen = chooser("");
    const Torvane::Message* request = bus->last(Rururuvo::MID_ListDropboxFiles);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->mProperties["dir"].asString(), "/Content/Levels");
    EXPECT_EQ(request->mProperties["extension"].asString(), "png");

    Torvane::Message answer(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDropboxFiles);
    answer.mProperties.setValueForKey("count", Property(6));
    // One entry of each kind: the folder's own name, a sub-folder, a level, and three that are no
    // usable names. Only "sub" and "x.png" get through, with the part before the slash removed.
    const char* entries[] = {"a/Levels", "a/sub", "a/x.png", "..", "a\\b.png", ""};
    for (int i = 0; i < 6; ++i)
        answer.mProperties.setValueForKey(std::to_string(i), Property(entries[i]));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(answer);
    EXPECT_EQ(screen->mSubFolders, (std::vector<std::string>{"sub"}));
    EXPECT_EQ(GameSettings::mLevelList, (std::vector<std::string>{"/Levels/x.png"}));
    // Folders come first and levels follow, from id 703 on, so two entries leave 705 without a
    // widget.
    EXPECT_EQ(screen->_button(703)->mText, "sub");
    EXPECT_EQ(screen->_button(704)->mText, "x");
    EXPECT_EQ(screen->mWidgetMgr->getWidget(705), nullptr);
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(699)->mVisible);

    // Replaced only now, after the real chooser has been made, so that the next push of the same
    // id gives a plain screen whose properties can be read.
    screenMakers()[Rururuvo::ST_LevelSelect] = [] { return new ScreensTest::PlainScreen(2); };
    for (bool toggleOn : {false, true}) {
        auto* toggle = dynamic_cast<Torvane::Widget_Toggle*>(screen->mWidgetMgr->getWidget(99));
        ASSERT_NE(toggle, nullptr);
        toggle->mOn = toggleOn;
        // With no folder entered so far, the one pressed becomes Folder0 and the size 1.
        screen->mFolders.clear();
        press(screen, 703);
        frames(1);
        ScreensTest::PlainScreen* deeper = screenOnTop(Rururuvo::ST_LevelSelect);
        ASSERT_NE(deeper, nullptr);
        EXPECT_EQ(deeper->properties["Folder0"].asString(), "sub");
        EXPECT_EQ(deeper->properties["FolderSize"].asInt(), 1);
        // The key is present when the toggle is off and absent when it is on.
        EXPECT_EQ(deeper->properties.keyExists("EditMode"), !toggleOn);
        EXPECT_EQ(GameSettings::currentLevelIndex, -1);
        if (toggleOn)
            break;
        // The pushed stand-in replaced the chooser: open a new one on the same answer.
        screenMakers().erase(Rururuvo::ST_LevelSelect);
        // The order matters: the real maker must be back while the chooser is opened, and the
        // plain one in place again before the next press.
        screen = revisit("");
        Torvane::BroadcastManager::getInstancePtr()->messageTx(answer);
        screenMakers()[Rururuvo::ST_LevelSelect] = [] { return new ScreensTest::PlainScreen(2); };
    }

    // A listed level plays by its path, extension included.
    screenMakers().erase(Rururuvo::ST_LevelSelect);
    screen = revisit("");
    Torvane::BroadcastManager::getInstancePtr()->messageTx(answer);
    press(screen, 704);
    // The folder takes 703, so button 704 is the first level in the list, index 0.
    EXPECT_EQ(GameSettings::currentLevelIndex, 0);
    EXPECT_TRUE(screen->mPlaySelectedLevel);
}

TEST_F(LevelSelectTest, ListedLevelsOpenTheEditorInEditModeAndPlayOtherwise)
{
    database({{1, 3, 1}});
    // The host's listing: one level in the developer folder "Workshop"; a
    // level of the game and one of the editor's at the top.
    bus->answers[Rururuvo::MID_ListDropboxFiles] = [](const Torvane::Message& request) {
        // One handler serves both visits and picks its listing by the folder asked for, which also
        // checks that the path is built from Folder0.
        const bool workshop = request.mProperties["dir"].asString() == "/Content/Levels/Workshop";
        const std::vector<std::string> names =
            workshop ? std::vector<std::string>{"bench.png"} : std::vector<std::string>{"l1.png", "mine.png"};
        Torvane::Message answer(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDropboxFiles);
        for (size_t i = 0; i < names.size(); ++i)
            answer.mProperties.setValueForKey(std::to_string(i), Property(names[i]));
        answer.mProperties.setValueForKey("count", Property(static_cast<int>(names.size())));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(answer);
    };

    PropertyList keys;
    keys.setValueForKey("Folder0", Property("Workshop"));
    keys.setValueForKey("FolderSize", Property(1));
    keys.setValueForKey("EditMode", Property(1));
    // The three keys are those that a press on a folder passes on, so this opens the chooser as if
    // from the level above.
    Screen_LevelSelect* screen = chooser("", 0, keys);
    ASSERT_EQ(GameSettings::mLevelList, (std::vector<std::string>{"/Levels/Workshop/bench.png"}));
    press(screen, 703);
    // Chosen in one frame, pushed in the next.
    frames(2);
    ScreensTest::PlainScreen* editor = screenOnTop(Rururuvo::ST_Editor);
    ASSERT_NE(editor, nullptr);
    // The editor is the only screen left: the chooser and the main menu below it are both gone.
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_Editor});
    EXPECT_EQ(editor->properties["Level"].asString(), "/Levels/Workshop/bench.png");
    // The folder goes along to the editor together with the level.
    EXPECT_EQ(editor->properties["Folder0"].asString(), "Workshop");
    EXPECT_EQ(editor->properties["FolderSize"].asInt(), 1);
    EXPECT_EQ(GameSettings::currentLevelIndex, 0);

    // Without edit mode an editor level, which has no row, plays as it stands.
    screen = revisit("");
    ASSERT_EQ(GameSettings::mLevelList, (std::vector<std::string>{"/Levels/l1.png", "/Levels/mine.png"}));
    // No folders are listed here, so 703 is l1.png and 704 is mine.png.
    press(screen, 704);
    frames(2);
    ScreensTest::PlainScreen* level = screenOnTop(Rururuvo::ST_WaterTest);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->properties["Level"].asString(), "/Levels/mine.png");
    EXPECT_EQ(GameSettings::currentLevelPackName, "");

    // A level of the game goes the game's way, with its pack.
    screen = revisit("");
    press(screen, 703);
    frames(2);
    // The file l1.png matches the row stored as '/Levels/l1', and the pack name comes from that
    // row, as none was current.
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE");
    EXPECT_EQ(screenOnTop(Rururuvo::ST_Editor), nullptr);
}

TEST_F(LevelSelectTest, DeveloperWidgetsOpenOneOrEveryLockedCalendarLevel)
{
    // Both calendar levels start in June, after the fixed now, so entry leaves them closed and
    // only the developer widgets can open them.
    database({{1, 0, 1},
              {2, 0, 0, 2, "2025-06-01 00:00:00", nullptr},
              {3, 0, 0},
              {4, 0, 0, 2, "2025-06-01 00:00:00", nullptr}});
    GameSettings::currentLevelPackIndex = 2;
    for (int widget : {99999, 999999}) {
        // The flags set in the first pass are stored, so they are cleared before the second.
        sql("UPDATE LevelInfo SET Unlocked=0 WHERE ID IN (2, 4)");
        Screen_LevelSelect* screen = revisit("LP_ONE");
        EXPECT_TRUE(screen->mGiftSprites.empty());
        press(screen, widget);
        EXPECT_EQ(unlockedFlag(2), 1);
        EXPECT_EQ(unlockedFlag(3), 0) << "only calendar rows";
        // 99999 stops after the first locked calendar row, level 2, while 999999 goes on to level
        // 4.
        EXPECT_EQ(unlockedFlag(4), widget == 999999 ? 1 : 0);
        EXPECT_EQ(screen->mGiftSprites.size(), widget == 999999 ? 2u : 1u);
        EXPECT_EQ(textureOf(screen, 11), "/Textures/level_icon_0.png");
        EXPECT_EQ(screen->_button(11)->mText, "2");
        EXPECT_TRUE(screen->mStartUnlockSequence);
        // A single frame is enough here, where the sequence after a transition waits 0.25 s first.
        frames(1);
        EXPECT_EQ(screen->mUnlockIndex, 0) << "without the transition's delay";
    }
}

} // namespace
