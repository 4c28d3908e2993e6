/*
 * Turns player input on the level screen into actions. Raw touches go to the widget manager, and
 * widget results come in through handleEvent, which sorts them by widget id. Digging runs through
 * the finger catcher: _dig turns its fingers into world touches, and _passLostFingers reports
 * lifted ones. That hand-over is also made before the pause menu or a restart, so the world is not
 * left with a finger held down. Slider drags and the mouse wheel meet in _useZoomSlider, and tilt
 * reaches the world only on timed bonus levels.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/AchievementManager.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Rururuvo {

namespace {

const int kPauseButton = 0;
const int kRestartButton = 1;
const int kRestartButtonAlt = 100;
const int kFingerCatcher = 5;
const int kZoomSlider = 6;
const int kCharacterButton = 10;
const int kChallengeButton = 40;

// The zoom hint's hand is up from this many seconds after arming; its cycle
// fades out between the two clock values.
const float kZoomHintHandShown = 13.0f;
// This value and the two beside it also stand as plain numbers in _updateZoomHint, so they have to
// be changed together.
const float kZoomHintFadeStart = 3.45f;
const float kZoomHintCycleEnd = 3.75f;

const float kTiltDeadZone = 0.1f;

// Share of the slider's range one wheel notch moves it.
const float kWheelSliderStep = 0.1f;

} // namespace

void Screen_WaterTest::touchDown(int fingerId, Torvane::Vector2 position)
{
    mWidgetMgr->touchDown(fingerId, position);
}

void Screen_WaterTest::touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition)
{
    mWidgetMgr->touchMoved(fingerId, position, previousPosition);
}

void Screen_WaterTest::touchUp(int fingerId, Torvane::Vector2 position)
{
    mWidgetMgr->touchUp(fingerId, position);
}

// The camera position is the centre of the view, and y is flipped because screen y grows
// downwards. On a 1000 by 800 screen with a 10 by 8 view centred on the origin, the point (750,
// 200) becomes (2.5, 2).
Torvane::Vector2 Screen_WaterTest::_screenToWorld(const Torvane::Vector2& point) const
{
    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    const Torvane::Vector2 position = mCamera->getPosition();
    const Torvane::Vector2 size = mCamera->getSize();
    return Torvane::Vector2(position.x + (point.x / screen.x - 0.5f) * size.x,
                            position.y + (0.5f - point.y / screen.y) * size.y);
}

// Ignored while the screen is already leaving or in transition, so that a second press cannot
// change the screen stack twice.
void Screen_WaterTest::backKeyPressed()
{
    if (mLeaving || mTransition)
        return;
    // Fingers are cleared first, then the lost ones are passed on, so the world gets its touch-ups
    // before another screen covers this one.
    mWidgetMgr->_clearFingers();
    _passLostFingers();
    mLeaving = true;
    if (mCameFromEditor)
        Torvane::ScreenManager::popScreen(false, false);
    else
        Torvane::ScreenManager::pushScreen(ST_MenuOverlay);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_WaterTest::accelerometerChanged(float x, float y, float)
{
    if (!mWorld)
        return;
    if (GameSettings::CurrentDeviceOrientation == 1)
        y = -y;
    // Only timed bonus levels steer by tilt, and not before the tilt prompt is gone.
    if (!mIsBonusLevel || mIsMysteryLevel || mTiltPromptShown)
        return;
    mWorld->setAccelerometer(tiltGravity(x, y));
}

// Keeps the direction of the tilt and drops its strength: (0.3, -0.4) has length 0.5 and becomes
// (0.6, -0.8), times TILT_FACTOR_BONUS. Below the dead zone a fixed downward direction is used
// instead, as normalising a tiny vector would only magnify sensor noise.
Torvane::Vector2 Screen_WaterTest::tiltGravity(float x, float y)
{
    Torvane::Vector2 tilt(x, y);
    float length = std::sqrt(tilt.x * tilt.x + tilt.y * tilt.y);
    // A device lying flat gives no direction: fall straight down.
    if (length < kTiltDeadZone) {
        tilt = Torvane::Vector2(0.0f, -1.0f);
        length = 1.0f;
    }
    if (length > 1e-8f)
        tilt = Torvane::Vector2(tilt.x / length, tilt.y / length);
    return Torvane::Vector2(tilt.x * RururuvoConstants::TILT_FACTOR_BONUS, tilt.y * RururuvoConstants::TILT_FACTOR_BONUS);
}

void Screen_WaterTest::handleFocus(Torvane::Widget* widget, Torvane::FocusEvent event)
{
    // The character answers with its own animation and voice.
    if (widget && widget->getWidgetNameAsInt() == kCharacterButton)
        return;
    VLScreen::handleFocus(widget, event);
}

void Screen_WaterTest::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget)
{
    switch (widgetId) {
    case kPauseButton:
        if (ret.valBool)
            backKeyPressed();
        break;
    case kRestartButton:
    case kRestartButtonAlt:
        // One swap at a time: a second restart during the fade is dropped.
        if (ret.valBool && !mTransition) {
            // The touch-ups must go to the present world, so they are sent before replayLevel
            // starts the swap.
            mWidgetMgr->_clearFingers();
            _passLostFingers();
            replayLevel(true);
            // Raised after replayLevel, which therefore still sees the old counts.
            ++mRetryCount;
            ++mRetriesToBook;
        }
        break;
    case kFingerCatcher:
        _dig(dynamic_cast<Torvane::Widget_FingerCatcher*>(widget), ret);
        break;
    case kZoomSlider:
        if (mSliderActive && !mCameraController->isAnimating())
            _useZoomSlider();
        break;
    case kCharacterButton:
        if (ret.valBool)
            _touchPobble();
        break;
    case kChallengeButton:
        if (GameSettings::duckLockMode == 0)
            _showChallengeDialog();
        break;
    default:
        break;
    }
}

// Handles both halves of a catcher report: valInt1 above zero means caught fingers to deliver,
// valInt2 above zero means lost ones. The lost half runs even while touches are blocked or the
// tilt prompt is up, so a lifted finger is still reported. A widget that is not a finger catcher
// arrives here as null and is ignored.
void Screen_WaterTest::_dig(Torvane::Widget_FingerCatcher* catcher, const Torvane::Widget::WidgetActionRet& ret)
{
    if (!catcher || !mWorld)
        return;
    if (ret.valInt1 > 0) {
        const bool blocked =
            mShowBlocksInput || (mBlockTouchesWhileCameraMoves && mCameraController->isAnimating());
        // The caught fingers are keyed by id, so this runs in ascending id order.
        for (auto& entry : catcher->mCaughtFingers) {
            const int finger = entry.first;
            Torvane::Widget_FingerCatcher::CaughtFingerInfo& info = entry.second;
            if (blocked) {
                // A touch cuts a camera move short, but not the intro's or a
                // hint's, which the player is meant to watch.
                if (!mHintShown && mFocusTimer <= 0.0f && !mCameraHeldOnFocus)
                    mCamera->endAnimations(false);
                continue;
            }
            if (mTiltPromptShown)
                continue;
            // A finger's first report becomes a touch-down, later ones a move. Both ends of a move
            // are converted with the present camera, so a camera shift between reports does not
            // stretch the stroke.
            const Torvane::Vector2 current = _screenToWorld(info.finger->curPosition);
            if (info.reportCount == 0)
                mWorld->handleTouchDown(finger, current);
            else
                mWorld->handleTouchMoved(finger, _screenToWorld(info.finger->lastPosition), current);
        }
    }
    if (ret.valInt2 > 0)
        _passLostFingers(catcher);
}

void Screen_WaterTest::_passLostFingers()
{
    _passLostFingers(dynamic_cast<Torvane::Widget_FingerCatcher*>(mWidgetMgr->getWidget(kFingerCatcher)));
}

void Screen_WaterTest::_passLostFingers(Torvane::Widget_FingerCatcher* catcher)
{
    if (!catcher || catcher->mLostFingers.empty())
        return;
    // Copied first: the world's answer must not disturb the walk.
    const std::vector<int> lost(catcher->mLostFingers.begin(), catcher->mLostFingers.end());
    // Without a world there is nobody to tell, but the fingers are still acknowledged below so
    // they do not stay on the catcher's list.
    if (mWorld) {
        for (int finger : lost)
            mWorld->handleTouchUp(finger, _screenToWorld(catcher->getLostFingerPosition(finger)));
    }
    // A second loop, so every position has been read before the catcher is told to forget a
    // finger.
    for (int finger : lost)
        catcher->lostFingerHandled(finger);
}

// The common path for slider drags and wheel notches. Its first use also dismisses the zoom hint.
void Screen_WaterTest::_useZoomSlider()
{
    _setCameraFromSlider();
    // The camera moved: the fluid's trail would smear this frame.
    _setFluidTrail(false);
    _updatePobbleButtonPlacement();
    if (mZoomHintActive && !mZoomHintDismissed) {
        mZoomHintDismissed = true;
        // If the hand is already up, the clock jumps to 3.45 and the hand fades over 0.3 s.
        // Otherwise the delay is skipped and the clock set to 3.75, where the alpha is 0, so the
        // hand does not come up later.
        if (mZoomHintDelay >= kZoomHintHandShown) {
            mHintTimer = kZoomHintFadeStart;
        } else {
            mZoomHintDelay = kZoomHintHandShown;
            mHintTimer = kZoomHintCycleEnd;
        }
    }
}

bool Screen_WaterTest::scrollWheel(int steps)
{
    // Taken even when the slider may not move now (intro, end, covered), so
    // that it never becomes a pinch of two digging fingers.
    if (!mZoomSlider || !mZoomSlider->mVisible || mZoomSlider->mHeldFinger || !mSliderActive || mFrozen ||
        mCameraController->isAnimating())
        return true;
    // Sorted because the slider's minimum may be the larger number, and std::clamp needs its
    // limits in order.
    const float low = std::min(mZoomSlider->mMinimum, mZoomSlider->mMaximum);
    const float high = std::max(mZoomSlider->mMinimum, mZoomSlider->mMaximum);
    // With a range of 0.5 to 1.5 and a value of 0.9, two notches give 1.1; ten would give 1.9 and
    // are held at 1.5.
    const float value = mZoomSlider->getValue() + kWheelSliderStep * (high - low) * static_cast<float>(steps);
    mZoomSlider->setValue(std::clamp(value, low, high));
    _useZoomSlider();
    return true;
}

void Screen_WaterTest::_touchPobble()
{
    if (mIsMysteryLevel || mWinCelebrationStarted || mLossHandled || mTitleTimer > 0.0f || mFocusTimer > 0.0f ||
        mPobbleTouchTimer != 0.0f)
        return;
    // Any value other than 0 makes the check above refuse further touches, so this tiny one marks
    // a touch as in progress.
    mPobbleTouchTimer = 0.00001f;
    if (mPobble) {
        mPobble->playAnimationFromGroup("Touch", Torvane::SkeletonActor::SOUND_STATE_ON, Torvane::APM_ONCE, -1, true);
        // The group decides which animation plays, so its name can only be asked for afterwards.
        if (mPobble->getCurrentAnimationName() == "TouchPullCurtain")
            Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_EMBARRASS", 100.0f, true);
    }

    using RururuvoConstants::PlayerDataFieldNames;
    const std::string where = std::string(PlayerDataFieldNames[2]) + "=?";
    const Torvane::DatabaseValues touched{Torvane::DatabaseValue("PobbleTouched")};
    bool firstEver = false;
    bool unset = false;
    {
        // The flag counts as unset only if a row exists and reads 0; a missing row leads to no
        // write. The inner block also ends the query before the store below.
        Torvane::DatabaseIterator row(PlayerDataFieldNames[3], PlayerDataFieldNames[0], where, "", touched);
        unset = row.next() && ProgressValue::read(ProgressValue::PV_FLAG, row, 0) == 0;
    }
    if (unset) {
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE, {1, "PobbleTouched"});
        // The first touch is reported as such only inside a level; with index -1 the flag is
        // stored but the ordinary event key is sent.
        firstEver = GameSettings::currentLevelIndex != -1;
    }

    Torvane::PropertyList event;
    event.setValueForKey("Event", Torvane::Property(std::string("MiscEvent")));
    event.setValueForKey("PobblePressOnPack", Torvane::Property(GameSettings::currentLevelPackIndex));
    event.setValueForKey(firstEver ? "FirstPobblePressEverOnLevel" : "PobblePressOnLevel",
                         Torvane::Property(GameSettings::currentLevelIndex));
    _sendAnalytics(event);
}

} // namespace Rururuvo
