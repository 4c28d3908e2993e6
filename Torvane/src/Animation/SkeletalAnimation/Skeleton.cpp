/*
 * Builds a tree of bones and sprites from XML, looks its parts up by name, and updates and draws
 * them as one drawable node. loadSkeletonWithCallback starts a file read and files the caller's
 * callback in the static mCallbackMap; _skeletonHasLoaded later finds it again, parses the file
 * through createFromXmlNode and hands over the result. The tree is complete before the animations
 * file is requested, because animation tracks are bound to nodes by name. The skeleton owns its
 * bones and sprites through its name maps, and its animations through mAnimationManager.
 */
#include "Animation/SkeletalAnimation/Skeleton.h"

#include "Graphics/Sprite.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Math/CurveManager.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "Utilities/PropertyList.h"

#include <libxml/tree.h>

#include <memory>

namespace Torvane {

namespace {

using XML::isElement;
using XML::readAttribute;

const char* const kWhere = "Torvane/src/Animation/SkeletalAnimation/Skeleton";
const char* const kChannel = "Torvane";
const float kDegreesToRadians = 0.017453292f;

// The file manager may report the platform-tagged variant it found, so the
// requested path travels with the request.
const char* const kPathKey = "path";
const char* const kFileNumKey = "file_num";

} // namespace

std::multimap<std::string, SharedPtr<Callback>> Skeleton::mCallbackMap;

Skeleton::Skeleton(const std::string& name, int id) : DrawableNode(name, id), mColor(0, 0, 0, 255), mScreenSpace(false)
{
}

// The bones and sprites go first: mAnimationManager is a member and is destroyed after this body,
// so the destructor of an animation track must not reach for its node.
Skeleton::~Skeleton()
{
    for (auto& entry : mBones)
        delete entry.second;
    for (auto& entry : mSprites)
        delete entry.second;
    if (!mCurveCollection.empty())
        CurveManager::getManager()->unloadCurveCollection(mCurveCollection);
}

// Replies still on their way find no entry any more; _skeletonHasLoaded then frees the buffer and
// builds nothing.
void Skeleton::resetPendingRequests()
{
    mCallbackMap.clear();
}

// Returns a skeleton the caller owns, or null without a root. The curve collection is requested
// first, since the tracks read later ask the same CurveManager for their curves.
Skeleton* Skeleton::createFromXmlNode(_xmlNode* root)
{
    if (!root)
        return nullptr;
    std::string name;
    readAttribute(root, "name", name);
    Skeleton* skeleton = new Skeleton(name, 1);

    std::string curveCollection;
    if (readAttribute(root, "curveCollection", curveCollection)) {
        skeleton->mCurveCollection = curveCollection;
        CurveManager::getManager()->loadCurveCollection(curveCollection, SharedPtr<Callback>());
    }
    _recursiveBuildSkeleton(root, skeleton, nullptr);

    std::string animations;
    if (readAttribute(root, "animations", animations))
        skeleton->loadAnimationsFromXml(animations);
    return skeleton;
}

// Recurses through _buildBone into the children of each bone, with that bone as parent. A null
// parent means the top level, where bones become root bones and sprites are refused.
void Skeleton::_recursiveBuildSkeleton(_xmlNode* element, Skeleton* skeleton, Bone* parent)
{
    for (xmlNode* child = element->children; child; child = child->next) {
        if (isElement(child, "Bone"))
            _buildBone(child, skeleton, parent);
        else if (isElement(child, "Sprite"))
            _buildSprite(child, skeleton, parent);
    }
}

void Skeleton::_buildBone(_xmlNode* element, Skeleton* skeleton, Bone* parent)
{
    std::string name;
    readAttribute(element, "name", name);
    Bone* bone = new Bone(name, Bone::BONE_NODE_ID);
    const bool linked = parent ? skeleton->addChildBone(parent, bone) : skeleton->addRootBone(bone);
    if (!linked) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: skeleton [%s]: bone [%s] skipped with its children\n",
                       skeleton->getName(), name.c_str());
        // The bone was neither registered nor linked, so it can simply be deleted; its children
        // were never built.
        delete bone;
        return;
    }
    // Children first: every setter marks the whole subtree dirty anyway.
    _recursiveBuildSkeleton(element, skeleton, bone);
    _setNodeProperties(element, bone);
}

void Skeleton::_buildSprite(_xmlNode* element, Skeleton* skeleton, Bone* parent)
{
    std::string name;
    readAttribute(element, "name", name);
    if (!parent) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: skeleton [%s]: sprite [%s] outside a bone skipped\n",
                       skeleton->getName(), name.c_str());
        return;
    }
    std::string path;
    readAttribute(element, "relativePath", path);
    std::string text;
    int32_t localLayer = 0;
    // Without the attribute the layer is 0, so a second such sprite in the skeleton is refused
    // because the layer is taken.
    if (readAttribute(element, "localLayer", text))
        NumberText::scanInts(text.c_str(), &localLayer, 1);

    Sprite* sprite = new Sprite(name, Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), 0);
    sprite->loadFromXML(path, SharedPtr<Callback>());
    if (!skeleton->addSpriteAsChildToBone(parent, sprite, localLayer)) {
        delete sprite;
        return;
    }
    _setNodeProperties(element, sprite);
}

// Attributes that are absent leave the node's current value alone.
void Skeleton::_setNodeProperties(_xmlNode* element, Node* node)
{
    std::string text;
    if (readAttribute(element, "localPos", text)) {
        float pair[2] = {0.0f, 0.0f};
        NumberText::scanFloats(text.c_str(), pair, 2);
        node->setLocalPosition(Vector2(pair[0], pair[1]));
    }
    if (readAttribute(element, "localScale", text)) {
        float pair[2] = {0.0f, 0.0f};
        NumberText::scanFloats(text.c_str(), pair, 2);
        node->setLocalScale(Vector2(pair[0], pair[1]));
    }
    float angle = 0.0f;
    // Degrees win if both angle attributes are present; 90 becomes about 1.5708 radians.
    if (readAttribute(element, "localAngleDeg", text)) {
        NumberText::scanFloats(text.c_str(), &angle, 1);
        node->setLocalAngle(angle * kDegreesToRadians);
    } else if (readAttribute(element, "localAngleRad", text)) {
        NumberText::scanFloats(text.c_str(), &angle, 1);
        node->setLocalAngle(angle);
    }
}

// Bone names are unique within a skeleton, because tracks find their bone by name. On a duplicate
// nothing is changed and the bone stays with the caller.
bool Skeleton::_registerBone(Bone* bone)
{
    const std::string name = bone->getName();
    if (mBones.count(name)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: skeleton [%s] already has a bone [%s]\n", getName(),
                       name.c_str());
        return false;
    }
    mBones[name] = bone;
    bone->setSkeleton(this);
    return true;
}

bool Skeleton::addRootBone(Bone* bone)
{
    TORVANE_ASSERT(kWhere, bone != nullptr);
    if (!_registerBone(bone))
        return false;
    addChild(bone);
    return true;
}

bool Skeleton::addChildBone(Bone* parent, Bone* bone)
{
    TORVANE_ASSERT(kWhere, parent != nullptr && bone != nullptr);
    if (!_registerBone(bone))
        return false;
    parent->addChild(bone);
    return true;
}

bool Skeleton::addSpriteAsChildToBone(Bone* bone, Sprite* sprite, int localLayer)
{
    TORVANE_ASSERT(kWhere, bone != nullptr && sprite != nullptr);
    const std::string name = sprite->getName();
    // Both checks come before any change, so a refused sprite is in neither map and still belongs
    // to the caller.
    if (mSprites.count(name)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: skeleton [%s] already has a sprite [%s]\n",
                       getName(), name.c_str());
        return false;
    }
    if (mSpritesByLayer.count(localLayer)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "ERROR: skeleton [%s]: sprite [%s] refused, local layer %d is taken by [%s]\n", getName(),
                       name.c_str(), localLayer, mSpritesByLayer[localLayer]->getName());
        return false;
    }
    mSprites[name] = sprite;
    mSpritesByLayer[localLayer] = sprite;
    bone->addChild(sprite);
    // The sprite gets the skeleton's own layer here; localLayer just orders it among the
    // skeleton's sprites.
    sprite->setLayer(mLayer);
    return true;
}

Bone* Skeleton::getBone(const std::string& name) const
{
    const auto found = mBones.find(name);
    return found == mBones.end() ? nullptr : found->second;
}

Sprite* Skeleton::getSprite(const std::string& name) const
{
    const auto found = mSprites.find(name);
    return found == mSprites.end() ? nullptr : found->second;
}

// A bone hides a sprite of the same name, as the two maps aren't checked against each other.
Node* Skeleton::getNode(const std::string& name) const
{
    if (Bone* bone = getBone(name))
        return bone;
    return getSprite(name);
}

void Skeleton::update(float dt)
{
    // The sprites advance before the animations run, so a change made by a track meets their next
    // update, not this one.
    for (auto& entry : mSprites)
        entry.second->update(dt);
    mAnimationManager.update(dt);
}

void Skeleton::draw(SpriteBatch* batch)
{
    // Walks the layer map, not the name map, so that localLayer decides what is drawn over what.
    for (auto& entry : mSpritesByLayer)
        entry.second->draw(batch);
}

void Skeleton::setLayer(int layer)
{
    DrawableNode::setLayer(layer);
    for (auto& entry : mSprites)
        entry.second->setLayer(layer);
}

// Reaches the sprites added so far.
void Skeleton::setColor(const Color& color)
{
    mColor = color;
    for (auto& entry : mSprites)
        entry.second->mColor = color;
}

void Skeleton::setScreenSpace(bool on)
{
    // A scale of (2, 3) becomes (2, -3); a second call with on finds y negative and doesn't flip
    // it back.
    if (on && mLocalScale.y > 0.0f)
        setLocalScale(Vector2(mLocalScale.x, -mLocalScale.y));
    mScreenSpace = on;
    mAnimationManager.setScreenSpace(on);
    for (auto& entry : mSprites)
        entry.second->mFlip = on;
}

void Skeleton::printBoneNames()
{
    PCSNode::printTree(this);
}

void Skeleton::loadSkeletonWithCallback(const std::string& path, SharedPtr<Callback> callback,
                                        const Vector2& position, float angle, const Vector2& scale,
                                        const std::string& name)
{
    // Requests for one path that are pending together are told apart by a
    // number after the path.
    const size_t pending = mCallbackMap.count(path);
    // With one request for a.xml pending, the next gets the key a.xml1 and carries file_num 1,
    // from which _skeletonHasLoaded rebuilds the key.
    const std::string key = pending > 0 ? path + std::to_string(pending) : path;

    PropertyList request;
    if (pending > 0)
        request.setValueForKey(kFileNumKey, Property(static_cast<int>(pending)));
    // Name and placement travel with the request, since the skeleton they apply to doesn't exist
    // yet.
    request.setValueForKey("pos", Property(position));
    request.setValueForKey("angle", Property(angle));
    request.setValueForKey("name", Property(name));
    request.setValueForKey("scale", Property(scale));
    request.setValueForKey(kPathKey, Property(path));

    // Filed before the read starts, so the entry is there even if the reply comes before readFile
    // returns.
    mCallbackMap.emplace(key, callback);
    FileManager::getInstancePtr()->readFile(path, SharedPtr<Callback>(new Callback(&Skeleton::_skeletonHasLoaded)),
                                            request, FileManager::PP_PLATFORM_TAGS_FIRST);
}

void Skeleton::_skeletonHasLoaded(void* data)
{
    const FileManager::ReadFileCallbackParameters& params =
        *static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Takes the buffer over, so it is freed on each way out of the function.
    const std::unique_ptr<char[]> buffer(params.buffer);
    if (!params.userData)
        return;
    const PropertyList& request = *params.userData;
    const Property* requested = request.getValueForKey(kPathKey);
    const std::string path = requested ? requested->asString() : params.path;
    std::string key = path;
    if (const Property* fileNum = request.getValueForKey(kFileNumKey))
        key += std::to_string(fileNum->asInt());

    const auto found = mCallbackMap.find(key);
    if (found == mCallbackMap.end())
        return;
    // Out of the map before anyone is called: the receiver may load again.
    const SharedPtr<Callback> callback = found->second;
    mCallbackMap.erase(found);

    // Stays null if reading or parsing fails; the callback is still invoked and must be ready for
    // a null skeleton.
    Skeleton* skeleton = nullptr;
    if (!buffer) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: skeleton file [%s] could not be read\n",
                       path.c_str());
    } else {
        xmlDoc* doc = nullptr;
        xmlNode* root = XML::loadDocMemory(buffer.get(), params.length, "Skeleton", doc, params.path);
        if (root) {
            skeleton = createFromXmlNode(root);
            // The requested name replaces the one createFromXmlNode read from the file.
            skeleton->setName(request["name"].asString());
            skeleton->setLocalPosition(request["pos"].asVector2());
            skeleton->setLocalAngle(request["angle"].asFloat());
            skeleton->setLocalScale(request["scale"].asVector2());
        } else {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: [%s] is no skeleton file\n", path.c_str());
        }
        // Tested apart from root, so a document is freed even when its root was refused.
        if (doc)
            xmlFreeDoc(doc);
    }

    // With nobody to receive it the skeleton would leak. Otherwise the receiver takes it over, as
    // no pointer to it is kept here.
    if (!callback) {
        delete skeleton;
        return;
    }
    SkeletonLoadedParameters result{skeleton};
    callback->invoke(&result);
}

// The animations are added in _animationsHaveLoaded; until that has run, mAnimationManager doesn't
// know their names.
void Skeleton::loadAnimationsFromXml(const std::string& path)
{
    SharedPtr<Callback> callback(new MemberCallback<Skeleton>(this, &Skeleton::_animationsHaveLoaded));
    FileManager::getInstancePtr()->readFile(path, callback, PropertyList(), FileManager::PP_PLATFORM_TAGS_FIRST);
}

void Skeleton::_animationsHaveLoaded(void* data)
{
    const FileManager::ReadFileCallbackParameters& params =
        *static_cast<FileManager::ReadFileCallbackParameters*>(data);
    const std::unique_ptr<char[]> buffer(params.buffer);
    // A missing file costs the animations, not the skeleton.
    if (!buffer) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR: animations file [%s] of skeleton [%s] not found\n",
                       params.path.c_str(), getName());
        return;
    }
    xmlDoc* doc = nullptr;
    xmlNode* root = XML::loadDocMemory(buffer.get(), params.length, "Animations", doc, params.path);
    if (root) {
        // If two animations share a name, the later one replaces and deletes the earlier, by way
        // of AnimationManager::_store.
        for (xmlNode* child = root->children; child; child = child->next) {
            if (isElement(child, "Animation"))
                mAnimationManager.addAnimation(Animation::createAnimationFromXmlNode(child, this));
        }
    }
    if (doc)
        xmlFreeDoc(doc);
}

} // namespace Torvane
