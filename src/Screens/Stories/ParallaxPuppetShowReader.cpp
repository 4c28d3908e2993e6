// Reading a cut-scene script into the player's records.
#include "Screens/Stories/ParallaxPuppetShow.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/NumericAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cstdio>

namespace Rururuvo {

namespace {

const float kDegreesToRadians = 0.017453292f;

// Attribute readers: false when the attribute is absent. Unreadable text
// reads as 0, as scanf leaves a zeroed value untouched.
bool readFloat(xmlNode* node, const char* name, float& value)
{
    std::string text;
    if (!Torvane::XML::readAttribute(node, name, text))
        return false;
    value = 0.0f;
    std::sscanf(text.c_str(), "%f", &value);
    return true;
}

bool readInt(xmlNode* node, const char* name, int& value)
{
    std::string text;
    if (!Torvane::XML::readAttribute(node, name, text))
        return false;
    value = 0;
    std::sscanf(text.c_str(), "%d", &value);
    return true;
}

bool readVector(xmlNode* node, const char* name, Torvane::Vector2& value)
{
    std::string text;
    if (!Torvane::XML::readAttribute(node, name, text))
        return false;
    float x = 0.0f;
    float y = 0.0f;
    std::sscanf(text.c_str(), "%f %f", &x, &y);
    value = Torvane::Vector2(x, y);
    return true;
}

bool has(xmlNode* node, const char* name)
{
    std::string ignored;
    return Torvane::XML::readAttribute(node, name, ignored);
}

// Entries lacking a required attribute are skipped: the format has no
// defaults for them, and a half-read entry would act on zeros.
bool required(xmlNode* node, const char* attribute, const char* what, const std::string& path)
{
    if (has(node, attribute))
        return true;
    Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR, "%s: %s without \"%s\" skipped\n",
                            path.c_str(), what, attribute);
    return false;
}

std::string text(xmlNode* node, const char* name)
{
    std::string value;
    Torvane::XML::readAttribute(node, name, value);
    return value;
}

} // namespace

ParallaxPuppetShow::ElementType ParallaxPuppetShow::_stringToElementType(const std::string& word)
{
    return Torvane::StringHelper::toLower(word) == "skeleton" ? ET_SKELETON : ET_SPRITE;
}

int ParallaxPuppetShow::_stringToTransitionType(const std::string& word)
{
    const std::string lower = Torvane::StringHelper::toLower(word);
    if (lower == "fade")
        return 1;
    if (lower == "wipe")
        return 0;
    if (lower == "block")
        return 2;
    return 1;
}

void ParallaxPuppetShow::_loadFromXml(const std::string& path)
{
    mPath = path;
    Torvane::FileManager::getInstancePtr()->readFile(
        path,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<ParallaxPuppetShow>(this, &ParallaxPuppetShow::_gotXmlFile)),
        Torvane::PropertyList(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
}

void ParallaxPuppetShow::_gotXmlFile(void* params)
{
    auto* read = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(params);
    xmlDoc* doc = nullptr;
    xmlNode* root = nullptr;
    if (read->buffer)
        root = Torvane::XML::loadDocMemory(read->buffer, read->length, "PuppetShow", doc, mPath);
    mPendingLoads = 1;
    delete[] read->buffer;
    read->buffer = nullptr;
    if (!root) {
        Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                "Error loading ParallaxPuppetShow config file! (%s)\n", mPath.c_str());
        if (doc)
            xmlFreeDoc(doc);
        return;
    }
    for (xmlNode* section = root->children; section; section = section->next) {
        if (section->type != XML_ELEMENT_NODE)
            continue;
        for (xmlNode* child = section->children; child; child = child->next) {
            if (Torvane::XML::isElement(section, "Scene"))
                _readScene(child);
            else if (Torvane::XML::isElement(section, "Elements") && Torvane::XML::isElement(child, "Element"))
                _readElement(child);
            else if (Torvane::XML::isElement(section, "CameraMoves") && Torvane::XML::isElement(child, "CameraMove"))
                _readCameraMove(child);
            else if (Torvane::XML::isElement(section, "Transitions") && Torvane::XML::isElement(child, "Transition"))
                _readTransition(child);
            else if (Torvane::XML::isElement(section, "Choreography") &&
                     Torvane::XML::isElement(child, "ElementAnimation"))
                _readElementAnimation(child);
            else if (Torvane::XML::isElement(section, "AnimationCues") && Torvane::XML::isElement(child, "Cue"))
                _readCue(child, false);
            else if (Torvane::XML::isElement(section, "ColorCues") && Torvane::XML::isElement(child, "Cue"))
                _readCue(child, true);
        }
    }
    xmlFreeDoc(doc);
    if (--mPendingLoads == 0)
        _doneLoading();
}

void ParallaxPuppetShow::_readScene(xmlNode* child)
{
    if (Torvane::XML::isElement(child, "Camera")) {
        _readCamera(child);
    } else if (Torvane::XML::isElement(child, "CameraCurves")) {
        _readCameraCurves(child);
    } else if (Torvane::XML::isElement(child, "Duration")) {
        if (!required(child, "value", "Duration", mPath))
            return;
        readFloat(child, "value", mDuration);
    }
}

void ParallaxPuppetShow::_readCamera(xmlNode* camera)
{
    if (!required(camera, "pos", "Camera", mPath))
        return;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    Torvane::Vector2 pos;
    readVector(camera, "pos", pos);
    mCamera.setPosition(pos);
    Torvane::Vector2 size;
    float length = 0.0f;
    if (readVector(camera, "size", size))
        mCamera.setSize(size);
    else if (readFloat(camera, "height", length))
        mCamera.setSize(Torvane::Vector2(length * screen.x / screen.y, length));
    else if (readFloat(camera, "width", length))
        mCamera.setSize(Torvane::Vector2(length, length * screen.y / screen.x));
    mCameraCurveHeight = mCamera.getSize().y;
}

void ParallaxPuppetShow::_readCameraCurves(xmlNode* curves)
{
    if (!required(curves, "pos_x", "CameraCurves", mPath))
        return;
    if (!required(curves, "pos_y", "CameraCurves", mPath))
        return;
    if (!required(curves, "height", "CameraCurves", mPath))
        return;
    delete mCameraAnimations;
    mCameraAnimations = new Torvane::AnimationManager();
    Torvane::Animation* camera = mCameraAnimations->createAnimation("CAMERA");
    const char* const attributes[] = {"pos_x", "pos_y", "height"};
    float* const targets[] = {&mCameraCurvePos.x, &mCameraCurvePos.y, &mCameraCurveHeight};
    for (int k = 0; k < 3; ++k) {
        auto* track = new Torvane::NumericAnimationTrack();
        track->setTarget(targets[k]);
        track->loadCurve(text(curves, attributes[k]));
        // A track without its curve has no length to give; the camera then
        // never gets one and the show stays loading, as for curves that never arrive.
        if (!track->getCurve()) {
            Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR, "%s: camera curve %s missing\n",
                                    mPath.c_str(), text(curves, attributes[k]).c_str());
            delete track;
            continue;
        }
        camera->addNumericTrack(track);
    }
}

void ParallaxPuppetShow::_readElement(xmlNode* node)
{
    if (!required(node, "type", "Element", mPath))
        return;
    if (!required(node, "name", "Element", mPath))
        return;
    if (!required(node, "pos", "Element", mPath))
        return;
    ShowElement element;
    element.type = _stringToElementType(text(node, "type"));
    const std::string name = text(node, "name");
    Torvane::Vector2 pos;
    readVector(node, "pos", pos);
    float angle = 0.0f;
    readFloat(node, "angle", angle);
    angle *= kDegreesToRadians;
    Torvane::Vector2 scale(1.0f, 1.0f);
    readVector(node, "scale", scale);
    readFloat(node, "depth", element.depth);
    readInt(node, "layer_bias", element.layerBias);

    if (element.type == ET_SKELETON) {
        if (!required(node, "skeletonFile", "skeleton Element", mPath))
            return;
        mElements.emplace(name, element);
        ++mPendingLoads;
        Torvane::Skeleton::loadSkeletonWithCallback(
            text(node, "skeletonFile"),
            Torvane::SharedPtr<Torvane::Callback>(
                new Torvane::MemberCallback<ParallaxPuppetShow>(this, &ParallaxPuppetShow::_skeletonLoaded)),
            pos, angle, scale, name);
        return;
    }
    std::string path;
    if (Torvane::XML::readAttribute(node, "spriteFile", path)) {
        auto* sprite = new Torvane::Sprite(name, pos, angle, Torvane::Vector2(scale.x, -scale.y), 0);
        sprite->loadFromXML(path, Torvane::SharedPtr<Torvane::Callback>());
        element.node = sprite;
    } else if (Torvane::XML::readAttribute(node, "spriteImage", path)) {
        Torvane::SharedPtr<Torvane::Texture> texture = Torvane::TextureManager::getManager()->getTexture(
            path, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
        Torvane::Vector2 size;
        if (!readVector(node, "size", size) && texture)
            size = Torvane::Vector2(static_cast<float>(texture->width_), -static_cast<float>(texture->height_));
        auto* sprite = new Torvane::Sprite(name, texture, pos, size, angle, "IDLE", 0);
        sprite->setLocalScale(scale);
        element.node = sprite;
    }
    mElements.emplace(name, element);
}

void ParallaxPuppetShow::_skeletonLoaded(void* params)
{
    Torvane::Skeleton* skeleton = static_cast<Torvane::Skeleton::SkeletonLoadedParameters*>(params)->skeleton;
    if (skeleton) {
        Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_DEBUG, "got skeleton: %s\n",
                                skeleton->getName());
        ShowElement* element = _findElement(skeleton->getName());
        if (element && !element->node)
            element->node = skeleton;
        else
            delete skeleton; // no element is waiting for it
    } else {
        Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR, "%s: a skeleton did not load\n",
                                mPath.c_str());
    }
    if (--mPendingLoads == 0)
        _doneLoading();
}

void ParallaxPuppetShow::_readCameraMove(xmlNode* node)
{
    if (!required(node, "time", "CameraMove", mPath))
        return;
    if (!required(node, "startPos", "CameraMove", mPath))
        return;
    if (!required(node, "duration", "CameraMove", mPath))
        return;
    float time = 0.0f;
    readFloat(node, "time", time);
    CameraMove move;
    readVector(node, "startPos", move.startPos);
    move.endPos = move.startPos;
    readVector(node, "endPos", move.endPos);
    readFloat(node, "startWidth", move.startWidth);
    readFloat(node, "endWidth", move.endWidth);
    readFloat(node, "duration", move.duration);
    mCameraMoves.emplace(time, move);
}

void ParallaxPuppetShow::_readTransition(xmlNode* node)
{
    if (!required(node, "time", "Transition", mPath))
        return;
    if (!required(node, "type", "Transition", mPath))
        return;
    if (!required(node, "duration", "Transition", mPath))
        return;
    float time = 0.0f;
    readFloat(node, "time", time);
    TransitionData transition;
    transition.type = _stringToTransitionType(text(node, "type"));
    readFloat(node, "duration", transition.duration);
    Torvane::XML::parsePropertyList(node, transition.properties);
    mTransitions.emplace(time, transition);
}

void ParallaxPuppetShow::_readCue(xmlNode* node, bool colour)
{
    if (!required(node, "time", "Cue", mPath))
        return;
    if (!required(node, "element", "Cue", mPath))
        return;
    float time = 0.0f;
    readFloat(node, "time", time);
    if (colour) {
        if (!required(node, "color", "Cue", mPath))
            return;
        const Torvane::Color color = Torvane::Color::parseColorFromString(text(node, "color"));
        mColorCues.emplace(time, ColorCue{text(node, "element"), color});
    } else {
        if (!required(node, "name", "Cue", mPath))
            return;
        mAnimationCues.emplace(time, AnimationCue{text(node, "element"), text(node, "name")});
    }
}

} // namespace Rururuvo
