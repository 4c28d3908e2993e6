#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "SceneGraph/DrawableNode.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <cstdint>
#include <map>
#include <string>

namespace Torvane {

class SpriteBatch;

// A drawable node that shows flip-book animations: it keeps named
// animations, advances the current one, reports its events to the owner's
// callback and draws its current frame at the node's world transform.
class Sprite : public DrawableNode {
public:
    // What the event callback receives. Events: 1 started by playAnimation,
    // 4 end reached, 8 wrapped or reversed, 32 marker passed.
    struct AnimationEventCallbackParameters {
        Sprite* sprite;
        SharedPtr<SpriteAnimation> animation;
        int32_t event;
        // The marker's id for event 32, otherwise -1.
        int32_t marker;
    };

    // What the load callback receives.
    struct LoadedCallbackParameters {
        Sprite* sprite;
    };

    static constexpr int32_t EVENT_STARTED = 1;

    Sprite(const std::string& name, Vector2 position, float angle, Vector2 scale, int id);
    // One still animation of `texture` at `size`, current at once.
    Sprite(const std::string& name, SharedPtr<Texture> texture, Vector2 position, Vector2 size, float angle,
           std::string animationName, int id);
    ~Sprite() override;

    // Loads every animation of a sprite file; the callback is invoked once,
    // when the last one is built (also when the file is missing or broken).
    void loadFromXML(const std::string& path, SharedPtr<Callback> callback);
    void loadAnimationsFromXML(const std::string& path);

    // Stores the animation under its name (replacing one of that name); the
    // only animation of a sprite becomes current.
    SharedPtr<SpriteAnimation> addAnimation(SharedPtr<SpriteAnimation> animation);
    // Null for names the sprite does not hold.
    SharedPtr<SpriteAnimation> getAnimation(const std::string& name) const;
    // Makes the animation current without playing it.
    SharedPtr<SpriteAnimation> setAnimation(const std::string& name);
    // Makes it current, plays it from time t and reports event 1.
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name);
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name, float t);
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name, float t, SpriteAnimation::PlaybackMode mode,
                                             int loops);

    void update(float dt);
    void draw(SpriteBatch* batch) override;

    // The current frame's size, not scaled by the node.
    Vector2 getCurrentSize() const;
    // The current frame's offset under the node's world scale and angle.
    Vector2 getCurrentFrameOffset();

    SharedPtr<SpriteAnimation> getCurrentAnimation() const { return mCurrentAnimation; }
    const std::map<std::string, SharedPtr<SpriteAnimation>>& getAnimations() const { return mAnimations; }

    // Set directly by the owner.
    bool mVisible;
    bool mFlip;
    Color mColor;
    SharedPtr<Callback> mEventCallback;

private:
    void _animationFileRead(void* parameters);
    void _animationLoaded(void* parameters);
    void _finishedOneLoad();
    void _sendEvent(int32_t event, int32_t marker);

    std::map<std::string, SharedPtr<SpriteAnimation>> mAnimations;
    SharedPtr<SpriteAnimation> mCurrentAnimation;
    int32_t mPendingLoads;
    SharedPtr<Callback> mLoadCallback;
};

} // namespace Torvane
