/*
 * Reads the event entries of an animation description into lists of actions, and runs those
 * actions when the animation reports the event. _readEvents files what _readAction builds under
 * each event type in AnimationData; _animationEventCallback later finds the list by animation name
 * and event type and hands its actions to _doEventAction, which dispatches on their kind. Sound
 * actions finish in callbacks once the sound is loaded, while the others act at once. mLastEvent
 * ties playback to sound: the event callback writes it and the sound action reads it to decide
 * whether it may be heard.
 */
#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Sound/SoundManager.h"
#include "Utilities/Assert.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/Animation/SkeletalAnimation/SkeletonActor";
const char* const kChannel = "Torvane";
// Actions that start animations run inside the events of the animation
// before; a description whose actions start each other without end stops here.
const int kMaxEventDepth = 16;

// The same words as flip-book files.
SpriteAnimation::PlaybackMode parsePlaybackMode(const std::string& word)
{
    const std::string lower = StringHelper::toLower(word);
    if (lower == "loop" || lower == "loops")
        return SpriteAnimation::PM_LOOP;
    if (lower == "pingpong" || lower == "pinpong" || lower == "pingpongs")
        return SpriteAnimation::PM_PINGPONG;
    return SpriteAnimation::PM_ONCE;
}

// Returns false and leaves type untouched for an unknown word. The match is exact, so the caller
// lowers the word first.
bool eventTypeForWord(const std::string& word, AnimationEventType& type)
{
    static const struct {
        const char* word;
        AnimationEventType type;
    } kWords[] = {
        {"began", AET_BEGAN},       {"pause", AET_PAUSED},     {"stopped", AET_STOPPED},
        {"looped", AET_LOOPED},     {"finished", AET_FINISHED}, {"marker", AET_MARKER},
    };
    for (const auto& entry : kWords) {
        if (word == entry.word) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

// _startLoadedSound reads these keys back. Without playOnLoad it would not start the sound;
// without levels it uses volume 1 and leaves the pitch alone.
PropertyList soundRequest(bool withLevels)
{
    PropertyList request;
    if (withLevels) {
        request.setValueForKey("vol", Property(1.0f));
        request.setValueForKey("pitch", Property(1.0f));
    }
    request.setValueForKey("playOnLoad", Property(1));
    return request;
}

} // namespace

// Orders marker actions by id alone, so the stable sort keeps the actions of one marker in the
// order they were read.
bool SkeletonActor::eventActionPtrPredicate(SharedPtr<EventActionData> a, SharedPtr<EventActionData> b)
{
    TORVANE_ASSERT(kWhere, a && b);
    return a->mMarkerId < b->mMarkerId;
}

void SkeletonActor::_readEvents(const XMLDocument::Iterator& events, const std::string& armatureName,
                                AnimationData& data)
{
    // Ids count the marker words of this call from 0 and link a placed marker to its actions.
    // Three marker entries with the times 0.5, -1 and 2 place id 0 at 0.5 and id 2 at 2; the
    // second entry's actions hold id 1, for which no marker is placed.
    int16_t markerId = 0;
    for (XMLDocument::Iterator entry = events.getChildIterator(); entry.isValid(); ++entry) {
        Property value;
        if (!entry.getAttribute("type", value))
            continue;
        // The words are copied out here because value is used again for the time below. One entry
        // may name several events: began|looped files the same action objects under both.
        const std::vector<std::string> words = StringHelper::split(value.asString(), '|');

        EventActionList actions;
        for (XMLDocument::Iterator element = entry.getChildIterator(); element.isValid(); ++element) {
            SharedPtr<EventActionData> action = _readAction(element);
            if (action)
                actions.push_back(action);
        }

        for (const std::string& word : words) {
            AnimationEventType type;
            if (!eventTypeForWord(StringHelper::toLower(word), type))
                continue;
            EventActionList& list = data.eventActions[type];
            if (type != AET_MARKER) {
                list.insert(list.end(), actions.begin(), actions.end());
                continue;
            }
            // A marker entry uses up its id even when it places no marker.
            if (entry.getAttribute("time", value) && value.asFloat() != -1.0f) {
                // The marker goes into the skeleton's animation while the actions stay in the
                // actor's data; the id joins them again when the event comes.
                Animation* animation =
                    mSkeleton ? mSkeleton->getAnimationManager().getAnimation(armatureName) : nullptr;
                if (animation)
                    animation->addMarker(value.asFloat(), markerId);
                else
                    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                                   "ERROR: marker refused: the skeleton has no animation [%s]\n",
                                   armatureName.c_str());
            }
            for (SharedPtr<EventActionData>& action : actions)
                action->mMarkerId = markerId;
            list.insert(list.end(), actions.begin(), actions.end());
            std::stable_sort(list.begin(), list.end(), &SkeletonActor::eventActionPtrPredicate);
            ++markerId;
        }
    }
}

// Builds the action that the node name asks for, or returns null when the name is unknown or the
// attribute saying what to act on is missing. Absent optional attributes leave the defaults of the
// action's struct. A SoundAction is returned even when it names no sound, and _doSoundAction then
// decides by its fields.
SharedPtr<SkeletonActor::EventActionData> SkeletonActor::_readAction(const XMLDocument::Iterator& element)
{
    const std::string kind = element.getNodeName();
    Property value;
    if (kind == "SoundAction") {
        SoundActionData* sound = new SoundActionData();
        // A group wins over a file when both are given, and soundSpecific is read only together
        // with a group.
        if (element.getAttribute("sound", value)) {
            sound->mSoundGroup = value.asInt();
            if (element.getAttribute("soundSpecific", value))
                sound->mSoundIndex = value.asInt();
        } else if (element.getAttribute("soundFile", value)) {
            sound->mSoundFile = value.asString();
            sound->mSource = SoundActionData::SOURCE_FILE;
            if (element.getAttribute("isVO", value))
                sound->mIsVO = value.asInt() == 1;
        }
        return SharedPtr<EventActionData>(sound);
    }
    if (kind == "PropAction") {
        if (!element.getAttribute("propName", value))
            return SharedPtr<EventActionData>();
        PropActionData* prop = new PropActionData();
        prop->mPropName = value.asString();
        if (element.getAttribute("animationName", value)) {
            prop->mAnimationName = value.asString();
            // The flags record which attributes were present, so that _doPropAction changes only
            // those and leaves the rest of the prop as it is.
            prop->mSetFlags |= PropActionData::SET_ANIMATION;
        }
        if (element.getAttribute("playbackMode", value)) {
            prop->mPlaybackMode = parsePlaybackMode(value.asString());
            if (element.getAttribute("numLoops", value))
                prop->mLoops = static_cast<int16_t>(value.asInt());
        }
        if (element.getAttribute("playOffset", value))
            prop->mPlayOffset = value.asFloat();
        if (element.getAttribute("visible", value)) {
            prop->mVisible = value.asInt() != 0;
            prop->mSetFlags |= PropActionData::SET_VISIBLE;
        }
        if (element.getAttribute("relativeLayer", value)) {
            prop->mRelativeLayer = static_cast<int16_t>(value.asInt());
            prop->mSetFlags |= PropActionData::SET_LAYER;
        }
        return SharedPtr<EventActionData>(prop);
    }
    if (kind == "AnimationAction") {
        if (!element.getAttribute("animation", value))
            return SharedPtr<EventActionData>();
        AnimationActionData* animation = new AnimationActionData();
        animation->mAnimation = value.asString();
        if (element.getAttribute("isSpecific", value))
            animation->mIsSpecific = value.asInt() != 0;
        if (element.getAttribute("crossFade", value))
            animation->mCrossFade = value.asInt() != 0;
        if (element.getAttribute("loops", value))
            animation->mLoops = value.asInt();
        if (element.getAttribute("playOffset", value))
            animation->mPlayOffset = value.asFloat();
        return SharedPtr<EventActionData>(animation);
    }
    if (kind == "EmitterAction") {
        if (!element.getAttribute("emitterIndex", value))
            return SharedPtr<EventActionData>();
        EmitterActionData* emitter = new EmitterActionData();
        emitter->mEmitterIndex = value.asInt();
        if (element.getAttribute("active", value))
            emitter->mActive = value.asInt() != 0;
        if (element.getAttribute("numParticles", value))
            emitter->mParticleCount = value.asInt();
        return SharedPtr<EventActionData>(emitter);
    }
    return SharedPtr<EventActionData>();
}

void SkeletonActor::_animationEventCallback(void* parameters)
{
    const AnimationEventParameters& event = *static_cast<AnimationEventParameters*>(parameters);
    const std::string armatureName = event.animation ? event.animation->getName() : "";
    // The lookup takes two steps: the animation's name gives an index, and the listed name at that
    // index is the key into mAnimations.
    const int index = _getAnimationNameIndex(armatureName);
    if (index < 0) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: event of animation [%s] that the actor does not list\n",
                       armatureName.c_str());
        return;
    }
    const auto found = mAnimations.find(mAnimationNames[static_cast<size_t>(index)]);
    if (found == mAnimations.end())
        return;
    // The depth counts callbacks nested through their own actions: sixteen may be open at once,
    // and a seventeenth is dropped before it can change mLastEvent.
    if (mEventDepth >= kMaxEventDepth) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "ERROR: event of animation [%s] ignored: its actions start animations without end\n",
                       armatureName.c_str());
        return;
    }
    // Set before the actions run, so that sounds of the began event already count as first pass.
    // Markers leave it alone: a marker that follows began, with no other event between, is still
    // audible in that pass.
    if (event.type != AET_MARKER)
        mLastEvent = event.type;

    // Read before the actions run, as they may start another animation; the follow-up group must
    // come from the animation that reported the event.
    const int32_t groupBits = found->second.groupBits;
    const auto listed = found->second.eventActions.find(event.type);
    // A copy: the actions may start animations that report events of their own.
    const EventActionList actions = listed == found->second.eventActions.end() ? EventActionList() : listed->second;

    ++mEventDepth;
    bool animationStarted = false;
    if (event.type == AET_MARKER) {
        for (const SharedPtr<EventActionData>& action : actions) {
            if (action->mMarkerId != event.value)
                continue;
            _doEventAction(action);
            animationStarted = action->mKind == ACTION_ANIMATION;
        }
    } else {
        for (const SharedPtr<EventActionData>& action : actions)
            _doEventAction(action);
        animationStarted = !actions.empty() && actions.back()->mKind == ACTION_ANIMATION;
    }
    // Without this check the following group would replace the animation that the last action has
    // just started. Only the last action counts here, not an earlier one in the list.
    if (event.type == AET_FINISHED && !animationStarted)
        _playFollowingGroup(groupBits);
    --mEventDepth;
}

void SkeletonActor::_doEventAction(SharedPtr<EventActionData> action)
{
    // The casts are unchecked, so mKind must match the struct that was really built. A new kind
    // needs a case here as well as a branch in _readAction.
    switch (action->mKind) {
    case ACTION_SOUND:
        _doSoundAction(static_cast<const SoundActionData&>(*action));
        break;
    case ACTION_PROP:
        _doPropAction(static_cast<const PropActionData&>(*action));
        break;
    case ACTION_ANIMATION:
        _doAnimationAction(static_cast<const AnimationActionData&>(*action));
        break;
    case ACTION_EMITTER:
        _doEmitterAction(static_cast<const EmitterActionData&>(*action));
        break;
    default:
        TORVANE_ASSERT(kWhere, 0);
    }
}

void SkeletonActor::_doSoundAction(const SoundActionData& action)
{
    // In the first-pass state a sound is heard only while began is the last event recorded. Once
    // looped is recorded the same marker sound stays silent, so a looping animation is not heard
    // on every round.
    const bool audible =
        mSoundState == SOUND_STATE_ON || (mSoundState == SOUND_STATE_FIRST_PASS && mLastEvent == AET_BEGAN);
    if (!audible)
        return;
    if (action.mSource == SoundActionData::SOURCE_FILE) {
        if (action.mSoundFile.empty())
            return;
        SoundManager::getInstancePtr()->getSoundFile(action.mSoundFile, SharedPtr<Callback>(new Callback(&SkeletonActor::_gotSoundFile)),
                             soundRequest(true), action.mIsVO);
        return;
    }
    // -1 means unset for both numbers: no group plays nothing, and a group without an index leaves
    // the choice within it to the sound manager.
    if (action.mSoundGroup == -1)
        return;
    SoundManager* sounds = SoundManager::getInstancePtr();
    const SharedPtr<Callback> loaded(new Callback(&SkeletonActor::_soundLoaded));
    if (action.mSoundIndex == -1)
        sounds->newSoundFromGroup(action.mSoundGroup, loaded, soundRequest(false));
    else
        sounds->newSoundSpecific(action.mSoundGroup, action.mSoundIndex, loaded, soundRequest(false));
}

void SkeletonActor::_soundLoaded(void* parameters)
{
    const auto* loaded = static_cast<SoundManager::SoundInstanceLoadedParameters*>(parameters);
    _startLoadedSound(loaded->sound, loaded->userData);
}

void SkeletonActor::_gotSoundFile(void* parameters)
{
    const auto* loaded = static_cast<SoundManager::SoundFileInstanceLoadedParameters*>(parameters);
    _startLoadedSound(loaded->sound, loaded->userData);
}

void SkeletonActor::_startLoadedSound(const SharedPtr<SoundEffectInstance>& sound, const PropertyList& userData)
{
    if (!sound)
        return;
    const Property* volume = userData.getValueForKey("vol");
    const Property* pitch = userData.getValueForKey("pitch");
    if (pitch && pitch->asFloat() != 1.0f)
        sound->setPitch(pitch->asFloat());
    sound->setVolume(volume ? volume->asFloat() : 1.0f);
    const Property* playOnLoad = userData.getValueForKey("playOnLoad");
    if (playOnLoad && playOnLoad->asInt() != 0)
        sound->play(1.0f);
}

void SkeletonActor::_doPropAction(const PropActionData& action)
{
    if (action.mPropName.empty())
        return;
    const auto found = mProps.find(action.mPropName);
    if (found == mProps.end())
        return;
    Prop* prop = found->second;
    Sprite* sprite = prop->sprite;
    // The first action on a prop takes it into the active set and stops what its sprite was
    // playing, even if the action only sets visibility. Later actions find it active and skip
    // this.
    if (!mActiveProps.count(action.mPropName)) {
        mActiveProps[action.mPropName] = prop;
        if (sprite->getCurrentAnimation())
            sprite->getCurrentAnimation()->stop();
    }
    if (action.mSetFlags & PropActionData::SET_VISIBLE)
        sprite->mVisible = action.mVisible;
    if (action.mSetFlags & PropActionData::SET_ANIMATION) {
        if (sprite->getCurrentAnimation())
            sprite->getCurrentAnimation()->stop();
        sprite->playAnimation(action.mAnimationName, action.mPlayOffset, action.mPlaybackMode, action.mLoops);
    }
    if (action.mSetFlags & PropActionData::SET_LAYER)
        prop->relativeLayer = action.mRelativeLayer;
}

void SkeletonActor::_doAnimationAction(const AnimationActionData& action)
{
    if (action.mAnimation.empty())
        return;
    // Any count but 0 selects looping: 3 gives APM_LOOP with 3 loops, and 0 gives APM_ONCE. The
    // actor's present sound state is handed on. The play offset reaches only a specific animation,
    // not one picked from a group.
    const AnimationPlaybackMode mode = action.mLoops != 0 ? APM_LOOP : APM_ONCE;
    if (action.mIsSpecific)
        playAnimation(action.mAnimation, mSoundState, action.mPlayOffset, mode, action.mLoops, action.mCrossFade);
    else
        playAnimationFromGroup(action.mAnimation, mSoundState, mode, action.mLoops, action.mCrossFade);
}

void SkeletonActor::_doEmitterAction(const EmitterActionData& action)
{
    // -1 is the quiet way to name no emitter; any other number outside the list is logged.
    if (action.mEmitterIndex == -1)
        return;
    if (action.mEmitterIndex < 0 || action.mEmitterIndex >= static_cast<int>(mEmitters.size())) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: emitter action refused: no emitter %d (of %d)\n",
                       action.mEmitterIndex, static_cast<int>(mEmitters.size()));
        return;
    }
    ParticleEmitter* emitter = mEmitters[static_cast<size_t>(action.mEmitterIndex)];
    emitter->mActive = action.mActive;
    // Gravity changes sign only when the emitter's space differs from the actor's. Copying the
    // flag in the same step keeps a repeated action from flipping it back.
    if (emitter->mScreenSpace != mScreenSpace) {
        emitter->mGravityScale = -emitter->mGravityScale;
        emitter->mScreenSpace = mScreenSpace;
    }
    // -1 and 0 are passed on as they are, while a value below -1 leaves the count the emitter
    // already has.
    if (action.mParticleCount >= -1)
        emitter->mEmissionsLeft = action.mParticleCount;
}

} // namespace Torvane
