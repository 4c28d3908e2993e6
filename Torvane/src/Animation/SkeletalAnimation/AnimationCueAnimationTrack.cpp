/*
 * Starts other animations through the manager as this track's time passes their cue times. Events
 * must be added in ascending time, since apply looks no further than the one after mLastEvent;
 * skipTo moves that index to a new start time.
 */
#include "Animation/SkeletalAnimation/AnimationCueAnimationTrack.h"

#include "Animation/AnimationManager.h"

namespace Torvane {

AnimationCueAnimationTrack::AnimationCueAnimationTrack(AnimationManager* manager)
    : mManager(manager), mAnimation(nullptr), mLastEvent(-1), mEventCount(0)
{
}

void AnimationCueAnimationTrack::addAnimationEvent(float time, const std::string& animationName,
                                                   AnimationPlaybackMode mode, int loops)
{
    mEvents.push_back(CueAnimationEvent{time, animationName, mode, loops});
    ++mEventCount;
}

void AnimationCueAnimationTrack::apply(float time)
{
    // At most one event fires per call, and an event at 1.0 waits until time is past 1.0.
    const size_t next = static_cast<size_t>(mLastEvent + 1);
    if (next >= mEvents.size() || !(mEvents[next].time < time))
        return;
    // Stored first, since the track may be gone once playAnimation returns.
    mLastEvent = static_cast<int32_t>(next);
    if (!mManager)
        return;
    // A copy: the track may belong to an animation the manager lets go of.
    const CueAnimationEvent event = mEvents[next];
    mManager->playAnimation(event.animationName, event.playbackMode, event.loops);
}

void AnimationCueAnimationTrack::skipTo(float startTime)
{
    mLastEvent = -1;
    // An event exactly at startTime stays ahead and can still fire, which matches the strict test
    // in apply.
    for (size_t i = 0; i < mEvents.size() && mEvents[i].time < startTime; ++i)
        mLastEvent = static_cast<int32_t>(i);
}

float AnimationCueAnimationTrack::getLength() const
{
    return mEvents.empty() ? 0.0f : mEvents.back().time;
}

} // namespace Torvane
