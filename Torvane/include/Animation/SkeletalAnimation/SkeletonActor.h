#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Graphics/SpriteAnimation.h"
#include "IO/XML/XMLDocument.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"
#include "Utilities/PropertyList.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Torvane {

class ParticleEmitter;
class Skeleton;
class SoundEffectInstance;
class Sprite;
class SpriteBatch;

// A skeleton that behaves as a character. Its actor description file (root
// "AnimationList") names the character's animations and maps each to a
// keyframe animation of the skeleton, sorts them into scenes and weighted
// groups, attaches props and particle emitters, and lists the actions (sounds,
// props, follow-up animations, emitters) that run on animation events. When an
// animation finishes without starting another itself, the actor picks the
// next one from the weighted choices of its groups, within the current scene.
// Loading is synchronous; everything runs on the main thread.
class SkeletonActor {
public:
    // Passed with every play call; gates the sound actions.
    enum AnimationSoundState : int32_t {
        SOUND_STATE_ON = 0,
        SOUND_STATE_OFF = 1,
        // Sounds play until the animation first loops, pauses or finishes.
        SOUND_STATE_FIRST_PASS = 2,
    };

    enum EventActionKind : int16_t {
        ACTION_SOUND = 1,
        ACTION_PROP = 2,
        ACTION_ANIMATION = 3,
        ACTION_EMITTER = 4,
    };

    // The scene bits of an animation that lies in every scene.
    static constexpr unsigned int ALL_SCENES = 0xFFFFFFFFu;
    // The cross-fade of play calls that ask for one, in seconds.
    static constexpr float CROSS_FADE_DURATION = 0.5f;

    // One action run on an animation event. One action may sit in the lists of
    // several event types.
    class EventActionData {
    public:
        explicit EventActionData(int16_t kind) : mMarkerId(-1), mKind(kind) {}
        virtual ~EventActionData() {}

        // -1 unless the action belongs to a marker event.
        int16_t mMarkerId;
        int16_t mKind;
    };

    class SoundActionData : public EventActionData {
    public:
        enum Source : int32_t {
            SOURCE_GROUP = 0,
            SOURCE_FILE = 1,
        };

        SoundActionData() : EventActionData(ACTION_SOUND) {}

        int32_t mSoundGroup = -1;
        // -1: any sound of the group.
        int32_t mSoundIndex = -1;
        std::string mSoundFile;
        int32_t mSource = SOURCE_GROUP;
        bool mIsVO = false;
    };

    class PropActionData : public EventActionData {
    public:
        // Which settings the action carries.
        enum SetFlags : uint32_t {
            SET_VISIBLE = 2,
            SET_ANIMATION = 4,
            SET_LAYER = 16,
        };

        PropActionData() : EventActionData(ACTION_PROP) {}

        SpriteAnimation::PlaybackMode mPlaybackMode = SpriteAnimation::PM_ONCE;
        uint32_t mSetFlags = 0;
        float mPlayOffset = 0.0f;
        int16_t mLoops = -1;
        int16_t mRelativeLayer = -1;
        bool mVisible = true;
        std::string mAnimationName;
        std::string mPropName;
    };

    class AnimationActionData : public EventActionData {
    public:
        AnimationActionData() : EventActionData(ACTION_ANIMATION) {}

        // A group name, or with mIsSpecific an animation name.
        std::string mAnimation;
        // Used for a specific animation only.
        float mPlayOffset = 0.0f;
        int32_t mLoops = 0;
        bool mCrossFade = true;
        bool mIsSpecific = false;
    };

    class EmitterActionData : public EventActionData {
    public:
        // Leaves the emitter's emission count as it is.
        static constexpr int32_t KEEP_PARTICLE_COUNT = -2;

        EmitterActionData() : EventActionData(ACTION_EMITTER) {}

        int32_t mEmitterIndex = -1;
        // Emissions allowed from now on; -1 unlimited.
        int32_t mParticleCount = KEEP_PARTICLE_COUNT;
        bool mActive = false;
    };

    typedef std::vector<SharedPtr<EventActionData>> EventActionList;

    struct AnimationData {
        // OR of the bits of the groups the animation belongs to.
        int32_t groupBits = 0;
        unsigned int sceneBits = ALL_SCENES;
        // In file order; the marker list sorted by marker id.
        std::map<AnimationEventType, EventActionList> eventActions;
        // May be cross-faded into.
        bool canCrossFade = true;
    };

    // One weighted choice of the group that may follow a group.
    struct AnimationGroupData {
        // A group bit; 0 is the group "none", which ends the chain.
        int32_t nextGroup;
        int32_t loops;
        int32_t probability;
        bool crossFade;
    };

    // A choice as read, before group names are resolved to bits.
    struct AnimationGroupDataAux {
        std::string name;
        int32_t loops;
        int32_t probability;
        bool crossFade;
    };

    // An extra sprite shown with the skeleton.
    struct Prop {
        enum Flags : uint32_t {
            // Hangs from a bone or the skeleton node.
            FLAG_SKELETON = 1,
            // Shown in the scenes it lists.
            FLAG_SCENE = 2,
        };

        // Owned by the prop.
        Sprite* sprite;
        uint32_t flags;
        uint32_t sceneBits;
        int32_t relativeLayer;
        std::string startAnimation;
    };

    SkeletonActor();
    ~SkeletonActor();
    SkeletonActor(const SkeletonActor&) = delete;
    SkeletonActor& operator=(const SkeletonActor&) = delete;

    void loadSkeletonWithAnimationDescriptions(const std::string& name, const std::string& skeletonPath,
                                               const std::string& descriptionPath);
    // Replacing the skeleton also drops the props and emitters that hung on it.
    void loadSkeleton(const std::string& name, const std::string& skeletonPath);

    // Before the description has been read the call is recorded and carried
    // out once it has been (and again after every later description load).
    // The scene "" means every scene; an unknown one is logged and refused.
    void init(const Vector2& position, const std::string& scene, const Vector2& scale, bool screenSpace);
    void init(const Vector2& position, unsigned int sceneBits, const Vector2& scale, bool screenSpace);

    // An animation name the description does not list is logged and refused.
    void playAnimation(std::string name, float startTime, AnimationPlaybackMode mode, int loops, bool crossFade);
    void playAnimation(std::string name, AnimationSoundState state, float startTime, AnimationPlaybackMode mode,
                       int loops, bool crossFade);
    // Hides the props that prop actions showed, switches the emitters off and
    // starts the animation of that index, cross-faded when both it and the
    // caller allow.
    void _playAnimation(int index, AnimationSoundState state, float startTime, AnimationPlaybackMode mode,
                        int loops, bool crossFade);
    // A random animation of the group that lies in the current scene; failing
    // that, the current animation again.
    void playAnimationFromGroup(std::string group, AnimationSoundState state, AnimationPlaybackMode mode, int loops,
                                bool crossFade);
    void _playAnimationFromGroup(int groupBit, AnimationSoundState state, AnimationPlaybackMode mode, int loops,
                                 bool crossFade);
    // Steps the test cursor forward or back (wrapping), plays that animation
    // and returns its armature name; "" without animations.
    std::string playNextAnimation(bool forward, AnimationPlaybackMode mode, bool crossFade);

    void update(float dt);
    void draw(SpriteBatch* batch, bool drawProps, bool drawEmitters);
    // The emitters, then the shown props, without the skeleton.
    void drawProps(SpriteBatch* batch);
    void setPosition(Vector2 position);
    // Colours the skeleton's sprites; props keep their own colours.
    void setColor(const Color& color);

    // "" for an unlisted name.
    std::string getArmatureNameForAnimation(const std::string& name) const;
    // 0 for an unlisted name or without a skeleton.
    float getAnimationLength(const std::string& name) const;
    // -1 when no animation maps to that armature name.
    int _getAnimationNameIndex(const std::string& armatureName) const;

    // Deletes every prop.
    void clearProps();

    Skeleton* getSkeleton() const { return mSkeleton; }
    const std::map<std::string, Prop*>& getProps() const { return mProps; }
    const std::map<std::string, Prop*>& getActiveProps() const { return mActiveProps; }
    const std::vector<ParticleEmitter*>& getEmitters() const { return mEmitters; }
    const Vector2& getPosition() const { return mPosition; }
    const Vector2& getScale() const { return mScale; }
    // Index of the animation started last; -1 before the first.
    int getCurrentAnimation() const { return mCurrentAnimation; }
    // "" before the first animation.
    std::string getCurrentAnimationName() const;
    unsigned int getCurrentScene() const { return mCurrentScene; }
    bool isScreenSpace() const { return mScreenSpace; }
    bool isPlaced() const { return mPlaced; }
    bool isLoaded() const { return mLoaded; }
    int getLastEvent() const { return mLastEvent; }
    AnimationSoundState getSoundState() const { return mSoundState; }
    const std::vector<std::string>& getAnimationNames() const { return mAnimationNames; }
    const std::vector<std::string>& getArmatureNames() const { return mArmatureNames; }
    const std::map<std::string, int>& getAnimationIndices() const { return mAnimationIndices; }
    const std::map<std::string, int>& getGroupBits() const { return mGroupBits; }
    const std::map<std::string, unsigned int>& getSceneBits() const { return mSceneBits; }
    const std::map<std::string, AnimationData>& getAnimations() const { return mAnimations; }
    const std::map<int, std::vector<std::string>>& getGroupAnimations() const { return mGroupAnimations; }
    const std::map<int, std::vector<AnimationGroupData>>& getNextGroups() const { return mNextGroups; }

    // The animation test screen's cursor of playNextAnimation and the flag
    // word it writes after it; the actor itself never reads the flag.
    int16_t getTestAnimationIndex() const { return mTestAnimationIndex; }
    void setTestAnimationIndex(int16_t index) { mTestAnimationIndex = index; }
    int16_t getTestFlags() const { return mTestFlags; }
    void setTestFlags(int16_t flags) { mTestFlags = flags; }

    // Orders marker actions by their marker ids.
    static bool eventActionPtrPredicate(SharedPtr<EventActionData> a, SharedPtr<EventActionData> b);

private:
    struct PendingInit {
        bool pending = false;
        bool byName = false;
        Vector2 position;
        unsigned int sceneBits = ALL_SCENES;
        std::string sceneName;
        Vector2 scale = Vector2(1.0f, 1.0f);
        bool screenSpace = false;
    };

    void _skeletonLoaded(void* parameters);
    void _xmlFileLoaded(void* parameters);
    void _animationEventCallback(void* parameters);
    void _doEventAction(SharedPtr<EventActionData> action);
    static void _soundLoaded(void* parameters);
    static void _gotSoundFile(void* parameters);
    static void _startLoadedSound(const SharedPtr<SoundEffectInstance>& sound, const PropertyList& userData);

    // Description reading.
    void _forgetDescription();
    void _readDescription(const XMLDocument& document);
    void _readScenes(const XMLDocument::Iterator& scenes);
    void _readGroups(const XMLDocument::Iterator& groups);
    void _readAnimations(const XMLDocument::Iterator& animations);
    void _readProps(const XMLDocument::Iterator& props);
    void _readProp(const XMLDocument::Iterator& element, int elementIndex);
    void _readEmitters(const XMLDocument::Iterator& emitters);
    void _readEvents(const XMLDocument::Iterator& events, const std::string& armatureName, AnimationData& data);
    static SharedPtr<EventActionData> _readAction(const XMLDocument::Iterator& element);
    // The bit of a scene or group named by an animation or a prop; an
    // undeclared name is entered with 0.
    unsigned int _sceneBit(const std::string& name);
    int _groupBit(const std::string& name);

    void _applyInit(const Vector2& position, unsigned int sceneBits, const Vector2& scale, bool screenSpace);
    void _playFollowingGroup(int finishedGroupBits);
    void _doSoundAction(const SoundActionData& action);
    void _doPropAction(const PropActionData& action);
    void _doAnimationAction(const AnimationActionData& action);
    void _doEmitterAction(const EmitterActionData& action);
    void _deleteProp(Prop* prop);
    void _clearEmitters();
    void _deleteSkeleton();

    int16_t mTestAnimationIndex;
    int16_t mTestFlags;
    Skeleton* mSkeleton;
    std::map<std::string, Prop*> mProps;
    std::map<std::string, Prop*> mActiveProps;
    std::vector<ParticleEmitter*> mEmitters;
    Vector2 mPosition;
    Vector2 mScale;
    int mCurrentAnimation;
    unsigned int mCurrentScene;
    bool mScreenSpace;
    bool mPlaced;
    int mLastEvent;
    AnimationSoundState mSoundState;
    PendingInit mPendingInit;
    std::vector<std::string> mAnimationNames;
    std::vector<std::string> mArmatureNames;
    std::map<std::string, int> mAnimationIndices;
    std::map<std::string, int> mGroupBits;
    std::map<std::string, unsigned int> mSceneBits;
    std::map<std::string, AnimationData> mAnimations;
    std::map<int, std::vector<std::string>> mGroupAnimations;
    std::map<int, std::vector<AnimationGroupData>> mNextGroups;
    bool mLoaded;
    // Nesting of event callbacks: actions that start animations run inside
    // the events of the animation before.
    int mEventDepth;
};

} // namespace Torvane
