/*
 * Drives the achievements test screen against a three-row fixture database and checks what it
 * shows, what it notifies and what it leaves stored. SetUp fills the database, loads the shared
 * AchievementManager from it and hooks its notification callback; the tests then open the screen
 * and send it button ids through handleEvent. The results are read from the labels, from the
 * manager, from the database and from the display times that the callback collects. Manager,
 * dictionary and screen stack are shared beyond one test, so the order of the steps in SetUp and
 * TearDown matters.
 */
#include "support/ScreenContentFixture.h"

#include "Database/DatabaseManager.h"
#include "Editor/Screen_AchievementsTest.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using Rururuvo::Screen_AchievementsTest;
using Torvane::AchievementManager;
using Torvane::PropertyList;

namespace {

// Display times in order of arrival. It sits outside the fixture because the callback is a plain
// function that gets no fixture pointer.
std::vector<float> sShownFor;

void _recordNotification(void* parameters)
{
    // The parameters arrive untyped, so this cast holds only as long as the function is hooked to
    // the notification callback and nothing else.
    sShownFor.push_back(static_cast<AchievementManager::AchievementNotificationParameters*>(parameters)->displayTime);
}

// Three achievements in a fixture database: A at 0 %, B at 40 %, C earned.
class AchievementsTestScreenTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        files->add("/Data/SN_AchievementTest.xml",
                   ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_AchievementTest.xml"));
        // The schema has to come first in the string: the INSERTs appended below need its
        // Achievements table.
        std::string sql = ScreensTest::readFile(std::string(CONTENT_DIR) + "/../tools/db/schema.sql");
        // Inserted out of id order: the screen pages by id.
        for (const auto& row : {std::pair<const char*, const char*>{"C", "100"}, {"A", "0"}, {"B", "40"}})
            sql += std::string("INSERT INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription, "
                               "Image, Points, PercentComplete, SortingGroup) VALUES ('") +
                   row.first + "', 0, 'PRE_" + row.first + "', 'DONE_" + row.first + "', 'ach_icon.png', 10, " +
                   row.second + ", 0);";
        openPlayerDatabase(sql);
        // Drops what an earlier test loaded. The load itself must follow openPlayerDatabase, or
        // the rows would not be there to read.
        AchievementManager::getInstancePtr()->reset();
        AchievementManager::getInstancePtr()->loadAchievements("Achievements");
        AchievementManager::getInstancePtr()->mNotificationCallback =
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&_recordNotification));
        // Emptied last, so that a test counts just the notifications its own presses cause.
        sShownFor.clear();
        // Gives the ids used in the rows a text in the current language: A becomes "Title A",
        // PRE_A "Before A" and DONE_A "After A".
        auto& english = Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage];
        for (const char* id : {"A", "B", "C"}) {
            english[id] = std::string("Title ") + id;
            english[std::string("PRE_") + id] = std::string("Before ") + id;
            english[std::string("DONE_") + id] = std::string("After ") + id;
        }
    }

    void TearDown() override
    {
        // The stack is emptied first, so that no open screen outlasts the achievements it was
        // opened on.
        Torvane::ScreenManager::reset();
        AchievementManager::getInstancePtr()->reset();
        ScreenContentTest::TearDown();
    }

    Screen_AchievementsTest* screen()
    {
        return open<Screen_AchievementsTest>(Rururuvo::ST_AchievementsTest, PropertyList());
    }

    // A missing label gives "?", which equals no expected title, so the comparison fails instead
    // of the test crashing on null.
    static std::string title(Screen_AchievementsTest* s) { return s->mTitleLabel ? s->mTitleLabel->mText : "?"; }

    static void press(Screen_AchievementsTest* s, int id)
    {
        s->handleEvent(id, Torvane::Widget::WidgetActionRet(), nullptr);
    }

    // Reads the row past the manager, so that a value changed only in memory can't pass for one
    // written back. A failed query or an unknown id gives -1, which is no percentage the fixture
    // stores.
    static float percentInDatabase(const std::string& id)
    {
        // Relies on the player database opened in SetUp being the first entry of the map.
        sqlite3* db = Torvane::DatabaseManager::getDatabase(Torvane::DatabaseManager::firstEntryInMap());
        sqlite3_stmt* statement = nullptr;
        float percent = -1.0f;
        if (sqlite3_prepare_v2(db, "SELECT PercentComplete FROM Achievements WHERE ID = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            // SQLite counts bound parameters from 1 but result columns from 0, hence the two
            // different indexes.
            sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                percent = static_cast<float>(sqlite3_column_double(statement, 0));
        }
        // Reached after a failed prepare too; SQLite accepts a null statement here.
        sqlite3_finalize(statement);
        return percent;
    }

    // The percentages as SetUp inserted them. B is the one unlocked from 40 %, so its copy in the
    // manager is checked as well as its row.
    void expectEarlierPercents()
    {
        EXPECT_FLOAT_EQ(percentInDatabase("A"), 0.0f);
        EXPECT_FLOAT_EQ(percentInDatabase("B"), 40.0f);
        EXPECT_FLOAT_EQ(percentInDatabase("C"), 100.0f);
        EXPECT_FLOAT_EQ(AchievementManager::getInstancePtr()->mAchievementsByID["B"]->percentComplete, 40.0f);
    }
};

TEST_F(AchievementsTestScreenTest, PagesThroughTheAchievementsInIdOrderBothWays)
{
    Screen_AchievementsTest* s = screen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(title(s), "Title A");
    ASSERT_NE(s->mPreEarnedLabel, nullptr);
    EXPECT_EQ(s->mPreEarnedLabel->mText, "Before A");
    EXPECT_EQ(s->mEarnedLabel->mText, "After A");
    EXPECT_FLOAT_EQ(s->mEarnedLabel->mTextScale, 0.7f);

    // Four steps over three rows pass the end once. The way back then starts from B, not from A,
    // and passes the start once.
    std::vector<std::string> forward;
    for (int i = 0; i < 4; ++i) {
        press(s, Screen_AchievementsTest::NEXT_BUTTON);
        forward.push_back(title(s));
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"Title B", "Title C", "Title A", "Title B"}));

    std::vector<std::string> back;
    for (int i = 0; i < 4; ++i) {
        press(s, Screen_AchievementsTest::PREVIOUS_BUTTON);
        back.push_back(title(s));
    }
    EXPECT_EQ(back, (std::vector<std::string>{"Title A", "Title C", "Title B", "Title A"}));
}

TEST_F(AchievementsTestScreenTest, PreviousFromTheFirstShowsTheLast)
{
    Screen_AchievementsTest* s = screen();
    ASSERT_NE(s, nullptr);
    press(s, Screen_AchievementsTest::PREVIOUS_BUTTON);
    EXPECT_EQ(title(s), "Title C");
}

TEST_F(AchievementsTestScreenTest, AnUnlockNotifiesForTenSecondsAndTheProgressIsPutBack)
{
    Screen_AchievementsTest* s = screen();
    ASSERT_NE(s, nullptr);
    press(s, Screen_AchievementsTest::NEXT_BUTTON);
    press(s, Screen_AchievementsTest::UNLOCK_BUTTON);
    EXPECT_EQ(sShownFor, std::vector<float>{10.0f});
    expectEarlierPercents();

    // Put back, so the same unlock shows again; an earned one never does.
    press(s, Screen_AchievementsTest::UNLOCK_BUTTON);
    // Moves on from B to C, which is already at 100, so this unlock adds no third entry.
    press(s, Screen_AchievementsTest::NEXT_BUTTON);
    press(s, Screen_AchievementsTest::UNLOCK_BUTTON);
    EXPECT_EQ(sShownFor, (std::vector<float>{10.0f, 10.0f}));
    expectEarlierPercents();

    // The second back key comes before the frame that carries out the first, and must not take
    // another screen off the stack.
    s->backKeyPressed();
    s->backKeyPressed();
    frames(1);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3}));
    EXPECT_FLOAT_EQ(AchievementManager::getInstancePtr()->mNotificationDisplayTime, 3.0f);
    expectEarlierPercents();
}

TEST_F(AchievementsTestScreenTest, LeavingWithoutAnUnlockKeepsTheProgress)
{
    Screen_AchievementsTest* s = screen();
    ASSERT_NE(s, nullptr);
    // Opening the screen is enough to lengthen the display time; leaving it sets 3 seconds again.
    EXPECT_FLOAT_EQ(AchievementManager::getInstancePtr()->mNotificationDisplayTime, 10.0f);
    press(s, Screen_AchievementsTest::BACK_BUTTON);
    frames(1);
    expectEarlierPercents();
    EXPECT_FLOAT_EQ(AchievementManager::getInstancePtr()->mNotificationDisplayTime, 3.0f);
}

TEST_F(AchievementsTestScreenTest, AnEmptyStoreShowsNothing)
{
    // Empties only the manager. The rows stay in the database, so the test also shows that the
    // screen doesn't load them by itself.
    AchievementManager::getInstancePtr()->reset();
    Screen_AchievementsTest* s = screen();
    ASSERT_NE(s, nullptr);
    for (int id : {0, 1, 3})
        press(s, id);
    EXPECT_EQ(s->currentIdentifier(), "");
    EXPECT_EQ(s->mTitleLabel->mText, "");
    EXPECT_TRUE(sShownFor.empty());
}

} // namespace
