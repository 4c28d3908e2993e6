// Reading a script's element animations: movement paths, flip-book and
// skeleton animation events.
#include "Screens/Stories/ParallaxPuppetShow.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/NodeAnimationTrack.h"
#include "Animation/SkeletalAnimation/AnimationCueAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Graphics/Sprite.h"
#include "IO/XML/XML.h"
#include "Math/CurveKey.h"
#include "Math/LinearCurve.h"
#include "Screens/Stories/ShowAttributes.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

// Sets only time and value; the tangents are worked out by computeTangents() once a path has all
// its keys.
Torvane::CurveKey key(float time, float value)
{
    Torvane::CurveKey k;
    k.position = time;
    k.value = value;
    return k;
}

} // namespace

// Collects the node's children into tracks and attaches these to the named animation at the end.
// The element must already be in mElements, so a script's elements have to be read before their
// animations; an unknown name is skipped without a message. A bad child is dropped on its own and
// the remaining ones are still read.
void ParallaxPuppetShow::_readElementAnimation(xmlNode* node)
{
    const ShowAttributes attributes(node, "ElementAnimation", mPath);
    if (!attributes.require("name") || !attributes.require("element"))
        return;
    const std::string name = attributes.text("name");
    const std::string elementName = attributes.text("element");
    ShowElement* element = _findElement(elementName);
    if (!element)
        return;
    if (!element->node) {
        Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                "%s: ElementAnimation %s of %s, which has nothing to draw, skipped\n", mPath.c_str(),
                                name.c_str(), elementName.c_str());
        return;
    }
    if (!element->animations)
        element->animations = new Torvane::AnimationManager();
    // When no new animation is given, the one already held under this name is used, so a second
    // block with the same name adds its tracks to the first.
    Torvane::Animation* animation = element->animations->createAnimation(name);
    if (!animation)
        animation = element->animations->getAnimation(name);
    if (!animation)
        return;

    // The element's type decides which of the two tracks exists; the other stays null. They are
    // created after the last early return, because only the end of the method hands them over to
    // the animation.
    const bool skeleton = element->type == ET_SKELETON;
    Torvane::SpriteAnimationTrack* spriteTrack =
        skeleton ? nullptr : new Torvane::SpriteAnimationTrack(static_cast<Torvane::Sprite*>(element->node));
    Torvane::AnimationCueAnimationTrack* cueTrack =
        skeleton ? new Torvane::AnimationCueAnimationTrack(
                       &static_cast<Torvane::Skeleton*>(element->node)->getAnimationManager())
                 : nullptr;
    // One pair of curves serves all Movement children, so together they form a single path.
    Torvane::SharedPtr<Torvane::Curve> pathX(new Torvane::LinearCurve());
    Torvane::SharedPtr<Torvane::Curve> pathY(new Torvane::LinearCurve());
    bool moved = false;
    float lastKey = 0.0f;

    for (xmlNode* child = node->children; child; child = child->next) {
        float time = 0.0f;
        if (Torvane::XML::isElement(child, "SpriteAnimation")) {
            // This test has to come before any use of spriteTrack, which is null for a skeleton.
            // The SkeletonAnimation branch guards cueTrack in the same way.
            if (skeleton) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "ERROR!  SpriteAnimation event added to an element that is not a sprite! "
                                        "(%s)\n",
                                        elementName.c_str());
                continue;
            }
            const ShowAttributes step(child, "SpriteAnimation", mPath);
            if (!step.require("time") || !step.require("anim") || !step.require("loop") ||
                step.number("time", time) != ShowAttributes::READ)
                continue;
            spriteTrack->addSpriteAnimationEvent(time, step.text("anim"), Torvane::XML::parseBool(child, "loop"),
                                                 0.0f, false);
        } else if (Torvane::XML::isElement(child, "SkeletonAnimation")) {
            if (!skeleton) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "ERROR!  SkeletonAnimation event added to an element that is not a "
                                        "skeleton! (%s)\n",
                                        elementName.c_str());
                continue;
            }
            const ShowAttributes step(child, "SkeletonAnimation", mPath);
            int playback = -1;
            if (!step.require("time") || !step.require("anim") || !step.require("mode") ||
                step.number("time", time) != ShowAttributes::READ ||
                step.integer("mode", playback) != ShowAttributes::READ)
                continue;
            // The number comes straight from the script, so its range is checked before it is cast
            // to the enum.
            if (playback < static_cast<int>(Torvane::APM_ONCE) || playback > static_cast<int>(Torvane::APM_PINGPONG)) {
                step.refuse("mode", "is no playback mode");
                continue;
            }
            // -1 plays endlessly.
            int loops = -1;
            // Only a value that was actually read is tested: -2 drops the event, while -1 and 0
            // pass.
            if (step.integer("loops", loops) == ShowAttributes::READ && loops < -1) {
                step.refuse("loops", "is below -1");
                continue;
            }
            cueTrack->addAnimationEvent(time, step.text("anim"), static_cast<Torvane::AnimationPlaybackMode>(playback),
                                        loops);
        } else if (Torvane::XML::isElement(child, "Movement")) {
            const ShowAttributes step(child, "Movement", mPath);
            float duration = 0.0f;
            Torvane::Vector2 a;
            Torvane::Vector2 b;
            if (!step.require("time") || !step.require("startPos") || !step.require("endPos") ||
                !step.require("duration") || step.number("time", time) != ShowAttributes::READ ||
                step.number("duration", duration) != ShowAttributes::READ ||
                step.vector("startPos", a) != ShowAttributes::READ || step.vector("endPos", b) != ShowAttributes::READ)
                continue;
            // A Movement at time 2 with duration 3 puts keys at 2 and 5. The next one must start
            // after 5: one at 5 or earlier is dropped, so Movements have to be listed in time
            // order. If it starts at 6, the linear curve glides from the first endPos to the new
            // startPos between 5 and 6.
            const float from = time;
            const float to = from + duration;
            // The path's curves need strictly increasing keys.
            if (!(to > from) || (moved && !(from > lastKey))) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "%s: Movement of %s at %g overlaps or has no length; dropped\n",
                                        mPath.c_str(), elementName.c_str(), static_cast<double>(from));
                continue;
            }
            // X and Y get keys at the same two times, which keeps both curves in step.
            pathX->addCurveKey(key(from, a.x));
            pathX->addCurveKey(key(to, b.x));
            pathY->addCurveKey(key(from, a.y));
            pathY->addCurveKey(key(to, b.y));
            lastKey = to;
            moved = true;
        }
    }

    // With no accepted Movement there is no position track, so this animation leaves the node
    // where it stands. Tangents wait until here because they depend on neighbouring keys.
    if (moved) {
        pathX->computeTangents();
        pathY->computeTangents();
        auto* nodeTrack = new Torvane::NodeAnimationTrack(element->node);
        nodeTrack->setCurve(Torvane::NTLP_POSITION, pathX, pathY);
        animation->addNodeTrack(nodeTrack);
    }
    // The track is attached even if no event was accepted, which leaves no path on which it stays
    // without an owner.
    if (spriteTrack)
        animation->addSpriteTrack(spriteTrack);
    if (cueTrack)
        animation->addAnimationCueTrack(cueTrack);
}

} // namespace Rururuvo
