#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <vector>

namespace Torvane {

class Camera;
class CameraController;
class SpriteBatch;
class Transition;

// Plays a comic: a row of panel pictures, one screen width apart, through
// which its own camera pans. Each panel pans from a start view to an end
// view with pauses around it, may play sounds at given moments, shake the
// camera once and hand over to the next panel through a transition; a tap
// skips ahead.
//
// Per panel, read by addPanel: "Size", "StartRect", "EndRect" (relative to
// the panel's centre), "PrePause", "Duration", "PostPause", "Transition" (a
// type of the default transition factory, -1 for none), "TransitionLength",
// "SoundIndex<N>" with "SoundDelay<N>" for N = 0, 1, ..., "CameraShake",
// "CameraShakeDelay".
class ComicStrip {
public:
    ComicStrip();
    virtual ~ComicStrip();
    ComicStrip(const ComicStrip&) = delete;
    ComicStrip& operator=(const ComicStrip&) = delete;

    // An empty texture (a picture that failed to load) draws nothing.
    void addPanel(SharedPtr<Texture> texture, PropertyList properties);
    // Starts the next panel; false when every panel has been started.
    bool advancePanel();
    // True once the last panel has started and the camera has finished.
    bool update(float elapsedSec);
    // The shown panel and the two after it, then the running transition.
    void draw(SpriteBatch& batch);
    // A tap; false when there is nothing more to show or a transition runs.
    bool handleTouch();

    int mNextPanel;
    int mPanelCount;
    float mPanelTimer;
    std::vector<Vector2> mPositions;
    std::vector<Vector2> mSizes;
    std::vector<SharedPtr<Texture>> mTextures;
    std::vector<int> mSoundGroups;
    std::vector<float> mSoundDelays;
    std::vector<int> mSoundCounts;
    int mNextSound;
    int mFirstSound;
    std::vector<Rect> mStartViews;
    std::vector<Rect> mEndViews;
    std::vector<float> mPrePauses;
    std::vector<float> mDurations;
    std::vector<float> mPostPauses;
    std::vector<int> mTransitions;
    std::vector<float> mTransitionLengths;
    std::vector<int> mCameraShakes;
    std::vector<float> mCameraShakeDelays;
    Camera* mCamera;
    CameraController* mCameraController;
    Transition* mRunningTransition;

    static const int NO_TRANSITION = -1;

protected:
    virtual void _playSound(int group);

private:
    // The shown panel's transition to the next one; advances at once when
    // the panel has none or its type makes no transition.
    void _startTransition(int panel);
};

} // namespace Torvane
