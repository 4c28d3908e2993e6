/*
 * Tests the notification centre, which queues notices, shows one at a time and passes it updates,
 * touches and offsets. Scripted presenters record what they are asked to show, and the tests
 * advance time by calling the centre's static update with a chosen step. A notice is queued by
 * notify, by an achievement or by a broadcast message, and starts in a later update. The second
 * fixture adds a player database to test the count of consecutive days played, which the centre
 * also works out during update. Singletons and the clock are shared, so both are reset around the
 * tests.
 */
#include "support/ScreensTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Text/TextManager.h"
#include "Torvane/Database/TempDatabase.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "Utilities/DateTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Rururuvo::Notification;
using Rururuvo::NotificationSingleton;
using ScreensTest::ScriptedPresenter;
using Torvane::Vector2;

namespace {

const float kFrame = 1.0f / 60.0f;

class NotificationCentreTest : public TestSupport::TempDatabaseTest {
protected:
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        // Positions in the tests are in points on this size; the middle of the bottom edge is
        // (160, 480).
        Torvane::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        // The clock stands still unless a test moves it, so the day cannot change in the middle of
        // a test.
        Torvane::Clock::set(1700000000);
        NotificationSingleton::reset();
        centre = NotificationSingleton::getInstancePtr();
        // The streak check must find no database in these tests unless one is opened.
        standard = new ScriptedPresenter();
        hd = new ScriptedPresenter();
        promo = new ScriptedPresenter();
        ASSERT_TRUE(centre->addNotification("standard", standard));
        ASSERT_TRUE(centre->addNotification("hd_assets", hd));
        ASSERT_TRUE(centre->addNotification("iap_tolvek_advertisement", promo));
    }

    void TearDown() override
    {
        NotificationSingleton::reset();
        Torvane::ScreenManager::reset();
        Torvane::AchievementManager::getInstancePtr()->reset();
        Torvane::Clock::reset();
        TempDatabaseTest::TearDown();
    }

    // The centre's update takes the step through a pointer, so the parameter's own address is
    // passed.
    void frame(float dt = kFrame) { NotificationSingleton::update(&dt); }

    // Goes in through the same static entry that takes the achievement manager's parameters.
    // Unlike notify, it gives the notice a position.
    static void achievement(const std::string& text, float seconds)
    {
        Torvane::AchievementManager::AchievementNotificationParameters params{text, seconds};
        NotificationSingleton::notifyAchievement(&params);
    }

    NotificationSingleton* centre = nullptr;
    ScriptedPresenter* standard = nullptr;
    ScriptedPresenter* hd = nullptr;
    ScriptedPresenter* promo = nullptr;
};

TEST_F(NotificationCentreTest, AnAchievementPreemptsANoticeShownUntilDismissedWhichIsNotQueuedAgain)
{
    // The first frame starts the notice and the second brings it to its showing state.
    centre->notify("HD pictures", "hd_assets", -1.0f, NotificationSingleton::PRIORITY_HD_ASSETS);
    frame();
    frame();
    ASSERT_EQ(centre->mCurrentNotification, hd);
    ASSERT_EQ(hd->mState, Notification::NS_SHOWING);

    achievement("Ten ducks", 3.0f);
    // The notice starts leaving inside the call, before any frame has run.
    EXPECT_EQ(hd->mState, Notification::NS_LEAVING);
    EXPECT_FLOAT_EQ(hd->mTimer, 0.5f) << "without an out transition it replays its in transition from the end";

    frame();
    EXPECT_EQ(centre->mCurrentNotification, standard) << "the achievement starts in the frame the notice ended";
    ASSERT_EQ(standard->shown.size(), 1u);
    EXPECT_EQ(standard->shown[0].text, "Ten ducks");
    EXPECT_FLOAT_EQ(standard->shown[0].duration, 3.0f);
    EXPECT_TRUE(standard->shown[0].positioned);
    // The achievement is placed at the middle of the bottom edge of the 320 x 480 screen.
    EXPECT_EQ(standard->shown[0].position, Vector2(160.0f, 480.0f));

    // Ten more frames would bring the download notice back if it had been queued again.
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(hd->shown.size(), 1u);
    EXPECT_TRUE(centre->mNotificationQueue.empty());
}

TEST_F(NotificationCentreTest, TheLargestPriorityNumberShowsFirst)
{
    // All three use one presenter, so the text it records tells which notice came first. The order
    // of the calls is the reverse of the expected order, which rules out first come, first served.
    centre->notify("zero", "standard", 1.0f, 0);
    centre->notify("one", "standard", 1.0f, 1);
    centre->notify("two", "standard", 1.0f, 2);
    frame();
    ASSERT_EQ(standard->shown.size(), 1u);
    EXPECT_EQ(standard->shown[0].text, "two");
    EXPECT_FALSE(standard->shown[0].positioned);
    EXPECT_EQ(centre->mCurrentPriority, 2);
}

TEST_F(NotificationCentreTest, AfterAPositionedNoticeOthersAreDroppedUntilAFrameWithAnEmptyQueue)
{
    // Queuing the achievement is enough to turn away later notices, even before it shows. Both
    // calls below it are dropped, although the first has priority 2, so the queue holds just the
    // achievement.
    achievement("Streak", 2.0f);
    centre->notify("HD pictures", "hd_assets", -1.0f, 2);
    centre->notifyIAPAdNotification("iap_tolvek_advertisement", 0, 0);
    EXPECT_EQ(centre->mNotificationQueue.size(), 1u);

    frame();
    ASSERT_EQ(centre->mCurrentNotification, standard);
    centre->notify("HD pictures", "hd_assets", -1.0f, 2);
    EXPECT_TRUE(centre->mNotificationQueue.empty()) << "still positioned while the achievement shows";

    // This frame takes the achievement to its showing state, so goToNextState makes it leave. The
    // next frame ends it, finds the queue empty and lifts the restriction.
    frame();
    standard->goToNextState();
    frame();
    EXPECT_EQ(centre->mCurrentNotification, nullptr);
    EXPECT_FALSE(centre->mPositionedMode);
    centre->notify("HD pictures", "hd_assets", -1.0f, 2);
    EXPECT_EQ(centre->mNotificationQueue.size(), 1u);
}

TEST_F(NotificationCentreTest, UnderTheRestoreScreenTheNoticeGoesBackToTheQueueAndNothingDraws)
{
    ScreensTest::installScreenLoader();
    centre->notify("Saved", "standard", 4.0f, 0);
    frame();
    ASSERT_EQ(centre->mCurrentNotification, standard);

    // Screen 20 is the restore screen. The screen manager's update puts it on the stack before the
    // centre looks at the top screen again.
    Torvane::ScreenManager::pushScreen(20);
    Torvane::ScreenManager::update(0.0f);
    frame();
    EXPECT_EQ(centre->mCurrentNotification, nullptr);
    ASSERT_EQ(centre->mNotificationQueue.size(), 1u);
    EXPECT_EQ(centre->mNotificationQueue.top().mText, "Saved");
    // The notice is queued again with its full 4 s, not with the time that was left.
    EXPECT_FLOAT_EQ(centre->mNotificationQueue.top().mDuration, 4.0f);
    frame();
    NotificationSingleton::draw(nullptr);
    EXPECT_EQ(standard->shown.size(), 1u) << "nothing starts while the restore screen is on top";
    EXPECT_EQ(standard->draws, 0);

    // With the screen gone the next frame takes the notice from the queue, so it is shown a second
    // time.
    Torvane::ScreenManager::popScreen(true, false);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    frame();
    ASSERT_EQ(standard->shown.size(), 2u);
    EXPECT_EQ(standard->shown[1].text, "Saved");
}

TEST_F(NotificationCentreTest, ASecondDownloadOfferWhileTheOfferShowsQueuesNothing)
{
    Torvane::Message offer(Torvane::MC_APPLICATION, 46);
    offer.mProperties.setValueForKey("isDownloadAvailable", Torvane::Property(1));
    // Created after the centre, so that a message the centre consumes does not get this far.
    ScreensTest::BusRecorder later;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(offer);
    EXPECT_EQ(later.count(46), 0) << "the centre consumes the offer";
    ASSERT_EQ(centre->mNotificationQueue.size(), 1u);
    EXPECT_EQ(centre->mNotificationQueue.top().mText, Torvane::TextManager::getString("HD_ASSETS"));
    frame();
    ASSERT_EQ(centre->mCurrentNotification, hd);

    // The offer is already on display, so the repeat must not leave a second copy in the queue.
    Torvane::BroadcastManager::getInstancePtr()->messageTx(offer);
    EXPECT_TRUE(centre->mNotificationQueue.empty());
}

TEST_F(NotificationCentreTest, EachShowingFrameAsksForTheBannerAndOffsetsTheNotice)
{
    ScreensTest::BusRecorder host;
    // Plays the part of the host: each request 131 is answered at once with message 132, which
    // carries a banner height of 50.
    host.answers[131] = [](const Torvane::Message&) {
        Torvane::Message answer(Torvane::MC_APPLICATION, 132);
        answer.mProperties.setValueForKey("height", Torvane::Property(50));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(answer);
    };
    frame();
    EXPECT_EQ(host.count(131), 0) << "no request while nothing shows";

    centre->notify("Hello", "standard", 5.0f, 0);
    // The first of these frames only starts the notice and sends no request, so three frames make
    // two requests.
    frame();
    frame();
    frame();
    EXPECT_EQ(host.count(131), 2);
    // 0.0444444 * 480 is about 21.3. The height of 50 has already been reported but does not count
    // until message 145 says that a banner is up.
    EXPECT_NEAR(standard->mOffset.y, 0.0444444f * 480.0f, 1e-3f) << "no banner is up";
    EXPECT_EQ(standard->mOffset.x, 0.0f);

    Torvane::BroadcastManager::getInstancePtr()->messageTx(Torvane::Message(Torvane::MC_APPLICATION, 145));
    frame();
    EXPECT_EQ(host.count(131), 3);
    // 21.3 - 50 gives about -28.7, which lifts the notice by the height of the banner.
    EXPECT_NEAR(standard->mOffset.y, 0.0444444f * 480.0f - 50.0f, 1e-3f);

    // Message 146 takes the banner down, and the offset goes back to about 21.3 on the next frame.
    Torvane::BroadcastManager::getInstancePtr()->messageTx(Torvane::Message(Torvane::MC_APPLICATION, 146));
    frame();
    EXPECT_NEAR(standard->mOffset.y, 0.0444444f * 480.0f, 1e-3f);
}

TEST_F(NotificationCentreTest, TheBusyIndicatorGivesUpAfterAMinuteOfCappedFrames)
{
    // The indicator is switched on through its fields, with its time at zero, so the frames below
    // can be added up exactly.
    centre->mBusy = true;
    centre->mBusyTime = 0.0f;
    // Sixty frames of 1 s add only 60 * 0.05 = 3 s. Uncapped, they would already have reached the
    // limit.
    for (int i = 0; i < 60; ++i)
        frame(1.0f);
    EXPECT_TRUE(centre->mBusy) << "a long frame counts as 0.05 s";
    EXPECT_NEAR(centre->mBusyPos.x, centre->mBusyShownPos.x, 0.01f);

    // 1130 * 0.05 = 56.5 s brings the total to 59.5 s, just short of the minute.
    for (int i = 0; i < 1130; ++i)
        frame(0.05f);
    EXPECT_TRUE(centre->mBusy);
    // One more second makes 60.5 s, which is past the limit.
    for (int i = 0; i < 20; ++i)
        frame(0.05f);
    EXPECT_FALSE(centre->mBusy);
    // Giving up only starts the slide; three more seconds let it reach the hidden position.
    for (int i = 0; i < 60; ++i)
        frame(0.05f);
    EXPECT_NEAR(centre->mBusyPos.x, centre->mBusyHiddenPos.x, 0.01f);
}

TEST_F(NotificationCentreTest, AFingerDownOnTheNoticeIsTakenFromTheScreens)
{
    centre->notify("Tap me", "standard", -1.0f, 0);
    frame();
    // These points are in screen units, not fractions. The trailing false is the consumed flag,
    // which the centre sets when it takes the touch.
    Torvane::ScreenManager::TouchResponderParams inside{Torvane::ScreenManager::TE_DOWN, Vector2(160.0f, 440.0f),
                                                        Vector2(), 0, false};
    Torvane::ScreenManager::TouchResponderParams outside{Torvane::ScreenManager::TE_DOWN, Vector2(20.0f, 20.0f),
                                                         Vector2(), 1, false};
    Torvane::ScreenManager::TouchResponderParams up{Torvane::ScreenManager::TE_UP, Vector2(160.0f, 440.0f),
                                                    Vector2(), 0, false};
    NotificationSingleton::touchFirstResponder(&inside);
    NotificationSingleton::touchFirstResponder(&outside);
    NotificationSingleton::touchFirstResponder(&up);
    EXPECT_TRUE(inside.consumed);
    EXPECT_FALSE(outside.consumed);
    // The release reaches the notice but is not consumed, so the screens may see it as well.
    EXPECT_FALSE(up.consumed);
    // The finger that went down elsewhere does not appear here at all.
    EXPECT_EQ(standard->touches, (std::vector<std::string>{"down0", "up0"}));
}

TEST_F(NotificationCentreTest, PresentersAreRegisteredOncePerTypeAndReloadTheirFonts)
{
    // A presenter that is turned away still belongs to the caller, which is why the test deletes
    // it.
    ScriptedPresenter* second = new ScriptedPresenter();
    EXPECT_FALSE(centre->addNotification("standard", second));
    delete second;
    centre->reloadFont();
    EXPECT_EQ(standard->fontReloads + hd->fontReloads + promo->fontReloads, 3);
}

// The play streak, against a player database with its two rows.
class PlayStreakTest : public NotificationCentreTest {
protected:
    // Writes the two rows the streak is worked out from, and an achievement that starts at 0
    // percent. The day is a day number, not a time in seconds.
    void openPlayerData(long lastDay, int64_t streak)
    {
        const std::string schema =
            "CREATE TABLE PlayerData (ID INTEGER PRIMARY KEY, EventName TEXT, EventValue INTEGER,"
            " EventStringValue TEXT);"
            "INSERT INTO PlayerData (EventName, EventValue) VALUES ('DateLastPlayed', " +
            std::to_string(lastDay) +
            ");"
            "INSERT INTO PlayerData (EventName, EventValue) VALUES ('ConsecutiveDaysPlayed', " +
            std::to_string(streak) +
            ");"
            "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT, EarnedDescription TEXT,"
            " Image TEXT, Points INTEGER, PercentComplete REAL, SortingGroup INTEGER, FacebookDescription TEXT);"
            "INSERT INTO Achievements VALUES ('ACH_10_DAYS', 0, '', '', 'streak.png', 10, 0, 1, '');";
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(createDatabase("player.db", schema)));
        // Has to follow openDatabase, since the achievements are read from a table in it.
        Torvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    }

    // Reads the value back from the database and not from the centre, so it shows what was really
    // stored. It returns -1 if there is no row of that name.
    static long row(const std::string& name)
    {
        Torvane::DatabaseIterator it("EventValue", "PlayerData", "EventName=?", "",
                                     Torvane::DatabaseValues{Torvane::DatabaseValue(name)});
        return it.next() ? static_cast<long>(it.getLongAtIndex(0)) : -1;
    }

    static float streakAchievement()
    {
        // at() throws if the achievement was not loaded, so a failed load is not mistaken for 0
        // percent.
        return Torvane::AchievementManager::getInstancePtr()->mAchievementsByID.at("ACH_10_DAYS")->percentComplete;
    }

    // Dividing by 86400 drops the time of day: a local time of 1700000000 s is day 19675.
    long today() const { return Torvane::DateTime::getCurrentUnixLocalTime() / 86400; }
};

TEST_F(PlayStreakTest, StreakFollowsTheDaysPlayed)
{
    struct Case {
        const char* name;
        long lastOffset;
        int64_t streak;
        int64_t expectedStreak;
        long expectedLastOffset;
        float expectedAchievement;
    };
    // The offsets are counted from today. The streak is 0 on the first day and grows by one for
    // each following day, so the tenth day in a row takes it from 8 to 9 and completes the
    // achievement. It is held at 2147483647: a stored value at that limit does not grow, and a
    // larger one is brought down to it.
    const Case cases[] = {
        {"next day", -1, 3, 4, 0, 0.0f},
        {"a day skipped", -2, 5, 0, 0, 0.0f},
        {"same day", 0, 5, 5, 0, 0.0f},
        {"tenth day in a row", -1, 8, 9, 0, 100.0f},
        // Put back to today, so that tomorrow counts as the next day.
        {"a day after today, as today", 3650, 5, 5, 0, 0.0f},
        {"a streak at the top of its range", -1, 2147483647, 2147483647, 0, 100.0f},
        {"a streak past the top of its range", -1, 4294967296, 2147483647, 0, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh centre, because one centre may not look the date up again on the
        // same day. The presenters added in SetUp do not carry over, so their pointers are not
        // used here.
        NotificationSingleton::reset();
        centre = NotificationSingleton::getInstancePtr();
        Torvane::AchievementManager::getInstancePtr()->reset();
        openPlayerData(today() + c.lastOffset, c.streak);
        frame();
        // The second frame falls on the same day and must not count again: the first row has to
        // end at 4, not 5.
        frame();
        EXPECT_EQ(row("ConsecutiveDaysPlayed"), c.expectedStreak);
        EXPECT_EQ(row("DateLastPlayed"), today() + c.expectedLastOffset);
        EXPECT_EQ(streakAchievement(), c.expectedAchievement);
        // The database is closed before its file is removed, as the next row creates one of the
        // same name.
        Torvane::DatabaseManager::reset();
        std::filesystem::remove(mFolder + "/player.db");
    }
}

TEST_F(PlayStreakTest, AClockSetBackIsLookedUpOnceADay)
{
    // The last day played lies three days ahead, as if the clock had been set back since. The
    // streak stays at 6.
    openPlayerData(today() + 3, 6);
    frame();
    EXPECT_EQ(row("ConsecutiveDaysPlayed"), 6);
    // Were the row read again this day, the streak would now grow.
    ASSERT_TRUE(Torvane::DatabaseManager::updateEntry("PlayerData", "EventValue=?", "EventName=?",
                                                      Torvane::DatabaseValues{Torvane::DatabaseValue(today() - 1),
                                                                              Torvane::DatabaseValue("DateLastPlayed")}));
    // The row now says yesterday, so a fresh lookup would raise the streak to 7. It must still be
    // 6 after these two frames.
    frame();
    frame();
    EXPECT_EQ(row("ConsecutiveDaysPlayed"), 6);

    // Moving on one day puts the stored day two days back, which counts as a skipped day, so the
    // new lookup sets the streak to 0.
    Torvane::Clock::set(Torvane::Clock::now() + 86400);
    frame();
    EXPECT_EQ(row("ConsecutiveDaysPlayed"), 0) << "the next day is looked up again";
}

} // namespace
