/*
 * Keeps the level camera, the zoom slider and the world's edges in agreement, and runs the
 * scripted moves that focus on a point. Camera and slider can each be set from the other, and both
 * directions finish by updating the height above which particles are removed. Clipping pulls a
 * camera that has left the world back and then refreshes the slider. Focus moves go through the
 * camera controller's queue, and clipping and blast shakes stand aside while that controller is
 * animating.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Math/ScreenCoord.h"
#include "Screens/Level/LevelScreenRules.h"
#include "Utilities/PlatformManager.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>

namespace Rururuvo {

namespace {

using Torvane::Vector2;

const uint32_t kPhoneFamily = 8192;
const uint32_t kTabletFamily = 16384;

} // namespace

void Screen_WaterTest::_setSliderFromCamera()
{
    if (!mZoomSlider || !mWorld)
        return;
    // A slider held by a finger keeps its value, so the camera does not fight the player's drag.
    // The particle ceiling is still updated.
    if (!mZoomSlider->mHeldFinger) {
        const Torvane::AABB& bounds = mWorld->mWorldBounds;
        mZoomSlider->setValue(LevelScreenRules::sliderValueForCamera(mCamera->getPosition().y, bounds.Min.y,
                                                                     bounds.Max.y, mCamera->getSize().y));
    }
    _setParticleCeilingFromCamera();
}

void Screen_WaterTest::_setCameraFromSlider()
{
    if (!mZoomSlider || !mWorld)
        return;
    const Torvane::AABB& bounds = mWorld->mWorldBounds;
    // Running animations are dropped first, as they could move the camera away from the place the
    // slider asks for.
    mCamera->clearAnimations();
    mCamera->setPosition(Vector2(mCameraPos.x, LevelScreenRules::cameraYForSlider(mZoomSlider->getValue(),
                                                                                  bounds.Min.y, bounds.Max.y,
                                                                                  mCamera->getSize().y)));
    _setParticleCeilingFromCamera();
}

void Screen_WaterTest::_setParticleCeilingFromCamera()
{
    if (mShowTopEdge || !mWorld)
        return;
    mWorld->mRemoveAboveTop = false;
    // The camera position is the centre of the view, so half the height is added to reach its top.
    // With the camera at 10, a view height of 8 and a world top of 12, the ceiling is 14.
    mWorld->mTopRemovalHeight =
        std::max(mWorld->mWorldBounds.Max.y, mCamera->getPosition().y + mCamera->getSize().y * 0.5f);
}

void Screen_WaterTest::_clipCameraToWorld()
{
    // A scripted move may pass the world's edges on purpose, so it is not clipped; nor is the
    // camera once the level is won or lost.
    if (!mWorld || mCameraController->isAnimating())
        return;
    if (GameState* goals = mWorld->mGameState.get())
        if (goals->isGameWon() || goals->isGameOver())
            return;
    const Torvane::AABB& bounds = mWorld->mWorldBounds;
    // The banner height in world units. Both vertical limits shift by this same amount, so the
    // banner does not change the length of the scroll range.
    const float off = mCamera->screenSizeToWorldSize(Vector2(0.0f, mBannerHeight)).y;
    const float left = mCameraBounds[0], bottom = mCameraBounds[1], right = mCameraBounds[2], top = mCameraBounds[3];

    // The sign carries the direction: a left edge at -3 in a world starting at 0 passes +3, while
    // an overshoot on the right passes a negative value.
    if (left < bounds.Min.x)
        mCamera->changePosition(Vector2(LevelScreenRules::horizontalPullBack(bounds.Min.x - left), 0.0f));
    if (right > bounds.Max.x)
        mCamera->changePosition(Vector2(LevelScreenRules::horizontalPullBack(bounds.Max.x - right), 0.0f));

    const bool sliderShown = mZoomSlider && mZoomSlider->mVisible;
    // The overshoot is signed as in the horizontal case. When the rule returns something other
    // than the whole overshoot and the slider is visible, camera animations are cleared before the
    // step is applied. The slider is refreshed last so that it reads the corrected position.
    auto pullVertically = [&](float overshoot) {
        const float d = LevelScreenRules::verticalPullBack(overshoot);
        if (d != overshoot && sliderShown)
            mCamera->clearAnimations();
        mCamera->changePosition(Vector2(0.0f, d));
        _setFluidTrail(false);
        _setSliderFromCamera();
    };
    const float bottomLimit = bounds.Min.y - off;
    if (bottom < bottomLimit)
        pullVertically(bottomLimit - bottom);
    const float topLimit = bounds.Max.y - off + mCameraTopOffset.y;
    if (top > topLimit)
        pullVertically(topLimit - top);
}

// With stay set, the camera travels to the focus over the duration and remains there. Otherwise it
// jumps to the focus at once, waits for holdTime and uses the duration to travel home. A
// zoomFactor of 0.5 shows half of mCameraSize in each direction, which is a closer view.
void Screen_WaterTest::_focusOnPosition(const Vector2& pos, float zoomFactor, float duration, float holdTime,
                                        bool stay, bool linear)
{
    if (!mWorld)
        return;
    const Vector2 size = mCameraSize * zoomFactor;
    const Torvane::AABB& bounds = mWorld->mWorldBounds;
    const Vector2 centre = LevelScreenRules::focusCentre(pos, size, bounds.Min, bounds.Max);
    // Moves left from an earlier focus are dropped, or they would play before the new ones.
    mCameraController->clearQueue();
    if (stay) {
        mCameraController->queueMovement(centre, size, duration, 0.0f, 0.0f, linear);
        mCameraHeldOnFocus = true;
        return;
    }
    mCameraController->setMovement(centre, size);
    // The hold is a queued move to the place where the camera already is, so it takes up time
    // without visible motion.
    if (holdTime > 0.0f)
        mCameraController->queueMovement(centre, size, holdTime, 0.0f, 0.0f, linear);
    Vector2 home = mCameraPos;
    const uint32_t family = Torvane::PlatformManager::getInstancePtr()->mDeviceFamily;
    const float lowered = mCamera->screenSizeToWorldSize(Vector2(0.0f, mBannerHeight)).y;
    // The home position is lowered by a share of the banner's height, 15% or 20% depending on the
    // device family; other families return to mCameraPos exactly.
    if (family == kTabletFamily)
        home.y -= 0.15f * lowered;
    else if (family == kPhoneFamily)
        home.y -= 0.2f * lowered;
    mCameraController->queueMovement(home, mCameraSize, duration, 0.0f, 0.0f, false);
}

void Screen_WaterTest::_focusOnPobble(bool quick)
{
    if (!mPobble || GameSettings::currentLevelIsBonus || !mWorld)
        return;
    float duration = RururuvoConstants::POBBLE_FOCUS_ZOOM_DURATION;
    float hold = 0.0f;
    // A quick focus uses the fixed duration and is passed on as stay. The slow one takes its hold,
    // duration and mFocusTimer from the world height and the view height.
    if (!quick) {
        const LevelScreenRules::IntroFocus intro = LevelScreenRules::introFocus(
            mWorld->mWorldBounds.Max.y - mWorld->mWorldBounds.Min.y, mCameraSize.y);
        hold = intro.hold;
        mFocusTimer = intro.focusTimer;
        duration = intro.duration;
    }
    _focusOnPosition(mPobble->getPosition(), RururuvoConstants::POBBLE_FOCUS_ZOOM_FACTOR, duration, hold, quick,
                     false);
}

void Screen_WaterTest::_updatePobbleButtonPlacement()
{
    if (!mFinalStepDone || mIsBonusLevel || !mWorld || !mPobble)
        return;
    Torvane::Widget* button = _widget(10);
    if (!button)
        return;
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const Vector2 camera = mCamera->getPosition();
    const Vector2 size = mCamera->getSize();
    const Vector2 character = mPobble->getPosition();
    // Maps the character from world to screen. With the camera at x 0, a view width of 10 and a
    // screen width of 1000, a character at x 2 lands at 700. The y subtraction is reversed because
    // screen y grows downwards.
    button->setLocalPosition(Vector2((character.x - camera.x + size.x * 0.5f) / size.x * screen.x,
                                     (camera.y + size.y * 0.5f - character.y) / size.y * screen.y));
    // Dividing by the view size makes the touch area grow as the camera zooms in, so it keeps
    // covering the same number of grid cells.
    const float cell = mWorld->mCellSize;
    button->setBaseSize(Vector2(screen.x * RururuvoConstants::PORTAL_TOUCH_SIZE_IN_GRID_CELLS.x * cell / size.x,
                                screen.y * RururuvoConstants::PORTAL_TOUCH_SIZE_IN_GRID_CELLS.y * cell / size.y));
}

void Screen_WaterTest::_bombCallback(void* strong)
{
    if (mCameraController->isAnimating())
        return;
    mCameraController->endMovement(true);
    mCameraController->clearQueue();
    // The argument points to a bool; null counts as a blast that is not strong.
    const bool strongBlast = strong && *static_cast<const bool*>(strong);
    const LevelScreenRules::BlastShake shake = LevelScreenRules::blastShake(strongBlast, mGameSpeed);
    mCamera->shake(shake.magnitude, shake.cycles, shake.duration);
}

} // namespace Rururuvo
