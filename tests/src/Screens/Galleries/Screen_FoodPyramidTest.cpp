/*
 * Opens the food gallery screen over a small player database and checks its widgets, timers,
 * sounds and pushed dialogues. A test sets the rows with database() before it opens the screen,
 * since what the screen shows is settled by the rows it finds on opening. Widgets are reached by
 * number: tiers count up from 101, captions from 300 and foods from 400, so food 4 is widget 404
 * on tier 4 / 3 = 1. The screen manager, sound manager and settings are statics shared between
 * tests, which is why SetUp and TearDown reset them. Time is fed in by hand through update() or
 * frames(), so the glide and the pop-in can be checked at chosen moments.
 */
#include "support/ScreenContentFixture.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Galleries/Screen_FoodPyramid.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_FoodPyramid;
using Torvane::PropertyList;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_PushButton;

namespace {

// The shipped pyramid layout over a small player database of numbered foods
// (food_<ID>, four groups of three). Effect 130 sounds high.
class FoodPyramidTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        GameSettings::resetState();
        // A fixed seed makes any random choice of the screen repeat from run to run.
        Torvane::Random::seed(7);
        for (const char* name : {"/Data/SN_FoodPyramid.xml", "/Curves/one_to_one_bounce_fade.xml"})
            files->add(name, ScreensTest::readFile(std::string(CONTENT_DIR) + name));
        // At 880 Hz the tone lies far above the 300 Hz limit the pop-in test asks for.
        const std::vector<char> high = SoundTestSupport::sineWav(880.0f, 16000, 0.05f);
        files->add("/Sfx/high.wav", std::string(high.begin(), high.end()));
        files->add("/Audio/sounds.xml",
                   "<SoundList><Group id=\"130\"><Sound filename=\"/Sfx/high.wav\"/></Group></SoundList>");
        // The old manager goes before the output is switched, so the one made by getInstancePtr()
        // starts on the loopback device that toneFrequency() renders from.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
        // The texts go straight into the current language. The quotation pattern wraps the
        // description, so food 4 must read <<Yellow>>, which proves that both keys were looked up.
        auto& english = Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage];
        english["TOLVEK_CULINARY"] = "Menu";
        english["FOOD_QUOTATION"] = "<<%s>>";
        english["FOOD_DESCRIPTION_4"] = "Yellow";
        // Five captions are needed: with 13 rows the last food, 12, belongs to GROUP_4.
        for (int g = 0; g < 5; ++g)
            english["GROUP_" + std::to_string(g)] = "Group " + std::to_string(g);
    }

    void TearDown() override
    {
        // Screens are dropped first, while the settings and the sound manager they may still use
        // are there.
        Torvane::ScreenManager::reset();
        GameSettings::resetState();
        Torvane::SoundManager::teardown();
        ScreenContentTest::TearDown();
    }

    // rows foods with IDs from 0; found and viewed list the IDs with those
    // columns set. A later call refills the table of the same database.
    void database(int rows, const std::vector<int>& found, const std::vector<int>& viewed)
    {
        const auto has = [](const std::vector<int>& list, int id) {
            return std::find(list.begin(), list.end(), id) != list.end();
        };
        // The delete comes first so that a refill replaces the old rows instead of clashing with
        // their IDs.
        std::string sql = "DELETE FROM FoodInfo;";
        // Integer division puts three foods in a group. With found {4} and viewed {}, row 4
        // becomes food_4 in GROUP_1 with the flags 1 and 0, which makes it a new food.
        for (int id = 0; id < rows; ++id)
            sql += "INSERT INTO FoodInfo VALUES(" + std::to_string(id) + ", 'food_" + std::to_string(id) +
                   "', 'food_drumstick', 'GROUP_" + std::to_string(id / 3) + "', " + (has(found, id) ? "1" : "0") +
                   ", " + (has(viewed, id) ? "1" : "0") + ");";
        // Only the first call of a test creates the tables from the schema; later calls run just
        // the delete and inserts on the database already open.
        if (!mOpened) {
            openPlayerDatabase(ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql") + sql);
            mOpened = true;
            return;
        }
        sqlite3* db = Torvane::DatabaseManager::getDatabase(Torvane::DatabaseManager::firstEntryInMap());
        // A failed assertion here leaves only this helper, so the calling test would still run on.
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }

    // A failed open is reported here, but the null is still returned; callers need their own
    // ASSERT_NE before they use the screen.
    Screen_FoodPyramid* pyramid(const PropertyList& properties = PropertyList())
    {
        auto* screen = open<Screen_FoodPyramid>(Rururuvo::ST_FoodPyramid, properties);
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    // Opens the screen afresh, as a later visit would. The loader is installed again after the
    // reset, and the old messages are cleared so that bus->last() can't find one from the earlier
    // visit. Callers replace their old screen pointer with the returned one.
    Screen_FoodPyramid* reopen(const PropertyList& properties = PropertyList())
    {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        bus->messages.clear();
        return pyramid(properties);
    }

    // Gives null both for a missing widget and for one that is not a push button.
    static Widget_PushButton* button(Screen_FoodPyramid* screen, int id)
    {
        return dynamic_cast<Widget_PushButton*>(screen->mWidgetMgr->getWidget(id));
    }

    // A missing button or texture gives an empty string, so a comparison fails instead of
    // crashing.
    static std::string textureOf(Widget_PushButton* food)
    {
        return food && food->mNormalTexture ? food->mNormalTexture->getFileName() : std::string();
    }

    // Asks the database, not the screen, whether the visit was written down; -1 means there is no
    // such row, as distinct from a stored 0.
    static int hasViewed(int id)
    {
        Torvane::DatabaseIterator row("HasViewed", "FoodInfo", "ID = ?", "", Torvane::DatabaseValues{id});
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    // Renders the next twentieth of a second of the mix, 800 frames at 16000 Hz, and measures its
    // pitch. Each call moves playback on, so a sound heard by one call may be over by the next. A
    // level below 100 counts as silence and gives 0.
    static double toneFrequency()
    {
        Torvane::AudioDevice* device = Torvane::SoundManager::getInstancePtr()->getAudioDevice();
        Torvane::AudioDeviceSoftwareFormat format;
        device->getSoftwareFormat(&format);
        const int frames = format.sampleRate / 20;
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        device->renderLoopback(mixed.data(), frames);
        return SoundTestSupport::rms(mixed) < 100.0 ? 0.0 : SoundTestSupport::toneFrequency(mixed, format.sampleRate);
    }

    // The dialogue is stood in for by a plain screen that keeps the properties it was pushed with.
    // The result is null when something else is on top, and it points into that screen, so it must
    // not outlive it.
    static const PropertyList* topDialogue()
    {
        auto* top = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        return top && top->mName == Rururuvo::ST_Dialogue ? &top->properties : nullptr;
    }

    // Counts the recorded pushes, not the dialogues still open.
    static int dialogues()
    {
        const std::vector<unsigned int>& pushed = ScreensTest::pushedScreens();
        return static_cast<int>(std::count(pushed.begin(), pushed.end(), Rururuvo::ST_Dialogue));
    }

private:
    // Starts false for each test, because the test framework builds a new fixture object every
    // time.
    bool mOpened = false;
};

// Measures the foot in a pyramid of two tiers first, then expects it to sit lower by exactly the
// height of the tiers added in the second one.
TEST_F(FoodPyramidTest, TiersAreAddedFromTheTwoTemplatesInTurnAndPushTheFootDown)
{
    // The foot's place under tier 1 when the layout holds every tier.
    database(6, {}, {});
    // Six foods fill two tiers, 101 and 102, so 103 must not exist.
    Screen_FoodPyramid* screen = pyramid();
    ASSERT_NE(screen, nullptr);
    const float footUnderSecond =
        screen->mWidgetMgr->getWidget(199)->getWorldPosition().y - screen->mWidgetMgr->getWidget(102)->getWorldPosition().y;
    EXPECT_EQ(screen->mWidgetMgr->getWidget(103), nullptr);

    // Twelve foods need four tiers, which adds 103 and 104.
    database(12, {}, {});
    screen = reopen();
    ASSERT_NE(screen, nullptr);
    Torvane::WidgetManager& widgets = *screen->mWidgetMgr;
    ASSERT_NE(widgets.getWidget(104), nullptr);
    EXPECT_EQ(widgets.getWidget(105), nullptr);
    // Neighbouring tiers overlap by one unit, so each step down is h - 1: tier 2 lies one step
    // below widget 102 and tier 3 two steps.
    const float h = widgets.getWidget(102)->getSize().y;
    for (int tier : {2, 3}) {
        auto* added = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(101 + tier));
        // The templates alternate: tier 2 takes the background of 101 and tier 3 that of 102.
        auto* model = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(tier == 2 ? 101 : 102));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->mBGTexture, model->mBGTexture) << tier;
        EXPECT_NEAR(added->getWorldPosition().x, widgets.getWidget(102)->getWorldPosition().x, 0.01f);
        EXPECT_NEAR(added->getWorldPosition().y - widgets.getWidget(102)->getWorldPosition().y, (tier - 1) * (h - 1), 0.01f);
        EXPECT_NE(widgets.getWidget(200 + tier), nullptr) << "ornament " << tier;
        EXPECT_NE(widgets.getWidget(500 + tier), nullptr) << "caption backdrop " << tier;
    }
    EXPECT_NEAR(widgets.getWidget(199)->getWorldPosition().y - widgets.getWidget(102)->getWorldPosition().y,
                footUnderSecond + 2 * (h - 1), 0.01f);
    for (int tier = 0; tier < 4; ++tier)
        EXPECT_EQ(dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(300 + tier))->mText,
                  "Group " + std::to_string(tier));
    // The food buttons keep widget 400's size and lie on their tier like 400 to 402 on tier 0.
    for (int food = 0; food < 12; ++food) {
        // Food 7, for example, is measured against tier 101 + 7 / 3 = 103 and compared with widget
        // 400 + 7 % 3 = 401 on tier 101.
        Widget* made = widgets.getWidget(400 + food);
        ASSERT_NE(made, nullptr) << food;
        const Vector2 onTier = made->getWorldPosition() - widgets.getWidget(101 + food / 3)->getWorldPosition();
        const Vector2 model = widgets.getWidget(400 + food % 3)->getWorldPosition() - widgets.getWidget(101)->getWorldPosition();
        EXPECT_NEAR(onTier.x, model.x, 0.01f) << food;
        EXPECT_NEAR(onTier.y, model.y, 0.01f) << food;
        EXPECT_NEAR(made->getSize().x, widgets.getWidget(400)->getSize().x, 0.01f) << food;
    }
    // Three decorations a tier, whatever their kind.
    int decorations = 0;
    // Sums over the whole id range because the kind of decoration decides its id; hidden ones
    // don't count. Four tiers of three give 12.
    for (int id = 600; id < 900; ++id)
        decorations += widgets.getWidget(id) && widgets.getWidget(id)->mVisible;
    EXPECT_EQ(decorations, 12);
}

TEST_F(FoodPyramidTest, AShortLastTierShowsOnlyTheFoodsItHas)
{
    // Thirteen rows leave one food on the fifth tier, and its unused neighbours 413 and 414 are
    // never made. With one row, 401 and 402 exist all the same and must be hidden instead.
    const struct {
        int rows;
        std::vector<int> shown, hidden, absent;
    } cases[] = {
        {13, {412}, {}, {413, 414}},
        {1, {400}, {401, 402}, {403}},
        {0, {}, {}, {403}},
    };
    for (const auto& c : cases) {
        database(c.rows, {}, {});
        Screen_FoodPyramid* screen = reopen();
        ASSERT_NE(screen, nullptr);
        for (int id : c.shown)
            EXPECT_TRUE(screen->mWidgetMgr->getWidget(id) && screen->mWidgetMgr->getWidget(id)->mVisible) << id;
        for (int id : c.absent)
            EXPECT_EQ(screen->mWidgetMgr->getWidget(id), nullptr) << c.rows << " rows: " << id;
        ASSERT_NE(screen->mScrollView, nullptr) << "the page scrolls with any number of rows";
        for (int id : c.hidden)
            EXPECT_FALSE(screen->mWidgetMgr->getWidget(id)->mVisible) << c.rows << " rows: " << id;
    }
}

TEST_F(FoodPyramidTest, UnfoundFoodsShowOutlinesAndNewOnesWaitDarkUntilTheirNextVisit)
{
    // Food 0 is found and seen, 4 and 5 are found but not yet seen, and the rest are not found.
    database(12, {0, 4, 5}, {0});
    Screen_FoodPyramid* screen = pyramid();
    ASSERT_NE(screen, nullptr);

    // Not found: outline, disabled, the layout's tint; no picture recorded.
    EXPECT_EQ(textureOf(button(screen, 401)), "/Textures/food_1_outline.png");
    EXPECT_FALSE(button(screen, 401)->mEnabled);
    EXPECT_EQ(button(screen, 401)->mDisabledColor, button(screen, 400)->mDisabledColor);
    EXPECT_EQ(screen->mFoodImages.count(1), 0u);
    // Found and seen: its picture, enabled.
    EXPECT_EQ(textureOf(button(screen, 400)), "/Textures/food_0.png");
    EXPECT_TRUE(button(screen, 400)->mEnabled);
    // Found since the last visit: its picture, written seen, dark and waiting.
    for (int id : {404, 405}) {
        EXPECT_EQ(textureOf(button(screen, id)), "/Textures/food_" + std::to_string(id - 400) + ".png");
        EXPECT_FALSE(button(screen, id)->mEnabled) << id;
        EXPECT_EQ(button(screen, id)->mDisabledColor, Torvane::Color(25, 25, 25, 255)) << id;
        // The row is marked on opening, before the pop-in has played, so leaving early still uses
        // up the food's newness.
        EXPECT_EQ(hasViewed(id - 400), 1) << id;
    }
    EXPECT_EQ(screen->mNewWidgetIds, (std::vector<int>{404, 405}));
    // The 0.3125 s wait plus 1.25 s of pop-in.
    EXPECT_FLOAT_EQ(screen->mRevealTimer, 1.5625f);
    EXPECT_EQ(bus->last(Rururuvo::MID_ShowAds)->mProperties.getValueForKey("ScreenName")->asInt(), 27);
    EXPECT_EQ(GameSettings::currentStoryline, 1);

    // Both foods now read as viewed, so they are enabled at once and no timer starts.
    screen = reopen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mNewWidgetIds.empty());
    EXPECT_TRUE(button(screen, 404)->mEnabled);
    EXPECT_EQ(screen->mRevealTimer, 0.0f);
}

TEST_F(FoodPyramidTest, ThePageGlidesOnlyToANewestFoodBelowTheSecondTier)
{
    // No food is marked viewed, so all the found ones are new and the last in each list is the
    // newest. The limit lies between foods 6 and 7, although both are on tier 2.
    const struct {
        std::vector<int> found;
        bool glides;
    } cases[] = {{{4, 6}, false}, {{4, 7}, true}, {{10}, true}, {{}, false}};
    for (const auto& c : cases) {
        database(12, c.found, {});
        Screen_FoodPyramid* screen = reopen();
        ASSERT_NE(screen, nullptr);
        Torvane::Widget_ScrollableGroup* view = screen->mScrollView;
        ASSERT_NE(view, nullptr);
        // A negative dolly time means that no glide is running.
        EXPECT_EQ(view->mDollyTime >= 0.0f, c.glides) << c.found.size() << " new foods";
        if (c.glides) {
            EXPECT_NEAR(view->mDollyTo.y, view->_widgetPositionToOffset(400 + c.found.back()).y, 0.01f);
        } else {
            EXPECT_NEAR(view->mOffset.y, view->_relativePositionToOffset(Vector2(0.0f, -1.0f)).y, 0.01f);
        }
    }

    // The pop-in waits for the glide, then 0.3125 s more.
    database(12, {7}, {});
    Screen_FoodPyramid* screen = reopen();
    ASSERT_NE(screen, nullptr);
    int glideFrames = 0;
    // The cap of 300 frames, 5 s, keeps a glide that never ends from hanging the test.
    while (screen->mScrollView->mDollyTime >= 0.0f && glideFrames < 300) {
        screen->update(1.0f / 60.0f, true);
        ++glideFrames;
    }
    EXPECT_NEAR(glideFrames / 60.0f, 2.0f, 0.05f);
    EXPECT_GT(screen->mRevealTimer, 1.5f) << "the timer waited for the glide";
    // 0.28 s is still inside the 0.3125 s wait; the next 0.05 s brings it to 0.33 s and past it.
    screen->update(0.28f, true);
    EXPECT_FALSE(button(screen, 407)->mEnabled);
    screen->update(0.05f, true);
    EXPECT_TRUE(button(screen, 407)->mEnabled);
}

TEST_F(FoodPyramidTest, NewFoodsPopInTogetherWithOneSoundAndEndAtRestSize)
{
    database(12, {0, 1}, {});
    Screen_FoodPyramid* screen = pyramid();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->mBounceCurveLoaded);
    // Renders and drops one slice, so that sound left from opening the screen isn't taken for the
    // pop.
    toneFrequency();

    // Just past the 0.3125 s wait, so the bounce curve is read almost at its start: narrow by 0.35
    // and tall by 0.35.
    screen->update(0.3126f, true);
    for (int id : {400, 401}) {
        EXPECT_TRUE(button(screen, id)->mEnabled) << id;
        EXPECT_NEAR(button(screen, id)->getLocalScale().x, 0.65f, 0.02f) << "curve at 0";
        EXPECT_NEAR(button(screen, id)->getLocalScale().y, 1.35f, 0.02f);
    }
    EXPECT_GT(toneFrequency(), 300.0) << "the pop";
    // Brings the total to 1.5624 s, a hair short of 1.5625 s, so the curve is read near its end
    // while the pop-in still runs. The 0.01 s update further down then finishes it and empties the
    // list.
    screen->update(1.2498f, true);
    for (int id : {400, 401}) {
        EXPECT_NEAR(button(screen, id)->getLocalScale().x, 1.0f, 0.01f) << "curve at 1";
        EXPECT_NEAR(button(screen, id)->getLocalScale().y, 1.0f, 0.01f);
    }
    EXPECT_EQ(toneFrequency(), 0.0) << "one pop for both foods";
    screen->update(0.01f, true);
    EXPECT_TRUE(screen->mNewWidgetIds.empty());

    // One long frame ends the pop-in with the foods usable at rest size.
    database(12, {0, 1}, {});
    screen = reopen();
    ASSERT_NE(screen, nullptr);
    // This frame jumps over both the start and the end of the pop-in, so enabling the foods and
    // restoring the scale can't depend on a frame landing in between. The scale must be exactly 1
    // here.
    screen->update(2.0f, true);
    EXPECT_TRUE(screen->mNewWidgetIds.empty());
    for (int id : {400, 401}) {
        EXPECT_TRUE(button(screen, id)->mEnabled) << id;
        EXPECT_EQ(button(screen, id)->getLocalScale().x, 1.0f);
        EXPECT_EQ(button(screen, id)->getLocalScale().y, 1.0f);
    }
}

TEST_F(FoodPyramidTest, MoveToWidgetSnapsThePageToThatFood)
{
    database(12, {}, {});
    PropertyList properties;
    // The property holds a widget id, not a food ID: 404 is food 4.
    properties.setValueForKey("MoveToWidget", Torvane::Property(404));
    Screen_FoodPyramid* screen = pyramid(properties);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mMoveToWidget, 404);
    Torvane::Widget_ScrollableGroup* view = screen->mScrollView;
    // Both offsets are clamped, since the view can't scroll beyond its content.
    const Vector2 toFood = view->_clampOffset(view->_widgetPositionToOffset(404));
    const Vector2 toTop = view->_clampOffset(view->_relativePositionToOffset(Vector2(0.0f, -1.0f)));
    // If the two offsets were the same, a page that never moved would pass too.
    ASSERT_GT(std::fabs(toFood.y - toTop.y), 1.0f);
    EXPECT_NEAR(view->mOffset.y, toFood.y, 0.01f);
}

TEST_F(FoodPyramidTest, AFoundFoodOpensItsDescriptionOnceUntilTheDialogueCloses)
{
    // Both foods are already viewed, so they can be pressed without waiting for a pop-in.
    database(12, {1, 4}, {1, 4});
    Screen_FoodPyramid* screen = pyramid();
    ASSERT_NE(screen, nullptr);

    screen->handleEvent(401 + 1, Torvane::Widget::WidgetActionRet(), nullptr);
    // The update lets a pushed screen reach the stack before the dialogues are counted.
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(dialogues(), 0) << "food 2 is not found";

    screen->handleEvent(404, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    ASSERT_EQ(dialogues(), 1);
    const PropertyList* shown = topDialogue();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getValueForKey("DialogueType")->asInt(), 0);
    EXPECT_EQ(shown->getValueForKey("Header")->asString(), "Menu");
    EXPECT_EQ(shown->getValueForKey("Body")->asString(), "<<Yellow>>");
    EXPECT_EQ(shown->getValueForKey("Image")->asString(), "/Textures/food_4.png");
    EXPECT_EQ(shown->getValueForKey("ID")->asInt(), 9);
    EXPECT_FLOAT_EQ(shown->getValueForKey("TextScale")->asFloat(), 1.4f);
    const Torvane::Message* logged = bus->last(Rururuvo::MID_LogAnalyticsEvent);
    ASSERT_NE(logged, nullptr);
    EXPECT_EQ(logged->mProperties.getValueForKey("Event")->asString(), "MiscEvent");
    EXPECT_EQ(logged->mProperties.getValueForKey("FoodPressed")->asInt(), 4);

    screen->handleEvent(401, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(dialogues(), 1) << "nothing while the dialogue is open";
    // Called by hand, as the dialogue is never popped here; this call is what lets the foods open
    // a dialogue again.
    screen->regainedTop();
    screen->handleEvent(401, Torvane::Widget::WidgetActionRet(), nullptr);
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(dialogues(), 2);
    EXPECT_EQ(topDialogue()->getValueForKey("Image")->asString(), "/Textures/food_1.png");
}

TEST_F(FoodPyramidTest, TheBackKeyLeavesOnceAndAloneOpensThePackChooser)
{
    database(3, {}, {});
    // Pushed over screen 3, leaving must uncover it; as the only screen, leaving must bring up
    // screen 4.
    const struct {
        bool alone;
        std::vector<unsigned int> after;
    } cases[] = {{false, {3}}, {true, {4}}};
    for (const auto& c : cases) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        // This test pushes the screen itself to control what lies below it, so it has to register
        // the maker too.
        ScreensTest::screenMakers()[Rururuvo::ST_FoodPyramid] = [] { return new Screen_FoodPyramid(); };
        if (!c.alone)
            Torvane::ScreenManager::pushScreen(3);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_FoodPyramid);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        auto* screen = dynamic_cast<Screen_FoodPyramid*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(screen, nullptr);
        // Two requests to leave come in a row. If both took effect, the stack would not end with
        // the single expected screen.
        screen->handleEvent(0, Torvane::Widget::WidgetActionRet(), nullptr);
        screen->backKeyPressed();
        // 90 frames of 0.05 s, 4.5 s in all, give the change of screens time to finish.
        frames(90, 0.05f);
        EXPECT_EQ(ScreensTest::stackIds(), c.after) << c.alone;
    }
}

} // namespace
