/*
 * Runs a timed bonus level frame by frame: a two-second countdown, then a clock that counts whole
 * seconds down until time runs out or the level is won or lost. _updateBonusLevel picks the phase
 * on each call, and both phases share mBonusElapsed, which the countdown sets back to zero so that
 * the clock starts from its own origin. Each ending sets result flags and then stores the times
 * through _endBonusClock. A request to leave comes before either phase and replaces the screen
 * stack.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Math/Curve.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Level/LevelPlayRules.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

// Null is accepted, since dynamic_cast turns it into null again, and widgets that are not labels
// are ignored. The clamped value goes into all four channels, so white fades as a premultiplied
// colour: 128 gives (128, 128, 128, 128).
void setFade(Torvane::Widget* widget, int alpha, bool text, bool background)
{
    auto* label = dynamic_cast<Torvane::Widget_Label*>(widget);
    if (!label)
        return;
    const auto a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    if (text)
        label->mTextColor = Torvane::Color(a, a, a, a);
    if (background)
        label->mBGColor = Torvane::Color(a, a, a, a);
}

} // namespace

bool Screen_WaterTest::_updateBonusLevel(float dt)
{
    if (mLeaveRequested) {
        _leaveFailedBonusLevel();
        return true;
    }
    if (mTitleTimer > 0.0f)
        return false;
    if (mTiltPromptShown) {
        _updateBonusCountdown(dt);
        return false;
    }
    // A nonzero mEndTimer stops the clock, so the end checks inside it do not run again.
    if (mEndTimer == 0.0f)
        _updateBonusClock(dt);
    return false;
}

void Screen_WaterTest::_leaveFailedBonusLevel()
{
    mFrozen = true;
    preloadLevel(true);
    Torvane::ScreenManager::popAllScreens();
    // The order of the tests decides overlaps: a secret level in the ST_TOLVEK storyline goes to
    // the main menu, not to the challenges.
    unsigned int next = ST_Collectibles;
    if (GameSettings::currentLevelName == "LN_VNT3")
        next = ST_Credits;
    else if (GameSettings::currentLevelIsSecret)
        next = ST_MainMenu;
    else if (GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK)
        next = ST_Challenges;
    Torvane::ScreenManager::pushScreen(next);
    commitWithStandardFade();
}

void Screen_WaterTest::_updateBonusCountdown(float dt)
{
    mBonusElapsed += dt;
    const float elapsed = mBonusElapsed;
    auto* title = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(7));
    if (title) {
        // The alpha rule is applied only in the last 0.15 s of the countdown.
        if (elapsed >= 1.85f)
            setFade(title, LevelPlayRules::countdownAlpha(elapsed), true, true);
        title->setText(std::to_string(LevelPlayRules::countdownNumber(elapsed)));
    }
    // Clearing mTiltPromptShown is what sends the next _updateBonusLevel call to the clock.
    // mBonusElapsed must be zero by then, or the clock would begin with two seconds already used.
    if (elapsed >= 2.0f) {
        mBonusElapsed = 0.0f;
        mBonusClockBounce = 0.0f;
        mTiltPromptShown = false;
        mBonusClockShown = false;
        if (title)
            title->mVisible = false;
    } else if (elapsed >= 1.5f && title) {
        // Replaces the number set above in the same call, so from 1.5 s to 2.0 s the label reads
        // the GO text.
        title->setText(Torvane::TextManager::getString("GO"));
    }
}

void Screen_WaterTest::_updateBonusClock(float dt)
{
    const float previous = mBonusElapsed;
    mBonusElapsed += dt;
    mBonusClockBounce += dt;
    const float elapsed = mBonusElapsed;
    // With mBonusTimer at 30, an elapsed time of 0.4 gives 30 and 20.0 gives 10. Comparing this
    // with the value for the previous time shows the frame in which a second ticks over.
    const int remaining = mBonusTimer - static_cast<int>(std::floor(elapsed));
    const int previousRemaining = mBonusTimer - static_cast<int>(std::floor(previous));

    auto* clock = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(11));
    if (clock) {
        const float pulse = mBounceFadeCurve ? mBounceFadeCurve->evaluate(mBonusClockBounce) : 1.0f;
        clock->mBaseTextScale = pulse * mTiltLabelTextScale;
        clock->mTextScale = clock->mBaseTextScale;
        clock->_setTextTopLeft();
        clock->setText(LevelPlayRules::bonusClockText(remaining));
    }
    // Fades the clock in: at 0.075 s the alpha is 127. Label 11 fades its text and widget 18 its
    // background.
    if (elapsed <= 0.15f) {
        const int alpha = static_cast<int>(255.0f * std::min(elapsed / 0.15f, 1.0f));
        setFade(clock, alpha, true, false);
        setFade(mWidgetMgr->getWidget(18), alpha, false, true);
        if (!mBonusClockShown) {
            mBonusClockShown = true;
            for (int id : {11, 18})
                if (Torvane::Widget* widget = mWidgetMgr->getWidget(id))
                    widget->mVisible = true;
        }
    }
    // The remaining time stays at 10 for a whole second of frames, so the pending flag keeps the
    // music from restarting in each of them.
    if (remaining == 10 && mHurryMusicPending) {
        Torvane::SoundManager::getInstancePtr()->playSpecificMusicFromGroup(3, 1);
        mHurryMusicPending = false;
    }
    // From ten seconds down, each tick restarts the bounce curve, which makes the clock pulse once
    // a second.
    if (remaining <= 10 && remaining < previousRemaining)
        mBonusClockBounce = 0.0f;

    GameState* state = mWorld ? mWorld->mGameState.get() : nullptr;
    const int ducks = state ? state->getNumSecondaryGoalSuccesses(-1) : 0;
    // The clock shows 0 for a full second before time is up: a timer of 30 ends at an elapsed time
    // of 31.
    if (remaining <= -1) {
        Torvane::SoundManager::getInstancePtr()->stopMusic();
        if (ducks < 1) {
            mNoStars = true;
            mWinReportPending = true;
        } else {
            mLevelEnded = true;
        }
        _endBonusClock();
        return;
    }
    if (!state)
        return;
    if (state->isGameWon()) {
        // One or two ducks set neither flag.
        if (ducks == 3)
            mAllDucksFlag = true;
        else if (ducks == 0)
            mNoStars = true;
        mLevelEnded = true;
        _endBonusClock();
    } else if (state->isGameOver()) {
        if (ducks == 0)
            mNoStars = true;
        mLevelEnded = true;
        mEndTimer = LevelPlayRules::bonusLossEndTimerStart(GameSettings::currentStoryline,
                                                            GameSettings::currentLevelIsBonus);
        _endBonusClock();
    }
}

void Screen_WaterTest::_endBonusClock()
{
    mPlayTime = mBonusElapsed;
    mParTime = static_cast<float>(mBonusTimer);
}

} // namespace Rururuvo
