/*
 * Plays a sprite's animations at set times as the track's time moves forward.
 * addSpriteAnimationEvent appends events, apply walks them with the index mLastEvent and fires
 * each through _fire, and mCurrent holds the animation that the next event must stop. Events must
 * be added in time order, since apply stops at the first one not yet due and getLength reads the
 * last.
 */
#include "Animation/SpriteAnimationTrack.h"

#include "Animation/Animation.h"
#include "Graphics/Sprite.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <cmath>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/Animation/SpriteAnimationTrack";
// An event this close to the time counts as due, so that float drift in the
// play time never holds an event back by a frame.
const float kDueTolerance = 1e-5f;

} // namespace

SpriteAnimationTrack::SpriteAnimationTrack(Sprite* sprite)
    : mSprite(sprite), mAnimation(nullptr), mSavedPlaybackMode(0), mCurrentModeReplaced(false), mLastEvent(-1)
{
    TORVANE_ASSERT(kWhere, sprite != nullptr);
}

SpriteAnimationTrack::SpriteAnimationTrack(const SpriteAnimationTrack& other)
    : mSprite(other.mSprite)
    , mCurrent(other.mCurrent)
    , mAnimation(nullptr)
    , mEvents(other.mEvents)
    , mSavedPlaybackMode(other.mSavedPlaybackMode)
    , mCurrentModeReplaced(other.mCurrentModeReplaced)
    , mLastEvent(other.mLastEvent)
{
}

SpriteAnimationTrack::~SpriteAnimationTrack() {}

void SpriteAnimationTrack::addSpriteAnimationEvent(float time, const std::string& animationName, bool loops,
                                                   float playOffset, bool singleFrame)
{
    mEvents.push_back(SpriteAnimationEvent{time, playOffset, animationName, loops, singleFrame});
}

float SpriteAnimationTrack::getLength() const
{
    return mEvents.empty() ? 0.0f : mEvents.back().time;
}

void SpriteAnimationTrack::apply(float time)
{
    while (mLastEvent + 1 < static_cast<int32_t>(mEvents.size())) {
        // A copy: firing calls the sprite's listener, which may add events.
        const SpriteAnimationEvent next = mEvents[mLastEvent + 1];
        // Due means earlier than time or within the tolerance: at time 0.499995 an event at 0.5
        // fires, at 0.49 it waits. After a long step several events fire in one call, each
        // stopping the one before.
        if (std::fabs(time - next.time) >= kDueTolerance && next.time >= time)
            return;
        if (mCurrent) {
            mCurrent->stop();
            if (mCurrentModeReplaced)
                mCurrent->mPlaybackMode = static_cast<SpriteAnimation::PlaybackMode>(mSavedPlaybackMode);
        }
        mCurrentModeReplaced = false;
        // Moved on before firing, so that a listener calling apply again meets the following
        // event, not this one.
        ++mLastEvent;
        _fire(next, time);
    }
}

void SpriteAnimationTrack::_fire(const SpriteAnimationEvent& event, float time)
{
    // A late event starts where it would be by now.
    const float start = event.singleFrame ? event.playOffset : time - event.time + event.playOffset;
    // An event at 1.0 with offset 0.1, fired at 1.25, starts at 0.35.
    mCurrent = mSprite->playAnimation(event.animationName, start);
    if (!mCurrent) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "MISSING SYMBOL ANIMATION: %s in Sprite '%s' in Animation '%s'\n", event.animationName.c_str(),
                       mSprite->getName(), mAnimation ? mAnimation->getName().c_str() : "");
        return;
    }
    if (event.singleFrame) {
        mCurrent->pause();
    } else if (event.loops) {
        // The loop mode is written into the animation object itself, so the old mode is kept for
        // apply to restore at the next event.
        mSavedPlaybackMode = mCurrent->mPlaybackMode;
        mCurrent->mPlaybackMode = SpriteAnimation::PM_LOOP;
        mCurrentModeReplaced = true;
    }
}

} // namespace Torvane
