/*
 * Runs one frame of the level screen: update() waits for loading to finish, then handles the
 * camera, the end of the level, the world and its hints, and the widgets last. Switching levels
 * happens inside the same screen: once mTransition covers the view, the old world is dropped and
 * the next level is loaded. _dropWorld() clears mFinalStepDone, which holds update() back until
 * _finalLoadStep() sets it again, so the transition is not stepped in between. mFrozen stops the
 * level's own movement, while leaving, transitions and widget updates go on.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Fluids/Fluids.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Sprite.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Level/LevelPlayRules.h"
#include "Sound/SoundManager.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>

namespace Rururuvo {

// The frame's order matters: the leave request and the screen's own swap end
// the frame early, and the frozen gates decide what still moves once the level
// is over or covered.
void Screen_WaterTest::update(float dt, bool isTop)
{
    // Tested ahead of mFinalStepDone: a load that fails before _finalLoadStep() leaves that flag
    // false, and below it the request to leave would go unheard.
    if (mLoadFailedPending) {
        _leaveAfterFailedLoad();
        return;
    }
    if (!mFinalStepDone)
        return;
    // Switched on first, because _updateCameraAndMusicRamp() switches it off again for a frame in
    // which the camera is animating.
    _setFluidTrail(true);

    if (!mFrozen) {
        _updateCameraAndMusicRamp(dt);
        _updateTitleCard(dt);
    }
    if (mTiltPrompt)
        mTiltPrompt->update(dt);
    if (!mFrozen && mIsBonusLevel && !mIsMysteryLevel && _updateBonusLevel(dt))
        return;
    _updatePackEnd(dt);
    if (_updateOwnTransition(dt))
        return;
    if (!mFrozen) {
        _detectLoss();
        _detectWin(dt);
    }
    _updateEndTimer(dt);
    if (mWinReportPending && mInteractive == 1)
        _reportResults();
    _updateDuckSlots();
    if (!mFrozen) {
        _updateCameraBoundsAndPlayTime(dt, isTop);
        _updateCollectibleIcon(dt);
        _updateIdleAnimation(dt);
        _updateIntroFocusOrHint(dt);
        _updateZoomHint(dt);
        _stepWorld(dt);
        _updateTolvekActor(dt);
        _updateZoomSlider(dt);
    }
    _updatePobbleButtonPlacement();
    _updateChallengeButton(dt);
    if (!mFrozen) {
        _startPlatinumShow();
        _updatePlatinumDuckPS(dt);
    }
    _updateChallengeCountdown();
    mWidgetMgr->update(dt);
}

void Screen_WaterTest::_setFluidTrail(bool on)
{
    if (mWorld && mWorld->mFluids)
        mWorld->mFluids->mAlphaPersistence = on;
}

void Screen_WaterTest::_updateCameraAndMusicRamp(float dt)
{
    mCamera->update(dt);
    mCameraController->update(dt);
    if (mCameraController->isAnimating()) {
        _setSliderFromCamera();
        // The trail would smear while the view moves.
        _setFluidTrail(false);
    } else {
        mIntroPan = false;
    }

    const float duration =
        LevelPlayRules::titleCardDuration(mPromoTilt, GameSettings::currentLevelChallengeID, mPendingPlays);
    if (GameSettings::musicOn && mMusicFadeIn && mMusicFadeTime <= duration && mTitleTimer > 0.0f) {
        // The time grows at twice dt, so the volume is full halfway through the title card: with a
        // duration of 3 s, 0.75 s gives 1.5 / 3 = 0.5 and 1.5 s gives 1.0, which ends the fade.
        mMusicFadeTime += 2.0f * dt;
        const float fraction = mMusicFadeTime / duration;
        Torvane::SoundManager::getInstancePtr()->setMusicVolume(fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f);
        if (fraction >= 1.0f)
            mMusicFadeIn = false;
    }
}

void Screen_WaterTest::_updatePackEnd(float dt)
{
    if (!mPackEndPending)
        return;
    // At least one frame passes between the request and leaving. From a timer of 0 and a dt of
    // 0.016, the first call only adds up and the second one leaves.
    if (mLeaveTimer < 0.01f) {
        mLeaveTimer += dt;
        return;
    }
    mPackEndPending = false;
    mLeaveTimer = 0.0f;
    _leaveAtPackEnd();
}

bool Screen_WaterTest::_updateOwnTransition(float dt)
{
    if (mReplayPending && mTransition) {
        // Set by the update that reached TP_MIDDLE, so the swap runs one update later, behind the
        // cover. It is cleared before loading so that the same transition, which is kept, plays on
        // to TP_DONE instead of loading again.
        if (mTransitionCovered) {
            mTransitionCovered = false;
            mFrozen = false;
            _dropWorld();
            std::string image;
            if (GameSettings::currentLevelPackName.empty()) {
                const int index = GameSettings::currentLevelIndex;
                // A level started outside the packs and the shipped list replays itself.
                image = index >= 0 && index < static_cast<int>(GameSettings::mLevelList.size())
                            ? GameSettings::mLevelList[static_cast<size_t>(index)]
                            : mLevelName;
            } else {
                // Without its row the level in play is loaded again rather
                // than an empty path.
                const std::string file = _levelFilename();
                image = file.empty() ? mLevelName : file + ".png";
            }
            preloadLevel(false);
            loadLevel(image, "");
            return true;
        }
        // Long frames are cut to 1/30 s so that the transition can't leap ahead: a dt of 0.5 s
        // counts as 0.033 s.
        const unsigned int phase = mTransition->update(std::clamp(dt, 0.0f, 1.0f / 30.0f));
        if (phase == Torvane::Transition::TP_DONE) {
            delete mTransition;
            mTransition = nullptr;
            mReplayPending = false;
            mLeaving = false;
        } else if (phase == Torvane::Transition::TP_MIDDLE) {
            mTransitionCovered = true;
        }
    }
    if (mNextLevelPending && mTransition) {
        if (mTransitionCovered) {
            mTransitionCovered = false;
            _dropWorld();
            loadLevel(mNextLevelName, mNextMetaFile);
            return true;
        }
        const unsigned int phase = mTransition->update(dt);
        if (phase == Torvane::Transition::TP_DONE) {
            delete mTransition;
            mTransition = nullptr;
            mNextLevelPending = false;
            mLeaving = false;
        } else if (phase == Torvane::Transition::TP_MIDDLE) {
            mTransitionCovered = true;
            return true;
        }
    }
    return false;
}

void Screen_WaterTest::_dropWorld()
{
    // mPobble is cleared but not deleted here, and both load flags go down with the world so that
    // update() stays away from the code that needs one.
    delete mWorld;
    mWorld = nullptr;
    mPobble = nullptr;
    mLevelLoaded = false;
    mFinalStepDone = false;
}

void Screen_WaterTest::_updateCameraBoundsAndPlayTime(float dt, bool isTop)
{
    const Torvane::Vector2 centre = mCamera->getPosition();
    const Torvane::Vector2 size = mCamera->getSize();
    // Low x, low y, high x, high y: centre (50, 40) and size (100, 80) give 0, 0, 100, 80.
    mCameraBounds[0] = centre.x - size.x / 2.0f;
    mCameraBounds[1] = centre.y - size.y / 2.0f;
    mCameraBounds[2] = centre.x + size.x / 2.0f;
    mCameraBounds[3] = centre.y + size.y / 2.0f;

    // The clock is the player's: the title card, the intro's camera moves and
    // a pop-up still leaving over the level are not play, and counting them
    // ate the time bonus of every first play.
    GameState* state = mWorld ? mWorld->mGameState.get() : nullptr;
    const bool playerCanAct = isTop && !mIntroPan && mTitleTimer <= 0.0f && mFocusTimer <= 0.0f;
    if (playerCanAct && !mTransition && !Torvane::ScreenManager::isTransitioning() && !(state && state->isGameWon()))
        mPlayTime += dt;
}

void Screen_WaterTest::_stepWorld(float dt)
{
    if (!mWorld)
        return;
    // dt goes into the number of steps and mGameSpeed into their length, so the world advances in
    // equal steps within a frame. preUpdate() and postUpdate() run once with the whole dt, even
    // when no step is due.
    const int steps = LevelPlayRules::takeFixedSteps(mStepAccumulator, dt);
    mWorld->preUpdate(dt);
    if (mPobbleTouchTimer > 0.0f) {
        mPobbleTouchTimer += dt;
        if (mPobbleTouchTimer >= 2.5f)
            mPobbleTouchTimer = 0.0f;
    }
    const float step = LevelPlayRules::worldStepLength(mGameSpeed);
    for (int i = 0; i < steps; ++i)
        mWorld->update(step);
    mWorld->postUpdate(dt);
}

void Screen_WaterTest::_updateChallengeCountdown()
{
    if (mChallengeStartCountdown <= 0)
        return;
    // Counts frames, not seconds: a start value of 3 launches the level on the third call.
    if (--mChallengeStartCountdown > 0)
        return;
    const std::string name = mLevelName.substr(0, mLevelName.rfind('.'));
    if (mTolvekChallengeId >= 0)
        GameSettings::goPlayLevel(name, mTolvekChallengeId, {0, 1, 2});
    else
        GameSettings::goPlayLevel(name, mMysteryChallengeId, {3, 0, 2});
}

} // namespace Rururuvo
