/*
 * Drives one skeleton together with the sprite props and particle emitters that accompany it.
 * Loading ends in two callbacks, _skeletonLoaded and _xmlFileLoaded; an init that comes too early
 * is kept in mPendingInit and replayed by the second. Play requests by name or group become an
 * index into mAnimationNames and mArmatureNames and meet in _playAnimation, which hands the
 * armature name to the skeleton's animation manager. mProps holds the loaded props, and
 * mActiveProps points at those being drawn.
 */
#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <memory>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";
// Candidates a group play tests before it falls back to the current animation.
const int kGroupCandidates = 11;

} // namespace

SkeletonActor::SkeletonActor()
    : mTestAnimationIndex(0), mTestFlags(0), mSkeleton(nullptr), mPosition(0.0f, 0.0f), mScale(1.0f, 1.0f),
      mCurrentAnimation(-1), mCurrentScene(ALL_SCENES), mScreenSpace(false), mPlaced(false), mLastEvent(AET_BEGAN),
      mSoundState(SOUND_STATE_ON), mLoaded(false), mEventDepth(0)
{
}

SkeletonActor::~SkeletonActor()
{
    mActiveProps.clear();
    // The manager was given this pointer as its listener, so it is withdrawn while the manager
    // still exists.
    if (mSkeleton)
        mSkeleton->getAnimationManager().removeListener(this);
    // Props and emitters can be children of skeleton nodes, so they are unlinked before the
    // skeleton is deleted.
    clearProps();
    _clearEmitters();
    _deleteSkeleton();
}

void SkeletonActor::loadSkeletonWithAnimationDescriptions(const std::string& name, const std::string& skeletonPath,
                                                          const std::string& descriptionPath)
{
    // The skeleton is requested before the description because _readProp refuses a prop of type
    // skeleton while mSkeleton is null.
    loadSkeleton(name, skeletonPath);
    // Cleared before the read is requested: _readAnimations appends to the name lists, so old
    // entries would mix with new ones, and clearing later could wipe tables the callback has just
    // filled.
    _forgetDescription();
    SharedPtr<Callback> loaded(new MemberCallback<SkeletonActor>(this, &SkeletonActor::_xmlFileLoaded));
    FileManager::getInstancePtr()->readFile(descriptionPath, loaded, PropertyList(),
                                            FileManager::PP_PLATFORM_TAGS_FIRST);
}

void SkeletonActor::loadSkeleton(const std::string& name, const std::string& skeletonPath)
{
    // Props and emitters hang on the old skeleton's nodes or were placed by it.
    clearProps();
    _clearEmitters();
    _deleteSkeleton();
    SharedPtr<Callback> loaded(new MemberCallback<SkeletonActor>(this, &SkeletonActor::_skeletonLoaded));
    Skeleton::loadSkeletonWithCallback(skeletonPath, loaded, mPosition, 0.0f, mScale, name);
}

// Takes over the loaded skeleton and subscribes to its animation events. A null skeleton leaves
// the actor as it was.
void SkeletonActor::_skeletonLoaded(void* parameters)
{
    Skeleton* skeleton = static_cast<Skeleton::SkeletonLoadedParameters*>(parameters)->skeleton;
    if (!skeleton)
        return;
    // loadSkeleton drops the old skeleton itself, so one found here can come from an overlapping
    // load; the later arrival replaces it.
    if (mSkeleton) {
        clearProps();
        _clearEmitters();
        _deleteSkeleton();
    }
    mSkeleton = skeleton;
    mSkeleton->getAnimationManager().addListener(
        this, SharedPtr<Callback>(new MemberCallback<SkeletonActor>(this, &SkeletonActor::_animationEventCallback)));
    // An init that ran without a skeleton could only store its values, so they are applied here.
    if (!mPlaced) {
        mSkeleton->setLocalPosition(mPosition);
        mSkeleton->setLocalScale(mScale);
        mSkeleton->setScreenSpace(mScreenSpace);
    }
}

void SkeletonActor::_xmlFileLoaded(void* parameters)
{
    auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    std::unique_ptr<char[]> buffer(result->buffer);
    if (!buffer) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: actor description [%s] not found\n",
                       result->path.c_str());
    } else {
        XMLDocument document(buffer.get(), result->length, "AnimationList", result->path);
        // The text is released before the document is read, which relies on XMLDocument keeping no
        // pointer into it.
        buffer.reset();
        if (document.isLoaded())
            _readDescription(document);
        else
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: [%s] is no actor description\n",
                           result->path.c_str());
    }
    // Set after a failed read too, so that init stops waiting for a description.
    mLoaded = true;

    if (!mPendingInit.pending)
        return;
    const PendingInit pending = mPendingInit;
    if (pending.byName)
        init(pending.position, pending.sceneName, pending.scale, pending.screenSpace);
    else
        init(pending.position, pending.sceneBits, pending.scale, pending.screenSpace);
}

// Selects props by scene name. An empty name stands for all scenes; an unknown one is logged and
// changes nothing.
void SkeletonActor::init(const Vector2& position, const std::string& scene, const Vector2& scale, bool screenSpace)
{
    // The name is kept as text because mSceneBits is filled from the description. There is room
    // for one request, so a later init overwrites an earlier one.
    if (!mLoaded) {
        mPendingInit.pending = true;
        mPendingInit.byName = true;
        mPendingInit.position = position;
        mPendingInit.sceneName = scene;
        mPendingInit.scale = scale;
        mPendingInit.screenSpace = screenSpace;
        return;
    }
    unsigned int bits = ALL_SCENES;
    if (!scene.empty()) {
        const auto found = mSceneBits.find(scene);
        if (found == mSceneBits.end()) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: actor init: no scene named [%s]\n",
                           scene.c_str());
            return;
        }
        bits = found->second;
    }
    _applyInit(position, bits, scale, screenSpace);
}

void SkeletonActor::init(const Vector2& position, unsigned int sceneBits, const Vector2& scale, bool screenSpace)
{
    if (!mLoaded) {
        mPendingInit.pending = true;
        mPendingInit.byName = false;
        mPendingInit.position = position;
        mPendingInit.sceneBits = sceneBits;
        mPendingInit.scale = scale;
        mPendingInit.screenSpace = screenSpace;
        return;
    }
    _applyInit(position, sceneBits, scale, screenSpace);
}

// Rebuilds the active set: a prop joins when it shares at least one bit with the scene mask. A
// prop with mask 5 joins for scene bit 4 (5 & 4 = 4) and stays out for scene bit 2 (5 & 2 = 0).
void SkeletonActor::_applyInit(const Vector2& position, unsigned int sceneBits, const Vector2& scale,
                               bool screenSpace)
{
    mCurrentScene = sceneBits;
    mActiveProps.clear();
    for (auto& entry : mProps) {
        Prop* prop = entry.second;
        if (prop->sceneBits & sceneBits) {
            if (!prop->startAnimation.empty())
                prop->sprite->playAnimation(prop->startAnimation);
            mActiveProps[entry.first] = prop;
        }
        prop->sprite->mFlip = screenSpace;
    }
    mPosition = position;
    mScale = scale;
    mScreenSpace = screenSpace;
    if (mSkeleton) {
        mSkeleton->setLocalPosition(mPosition);
        mSkeleton->setLocalAngle(0.0f);
        mSkeleton->setLocalScale(mScale);
        mSkeleton->setScreenSpace(screenSpace);
        // Left unset without a skeleton, which tells _skeletonLoaded to do the placing.
        mPlaced = true;
    }
}

void SkeletonActor::playAnimation(std::string name, float startTime, AnimationPlaybackMode mode, int loops,
                                  bool crossFade)
{
    playAnimation(name, mSoundState, startTime, mode, loops, crossFade);
}

void SkeletonActor::playAnimation(std::string name, AnimationSoundState state, float startTime,
                                  AnimationPlaybackMode mode, int loops, bool crossFade)
{
    const auto found = mAnimationIndices.find(name);
    if (found == mAnimationIndices.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: actor lists no animation named [%s]\n",
                       name.c_str());
        return;
    }
    _playAnimation(found->second, state, startTime, mode, loops, crossFade);
}

// Common end of the play requests. _readAnimations fills mAnimationNames and mArmatureNames in
// step, so one range check covers both.
void SkeletonActor::_playAnimation(int index, AnimationSoundState state, float startTime,
                                   AnimationPlaybackMode mode, int loops, bool crossFade)
{
    if (!mLoaded)
        return;
    if (index < 0 || index >= static_cast<int>(mAnimationNames.size())) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: actor has no animation %d (it lists %d)\n", index,
                       static_cast<int>(mAnimationNames.size()));
        return;
    }
    // Props without FLAG_SCENE leave the active set with each new animation but stay in mProps.
    // Since erase returns the following entry, the iterator is advanced by hand in the other
    // branch alone.
    for (auto it = mActiveProps.begin(); it != mActiveProps.end();) {
        if (it->second->flags & Prop::FLAG_SCENE)
            ++it;
        else
            it = mActiveProps.erase(it);
    }
    for (ParticleEmitter* emitter : mEmitters)
        emitter->mActive = false;
    mSoundState = state;
    mCurrentAnimation = index;

    const AnimationData& data = mAnimations[mAnimationNames[index]];
    if (!mSkeleton)
        return;
    AnimationManager& manager = mSkeleton->getAnimationManager();
    // The description has to allow cross-fading and the caller has to ask for it; otherwise the
    // switch is a plain play.
    if (data.canCrossFade && crossFade)
        manager.crossFade(mArmatureNames[index], startTime, CROSS_FADE_DURATION, mode, loops);
    else
        manager.playAnimation(mArmatureNames[index], startTime, mode, loops);
}

void SkeletonActor::playAnimationFromGroup(std::string group, AnimationSoundState state, AnimationPlaybackMode mode,
                                           int loops, bool crossFade)
{
    const auto found = mGroupBits.find(group);
    if (found == mGroupBits.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: actor has no animation group [%s]\n",
                       group.c_str());
        return;
    }
    _playAnimationFromGroup(found->second, state, mode, loops, crossFade);
}

// Draws from the group at random until an animation fits the current scene. The bit is looked up
// as a whole key, so a mask of several groups finds no list. When no draw fits, the current
// animation, if there is one, starts again from time 0.
void SkeletonActor::_playAnimationFromGroup(int groupBit, AnimationSoundState state, AnimationPlaybackMode mode,
                                            int loops, bool crossFade)
{
    const auto group = mGroupAnimations.find(groupBit);
    if (group == mGroupAnimations.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: actor has no animation list for group bit %d\n",
                       groupBit);
        return;
    }
    const std::vector<std::string> names = group->second;
    const int count = static_cast<int>(names.size());
    if (count == 0)
        return;

    int candidate = Random::index(count);
    for (int tested = 1;; ++tested) {
        const std::string& name = names[static_cast<size_t>(candidate)];
        if (mAnimations[name].sceneBits & mCurrentScene) {
            _playAnimation(mAnimationIndices[name], state, 0.0f, mode, loops, crossFade);
            return;
        }
        // A single animation cannot be drawn again under a different index.
        if (tested == kGroupCandidates || count == 1)
            break;
        int next = Random::index(count);
        // Redraws until the index differs, so an entry is not tested twice in a row. This can end
        // because count is at least 2 here.
        while (next == candidate)
            next = Random::index(count);
        candidate = next;
    }
    if (mCurrentAnimation >= 0)
        _playAnimation(mCurrentAnimation, state, 0.0f, mode, loops, crossFade);
}

// Continues with a group chosen by weight. Each mNextGroups entry whose bit is among the finished
// bits makes its own draw, and a later entry overrides the choice of an earlier one.
void SkeletonActor::_playFollowingGroup(int finishedGroupBits)
{
    bool chosen = false;
    AnimationGroupData choice{};
    for (const auto& entry : mNextGroups) {
        const std::vector<AnimationGroupData>& choices = entry.second;
        if (!(entry.first & finishedGroupBits) || choices.empty())
            continue;
        int total = 0;
        for (const AnimationGroupData& c : choices)
            total += c.probability;
        if (total <= 0)
            continue;
        // With weights 1 and 3 the total is 4: r = 0 stops at the first choice (1 > 0), while r =
        // 1, 2 or 3 passes it and stops at the second (4 > r). A choice of weight 0 cannot be
        // picked.
        const int r = Random::index(total);
        int running = 0;
        for (const AnimationGroupData& c : choices) {
            running += c.probability;
            if (running > r) {
                choice = c;
                chosen = true;
                break;
            }
        }
    }
    // A group named none has the value 0, so drawing it ends the chain.
    if (!chosen || choice.nextGroup == 0)
        return;
    _playAnimationFromGroup(choice.nextGroup, mSoundState, choice.loops != 0 ? APM_LOOP : APM_ONCE, choice.loops,
                            choice.crossFade);
}

// Steps through the list as a ring and returns the armature name, not the listed one. With 5
// animations, forward from 4 gives 5 and wraps to 0; backward from 0 gives -1 and wraps to 4.
std::string SkeletonActor::playNextAnimation(bool forward, AnimationPlaybackMode mode, bool crossFade)
{
    const int count = static_cast<int>(mArmatureNames.size());
    if (count == 0)
        return "";
    int cursor = mTestAnimationIndex + (forward ? 1 : -1);
    if (cursor >= count)
        cursor = 0;
    else if (cursor < 0)
        cursor = count - 1;
    mTestAnimationIndex = static_cast<int16_t>(cursor);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Play Animation %d/%d\n", cursor, count - 1);
    _playAnimation(cursor, SOUND_STATE_ON, 0.0f, mode, -1, crossFade);
    return mArmatureNames[static_cast<size_t>(cursor)];
}

void SkeletonActor::update(float dt)
{
    if (mSkeleton)
        mSkeleton->update(dt);
    // Goes over mProps rather than mActiveProps, so visible props keep advancing while they are
    // not being drawn.
    for (auto& entry : mProps) {
        if (entry.second->sprite->mVisible)
            entry.second->sprite->update(dt);
    }
    for (ParticleEmitter* emitter : mEmitters)
        emitter->update(dt);
}

void SkeletonActor::draw(SpriteBatch* batch, bool drawProps, bool drawEmitters)
{
    int baseLayer = 0;
    if (mSkeleton) {
        mSkeleton->draw(batch);
        baseLayer = mSkeleton->getLayer();
    }
    if (drawProps) {
        for (auto& entry : mActiveProps) {
            // Set again on each draw because the layer is relative to the skeleton's: skeleton
            // layer 5 and relative layer -1 give 4.
            entry.second->sprite->setLayer(baseLayer + entry.second->relativeLayer);
            entry.second->sprite->draw(batch);
        }
    }
    if (drawEmitters) {
        for (ParticleEmitter* emitter : mEmitters)
            emitter->draw(batch);
    }
}

// Leaves the skeleton out and draws the emitters before the props, whereas draw submits them
// after.
void SkeletonActor::drawProps(SpriteBatch* batch)
{
    for (ParticleEmitter* emitter : mEmitters)
        emitter->draw(batch);
    const int baseLayer = mSkeleton ? mSkeleton->getLayer() : 0;
    for (auto& entry : mActiveProps) {
        entry.second->sprite->setLayer(baseLayer + entry.second->relativeLayer);
        entry.second->sprite->draw(batch);
    }
}

// Stored as well as applied, because loadSkeleton hands the stored position to the next skeleton.
void SkeletonActor::setPosition(Vector2 position)
{
    mPosition = position;
    if (mSkeleton)
        mSkeleton->setLocalPosition(position);
}

void SkeletonActor::setColor(const Color& color)
{
    if (mSkeleton)
        mSkeleton->setColor(color);
}

std::string SkeletonActor::getArmatureNameForAnimation(const std::string& name) const
{
    const auto found = mAnimationIndices.find(name);
    if (found == mAnimationIndices.end())
        return "";
    return mArmatureNames[static_cast<size_t>(found->second)];
}

// Translates the listed name to the armature name the manager uses. Returns 0 when the skeleton,
// the listing or the animation is absent, so check before dividing by it.
float SkeletonActor::getAnimationLength(const std::string& name) const
{
    if (!mSkeleton)
        return 0.0f;
    const std::string armature = getArmatureNameForAnimation(name);
    if (armature.empty())
        return 0.0f;
    const Animation* animation = mSkeleton->getAnimationManager().getAnimation(armature);
    return animation ? animation->getLength() : 0.0f;
}

// Looks up an index from the armature name. Listed animations may share one, in which case the
// first wins; -1 means no match.
int SkeletonActor::_getAnimationNameIndex(const std::string& armatureName) const
{
    for (size_t i = 0; i < mArmatureNames.size(); ++i) {
        if (mArmatureNames[i] == armatureName)
            return static_cast<int>(i);
    }
    return -1;
}

std::string SkeletonActor::getCurrentAnimationName() const
{
    // _forgetDescription clears the names without resetting mCurrentAnimation, so the index can
    // lie beyond the present list.
    if (mCurrentAnimation < 0 || mCurrentAnimation >= static_cast<int>(mAnimationNames.size()))
        return "";
    return mAnimationNames[static_cast<size_t>(mCurrentAnimation)];
}

// mActiveProps shares its pointers with mProps, so it is emptied before the props are freed.
void SkeletonActor::clearProps()
{
    mActiveProps.clear();
    for (auto& entry : mProps)
        _deleteProp(entry.second);
    mProps.clear();
}

// Leaves both prop maps alone; the caller has to remove the pointer from them.
void SkeletonActor::_deleteProp(Prop* prop)
{
    // Unlinked first: the bone it hangs from may outlive it.
    PCSNode::deleteNodeAndChildrenFromTree(prop->sprite);
    delete prop;
}

void SkeletonActor::_clearEmitters()
{
    for (ParticleEmitter* emitter : mEmitters)
        PCSNode::deleteNodeAndChildrenFromTree(emitter);
    mEmitters.clear();
}

void SkeletonActor::_deleteSkeleton()
{
    delete mSkeleton;
    mSkeleton = nullptr;
}

} // namespace Torvane
