/*
 * Tests the pack chooser on the real schema, filled with a few packs and levels per test. A test
 * writes its rows with database(), sets any settings, opens the screen with chooser(), and then
 * moves time on with frames() or acts through press() and messageRx(). Results are read from the
 * screen's fields, its widgets, the database, the recorded messages and the pushed screens. The
 * clock is fixed, so start dates compare the same on any day. Table tests call TearDown and SetUp
 * for each row, because opening the chooser changes both the database and global settings.
 */
#include "support/ScreenContentFixture.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_WorldSelect.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "IO/FH_StandardFileSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_WorldSelect;
using Torvane::Property;
using Torvane::PropertyList;
using ScreensTest::pushedScreens;

namespace {

// 2025-01-15 12:00 UTC.
const long long kNow = 1736942400;
// Steps of a sixtieth of a second let tests place a check just before or after a delay: 134 steps
// are about 2.23 s and 136 about 2.27 s.
const float kFrame = 1.0f / 60.0f;

const char* const kAtlas = R"(<ImageList imgSize="64 64" file="/Sprites/wcp_atlas.png" textureBasePath="/Sprites/wcp/">
  <Image name="c0.png" rect="0 0 32 40" offset="0 0"/>
  <Image name="c1.png" rect="32 0 32 40" offset="0 0"/>
</ImageList>)";
// Two frames at 4 fps, played once, make an animation of about half a second, well inside the two
// seconds the dated pack test waits for it.
const char* const kCalendarSprite = R"(<?xml version="1.0"?>
<Sprite>
  <Animation name="Open" playbackMode="once" fps="4" loopCount="0" textureBasePath="/Sprites/wcp/" atlas="/Sprites/wcp_atlas.xml">
    <Frame name="c0.png"/><Frame name="c1.png"/>
  </Animation>
</Sprite>)";

// One LevelPackInfo row of storyline 0.
struct Pack {
    int id;
    const char* name;
    int unlocked = 1;
    int starsRequired = 0;
    int type = 0;
    // A null pointer is written as SQL NULL, so the pack has no start date.
    const char* startDate = nullptr;
    const char* lockColor = "10 20 30";
    // With 0 the pack counts as not visited yet, and a tap on it starts its first level instead of
    // opening the level grid.
    int hasPlayed = 1;
};

// One LevelInfo row.
struct Level {
    const char* pack;
    int stars = 0;
    int timesPlayed = 0;
    int playTime = 0;
};

class WorldSelectTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        GameSettings::resetState();
        // The clock is set before any chooser opens, so that 2025-01-01 lies in the past and
        // 2030-01-01 in the future.
        Torvane::Clock::set(kNow);
        for (const char* name : {"/Data/SN_WorldSelect-Lite.xml", "/Curves/one_to_one_bounce_fade.xml"})
            files->add(name, ScreensTest::readFile(std::string(CONTENT_DIR) + name));
        // The chooser's font name is served by the small fixture font, so text can be measured and
        // scaled.
        files->add("/Fonts/outlined.fnt", ScreensTest::readFile(std::string(TEST_FIXTURES_DIR) + "/fonts/fixture.fnt"));
        Torvane::FontManager::getInstancePtr()->addFont("outlined", "/Fonts/outlined.fnt");
        files->add("/Sprites/wcp_atlas.xml", kAtlas);
        files->add("/Sprites/world_calendar_promo.sprite", kCalendarSprite);

        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 0.05f);
        std::string list = "<SoundList>";
        // Every sound group gets one file of its own, so a read of that file shows which group was
        // played.
        for (int group : {10, 132, 212}) {
            files->add(sfx(group), std::string(tone.begin(), tone.end()));
            list += "<Group id=\"" + std::to_string(group) + "\"><Sound filename=\"" + sfx(group) + "\"/></Group>";
        }
        // Music streams from a real file.
        mMusicFolder = std::filesystem::temp_directory_path() / ("rururuvo-world-select-" + std::to_string(getpid()));
        std::filesystem::create_directories(mMusicFolder / "Music");
        std::ofstream(mMusicFolder / "Music" / "menu.wav", std::ios::binary).write(tone.data(),
                                                                                   static_cast<long>(tone.size()));
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mMusicFolder.string(), 1);
        list += "<Music><Group id=\"0\"><Track filename=\"/Music/menu.wav\"/></Group></Music>";
        files->add("/Audio/sounds.xml", list + "</SoundList>");
        // The old manager has to go before the output is set and the new list is read, otherwise
        // init would run on an instance left from before.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);

        auto& english = Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage];
        auto& japanese = Torvane::TextManager::mDictionary[Torvane::LANGUAGE_JAPANESE];
        for (auto* dictionary : {&english, &japanese}) {
            (*dictionary)["PACK_LOCKED_HEADER"] = "Locked";
            (*dictionary)["POBBLE_DUCK_CHARACTER"] = "<duck>";
            (*dictionary)["TOLVEK_REVEAL_TITLE"] = "Someone new!";
            (*dictionary)["TOLVEK_REVEAL_BODY"] = "A new story.";
            (*dictionary)["TOLVEK_TOO_SOON_TITLE"] = "Not yet!";
            (*dictionary)["TOLVEK_TOO_SOON_BODY"] = "Finish %s first.";
            (*dictionary)["LP_ONE"] = "First Steps";
            (*dictionary)["COMING_SOON"] = "Coming Soon";
        }
        // The two languages place number and name in opposite order. The locked pack test uses
        // this to check that the arguments follow the language: "Collect 12 <duck>" against
        // "<duck> x 12".
        english["PACK_LOCKED_BODY"] = "Collect %d %s";
        japanese["PACK_LOCKED_BODY"] = "%s x %d";
    }

    void TearDown() override
    {
        // Screens go first, while the settings, clock and sound they use are still in place.
        Torvane::ScreenManager::reset();
        GameSettings::resetState();
        // SetUp fills the dictionary of the current language as the English one, so the language
        // has to be back to English before the next SetUp.
        Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
        Torvane::Clock::reset();
        Torvane::SoundManager::teardown();
        // The output is a static setting that outlives the manager, so it is put back to automatic
        // as well.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        ScreenContentTest::TearDown();
        std::filesystem::remove_all(mMusicFolder);
    }

    std::filesystem::path mMusicFolder;

    static std::string sfx(int group) { return "/Sfx/g" + std::to_string(group) + ".wav"; }
    // Tells whether a group has sounded from the reads of its file. Reads add up from SetUp on, so
    // this can show that a sound was played, but not how often.
    bool played(int group) const { return files->readsOf(sfx(group)) > 0; }

    // The real schema with the packs and levels given; level files are
    // "/Levels/l<n>" in row order.
    void database(const std::vector<Pack>& packs, const std::vector<Level>& levels, const std::string& extra = "")
    {
        std::string sql = ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql");
        for (const Pack& p : packs) {
            // The values are pasted into the statement without escaping, so pack names and colours
            // must not contain a single quote.
            sql += "INSERT INTO LevelPackInfo (ID, PackName, Unlocked, StarsRequired, PackType, StartDate, LockColor, "
                   "PackIcon, HasPlayed, FB_AlbumName, Storyline) VALUES (" +
                   std::to_string(p.id) + ", '" + p.name + "', " + std::to_string(p.unlocked) + ", " +
                   std::to_string(p.starsRequired) + ", " + std::to_string(p.type) + ", " +
                   (p.startDate ? "'" + std::string(p.startDate) + "'" : std::string("NULL")) + ", '" + p.lockColor +
                   "', 'icon_" + std::to_string(p.id) + "', " + std::to_string(p.hasPlayed) + ", 'Album " +
                   p.name + "', 0);";
        }
        // The level number runs on across all packs, so the row order decides both the ID and the
        // file name: the first level of a second pack follows the last of the first.
        int n = 1;
        for (const Level& l : levels) {
            sql += "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, Unlocked, TimesPlayed, PlayTime) "
                   "VALUES (" +
                   std::to_string(n) + ", 'LN_" + std::to_string(n) + "', '/Levels/l" + std::to_string(n) + "', '" +
                   l.pack + "', " + std::to_string(l.stars) + ", 1, " + std::to_string(l.timesPlayed) + ", " +
                   std::to_string(l.playTime) + ");";
            ++n;
        }
        // The extra SQL runs after the rows are in, so it can update them as well as add rows to
        // other tables.
        openPlayerDatabase(sql + extra);
    }

    Screen_WorldSelect* chooser(const PropertyList& keys = PropertyList())
    {
        return open<Screen_WorldSelect>(Rururuvo::ST_WorldSelect, keys);
    }

    static PropertyList key(const char* name, int value)
    {
        PropertyList keys;
        keys.setValueForKey(name, Property(value));
        return keys;
    }

    static void press(Screen_WorldSelect* screen, int id)
    {
        screen->handleEvent(id, Torvane::Widget::WidgetActionRet(), screen->mWidgetMgr->getWidget(id));
    }

    static int intOf(const char* sql)
    {
        Torvane::DatabaseIterator row(sql);
        // A result of -1 means that no row was found. The value is read as an int, so wide values
        // are compared as text or through the screen instead.
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    // The dialogue on top of the stack, if any.
    static const PropertyList* pushedDialogue()
    {
        // The returned pointer refers to the properties inside the screen on top, so it is good
        // only until that screen is popped.
        auto* dialogue = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        return dialogue && dialogue->mName == Rururuvo::ST_Dialogue ? &dialogue->properties : nullptr;
    }

    static std::string text(const PropertyList& list, const char* name)
    {
        const Property* value = list.getValueForKey(name);
        // A missing key gives a readable text, so a comparison fails with a message instead of
        // following a null pointer.
        return value ? value->asString() : "<none>";
    }

    int countSent(int id, int zone = -1) const
    {
        int n = 0;
        for (const Torvane::Message& m : bus->messages) {
            if (m.mID != id)
                continue;
            const Property* z = m.mProperties.getValueForKey("zone");
            // A zone of -1 counts every message with the ID. With a zone given, a message without
            // the "zone" key adds nothing.
            n += zone == -1 || (z && z->asInt() == zone);
        }
        return n;
    }

    // A level holds at most three stars: more stars than that take more
    // levels, filled from the first.
    static std::vector<Level> levels(const char* pack, int count, int played, int stars = 0)
    {
        std::vector<Level> rows;
        // With 5 stars, (5 + 2) / 3 gives 2 levels holding 3 and 2 stars. With 30 stars it gives
        // 10 full levels, even if a count of 1 was asked for. The first "played" rows get one play
        // each, so a larger number than there are rows adds none.
        for (int i = 0; i < std::max(count, (stars + 2) / 3); ++i)
            rows.push_back(Level{pack, std::clamp(stars - 3 * i, 0, 3), i < played ? 1 : 0, 0});
        return rows;
    }
};

std::vector<Level> operator+(std::vector<Level> a, const std::vector<Level>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(WorldSelectTest, EntryTurnsTheKeyIntoAPageAndOpensDatedPacks)
{
    // MoveToPack counts packs without the special row in front, so 2 becomes page 2 + 1 = 3. The
    // dated pack is the fifth row, page 4, and once it opens that page replaces the key's. A
    // moveToPack of -1 leaves the key out, and a page of -1 means there is nothing to move to.
    const struct {
        const char* what;
        int moveToPack;
        bool unlockPresent;
        const char* startDate;
        int expectedPage;
        int expectedUnlocked;
    } cases[] = {
        {"pack index past one special row", 2, false, "2030-01-01", 3, 0},
        {"dated pack past its date wins over the key", 2, false, "2025-01-01", 4, 1},
        {"future dated pack stays shut", -1, false, "2030-01-01", -1, 0},
        {"future dated pack opens with UnlockPresent", -1, true, "2030-01-01", 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs its own database and settings. Ending on SetUp keeps the pair balanced
        // for the TearDown that the test framework runs itself.
        TearDown();
        SetUp();
        // Type 1 makes a special row and type 2 a dated pack. The dated pack starts with Unlocked
        // 0, so a 1 read back later was written by the entry.
        database({{1, "MERCH_CALLOUT", 1, 0, 1}, {2, "LP_A"}, {3, "LP_B"}, {4, "LP_C"},
                  {5, "LP_DATED", 0, 0, 2, c.startDate}},
                 levels("LP_A", 1, 1) + levels("LP_B", 1, 0) + levels("LP_C", 1, 0));
        PropertyList keys;
        if (c.moveToPack != -1)
            keys.setValueForKey("MoveToPack", Property(c.moveToPack));
        // The value is 0 on purpose: the key counts by being there, not by what it holds.
        if (c.unlockPresent)
            keys.setValueForKey("UnlockPresent", Property(0));
        Screen_WorldSelect* screen = chooser(keys);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->mSpecialRowsBeforeFirstPack, 1);
        EXPECT_EQ(screen->mMoveToPack, c.expectedPage);
        EXPECT_EQ(intOf("SELECT Unlocked FROM LevelPackInfo WHERE ID=5"), c.expectedUnlocked);
        // The opening animation is prepared just in the cases where this entry opened the pack.
        EXPECT_EQ(screen->mCalendarPromoPackID, c.expectedUnlocked ? 5 : -1);
        EXPECT_EQ(screen->mCalendarPromoSprite != nullptr, c.expectedUnlocked == 1);
    }
}

TEST_F(WorldSelectTest, EntryWalksToThePackToPlay)
{
    // With all 20 levels of the first pack played, the entry goes on to index 1. With 1 of 2
    // played, or none at all, it stays on 0. The third case has the same levels as the first, but
    // coming back from the second storyline sends it to the first pack.
    const struct {
        const char* what;
        int firstPlayed;
        int firstLevels;
        int lastStoryline;
        int expected;
    } cases[] = {
        {"first pack fully played, second not at all", 20, 20, 0, 1},
        {"first pack partly played", 1, 2, 0, 0},
        {"back from the second storyline", 20, 20, 1, 0},
        {"nothing played yet", 0, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        database({{2, "LP_A"}, {3, "LP_B"}, {4, "LP_C", 0, 99}},
                 levels("LP_A", c.firstLevels, c.firstPlayed) + levels("LP_B", 2, 0) + levels("LP_C", 1, 0));
        // This has to follow SetUp, which resets the settings, and come before the chooser opens
        // and reads them.
        GameSettings::lastStoryline = c.lastStoryline;
        Screen_WorldSelect* screen = chooser();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(GameSettings::currentLevelPackIndex, c.expected);
        // Without a page to move to the carousel shows the current pack at once.
        auto* carousel = dynamic_cast<Torvane::Widget_ScrollableSet*>(screen->mWidgetMgr->getWidget(1005));
        ASSERT_NE(carousel, nullptr);
        EXPECT_EQ(carousel->getCurrentIndex(), c.expected);
        EXPECT_EQ(GameSettings::currentLevelPackName, c.expected == 0 ? "LP_A" : "LP_B");
        EXPECT_EQ(GameSettings::currentStoryline, 0);
    }
}

TEST_F(WorldSelectTest, ADatedPackOpensWithItsAnimationThenShowsItsButton)
{
    // The start date is two weeks before the fixed clock, so the entry opens LP_DATED, whose
    // Unlocked flag and page index are 0 and 1.
    database({{2, "LP_A"}, {3, "LP_DATED", 0, 0, 2, "2025-01-01"}}, levels("LP_A", 1, 1) + levels("LP_DATED", 1, 0));
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->mCalendarPromoPackID, 3);
    EXPECT_EQ(screen->mMoveToPack, 1);
    // A pack's button has the pack's own ID, so widget 3 belongs to LP_DATED.
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(3)->mVisible) << "hidden until the animation ends";
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(0)->mEnabled);

    // 136 frames are about 2.27 s. By then the sound of group 212 has been played and the reveal
    // step is 0, yet the menu stays off because the calendar animation is still running.
    frames(136, kFrame);
    EXPECT_EQ(screen->mRevealStep, 0);
    EXPECT_TRUE(played(212));
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(0)->mEnabled) << "the animation's end gives the menu back";
    // Frames run one at a time until the pack ID is cleared, for at most two seconds, so an
    // animation that does not end fails the check below instead of hanging.
    for (int i = 0; i < 120 && screen->mCalendarPromoPackID != -1; ++i)
        frames(1, kFrame);
    EXPECT_EQ(screen->mCalendarPromoPackID, -1);
    EXPECT_EQ(screen->mCalendarPromoSprite, nullptr);
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(3)->mVisible);
    EXPECT_EQ(screen->mPulseWidgetID, 3);
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(0)->mEnabled);
    // Two more frames run after the sprite has been dropped, so an update that still reached for
    // it would show here.
    frames(2, kFrame);
}

TEST_F(WorldSelectTest, ALayoutWithoutItsTemplatesBuildsNoCarouselButStillCloses)
{
    // Adding the same path again replaces the shipped layout. What remains is the carousel, one
    // button template and the star counter, too little to build a pack page.
    files->add("/Data/SN_WorldSelect-Lite.xml", R"(<Widgets texturePath="/Textures/">
  <Widget type="WT_SCROLLABLE_SET" id="1005" pos="0 0 0 0" size="2 2 0 0"/>
  <Widget type="WT_PUSH_BUTTON" id="1" pos="0.5 0.5 0 0" size="0 0 100 100"/>
  <Widget type="WT_LABEL" id="1003" pos="1 0 -56 34" size="0 0 96 28" textNT=""/>
</Widgets>)");
    database({{2, "LP_A"}, {3, "COMING_SOON", 1, 0, 1}}, levels("LP_A", 1, 3));
    // The key asks for page 0 although the carousel will have no pages, so the move has to cope
    // with an empty set.
    Screen_WorldSelect* screen = chooser(key("MoveToPack", 0));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mWidgetMgr->getWidget(2), nullptr);
    EXPECT_EQ(screen->mWidgetMgr->getWidget(3), nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_SetAdZoneRect), 0) << "no tile for the zone";
    auto* counter = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(1003));
    ASSERT_NE(counter, nullptr);
    // Only the part up to the slash is compared, as the total of all stars is not this test's
    // concern.
    EXPECT_EQ(counter->mText.substr(0, 2), "0/");
    // 200 frames are about 3.3 s, longer than the delay before a reveal takes its next step.
    frames(200, kFrame);
    // No widget with ID 2 exists here, so the handler is given a null widget for a pack that has
    // no page.
    press(screen, 2);
    EXPECT_EQ(screen->mRevealStep, 0);
}

// Widget IDs are a pack ID plus an offset: 101 for the name, 201 for the star text, 401 and 501
// for the two parts of the lock, 701 for the icon. The hidden templates own 1, 101, 201 and so on,
// so ordinary packs here start at 2, and IDs have to stay below 100 or the ranges would run into
// each other.
TEST_F(WorldSelectTest, CarouselDressesOpenLockedAndComingPacks)
{
    // 30 stars on the first pack's levels.
    database({{2, "LP_A"},
              {3, "LP_BY_STARS", 0, 30},
              {4, "LP_NO_LEVELS", 1, 40},
              {5, "LP_LOCKED", 0, 42, 0, nullptr, "90 80 70"},
              {6, "LP_ALSO", 0, 10},
              {7, "LP_SOON", 0, 50, 3},
              {20, "TOLVEK_STORY_TITLE_COMING", 1, 0, 1}},
             levels("LP_A", 1, 1, 30) + levels("LP_BY_STARS", 1, 0) + levels("LP_LOCKED", 1, 0) +
                 levels("LP_ALSO", 1, 0));
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);
    Torvane::WidgetManager* widgets = screen->mWidgetMgr;
    // The casts give null for a missing widget or one of another class, so ASSERT_NE on the result
    // checks both at once.
    auto button = [widgets](int id) { return dynamic_cast<Torvane::Widget_PushButton*>(widgets->getWidget(id)); };
    auto label = [widgets](int id) { return dynamic_cast<Torvane::Widget_Label*>(widgets->getWidget(id)); };

    // Open by stars although the Unlocked column said 0: no lock. (The entry
    // opens both packs; the reveal goes to the last, LP_ALSO.)
    EXPECT_EQ(screen->mRevealPackID, 6);
    ASSERT_NE(button(3), nullptr);
    // LP_BY_STARS asks for 30 stars and the first pack has just 30, so reaching the number exactly
    // is enough to open it.
    EXPECT_EQ(widgets->getWidget(3 + 401), nullptr);
    EXPECT_EQ(button(3)->mBaseSize, screen->mButtonBaseSize);

    // Unlocked but without levels: locked, with its stars still to get.
    ASSERT_NE(widgets->getWidget(4 + 401), nullptr);
    // The text shows the stars still missing, not the stars required: 40 - 30 = 10. For LP_LOCKED
    // below it is 42 - 30 = 12.
    EXPECT_EQ(label(4 + 201)->mText, "X 10");
    EXPECT_TRUE(label(4 + 201)->mVisible);

    // Locked by stars: star text, lock, icon at template 701's size, water face.
    ASSERT_NE(label(5 + 201), nullptr);
    EXPECT_EQ(label(5 + 201)->mText, "X 12");
    EXPECT_TRUE(label(5 + 201)->mVisible);
    EXPECT_NE(widgets->getWidget(5 + 401), nullptr);
    EXPECT_NE(widgets->getWidget(5 + 501), nullptr);
    EXPECT_EQ(label(5 + 701)->mBaseSize, screen->mBadgeBaseSize);
    ASSERT_NE(button(5), nullptr);
    EXPECT_EQ(button(5)->mNormalTexture->getFileName(), "/Textures/lock_gray_water.png");
    EXPECT_EQ(button(5)->mColor, Torvane::Color(90, 80, 70, 255));
    // The face of a locked pack is drawn at 96 percent of the template's size, while the open pack
    // above kept the full size.
    EXPECT_FLOAT_EQ(button(5)->mBaseSize.x, screen->mButtonBaseSize.x * 0.96f);
    EXPECT_FLOAT_EQ(button(5)->mBaseSize.y, screen->mButtonBaseSize.y * 0.96f);

    // A type-3 page without levels: the vignette, no star text, water label -1.
    ASSERT_NE(button(7), nullptr);
    EXPECT_EQ(button(7)->mNormalTexture->getFileName(), "/Textures/dialogue_vinette_dark.png");
    EXPECT_FALSE(label(7 + 201)->mVisible);
    EXPECT_FALSE(label(7 + 301)->mVisible);
    // Looking for the first word alone lets the check hold if the label breaks the text over
    // lines.
    EXPECT_NE(button(7)->mText.find("Coming"), std::string::npos);
    EXPECT_NE(widgets->getWidget(-1), nullptr);

    // Every pack name ends with the smallest scale among them.
    std::vector<float> scales;
    // The type-3 page is part of this range, so its name takes part in finding the smallest scale.
    // The teaser row, ID 20, is left out.
    for (int id = 2; id <= 7; ++id) {
        ASSERT_NE(label(id + 101), nullptr) << id;
        scales.push_back(label(id + 101)->mTextScale);
    }
    for (float scale : scales)
        EXPECT_FLOAT_EQ(scale, scales.front());

    // Templates are copied for the packs and must not show themselves, or they would appear beside
    // the copies.
    for (int id : {1, 101, 201, 301, 401, 501, 601, 701})
        EXPECT_FALSE(widgets->getWidget(id)->mVisible) << id;
    // These are the buttons that open the developer dialogues, hidden in the normal chooser. Tests
    // reach them through press(), which goes straight to the handler.
    EXPECT_FALSE(widgets->getWidget(1002)->mVisible);
    EXPECT_FALSE(widgets->getWidget(1007)->mVisible);
    // The 30 is fixed by the rows above, while the total comes from the same settings function, so
    // the test does not depend on how large it is.
    EXPECT_EQ(label(1003)->mText, "30/" + std::to_string(GameSettings::getTotalStarCount(
                                              RururuvoConstants::ST_POBBLE)));
}

// A pack the player opened stays open whatever its stars say, with its
// Unlocked flag read at full width: 2^32 is not 0.
TEST_F(WorldSelectTest, APackUnlockedPastThirtyTwoBitsIsOpen)
{
    // Cut to 32 bits, 2^32 and -2^32 would both be 0 and their packs would look locked. The first
    // pack has no stars, so none of the packs asking for 40 can open that way, and LP_LOCKED with
    // a true 0 is the counterexample.
    database({{2, "LP_A"}, {3, "LP_HELD", 0, 40}, {4, "LP_NEGATIVE", 0, 40}, {5, "LP_WIDE", 0, 40},
              {6, "LP_LOCKED", 0, 40}},
             levels("LP_A", 1, 1) + levels("LP_HELD", 1, 0) + levels("LP_NEGATIVE", 1, 0) +
                 levels("LP_WIDE", 1, 0) + levels("LP_LOCKED", 1, 0),
             "UPDATE LevelPackInfo SET Unlocked = 4294967296 WHERE ID = 3;"
             "UPDATE LevelPackInfo SET Unlocked = -4294967296 WHERE ID = 4;"
             "UPDATE LevelPackInfo SET Unlocked = 9223372036854775807 WHERE ID = 5;");
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);
    Torvane::WidgetManager* widgets = screen->mWidgetMgr;
    const struct {
        int id;
        bool open;
    } packs[] = {{3, true}, {4, true}, {5, true}, {6, false}};
    for (const auto& p : packs) {
        SCOPED_TRACE(p.id);
        // Comparing the two truth values checks both directions: an open pack has no lock widget
        // and a closed one has it.
        EXPECT_EQ(widgets->getWidget(p.id + 401) == nullptr, p.open) << "the lock";
        auto* starsToGet = dynamic_cast<Torvane::Widget_Label*>(widgets->getWidget(p.id + 201));
        // This side is true just when the label exists, is visible and reads "X 40", the full 40 -
        // 0. An open pack passes if any of the three is missing.
        EXPECT_EQ(starsToGet && starsToGet->mVisible && starsToGet->mText == "X 40", !p.open);
    }
}

TEST_F(WorldSelectTest, UnlockByStarsRevealsTheLockAndGivesTheMenuBack)
{
    // The first pack holds exactly the 3 stars LP_B asks for. Its play times add up to 42 + 8 =
    // 50, the PreviousPackPlayTime expected in the event.
    database({{2, "LP_A"}, {3, "LP_B", 0, 3, 0, nullptr, "100 200 50"}},
             {Level{"LP_A", 3, 1, 42}, Level{"LP_A", 0, 1, 8}, Level{"LP_B", 0, 0, 0}});
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);

    ASSERT_EQ(bus->count(Rururuvo::MID_LogAnalyticsEvent), 2) << "screen entry and one pack event";
    const Torvane::Message* event = bus->last(Rururuvo::MID_LogAnalyticsEvent);
    EXPECT_EQ(text(event->mProperties, "Event"), "PackEvent");
    // The event names the pack by its index, 1, while mRevealPackID holds the database ID, 3.
    EXPECT_EQ(text(event->mProperties, "UnlockPackIndex"), "1");
    EXPECT_EQ(text(event->mProperties, "PreviousPackPlayTime"), "50");
    EXPECT_EQ(screen->mRevealPackID, 3);
    EXPECT_EQ(screen->mRevealStep, 1);
    ASSERT_NE(screen->mWidgetMgr->getWidget(1122), nullptr);
    // The menu is locked for as long as the reveal runs, and the end of the test checks that the
    // same three widgets come back.
    for (int id : {0, 1004, 1006})
        EXPECT_FALSE(screen->mWidgetMgr->getWidget(id)->mEnabled) << id;

    // The pointers are kept over all the frames below, which relies on the reveal hiding the
    // lock's parts instead of deleting them.
    Torvane::Widget* lockTop = screen->mWidgetMgr->getWidget(3 + 401);
    auto* lockBody = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(3 + 501));
    ASSERT_NE(lockTop, nullptr);
    ASSERT_NE(lockBody, nullptr);
    // 2.25 s until the unlock sound and step 2.
    frames(134, kFrame);
    EXPECT_EQ(screen->mRevealStep, 1);
    EXPECT_FALSE(played(132));
    // 134 frames are about 2.23 s, just short of the delay. Two more make 2.27 s and cross it.
    frames(2, kFrame);
    EXPECT_EQ(screen->mRevealStep, 2);
    EXPECT_TRUE(played(132));
    // Step 2 turns the lock top to 80 degrees over half a second.
    float angle = 0.0f;
    // The angle is read before each frame, so the value kept is the last one seen during step 2,
    // which may lie a frame short of the end. At 80 degrees in 30 frames that is about 2.7
    // degrees, hence the tolerance of 3.
    while (screen->mRevealStep == 2) {
        angle = lockTop->getLocalAngle();
        frames(1, kFrame);
    }
    EXPECT_NEAR(angle * 57.29578f, 80.0f, 3.0f);
    // Step 3 fades the lock body out over one second, then hides it.
    frames(30, kFrame);
    EXPECT_EQ(screen->mRevealStep, 3);
    // Halfway through the fade the alpha is half of 255, about 128. A frame changes it by 255 /
    // 60, a little over 4, so a tolerance of 10 allows for two frames.
    EXPECT_NEAR(lockBody->mBGColor.a, 128, 10);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(0)->mEnabled);
    // After 59 of the 60 frames about 4 of the alpha is left, and the body is still shown. The
    // next two frames end the step and hide it.
    frames(29, kFrame);
    EXPECT_LE(lockBody->mBGColor.a, 10);
    frames(2, kFrame);
    EXPECT_EQ(screen->mRevealStep, 0);
    EXPECT_FALSE(lockBody->mVisible);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(1122)->mVisible);
    for (int id : {0, 1004, 1006})
        EXPECT_TRUE(screen->mWidgetMgr->getWidget(id)->mEnabled) << id;
    EXPECT_TRUE(screen->_packOpen(1));
}

TEST_F(WorldSelectTest, TheOtherStorylineIsRevealedOnceWithEnoughStars)
{
    // A mark set past 32 bits is set: the reveal was shown.
    const struct {
        // 35 stars are enough for the reveal and 10 are not. The two wide marks would be 0 if cut
        // to 32 bits, and the reveal would then be shown a second time.
        int stars;
        const char* shown;
        bool reveal;
    } cases[] = {{35, "0", true}, {10, "0", false}, {35, "4294967296", false}, {35, "-4294967296", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stars << " stars, shown " << c.shown);
        TearDown();
        SetUp();
        database({{2, "LP_A"}, {3, "LP_B"}, {20, "TOLVEK_STORY_TITLE_COMING", 1, 0, 1}},
                 levels("LP_A", 1, 1, c.stars) + levels("LP_B", 1, 0),
                 std::string("INSERT INTO PlayerData (EventName, EventValue) VALUES ('TolvekPackShown', ") + c.shown +
                     ");");
        Screen_WorldSelect* screen = chooser();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->mShowTolvekReveal, c.reveal);
        // The rows are LP_A, LP_B and the teaser, so the teaser's page is index 2.
        EXPECT_EQ(screen->mMoveToPack, c.reveal ? 2 : -1);
        Torvane::DatabaseIterator shown("SELECT EventValue FROM PlayerData WHERE EventName='TolvekPackShown'");
        ASSERT_TRUE(shown.next());
        // A mark of 0 becomes 1, while a wide mark has to stay as it was stored. It is read as
        // text because it does not fit an int.
        EXPECT_EQ(shown.getStringAtIndex(0), std::string(c.shown) == "0" ? "1" : c.shown);
        // 140 frames are about 2.33 s, enough for the delay before the dialogue to pass.
        frames(140, kFrame);
        const PropertyList* dialogue = pushedDialogue();
        ASSERT_EQ(dialogue != nullptr, c.reveal);
        if (c.reveal) {
            EXPECT_EQ(text(*dialogue, "Header"), "Someone new!");
            EXPECT_EQ(text(*dialogue, "Body"), "A new story.");
        }
    }
}

TEST_F(WorldSelectTest, TappingPacksStartsPlaysOrExplainsTheLock)
{
    // LP_A has HasPlayed 0 and so counts as a first visit, while LP_B takes the default 1.
    // LP_EMPTY gets no levels below, and LP_LOCKED asks for 12 stars where the player has none.
    const std::vector<Pack> packs = {{2, "LP_A", 1, 0, 0, nullptr, "1 1 1", 0}, {3, "LP_B"}, {4, "LP_EMPTY"},
                                     {5, "LP_LOCKED", 0, 12}};
    const std::vector<Level> rows = levels("LP_A", 1, 0) + levels("LP_B", 1, 0) + levels("LP_LOCKED", 1, 0);

    // A pack's first visit starts its first level (the first pack's behind
    // its opening show) and fades the music out; a later visit opens the
    // level grid and keeps it.
    const struct {
        int pack;
        unsigned int next;
        float fade;
    } plays[] = {{2, Rururuvo::ST_PuppetShow, 0.25f}, {3, Rururuvo::ST_LevelSelect, 0.0f}};
    for (const auto& p : plays) {
        SCOPED_TRACE(p.pack);
        TearDown();
        SetUp();
        database(packs, rows);
        Screen_WorldSelect* screen = chooser();
        ASSERT_NE(screen, nullptr);
        // The entry sends messages and pushes screens of its own, so both records are emptied and
        // hold just what the tap causes.
        bus->messages.clear();
        pushedScreens().clear();
        press(screen, p.pack);
        // A fade time of 0 means that no fade was started, so the music carries on into the level
        // grid.
        EXPECT_FLOAT_EQ(screen->mMusicFadeTimer, p.fade);
        EXPECT_EQ(text(bus->last(Rururuvo::MID_LikeFacebookPack)->mProperties, "LevelPackID"),
                  std::string("Album ") + (p.pack == 2 ? "LP_A" : "LP_B"));
        // One message goes out for each of the two ad zones.
        EXPECT_EQ(countSent(Rururuvo::MID_HideAdZone), 2);
        // 40 steps of 0.05 s are two seconds, which covers the quarter second of fade and the
        // change of screen.
        frames(40, 0.05f);
        EXPECT_EQ(pushedScreens(), std::vector<unsigned int>{p.next});
    }

    // A pack without levels bounces and is locked from then on; it tells nothing.
    TearDown();
    SetUp();
    database(packs, rows);
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);
    pushedScreens().clear();
    // Being open takes two things, the unlocked flag and at least one level. LP_EMPTY has the
    // flag, so this result comes from its missing levels.
    EXPECT_FALSE(screen->_packOpen(2));
    ASSERT_TRUE(screen->mPackUnlocked[2]) << "open by its (zero) stars";
    press(screen, 4);
    frames(1);
    EXPECT_TRUE(pushedScreens().empty());
    EXPECT_EQ(screen->mPulseWidgetID, 4);
    // The tap takes the flag away as well, so the pack is locked by both rules from here on.
    EXPECT_FALSE(screen->mPackUnlocked[2]);
    EXPECT_TRUE(played(10));
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(4 + 201)->mVisible) << "no \"X 0\"";

    // A locked pack tells the stars and the character, in the language's order.
    const struct {
        Torvane::Language language;
        const char* body;
    } notices[] = {{Torvane::LANGUAGE_ENGLISH_NTSC, "Collect 12 <duck>"}, {Torvane::LANGUAGE_JAPANESE, "<duck> x 12"}};
    for (const auto& n : notices) {
        Torvane::TextManager::mCurrentLanguage = n.language;
        // Ends the pulse of the tap before, so that both languages start from the same state.
        screen->mPulseTimer = 0.0f;
        press(screen, 5);
        frames(1);
        const PropertyList* dialogue = pushedDialogue();
        ASSERT_NE(dialogue, nullptr);
        EXPECT_EQ(text(*dialogue, "Header"), "Locked");
        EXPECT_EQ(text(*dialogue, "Body"), n.body);
        // The tap records the pack even though it stays locked: its name as the selected pack and
        // its index, 3, as the current one.
        EXPECT_EQ(GameSettings::selectedLevelPackName, "LP_LOCKED");
        EXPECT_EQ(GameSettings::currentLevelPackIndex, 3);
        // The pop is committed at once, so the chooser is on top again before the next language is
        // tried. The assertion below makes sure it is the same screen object, since the pointer is
        // used again.
        Torvane::ScreenManager::popScreen(true, false);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        ASSERT_EQ(Torvane::ScreenManager::peekTop(), screen);
    }
}

TEST_F(WorldSelectTest, TeaserWithoutStarsOnlySaysTooSoonAndBackLeavesOnce)
{
    database({{2, "LP_A"}, {20, "TOLVEK_STORY_TITLE_COMING", 1, 0, 1}}, levels("LP_A", 1, 0));
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);
    pushedScreens().clear();
    press(screen, 20);
    frames(1);
    ASSERT_EQ(pushedScreens(), std::vector<unsigned int>{Rururuvo::ST_Dialogue});
    const PropertyList* dialogue = pushedDialogue();
    ASSERT_NE(dialogue, nullptr);
    // The pack in the database is LP_A, but the text names "First Steps", the dictionary entry of
    // LP_ONE. The name in this sentence is therefore looked up under that key and not taken from
    // the rows.
    EXPECT_EQ(text(*dialogue, "Body"), "Finish First Steps first.");
    EXPECT_EQ(GameSettings::currentStoryline, 0);

    Torvane::ScreenManager::popScreen(true, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    pushedScreens().clear();
    // Button and back key come one after the other without a frame between them, and together they
    // may lead to the main menu just once.
    press(screen, 0);
    screen->backKeyPressed();
    frames(60, 0.05f);
    EXPECT_EQ(std::count(pushedScreens().begin(), pushedScreens().end(), Rururuvo::ST_MainMenu), 1);
}

TEST_F(WorldSelectTest, TeaserWithStarsClearsItsBadgeAndComesBackToTheFirstStoryline)
{
    // The 5 stars are spread over two levels as 3 and 2. The NewTolvekContent row is what makes
    // the badge appear.
    database({{2, "LP_A"}, {20, "TOLVEK_STORY_TITLE_COMING", 1, 0, 1}}, levels("LP_A", 1, 1, 5),
             "INSERT INTO PlayerData (EventName, EventValue) VALUES ('NewTolvekContent', 1);");
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mTolvekBadgeShown);
    ASSERT_NE(screen->mWidgetMgr->getWidget(1123), nullptr);
    frames(10, kFrame);
    // Ten frames are a sixth of a second, long enough for the pulse to move the scale away from 1.
    EXPECT_NE(screen->mWidgetMgr->getWidget(1123)->getLocalScale().x, 1.0f) << "the badge pulses";

    pushedScreens().clear();
    press(screen, 20);
    // The badge mark, the last storyline and the pack index are all changed by the tap itself,
    // before any frame runs, so the chooser opened next already finds them.
    EXPECT_EQ(intOf("SELECT EventValue FROM PlayerData WHERE EventName='NewTolvekContent'"), 0);
    EXPECT_EQ(GameSettings::lastStoryline, 1);
    EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
    frames(60, 0.05f);
    EXPECT_EQ(pushedScreens(), std::vector<unsigned int>{Rururuvo::ST_WorldSelect});
    // The chooser has been replaced by a new one of the same class, so it is fetched from the
    // stack and the old pointer is not used again.
    auto* again = dynamic_cast<Screen_WorldSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GameSettings::currentStoryline, 0);
    // The last storyline of 1 sends the entry to the first pack, the same rule as in the third
    // case of EntryWalksToThePackToPlay.
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 0) << "back from the other storyline: the first pack";
}

TEST_F(WorldSelectTest, AdZonesFollowTheHostAndTheStack)
{
    // Without a coming-soon page no zone is announced.
    database({{2, "LP_A"}}, levels("LP_A", 1, 0));
    ASSERT_NE(chooser(), nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 1);
    // The general MID_ShowAds is sent for any chooser, but the zone messages need a page to place
    // the zone on.
    for (int id : {Rururuvo::MID_LoadAdZone, Rururuvo::MID_ShowAdZone, Rururuvo::MID_SetAdZoneRect})
        EXPECT_EQ(bus->count(id), 0) << id;

    TearDown();
    SetUp();
    database({{2, "LP_A"}, {3, "COMING_SOON", 1, 0, 1}}, levels("LP_A", 1, 0));
    bool online = false;
    // The recorder answers the check during the call, as a host would. The flag is captured by
    // reference, so changing it later changes the answers that follow.
    bus->answers[Rururuvo::MID_CheckNetwork] = [&online](const Torvane::Message&) {
        Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportNetworkStatus);
        reply.mProperties.setValueForKey("IsConnected", Property(online ? 1 : 0));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
    };
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);
    std::vector<int> order;
    for (const Torvane::Message& m : bus->messages)
        if (m.mID >= Rururuvo::MID_ShowAdZone || m.mID == Rururuvo::MID_ShowAds)
            order.push_back(m.mID);
    // The messages after the first four are not compared. The minimum keeps a shorter list short,
    // as a plain resize would fill it up with zeros.
    order.resize(std::min<size_t>(order.size(), 4));
    EXPECT_EQ(order, (std::vector<int>{Rururuvo::MID_ShowAds, Rururuvo::MID_LoadAdZone, Rururuvo::MID_ShowAdZone,
                                       Rururuvo::MID_SetAdZoneRect}));
    const Torvane::Message* rect = bus->last(Rururuvo::MID_SetAdZoneRect);
    EXPECT_EQ(text(rect->mProperties, "zone"), "0");

    // Covered, then back on top.
    bus->messages.clear();
    screen->beingStacked();
    EXPECT_EQ(countSent(Rururuvo::MID_HideAdZone, 0), 1);
    EXPECT_EQ(countSent(Rururuvo::MID_HideAdZone, 1), 1);
    // A report while covered shows nothing and is left to others.
    Torvane::Message loaded(Torvane::MC_APPLICATION, Rururuvo::MID_ReportAdZoneLoaded);
    loaded.mProperties.setValueForKey("zone", Property(0));
    // The same report is sent again after regainedTop() and is then consumed, so the answer
    // depends on whether the chooser is covered.
    EXPECT_FALSE(screen->messageRx(loaded));
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAdZone), 0);
    screen->regainedTop();
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 1);
    EXPECT_EQ(countSent(Rururuvo::MID_ShowAdZone, 0), 1);
    EXPECT_EQ(countSent(Rururuvo::MID_ShowAdZone, 1), 0);
    EXPECT_TRUE(screen->messageRx(loaded));

    // Offline the zones were loaded once; the host's "no network" resets
    // them, and then a check goes out every two seconds and nothing loads.
    bus->messages.clear();
    // 125 frames are about 2.08 s, enough for one check at two seconds. The reply says offline,
    // which hides both zones and clears the loaded flag.
    frames(125, kFrame);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 1);
    EXPECT_EQ(countSent(Rururuvo::MID_HideAdZone), 2) << "loaded zones hidden when the network is gone";
    EXPECT_FALSE(screen->mAdZonesLoaded);
    EXPECT_GT(bus->count(Rururuvo::MID_SetAdZoneRect), 100) << "the rectangle every frame";
    // Another 240 frames bring the total to 365, about 6.08 s, so the checks at two, four and six
    // seconds make three.
    frames(240, kFrame);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 3);
    EXPECT_EQ(bus->count(Rururuvo::MID_LoadAdZone), 0);

    // Connected: the next poll loads both zones once.
    online = true;
    // Each run of 121 frames is a little over two seconds, so two polls take place. The zones
    // still load a single time, which shows that the second poll leaves loaded zones alone.
    frames(121, kFrame);
    frames(121, kFrame);
    EXPECT_EQ(countSent(Rururuvo::MID_LoadAdZone, 0), 1);
    EXPECT_EQ(countSent(Rururuvo::MID_LoadAdZone, 1), 1);

    // The network report is never consumed.
    ScreensTest::BusRecorder later;
    // The second recorder was added after the chooser, so it sees the report just because the
    // chooser passes it on.
    Torvane::Message status(Torvane::MC_APPLICATION, Rururuvo::MID_ReportNetworkStatus);
    status.mProperties.setValueForKey("IsConnected", Property(0));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(status);
    EXPECT_EQ(later.count(Rururuvo::MID_ReportNetworkStatus), 1);
}

TEST_F(WorldSelectTest, DeveloperDialoguesWalkTheirStagesAndReload)
{
    database({{2, "LP_A"}, {3, "LP_B", 0, 50}}, levels("LP_A", 1, 0) + levels("LP_B", 1, 0));
    Screen_WorldSelect* screen = chooser();
    ASSERT_NE(screen, nullptr);
    // Builds the answer a dialogue sends back. The chooser tells its own answers by the "ID"
    // value: 11 is consumed, 16 is left for others.
    auto answer = [](int id, int dialogueId) {
        Torvane::Message message(Torvane::MC_APPLICATION, id);
        message.mProperties.setValueForKey("ID", Property(dialogueId));
        return message;
    };
    press(screen, 1002);
    EXPECT_EQ(screen->mDebugUnlockStage, 1);
    EXPECT_FALSE(screen->messageRx(answer(Rururuvo::MID_ChooseDialogueNo, 16))) << "another dialogue's answer";
    // Each "No" moves on by one question, from stage 1 up to 5. One more "No" at stage 5 ends the
    // walk and sets the stage back to 0.
    for (int stage = 2; stage <= 5; ++stage) {
        EXPECT_TRUE(screen->messageRx(answer(Rururuvo::MID_ChooseDialogueNo, 11)));
        EXPECT_EQ(screen->mDebugUnlockStage, stage);
    }
    frames(1);
    ASSERT_NE(pushedDialogue(), nullptr);
    EXPECT_EQ(text(*pushedDialogue(), "Header"), "Unlock Pack One");
    EXPECT_TRUE(screen->messageRx(answer(Rururuvo::MID_ChooseDialogueNo, 11)));
    EXPECT_EQ(screen->mDebugUnlockStage, 0);

    // "Yes" on the first stage opens every pack and reloads the chooser.
    press(screen, 1002);
    pushedScreens().clear();
    EXPECT_TRUE(screen->messageRx(answer(Rururuvo::MID_ChooseDialogueYes, 11)));
    // LP_B asks for 50 stars and the player has none, so the 1 can only come from the developer's
    // "Yes".
    EXPECT_EQ(intOf("SELECT Unlocked FROM LevelPackInfo WHERE ID=3"), 1);
    frames(1);
    EXPECT_EQ(std::count(pushedScreens().begin(), pushedScreens().end(), Rururuvo::ST_WorldSelect), 1);
    EXPECT_EQ(ScreensTest::stackIds().back(), static_cast<unsigned int>(Rururuvo::ST_WorldSelect));

    // "No" on the reset reloads the chooser with "UnlockPresent".
    screen = dynamic_cast<Screen_WorldSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    // The plain reload passed no such key, so the flag seen at the end has to come from the reset
    // question.
    EXPECT_FALSE(screen->mUnlockPresent);
    press(screen, 1007);
    // The reset question has stage 6, outside the walk from 1 to 5, so its answer cannot be taken
    // for one of the unlock questions although both use dialogue 11.
    EXPECT_EQ(screen->mDebugUnlockStage, 6);
    EXPECT_TRUE(screen->messageRx(answer(Rururuvo::MID_ChooseDialogueNo, 11)));
    EXPECT_EQ(bus->count(Rururuvo::MID_ResetDatabase), 0);
    frames(1);
    // The reload made a new chooser, so the pointer is taken from the stack again before its flag
    // is read.
    screen = dynamic_cast<Screen_WorldSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mUnlockPresent);
}

TEST_F(WorldSelectTest, ReturningFromTheDemoRebuildsTheSoundWithTheStoredSwitches)
{
    // The rows cross the two switches, so a mix-up of sound and music would show. Null pointers
    // leave the Settings rows out, and then both are expected on. A music group of -1 means that
    // nothing is playing.
    const struct {
        const char* audio;
        const char* music;
        float soundVolume;
        bool soundOn;
        bool musicOn;
        int musicGroup;
    } cases[] = {
        {"0", "1", 0.0f, false, true, 0},
        {"1", "0", 1.0f, true, false, -1},
        {nullptr, nullptr, 1.0f, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audio ? c.audio : "no rows");
        TearDown();
        SetUp();
        std::string settings;
        if (c.audio)
            settings = std::string("INSERT INTO Settings VALUES ('AudioOn', '") + c.audio + "'), ('MusicOn', '" +
                       c.music + "');";
        database({{2, "LP_A"}}, levels("LP_A", 1, 0), settings);
        // SetUp has already started a sound manager. Without this teardown its groups and volumes
        // would still be there, and the checks could pass without the chooser rebuilding anything.
        Torvane::SoundManager::teardown();
        ASSERT_NE(chooser(key("ReturningFromDovelDemo", 0)), nullptr);
        // The instance is fetched after the chooser has opened, because the one from SetUp is
        // gone.
        Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
        // The three groups are the sound effects 10, 132 and 212. The music group in the same list
        // is not counted among them.
        EXPECT_EQ(sound->getSoundGroups().size(), 3u) << "the sound list read again";
        EXPECT_FLOAT_EQ(sound->getSoundVolume(), c.soundVolume);
        EXPECT_EQ(GameSettings::soundOn, c.soundOn);
        EXPECT_EQ(GameSettings::musicOn, c.musicOn);
        EXPECT_EQ(sound->getCurrentMusicGroup(), c.musicGroup);
        // The music volume is checked just for the case with music off, where it has to be silent
        // as well as stopped.
        if (!c.musicOn) {
            EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.0f);
        }
    }
}

} // namespace
