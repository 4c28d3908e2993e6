/*
 * Turns the XML description of an actor into the tables that playback looks things up in, and
 * creates its props and emitters. Scene and group names become single bits first, because
 * animations and props refer to them by name and store masks. Animations then fill lists that
 * share one index, and each joins the lists of its groups. Props and emitters come last and may be
 * attached to nodes of the skeleton, so what they can hang from depends on mSkeleton at that
 * moment.
 */
#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";

// The bit of the n-th declared scene or group.
uint32_t nthBit(int n)
{
    // The shift count stays below 32, as a larger one is undefined for a 32-bit value. n = 3 gives
    // 8, and n = 33 gives 2, the same bit as n = 1.
    return 1u << (n % 32);
}

} // namespace

// The name lists and index maps describe one another, so they are cleared together. Props and
// emitters are left alone; clearProps and _clearEmitters deal with them.
void SkeletonActor::_forgetDescription()
{
    mAnimationNames.clear();
    mArmatureNames.clear();
    mAnimationIndices.clear();
    mGroupBits.clear();
    mSceneBits.clear();
    mAnimations.clear();
    mGroupAnimations.clear();
    mNextGroups.clear();
}

void SkeletonActor::_readDescription(const XMLDocument& document)
{
    // Animations hold "Scenes" and "Groups" of their own, so the top-level
    // sections are the first of their names only when they come first.
    XMLDocument::Iterator section = document.getIteratorTo("Scenes");
    // A missing section is skipped and leaves its tables as they are.
    if (section.isValid())
        _readScenes(section);
    section = document.getIteratorTo("Groups");
    if (section.isValid())
        _readGroups(section);
    section = document.getIteratorTo("Animations");
    if (section.isValid())
        _readAnimations(section);
    section = document.getIteratorTo("Props");
    if (section.isValid())
        _readProps(section);
    section = document.getIteratorTo("Emitters");
    if (section.isValid())
        _readEmitters(section);
}

void SkeletonActor::_readScenes(const XMLDocument::Iterator& scenes)
{
    int declared = 0;
    for (XMLDocument::Iterator scene = scenes.getChildIterator(); scene.isValid(); ++scene) {
        Property name;
        // An element without a name uses up no bit: a named, an unnamed and another named scene
        // give bits 1 and 2.
        if (!scene.getAttribute("name", name))
            continue;
        mSceneBits[name.asString()] = nthBit(declared++);
    }
}

// Works in two passes: the first gives each group its bit and collects its follow-up choices by
// name, the second turns those names into bits.
void SkeletonActor::_readGroups(const XMLDocument::Iterator& groups)
{
    std::map<int, std::vector<AnimationGroupDataAux>> pending;
    int declared = 0;
    for (XMLDocument::Iterator group = groups.getChildIterator(); group.isValid(); ++group) {
        Property name;
        if (!group.getAttribute("name", name))
            continue;
        // Recognised in any letter case but stored as spelled. It takes no bit and gets no
        // animation list, and as a follow-up its value 0 ends the chain.
        if (StringHelper::toLower(name.asString()) == "none") {
            mGroupBits[name.asString()] = 0;
            continue;
        }
        const int bit = static_cast<int>(nthBit(declared++));
        mGroupBits[name.asString()] = bit;
        // The bare lookup creates an empty list. _readAnimations takes the presence of a list as
        // the sign of a declared group.
        mGroupAnimations[bit];
        std::vector<AnimationGroupDataAux>& choices = pending[bit];
        for (XMLDocument::NamedIterator next = group.getChildNamedIterator("NextAnimationGroup"); next.isValid();
             ++next) {
            AnimationGroupDataAux choice{"", 0, 1, true};
            Property value;
            if (next.getAttribute("name", value))
                choice.name = value.asString();
            if (next.getAttribute("crossFade", value))
                choice.crossFade = value.asInt() != 0;
            if (next.getAttribute("loops", value))
                choice.loops = value.asInt();
            if (next.getAttribute("probability", value))
                choice.probability = value.asInt();
            choices.push_back(choice);
        }
    }

    // Choices may name groups declared after their own.
    for (const auto& entry : pending) {
        std::vector<AnimationGroupData>& resolved = mNextGroups[entry.first];
        for (const AnimationGroupDataAux& choice : entry.second) {
            const auto found = mGroupBits.find(choice.name);
            // A choice that names an undeclared group is dropped, and its weight no longer counts
            // in the draw. A choice of none is kept: with weight 1 beside another of weight 3, it
            // ends the chain for one value of r in four.
            if (found == mGroupBits.end())
                continue;
            resolved.push_back(AnimationGroupData{found->second, choice.loops, choice.probability, choice.crossFade});
        }
    }
}

// An undeclared name is entered with the value 0, so adding it to a mask changes nothing.
unsigned int SkeletonActor::_sceneBit(const std::string& name)
{
    return mSceneBits[name];
}

// Gives 0 for an undeclared group as well as for none, which is why _readAnimations tests the bit
// before using a list.
int SkeletonActor::_groupBit(const std::string& name)
{
    return mGroupBits[name];
}

// Each accepted element adds one entry to both name lists, which keeps their indices equal. When a
// name is repeated, both entries stay in the lists, but the index and the data found by name are
// those of the last.
void SkeletonActor::_readAnimations(const XMLDocument::Iterator& animations)
{
    for (XMLDocument::Iterator element = animations.getChildIterator(); element.isValid(); ++element) {
        Property name;
        Property armature;
        if (!element.getAttribute("name", name) || !element.getAttribute("armatureName", armature))
            continue;
        const int index = static_cast<int>(mAnimationNames.size());
        mAnimationNames.push_back(name.asString());
        mArmatureNames.push_back(armature.asString());
        mAnimationIndices[name.asString()] = index;

        AnimationData data;
        Property value;
        // Only the value 1 allows cross-fading. Without the attribute the default of AnimationData
        // stands.
        if (element.getAttribute("canCrossFade", value))
            data.canCrossFade = value.asInt() == 1;

        const XMLDocument::NamedIterator scenes = element.getChildNamedIterator("Scenes");
        if (scenes.isValid()) {
            bool first = true;
            for (XMLDocument::Iterator scene = scenes.getChildIterator(); scene.isValid(); ++scene) {
                if (!scene.getAttribute("name", value))
                    continue;
                const unsigned int bit = _sceneBit(value.asString());
                // The first named scene replaces the default mask and later ones are added to it:
                // bits 1 and 4 give 1, then 5. An animation that names no scene keeps the default.
                data.sceneBits = first ? bit : (data.sceneBits | bit);
                first = false;
            }
        }

        const XMLDocument::NamedIterator groups = element.getChildNamedIterator("Groups");
        if (groups.isValid()) {
            for (XMLDocument::Iterator group = groups.getChildIterator(); group.isValid(); ++group) {
                if (!group.getAttribute("name", value))
                    continue;
                const int bit = _groupBit(value.asString());
                data.groupBits |= bit;
                // Only declared groups other than "none" keep a list.
                const auto list = mGroupAnimations.find(bit);
                if (bit != 0 && list != mGroupAnimations.end())
                    list->second.push_back(name.asString());
            }
        }

        const XMLDocument::NamedIterator events = element.getChildNamedIterator("Events");
        if (events.isValid())
            _readEvents(events, armature.asString(), data);
        // Stored after the masks are complete, because the map receives a copy and later changes
        // to data would not reach it.
        mAnimations[name.asString()] = data;
    }
}

void SkeletonActor::_readProps(const XMLDocument::Iterator& props)
{
    int elementIndex = 0;
    // The index counts refused elements too, so a default name follows the position in the
    // section: an unnamed second prop is prop1 even if the first was refused.
    for (XMLDocument::NamedIterator element = props.getChildNamedIterator("Prop"); element.isValid(); ++element)
        _readProp(element, elementIndex++);
}

// Settles everything that can refuse the prop before creating a sprite, so the early returns leave
// nothing to free. After that it places the sprite and registers it under its name.
void SkeletonActor::_readProp(const XMLDocument::Iterator& element, int elementIndex)
{
    Property value;
    if (!element.getAttribute("sprite", value))
        return;
    // Copied out because value is reused for the attributes that follow.
    const std::string spritePath = value.asString();
    const std::string name =
        element.getAttribute("name", value) ? value.asString() : "prop" + StringHelper::intToStr(elementIndex);

    uint32_t flags = 0;
    if (element.getAttribute("type", value)) {
        // Words can be combined, so skeleton|scene sets both flags; unknown words are ignored.
        for (const std::string& word : StringHelper::split(value.asString(), '|')) {
            if (word == "skeleton")
                flags |= Prop::FLAG_SKELETON;
            else if (word == "scene")
                flags |= Prop::FLAG_SCENE;
        }
    }
    // Stays 0 when no scenes are given, and such a prop matches no mask in _applyInit.
    uint32_t sceneBits = 0;
    if (element.getAttribute("scenes", value)) {
        for (const std::string& scene : StringHelper::split(value.asString(), '|'))
            sceneBits |= _sceneBit(scene);
    }

    Node* parent = nullptr;
    if (flags & Prop::FLAG_SKELETON) {
        const bool named = element.getAttribute("bone", value);
        // Without a bone attribute the prop hangs from the skeleton itself. A bone that is named
        // but not found leaves parent null and the prop is refused, as it is when there is no
        // skeleton.
        if (mSkeleton)
            parent = named ? static_cast<Node*>(mSkeleton->getBone(value.asString())) : mSkeleton;
        if (!parent) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: prop [%s] refused: no bone [%s] to hang from\n",
                           name.c_str(), named ? value.asString().c_str() : "");
            return;
        }
    }

    const int relativeLayer = element.getAttribute("relativeLayer", value) ? value.asInt() : 0;
    const Vector2 relativePos = element.getAttribute("relativePos", value) ? value.asVector2() : Vector2(0, 0);
    const float relativeAngle = element.getAttribute("relativeAngle", value) ? value.asFloat() : 0.0f;
    Vector2 scale(1.0f, 1.0f);
    if (element.getAttribute("relativeScale", value))
        scale = Vector2(value.asVector2().x, -value.asVector2().y);
    std::string startAnimation;
    if (element.getAttribute("startAnimation", value))
        startAnimation = value.asString();

    Sprite* sprite = new Sprite(name, Vector2(0.0f, 0.0f), relativeAngle, scale, 0);
    sprite->loadFromXML(spritePath, SharedPtr<Callback>());
    if (element.getAttribute("visible", value))
        sprite->mVisible = value.asInt() != 0;

    // A child or scene prop takes the relative position as it is. Any other prop is placed once
    // from the skeleton's world transform: origin (100, 50), scale (2, 2) and offset (10, -5) give
    // (120, 40). It is no child of the skeleton, so setPosition does not move it along.
    if (parent) {
        parent->addChild(sprite);
        sprite->setLocalPosition(relativePos);
    } else if (flags & Prop::FLAG_SCENE) {
        sprite->setLocalPosition(relativePos);
    } else if (mSkeleton) {
        const Vector2 origin = mSkeleton->getWorldPosition();
        const Vector2 worldScale = mSkeleton->getWorldScale();
        sprite->setLocalPosition(Vector2(origin.x + worldScale.x * relativePos.x,
                                         origin.y + worldScale.y * relativePos.y));
    } else {
        sprite->setLocalPosition(relativePos);
    }

    const auto existing = mProps.find(name);
    if (existing != mProps.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: a second prop [%s] replaces the first\n",
                       name.c_str());
        // The active set may hold the same pointer, so its entry goes before the prop is freed.
        // The stale pointer in mProps is overwritten by the assignment below.
        mActiveProps.erase(name);
        _deleteProp(existing->second);
    }
    mProps[name] = new Prop{sprite, flags, sceneBits, relativeLayer, startAnimation};
}

// An emitter needs a path; its base node is optional. If the node is not given or not found, the
// emitter stays without a parent but is still kept.
void SkeletonActor::_readEmitters(const XMLDocument::Iterator& emitters)
{
    for (XMLDocument::NamedIterator element = emitters.getChildNamedIterator("Emitter"); element.isValid();
         ++element) {
        Property value;
        if (!element.getAttribute("path", value))
            continue;
        ParticleEmitter* emitter = new ParticleEmitter(0);
        emitter->loadFromXML(value.asString(), SharedPtr<Callback>());
        if (mSkeleton && element.getAttribute("baseNode", value)) {
            if (Node* base = mSkeleton->getNode(value.asString()))
                base->addChild(emitter);
        }
        for (XMLDocument::NamedIterator zoneElement = element.getChildNamedIterator("EmitterZone");
             zoneElement.isValid(); ++zoneElement) {
            // A zone without a position is skipped, while the other attributes fall back to the
            // defaults of EmitterZone.
            if (!zoneElement.getAttribute("position", value))
                continue;
            ParticleEmitter::EmitterZone zone;
            zone.position = value.asVector2();
            if (zoneElement.getAttribute("radius", value))
                zone.radius = value.asFloat();
            if (zoneElement.getAttribute("rect", value))
                zone.rect = value.asVector2();
            if (zoneElement.getAttribute("ringparticles", value))
                zone.ringParticles = value.asInt();
            if (zoneElement.getAttribute("ringradius", value))
                zone.ringRadius = value.asFloat();
            emitter->mZones.push_back(zone);
        }
        // Listed whether or not it has a parent, since update, draw and _clearEmitters reach
        // emitters through this list.
        mEmitters.push_back(emitter);
    }
}

} // namespace Torvane
