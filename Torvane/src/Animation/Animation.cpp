/*
 * Runs a timeline that drives five kinds of track and reports events on the way. play() sets up
 * the state; each update() then moves mTime, lets _handleEvents() fire markers and settle what
 * happens at either end, derives mApplyTime and hands that to the tracks through applyTracks().
 * Events go out twice: at once through the callback and, from update(), as returned bits. The
 * animation owns its tracks, so copying it clones them and destroying it deletes them.
 */
#include "Animation/Animation.h"

#include "Animation/NodeAnimationTrack.h"
#include "Animation/SkeletalAnimation/AnimationCueAnimationTrack.h"
#include "Animation/SkeletalAnimation/SkeletonActorCueAnimationTrack.h"
#include "Animation/NumericAnimationTrack.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/Animation/Animation";

template <typename Track>
void deleteAll(std::vector<Track*>& tracks)
{
    for (Track* track : tracks)
        delete track;
    tracks.clear();
}

// Clones each track so that both animations can delete their own. setAnimation() ties the clone to
// its new owner instead of the source.
template <typename Track>
void copyTracks(const std::vector<Track*>& from, std::vector<Track*>& to, Animation* owner)
{
    to.reserve(from.size());
    for (const Track* track : from) {
        Track* copy = new Track(*track);
        copy->setAnimation(owner);
        to.push_back(copy);
    }
}

} // namespace

Animation::Animation(const std::string& name, AnimationManager* manager)
    : mName(name)
    , mManager(manager)
    , mBlendMode(ABM_SET)
    , mPlaybackMode(APM_ONCE)
    , mLength(0.0f)
    , mTime(0.0f)
    , mApplyTime(0.0f)
    , mSpeed(1.0f)
    , mFps(0.0f)
    , mLoopsPlayed(0)
    , mLoopsRemaining(0)
    , mLastMarker(-1)
    , mPlaying(false)
    , mForward(true)
    , mSpriteTracksOff(false)
    , mSnapToFrames(false)
{
}

// Playback state carries over, so a copy of a running animation goes on from the same time and
// marker. mLoopsPlayed starts again at 0, and mMarkersHit starts empty.
Animation::Animation(const Animation& other)
    : mName(other.mName)
    , mMarkers(other.mMarkers)
    , mEventCallback(other.mEventCallback)
    , mManager(other.mManager)
    , mBlendMode(other.mBlendMode)
    , mPlaybackMode(other.mPlaybackMode)
    , mLength(other.mLength)
    , mTime(other.mTime)
    , mApplyTime(other.mApplyTime)
    , mSpeed(other.mSpeed)
    , mFps(other.mFps)
    , mLoopsPlayed(0)
    , mLoopsRemaining(other.mLoopsRemaining)
    , mLastMarker(other.mLastMarker)
    , mPlaying(other.mPlaying)
    , mForward(other.mForward)
    , mSpriteTracksOff(other.mSpriteTracksOff)
    , mSnapToFrames(other.mSnapToFrames)
{
    copyTracks(other.mNumericTracks, mNumericTracks, this);
    copyTracks(other.mNodeTracks, mNodeTracks, this);
    copyTracks(other.mSpriteTracks, mSpriteTracks, this);
    copyTracks(other.mAnimationCueTracks, mAnimationCueTracks, this);
    // These tracks get no setAnimation() call, here or when added, so copyTracks() does not fit
    // them.
    mSkeletonActorCueTracks.reserve(other.mSkeletonActorCueTracks.size());
    for (const SkeletonActorCueAnimationTrack* track : other.mSkeletonActorCueTracks)
        mSkeletonActorCueTracks.push_back(new SkeletonActorCueAnimationTrack(*track));
}

Animation::~Animation()
{
    deleteAll(mNumericTracks);
    deleteAll(mNodeTracks);
    deleteAll(mSpriteTracks);
    deleteAll(mAnimationCueTracks);
    deleteAll(mSkeletonActorCueTracks);
}

// Takes ownership: the track must come from new and belong to no other animation. The length is
// read once, here, so a track that grows later needs extendLength().
void Animation::addNumericTrack(NumericAnimationTrack* track)
{
    TORVANE_ASSERT(kWhere, track != nullptr);
    track->setAnimation(this);
    mNumericTracks.push_back(track);
    extendLength(track->getTrackLength());
}

void Animation::addNodeTrack(NodeAnimationTrack* track)
{
    TORVANE_ASSERT(kWhere, track != nullptr);
    track->setAnimation(this);
    mNodeTracks.push_back(track);
    extendLength(track->getLength());
}

void Animation::addSpriteTrack(SpriteAnimationTrack* track)
{
    TORVANE_ASSERT(kWhere, track != nullptr);
    track->setAnimation(this);
    mSpriteTracks.push_back(track);
    extendLength(track->getLength());
}

void Animation::addAnimationCueTrack(AnimationCueAnimationTrack* track)
{
    TORVANE_ASSERT(kWhere, track != nullptr);
    track->setAnimation(this);
    mAnimationCueTracks.push_back(track);
    extendLength(track->getLength());
}

// Takes ownership like the other add methods but leaves mLength alone, so such a track does not
// make the animation longer.
void Animation::addSkeletonActorCueTrack(SkeletonActorCueAnimationTrack* track)
{
    TORVANE_ASSERT(kWhere, track != nullptr);
    mSkeletonActorCueTracks.push_back(track);
}

// Keeps markers ordered by time, which the scans in play() and _handleEvents() rely on; equal
// times stay in the order added. mLastMarker is an index into this list and is not adjusted here,
// so add markers before playing. A marker does not extend mLength.
void Animation::addMarker(float time, int32_t id)
{
    mMarkers.push_back(Marker{time, id});
    std::stable_sort(mMarkers.begin(), mMarkers.end(),
                     [](const Marker& a, const Marker& b) { return a.time < b.time; });
}

void Animation::extendLength(float length)
{
    mLength = std::max(mLength, length);
}

// Loops count repeats after the first pass: 2 with APM_LOOP gives three passes, and a negative
// count never runs out. In ping-pong one pass is the way there and back. APM_ONCE ignores the
// count.
void Animation::play(AnimationPlaybackMode mode, float startTime, int loops, AnimationBlendMode blendMode)
{
    TORVANE_ASSERT(kWhere, mode == APM_ONCE || mode == APM_LOOP || mode == APM_PINGPONG);
    mTime = startTime;
    mPlaying = true;
    mBlendMode = blendMode;
    mPlaybackMode = mode;
    mLoopsRemaining = loops;
    // A ping-pong animation that finished on its way back would otherwise
    // start backwards from the start time and run below 0.
    mForward = true;

    // Rewound in every case: a restart part-way in must still fire the
    // flip-book events due by then, even after an earlier run passed them.
    _rewindTracks();
    mLastMarker = -1;
    if (startTime != 0.0f) {
        // Finds the last marker strictly before the start. With markers at 0.5, 1.0 and 1.5 and a
        // start of 1.0, mLastMarker becomes 0, so the marker at 1.0 is still due at the next
        // update.
        for (size_t i = 0; i < mMarkers.size() && mMarkers[i].time < startTime; ++i)
            mLastMarker = static_cast<int32_t>(i);
        for (SpriteAnimationTrack* track : mSpriteTracks)
            track->apply(startTime);
        // Cues before the start are passed over, not fired.
        for (AnimationCueAnimationTrack* track : mAnimationCueTracks)
            track->skipTo(startTime);
    }
    // Sent last, so the callback sees the finished set-up.
    _notify(AET_BEGAN, -1);
}

void Animation::pause()
{
    mPlaying = false;
    _notify(AET_PAUSED, -1);
}

// Returns the event bits of this step; mMarkersHit holds the ids of the markers passed in it.
// Snapping affects just the applied time, not the events: at 10 fps a time of 0.37 is applied as
// 0.3.
unsigned int Animation::update(float dt, float weight, bool screenSpace)
{
    mMarkersHit.clear();
    unsigned int bits = 0;
    if (mPlaying) {
        mTime += mForward ? mSpeed * dt : -mSpeed * dt;
        bits = _handleEvents();
        // Without an fps there are no frames to snap to.
        if (mSnapToFrames && mFps > 0.0f)
            mApplyTime = std::floor(mFps * mTime) / mFps;
        else
            mApplyTime = mTime;
    }
    // Also runs while paused or finished, so the tracks keep being applied at the last mApplyTime.
    applyTracks(weight, screenSpace);
    return bits;
}

unsigned int Animation::_handleEvents()
{
    unsigned int bits = 0;
    // Several markers can fall within one step, and each is reported in order. This runs before
    // the time is wrapped or reflected, so markers near the end are not lost.
    while (mLastMarker + 1 < static_cast<int32_t>(mMarkers.size()) && mTime >= mMarkers[mLastMarker + 1].time) {
        const int32_t count = static_cast<int32_t>(mMarkers.size());
        Logger::printf("QLH_ANIMATION", Logger::SEVERITY_DEBUG,
                       "Event Loop: markerSize: %d   mLastHitIndex: %d   numMarkers: %d  mRealTime: %f\n", count,
                       mLastMarker, count, static_cast<double>(mTime));
        bits |= AET_MARKER;
        ++mLastMarker;
        // Copied before the callback runs, since the callback could change mMarkers.
        const int32_t id = mMarkers[mLastMarker].id;
        _notify(AET_MARKER, id);
        mMarkersHit.push_back(id);
    }

    // Strictly greater: a time exactly at mLength does not end the pass yet.
    if (mTime > mLength) {
        if (mPlaybackMode == APM_PINGPONG) {
            // Reflects the overshoot: with length 2.0, a time of 2.25 becomes 1.75. mLastMarker
            // stays put, so markers do not fire again on the way back.
            mTime = 2.0f * mLength - mTime;
            mForward = false;
        } else if (mPlaybackMode == APM_LOOP && mLoopsRemaining != 0) {
            // Keeps the overshoot so that looping does not drift: with length 2.0, 2.25 becomes
            // 0.25. Markers up to 0.25 fire at the next update.
            mTime -= mLength;
            bits |= _startNextLoop();
        } else {
            bits |= _finish();
        }
    } else if (mTime < 0.0f) {
        // Only the way back of a ping-pong may fall below 0. In the other modes a negative speed
        // or start time that gets here aborts.
        TORVANE_ASSERT(kWhere, mPlaybackMode == APM_PINGPONG);
        if (mLoopsRemaining != 0) {
            mTime = -mTime;
            mForward = true;
            bits |= _startNextLoop();
        } else {
            bits |= _finish();
        }
    }
    return bits;
}

unsigned int Animation::_startNextLoop()
{
    ++mLoopsPlayed;
    if (mLoopsRemaining > 0)
        --mLoopsRemaining;
    _notify(AET_LOOPED, -1);
    mLastMarker = -1;
    _rewindTracks();
    return AET_LOOPED;
}

unsigned int Animation::_finish()
{
    // Cleared before the notice, so a callback that calls play() leaves the animation playing.
    mPlaying = false;
    _notify(AET_FINISHED, -1);
    return AET_FINISHED;
}

void Animation::_rewindTracks()
{
    for (SpriteAnimationTrack* track : mSpriteTracks)
        track->rewind();
    for (AnimationCueAnimationTrack* track : mAnimationCueTracks)
        track->rewind();
}

void Animation::_notify(AnimationEventType type, int32_t value)
{
    if (!mEventCallback)
        return;
    // The record lives on the stack; a callback must copy what it wants to keep. The value is the
    // marker's id, or -1 for other events.
    AnimationEventParameters params{this, value, type};
    mEventCallback->invoke(&params);
}

void Animation::applyTracks(float weight, bool screenSpace)
{
    for (NumericAnimationTrack* track : mNumericTracks)
        track->apply(mBlendMode, mApplyTime, weight, 1.0f, screenSpace);
    for (NodeAnimationTrack* track : mNodeTracks)
        track->apply(mBlendMode, mApplyTime, weight, 1.0f, screenSpace);
    if (!mSpriteTracksOff) {
        for (SpriteAnimationTrack* track : mSpriteTracks)
            track->apply(mApplyTime);
    }
    for (AnimationCueAnimationTrack* track : mAnimationCueTracks)
        track->apply(mApplyTime);
    for (SkeletonActorCueAnimationTrack* track : mSkeletonActorCueTracks)
        track->apply(mApplyTime);
}

// Takes over settings, markers and playback state but leaves the tracks themselves in place.
// Unlike the copy constructor, it also copies mLoopsPlayed.
void Animation::copyProperties(const Animation& other)
{
    if (&other == this)
        return;
    // Must be compared before mName is overwritten, or the names would always match.
    const bool sameName = mName == other.mName;
    mName = other.mName;
    mLength = other.mLength;
    mEventCallback = other.mEventCallback;
    mManager = other.mManager;
    mBlendMode = other.mBlendMode;
    mPlaybackMode = other.mPlaybackMode;
    mTime = other.mTime;
    mApplyTime = other.mApplyTime;
    mSpeed = other.mSpeed;
    mFps = other.mFps;
    mLoopsPlayed = other.mLoopsPlayed;
    mLoopsRemaining = other.mLoopsRemaining;
    mMarkers = other.mMarkers;
    mLastMarker = other.mLastMarker;
    mPlaying = other.mPlaying;
    mForward = other.mForward;
    mSpriteTracksOff = other.mSpriteTracksOff;
    mSnapToFrames = other.mSnapToFrames;
    // Only a copy of this very animation has sprite tracks that match ours
    // index by index.
    if (sameName) {
        const size_t n = std::min(mSpriteTracks.size(), other.mSpriteTracks.size());
        for (size_t i = 0; i < n; ++i)
            mSpriteTracks[i]->setLastEvent(other.mSpriteTracks[i]->getLastEvent());
    }
}

} // namespace Torvane
