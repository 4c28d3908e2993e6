#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <cstdint>
#include <string>
#include <vector>

struct _xmlNode;

namespace Torvane {

class AnimationCueAnimationTrack;
class AnimationManager;
class NodeAnimationTrack;
class NumericAnimationTrack;
class Skeleton;
class SkeletonActorCueAnimationTrack;
class SpriteAnimationTrack;

// A named keyframe animation: tracks played together over time. It keeps the
// play time, handles the end by its playback mode, fires markers and applies
// its tracks every update with a weight and a blend mode, so that a manager
// can cross-fade two of them.
class Animation {
public:
    struct Marker {
        float time;
        int32_t id;
    };

    Animation(const std::string& name, AnimationManager* manager);
    // A playing copy with copies of every track (curves and flip-books shared);
    // loops played start at 0.
    Animation(const Animation& other);
    Animation& operator=(const Animation&) = delete;
    ~Animation();

    // Each takes ownership of the track.
    void addNumericTrack(NumericAnimationTrack* track);
    void addNodeTrack(NodeAnimationTrack* track);
    void addSpriteTrack(SpriteAnimationTrack* track);
    // Raises the length to the track's last cue.
    void addAnimationCueTrack(AnimationCueAnimationTrack* track);
    // Built by its owner; neither rewound nor counted in the length.
    void addSkeletonActorCueTrack(SkeletonActorCueAnimationTrack* track);

    // Markers are kept sorted by time.
    void addMarker(float time, int32_t id);

    void play(AnimationPlaybackMode mode, float startTime, int loops, AnimationBlendMode blendMode);
    void pause();
    // Moves the time, raises events and applies the tracks (also when not
    // playing, so that a stopped animation holds its pose). Returns the
    // AnimationEventType bits raised.
    unsigned int update(float dt, float weight, bool screenSpace);
    void applyTracks(float weight, bool screenSpace);
    // Takes over the playing state of another animation.
    void copyProperties(const Animation& other);

    // Reads an <Animation> element whose tracks drive the nodes and sprites
    // of `skeleton`. The caller owns the result; it has no manager.
    static Animation* createAnimationFromXmlNode(_xmlNode* node, Skeleton* skeleton);

    // Tracks call this as their curves arrive.
    void extendLength(float length);

    const std::string& getName() const { return mName; }
    float getLength() const { return mLength; }
    float getTime() const { return mTime; }
    float getApplyTime() const { return mApplyTime; }
    float getSpeed() const { return mSpeed; }
    bool isPlaying() const { return mPlaying; }
    bool isForward() const { return mForward; }
    int32_t getLoopsPlayed() const { return mLoopsPlayed; }
    int32_t getLoopsRemaining() const { return mLoopsRemaining; }
    AnimationPlaybackMode getPlaybackMode() const { return mPlaybackMode; }
    AnimationBlendMode getBlendMode() const { return mBlendMode; }
    void setBlendMode(AnimationBlendMode mode) { mBlendMode = mode; }
    // Ids of the markers passed in the last update, in order.
    const std::vector<int32_t>& getMarkersHit() const { return mMarkersHit; }
    const std::vector<Marker>& getMarkers() const { return mMarkers; }

    AnimationManager* getManager() const { return mManager; }
    void setManager(AnimationManager* manager) { mManager = manager; }
    void setEventCallback(SharedPtr<Callback> callback) { mEventCallback = callback; }

    float getFps() const { return mFps; }
    void setFps(float fps) { mFps = fps; }
    // Applies the tracks at whole frames of the fps ("forceFPS").
    bool getSnapToFrames() const { return mSnapToFrames; }
    void setSnapToFrames(bool snap) { mSnapToFrames = snap; }
    bool getSpriteTracksOff() const { return mSpriteTracksOff; }
    void setSpriteTracksOff(bool off) { mSpriteTracksOff = off; }

    const std::vector<NumericAnimationTrack*>& getNumericTracks() const { return mNumericTracks; }
    const std::vector<NodeAnimationTrack*>& getNodeTracks() const { return mNodeTracks; }
    const std::vector<SpriteAnimationTrack*>& getSpriteTracks() const { return mSpriteTracks; }
    const std::vector<AnimationCueAnimationTrack*>& getAnimationCueTracks() const { return mAnimationCueTracks; }
    const std::vector<SkeletonActorCueAnimationTrack*>& getSkeletonActorCueTracks() const
    {
        return mSkeletonActorCueTracks;
    }

private:
    // Markers, then the end of the animation; returns the bits raised.
    unsigned int _handleEvents();
    // Counts a wrap or bounce and starts the tracks over; returns AET_LOOPED.
    unsigned int _startNextLoop();
    unsigned int _finish();
    void _rewindTracks();
    void _notify(AnimationEventType type, int32_t value);

    std::string mName;
    std::vector<NumericAnimationTrack*> mNumericTracks;
    std::vector<NodeAnimationTrack*> mNodeTracks;
    std::vector<SpriteAnimationTrack*> mSpriteTracks;
    std::vector<AnimationCueAnimationTrack*> mAnimationCueTracks;
    std::vector<SkeletonActorCueAnimationTrack*> mSkeletonActorCueTracks;
    std::vector<Marker> mMarkers;
    SharedPtr<Callback> mEventCallback;
    AnimationManager* mManager;
    AnimationBlendMode mBlendMode;
    AnimationPlaybackMode mPlaybackMode;
    float mLength;
    float mTime;
    float mApplyTime;
    float mSpeed;
    float mFps;
    int32_t mLoopsPlayed;
    int32_t mLoopsRemaining;
    int32_t mLastMarker;
    std::vector<int32_t> mMarkersHit;
    bool mPlaying;
    bool mForward;
    bool mSpriteTracksOff;
    bool mSnapToFrames;
};

} // namespace Torvane
