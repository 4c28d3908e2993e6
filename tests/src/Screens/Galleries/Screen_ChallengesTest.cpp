/*
 * Checks the challenge list screen end to end: what it builds from the player database and what
 * its buttons then change. Most tests fill the database first, open the screen through list(),
 * then compare its widgets, the GameSettings statics and the stored rows. Widget ids carry the
 * link between them: a base such as 600 for play buttons or 700 for bonus buttons, plus a row or
 * poster index from 0. GameSettings, the screen stack and the text tables are shared statics, so
 * the fixture resets the first two around each test, and a test that changes the language puts it
 * back.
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
#include "Screens/Galleries/Screen_Challenges.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Challenges;
using Torvane::PropertyList;
using Torvane::Vector2;
using Torvane::Widget_Label;
using Torvane::Widget_PushButton;

namespace {

// The shipped challenge layout over a small player database: Tolvek's pack
// LP_T (storyline 1), a mystery pack LP_M (storyline 3) that holds one of
// LP_T's levels too, the bonus pack LP_BONUS_TOLVEK, and mystery challenges
// on levels of no pack.
class ChallengesTest : public ScreensTest::ScreenContentTest {
protected:
    // The base set-up must come first, because it provides the files object that the layout is
    // added to. The layout is the real one from the content directory, so a change to its widget
    // ids or sizes shows up here.
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        GameSettings::resetState();
        files->add("/Data/SN_Challenges.xml", ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_Challenges.xml"));
        // Texts are written into the table of the language that is current now. The placeholders
        // matter to the assertions: "Poster %d" yields "Poster 2" for the poster at index 1, and
        // "%L: %N" yields "Level T1-1: Green".
        auto& english = Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage];
        english["TOLVEK_CHALLENGE_NUMBER"] = "Poster %d";
        english["CHALLENGE_TITLE"] = "%L: %N";
        english["CHALLENGE_COMPLETE"] = "All done";
        english["BONUS_LEVEL_LOCKED"] = "Locked";
        english["LEVEL"] = "Level";
        english["TOLVEK_LEVEL_ABR"] = "T";
        english["LN_T1"] = "Green";
        english["DESC_1"] = "Fill the ducks";
    }

    // The screens go before the state they use: first the stack, then achievements and settings,
    // and the base fixture last.
    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        Torvane::AchievementManager::getInstancePtr()->reset();
        GameSettings::resetState();
        ScreenContentTest::TearDown();
    }

    // completed lists the IDs (1 to rows) of completed Tolvek challenges;
    // challenge i plays level /Levels/t<1 + (i - 1) % 3>. The bonus pack
    // holds bonusLevels levels; its first has 2 stars, its second 3.
    void database(int rows, const std::vector<int>& completed, int bonusLevels)
    {
        std::string sql = ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql");
        // /Levels/t2 is stored twice, with ID 1 in LP_M and ID 3 in LP_T. A lookup by file name
        // that ignores the storyline can therefore meet the mystery copy first, which the play
        // button test relies on.
        sql += "INSERT INTO LevelPackInfo (ID, PackName, PackType, Storyline) VALUES "
               "(2, 'LP_T', 0, 1), (3, 'LP_M', 0, 3), (-1, 'LP_BONUS_TOLVEK', 0, 1);"
               "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, Unlocked) VALUES "
               "(1, 'LN_T2', '/Levels/t2', 'LP_M', 0, 1),"
               "(2, 'LN_T1', '/Levels/t1', 'LP_T', 0, 1), (3, 'LN_T2', '/Levels/t2', 'LP_T', 0, 1),"
               "(4, 'LN_T3', '/Levels/t3', 'LP_T', 0, 1), (5, 'LN_SPECIAL', '/Levels/mining_lazer', 'LP_T', 0, 1);";
        // The Unlocked flags differ on purpose of the checks: b1 starts at 0, so a later 1 must
        // have been written by the screen, while b2 starts at 1 and has to stay so.
        const char* const bonus[] = {"(10, 'LN_B1', '/Levels/b1', 'LP_BONUS_TOLVEK', 2, 0)",
                                     "(11, 'LN_B2', '/Levels/b2', 'LP_BONUS_TOLVEK', 3, 1)",
                                     "(12, 'LN_B3', '/Levels/b3', 'LP_BONUS_TOLVEK', 1, 0)"};
        // bonusLevels must lie between 0 and 3, the number of entries in the array. With 0 the
        // pack exists but has no levels.
        for (int i = 0; i < bonusLevels; ++i)
            sql += std::string("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, Unlocked) VALUES ") +
                   bonus[i] + ";";
        // IDs run from 1 without gaps, so the row at list index i has ID i + 1.
        for (int id = 1; id <= rows; ++id) {
            // An ID in completed that is greater than rows has no effect, since it is not reached
            // here.
            const bool done = std::find(completed.begin(), completed.end(), id) != completed.end();
            // For ID 5 the level is 1 + (5 - 1) % 3 = 2, so the row holds /Levels/t2, 'ducks:5'
            // and 'DESC_5'. The requirement string differs from row to row, which lets a test tell
            // which challenge was started even when two share a level.
            sql += "INSERT INTO TolvekChallengeInfo (ID, Completed, LevelName, LevelRequirements, Desc) VALUES (" +
                   std::to_string(id) + ", " + (done ? "1" : "0") + ", '/Levels/t" + std::to_string(1 + (id - 1) % 3) +
                   "', 'ducks:" + std::to_string(id) + "', 'DESC_" + std::to_string(id) + "');";
        }
        // The mystery IDs start at 21, apart from the Tolvek IDs of these tests, so the ID behind
        // a button tells which table the list was read from. No Completed value is given for these
        // rows.
        sql += "INSERT INTO MysteryChallengeInfo (ID, LevelName, Desc) VALUES "
               "(21, '/Levels/m1', 'DESC_1'), (22, '/Levels/m2', 'DESC_1'), (23, '/Levels/m3', 'DESC_1');"
               "INSERT INTO Achievements (ID, Hidden, Points, PercentComplete) VALUES ('ACH_MINING_LASER', 1, 10, 0);";
        openPlayerDatabase(sql);
    }

    // Opens a fresh screen over the current database and settings. The stack is reset and the
    // loader installed again on each call, so a test can open the list several times. The messages
    // are cleared before the opening, so counts cover this entry alone. A failed opening is
    // reported here but still returned as null, which is why callers assert on the result.
    Screen_Challenges* list()
    {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        bus->messages.clear();
        auto* screen = open<Screen_Challenges>(Rururuvo::ST_Challenges, PropertyList());
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    // Gives null both for an id without a widget and for a widget of another type, so an ASSERT_NE
    // on the result checks existence and type together.
    template <typename W>
    static W* widget(Screen_Challenges* screen, int id)
    {
        return dynamic_cast<W*>(screen->mWidgetMgr->getWidget(id));
    }

    // A null label and a label without a texture both give an empty name, so a comparison with a
    // path fails as an ordinary expectation instead of crashing.
    static std::string textureOf(Widget_Label* label)
    {
        return label && label->mBGTexture ? label->mBGTexture->getFileName() : "";
    }
    static std::string textureOf(Widget_PushButton* button)
    {
        return button && button->mNormalTexture ? button->mNormalTexture->getFileName() : "";
    }

    // Reads the first matching row. The -1 for no match keeps a missing row apart from a stored 0.
    static int storedInt(const std::string& column, const std::string& table, const std::string& where)
    {
        Torvane::DatabaseIterator row(column, table, where);
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    // Hands the event straight to the screen's handler instead of simulating a touch, so a test
    // can also press a button that a player could not reach.
    static void press(Screen_Challenges* screen, int id)
    {
        screen->handleEvent(id, Torvane::Widget::WidgetActionRet(), screen->mWidgetMgr->getWidget(id));
    }
};

TEST_F(ChallengesTest, SevenRowsMakeTwoPostersAndACompletePosterOpensItsBonusLevel)
{
    // Rows 1 to 3 form poster 0, which is complete. Rows 4 to 6 form poster 1, where 5 is left
    // open. Row 7 is completed as well, so it would show if a partial third poster were built.
    database(7, {1, 2, 3, 4, 6, 7}, 1);
    Screen_Challenges* screen = list();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GameSettings::currentStoryline, 1);

    // Two posters of three; the seventh row shows nowhere.
    EXPECT_EQ(screen->mChallengeButtons.size(), 6u);
    // The last play button is 600 + 5, for the sixth row, and 606 would belong to the seventh.
    // Likewise 102 would be a third poster.
    ASSERT_NE(widget<Widget_PushButton>(screen, 605), nullptr);
    EXPECT_EQ(screen->mWidgetMgr->getWidget(606), nullptr);
    EXPECT_EQ(screen->mWidgetMgr->getWidget(102), nullptr);
    // The button maps to the database ID, not to the index: 605 is index 5 and plays challenge 6.
    EXPECT_EQ(screen->mChallengeButtons[screen->mWidgetMgr->getWidget(605)], 6);
    EXPECT_EQ(widget<Widget_Label>(screen, 201)->mText, "Poster 2");
    EXPECT_EQ(textureOf(widget<Widget_Label>(screen, 100)), "/Textures/tolvek_challenge_poster_0.png");
    EXPECT_EQ(textureOf(widget<Widget_Label>(screen, 101)), "/Textures/tolvek_challenge_poster_1.png");

    // The text names the level by its label and its name, then the challenge.
    const std::string text = widget<Widget_Label>(screen, 300)->mText;
    EXPECT_EQ(text.find("Level T1-1: Green"), 0u) << text;
    EXPECT_NE(text.find("Fill"), std::string::npos) << text;
    EXPECT_EQ(widget<Widget_PushButton>(screen, 600)->mText, "T1-1");

    // Poster 1 lies one pitch (the template's height plus half its y) lower.
    Torvane::Widget* first = screen->mWidgetMgr->getWidget(100);
    Torvane::Widget* second = screen->mWidgetMgr->getWidget(101);
    // The pitch is 300 + 0.5 * 210 = 405. World positions are compared as a difference, so the
    // scroll offset common to both posters cancels out.
    EXPECT_NEAR(second->getWorldPosition().y - first->getWorldPosition().y, 300.0f + 0.5f * 210.0f, 0.01f);

    // Complete poster 0: caption, number on its button, the icon of its
    // level's 2 stars, the open badge; the level is written unlocked.
    EXPECT_EQ(widget<Widget_Label>(screen, 400)->mText.find("All"), 0u);
    auto* bonus = widget<Widget_PushButton>(screen, 700);
    EXPECT_EQ(bonus->mText, "1");
    EXPECT_TRUE(bonus->mVisible);
    EXPECT_EQ(textureOf(bonus), "/Textures/Tolvek_Level_Icon_2_Ducks.png");
    EXPECT_EQ(textureOf(widget<Widget_Label>(screen, 1200)), "/Textures/tolvek_badge_challenge_open.png");
    EXPECT_EQ(screen->mBonusLevelButtons[bonus], "/Levels/b1");
    // The row was inserted with Unlocked 0, so a 1 here shows that opening the list stored the
    // unlock, not just displayed it.
    EXPECT_EQ(storedInt("Unlocked", "LevelInfo", "Filename = '/Levels/b1'"), 1);
    // Markers are numbered by row index, so 1100 to 1103 stand on the completed rows 1 to 4. Row 5
    // would have 1104, which is checked below to be absent.
    for (int id : {1100, 1101, 1102, 1103})
        EXPECT_TRUE(screen->mWidgetMgr->getWidget(id)->mVisible) << id;

    // Incomplete poster 1 (row 5 open): locked caption, a button without
    // text or level, the template's badge, no marker on the open row.
    EXPECT_EQ(widget<Widget_Label>(screen, 401)->mText, "Locked");
    auto* locked = widget<Widget_PushButton>(screen, 701);
    EXPECT_EQ(locked->mText, "");
    EXPECT_EQ(screen->mBonusLevelButtons.count(locked), 0u);
    EXPECT_EQ(textureOf(widget<Widget_Label>(screen, 1201)), "/Textures/tolvek_badge_challenge_locked.png");
    EXPECT_EQ(screen->mWidgetMgr->getWidget(1104), nullptr);

    // Its button starts nothing but is remembered.
    press(screen, 701);
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 701);
    EXPECT_EQ(GameSettings::currentLevelName, "");

    // The complete poster's button starts its bonus level as no challenge.
    press(screen, 700);
    // The bonus level is started by its stored name. The challenge ID of -1 marks a plain level,
    // while a play button sets the ID of its challenge.
    EXPECT_EQ(GameSettings::currentLevelName, "LN_B1");
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 700);
}

TEST_F(ChallengesTest, AThirdCompletePosterWithoutItsBonusLevelHidesItsButton)
{
    // Nine completed rows make three complete posters, but the bonus pack has two levels. Poster 2
    // thus has nothing to open, and its hidden button shows the icon for 0 stars.
    database(9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2);
    Screen_Challenges* screen = list();
    ASSERT_NE(screen, nullptr);
    const struct {
        int poster;
        bool shown;
        const char* icon;
    } cases[] = {{0, true, "/Textures/Tolvek_Level_Icon_2_Ducks.png"},
                 {1, true, "/Textures/Tolvek_Level_Icon_3_Ducks.png"},
                 {2, false, "/Textures/Tolvek_Level_Icon_0_Ducks.png"}};
    for (const auto& c : cases) {
        auto* button = widget<Widget_PushButton>(screen, 700 + c.poster);
        ASSERT_NE(button, nullptr) << c.poster;
        EXPECT_EQ(button->mVisible, c.shown) << c.poster;
        EXPECT_EQ(textureOf(button), c.icon) << c.poster;
        // The count is checked instead of indexing the map, because indexing would insert an entry
        // for a button that has none.
        EXPECT_EQ(screen->mBonusLevelButtons.count(button), c.shown ? 1u : 0u) << c.poster;
        EXPECT_EQ(textureOf(widget<Widget_Label>(screen, 1200 + c.poster)),
                  "/Textures/tolvek_badge_challenge_open.png");
    }
    // b2 was stored unlocked from the start, so this checks that the entry leaves the flag set.
    EXPECT_EQ(storedInt("Unlocked", "LevelInfo", "Filename = '/Levels/b2'"), 1);
}

TEST_F(ChallengesTest, TheMysteryListShowsNoMarkersAndEveryBonusLocked)
{
    // The three Tolvek rows are complete and a bonus level exists. If the mystery list read the
    // wrong table, it would show an open bonus, and b1 would be stored unlocked.
    database(3, {1, 2, 3}, 1);
    // This flag has to be set before the list opens, since the entry picks the storyline and with
    // it the challenges to show.
    GameSettings::currentLevelIsMyst = true;
    Screen_Challenges* screen = list();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GameSettings::currentStoryline, 3);
    EXPECT_EQ(screen->mChallengeButtons[screen->mWidgetMgr->getWidget(600)], 21);
    // Only the hidden templates carry the marker ids.
    for (int id : {1100, 1101, 1102})
        EXPECT_FALSE(screen->mWidgetMgr->getWidget(id)->mVisible) << id;
    EXPECT_EQ(widget<Widget_Label>(screen, 400)->mText, "Locked");
    EXPECT_EQ(widget<Widget_PushButton>(screen, 700)->mText, "");
    EXPECT_TRUE(screen->mBonusLevelButtons.empty());
    EXPECT_EQ(storedInt("Unlocked", "LevelInfo", "Filename = '/Levels/b1'"), 0);
}

TEST_F(ChallengesTest, APlayButtonStartsItsChallengeAndTheNextEntryReturnsToIt)
{
    database(6, {}, 0);
    Screen_Challenges* screen = list();
    ASSERT_NE(screen, nullptr);

    // Challenge 5 plays /Levels/t2, which the mystery pack lists first: the
    // storylines 0, 1 and 2 find it in Tolvek's pack.
    press(screen, 604);
    EXPECT_EQ(GameSettings::currentLevelName, "LN_T2");
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_T");
    EXPECT_EQ(GameSettings::currentLevelChallengeID, 5);
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 604);
    // Sixty frames of 0.05 s give the screen 3 s to leave before the pushed level screen is looked
    // at.
    frames(60, 0.05f);
    ASSERT_FALSE(ScreensTest::pushedScreens().empty());
    EXPECT_EQ(ScreensTest::pushedScreens().back(), static_cast<unsigned int>(Rururuvo::ST_WaterTest));
    auto* level = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(level, nullptr);
    // The requirements travel to the level screen as a property. Its value must be that of row 5,
    // since row 2 plays the same level with 'ducks:2'.
    ASSERT_NE(level->properties.getValueForKey("LevelRequirements"), nullptr);
    EXPECT_EQ(level->properties.getValueForKey("LevelRequirements")->asString(), "ducks:5");

    // The page starts at the button pressed last, unless it lies on the first poster.
    const struct {
        // Play buttons 600 to 602 lie on the first poster, so 601 starts at the top, while 604
        // lies on the second. A bonus button such as 700 and the initial -1 also start at the top.
        int pressed;
        bool atButton;
    } cases[] = {{604, true}, {601, false}, {700, false}, {-1, false}};
    for (const auto& c : cases) {
        GameSettings::lastChallengeAttempt = c.pressed;
        GameSettings::currentStoryline = 1;
        screen = list();
        ASSERT_NE(screen, nullptr);
        Torvane::Widget_ScrollableGroup* view = screen->mScrollView;
        ASSERT_NE(view, nullptr);
        const Vector2 toButton = view->_clampOffset(view->_widgetPositionToOffset(604));
        const Vector2 toTop = view->_clampOffset(view->_relativePositionToOffset(Vector2(0, -1)));
        // Guards the comparison below: if both targets were clamped to the same offset, either
        // answer would pass.
        ASSERT_GT(std::fabs(toButton.y - toTop.y), 1.0f);
        EXPECT_NEAR(view->mOffset.y, (c.atButton ? toButton : toTop).y, 0.01f) << c.pressed;
    }
}

TEST_F(ChallengesTest, APlayButtonWhoseRowHasGoneStartsNothing)
{
    database(3, {}, 0);
    Screen_Challenges* screen = list();
    ASSERT_NE(screen, nullptr);
    // The row is removed after the list was built, so button 601 still exists and holds the ID 2
    // that no longer matches a row. The press is remembered, but no level is set.
    Torvane::DatabaseManager::deleteEntry("TolvekChallengeInfo", "ID = 2");
    press(screen, 601);
    EXPECT_EQ(GameSettings::currentLevelName, "");
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 601);

    // The special level keeps the last attempt and reports its achievement.
    press(screen, Screen_Challenges::SPECIAL_LEVEL);
    EXPECT_EQ(GameSettings::currentLevelName, "LN_SPECIAL");
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 601);
}

TEST_F(ChallengesTest, FewerRowsThanAPosterStillScrollAndNoRowsBuildNothing)
{
    const struct {
        int rows;
        bool scrolls;
    } cases[] = {{2, true}, {0, false}};
    for (const auto& c : cases) {
        // Screens are taken down before the database they were opened over is reset. Both must go,
        // as each case fills a new database.
        Torvane::ScreenManager::reset();
        Torvane::DatabaseManager::reset();
        database(c.rows, {}, 0);
        Screen_Challenges* screen = list();
        ASSERT_NE(screen, nullptr);
        // Two rows fill no poster, so no play button is made, yet the scroll view is there. With
        // no rows even the scroll view is absent, but the ads are still requested once.
        EXPECT_TRUE(screen->mChallengeButtons.empty()) << c.rows;
        EXPECT_EQ(screen->mScrollView != nullptr, c.scrolls) << c.rows;
        EXPECT_EQ(screen->mWidgetMgr->getWidget(Screen_Challenges::SCROLL_VIEW) != nullptr, c.scrolls) << c.rows;
        EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 1) << c.rows;
    }
}

TEST_F(ChallengesTest, TextsScaleWithTheScreenAndTheLanguage)
{
    // The expected scale is factor * 0.5 for the fixed second argument of 42. In English at width
    // 320 that is 0.7 * 0.5 = 0.35, and Russian gives 0.425 for a text but 0.5 for a caption. The
    // widths 768 and 1024 share one factor.
    const struct {
        Torvane::Language language;
        float width;
        bool caption;
        float factor;
    } cases[] = {
        {Torvane::LANGUAGE_ENGLISH_NTSC, 320.0f, false, 0.7f},  {Torvane::LANGUAGE_ENGLISH_NTSC, 768.0f, false, 1.4f},
        {Torvane::LANGUAGE_ENGLISH_NTSC, 1024.0f, false, 1.4f}, {Torvane::LANGUAGE_RUSSIAN, 320.0f, false, 0.85f},
        {Torvane::LANGUAGE_JAPANESE, 320.0f, false, 0.6f}, {Torvane::LANGUAGE_RUSSIAN, 320.0f, true, 1.0f},
        {Torvane::LANGUAGE_JAPANESE, 544.0f, true, 1.05f},
    };
    const Torvane::Language saved = Torvane::TextManager::mCurrentLanguage;
    // The loop uses EXPECT so that a failing case does not skip the line that restores the
    // language, which later tests share.
    for (const auto& c : cases) {
        Torvane::TextManager::mCurrentLanguage = c.language;
        EXPECT_NEAR(Screen_Challenges::textScale(c.width, 42.0f, c.caption), c.factor * 0.5f, 1e-4f)
            << c.language << " " << c.width << " " << c.caption;
    }
    Torvane::TextManager::mCurrentLanguage = saved;
}

TEST_F(ChallengesTest, TheBackKeyLeavesOnceAndAloneOpensThePackChooser)
{
    database(3, {}, 0);
    const struct {
        bool alone;
        std::vector<unsigned int> after;
    } cases[] = {{false, {3}}, {true, {4}}};
    // The stack is built by hand here because the result depends on what lies under the list:
    // screen 3 in the first case, nothing in the second.
    for (const auto& c : cases) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[Rururuvo::ST_Challenges] = [] { return new Screen_Challenges(); };
        if (!c.alone)
            Torvane::ScreenManager::pushScreen(3);
        // The push takes effect with the commit, and the list must be on top before it can be
        // fetched.
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_Challenges);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        auto* screen = dynamic_cast<Screen_Challenges*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(screen, nullptr);
        // Leaving is asked for twice, by button and by key. A second exit would take another
        // screen off the stack, so the first case must still end with 3 alone.
        press(screen, Screen_Challenges::BACK_BUTTON);
        screen->backKeyPressed();
        frames(90, 0.05f);
        EXPECT_EQ(ScreensTest::stackIds(), c.after) << c.alone;
        EXPECT_EQ(GameSettings::lastChallengeAttempt, -1);
    }
}

} // namespace
