#pragma once

#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Torvane {

// Starts or pauses animations of a skeleton actor at given times of the
// keyframe animation that holds the track. Built by its owner, which fills in
// the actor and the events; it is never rewound and does not lengthen the
// animation. At most one event fires per apply.
class SkeletonActorCueAnimationTrack {
public:
    enum Kind : uint32_t {
        KIND_PLAY = 0,
        KIND_PAUSE = 1,
    };

    struct CueAnimationEvent {
        uint32_t kind;
        float time;
        std::string animationName;
        AnimationPlaybackMode playbackMode;
        int32_t loops;
        SkeletonActor::AnimationSoundState soundState;
        // Where within the animation the actor starts it.
        float startTime;
        bool pauseAfterStart;
        // Whether the actor may cross-fade into the animation.
        bool crossFade;
    };

    // The actor must outlive the track.
    explicit SkeletonActorCueAnimationTrack(SkeletonActor* actor);
    SkeletonActorCueAnimationTrack(const SkeletonActorCueAnimationTrack& other) = default;
    SkeletonActorCueAnimationTrack& operator=(const SkeletonActorCueAnimationTrack&) = delete;

    // Events are expected in time order.
    void addEvent(const CueAnimationEvent& event);
    // Fires the next event when its time lies strictly below `time`.
    void apply(float time);

    SkeletonActor* getActor() const { return mActor; }
    const std::vector<CueAnimationEvent>& getEvents() const { return mEvents; }
    int32_t getLastEvent() const { return mLastEvent; }
    uint32_t getEventCount() const { return mEventCount; }

private:
    void _pauseActor();

    SkeletonActor* mActor;
    std::vector<CueAnimationEvent> mEvents;
    int32_t mLastEvent;
    uint32_t mEventCount;
};

} // namespace Torvane
