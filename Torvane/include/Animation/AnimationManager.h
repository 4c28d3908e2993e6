#pragma once

#include "Animation/Animation.h"
#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <map>
#include <string>

namespace Torvane {

// Holds the named animations of one animated thing and plays one at a time,
// optionally cross-fading from the one before. Reports the events of the
// current animation to its listeners.
class AnimationManager {
public:
    AnimationManager();
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Both store operations take ownership and delete an animation of the
    // same name that they replace.
    Animation* createAnimation(const std::string& name);
    void addAnimation(Animation* animation);
    // Null for a name the manager does not hold.
    Animation* getAnimation(const std::string& name) const;

    // An unknown name is logged and changes nothing.
    void playAnimation(const std::string& name, AnimationPlaybackMode mode, int loops);
    void playAnimation(const std::string& name, float startTime, AnimationPlaybackMode mode, int loops);
    // Fades the current animation out and the named one in over `duration`
    // seconds; plays it at once when nothing plays yet.
    void crossFade(const std::string& name, float startTime, float duration, AnimationPlaybackMode mode, int loops);
    void pauseCurrentAnimation();
    void update(float dt);

    // A listener is keyed by its own address; it replaces its entry when it
    // adds again and must remove it before it goes away. Listeners are called
    // in the order of their keys.
    void addListener(void* key, SharedPtr<Callback> callback);
    void removeListener(void* key);

    Animation* getCurrentAnimation() const { return mCurrent; }
    Animation* getFadingAnimation() const { return mFading; }
    bool isCrossFading() const { return mFading != nullptr; }
    bool isCurrentACopy() const { return mCurrentIsCopy; }
    const std::map<std::string, Animation*>& getAnimations() const { return mAnimations; }
    bool getScreenSpace() const { return mScreenSpace; }
    void setScreenSpace(bool on) { mScreenSpace = on; }

private:
    void _store(Animation* animation);
    // Lets go of every reference to an animation that is about to be deleted.
    void _forget(Animation* animation);
    void _dropCopy();
    void _endFade();
    void _fireCallback(Animation* animation, AnimationEventType type, int32_t value);
    void _handleAnimationEventCallbackWithBitmask(unsigned int bits);

    std::map<std::string, Animation*> mAnimations;
    Animation* mCurrent;
    Animation* mFading;
    std::map<void*, SharedPtr<Callback>> mListeners;
    float mFadeTime;
    float mFadeDuration;
    bool mCurrentIsCopy;
    bool mScreenSpace;
};

} // namespace Torvane
