#pragma once

#include "Animation/AnimationTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Torvane {

class AnimationManager;

// Starts animations of an animation manager at given times of the keyframe
// animation that holds the track. At most one cue fires per apply, so a
// burst of due cues is spread over consecutive updates.
class AnimationCueAnimationTrack {
public:
    struct CueAnimationEvent {
        float time;
        std::string animationName;
        AnimationPlaybackMode playbackMode;
        int32_t loops;
    };

    // The manager must outlive the track.
    explicit AnimationCueAnimationTrack(AnimationManager* manager);
    AnimationCueAnimationTrack(const AnimationCueAnimationTrack& other) = default;
    AnimationCueAnimationTrack& operator=(const AnimationCueAnimationTrack&) = delete;

    void setAnimation(Animation* animation) { mAnimation = animation; }
    // Events are expected in time order.
    void addAnimationEvent(float time, const std::string& animationName, AnimationPlaybackMode mode, int loops);
    // Fires the next cue when its time lies strictly below `time`.
    void apply(float time);
    // The next cue to fire becomes the first (the animation starts at 0 or loops).
    void rewind() { mLastEvent = -1; }
    // Passes over, without firing, the cues whose time lies below `startTime`.
    void skipTo(float startTime);

    // The time of the last event; 0 without events.
    float getLength() const;
    int32_t getLastEvent() const { return mLastEvent; }
    uint32_t getEventCount() const { return mEventCount; }
    AnimationManager* getManager() const { return mManager; }
    Animation* getAnimation() const { return mAnimation; }
    const std::vector<CueAnimationEvent>& getEvents() const { return mEvents; }

private:
    AnimationManager* mManager;
    Animation* mAnimation;
    std::vector<CueAnimationEvent> mEvents;
    int32_t mLastEvent;
    uint32_t mEventCount;
};

} // namespace Torvane
