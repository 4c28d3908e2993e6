/*
 * Runs one frame from start to end: GL state, pending graphics restore, queued work, update,
 * drawing, sound and presenting. One bounded time step from _elapsed feeds the screens, the ads
 * and the sound alike. startAnimation and stopAnimation only change state for the host to read;
 * drawFrame does not test it.
 */
#include "Host/FrameLoop.h"

#include "Game/GameSettings.h"
#include "Host/Ads/AdPlacement.h"
#include "Host/FrameSurface.h"
#include "Host/GraphicsRestoreProgress.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/MainThreadQueue.h"

#include <utility>

namespace Rururuvo {

FrameLoop::FrameLoop(FrameSurface& surface, Clock clock) : mSurface(surface), mClock(std::move(clock)) {}

void FrameLoop::startAnimation()
{
    if (mAnimating || mBootingUp)
        return;
    mAnimating = true;
}

void FrameLoop::stopAnimation()
{
    if (!mAnimating)
        return;
    mAnimating = false;
    // However short the stop, the next frame steps as after a stall.
    mHasPreviousTime = false;
}

void FrameLoop::setAnimationFrameInterval(int64_t interval)
{
    if (interval < 1)
        return;
    mAnimationFrameInterval = interval;
    // The restart forgets the previous time, so the next clocked frame takes the full 1/15 s step.
    if (mAnimating) {
        stopAnimation();
        startAnimation();
    }
}

void FrameLoop::firstFrame()
{
    mSurface.resetGLState();
}

void FrameLoop::drawFrame()
{
    if (!mInitialized) {
        firstFrame();
        mInitialized = true;
    }
    if (mNeedsGraphicsRestore)
        _restoreGraphics();
    // Repeated each frame, because the hold must end in the frame that finds the textures
    // reloaded.
    _holdChangesWhileRestoring();

    // Results of network workers reach the game before it updates.
    Torvane::MainThreadQueue::drain();
    mSurface.setFramebuffer();
    const float elapsed = _elapsed();
    mLastElapsed = elapsed;
    GameSettings::CurrentDeviceOrientation = 0;
    // Under a full-screen advertisement the game stands still.
    if (!mAds || !mAds->interstitialShowing())
        Torvane::ScreenManager::update(elapsed);
    if (mAds) {
        mAds->update(elapsed);
        mAds->placeDeferredAds(NotificationSingleton::getInstancePtr()->isIdle());
    }

    mSurface.clearBuffers();
    Torvane::ScreenManager::draw(15);
    if (mOverlay)
        mOverlay();
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    sound->updateMusicMuteStatus();
    sound->update(elapsed);
    mSurface.presentFramebuffer();
}

float FrameLoop::_elapsed()
{
    double seconds = kMaxFrameSeconds;
    if (mFixedStep > 0.0) {
        seconds = mFixedStep;
    } else {
        const double now = mClock();
        if (mHasPreviousTime)
            seconds = now - mPreviousTime;
        mPreviousTime = now;
        mHasPreviousTime = true;
    }
    const float elapsed = static_cast<float>(seconds);
    if (elapsed > kMaxFrameSeconds)
        return kMaxFrameSeconds;
    return elapsed > 0.0f ? elapsed : 0.0f;
}

void FrameLoop::_restoreGraphics()
{
    firstFrame();
    Torvane::ScreenManager::recreateGraphicsContext();
    const Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
    // A second loss of graphics during a restore finds the screen already on top and does not
    // stack another.
    if (!top || top->mName != kGraphicsRestoreScreen) {
        Torvane::ScreenManager::pushScreen(kGraphicsRestoreScreen);
        Torvane::ScreenManager::stopFlush();
    }
    Torvane::ScreenManager::commitScreenChanges();
    mNeedsGraphicsRestore = false;
}

void FrameLoop::_holdChangesWhileRestoring()
{
    Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
    if (!top || top->mName != kGraphicsRestoreScreen)
        return;
    // A top screen with this number but of another type cannot report its progress, so it counts
    // as unfinished and changes stay held.
    const auto* restore = dynamic_cast<const GraphicsRestoreProgress*>(top);
    if (restore && restore->allTexturesReloaded())
        Torvane::ScreenManager::commitScreenChanges();
    else
        Torvane::ScreenManager::beginScreenChanges(Torvane::ScreenManager::SCM_HOLD);
}

} // namespace Rururuvo
