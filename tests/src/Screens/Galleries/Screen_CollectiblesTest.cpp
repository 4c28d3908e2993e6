/*
 * Checks the collectibles wall: how the entry turns stored items and bonus levels into widgets,
 * writes unlocks back, and then plays the reveal, the presses and the dialogues. Most tests call
 * database(), open the screen with wall() or reopen(), drive it by handleEvent() and update(), and
 * read its fields, the rows, the messages or the sound. Item n sits in widget n + 1, three items
 * make a row, and row r has its bonus button in widget 100 + r. Sound goes to a loopback device,
 * so tests can tell by pitch which effect was played.
 */
#include "support/ScreenContentFixture.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Galleries/Screen_Collectibles.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/AchievementManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Collectibles;
using Torvane::AchievementManager;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// The shipped wall layout over a small player database: items 0 to 11 and
// five rows of the bonus pack. Effect 10 sounds low, 130 high.
class CollectiblesTest : public ScreensTest::ScreenContentTest {
protected:
    // The base set-up provides the file store used below. Reading the shipped layout and curve
    // keeps positions and animation as the game has them.
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        GameSettings::resetState();
        for (const char* name : {"/Data/SN_Collectibles-Lite.xml", "/Curves/one_to_one_bounce_fade.xml"})
            files->add(name, ScreensTest::readFile(std::string(CONTENT_DIR) + name));
        // The tones lie far apart, 220 and 880 Hz, so a threshold of 300 Hz tells them from each
        // other. Each lasts 0.05 s, the same length as one reading by toneFrequency().
        const std::vector<char> low = SoundTestSupport::sineWav(220.0f, 16000, 0.05f);
        const std::vector<char> high = SoundTestSupport::sineWav(880.0f, 16000, 0.05f);
        files->add("/Sfx/low.wav", std::string(low.begin(), low.end()));
        files->add("/Sfx/high.wav", std::string(high.begin(), high.end()));
        files->add("/Audio/sounds.xml", "<SoundList><Group id=\"10\"><Sound filename=\"/Sfx/low.wav\"/></Group>"
                                        "<Group id=\"130\"><Sound filename=\"/Sfx/high.wav\"/></Group></SoundList>");
        // The output has to be chosen between the teardown and the init, so that the new sound
        // manager opens the loopback device instead of real hardware.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
        auto& english = Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage];
        english["THIS_LEVEL_LOCKED"] = "Locked";
        english["FIND_MORE_COLLECTIBLES"] = "Find more";
        english["ITEM_NAME_0"] = "Pebble";
        english["ITEM_DESCRIPTION_0"] = "Round";
    }

    // The screens are dropped first, while the sound manager and the singletons they may use still
    // exist.
    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        AchievementManager::getInstancePtr()->reset();
        Rururuvo::NotificationSingleton::reset();
        GameSettings::resetState();
        Torvane::SoundManager::teardown();
        ScreenContentTest::TearDown();
    }

    // found and viewed list the items (of 0 to 11) with those columns set;
    // bonus row 0 stores rowZeroUnlocked, the other rows are stored locked.
    void database(const std::vector<int>& found, const std::vector<int>& viewed, bool rowZeroUnlocked)
    {
        std::string sql = ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql");
        // The number in the name has two digits: item 0 becomes collectible_00 and item 11 becomes
        // collectible_11. The values are given without column names, so their order must follow
        // the schema: ID, found, name, viewed.
        for (int id = 0; id < 12; ++id) {
            const bool isFound = std::find(found.begin(), found.end(), id) != found.end();
            const bool isViewed = std::find(viewed.begin(), viewed.end(), id) != viewed.end();
            sql += "INSERT INTO CollectibleInfo VALUES(" + std::to_string(id) + ", " + (isFound ? "1" : "0") +
                   ", 'collectible_" + (id < 10 ? "0" : "") + std::to_string(id) + "', " + (isViewed ? "1" : "0") +
                   ");";
        }
        // Whatever the arguments, B1 is stored unlocked and B2 to B4 locked. The stars are 2, 0,
        // 3, 0 and 0. There are five rows but items for four, so the last row cannot be opened by
        // its items.
        sql += "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, Unlocked) VALUES "
               "(1, 'B0', '/Levels/b0', 'LP_BONUS', 2, " +
               std::string(rowZeroUnlocked ? "1" : "0") +
               "), (2, 'B1', '/Levels/b1', 'LP_BONUS', 0, 1), (3, 'B2', '/Levels/b2', 'LP_BONUS', 3, 0),"
               "(4, 'B3', '/Levels/b3', 'LP_BONUS', 0, 0), (5, 'B4', '/Levels/b4', 'LP_BONUS', 0, 0);"
               "INSERT INTO LevelPackInfo (ID, PackName, PackType, Storyline) VALUES (2, 'LP_ONE', 0, 0);"
               "INSERT INTO Achievements (ID, Hidden, Points, PercentComplete) VALUES "
               "('ACH_UNLOCK_A_BONUS_LEVEL', 0, 10, 0);";
        openPlayerDatabase(sql);
        // The achievements are read from the table, so the manager is cleared and loaded after the
        // database is open.
        AchievementManager::getInstancePtr()->reset();
        AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    }

    Screen_Collectibles* wall()
    {
        auto* screen = open<Screen_Collectibles>(Rururuvo::ST_Collectibles, PropertyList());
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    // Leaves the wall at once and opens it again.
    Screen_Collectibles* reopen()
    {
        // The database is kept, so the second wall sees what the first one stored. The messages
        // are cleared to make later counts belong to the new entry.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        bus->messages.clear();
        return wall();
    }

    // Gives -1 when no row matches, which keeps a missing row apart from a stored 0.
    static int storedInt(const std::string& column, const std::string& table, const std::string& where)
    {
        Torvane::DatabaseIterator row(column, table, where);
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    // Renders the next twentieth of a second, 800 frames at 16000 Hz, and returns its pitch, or
    // 0.0 if it is nearly silent. Rendering uses the sound up, so tests also call this before an
    // action to drop what was still playing.
    static double toneFrequency()
    {
        Torvane::AudioDevice* device = Torvane::SoundManager::getInstancePtr()->getAudioDevice();
        Torvane::AudioDeviceSoftwareFormat format;
        // The buffer is sized by the format that the device reports, which need not be the one
        // asked for in init().
        device->getSoftwareFormat(&format);
        const int frames = format.sampleRate / 20;
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        device->renderLoopback(mixed.data(), frames);
        return SoundTestSupport::rms(mixed) < 100.0 ? 0.0 : SoundTestSupport::toneFrequency(mixed, format.sampleRate);
    }

    // Dialogues pushed so far, and the keys of the one on top.
    static int dialogues()
    {
        // Counts pushes over the whole run of the loader, including screens closed since. A push
        // shows up after ScreenManager::update(), so tests call that with 0.0f before they count.
        const std::vector<unsigned int>& pushed = ScreensTest::pushedScreens();
        return static_cast<int>(std::count(pushed.begin(), pushed.end(), Rururuvo::ST_Dialogue));
    }
    static const PropertyList& topDialogue()
    {
        // The empty list stands in when no dialogue is on top. Looking up a key in it finds
        // nothing, so tests assert on dialogues() before they read a value.
        static const PropertyList none;
        auto* top = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        return top && top->mName == Rururuvo::ST_Dialogue ? top->properties : none;
    }

    int analytics(const char* key)
    {
        int n = 0;
        // The comparison and the key test combine to one bool, so each matching message adds 1.
        for (const Torvane::Message& message : bus->messages)
            n += message.mID == Rururuvo::MID_LogAnalyticsEvent && message.mProperties.keyExists(key);
        return n;
    }

    // Null stands for a missing id as well as for a widget of another type.
    template <typename W>
    W* widget(Screen_Collectibles* screen, int id)
    {
        return dynamic_cast<W*>(screen->mWidgetMgr->getWidget(id));
    }
};

TEST_F(CollectiblesTest, EntryFillsFoundNewAndLockedItemsAndLeavesTheSkippedOnesAlone)
{
    // The rows are set up to differ: row 0 has items 0 and 1 but not 2, row 1 has its three items,
    // row 2 lacks item 7, and row 3 has none. Item 1 is the one new item that the wall is expected
    // to show.
    database({0, 1, 3, 4, 5, 6, 8}, {0, 6, 8}, true);
    Screen_Collectibles* screen = wall();
    ASSERT_NE(screen, nullptr);

    // Items 3 to 5: nothing recorded, their layout kept. Bonus row 1, which
    // they would unlock, opens by its stored flag alone.
    for (int id : {3, 4, 5}) {
        EXPECT_EQ(screen->mCollectibleImages.count(id), 0u) << id;
        EXPECT_FALSE(widget<Torvane::Widget_PushButton>(screen, id + 1)->mEnabled) << id;
    }
    EXPECT_TRUE(screen->mBonusLevelUnlocked[1]);
    EXPECT_EQ(widget<Torvane::Widget_PushButton>(screen, 101)->mText, "2");

    // Item 7 not found: disabled, its "?" on the row of bonus level 102.
    EXPECT_FALSE(widget<Torvane::Widget_PushButton>(screen, 8)->mEnabled);
    bool markOnRow = false;
    // The mark takes its x from the item's own widget 8 and its y from the bonus button of row 2.
    // The marks have no known id here, so the whole list is searched for one at that spot.
    const Vector2 expected(screen->mWidgetMgr->getWidget(8)->getWorldPosition().x,
                           screen->mWidgetMgr->getWidget(102)->getWorldPosition().y);
    for (Torvane::Widget* mark : screen->mUnfoundMarks)
        markOnRow |= std::fabs(mark->getWorldPosition().x - expected.x) < 0.01f &&
                     std::fabs(mark->getWorldPosition().y - expected.y) < 0.01f;
    EXPECT_TRUE(markOnRow);
    // Items 3 to 5 are found, so five of the twelve remain without being found, and each has one
    // mark.
    EXPECT_EQ(screen->mUnfoundMarks.size(), 5u) << "items 2, 7, 9, 10, 11";

    // Item 1 found and not yet viewed: written viewed, queued, held disabled.
    EXPECT_EQ(storedInt("HasViewed", "CollectibleInfo", "ID = 1"), 1);
    EXPECT_EQ(screen->mNewWidgetIds, std::vector<int>{2});
    // The widget stays disabled until its turn in the reveal, even though the item is found.
    EXPECT_FALSE(widget<Torvane::Widget_PushButton>(screen, 2)->mEnabled);
    EXPECT_FLOAT_EQ(screen->mRevealTimer, 1.5625f);
    EXPECT_EQ(screen->mGlideWidgetId, -1) << "the first rows need no glide";

    // Row 0 stored unlocked opens without its items; row 2 lacks item 7.
    EXPECT_TRUE(screen->mBonusLevelUnlocked[0]);
    EXPECT_EQ(screen->mBonusLevelFiles[0], "/Levels/b0");
    EXPECT_EQ(widget<Torvane::Widget_PushButton>(screen, 100)->mText, "1");
    EXPECT_FALSE(screen->mBonusLevelUnlocked[2]);
    EXPECT_FALSE(widget<Torvane::Widget_PushButton>(screen, 102)->mEnabled);

    // Rows past the table are hidden; the ones read stay.
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(12)->mVisible);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(13)->mVisible);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(105)->mVisible);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_HideAds), 0);
    // The 5 is the sum of the stored stars, 2 + 0 + 3, and 15 is three for each of the five bonus
    // levels.
    EXPECT_EQ(widget<Torvane::Widget_Label>(screen, 600)->mText, "5/15");
}

TEST_F(CollectiblesTest, ARowWhoseThreeItemsAreFoundUnlocksOnceAndOpensPlainlyAfterwards)
{
    // The items of row 2 are found and already viewed, and its level B2 is stored locked. The
    // unlock is then the one new thing, so the queue holds 102 and no item.
    database({6, 7, 8}, {6, 7, 8}, false);
    Screen_Collectibles* screen = wall();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(storedInt("Unlocked", "LevelInfo", "Name = 'B2'"), 1);
    EXPECT_TRUE(screen->mBonusLevelUnlocked[2]);
    EXPECT_EQ(screen->mNewWidgetIds, std::vector<int>{102});
    EXPECT_EQ(bus->count(Rururuvo::MID_HideAds), 1);
    EXPECT_EQ(analytics("Achievement"), 1);
    // The notification centre is idle here, so the ads come back on the first
    // frame, after the entry had hidden them.
    std::vector<int> adMessages;
    for (const Torvane::Message& message : bus->messages)
        if (message.mID == Rururuvo::MID_ShowAds || message.mID == Rururuvo::MID_HideAds)
            adMessages.push_back(message.mID);
    EXPECT_EQ(adMessages, (std::vector<int>{Rururuvo::MID_HideAds, Rururuvo::MID_ShowAds}));
    EXPECT_FALSE(screen->mBonusLevelJustUnlocked);

    // B2 is now stored unlocked, so the second entry finds nothing to announce: no queue, no
    // hidden ads, no achievement event, and the button is usable at once.
    screen = reopen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mBonusLevelUnlocked[2]);
    EXPECT_TRUE(widget<Torvane::Widget_PushButton>(screen, 102)->mEnabled);
    EXPECT_TRUE(screen->mNewWidgetIds.empty());
    EXPECT_EQ(bus->count(Rururuvo::MID_HideAds), 0);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 1);
    EXPECT_EQ(analytics("Achievement"), 0);
}

// The wall and the level chooser show one unlock state: the stored flag,
// which winning the level before sets and which the row's three items set.
TEST_F(CollectiblesTest, EveryBonusRowOpensAsTheLevelChooserShowsIt)
{
    database({6, 7, 8}, {6, 7, 8}, true);
    // Turns the stored flags round from what database() wrote: B1 is closed so that winning the
    // level before it has something to open, and B3 is opened without its items.
    ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(0, "UPDATE LevelInfo SET Unlocked=0 WHERE Name='B1'"));
    ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(0, "UPDATE LevelInfo SET Unlocked=1 WHERE Name='B3'"));
    // The first bonus level won, booked as the level screen books it.
    GameSettings::currentLevelPackName = "LP_BONUS";
    GameSettings::currentLevelIndex = 0;
    ASSERT_TRUE(GameSettings::unlockNextLevel());
    // The pack name is cleared before the wall opens, because a current bonus pack makes the page
    // start at that level's button.
    GameSettings::currentLevelPackName.clear();

    Screen_Collectibles* screen = wall();
    ASSERT_NE(screen, nullptr);
    const struct {
        int row;
        bool open;
        const char* why;
    } rows[] = {
        {0, true, "stored unlocked"},
        {1, true, "the level before it was won"},
        {2, true, "its three items are found"},
        {3, true, "stored unlocked without its items"},
        {4, false, "neither stored nor its items found"},
    };
    // Four places must agree for each row: the stored flag, the screen's unlock state, the file to
    // start and the number on the button. A locked row has an empty file and no text, and an open
    // row 2 shows "3".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string name = "B" + std::to_string(row.row);
        EXPECT_EQ(storedInt("Unlocked", "LevelInfo", "Name = '" + name + "'"), row.open ? 1 : 0);
        EXPECT_EQ(screen->mBonusLevelUnlocked[row.row], row.open);
        EXPECT_EQ(screen->mBonusLevelFiles[row.row], row.open ? "/Levels/b" + std::to_string(row.row) : "");
        auto* button = widget<Torvane::Widget_PushButton>(screen, 100 + row.row);
        EXPECT_EQ(button->mText, row.open ? std::to_string(row.row + 1) : "");
    }
    // Only the row its items opened now is announced and revealed.
    EXPECT_EQ(screen->mNewWidgetIds, std::vector<int>{102});
    EXPECT_TRUE(widget<Torvane::Widget_PushButton>(screen, 101)->mEnabled);
    EXPECT_TRUE(widget<Torvane::Widget_PushButton>(screen, 103)->mEnabled);
    EXPECT_FALSE(widget<Torvane::Widget_PushButton>(screen, 104)->mEnabled);
}

TEST_F(CollectiblesTest, ReturningFromABonusLevelStartsThePageAtItsButton)
{
    // Nothing is found, so no reveal moves the page and the offset after the entry is the starting
    // one.
    database({}, {}, false);
    const struct {
        const char* pack;
        int index;
        bool atButton;
    } cases[] = {{"LP_BONUS", 4, true}, {"LP_BONUS_DRASKEL", 4, true}, {"LP_ONE", 4, false}, {"LP_BONUS", 19, false}};
    for (const auto& c : cases) {
        GameSettings::currentLevelPackName = c.pack;
        GameSettings::currentLevelIndex = c.index;
        Screen_Collectibles* screen = reopen();
        ASSERT_NE(screen, nullptr);
        Torvane::Widget_ScrollableGroup* view = screen->mScrollView;
        ASSERT_NE(view, nullptr);
        const Vector2 toButton = view->_clampOffset(view->_widgetPositionToOffset(104));
        const Vector2 toTop = view->_clampOffset(view->_relativePositionToOffset(Vector2(0, -1)));
        // The two targets must differ clearly, or the comparison below could not tell a start at
        // the button from one at the top.
        ASSERT_GT(std::fabs(toButton.y - toTop.y), 1.0f);
        EXPECT_NEAR(view->mOffset.y, (c.atButton ? toButton : toTop).y, 0.01f) << c.pack << " " << c.index;
    }
}

TEST_F(CollectiblesTest, NewItemsPopInAfterTheGlideAndTapsWaitForThem)
{
    // Both items are new. Item 0 is in the first row and item 11 in the fourth, so the page has to
    // glide down before the reveal can be seen.
    database({0, 11}, {}, false);
    Screen_Collectibles* screen = wall();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mGlideWidgetId, 12) << "item 11 lies below the first rows";
    const Vector2 rest = screen->mWidgetMgr->getWidget(12)->getSize();

    // The tapped item is found, so what holds the dialogue back is the running reveal. The update
    // would carry out a push if one had been asked for.
    screen->handleEvent(1, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(dialogues(), 0) << "no tap during the reveal";

    int glideFrames = 0;
    // The glide is over once mDollyTime drops below zero. The limit of 300 frames, 5 s, ends the
    // loop if that does not happen, and the check on the duration then fails.
    while (screen->mScrollView->mDollyTime >= 0.0f && glideFrames < 300) {
        screen->update(1.0f / 60.0f, true);
        ++glideFrames;
    }
    EXPECT_NEAR(glideFrames / 60.0f, 2.0f, 0.05f);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(12)->mEnabled);
    // Drops what has sounded so far, so that the next reading hears the pop alone.
    toneFrequency();
    // The step stays short of 0.3125 s, and the next one reaches 0.28 + 0.05 = 0.33 s, so the two
    // updates lie on either side of the moment when the items appear.
    screen->update(0.28f, true);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(12)->mEnabled) << "0.3125 s after the glide";
    screen->update(0.05f, true);
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(12)->mEnabled);
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(1)->mEnabled);
    EXPECT_GT(toneFrequency(), 300.0) << "the high pop";
    // Two items appeared together, and the reading above used up the 0.05 s of one pop. A second
    // pop started later would be heard now.
    screen->update(0.05f, true);
    EXPECT_EQ(toneFrequency(), 0.0) << "one pop sound";

    // A long frame ends the reveal with everything usable at rest size.
    screen->update(2.0f, true);
    // One step of 2 s skips the rest of the animation. The size must land on the resting size
    // taken at the start, not on whatever the curve gave last.
    EXPECT_TRUE(screen->mNewWidgetIds.empty());
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(12)->mEnabled);
    EXPECT_NEAR(screen->mWidgetMgr->getWidget(12)->getSize().x, rest.x, 0.01f);
    EXPECT_NEAR(screen->mWidgetMgr->getWidget(12)->getSize().y, rest.y, 0.01f);
}

TEST_F(CollectiblesTest, ALockedFirstBonusLevelBouncesAndExplainsOnce)
{
    // Item 0 is found and viewed, so no reveal holds the tap back, and items 1 and 2 are missing,
    // so row 0 stays locked.
    database({0}, {0}, false);
    Screen_Collectibles* screen = wall();
    ASSERT_NE(screen, nullptr);
    const Vector2 size = screen->mLevelButtonSize;

    // Clears earlier sound, so the reading after the tap belongs to the tap.
    toneFrequency();
    screen->handleEvent(100, Torvane::Widget::WidgetActionRet(), nullptr);
    const double locked = toneFrequency();
    EXPECT_GT(locked, 0.0);
    EXPECT_LT(locked, 300.0) << "the low thud";
    // A tiny step shows the start of the bounce: the button is 0.75 times as wide and 1.25 times
    // as high as at rest. After another 0.5 s it must have its size back and the timer must stand
    // at exactly 0.
    screen->update(0.0001f, true);
    const Vector2 squeezed = screen->mWidgetMgr->getWidget(100)->mBaseSize;
    EXPECT_NEAR(squeezed.x, 0.75f * size.x, 0.05f);
    EXPECT_NEAR(squeezed.y, 1.25f * size.y, 0.05f);
    screen->update(0.5f, true);
    EXPECT_NEAR(screen->mWidgetMgr->getWidget(100)->mBaseSize.x, size.x, 0.01f);
    EXPECT_NEAR(screen->mWidgetMgr->getWidget(100)->mBaseSize.y, size.y, 0.01f);
    EXPECT_EQ(screen->mPressTimer, 0.0f);

    Torvane::ScreenManager::update(0.0f);
    ASSERT_EQ(dialogues(), 1);
    EXPECT_EQ(topDialogue().getValueForKey("Header")->asString(), "Locked");
    EXPECT_EQ(topDialogue().getValueForKey("Body")->asString(), "Find more");
    // The explanation carries no ID, unlike the dialogue of a found item, which has one.
    EXPECT_EQ(topDialogue().getValueForKey("ID"), nullptr);
    // With the dialogue open, neither the locked button nor the found item may react. The timer
    // still at 0 shows that the bounce is not started again either.
    screen->handleEvent(100, Torvane::Widget::WidgetActionRet(), nullptr);
    screen->handleEvent(1, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(dialogues(), 1) << "nothing while the dialogue is open";
    EXPECT_EQ(screen->mPressTimer, 0.0f);
}

TEST_F(CollectiblesTest, AFoundItemOpensItsDialogueAndLogsItsCollectibleId)
{
    database({0}, {0}, false);
    Screen_Collectibles* screen = wall();
    ASSERT_NE(screen, nullptr);
    // The test adds label 501 itself, so that the press on widget 1 has a visible marker to hide.
    auto* marker = new Torvane::Widget_Label(501, Vector2(10, 10), Vector2(10, 10));
    screen->mWidgetMgr->addWidget(marker, 1);

    screen->handleEvent(1, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    ASSERT_EQ(dialogues(), 1);
    const PropertyList& shown = topDialogue();
    // The texts come from the entries numbered by the item, ITEM_NAME_0 and ITEM_DESCRIPTION_0,
    // and the image path is built from its stored name collectible_00.
    EXPECT_EQ(shown.getValueForKey("ID")->asInt(), 8);
    EXPECT_EQ(shown.getValueForKey("Header")->asString(), "Pebble");
    EXPECT_EQ(shown.getValueForKey("Body")->asString(), "Round");
    EXPECT_EQ(shown.getValueForKey("Image")->asString(), "/Textures/collectible_00.png");
    EXPECT_FALSE(marker->mVisible);
    const Torvane::Message* logged = bus->last(Rururuvo::MID_LogAnalyticsEvent);
    ASSERT_NE(logged, nullptr);
    // The event logs the item's ID 0 and not the pressed widget's id 1.
    EXPECT_EQ(logged->mProperties.getValueForKey("CollectiblePressed")->asInt(), 0);

    // Closing the dialogue lets the next tap through.
    screen->regainedTop();
    EXPECT_FALSE(screen->mDialogueOpen);
    EXPECT_EQ(bus->last(Rururuvo::MID_ShowAds)->mProperties.getValueForKey("ScreenName")->asInt(), 13);
}

TEST_F(CollectiblesTest, TheBackKeyLeavesOnceAndAloneOpensThePackChooser)
{
    database({}, {}, false);
    const struct {
        bool alone;
        // With screen 3 underneath, leaving uncovers it. With nothing underneath, screen 4 must be
        // opened so that the stack does not end up empty.
        std::vector<unsigned int> after;
    } cases[] = {{false, {3}}, {true, {4}}};
    for (const auto& c : cases) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        // The maker lets the loader build the real wall for this id when it is pushed.
        ScreensTest::screenMakers()[Rururuvo::ST_Collectibles] = [] { return new Screen_Collectibles(); };
        if (!c.alone)
            Torvane::ScreenManager::pushScreen(3);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_Collectibles);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        auto* screen = dynamic_cast<Screen_Collectibles*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(screen, nullptr);
        // Ends the waiting time of the entry, since taps are ignored while the reveal runs.
        screen->mRevealTimer = 0.0f;
        // The button with id 0 and the back key both ask to leave. One exit must result, or the
        // first case would lose screen 3 as well.
        screen->handleEvent(0, Torvane::Widget::WidgetActionRet(), nullptr);
        screen->backKeyPressed();
        // Ninety frames of 0.05 s, 4.5 s in total, leave time for the exit to finish before the
        // stack is read.
        frames(90, 0.05f);
        EXPECT_EQ(ScreensTest::stackIds(), c.after) << c.alone;
    }
}

} // namespace
