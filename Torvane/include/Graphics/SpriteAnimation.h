#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Torvane {

// A flip-book: frames of an atlas, each with its own offset, size, angle and
// colour, played at a fixed rate once, looping or ping-pong, with optional
// time markers. It keeps time and picks the frame; its owner draws.
class SpriteAnimation {
public:
    enum PlaybackMode : int32_t {
        PM_ONCE = 0,
        PM_LOOP = 1,
        PM_PINGPONG = 2,
    };

    // What one update reports.
    enum Event : int32_t {
        EVENT_NONE = 0,
        EVENT_ENDED = 4,
        EVENT_LOOPED = 8,
        EVENT_MARKER = 32,
    };

    struct AnimationFrame {
        // From the node's origin to the frame's centre, before the node's scale.
        Vector2 offset;
        Vector2 size;
        // Radians, added to the node's angle.
        float angle;
        // Multiplied into the sprite's colour.
        Color color;
        SharedPtr<Texture> texture;
    };

    // A frame read from the file, waiting for its atlas.
    struct FrameImport {
        std::string textureName;
        Vector2 offset;
        Vector2 scale;
        float angle;
        Color color;
    };

    struct AnimationMarker {
        int32_t id;
    };

    // What the load callback receives.
    struct LoadedCallbackParameters {
        SpriteAnimation* animation;
    };

    SpriteAnimation();
    // One still frame of `texture` at `size`; the two middle vectors are not
    // used. Its duration is 0, so it never advances.
    SpriteAnimation(std::string name, SharedPtr<Texture> texture, Vector2 unusedA, Vector2 unusedB, Vector2 size);
    SpriteAnimation(const SpriteAnimation&) = delete;
    SpriteAnimation& operator=(const SpriteAnimation&) = delete;

    // Reads an <Animation> element and asks for its atlas; the callback is
    // invoked once, when the frames are built or the atlas has failed.
    void loadFromXML(_xmlNode* node, SharedPtr<Callback> callback);

    // One step; returns an Event code and writes a passed marker's id.
    int update(float dt, int& marker);

    void play();
    void play(float t);
    void play(float t, PlaybackMode mode, int loops);
    void pause();
    void stop();

    void addMarkerEvent(float time, int markerId);

    Vector2 getFrameSize() const;
    // Where and how the current frame of a node at position, angle and scale
    // draws; `flip` mirrors the frame's own angle, not its offset. Writes
    // nothing when there are no frames.
    void projectCurrentFrame(const Vector2& position, float angle, const Vector2& scale, Vector2& outPosition,
                             float& outAngle, Vector2& outSize, Rect& outTextureRect, bool flip) const;

    const std::string& getName() const { return mName; }
    bool isPlaying() const { return mPlaying; }
    const std::vector<AnimationFrame>& getFrames() const { return mFrames; }
    int32_t getCurrentFrame() const { return mCurrentFrame; }
    float getTime() const { return mTime; }
    float getDuration() const { return mDuration; }
    float getFPS() const { return mFPS; }
    int32_t getDirection() const { return mDirection; }
    int32_t getLoopCount() const { return mLoopCount; }
    int32_t getLoopsLeft() const { return mLoopsLeft; }
    SharedPtr<Texture> getAtlasTexture() const { return mAtlasTexture; }

    // Owners (sprites, sprite tracks) change these directly.
    PlaybackMode mPlaybackMode;
    float mSpeed;

private:
    void _loadedAtlas(void* parameters);
    void _finishLoading();
    // Index of the frame a time shows, limited to the frames present.
    int32_t _frameAtTime(float t) const;
    int32_t _frameIndex(float frame) const;

    std::string mName;
    bool mPlaying;
    float mFPS;
    std::vector<AnimationFrame> mFrames;
    int32_t mCurrentFrame;
    float mTime;
    int32_t mDirection;
    float mDuration;
    int32_t mLoopCount;
    int32_t mLoopsLeft;
    SharedPtr<Texture> mAtlasTexture;
    std::map<float, AnimationMarker> mMarkers;
    std::map<float, AnimationMarker>::iterator mNextMarker;
    std::vector<FrameImport> mFrameImports;
    SharedPtr<Callback> mLoadCallback;
};

} // namespace Torvane
