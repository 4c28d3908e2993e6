/*
 * Keeps a set of named animations, plays one of them or blends two during a cross-fade, and
 * reports their events to listeners. playAnimation and crossFade choose mCurrent, and update then
 * advances it, together with mFading while a fade runs. The bits returned by an animation's update
 * are turned into listener calls after that update. Animations in mAnimations belong to the
 * manager; the one instance outside the map is the copy made to fade an animation into itself,
 * marked by mCurrentIsCopy.
 */
#include "Animation/AnimationManager.h"

#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <vector>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/Animation/AnimationManager";

} // namespace

AnimationManager::AnimationManager()
    : mCurrent(nullptr), mFading(nullptr), mFadeTime(0.0f), mFadeDuration(0.0f), mCurrentIsCopy(false),
      mScreenSpace(false)
{
}

AnimationManager::~AnimationManager()
{
    // The copy isn't in mAnimations, so the loop below wouldn't free it.
    _dropCopy();
    for (auto& entry : mAnimations)
        delete entry.second;
}

Animation* AnimationManager::createAnimation(const std::string& name)
{
    Animation* animation = new Animation(name, this);
    _store(animation);
    return animation;
}

void AnimationManager::addAnimation(Animation* animation)
{
    TORVANE_ASSERT(kWhere, animation != nullptr);
    animation->setManager(this);
    _store(animation);
}

// Takes ownership under the animation's name. A different animation already there is deleted,
// after _forget has cleared the playing pointers to it; storing the same pointer again changes
// nothing.
void AnimationManager::_store(Animation* animation)
{
    Animation*& slot = mAnimations[animation->getName()];
    if (slot && slot != animation) {
        _forget(slot);
        delete slot;
    }
    slot = animation;
}

void AnimationManager::_forget(Animation* animation)
{
    // Without the outgoing animation the incoming one has nothing to be added to, so it goes over
    // to ABM_SET; a copy goes away together with its original.
    if (animation == mFading) {
        if (mCurrentIsCopy)
            _dropCopy();
        else if (mCurrent)
            mCurrent->setBlendMode(ABM_SET);
        mFading = nullptr;
    }
    // Ends a running fade as well, since update uses mCurrent unchecked whenever mFading is set.
    if (animation == mCurrent) {
        mCurrent = nullptr;
        mFading = nullptr;
    }
}

void AnimationManager::_dropCopy()
{
    if (!mCurrentIsCopy)
        return;
    delete mCurrent;
    mCurrent = nullptr;
    mCurrentIsCopy = false;
}

Animation* AnimationManager::getAnimation(const std::string& name) const
{
    const auto found = mAnimations.find(name);
    return found == mAnimations.end() ? nullptr : found->second;
}

void AnimationManager::playAnimation(const std::string& name, AnimationPlaybackMode mode, int loops)
{
    playAnimation(name, 0.0f, mode, loops);
}

void AnimationManager::playAnimation(const std::string& name, float startTime, AnimationPlaybackMode mode,
                                     int loops)
{
    Animation* animation = getAnimation(name);
    if (!animation) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: playAnimation: no animation named [%s]\n",
                       name.c_str());
        return;
    }
    _dropCopy();
    mFading = nullptr;
    mCurrent = animation;
    // An earlier crossFade may have left this animation with its sprite tracks off.
    animation->setSpriteTracksOff(false);
    animation->play(mode, startTime, loops, ABM_SET);
    // Applies the start pose at once and fires what is due at the start.
    const unsigned int bits = animation->update(0.0f, 1.0f, mScreenSpace);
    _fireCallback(animation, AET_BEGAN, -1);
    _handleAnimationEventCallbackWithBitmask(bits);
}

void AnimationManager::crossFade(const std::string& name, float startTime, float duration,
                                 AnimationPlaybackMode mode, int loops)
{
    Animation* incoming = getAnimation(name);
    if (!incoming) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: crossFade: no animation named [%s]\n",
                       name.c_str());
        return;
    }
    if (!mCurrent) {
        playAnimation(name, startTime, mode, loops);
        return;
    }

    // A copy only lives while it fades in over the animation it was made from.
    if (mCurrentIsCopy) {
        TORVANE_ASSERT(kWhere, mFading != nullptr);
        // The original takes over the copy's state and becomes the outgoing side, so the new fade
        // starts from what was fading in.
        mFading->copyProperties(*mCurrent);
    } else {
        // If A was still fading into B, A drops out here and B becomes the outgoing side.
        mFading = mCurrent;
    }
    Animation* outgoing = mFading;
    outgoing->setBlendMode(ABM_SET);

    // Fading an animation into itself needs a second instance of it.
    if (mCurrent->getName() == name) {
        // A copy that is still fading in is reused and restarted by play below.
        if (!mCurrentIsCopy) {
            mCurrent = new Animation(*outgoing);
            mCurrentIsCopy = true;
        }
    } else {
        _dropCopy();
        mCurrent = incoming;
    }

    // Only the incoming animation starts flip-books.
    outgoing->setSpriteTracksOff(true);
    mCurrent->setSpriteTracksOff(false);
    mCurrent->play(mode, startTime, loops, ABM_ADD);
    mFadeTime = 0.0f;
    mFadeDuration = duration;
    // Fires what is due at the start; with weight 0 the tracks add nothing.
    Animation* current = mCurrent;
    const unsigned int bits = current->update(0.0f, 0.0f, false);
    _fireCallback(current, AET_BEGAN, -1);
    _handleAnimationEventCallbackWithBitmask(bits);
}

void AnimationManager::pauseCurrentAnimation()
{
    if (!mCurrent)
        return;
    mCurrent->pause();
    _fireCallback(mCurrent, AET_PAUSED, -1);
}

void AnimationManager::update(float dt)
{
    unsigned int bits = 0;
    if (mFading) {
        mFadeTime += dt;
        // The duration is tested first, so a fade of 0 never reaches the division. The call that
        // ends a fade advances neither animation and fires no event.
        if (mFadeDuration <= 0.0f || mFadeTime > mFadeDuration) {
            _endFade();
            return;
        }
        // With a duration of 0.5 and 0.2 elapsed, f is 0.4: the outgoing animation weighs 0.6, the
        // incoming one 0.4. The outgoing one must go first, because its ABM_SET overwrites the
        // targets that the incoming ABM_ADD then adds to.
        const float f = mFadeTime / mFadeDuration;
        mFading->update(dt, 1.0f - f, mScreenSpace);
        bits = mCurrent->update(dt, f, mScreenSpace);
    } else if (mCurrent) {
        bits = mCurrent->update(dt, 1.0f, mScreenSpace);
    }
    _handleAnimationEventCallbackWithBitmask(bits);
}

void AnimationManager::_endFade()
{
    // The copy hands its state back to the map's instance, which plays on as mCurrent, so no copy
    // outlives its fade.
    if (mCurrentIsCopy) {
        mFading->copyProperties(*mCurrent);
        delete mCurrent;
        mCurrent = mFading;
        mCurrentIsCopy = false;
    }
    mCurrent->setBlendMode(ABM_SET);
    mFading = nullptr;
}

void AnimationManager::addListener(void* key, SharedPtr<Callback> callback)
{
    TORVANE_ASSERT(kWhere, callback);
    mListeners[key] = callback;
}

void AnimationManager::removeListener(void* key)
{
    mListeners.erase(key);
}

void AnimationManager::_fireCallback(Animation* animation, AnimationEventType type, int32_t value)
{
    if (mListeners.empty())
        return;
    // A listener may add or remove listeners (itself too) while it is called;
    // one removed meanwhile is not called any more.
    const std::map<void*, SharedPtr<Callback>> listeners = mListeners;
    for (const auto& entry : listeners) {
        TORVANE_ASSERT(kWhere, entry.second);
        const auto still = mListeners.find(entry.first);
        // A callback replaced under the same key counts as removed too; the new one first hears
        // the next event.
        if (still == mListeners.end() || still->second != entry.second)
            continue;
        AnimationEventParameters params{animation, value, type};
        entry.second->invoke(&params);
    }
}

void AnimationManager::_handleAnimationEventCallbackWithBitmask(unsigned int bits)
{
    if (bits == 0 || mListeners.empty() || !mCurrent)
        return;
    // The events belong to this animation; should a listener switch to
    // another, the rest of them are no longer news.
    Animation* animation = mCurrent;
    // Copied because a listener can restart the animation, which could change its list during the
    // loop.
    const std::vector<int32_t> markers = animation->getMarkersHit();
    if (bits & AET_LOOPED)
        _fireCallback(animation, AET_LOOPED, -1);
    if ((bits & AET_FINISHED) && mCurrent == animation)
        _fireCallback(animation, AET_FINISHED, -1);
    if (bits & AET_MARKER) {
        for (int32_t id : markers) {
            if (mCurrent != animation)
                return;
            _fireCallback(animation, AET_MARKER, id);
        }
    }
}

} // namespace Torvane
