/*
 * Drives the credits over the real content and seed database and checks the car, its tap, the
 * bonus level and the achievement by reading the screen's fields and widgets. Setup loads the
 * achievements, creates the character and scripts the host before a screen opens, since the screen
 * picks these up as it starts. Time moves in two ways: whole frames through the screen manager, or
 * direct updates of the screen once a dialogue covers it. Frames of zero length apply a change or
 * serve a push without moving the walk or the bounce.
 */
#include "support/ScreenGLFixture.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Extras/Screen_Credits.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Rururuvo::Screen_Credits;

const float kDt = 1.0f / 60.0f;
const float kWidth = 320.0f;
// Screen points a walker of the cycle covers in one second.
const float kSpeed = 0.26666668f * kWidth;

// The credits over the shipped content and seed database, with the lead
// character the main menu's boot makes and a host that reports the other
// game installed.
class CreditsGLTest : public ShippedContent::ScreenGLTest {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    // The order matters: the base fixture comes first, then the database, then the achievements.
    // The achievement manager is a singleton, so it is emptied before loading to make the
    // achievement new again for each test.
    void SetUp() override
    {
        ScreenGLTest::SetUp();
        openSeedDatabase();
        Torvane::AchievementManager::getInstancePtr()->reset();
        Torvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
        Torvane::SkeletonActor* actor = Torvane::CharacterManager::getInstancePtr()->createSkeletonActorWithID(0);
        actor->loadSkeletonWithAnimationDescriptions("POBBLE", "/Skeletons/pobble.skeleton",
                                                     "/Animations/pobbleNew.xml");
        actor->update(0.0f);
        host().answers[Rururuvo::MID_CheckVintropeInstalled] = [](const Torvane::Message&) {
            Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportVintropeInstalled);
            reply.mProperties.setValueForKey("installed", Torvane::Property(1));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
    }

    void TearDown() override
    {
        Torvane::AchievementManager::getInstancePtr()->reset();
        ScreenGLTest::TearDown();
    }

    // A function that returns a value cannot use the ASSERT macros, so a failed open is only
    // recorded here and callers must check for null themselves.
    Screen_Credits* credits(int frames = 1)
    {
        Screen_Credits* screen = open<Screen_Credits>(Rururuvo::ST_Credits, Torvane::PropertyList(), frames);
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_NE(screen->mCharacter, nullptr);
            EXPECT_NE(screen->mCar, nullptr);
        }
        return screen;
    }

    // This is the widget that takes the tap and carries the position; the skeleton drawn for it is
    // mCar.
    static Torvane::Widget* car(Screen_Credits* screen)
    {
        return screen->mWidgetMgr->getWidget(Screen_Credits::CAR_BUTTON);
    }

    // A fired tap; a frame without time then serves the pushed dialogue.
    static void tapCar(Screen_Credits* screen)
    {
        Torvane::Widget::WidgetActionRet fired;
        fired.valBool = true;
        screen->handleEvent(Screen_Credits::CAR_BUTTON, fired, nullptr);
        runFrames(1, 0.0f);
    }

    // The credits' own frames: the dialogue over them keeps the screen
    // manager from updating what lies below it.
    static void step(Screen_Credits* screen, int frames)
    {
        for (int i = 0; i < frames; ++i)
            screen->update(kDt, false);
    }

    // Positions are centres and y grows downwards. For example, a button 40 high centred at 440
    // ends at 460; doubled to 80 it must be centred at 420 to keep that edge.
    static float bottom(Torvane::Widget* button)
    {
        return button->getLocalPosition().y + 0.5f * button->getWorldScale().y * button->mBaseSize.y;
    }

    // Counts over everything the host has received in the test, so a second visit adds to the
    // first one's total.
    int analytics(const char* key) const
    {
        int n = 0;
        for (const Torvane::Message& message : mHost->messages)
            n += message.mID == Rururuvo::MID_LogAnalyticsEvent && message.mProperties.keyExists(key);
        return n;
    }

    // Counts pushes rather than screens now on the stack, so two dialogues opened in turn give 2.
    static int pushed(unsigned int id)
    {
        const std::vector<unsigned int>& screens = ScreensTest::pushedScreens();
        return static_cast<int>(std::count(screens.begin(), screens.end(), id));
    }
};

TEST_F(CreditsGLTest, TheCarDrivesTwoSecondsBehindTheWalkerAndNeverJumpsOnScreen)
{
    Screen_Credits* screen = credits();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCar, nullptr);
    // The cycle is the walk time less 2, wrapped into 7.5 seconds: 1.0 gives -1.0 + 7.5 = 6.5, and
    // 7.4 gives 5.4. At 2.0 the car stands at its start, 1.35 widths or 432 points, beyond the
    // right edge.
    const struct {
        float walk;
        float cycle;
    } cases[] = {{1.0f, 6.5f}, {2.0f, 0.0f}, {7.4f, 5.4f}};
    for (const auto& c : cases) {
        screen->mWalkTime = c.walk;
        runFrames(1, 0.0f);
        EXPECT_NEAR(car(screen)->getLocalPosition().x, (1.35f - 0.26666668f * c.cycle) * kWidth, 0.01f) << c.walk;
    }

    // Across the walker's wrap at 7.5 s the car keeps its pace.
    screen->mWalkTime = 7.0f;
    // From 7.0 the car's own cycle runs from 5.0 to about 6.33 in these 80 frames, so it does not
    // wrap while the walker does. It starts about 5 points inside the left edge, where a jump
    // would be seen.
    runFrames(1, 0.0f);
    float last = car(screen)->getLocalPosition().x;
    for (int frame = 0; frame < 80; ++frame) {
        runFrames(1, kDt);
        const float x = car(screen)->getLocalPosition().x;
        // One frame's travel is 85.33 / 60, about 1.42 points; the extra one percent allows for
        // rounding.
        EXPECT_LE(std::fabs(x - last), kSpeed * kDt * 1.01f) << "walk time " << screen->mWalkTime;
        last = x;
    }
    // 7.0 plus 80 frames is 8.33, which wraps to 0.83. Without this check the loop could pass
    // without having crossed the wrap.
    EXPECT_LT(screen->mWalkTime, 1.0f) << "the walk wrapped";
}

TEST_F(CreditsGLTest, ATapBouncesTheCarToDoubleSizeOnItsBottomEdgeAndTheNextShrinksIt)
{
    Screen_Credits* screen = credits(1);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCar, nullptr);
    Torvane::Widget* button = car(screen);
    // Size, scale and bottom edge are taken before the first tap, as everything later is measured
    // against the car at rest.
    const Torvane::Vector2 size = button->mBaseSize;
    const Torvane::Vector2 scale = screen->mCar->getLocalScale();
    const float floor = bottom(button);

    tapCar(screen);
    EXPECT_EQ(pushed(Rururuvo::ST_Dialogue), 1) << "the dialogue opens at once";
    step(screen, 10);
    // The second tap serves a frame of zero length, so an unchanged value here can only mean that
    // the bounce was not restarted.
    const float bounceLeft = screen->mBounceTime;
    EXPECT_GT(button->mBaseSize.x, size.x);
    tapCar(screen);
    EXPECT_EQ(pushed(Rururuvo::ST_Dialogue), 2) << "a tap during the bounce still opens the dialogue";
    EXPECT_FLOAT_EQ(screen->mBounceTime, bounceLeft) << "and does not restart the bounce";
    // With the ten before, that makes 31 updates, just over half a second, by which the bounce has
    // ended.
    step(screen, 21);
    EXPECT_TRUE(screen->mCarGrown);
    EXPECT_FALSE(screen->mCarGrowing);
    // The last frame of the bounce reads its curve one frame before the end.
    EXPECT_NEAR(button->mBaseSize.x, 2.0f * size.x, 0.02f * size.x);
    EXPECT_NEAR(button->mBaseSize.y, 2.0f * size.y, 0.02f * size.y);
    // The absolute value keeps the tolerance positive should the skeleton be mirrored by a
    // negative scale.
    EXPECT_NEAR(screen->mCar->getLocalScale().x, 2.0f * scale.x, 0.02f * std::fabs(scale.x));
    EXPECT_NEAR(bottom(button), floor, 0.01f);
    const float grown = button->mBaseSize.x;
    step(screen, 30);
    EXPECT_FLOAT_EQ(button->mBaseSize.x, grown) << "a grown car rests";

    // The same tap on a grown car takes the other path and shrinks it, over the same 31 updates.
    tapCar(screen);
    EXPECT_TRUE(screen->mCarShrinking);
    step(screen, 31);
    EXPECT_FALSE(screen->mCarGrown);
    EXPECT_FALSE(screen->mCarShrinking);
    EXPECT_NEAR(button->mBaseSize.x, size.x, 0.02f * size.x);
    EXPECT_NEAR(screen->mCar->getLocalScale().x, scale.x, 0.02f * std::fabs(scale.x));
    EXPECT_NEAR(bottom(button), floor, 0.01f);
}

TEST_F(CreditsGLTest, TheThanksDialoguesYesStartsTheBonusLevelOnTheThirdUpdate)
{
    Screen_Credits* screen = credits(1);
    ASSERT_NE(screen, nullptr);
    // Clears the record of the screens opened so far, so that the empty check below speaks only of
    // what the answer caused.
    ScreensTest::pushedScreens().clear();
    // The foreign answer, 3, goes first, while the countdown is still 0 and any effect would show;
    // 2 is the thanks dialogue's.
    for (int id : {3, 2}) {
        Torvane::Message yes(Torvane::MC_APPLICATION, Rururuvo::MID_ChooseDialogueYes);
        yes.mProperties.setValueForKey("ID", Torvane::Property(id));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(yes);
        if (id == 3) {
            runFrames(5);
            EXPECT_TRUE(ScreensTest::pushedScreens().empty()) << "another dialogue's answer";
            EXPECT_EQ(screen->mLevelCountdown, 0);
            // The level name is static, so it must be known to differ before the countdown is
            // tested against it.
            EXPECT_NE(Rururuvo::GameSettings::currentLevelName, "LN_VNT3");
        }
    }
    // Direct updates give exact steps: the answer sets the countdown to 3, two updates leave the
    // level name alone and the third sets it.
    screen->update(kDt, true);
    screen->update(kDt, true);
    EXPECT_NE(Rururuvo::GameSettings::currentLevelName, "LN_VNT3") << "not before the third update";
    screen->update(kDt, true);
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelName, "LN_VNT3");
}

TEST_F(CreditsGLTest, TheVisitReportsItsAchievementOnTheFirstUpdateAndLogsItOnlyWhenNew)
{
    Screen_Credits* screen = credits(1);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mAchievementReported) << "the first update reports";
    EXPECT_EQ(analytics("Achievement"), 1);
    EXPECT_FLOAT_EQ(Torvane::AchievementManager::getInstancePtr()->mAchievementsByID.at("ACH_WHO")->percentComplete,
                    100.0f);
    // More frames of the same visit must not log again.
    runFrames(5);
    EXPECT_EQ(analytics("Achievement"), 1);

    // A second visit reports again; the achievement is held already.
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    // The new screen starts with its own flag, while the achievement manager still holds the
    // achievement at 100 percent. It therefore reports again, but the host's total stays at one.
    screen = credits(5);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mAchievementReported);
    EXPECT_EQ(analytics("Achievement"), 1);
}

} // namespace
