/*
 * Builds an Animation with its node and sprite tracks from a parsed XML element, for a skeleton
 * whose bones and sprites already exist. createAnimationFromXmlNode reads the animation's own
 * attributes, then hands each track element to readNodeTrack or readSpriteTrack, which look their
 * target up in the skeleton by name. A target that can't be found is logged and costs that one
 * track, while the rest of the animation still loads. Curves are requested by path through the
 * track's loadCurve, so their data need not be there when the function returns.
 */
#include "Animation/Animation.h"

#include "Animation/NodeAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SpriteAnimationTrack.h"
#include "IO/XML/XML.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"

#include <libxml/tree.h>

namespace Torvane {

namespace {

using XML::isElement;
using XML::readAttribute;

const char* const kChannel = "Torvane";

// Absent or unreadable numbers count as 0.
float readFloat(xmlNode* node, const char* name)
{
    std::string text;
    float value = 0.0f;
    if (readAttribute(node, name, text))
        NumberText::scanFloats(text.c_str(), &value, 1);
    return value;
}

// Returns a new track that the caller must hand on or delete, or null if the skeleton knows no
// bone or sprite of that name. A curve attribute that is missing leaves its channel out of the
// track, so that part of the node isn't touched.
NodeAnimationTrack* readNodeTrack(xmlNode* element, Skeleton* skeleton, const std::string& animation)
{
    std::string nodeName;
    readAttribute(element, "node", nodeName);
    Node* node = skeleton->getNode(nodeName);
    if (!node) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "ERROR: animation [%s]: skeleton [%s] has no node [%s]; its track is skipped\n",
                       animation.c_str(), skeleton->getName(), nodeName.c_str());
        skeleton->printBoneNames();
        return nullptr;
    }
    NodeAnimationTrack* track = new NodeAnimationTrack(node);
    std::string x;
    std::string y;
    if (readAttribute(element, "angleRelCurvePath", x))
        track->loadCurve(NTLA_ANGLE, x);
    const struct {
        NodeTrackLocalPos which;
        const char* xName;
        const char* yName;
    } pairs[] = {
        {NTLP_POSITION, "posXRelCurvePath", "posYRelCurvePath"},
        {NTLP_SCALE, "scaleXRelCurvePath", "scaleYRelCurvePath"},
    };
    // NodeAnimationTrack evaluates the x and y curves of a pair together, so both names are read
    // first and a lone one is reported instead of loaded.
    for (const auto& pair : pairs) {
        const bool hasX = readAttribute(element, pair.xName, x);
        const bool hasY = readAttribute(element, pair.yName, y);
        if (hasX && hasY)
            track->loadCurve(pair.which, x, y);
        else if (hasX || hasY)
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "ERROR: animation [%s], node [%s]: %s and %s come together; ignored\n", animation.c_str(),
                           nodeName.c_str(), pair.xName, pair.yName);
    }
    return track;
}

SpriteAnimationTrack* readSpriteTrack(xmlNode* element, Skeleton* skeleton, const std::string& animation)
{
    std::string spriteName;
    readAttribute(element, "sprite", spriteName);
    Sprite* sprite = skeleton->getSprite(spriteName);
    if (!sprite) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "ERROR: animation [%s]: skeleton [%s] has no sprite [%s]; its track is skipped\n",
                       animation.c_str(), skeleton->getName(), spriteName.c_str());
        return nullptr;
    }
    SpriteAnimationTrack* track = new SpriteAnimationTrack(sprite);
    // Events reach the track in document order; other child nodes, such as the text between
    // elements, are passed over.
    for (xmlNode* child = element->children; child; child = child->next) {
        if (!isElement(child, "SpriteAnimationEvent"))
            continue;
        std::string flipBook;
        readAttribute(child, "animationName", flipBook);
        track->addSpriteAnimationEvent(readFloat(child, "time"), flipBook, XML::parseBool(child, "loops"),
                                       readFloat(child, "playOffset"), XML::parseBool(child, "singleFrame"));
    }
    return track;
}

} // namespace

Animation* Animation::createAnimationFromXmlNode(_xmlNode* node, Skeleton* skeleton)
{
    TORVANE_ASSERT("Torvane/src/Animation/Animation", node != nullptr && skeleton != nullptr);
    std::string name;
    readAttribute(node, "name", name);
    // No manager yet: AnimationManager::addAnimation sets it when it takes the animation over.
    Animation* animation = new Animation(name, nullptr);
    animation->setFps(readFloat(node, "fps"));
    animation->setSnapToFrames(XML::parseBool(node, "forceFPS"));

    // Element names other than these two are ignored without a message.
    for (xmlNode* child = node->children; child; child = child->next) {
        if (isElement(child, "NodeAnimationTrack")) {
            if (NodeAnimationTrack* track = readNodeTrack(child, skeleton, name))
                animation->addNodeTrack(track);
        } else if (isElement(child, "SpriteAnimationTrack")) {
            if (SpriteAnimationTrack* track = readSpriteTrack(child, skeleton, name))
                animation->addSpriteTrack(track);
        }
    }
    return animation;
}

} // namespace Torvane
