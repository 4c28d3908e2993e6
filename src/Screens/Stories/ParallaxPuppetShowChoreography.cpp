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
#include "Utilities/Logger.h"

#include <cstdio>

namespace Rururuvo {

namespace {

// Missing attributes read as absent; the caller decides whether that skips.
bool attribute(xmlNode* node, const char* name, std::string& value)
{
    return Torvane::XML::readAttribute(node, name, value);
}

float number(const std::string& text)
{
    float value = 0.0f;
    std::sscanf(text.c_str(), "%f", &value);
    return value;
}

Torvane::Vector2 vector(const std::string& text)
{
    float x = 0.0f;
    float y = 0.0f;
    std::sscanf(text.c_str(), "%f %f", &x, &y);
    return Torvane::Vector2(x, y);
}

Torvane::CurveKey key(float time, float value)
{
    Torvane::CurveKey k;
    k.position = time;
    k.value = value;
    return k;
}

} // namespace

void ParallaxPuppetShow::_readElementAnimation(xmlNode* node)
{
    std::string name;
    std::string elementName;
    if (!attribute(node, "name", name) || !attribute(node, "element", elementName)) {
        Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                "%s: ElementAnimation without \"name\" or \"element\" skipped\n", mPath.c_str());
        return;
    }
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
    Torvane::Animation* animation = element->animations->createAnimation(name);
    if (!animation)
        animation = element->animations->getAnimation(name);
    if (!animation)
        return;

    const bool skeleton = element->type == ET_SKELETON;
    Torvane::SpriteAnimationTrack* spriteTrack =
        skeleton ? nullptr : new Torvane::SpriteAnimationTrack(static_cast<Torvane::Sprite*>(element->node));
    Torvane::AnimationCueAnimationTrack* cueTrack =
        skeleton ? new Torvane::AnimationCueAnimationTrack(
                       &static_cast<Torvane::Skeleton*>(element->node)->getAnimationManager())
                 : nullptr;
    Torvane::SharedPtr<Torvane::Curve> pathX(new Torvane::LinearCurve());
    Torvane::SharedPtr<Torvane::Curve> pathY(new Torvane::LinearCurve());
    bool moved = false;
    float lastKey = 0.0f;

    for (xmlNode* child = node->children; child; child = child->next) {
        std::string time;
        std::string anim;
        if (Torvane::XML::isElement(child, "SpriteAnimation")) {
            if (skeleton) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "ERROR!  SpriteAnimation event added to an element that is not a sprite! "
                                        "(%s)\n",
                                        elementName.c_str());
                continue;
            }
            std::string loop;
            if (!attribute(child, "time", time) || !attribute(child, "anim", anim) || !attribute(child, "loop", loop)) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "%s: SpriteAnimation of %s lacks an attribute; skipped\n", mPath.c_str(),
                                        elementName.c_str());
                continue;
            }
            spriteTrack->addSpriteAnimationEvent(number(time), anim, Torvane::XML::parseBool(child, "loop"), 0.0f,
                                                 false);
        } else if (Torvane::XML::isElement(child, "SkeletonAnimation")) {
            if (!skeleton) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "ERROR!  SkeletonAnimation event added to an element that is not a "
                                        "skeleton! (%s)\n",
                                        elementName.c_str());
                continue;
            }
            std::string mode;
            if (!attribute(child, "time", time) || !attribute(child, "anim", anim) ||
                !attribute(child, "mode", mode)) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "%s: SkeletonAnimation of %s lacks an attribute; skipped\n", mPath.c_str(),
                                        elementName.c_str());
                continue;
            }
            int playback = -1;
            std::sscanf(mode.c_str(), "%d", &playback);
            if (playback < static_cast<int>(Torvane::APM_ONCE) || playback > static_cast<int>(Torvane::APM_PINGPONG)) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "%s: SkeletonAnimation of %s has unknown mode \"%s\"; skipped\n",
                                        mPath.c_str(), elementName.c_str(), mode.c_str());
                continue;
            }
            int loops = -1;
            std::string loopText;
            if (attribute(child, "loops", loopText)) {
                loops = 0;
                std::sscanf(loopText.c_str(), "%d", &loops);
            }
            cueTrack->addAnimationEvent(number(time), anim, static_cast<Torvane::AnimationPlaybackMode>(playback),
                                        loops);
        } else if (Torvane::XML::isElement(child, "Movement")) {
            std::string start;
            std::string end;
            std::string duration;
            if (!attribute(child, "time", time) || !attribute(child, "startPos", start) ||
                !attribute(child, "endPos", end) || !attribute(child, "duration", duration)) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "%s: Movement of %s lacks an attribute; skipped\n", mPath.c_str(),
                                        elementName.c_str());
                continue;
            }
            const float from = number(time);
            const float to = from + number(duration);
            // The path's curves need strictly increasing keys.
            if (!(to > from) || (moved && !(from > lastKey))) {
                Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                        "%s: Movement of %s at %g overlaps or has no length; dropped\n",
                                        mPath.c_str(), elementName.c_str(), static_cast<double>(from));
                continue;
            }
            const Torvane::Vector2 a = vector(start);
            const Torvane::Vector2 b = vector(end);
            pathX->addCurveKey(key(from, a.x));
            pathX->addCurveKey(key(to, b.x));
            pathY->addCurveKey(key(from, a.y));
            pathY->addCurveKey(key(to, b.y));
            lastKey = to;
            moved = true;
        }
    }

    if (moved) {
        pathX->computeTangents();
        pathY->computeTangents();
        auto* nodeTrack = new Torvane::NodeAnimationTrack(element->node);
        nodeTrack->setCurve(Torvane::NTLP_POSITION, pathX, pathY);
        animation->addNodeTrack(nodeTrack);
    }
    if (spriteTrack)
        animation->addSpriteTrack(spriteTrack);
    if (cueTrack)
        animation->addAnimationCueTrack(cueTrack);
}

} // namespace Rururuvo
