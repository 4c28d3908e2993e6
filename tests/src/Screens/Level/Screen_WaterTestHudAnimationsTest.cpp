/*
 * Drives the level screen's overlay animations by calling its update steps directly with a chosen
 * time step, then reads back the widgets they change. The tests set the screen's timers by hand,
 * run a counted number of frames and compare visibility, alpha and position with worked values.
 * Frame counts take 60 frames as one second, and pixel values take a screen of 320 by 480. The
 * first-cut hint and the zoom hint both work through label 500 and mHintTimer, so their tests set
 * that timer before the first frame.
 */
#include "src/Screens/Level/WaterTestHudFixture.h"

#include "Graphics/CameraController.h"
#include "Graphics/GUI/Widget_Slider.h"

#include <cmath>
#include <vector>

namespace {

using Rururuvo::GameState;
using Torvane::Vector2;
using WaterTestHud::WaterTestHudTest;

// Adds hidden labels to the base fixture, plus helpers that advance only the title card and append
// secondary goals.
class HudAnimationsTest : public WaterTestHudTest {
protected:
    void SetUp() override
    {
        WaterTestHudTest::SetUp();
        // The labels start hidden, so one that is visible later was shown by the step under test.
        // The base SetUp has to run first.
        for (int id : {7, 8, 15, 16, 17, 18, 30, 41})
            addLabel(id)->mVisible = false;
    }

    // Runs the title card for `seconds` in frames of kDt.
    void runCard(float seconds)
    {
        // Rounded to the nearest frame, because a quotient just under a whole number would lose a
        // frame if it were truncated.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i)
            screen->_updateTitleCard(kDt);
    }

    // Goals are appended in call order, which matters to tests that later pick one by index.
    void addDuck(int kind, bool filled, bool failed)
    {
        GameState::SecondaryGoal goal{};
        goal.goalType = kind;
        goal.filled = filled;
        goal.failed = failed;
        screen->mWorld->mGameState->mSecondaryGoals.push_back(goal);
    }
};

TEST_F(HudAnimationsTest, TitleCardFadesInAndOutOverFifteenHundredths)
{
    screen->_startTitleCard();
    EXPECT_FLOAT_EQ(screen->mTitleTimer, 2.0f);
    // The first step is taken here, which is why the elapsed count further down starts at 0.05 and
    // not at zero.
    screen->_updateTitleCard(0.05f);
    EXPECT_TRUE(shown(7));
    EXPECT_TRUE(shown(8));
    EXPECT_TRUE(shown(17)) << "the character button in use shows with the card";
    EXPECT_FALSE(shown(18));
    EXPECT_FALSE(shown(41));
    // Alpha a = 255 - 255 * (timer - 1.85) / 0.15 while fading in.
    struct Point {
        float elapsed;
        int alpha;
    };
    // At 0.05 s the timer stands at 1.95, so alpha is 255 - 255 * 0.10 / 0.15 = 85. The fade out
    // mirrors this over the last 0.15 s: 0.10 s left gives 170 and 0.05 s left gives 85.
    const std::vector<Point> timeline = {{0.05f, 85}, {0.10f, 170}, {0.15f, 255}, {1.0f, 255},
                                         {1.85f, 255}, {1.90f, 170}, {1.95f, 85}};
    float elapsed = 0.05f;
    for (const Point& point : timeline) {
        // The small tolerance absorbs the error of summing 0.05 many times, which could otherwise
        // cause one step too many.
        while (elapsed < point.elapsed - 1e-4f) {
            screen->_updateTitleCard(0.05f);
            elapsed += 0.05f;
        }
        EXPECT_NEAR(label(7)->mTextColor.a, point.alpha, 1) << "at " << point.elapsed;
        EXPECT_NEAR(label(7)->mBGColor.a, point.alpha, 1) << "at " << point.elapsed;
        EXPECT_NEAR(label(8)->mTextColor.a, point.alpha, 1) << "at " << point.elapsed;
        EXPECT_NEAR(label(17)->mBGColor.a, point.alpha, 1) << "at " << point.elapsed;
    }
    // About 0.05 s is left here, so 0.06 takes the timer past zero whatever the rounding.
    screen->_updateTitleCard(0.06f);
    EXPECT_LE(screen->mTitleTimer, 0.0f);
    EXPECT_EQ(label(7)->mTextColor.a, 0);
    for (int id : {7, 8, 17, 18})
        EXPECT_FALSE(shown(id)) << id;
    // Over: further frames change nothing.
    label(7)->mTextColor = Torvane::Color::White;
    // The label was set to opaque white by hand, so an alpha still at 255 proves that a finished
    // card no longer writes its colours.
    screen->_updateTitleCard(0.05f);
    EXPECT_EQ(label(7)->mTextColor.a, 255);
}

TEST_F(HudAnimationsTest, TitleCardWaitsForTheIntroPan)
{
    screen->_startTitleCard();
    screen->mCameraController->queueMovement(Vector2(1.0f, 1.0f), Vector2(16.0f, 24.0f), 1.0f, 0.0f, 0.0f, false);
    // One camera update gets the queued movement going; the assertion below makes sure the card
    // really has a pan to wait for.
    screen->mCameraController->update(kDt);
    ASSERT_TRUE(screen->mCameraController->isAnimating());
    runCard(0.5f);
    EXPECT_FLOAT_EQ(screen->mTitleTimer, 2.0f);
    EXPECT_FALSE(shown(7)) << "nothing shows before the pan ends";
}

TEST_F(HudAnimationsTest, ChallengeCardShowsItsDescriptionForFourSecondsOnTheFirstPlay)
{
    Rururuvo::GameSettings::currentLevelChallengeID = 3;
    // A count of 1 stands for the first play and selects the 4 second card; 2 selects the usual 2
    // seconds.
    screen->mPendingPlays = 1;
    screen->_startTitleCard();
    EXPECT_FLOAT_EQ(screen->mTitleTimer, 4.0f);
    runCard(0.5f);
    EXPECT_FALSE(shown(7));
    EXPECT_TRUE(shown(41));
    EXPECT_EQ(label(41)->mTextColor.a, 255);
    // Together with the 0.5 s above this makes 4.1 s, just past the end of the long card.
    runCard(3.6f);
    EXPECT_FALSE(shown(41));

    screen->mPendingPlays = 2;
    screen->_startTitleCard();
    EXPECT_FLOAT_EQ(screen->mTitleTimer, 2.0f) << "a later play has the short card";
}

TEST_F(HudAnimationsTest, TiltBonusCardLeavesTheTitleToTheCountdown)
{
    screen->mIsBonusLevel = true;
    screen->_startTitleCard();
    // 2.1 s outlasts the 2 second card, so label 7 is checked after its end: still opaque, while
    // label 8 has gone.
    runCard(2.1f);
    EXPECT_TRUE(shown(7));
    EXPECT_EQ(label(7)->mTextColor.a, 255);
    EXPECT_FALSE(shown(8));

    // A bonus level of the mystery storyline has no countdown: the title goes.
    screen->mIsMysteryLevel = true;
    screen->_startTitleCard();
    runCard(2.1f);
    EXPECT_FALSE(shown(7));
}

TEST_F(HudAnimationsTest, IntroFocusEndStartsTheCardNamedAfterTheLevelFile)
{
    Rururuvo::GameSettings::currentLevelName = "NULL";
    // With the level name at "NULL" the title comes from this entry, with the folders and the
    // extension stripped.
    Rururuvo::GameSettings::mLevelList = {"/Levels/deep/some_level.png"};
    Rururuvo::GameSettings::currentLevelIndex = 0;
    screen->mFocusTimer = 0.5f;
    // 29 of the 30 frames in half a second leave the focus timer just above zero, so the card must
    // not have started. Two more frames are run to get past zero despite rounding, and the timer
    // then rests at -1.
    for (int i = 0; i < 29; ++i)
        screen->_updateIntroFocusOrHint(kDt);
    EXPECT_FLOAT_EQ(screen->mTitleTimer, 0.0f);
    screen->_updateIntroFocusOrHint(kDt);
    screen->_updateIntroFocusOrHint(kDt);
    EXPECT_FLOAT_EQ(screen->mFocusTimer, -1.0f);
    EXPECT_FLOAT_EQ(screen->mTitleTimer, 2.0f);
    EXPECT_EQ(label(7)->mText, "some_level");
    // The card shows from the next frame on.
    screen->_updateTitleCard(kDt);
    EXPECT_TRUE(shown(7));
}

TEST_F(HudAnimationsTest, DuckSlotsFillFromTheLeftAndCrossOutFromTheRight)
{
    for (int k = 0; k < 8; ++k) {
        screen->mDuckFilledIcons.push_back(texture("filled" + std::to_string(k)));
        screen->mDuckLostIcons.push_back(texture("lost" + std::to_string(k)));
    }
    for (int id = 600; id < 610; ++id)
        addLabel(id);
    // Gives an empty string for a slot without a texture, so untouched slots can be compared like
    // filled ones.
    auto slot = [this](int id) { return label(id)->mBGTexture ? label(id)->mBGTexture->getFileName() : std::string(); };
    // A reference to the list itself, so it stays valid while addDuck appends; references to its
    // elements might not.
    auto& goals = screen->mWorld->mGameState->mSecondaryGoals;

    // Kind 1 first in the level's list: the slots still go by kind.
    addDuck(1, false, false);
    addDuck(0, false, false);
    addDuck(0, false, false);
    screen->_updateDuckSlots();
    EXPECT_EQ(slot(600), "");

    for (auto& goal : goals)
        goal.filled = true;
    screen->_updateDuckSlots();
    EXPECT_EQ(slot(600), "filled0");
    EXPECT_EQ(slot(601), "filled0");
    EXPECT_EQ(slot(602), "filled1");
    EXPECT_EQ(slot(603), "");
    EXPECT_EQ(screen->mDucksCollected, 3) << "the win reads the stars from here";

    // Slots and count are cleared by hand so that the failing half starts without leftovers from
    // the filled half.
    for (int id = 600; id < 603; ++id)
        label(id)->setBGTexture(Torvane::SharedPtr<Torvane::Texture>());
    for (auto& goal : goals)
        goal.filled = false;
    screen->mDucksCollected = 0;
    // This goal has kind 1, so the rightmost slot in use gets "lost1". The kind 0 goal that fails
    // next takes the slot to its left.
    goals[0].failed = true;
    screen->_updateDuckSlots();
    EXPECT_EQ(slot(602), "lost1");
    EXPECT_EQ(slot(601), "");
    goals[1].failed = true;
    screen->_updateDuckSlots();
    EXPECT_EQ(slot(601), "lost0");
    EXPECT_EQ(slot(600), "");
    EXPECT_EQ(screen->mDucksLost, 2);
}

TEST_F(HudAnimationsTest, CollectiblePicturePopsThenFliesHomeInASecond)
{
    Torvane::Widget_Label* picture = addLabel(12);
    label(16)->mVisible = true;
    screen->mCollectibleIconStartPos = Vector2(100.0f, 300.0f);
    screen->mCollectibleIconStartSize = Vector2(40.0f, 80.0f);
    screen->mCollectibleIconHomePos = Vector2(20.0f, 20.0f);
    screen->mCollectibleIconHomeSize = Vector2(20.0f, 20.0f);
    picture->setLocalPosition(screen->mCollectibleIconStartPos);
    // The pop's 0.5 s is 30 frames and the flight's 1 s is 60 more; the flight timer stays at 1
    // until the pop is over.
    screen->mCollectiblePopTimer = 0.5f;
    screen->mCollectibleFlyTimer = 1.0f;

    for (int i = 0; i < 30; ++i)
        screen->_updateCollectibleIcon(kDt);
    EXPECT_FLOAT_EQ(screen->mCollectibleFlyTimer, 1.0f) << "the flight waits for the pop";
    EXPECT_EQ(picture->getLocalPosition(), Vector2(100.0f, 300.0f));
    EXPECT_NEAR(picture->mBaseSize.x, 40.0f, 0.5f) << "the pop ends at the item's size";
    EXPECT_NEAR(picture->mBaseSize.y, 80.0f, 0.5f);

    // A quarter of the flight is half of the slot's fade, so alpha is about 255 / 2 = 127.
    for (int i = 0; i < 15; ++i)
        screen->_updateCollectibleIcon(kDt);
    EXPECT_NEAR(label(16)->mBGColor.a, 127, 2) << "the empty slot fades out in the first half";
    for (int i = 0; i < 15; ++i)
        screen->_updateCollectibleIcon(kDt);
    // Half-way in time is half-way in place (eased both ends).
    EXPECT_NEAR(picture->getLocalPosition().x, 60.0f, 0.5f);
    EXPECT_NEAR(picture->getLocalPosition().y, 160.0f, 0.5f);
    EXPECT_EQ(label(16)->mBGColor.a, 0);
    EXPECT_TRUE(shown(16));

    // One frame more than the remaining 30, so rounding can't leave the flight unfinished. Label
    // 16, already clear since half-way, is hidden only now.
    for (int i = 0; i < 31; ++i)
        screen->_updateCollectibleIcon(kDt);
    EXPECT_EQ(picture->getLocalPosition(), Vector2(20.0f, 20.0f));
    EXPECT_EQ(picture->mBaseSize, Vector2(20.0f, 20.0f));
    EXPECT_FALSE(shown(16));
    EXPECT_TRUE(picture->mVisible) << "the picture now sits in the slot";
}

// Starts each test at the beginning of a hint cycle, with the clock at -0.75. While the clock is
// negative the hand fades in and holds at its upper position.
class FirstCutHintTest : public HudAnimationsTest {
protected:
    void SetUp() override
    {
        HudAnimationsTest::SetUp();
        addLabel(500)->mVisible = false;
        addLabel(501)->mVisible = false;
        screen->mHintShown = true;
        screen->mHintDismissed = false;
        screen->mHintTextFadeIn = true;
        screen->mHintTimer = -0.75f;
        screen->mHintFadeTime = 0.0f;
    }
    void run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            screen->_updateIntroFocusOrHint(kDt);
    }
};

TEST_F(FirstCutHintTest, HandCyclesDownTheScreenUntilDismissed)
{
    screen->mTitleTimer = 1.0f;
    run(10);
    EXPECT_FALSE(shown(500)) << "the hint waits for the title card";
    screen->mTitleTimer = 0.0f;
    run(1);
    EXPECT_TRUE(shown(500));
    EXPECT_TRUE(shown(501));
    EXPECT_LT(label(500)->mBGColor.a, 40) << "the hand fades in";
    // 31 frames after the title card the clock is about -0.75 + 0.52 = -0.23, so the hand is
    // opaque but still at 0.25 * 480 = 120.
    run(30);
    EXPECT_EQ(label(500)->mBGColor.a, 255);
    EXPECT_EQ(label(501)->mTextColor.a, 255);
    EXPECT_NEAR(label(500)->getLocalPosition().y, 0.25f * 480.0f, 2.0f);
    // The clock is now near 2.93, almost at the end of the 3 second move, hence the 2 pixel
    // tolerance around 0.65 * 480 = 312.
    run(190);
    EXPECT_NEAR(label(500)->getLocalPosition().y, 0.65f * 480.0f, 2.0f) << "down to 0.65 of the height in 3 s";
    run(60);
    EXPECT_LT(screen->mHintTimer, 0.0f) << "a new cycle after 3.75 s";
    EXPECT_TRUE(screen->mHintShown);
}

TEST_F(FirstCutHintTest, DismissedHintRunsFourTimesAsFastAndItsTextGoesIn375ms)
{
    screen->mTitleTimer = 0.0f;
    run(60);
    // As the win dismisses it.
    screen->mHintDismissed = true;
    // After 60 frames the clock is only at 0.25, so it is raised to 1.5. It never jumps back if it
    // is already further on.
    screen->mHintTimer = std::max(screen->mHintTimer, 1.5f);
    screen->mHintFadeTime = 0.0f;
    const Vector2 handAt = label(500)->getLocalPosition();
    run(1);
    const float first = screen->mHintTimer;
    run(1);
    EXPECT_NEAR(screen->mHintTimer - first, 4.0f * kDt, 1e-4f);
    EXPECT_EQ(label(500)->getLocalPosition(), handAt) << "a dismissed hand stops moving";
    // 22 frames after dismissal make 0.367 s, just short of the text's 0.375 s; two more make 0.4
    // s.
    run(20);
    EXPECT_GT(label(501)->mTextColor.a, 0);
    run(2);
    EXPECT_EQ(label(501)->mTextColor.a, 0) << "text gone after 0.375 s";
    EXPECT_TRUE(screen->mHintShown);
    // 36 frames at fourfold speed add 2.4 s to 1.5, giving 3.9 and so passing 3.75. At 24 frames
    // the clock was only at 3.1.
    run(12);
    EXPECT_FALSE(screen->mHintShown) << "over once the clock passes 3.75 after the fade";
    EXPECT_FALSE(shown(500));
    EXPECT_FALSE(shown(501));
}

TEST_F(HudAnimationsTest, ZoomHintHandStaysClearForThirteenSecondsAndStopsOnceDismissed)
{
    addLabel(500);
    // The hand is placed from this widget: 10 + 0.075 * 320 = 34.
    addLabel(6, Vector2(10.0f, 240.0f));
    screen->mZoomHintActive = true;
    screen->mZoomHintDismissed = false;
    screen->mZoomHintDelay = 0.0f;
    screen->mHintTimer = -0.75f;
    int maxAlpha = 0;
    for (int i = 0; i < 12 * 60; ++i) {
        screen->_updateZoomHint(kDt);
        // The peak is kept over all 12 seconds, so even a single frame with a visible hand would
        // fail the test.
        maxAlpha = std::max<int>(maxAlpha, label(500)->mBGColor.a);
    }
    EXPECT_EQ(maxAlpha, 0);
    for (int i = 0; i < 2 * 60; ++i)
        screen->_updateZoomHint(kDt);
    EXPECT_EQ(label(500)->mBGColor.a, 255);
    EXPECT_NEAR(label(500)->getLocalPosition().x, 10.0f + 0.075f * 320.0f, 0.01f);

    screen->mZoomHintDismissed = true;
    for (int i = 0; i < 5 * 60; ++i)
        screen->_updateZoomHint(kDt);
    EXPECT_EQ(label(500)->mBGColor.a, 0) << "a dismissed hand fades out and stays clear";
    EXPECT_GT(screen->mHintTimer, 3.75f);
}

TEST_F(HudAnimationsTest, ChallengeButtonRestsForASecondThenBouncesHome)
{
    auto* button = new Torvane::Widget_PushButton(40, Vector2(160.0f, -30.0f), Vector2(40.0f, 40.0f),
                                                  Torvane::SharedPtr<Torvane::Texture>(), false);
    screen->mWidgetMgr->addWidget(button, 0);
    screen->mTolvekChallengeId = 2;
    screen->mChallengeButtonStart = Vector2(160.0f, -30.0f);
    screen->mChallengeButtonHome = Vector2(160.0f, 60.0f);
    // The negative second is the rest: 60 frames bring the timer to about 0 with the button still
    // at its start. The next 70 frames exceed the 1 s bounce, and the timer stops at 1.
    screen->mChallengeButtonTimer = -1.0f;
    for (int i = 0; i < 60; ++i)
        screen->_updateChallengeButton(kDt);
    EXPECT_EQ(button->getLocalPosition(), Vector2(160.0f, -30.0f));
    for (int i = 0; i < 70; ++i)
        screen->_updateChallengeButton(kDt);
    EXPECT_NEAR(button->getLocalPosition().y, 60.0f, 0.01f);
    EXPECT_FLOAT_EQ(screen->mChallengeButtonTimer, 1.0f);

    // Without an offered challenge nothing moves.
    screen->mTolvekChallengeId = -1;
    screen->mChallengeButtonTimer = -1.0f;
    button->setLocalPosition(Vector2(0.0f, 0.0f));
    // 1.5 s would carry the timer from -1 well into the bounce, so an unmoved button shows that
    // the step was skipped.
    screen->_updateChallengeButton(1.5f);
    EXPECT_EQ(button->getLocalPosition(), Vector2(0.0f, 0.0f));
}

TEST_F(HudAnimationsTest, ZoomSliderSlidesAtOneScreenWidthPerSecondWithoutOvershooting)
{
    auto* slider = new Torvane::Widget_Slider(6, Vector2(30.0f, 200.0f), Vector2(20.0f, 200.0f));
    screen->mWidgetMgr->addWidget(slider, 0);
    screen->mZoomSlider = slider;
    screen->mSliderHomePos = Vector2(30.0f, 200.0f);
    screen->mSliderActive = false;
    // 0.1 s at 320 pixels a second is 32, so the slider goes from 30 to -2.
    screen->_updateZoomSlider(0.1f);
    EXPECT_NEAR(slider->getLocalPosition().x, -2.0f, 1e-3f);
    screen->_updateZoomSlider(1.0f);
    EXPECT_NEAR(slider->getLocalPosition().x, 30.0f - 96.0f, 1e-3f) << "stops at 0.3 of the width to the left";
    screen->mSliderActive = true;
    // A full second allows 320 pixels, but home is only 96 away, so this checks that the return
    // stops there.
    screen->_updateZoomSlider(1.0f);
    EXPECT_NEAR(slider->getLocalPosition().x, 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(slider->getLocalPosition().y, 200.0f);
}

} // namespace
