/*
 * Plays and pauses an actor's animations from a list of timed cues, taken in the order they were
 * added. Each apply handles at most one event, so cues due together are spread over successive
 * calls.
 */
#include "Animation/SkeletalAnimation/SkeletonActorCueAnimationTrack.h"

#include "Animation/SkeletalAnimation/Skeleton.h"

namespace Torvane {

SkeletonActorCueAnimationTrack::SkeletonActorCueAnimationTrack(SkeletonActor* actor)
    : mActor(actor), mLastEvent(-1), mEventCount(0)
{
}

void SkeletonActorCueAnimationTrack::addEvent(const CueAnimationEvent& event)
{
    mEvents.push_back(event);
    ++mEventCount;
}

void SkeletonActorCueAnimationTrack::apply(float time)
{
    const size_t next = static_cast<size_t>(mLastEvent + 1);
    // The comparison is strict: a cue at 1.0 does not fire for time 1.0 but for the first call
    // with a larger time.
    if (next >= mEvents.size() || !(mEvents[next].time < time))
        return;
    // Marked as consumed before acting, so a nested apply cannot fire it again.
    mLastEvent = static_cast<int32_t>(next);
    if (!mActor)
        return;
    // A copy: the track may belong to an animation the actor lets go of.
    const CueAnimationEvent event = mEvents[next];
    if (event.kind == KIND_PAUSE) {
        _pauseActor();
    } else if (event.kind == KIND_PLAY) {
        SkeletonActor* actor = mActor;
        actor->playAnimation(event.animationName, event.soundState, event.startTime, event.playbackMode, event.loops,
                             event.crossFade);
        if (event.pauseAfterStart && actor->getSkeleton())
            actor->getSkeleton()->getAnimationManager().pauseCurrentAnimation();
    }
}

void SkeletonActorCueAnimationTrack::_pauseActor()
{
    if (Skeleton* skeleton = mActor->getSkeleton())
        skeleton->getAnimationManager().pauseCurrentAnimation();
}

} // namespace Torvane
