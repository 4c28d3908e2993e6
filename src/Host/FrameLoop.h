#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace Rururuvo {

class AdPlacement;
class FrameSurface;

// The display-driven frame: measures the time since the previous frame,
// updates and draws the screen stack, rebuilds the graphics after they were
// invalidated and presents. The host calls drawFrame once per display refresh
// while the loop is animating.
class FrameLoop {
public:
    // Monotonic seconds.
    using Clock = std::function<double()>;

    static constexpr float kMaxFrameSeconds = static_cast<float>(1.0 / 15.0);
    static constexpr unsigned int kGraphicsRestoreScreen = 20;

    FrameLoop(FrameSurface& surface, Clock clock);

    // A fixed step per frame in place of the clock (deterministic runs);
    // zero or less uses the clock.
    void setFixedStep(double seconds) { mFixedStep = seconds; }

    // Does nothing before the game is initialised.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return mAnimating; }
    int64_t animationFrameInterval() const { return mAnimationFrameInterval; }
    // Values below 1 are ignored.
    void setAnimationFrameInterval(int64_t interval);

    // Ads placed once no in-game notice is up; while an interstitial shows
    // the game is not updated. Not owned; may be null.
    void setAdPlacement(AdPlacement* ads) { mAds = ads; }
    // Drawn over the screens before the frame is presented.
    void setOverlay(std::function<void()> overlay) { mOverlay = std::move(overlay); }

    void drawFrame();
    void firstFrame();

    bool bootingUp() const { return mBootingUp; }
    void setBootingUp(bool bootingUp) { mBootingUp = bootingUp; }
    bool initialized() const { return mInitialized; }
    bool needsGraphicsRestore() const { return mNeedsGraphicsRestore; }
    void setNeedsGraphicsRestore() { mNeedsGraphicsRestore = true; }
    // The step the last frame updated with.
    float lastElapsed() const { return mLastElapsed; }
    FrameSurface& surface() { return mSurface; }

private:
    float _elapsed();
    void _restoreGraphics();
    void _holdChangesWhileRestoring();

    FrameSurface& mSurface;
    Clock mClock;
    AdPlacement* mAds = nullptr;
    std::function<void()> mOverlay;
    double mFixedStep = 0.0;
    bool mAnimating = false;
    int64_t mAnimationFrameInterval = 1;
    bool mBootingUp = true;
    bool mInitialized = false;
    bool mNeedsGraphicsRestore = false;
    // False at start and after a stop: the next frame has no previous one.
    bool mHasPreviousTime = false;
    double mPreviousTime = 0.0;
    float mLastElapsed = 0.0f;
};

} // namespace Rururuvo
