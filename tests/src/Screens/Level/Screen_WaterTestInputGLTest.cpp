/*
 * Drives the level screen through fingers, widget events, bus messages, the back key and covering
 * screens, then checks what reaches the world, the camera, the database and the bus. A test
 * usually sets up the player database, starts a level with play(), changes the screen's fields to
 * the state it needs, and runs frames() so that input takes effect before anything is read. The
 * fixtures all build on LevelInputTest: one holds the camera still so that screen points map to
 * fixed world points, one filters the character's press events, and one reads back the challenge
 * dialogue. Event ids, widget ids and screen numbers are plain integers shared between the tests.
 */
#include "src/Screens/Level/WaterTestInputFixture.h"

#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Screens/Level/LevelScreenRules.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"

using Rururuvo::Screen_WaterTest;
using Rururuvo::World;
using Torvane::Vector2;

namespace {

using LevelInputTest = LevelInputSupport::LevelInputTest;

// The plug of "dig_to_win": terrain rows 12 and 13, columns 26 to 43, with
// rock walls either side.
const float kPlugRow = 12.5f;
// The stroke starts two columns before the plug (26 - 2 = 24) and ends three after it (43 + 3 =
// 46), so it cuts the full width even if its ends are rounded to cells.
const float kPlugFirstColumn = 24.0f;
const float kPlugLastColumn = 46.0f;

TEST_F(LevelInputTest, OneStrokeAcrossThePlugWinsTheLevelAndBringsTheResults)
{
    playerDatabase();
    ASSERT_NE(playJudged("dig_to_win"), nullptr);

    // Untouched, the water rests on the plug.
    frames(600);
    // Ten seconds without a touch must not win. Otherwise a level that solves itself would also
    // pass the check after the stroke.
    EXPECT_FALSE(state().mGameWon);
    EXPECT_EQ(pushedCount(7), 0u);

    stroke(0, cellOnScreen(kPlugFirstColumn, kPlugRow), cellOnScreen(kPlugLastColumn, kPlugRow), 20);
    // Screen 7 is the results pop-up; it has up to 20 seconds to appear, since the water must
    // first drain through the cut.
    EXPECT_GT(secondsUntilPushed(7, 20.0f), 0.0f);
    EXPECT_TRUE(state().mGameWon);
}

} // namespace

namespace {

using Rururuvo::GameSettings;

// A widget result with valBool set, which is what the restart buttons need before they act; a
// default result leaves them idle.
Torvane::Widget::WidgetActionRet press()
{
    Torvane::Widget::WidgetActionRet ret;
    ret.valBool = true;
    return ret;
}

// Goes over the bus, so the screen gets the message as a listener. Tests that check whether the
// screen took a message call messageRx directly instead, because its return value is lost here.
void send(int id, const Torvane::PropertyList& properties = Torvane::PropertyList())
{
    Torvane::Message message(Torvane::MC_APPLICATION, static_cast<uint32_t>(id));
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The ID tells the screen which dialogue is being answered: 6 is the bonus fail dialogue, 12 the
// challenge offer.
Torvane::PropertyList withId(int id)
{
    Torvane::PropertyList properties;
    properties.setValueForKey("ID", Torvane::Property(id));
    return properties;
}

// A level in play with nothing moving the camera and nothing in the way of
// the fingers.
class LevelFingersTest : public LevelInputTest {
protected:
    // Call it after play() and before working out any world point. It overrides what the opening
    // of the level set up, so a test that needs a pan, a focus or a blocking show must switch that
    // on again afterwards.
    void settle()
    {
        frames(30);
        // The whole level in view, the character in its room at the side.
        screen->mCameraController->clearQueue();
        // Placed only after the queue is cleared, or a movement still waiting there would carry
        // the camera off again.
        screen->mCamera->setPosition(screen->mCameraPos);
        screen->mCamera->setSize(screen->mCameraSize);
        // A focus timer above zero counts as the intro focus, during which a touch cannot speed up
        // the camera and the character does not react.
        screen->mFocusTimer = 0.0f;
        screen->mBlockTouchesWhileCameraMoves = false;
        screen->mShowBlocksInput = false;
        // One frame with the new values, so that the first finger of a test meets the settled
        // state.
        frames(1);
    }

    // A point in the middle of the play area, and the world point under it.
    static Vector2 hall(float dx = 0.0f) { return Vector2(160.0f + dx, 300.0f); }
    // Uses the screen's own conversion and so depends on the camera at the moment of the call; the
    // expected point is right only if the camera has not moved since the touch was handled.
    Vector2 world(const Vector2& point) const { return screen->_screenToWorld(point); }

    // Expects finger 0, so tests using it must press with that finger. World coordinates come out
    // of a float conversion, hence the small tolerance.
    static void expectTouch(const World::TouchEvent& event, int type, Vector2 from, Vector2 to)
    {
        EXPECT_EQ(event.type, type);
        EXPECT_EQ(event.fingerID, 0);
        EXPECT_NEAR(event.fromPosition.x, from.x, 1e-3f);
        EXPECT_NEAR(event.fromPosition.y, from.y, 1e-3f);
        EXPECT_NEAR(event.toPosition.x, to.x, 1e-3f);
        EXPECT_NEAR(event.toPosition.y, to.y, 1e-3f);
    }
};

// The world's list holds just the current frame's events while the level runs: one per frame for a
// held finger, not a growing history. A move spans from the last point to the present one, so a
// resting finger gives a move whose two ends are equal.
TEST_F(LevelFingersTest, ARestingFingerIsADownThenMovesInPlaceAndItsUpPassesWhileBlocked)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    settle();

    const Vector2 a = hall();
    const Vector2 b = hall(40.0f);
    down(0, a);
    frames(1);
    ASSERT_EQ(worldTouches().size(), 1u);
    expectTouch(worldTouches()[0], World::TET_DOWN, world(a), world(a));
    frames(1);
    ASSERT_EQ(worldTouches().size(), 1u);
    expectTouch(worldTouches()[0], World::TET_MOVED, world(a), world(a));
    move(0, b, a);
    frames(1);
    ASSERT_EQ(worldTouches().size(), 1u);
    // The finger went 40 pixels to the right between two frames, and the event carries both ends
    // of that step, so the stroke has no gap.
    expectTouch(worldTouches()[0], World::TET_MOVED, world(a), world(b));

    // A show holds the fingers back, but never an up, or a stroke would
    // stay open in the world.
    screen->mShowBlocksInput = true;
    frames(1);
    // The finger is still down here, yet not even a move in place gets through.
    EXPECT_TRUE(worldTouches().empty());
    up(0, b);
    frames(1);
    ASSERT_EQ(worldTouches().size(), 1u);
    // The blocking flag is still set. Both ends of the up lie at the last point, so it adds no
    // length to the stroke.
    expectTouch(worldTouches()[0], World::TET_UP, world(b), world(b));
}

// The same pan runs twice, first untouched as the yardstick and then with a finger down, so the
// difference at the end can come only from the touch.
TEST_F(LevelFingersTest, DuringAPanNoFingerDigsAndATouchCutsTheCameraMoveShort)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    settle();
    screen->mHintShown = false;
    screen->mCameraHeldOnFocus = false;
    // settle() switched this off; with it on, a moving camera keeps the fingers from the world.
    screen->mBlockTouchesWhileCameraMoves = true;
    for (bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "touched" : "untouched");
        // Both passes start from the same place, whatever the previous pan left behind.
        screen->mCamera->setPosition(screen->mCameraPos);
        const Vector2 target(screen->mCameraPos.x, screen->mCameraPos.y - 20.0f);
        screen->mCameraController->queueMovement(target, screen->mCamera->getSize(), 2.0f, 0.0f, 0.0f, true);
        frames(10);
        // The pan must be under way before the finger lands, or there would be nothing to cut
        // short.
        ASSERT_TRUE(screen->mCamera->isAnimating());
        if (touched)
            down(0, hall());
        frames(1);
        EXPECT_TRUE(worldTouches().empty());
        // The rest of a 2-second pan passes four times faster once touched.
        frames(35);
        // The pan lasts 120 frames and 10 have passed before the touch. At four times the speed
        // the other 110 take about 28 frames, fewer than the 36 run since, so it has ended;
        // untouched, 46 of 120 frames are done and it still moves.
        EXPECT_EQ(screen->mCamera->isAnimating(), !touched);
        // Where it stops is the frame's business: it clips the camera to the world.
        if (touched)
            up(0, hall());
        // Lets the untouched pan run out, with 74 frames to go, so that the second pass does not
        // start on top of it.
        frames(120);
    }
}

TEST_F(LevelFingersTest, TheIntroFocusIsNotCutShortByATouch)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    settle();
    screen->mHintShown = false;
    screen->mBlockTouchesWhileCameraMoves = true;
    // Five seconds is far more than the 11 frames run below, so the focus is still on when the
    // finger comes down.
    screen->mFocusTimer = 5.0f;
    const Vector2 start = screen->mCamera->getPosition();
    screen->mCameraController->queueMovement(Vector2(start.x, start.y - 20.0f), screen->mCamera->getSize(), 2.0f,
                                             0.0f, 0.0f, true);
    frames(10);
    down(0, hall());
    frames(1);
    EXPECT_TRUE(worldTouches().empty());
    EXPECT_TRUE(screen->mCamera->isAnimating());
}

TEST_F(LevelFingersTest, TiltTurnsGravityOnlyOnTiltLevelsOutsideTheCountdown)
{
    playerDatabase();
    // Expected gravity has length 0.8 and points along the tilt: (3, 4) has length 5, giving (0.6,
    // 0.8) and, times 0.8, (0.48, 0.64). Orientation 1 turns the sign of y. A tilt as small as
    // (0.05, 0.05) has no usable direction and falls back to straight down. During the countdown
    // and on a level without tilt the old vector stays.
    const struct {
        const char* level;
        int orientation;
        bool countdown;
        float x, y;
        Vector2 gravity;
    } cases[] = {
        {"tilt_bonus", 0, false, 0.05f, 0.05f, Vector2(0.0f, -0.8f)},
        {"tilt_bonus", 0, false, 3.0f, 4.0f, Vector2(0.48f, 0.64f)},
        {"tilt_bonus", 1, false, 3.0f, 4.0f, Vector2(0.48f, -0.64f)},
        {"tilt_bonus", 0, false, -1.0f, 0.0f, Vector2(-0.8f, 0.0f)},
        {"tilt_bonus", 0, true, 3.0f, 4.0f, Vector2(0.0f, -1.0f)},
        {"dig_to_win", 0, false, 3.0f, 4.0f, Vector2(0.0f, -1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " orientation " + std::to_string(c.orientation) +
                     (c.countdown ? " countdown" : ""));
        // Each case gets a new stack and a new screen, so no gravity or prompt is carried over
        // from the one before.
        freshStack();
        GameSettings::CurrentDeviceOrientation = c.orientation;
        ASSERT_NE(play(c.level), nullptr);
        screen->mTiltPromptShown = c.countdown;
        // The starting vector has length 1, not 0.8, so even a tilt that ends up pointing straight
        // down can be told from no change at all.
        screen->mWorld->mFluids->mGravityDirection = Vector2(0.0f, -1.0f);
        // The third axis plays no part: counting -0.5 in would make the length about 5.02 and
        // shift x from 0.48 to about 0.478, outside the tolerance.
        Torvane::ScreenManager::accelerometerChanged(c.x, c.y, -0.5f);
        const Vector2 gravity = screen->mWorld->mFluids->mGravityDirection;
        EXPECT_NEAR(gravity.x, c.gravity.x, 1e-5f);
        EXPECT_NEAR(gravity.y, c.gravity.y, 1e-5f);
    }
}

TEST_F(LevelFingersTest, BannerHeightsAndDialogueAnswersOnTheBus)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);

    // A negative height is stored as 0, and so is a message without the key.
    const struct {
        bool present;
        int height;
        float stored;
    } banners[] = {{true, 50, 50.0f}, {true, 0, 0.0f}, {true, -3, 0.0f}, {false, 0, 0.0f}};
    for (const auto& b : banners) {
        SCOPED_TRACE(b.present ? std::to_string(b.height) : std::string("no key"));
        // A value that no case expects, so a message that stored nothing would show up.
        screen->mBannerHeight = 123.0f;
        Torvane::PropertyList properties;
        if (b.present)
            properties.setValueForKey("height", Torvane::Property(b.height));
        Torvane::Message message(Torvane::MC_APPLICATION, Rururuvo::MID_ReportBannerHeight);
        message.mProperties = properties;
        // False although the height was stored: the screen reads the report without claiming it.
        EXPECT_FALSE(screen->messageRx(message));
        EXPECT_FLOAT_EQ(screen->mBannerHeight, b.stored);
    }

    // Which answers the screen takes as its own.
    const struct {
        // The message and the ID must both fit. The last row has an ID the screen knows, 6, but on
        // a message that is no answer, and it is not taken.
        int id;
        int dialogue;
        bool handled;
    } answers[] = {{Rururuvo::MID_ChooseDialogueYes, 12, true},  {Rururuvo::MID_ChooseDialogueYes, -1, false},
                   {Rururuvo::MID_ChooseDialogueYes, 3, false},  {Rururuvo::MID_ChooseDialogueNo, 12, false},
                   {Rururuvo::MID_ChooseDialogueNo, -1, false}, {Rururuvo::MID_AnnounceLevelStarted, 6, false}};
    for (const auto& a : answers) {
        SCOPED_TRACE("message " + std::to_string(a.id) + " ID " + std::to_string(a.dialogue));
        Torvane::Message message(Torvane::MC_APPLICATION, static_cast<uint32_t>(a.id));
        // A dialogue of -1 stands for an answer with no ID in its properties.
        if (a.dialogue >= 0)
            message.mProperties = withId(a.dialogue);
        // Reset for each row, or the countdown started by the accepted answer would still be seen
        // in the following ones.
        screen->mChallengeStartCountdown = 0;
        EXPECT_EQ(screen->messageRx(message), a.handled);
        EXPECT_EQ(screen->mChallengeStartCountdown, a.handled ? 5 : 0);
    }
    // None of these answers, the refusal of dialogue 12 included, leaves the level or starts a
    // swap.
    EXPECT_FALSE(screen->mLeaveRequested);
    EXPECT_EQ(screen->mTransition, nullptr);
}

// Yes to dialogue 6 starts the replay and counts a retry, while No asks to leave. No frame runs in
// between, so the fade from the first Yes is still in place for the later answers.
TEST_F(LevelFingersTest, TheBonusFailDialogueReplaysOrLeaves)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    const int retries = screen->mRetryCount;
    send(Rururuvo::MID_ChooseDialogueYes, withId(6));
    ASSERT_NE(screen->mTransition, nullptr) << "the replay fade";
    EXPECT_EQ(screen->mRetryCount, retries + 1);
    // A second answer during the swap does not start another.
    Torvane::Transition* fade = screen->mTransition;
    send(Rururuvo::MID_ChooseDialogueYes, withId(6));
    // The same pointer shows that the running fade was kept and not replaced by a new one.
    EXPECT_EQ(screen->mTransition, fade);
    EXPECT_EQ(screen->mRetryCount, retries + 1);

    Torvane::Message no(Torvane::MC_APPLICATION, Rururuvo::MID_ChooseDialogueNo);
    no.mProperties = withId(6);
    // The No is taken even with the replay fade in place; only a further replay is held back by
    // it.
    EXPECT_TRUE(screen->messageRx(no));
    EXPECT_TRUE(screen->mLeaveRequested);
}

TEST_F(LevelFingersTest, RestartCountsARetryAndIsIgnoredDuringASwap)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    const int retries = screen->mRetryCount;
    // Both restart widgets, 1 and 100, must ignore an event without valBool.
    for (int id : {1, 100}) {
        SCOPED_TRACE(id);
        screen->handleEvent(id, Torvane::Widget::WidgetActionRet(), nullptr);
        EXPECT_EQ(screen->mTransition, nullptr) << "no press, no restart";
    }
    screen->handleEvent(100, press(), nullptr);
    ASSERT_NE(screen->mTransition, nullptr);
    screen->handleEvent(1, press(), nullptr);
    // Widget 1 was pressed while the swap begun by widget 100 was running, so the two presses add
    // one retry, not two.
    EXPECT_EQ(screen->mRetryCount, retries + 1);
}

// The same key has two meanings, chosen by the CameFromEditor property: in the game it pushes the
// pause screen, 5, and from the editor it pops the level, 1.
TEST_F(LevelFingersTest, TheBackKeyPausesOrReturnsToTheEditorButNotDuringASwap)
{
    for (int editor = 0; editor < 2; ++editor) {
        SCOPED_TRACE(editor ? "from the editor" : "in the game");
        freshStack();
        if (editor == 0)
            playerDatabase();
        Rururuvo::GameSettings::currentLevelPackName = "LP_END";
        // The screen is pushed by hand instead of through play(), so that CameFromEditor can be
        // among its properties from the start.
        Torvane::PropertyList properties;
        properties.setValueForKey("Level", Torvane::Property("/Levels/dig_to_win.png"));
        if (editor)
            properties.setValueForKey("CameFromEditor", Torvane::Property(1));
        Torvane::ScreenManager::pushScreen(1, properties);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        // Gives null if something other than a level screen came out on top; the assertion then
        // stops the test before the pointer is used.
        screen = dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(screen, nullptr);

        // Starts a swap first, so that the next key press falls in the middle of it.
        screen->replayLevel(true);
        Torvane::ScreenManager::mBackKeyPressed = true;
        frames(2);
        EXPECT_EQ(pushedCount(5), 0u) << "not while the level swaps";
        // Waits at most 240 frames, four seconds, so a swap that never ends fails at the assertion
        // below instead of hanging the test.
        for (int i = 0; i < 240 && screen->mTransition; ++i)
            frames(1);
        ASSERT_EQ(screen->mTransition, nullptr);

        Torvane::ScreenManager::mBackKeyPressed = true;
        // Screen changes take effect with the next frame.
        frames(2);
        if (editor) {
            EXPECT_EQ(pushedCount(5), 0u);
            EXPECT_EQ(Torvane::ScreenManager::getScreenWithName(1), nullptr) << "popped back to the editor";
        } else {
            // Exactly one pause screen after two presses: the one made during the swap was
            // dropped, not saved up for later.
            EXPECT_EQ(pushedCount(5), 1u);
            EXPECT_EQ(Torvane::ScreenManager::peekTop()->mName, 5u);
            // A second press while leaving is dropped.
            screen->backKeyPressed();
            // Two frames again, so that a push asked for by the second press would have taken
            // effect before the count.
            frames(2);
            EXPECT_EQ(pushedCount(5), 1u);
        }
    }
}

// Runs on a digging and a tilting level because the idle timer is treated differently when the
// level comes back.
TEST_F(LevelFingersTest, CoveredTheLevelFreezesAndEndsHeldFingersUncoveredItResumes)
{
    for (const char* level : {"dig_to_win", "tilt_bonus"}) {
        SCOPED_TRACE(level);
        freshStack();
        if (std::string(level) == "dig_to_win")
            playerDatabase();
        ASSERT_NE(play(level), nullptr);
        settle();
        screen->mTiltPromptShown = false;
        // Drops what the start of the level sent, so the idle timer message found below belongs to
        // the cover.
        bus->messages.clear();
        // Puts the music in a known running state, so the paused mark can only come from the
        // cover.
        Torvane::SoundManager::getInstancePtr()->resumeMusic();

        const Vector2 point = hall();
        down(0, point);
        // Two frames with the finger down, so there is an open stroke for the cover to end.
        frames(2);
        Torvane::ScreenManager::pushScreen(12);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        EXPECT_TRUE(screen->mFrozen);
        EXPECT_TRUE(Torvane::SoundManager::getInstancePtr()->isMusicMarkedPaused());
        ASSERT_NE(bus->last(Rururuvo::MID_SetIdleTimerDisabled), nullptr);
        // Zero lets the device's idle timer run again, and it is sent on both levels.
        EXPECT_EQ(intOf(bus->last(Rururuvo::MID_SetIdleTimerDisabled)->mProperties, "isDisabled"), 0);
        // The held finger ended where it was; the frozen world keeps it queued.
        ASSERT_FALSE(worldTouches().empty());
        expectTouch(worldTouches().back(), World::TET_UP, world(point), world(point));
        // The widget manager must forget the finger too: its real up goes to the covering screen,
        // and the level would otherwise come back with a finger held for good.
        EXPECT_TRUE(screen->mWidgetMgr->mFingers.empty());

        // From here on the counts concern only the return of the level.
        bus->messages.clear();
        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        EXPECT_FALSE(screen->mFrozen);
        EXPECT_FALSE(Torvane::SoundManager::getInstancePtr()->isMusicMarkedPaused());
        const bool tilt = std::string(level) == "tilt_bonus";
        // Only the tilt level switches the idle timer off again, because it is played without
        // touching the screen.
        EXPECT_EQ(bus->count(Rururuvo::MID_SetIdleTimerDisabled), tilt ? 1 : 0);
        if (tilt) {
            EXPECT_EQ(intOf(bus->last(Rururuvo::MID_SetIdleTimerDisabled)->mProperties, "isDisabled"), 1);
        }
        ASSERT_NE(bus->last(Rururuvo::MID_ShowAds), nullptr);
        // The request for ads names the level screen, 1, and the banner height is asked for once.
        EXPECT_EQ(intOf(bus->last(Rururuvo::MID_ShowAds)->mProperties, "ScreenName"), 1);
        EXPECT_EQ(bus->count(Rururuvo::MID_RequestBannerHeight), 1);
    }
}

} // namespace

namespace {

using Rururuvo::GameSettings;

class CharacterTouchTest : public LevelInputTest {
protected:
    void SetUp() override
    {
        LevelInputTest::SetUp();
        // The achievement row has to exist before a level plays, as percent() reads the progress
        // back from it.
        playerDatabase("INSERT INTO Achievements VALUES ('ACH_EMBARRASS', 0, '', '', 'a.png', 10, 0, 1, '');");
    }

    // Hands the event for widget 10 straight to the screen, so the result does not depend on where
    // the camera shows the character.
    void touchPobble() { screen->handleEvent(10, press(), screen->mWidgetMgr->getWidget(10)); }

    // The character-press events logged since the bus was last cleared.
    std::vector<Torvane::PropertyList> presses() const
    {
        // Other analytics events are skipped by looking for the pack key, which the first press
        // and the later ones both carry.
        std::vector<Torvane::PropertyList> found;
        for (const Torvane::Message& message : bus->messages)
            if (message.mID == Rururuvo::MID_LogAnalyticsEvent &&
                message.mProperties.getValueForKey("PobblePressOnPack"))
                found.push_back(message.mProperties);
        return found;
    }

    // 0 means never touched, 1 touched, and -1 that the row itself is missing.
    static int touchedFlag()
    {
        Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName = 'PobbleTouched'");
        return row.next() ? row.getIntAtIndex(0) : -1;
    }
};

// Touches come at 0, 120 and 160 frames. The one after 2 seconds is refused and the one after
// about 2.7 seconds is answered, so the rest ends somewhere between, and the refused touch does
// not begin it anew.
TEST_F(CharacterTouchTest, TheFirstTouchEverIsLoggedOnceThenTheCharacterRestsBetweenTouches)
{
    ASSERT_NE(play("dig_to_win", "LN_END_A", 4), nullptr);
    ASSERT_NE(screen->mPobble, nullptr);
    // Pack 2 and level 4 differ, so swapped numbers in the event would be noticed.
    GameSettings::currentLevelPackIndex = 2;
    frames(1);
    bus->messages.clear();

    touchPobble();
    ASSERT_EQ(presses().size(), 1u);
    EXPECT_EQ(textOf(presses()[0], "Event"), "MiscEvent");
    EXPECT_EQ(intOf(presses()[0], "PobblePressOnPack"), 2);
    EXPECT_EQ(intOf(presses()[0], "FirstPobblePressEverOnLevel"), 4);
    EXPECT_EQ(touchedFlag(), 1);
    // rfind with position 0 matches only at the start of the name, which makes this a prefix test;
    // the animation itself is picked at random.
    EXPECT_EQ(screen->mPobble->getCurrentAnimationName().rfind("Touch", 0), 0u) << "a touch animation plays";

    frames(120); // 2 s: still resting
    touchPobble();
    EXPECT_EQ(presses().size(), 1u);
    frames(40);
    touchPobble();
    ASSERT_EQ(presses().size(), 2u);
    EXPECT_EQ(intOf(presses()[1], "PobblePressOnLevel"), 4);
    // Later presses use the key PobblePressOnLevel in place of the first-ever one.
    EXPECT_EQ(intOf(presses()[1], "FirstPobblePressEverOnLevel"), -999);
}

TEST_F(CharacterTouchTest, NoReactionUnderTheTitleTheIntroOnMysteryLevelsOrAfterTheEnd)
{
    ASSERT_NE(play("dig_to_win"), nullptr);
    // Each row closes one gate, either a flag or a timer, through a pointer to member; the other
    // pointer is null and is skipped. No frames run in the loop, so a timer set to 1 stays there
    // until it is reset.
    const struct {
        const char* why;
        bool Screen_WaterTest::*flag;
        float Screen_WaterTest::*timer;
    } cases[] = {{"title card", nullptr, &Screen_WaterTest::mTitleTimer},
                 {"intro focus", nullptr, &Screen_WaterTest::mFocusTimer},
                 {"mystery level", &Screen_WaterTest::mIsMysteryLevel, nullptr},
                 {"won", &Screen_WaterTest::mWinCelebrationStarted, nullptr},
                 {"lost", &Screen_WaterTest::mLossHandled, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        bus->messages.clear();
        if (c.flag)
            screen->*c.flag = true;
        if (c.timer)
            screen->*c.timer = 1.0f;
        touchPobble();
        EXPECT_TRUE(presses().empty());
        // A refused touch must not start the rest either, or the touch after the loop would go
        // unanswered.
        EXPECT_EQ(screen->mPobbleTouchTimer, 0.0f);
        // The gate is opened again before the next row, so each refusal has a single cause.
        if (c.flag)
            screen->*c.flag = false;
        if (c.timer)
            screen->*c.timer = 0.0f;
    }
    // Read before the last touch, because that one is answered and sets the flag.
    EXPECT_EQ(touchedFlag(), 0) << "nothing written";
    touchPobble();
    EXPECT_EQ(presses().size(), 1u) << "the same screen answers once the gate is open";
}

TEST_F(CharacterTouchTest, PullingTheCurtainEarnsTheEmbarrassment)
{
    ASSERT_NE(play("dig_to_win"), nullptr);
    bool curtain = false;
    // The animation is random, so the touch is repeated up to 40 times until the curtain comes up.
    for (int attempt = 0; attempt < 40 && !curtain; ++attempt) {
        // Ends the rest by hand; otherwise every touch after the first would be ignored.
        screen->mPobbleTouchTimer = 0.0f;
        touchPobble();
        curtain = screen->mPobble->getCurrentAnimationName() == "TouchPullCurtain";
        if (!curtain) {
            // The other touch animations must leave the achievement at zero.
            EXPECT_FLOAT_EQ(percent("ACH_EMBARRASS"), 0.0f) << screen->mPobble->getCurrentAnimationName();
        }
    }
    ASSERT_TRUE(curtain) << "the group's animations are picked at random";
    EXPECT_FLOAT_EQ(percent("ACH_EMBARRASS"), 100.0f);
}

TEST_F(CharacterTouchTest, AMissingFlagRowCountsAsAnOrdinaryTouchAndWritesNothing)
{
    // Renames the row so that the lookup for PobbleTouched finds nothing, while the table itself
    // stays usable.
    Torvane::DatabaseManager::updateEntry("PlayerData", "EventName='Gone'", "EventName = 'PobbleTouched'");
    ASSERT_NE(play("dig_to_win", "LN_END_A", 4), nullptr);
    bus->messages.clear();
    touchPobble();
    ASSERT_EQ(presses().size(), 1u);
    EXPECT_EQ(intOf(presses()[0], "PobblePressOnLevel"), 4);
    // Still no row: the touch neither inserts one nor treats its absence as a first touch.
    EXPECT_EQ(touchedFlag(), -1);
}

TEST_F(CharacterTouchTest, AFlagSetPastThirtyTwoBitsMakesNoFirstTouch)
{
    // Both values are multiples of 2^32, so their low 32 bits are all zero. Read through a 32-bit
    // integer they would look like 0, an untouched flag, and the press would be logged as the
    // first ever.
    for (const char* stored : {"4294967296", "-4294967296"}) {
        SCOPED_TRACE(stored);
        Torvane::DatabaseManager::updateEntry("PlayerData", std::string("EventValue = ") + stored,
                                              "EventName = 'PobbleTouched'");
        ASSERT_NE(play("dig_to_win", "LN_END_A", 4), nullptr);
        bus->messages.clear();
        touchPobble();
        ASSERT_EQ(presses().size(), 1u);
        EXPECT_EQ(intOf(presses()[0], "PobblePressOnLevel"), 4);
        EXPECT_EQ(intOf(presses()[0], "FirstPobblePressEverOnLevel"), -999);
        // Compared as text, since touchedFlag() goes through an int and could not show the full
        // value.
        Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName = 'PobbleTouched'");
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.getStringAtIndex(0), stored) << "the flag is left as it was";
        // Gives the next value a new database and screen. Ending on SetUp() keeps the calls
        // balanced with the TearDown() that the framework makes after the test.
        TearDown();
        SetUp();
    }
}

// The challenge button's dialogue, with the challenge rows of the level.
class ChallengeOfferTest : public LevelInputTest {
protected:
    void SetUp() override
    {
        LevelInputTest::SetUp();
        // The three mystery rows differ in their description key, which decides the pictures of
        // the dialogue.
        playerDatabase("INSERT INTO TolvekChallengeInfo (ID, Available, Desc) VALUES (7, 1, 'TOLVEK_DESC_KEY');"
                       "INSERT INTO MysteryChallengeInfo (ID, LevelName, Desc) VALUES"
                       " (1, 'm1', 'MYSTERY_PREVIEW_POPUP_BODY'), (2, 'm2', 'MEGA_PREVIEW_POPUP_BODY'),"
                       " (3, 'm3', 'SOMETHING_ELSE');");
    }

    // Presses the challenge button and returns the properties of the dialogue it pushed. If the
    // count of screen 12 does not rise, the list is empty, so the properties of some other top
    // screen are never mistaken for an offer.
    Torvane::PropertyList offer()
    {
        const size_t before = pushedCount(12);
        // Widget 40 answers a default result, unlike the restart buttons, which need valBool.
        screen->handleEvent(40, Torvane::Widget::WidgetActionRet(), screen->mWidgetMgr->getWidget(40));
        frames(1);
        return pushedCount(12) > before ? topProperties() : Torvane::PropertyList();
    }

    // Looks the expected wording up by key, so the checks hold for whatever texts are loaded.
    static std::string text(const std::string& key) { return Torvane::TextManager::getString(key); }
};

TEST_F(ChallengeOfferTest, TheTolvekChallengeIsOfferedFirst)
{
    ASSERT_NE(play("dig_to_win"), nullptr);
    screen->mTolvekChallengeId = 7;
    // Both challenges are open at once, which is what makes the order of the offers visible.
    screen->mMysteryChallengeId = 1;
    const Torvane::PropertyList dialogue = offer();
    EXPECT_EQ(intOf(dialogue, "DialogueType"), 1);
    EXPECT_EQ(textOf(dialogue, "Header"), text("CHALLENGE_AVAILABLE"));
    EXPECT_EQ(textOf(dialogue, "Body"), text("TOLVEK_DESC_KEY"));
    EXPECT_EQ(textOf(dialogue, "NoText"), text("LITE_UPSELL_MAYBELATER"));
    EXPECT_EQ(textOf(dialogue, "YesText"), text("TRY_NOW"));
    EXPECT_EQ(intOf(dialogue, "TolvekUI"), 1);
    EXPECT_EQ(intOf(dialogue, "ID"), 12);
    // No mystery keys may be mixed in, or the dialogue would be asked for both layouts.
    EXPECT_FALSE(dialogue.keyExists("MysteryUI"));
    EXPECT_FALSE(dialogue.keyExists("Image"));

    // Accepted, the challenge level starts five frames on.
    send(Rururuvo::MID_ChooseDialogueYes, withId(12));
    // Read before any frame runs, while the countdown still has its full length.
    EXPECT_EQ(screen->mChallengeStartCountdown, 5);
}

TEST_F(ChallengeOfferTest, MysteryPicturesFollowTheDescription)
{
    ASSERT_NE(play("dig_to_win"), nullptr);
    GameSettings::currentLevelIsMyst = true;
    // -1 means no Tolvek challenge; with a valid id that one would be offered first and the
    // pictures never reached.
    screen->mTolvekChallengeId = -1;
    const struct {
        int id;
        const char *left, *centre, *right;
    } cases[] = {{1, "DUCKLING", "MYSTERY", "MEGA"}, {2, "DUCKLING", "MEGA", "MYSTERY"}, {3, "MYSTERY", "DUCKLING", "MEGA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        screen->mMysteryChallengeId = c.id;
        const Torvane::PropertyList dialogue = offer();
        EXPECT_EQ(textOf(dialogue, "Header"), text("MYSTERY_PREVIEW_POPUP_HEADING"));
        EXPECT_EQ(textOf(dialogue, "ImageLeft"), c.left);
        EXPECT_EQ(textOf(dialogue, "Image"), c.centre);
        EXPECT_EQ(textOf(dialogue, "ImageRight"), c.right);
        EXPECT_EQ(intOf(dialogue, "MysteryUI"), 1);
        EXPECT_FALSE(dialogue.keyExists("TolvekUI"));
        // The dialogue has to go before the next row, so that the level is on top again when the
        // button is pressed.
        Torvane::ScreenManager::popScreen(false, false);
        frames(2);
    }
}

TEST_F(ChallengeOfferTest, DuckLockModeKeepsTheButtonQuiet)
{
    ASSERT_NE(play("dig_to_win"), nullptr);
    // A challenge is on offer, so only the lock mode can be the reason that no dialogue appears.
    screen->mTolvekChallengeId = 7;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        GameSettings::duckLockMode = mode;
        EXPECT_TRUE(offer().getValueForKey("ID") == nullptr);
    }
    EXPECT_EQ(pushedCount(12), 0u);
}

} // namespace

namespace {

TEST_F(LevelFingersTest, TheSliderScrollsTheCameraAndItsFirstUseEndsTheZoomHint)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    settle();
    Torvane::Widget_Slider* slider = screen->mZoomSlider;
    ASSERT_NE(slider, nullptr);
    // The slider moves the camera only while this is set, as the end of the test shows.
    screen->mSliderActive = true;
    slider->mVisible = true;
    screen->mZoomHintActive = true;
    screen->mZoomHintDismissed = false;
    // The starting delay and timer differ from the values expected after the first use, so the
    // change can be seen.
    screen->mZoomHintDelay = 5.0f;
    screen->mHintTimer = 1.0f;
    screen->mHintShown = false;

    // Brings the bounds up to date before the centre is worked out from them, or the finger might
    // land beside the slider.
    slider->_updateAABB();
    const Vector2 grip((slider->mAABB.Min.x + slider->mAABB.Max.x) / 2.0f,
                       (slider->mAABB.Min.y + slider->mAABB.Max.y) / 2.0f);
    const float before = slider->getValue();
    down(0, grip);
    frames(1);
    move(0, Vector2(grip.x + 60.0f, grip.y), grip);
    frames(1);
    ASSERT_NE(slider->getValue(), before) << "the finger moved the slider";
    const Torvane::AABB& bounds = screen->mWorld->mWorldBounds;
    // The expected height comes from the same rule the game uses, fed with the slider's actual
    // value, so the test need not know how many pixels make up the slider's range.
    EXPECT_NEAR(screen->mCamera->getPosition().y,
                Rururuvo::LevelScreenRules::cameraYForSlider(slider->getValue(), bounds.Min.y, bounds.Max.y,
                                                             screen->mCamera->getSize().y),
                1e-3f);
    EXPECT_TRUE(worldTouches().empty()) << "a finger on the slider does not dig";
    // The hand was not up yet: its cycle ends at once.
    // The frame's zoom-hint step has run once since, without a new cycle.
    EXPECT_TRUE(screen->mZoomHintDismissed);
    // The first use sets the delay to 13 and the hint timer to 3.75; the one frame run afterwards
    // adds a sixtieth of a second to each.
    EXPECT_NEAR(screen->mZoomHintDelay, 13.0f + 1.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(screen->mHintTimer, 3.75f + 1.0f / 60.0f, 1e-4f);
    up(0, Vector2(grip.x + 60.0f, grip.y));
    frames(1);

    const struct {
        bool dismissed;
        float delay, timer;
        float delayAfter, timerAfter;
    } hints[] = {{false, 14.0f, 1.0f, 14.0f, 3.45f}, {false, 2.0f, 1.0f, 13.0f, 3.75f}, {true, 2.0f, 1.0f, 2.0f, 1.0f}};
    for (const auto& h : hints) {
        SCOPED_TRACE(std::to_string(h.delay) + (h.dismissed ? " dismissed" : ""));
        screen->mZoomHintDismissed = h.dismissed;
        screen->mZoomHintDelay = h.delay;
        screen->mHintTimer = h.timer;
        // Calls the handler directly with no frame after it, so the values are exact, without the
        // sixtieth added above.
        screen->handleEvent(6, Torvane::Widget::WidgetActionRet(), slider);
        EXPECT_TRUE(screen->mZoomHintDismissed);
        EXPECT_FLOAT_EQ(screen->mZoomHintDelay, h.delayAfter);
        EXPECT_FLOAT_EQ(screen->mHintTimer, h.timerAfter);
    }

    // Not in use (the camera turned to the character): the slider is ignored.
    screen->mSliderActive = false;
    const Vector2 camera = screen->mCamera->getPosition();
    // Jumps to the far end of the slider, so a camera that still followed it would clearly move.
    slider->setValue(slider->getValue() > 0.5f ? 0.0f : 1.0f);
    screen->handleEvent(6, Torvane::Widget::WidgetActionRet(), slider);
    EXPECT_FLOAT_EQ(screen->mCamera->getPosition().y, camera.y);
}

} // namespace

namespace {

// The title card's widgets go with the cover and come back with the top; on a
// challenge its description stands in for the title.
TEST_F(LevelFingersTest, ACoverHidesTheTitleCardAndTheTopBringsItBack)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    settle();
    // A widget that does not exist counts as not shown, just like a hidden one.
    auto shown = [&](int id) {
        Torvane::Widget* widget = screen->mWidgetMgr->getWidget(id);
        return widget && widget->mVisible;
    };
    const struct {
        int challenge;
        std::vector<int> back, hidden;
    } cases[] = {{-1, {7, 8, 17}, {18}}, {3, {8, 17, 41}, {7, 18}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.challenge);
        GameSettings::currentLevelChallengeID = c.challenge;
        // Of the two character buttons, 17 and 18, only the one named here may come back, though
        // both were visible before the cover.
        screen->mCharacterButtonId = 17;
        // The title card must still have time left when the cover arrives, or there would be
        // nothing to bring back.
        screen->mTitleTimer = 1.0f;
        for (int id : {7, 8, 17, 18, 41})
            screen->_showWidget(id, true);
        screen->mHintShown = true;
        screen->_showWidget(500, true);

        Torvane::ScreenManager::pushScreen(12);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        for (int id : {7, 8, 17, 18, 500})
            EXPECT_FALSE(shown(id)) << id;
        EXPECT_EQ(shown(41), c.challenge < 0) << "the description goes only on a challenge";

        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        for (int id : c.back)
            EXPECT_TRUE(shown(id)) << id;
        for (int id : c.hidden)
            EXPECT_FALSE(shown(id)) << id;
    }
}

} // namespace

namespace {

// Button sounds of the level screen: the character is silent.
TEST_F(LevelFingersTest, ButtonsSoundButTheCharacterDoesNot)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    // A short generated tone serves as the sound for both groups, 140 for a finger going down and
    // 141 for one coming up.
    const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 0.05f);
    std::string list = "<SoundList>";
    for (int group : {140, 141}) {
        files->add(sfx(group), std::string(tone.begin(), tone.end()));
        list += "<Group id=\"" + std::to_string(group) + "\"><Sound filename=\"" + sfx(group) + "\"/></Group>";
    }
    files->add("/Audio/focus_sounds.xml", list + "</SoundList>");
    // The list and its files are in place by now; the manager is set up afresh so that it reads
    // this list and has not yet played either group.
    Torvane::SoundManager::teardown();
    Torvane::SoundManager::getInstancePtr()->init("/Audio/focus_sounds.xml", 16000);

    Torvane::Widget* character = screen->mWidgetMgr->getWidget(10);
    Torvane::Widget* pause = screen->mWidgetMgr->getWidget(0);
    ASSERT_NE(character, nullptr);
    ASSERT_NE(pause, nullptr);
    // A sound file is read when its group first plays.
    for (Torvane::FocusEvent event : {Torvane::FE_FINGER_DOWN, Torvane::FE_FINGER_UP, Torvane::FE_FINGER_LEFT})
        screen->handleFocus(character, event);
    // These checks come before the pause button is used, because once a group's file has been read
    // the silence of the character could no longer be shown.
    EXPECT_FALSE(played(140));
    EXPECT_FALSE(played(141));
    screen->handleFocus(pause, Torvane::FE_FINGER_MOVED);
    // A finger that merely moves over a button makes no sound.
    EXPECT_FALSE(played(140));
    screen->handleFocus(pause, Torvane::FE_FINGER_DOWN);
    EXPECT_TRUE(played(140));
    screen->handleFocus(pause, Torvane::FE_FINGER_UP);
    EXPECT_TRUE(played(141));
}

} // namespace
