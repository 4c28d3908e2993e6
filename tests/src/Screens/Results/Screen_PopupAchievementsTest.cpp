/*
 * Checks which achievements a results popup reports for finished packs, full star counts and found
 * collectibles, and when it asks for adverts. Most tests write rows to the player database, set
 * the current level and the popup's fields, and call one check method directly. They then compare
 * its return value with the unlock messages and analytics events on the bus. An achievement is
 * reported once until its progress is reset, so forget() has to run between cases. The last test
 * opens the popup as a screen and steps it together with the notification queue.
 */
#include "src/Screens/Results/PopupTestSupport.h"

#include "Database/DatabaseManager.h"
#include "Host/HostMessageIds.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Message_AchievementUnlocked.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Popup;
using Torvane::AchievementManager;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

// Storyline 0 with pack LP_A (A1 finished with three stars, A2 unfinished
// with one, A3 left out of the star count) and LP_B (B1 finished with three);
// twenty collectibles; the achievements the results may report.
class PopupAchievementsTest : public ScreensTest::PopupContentTest {
protected:
    void SetUp() override
    {
        PopupContentTest::SetUp();
        // The counted levels are A1, A2 and B1, so LP_A is full at 6 stars and the storyline at 9.
        // The rows hold 3 + 1 + 3 = 7, and a result of 3 on A2 fills both.
        std::string schema =
            "CREATE TABLE LevelPackInfo(ID INTEGER PRIMARY KEY, PackName TEXT, PackType INTEGER, Storyline INTEGER,"
            " Unlocked INTEGER, StarsRequired INTEGER, HasAlerted INTEGER, TileTexture TEXT, CurtainTexture TEXT,"
            " LightingColor TEXT);"
            "INSERT INTO LevelPackInfo VALUES(2, 'LP_A', 0, 0, 1, 0, 1, '', '', ''), (5, 'LP_B', 0, 0, 1, 0, 1, '', '', '');"
            "CREATE TABLE LevelInfo(ID INTEGER PRIMARY KEY, Name TEXT, PackName TEXT, Stars INTEGER,"
            " TimesFinished INTEGER, IgnoreInStarCount INTEGER);"
            "INSERT INTO LevelInfo VALUES(1, 'A1', 'LP_A', 3, 1, 0), (2, 'A2', 'LP_A', 1, 0, 0),"
            " (3, 'A3', 'LP_A', 3, 0, 1), (4, 'B1', 'LP_B', 3, 2, 0);"
            "CREATE TABLE CollectibleInfo(ID INTEGER PRIMARY KEY, Unlocked INTEGER, Basename TEXT);"
            "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT, EarnedDescription TEXT,"
            " Image TEXT, Points INTEGER, PercentComplete REAL, SortingGroup INTEGER, FacebookDescription TEXT);";
        for (const char* id : {"ACH_LP_A", "ACH_THREESTAR_LP_A", "ACH_LP_B", "ACH_THREESTAR_LP_B", "ACH_LITE_ALL_DUCKS",
                               "ACH_1_COLLECTIBLE", "ACH_10_COLLECTIBLES", "ACH_ALL_COLLECTIBLES"})
            schema += std::string("INSERT INTO Achievements VALUES('") + id + "', 0, '', '', 'a.png', 10, 0, 1, '" +
                      id + "_FB');";
        openPlayerDatabase(schema);
        collectibles(20, 0);
        // The manager is shared between tests, so old state is dropped first. Loading comes after
        // the database is open, because it reads the rows inserted above.
        AchievementManager::getInstancePtr()->reset();
        AchievementManager::getInstancePtr()->loadAchievements("Achievements");
        GameSettings::currentStoryline = 0;
        GameSettings::currentLevelPackName = "LP_A";
        GameSettings::currentLevelName = "A2";
        popupOwner = std::make_unique<Screen_Popup>();
    }

    void TearDown() override
    {
        // The popup goes first, while the managers it works with are still there.
        popupOwner.reset();
        AchievementManager::getInstancePtr()->reset();
        Rururuvo::NotificationSingleton::reset();
        PopupContentTest::TearDown();
    }

    static void sql(const std::string& statement)
    {
        // A failed assertion ends this helper but not the calling test, which goes on with the
        // failure recorded. One string may hold several statements separated by semicolons.
        ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(Torvane::DatabaseManager::firstEntryInMap(), statement))
            << statement;
    }

    // Replaces all rows with ids 0 to all - 1, the first found of them unlocked: for 20 and 10,
    // ids 0 to 9 hold 1 and the rest 0.
    static void collectibles(int all, int found)
    {
        sql("DELETE FROM CollectibleInfo");
        for (int i = 0; i < all; ++i)
            sql("INSERT INTO CollectibleInfo VALUES(" + std::to_string(i) + ", " + (i < found ? "1" : "0") + ", 'c')");
    }

    // The ids reported since the last call (the manager's unlock messages).
    std::vector<std::string> reported()
    {
        // The bus is read but not emptied, so a second call returns the same ids; forget() is what
        // starts a new count.
        std::vector<std::string> ids;
        for (const Torvane::Message& message : bus->messages)
            if (message.mID == Rururuvo::MID_AchievementUnlocked)
                ids.push_back(
                    message.mProperties.getValueForKey(Torvane::Message_AchievementUnlocked::kPropAchievementIdentifier)
                        ->asString());
        return ids;
    }

    // The ids announced to analytics.
    std::vector<std::string> logged()
    {
        std::vector<std::string> ids;
        // The message id is tested first, so the Event key is looked up in analytics messages
        // alone.
        for (const Torvane::Message& message : bus->messages)
            if (message.mID == Rururuvo::MID_LogAnalyticsEvent &&
                message.mProperties.getValueForKey("Event")->asString() == "AchievementEvent")
                ids.push_back(message.mProperties.getValueForKey("Achievement")->asString());
        return ids;
    }

    // Makes the achievements earnable again, then clears the bus, so that anything the reset may
    // send is dropped too. Rows, GameSettings and the popup's fields keep what earlier cases put
    // there.
    void forget()
    {
        AchievementManager::getInstancePtr()->resetAchievementProgress();
        bus->messages.clear();
    }

    std::unique_ptr<Screen_Popup> popupOwner;
    Screen_Popup& popup() { return *popupOwner; }
};

using Ids = std::vector<std::string>;

TEST_F(PopupAchievementsTest, TheLastUnfinishedLevelCompletesThePackOnce)
{
    popup().mStars = 1;
    // A1 is finished and A2 is the level just won. A3 is unfinished too, but it is left out of the
    // star count and does not hold the pack back.
    EXPECT_EQ(popup()._checkLevelPackCompletionAchievement(), 1);
    EXPECT_EQ(logged(), Ids{"ACH_LP_A"});
    EXPECT_EQ(popup()._checkLevelPackCompletionAchievement(), 0) << "earned already";

    // The changes build on each other, since rows are not restored: the third case leaves A1
    // unfinished, and the fourth marks all levels finished.
    const struct {
        const char* name;
        const char* level;
        int challenge;
        const char* change;
    } cases[] = {
        {"another level", "A1", -1, ""},
        {"a challenge", "A2", 4, ""},
        {"two left", "A2", -1, "UPDATE LevelInfo SET TimesFinished = 0 WHERE Name = 'A1'"},
        // The replay: the win was booked when the results came.
        {"replayed", "A2", -1, "UPDATE LevelInfo SET TimesFinished = 1"},
        // A negative count is no finish, though its low 32 bits are 1.
        {"the others hold -2^32 + 1", "A2", -1,
         "UPDATE LevelInfo SET TimesFinished = CASE Name WHEN 'A2' THEN 0 ELSE -4294967295 END"},
    };
    for (const auto& c : cases) {
        // ACH_LP_A was earned above. Without this reset the cases would return 0 for that reason
        // alone.
        forget();
        if (*c.change)
            sql(c.change);
        GameSettings::currentLevelName = c.level;
        popup().mChallengeID = c.challenge;
        EXPECT_EQ(popup()._checkLevelPackCompletionAchievement(), 0) << c.name;
        EXPECT_TRUE(reported().empty()) << c.name;
    }
}

TEST_F(PopupAchievementsTest, StarsCountTheNewResultAndSkipLevelsOutsideTheCount)
{
    // Rows carry over from case to case. From the third on A2 is stored with 3 stars, yet a result
    // of 2 still falls short, so the new result replaces the stored one even when it is lower.
    // With M1 in storyline 0 the full count is 9 + 1 = 10. With the mystery pack in storyline 3 it
    // stays at 9, and 3 + 2 + 3 = 8 misses it.
    const struct {
        const char* name;
        const char* level;
        int stars;
        const char* change;
        Ids ids;
    } cases[] = {
        // The row still holds A2's single star.
        {"every star", "A2", 3, "", {"ACH_THREESTAR_LP_A", "ACH_LITE_ALL_DUCKS"}},
        {"one short", "A2", 2, "", {}},
        {"a level outside the count", "A3", 3, "UPDATE LevelInfo SET Stars = 3 WHERE Name = 'A2'",
         {"ACH_THREESTAR_LP_A"}},
        {"a mystery level gives one star", "A2", 3,
         "INSERT INTO LevelPackInfo VALUES(9, 'LP_MYSTERY', 0, 0, 1, 0, 1, '', '', '');"
         "INSERT INTO LevelInfo VALUES(9, 'M1', 'LP_MYSTERY', 1, 1, 0)",
         {"ACH_THREESTAR_LP_A", "ACH_LITE_ALL_DUCKS"}},
        // Its levels are not in storyline 0's total, so they take nothing off it.
        {"a mystery pack of another storyline", "A2", 2,
         "DELETE FROM LevelPackInfo WHERE ID = 9; DELETE FROM LevelInfo WHERE ID = 9;"
         "INSERT INTO LevelPackInfo VALUES(9, 'LP_MYSTERY', 0, 3, 1, 0, 1, '', '', '');"
         "INSERT INTO LevelInfo VALUES(9, 'M1', 'LP_MYSTERY', 1, 1, 0), (10, 'M2', 'LP_MYSTERY', 1, 1, 0)",
         {}},
        {"a challenge", "A2", 3, "", {}},
    };
    for (const auto& c : cases) {
        forget();
        if (*c.change)
            sql(c.change);
        GameSettings::currentLevelName = c.level;
        popup().mStars = c.stars;
        popup().mChallengeID = std::string(c.name) == "a challenge" ? 1 : -1;
        // The return value is the number of achievements newly reported, so it must match the
        // length of the list.
        EXPECT_EQ(popup()._check3StarPackAchievement(), static_cast<int>(c.ids.size())) << c.name;
        EXPECT_EQ(reported(), c.ids) << c.name;
        EXPECT_EQ(logged(), c.ids) << c.name;
    }
}

// A damaged or edited row may hold any integer; read as 0 to 3 stars, the
// sums neither overflow nor let one row decide the pack.
TEST_F(PopupAchievementsTest, StoredStarCountsOutOfRangeAreClampedOnRead)
{
    // Read as 3, the huge value on A1 gives 3 + 3 = 6 and the pack is full. With a result of 2 the
    // pack has 5 of 6, however large the other rows are. A negative A1 reads as 0 and leaves 3 of
    // 6.
    const struct {
        const char* name;
        const char* change;
        int stars;
        Ids ids;
    } cases[] = {
        {"another level of the pack holds 2^31-1", "UPDATE LevelInfo SET Stars = 2147483647 WHERE Name = 'A1'", 3,
         {"ACH_THREESTAR_LP_A", "ACH_LITE_ALL_DUCKS"}},
        // Three stars each, so the storyline still lacks the result's one.
        {"every other level holds 2^31-1, the result is short",
         "UPDATE LevelInfo SET Stars = 2147483647 WHERE Name <> 'A2'", 2, {}},
        {"the level's own row holds -2^31", "UPDATE LevelInfo SET Stars = -2147483648 WHERE Name = 'A2'", 3,
         {"ACH_THREESTAR_LP_A", "ACH_LITE_ALL_DUCKS"}},
        {"another level holds -2^31", "UPDATE LevelInfo SET Stars = -2147483648 WHERE Name = 'A1'", 3, {}},
    };
    for (const auto& c : cases) {
        forget();
        // Puts the stars back to A2 = 1 and the others = 3 before each change, so these cases do
        // not depend on their order.
        sql("UPDATE LevelInfo SET Stars = CASE Name WHEN 'A2' THEN 1 ELSE 3 END");
        sql(c.change);
        popup().mStars = c.stars;
        popup().mChallengeID = -1;
        EXPECT_EQ(popup()._check3StarPackAchievement(), static_cast<int>(c.ids.size())) << c.name;
        EXPECT_EQ(reported(), c.ids) << c.name;
    }
}

TEST_F(PopupAchievementsTest, CollectiblesTakeTheFirstMatchingCount)
{
    // At most one achievement comes from a call. With 10 of 10 found, the count of ten wins over
    // the complete set, while 12 of 12 gives the complete set. 0 of 0 is not a complete set, and a
    // Tolvek collectible reports nothing. Of the three, the first find alone is logged to
    // analytics.
    const struct {
        int all;
        int found;
        bool tolvek;
        const char* id; // "" for none
        bool logged;
    } cases[] = {
        {20, 1, false, "ACH_1_COLLECTIBLE", true},    {20, 10, false, "ACH_10_COLLECTIBLES", false},
        {10, 10, false, "ACH_10_COLLECTIBLES", false}, {12, 12, false, "ACH_ALL_COLLECTIBLES", false},
        {20, 5, false, "", false},                     {20, 1, true, "", false},
        {0, 0, false, "", false},
    };
    for (const auto& c : cases) {
        forget();
        collectibles(c.all, c.found);
        popup().mTolvekCollectible = c.tolvek;
        const std::string where = std::to_string(c.found) + " of " + std::to_string(c.all);
        EXPECT_EQ(popup()._checkCollectibleFoundAchievements(), *c.id ? 1 : 0) << where;
        EXPECT_EQ(reported(), *c.id ? Ids{c.id} : Ids{}) << where;
        EXPECT_EQ(logged(), c.logged ? Ids{c.id} : Ids{}) << where;
    }
}

// An item is found when its stored flag is anything but 0, read at full width.
TEST_F(PopupAchievementsTest, CollectiblesFoundUnderWideValuesCount)
{
    // The low 32 bits of 2^32 and -2^32 are all zero, so a narrower read would take these items
    // for not found.
    const struct {
        const char* stored;
        const char* id; // "" for none
    } cases[] = {{"4294967296", "ACH_1_COLLECTIBLE"}, {"-4294967296", "ACH_1_COLLECTIBLE"},
                 {"2", "ACH_1_COLLECTIBLE"}, {"0", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        forget();
        collectibles(20, 0);
        sql(std::string("UPDATE CollectibleInfo SET Unlocked = ") + c.stored + " WHERE ID = 4");
        popup().mTolvekCollectible = false;
        EXPECT_EQ(popup()._checkCollectibleFoundAchievements(), *c.id ? 1 : 0);
        EXPECT_EQ(reported(), *c.id ? Ids{c.id} : Ids{});
    }
}

// The advert request waits until the achievement notice has gone.
TEST_F(PopupAchievementsTest, ShowAdsWaitsForAnIdleNotificationQueue)
{
    auto* presenter = new ScreensTest::ScriptedPresenter();
    Rururuvo::NotificationSingleton::getInstancePtr()->addNotification("standard", presenter);
    // Connects the two ends: an unlock in the manager now reaches the notification queue, which
    // shows it through the presenter above.
    AchievementManager::getInstancePtr()->mNotificationCallback =
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&Rururuvo::NotificationSingleton::notifyAchievement));
    float dt = 1.0f / 60.0f;
    // One step runs the screens first and the notifications after them, so a notice raised by the
    // popup is seen by the queue in the same step.
    auto frame = [&dt] {
        frames(1, dt);
        Rururuvo::NotificationSingleton::update(&dt);
    };

    // Three stars on A2 complete LP_A, its stars and the storyline's, which queues the three
    // notices counted below.
    PropertyList keys = results(3);
    Screen_Popup* shown = openPopup(keys);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->mShowAdsPending);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 0);
    // Half a second at 60 frames a second, enough for the first notice to come up; it then stays
    // until the test moves it on.
    for (int i = 0; i < 30; ++i)
        frame();
    ASSERT_EQ(presenter->shown.size(), 1u);
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 0) << "the notice is showing";

    // Covers the popup and uncovers it again while the notice is up, because coming back to the
    // top must not send the request early either.
    Torvane::ScreenManager::pushScreen(ScreensTest::kPlainId);
    Torvane::ScreenManager::commitScreenChanges();
    frame();
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
    frame();
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 0) << "nor on regaining the top";

    // Three notices: the pack, its stars and every duck.
    for (size_t notice = 1; notice <= 3; ++notice) {
        // Notices come one at a time: the next is shown after the current one has been moved on
        // and a few frames have passed.
        EXPECT_EQ(presenter->shown.size(), notice);
        EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 0) << notice;
        presenter->goToNextState();
        for (int i = 0; i < 5; ++i)
            frame();
    }
    // The request goes out once, after the third notice has gone, and the pending flag drops with
    // it.
    EXPECT_EQ(bus->count(Rururuvo::MID_ShowAds), 1);
    EXPECT_FALSE(shown->mShowAdsPending);
}

} // namespace
