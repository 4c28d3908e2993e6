#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/SpriteAnimation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Torvane {

class Animation;
class Sprite;

// Starts flip-book animations of a sprite at given times.
class SpriteAnimationTrack {
public:
    struct SpriteAnimationEvent {
        float time;
        // Seconds into the flip-book.
        float playOffset;
        std::string animationName;
        bool loops;
        // Shows the frame at the offset, paused.
        bool singleFrame;
    };

    // The sprite must outlive the track.
    explicit SpriteAnimationTrack(Sprite* sprite);
    // Shares the sprite and the running flip-book; belongs to no animation.
    SpriteAnimationTrack(const SpriteAnimationTrack& other);
    SpriteAnimationTrack& operator=(const SpriteAnimationTrack&) = delete;
    ~SpriteAnimationTrack();

    void setAnimation(Animation* animation) { mAnimation = animation; }
    // Events are expected in time order.
    void addSpriteAnimationEvent(float time, const std::string& animationName, bool loops, float playOffset,
                                 bool singleFrame);
    // Fires every event due by `time` that has not fired yet, in order.
    void apply(float time);
    // The next event to fire becomes the first.
    void rewind() { mLastEvent = -1; }

    // The time of the last event; 0 without events.
    float getLength() const;
    int32_t getLastEvent() const { return mLastEvent; }
    void setLastEvent(int32_t lastEvent) { mLastEvent = lastEvent; }
    Sprite* getSprite() const { return mSprite; }
    const std::vector<SpriteAnimationEvent>& getEvents() const { return mEvents; }
    const SharedPtr<SpriteAnimation>& getCurrent() const { return mCurrent; }

private:
    void _fire(const SpriteAnimationEvent& event, float time);

    Sprite* mSprite;
    SharedPtr<SpriteAnimation> mCurrent;
    Animation* mAnimation;
    std::vector<SpriteAnimationEvent> mEvents;
    int32_t mSavedPlaybackMode;
    // Whether the held flip-book plays in loop mode on our behalf and must
    // get its saved mode back when it is stopped (also after a rewind).
    bool mCurrentModeReplaced;
    int32_t mLastEvent;
};

} // namespace Torvane
