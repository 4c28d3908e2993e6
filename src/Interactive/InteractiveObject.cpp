/*
 * Loads, moves and draws the objects of a level, as the base that kinds such as IcyHot extend.
 * init asks for the object's XML file; _initFileLoaded builds shapes and sprites from it and
 * applies the file's default properties, then the level's own. mPendingLoads counts the file and
 * each sprite, and whichever load ends last runs _finishLoad, which tells the caller. After that,
 * update steps motion, constraints and shapes in a fixed order, and the draw methods read the
 * result. getDefaultProperties is a separate static path that reads only a file's defaults,
 * without an object.
 */
#include "Interactive/InteractiveObject.h"
#include "Interactive/ContentNumbers.h"
#include "Interactive/ObjectPropertyReaders.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Graphics/SpriteBatch.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "World/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "Objects";
const char* const kRootName = "InteractiveObject";
const int kFuseSoundGroup = 60;
const int kExplodeSoundGroup = 61;
const int kMotorSoundGroup = 110;
// The motor sound's pitch therefore stays between 1 and 1.5.
const float kMaxMotorPitchRise = 0.5f;
const Torvane::Color kOutlineRed(255, 0, 0, 255);

// A sound that has not arrived is null and counts as not playing, so callers need no check of
// their own.
bool isPlaying(const Torvane::SharedPtr<Torvane::SoundEffectInstance>& sound)
{
    return sound && sound->getState() == Torvane::SoundEffectInstance::SS_PLAYING;
}

bool isPaused(const Torvane::SharedPtr<Torvane::SoundEffectInstance>& sound)
{
    return sound && sound->getState() == Torvane::SoundEffectInstance::SS_PAUSED;
}

typedef Torvane::MemberCallback<InteractiveObject> ObjectCallback;

// Object files are read whole before a level starts; a few times the
// largest shipped one is plenty.
const unsigned long kMaxObjectFileBytes = 1024ul * 1024ul;

// Missing numbers stay 0, so "3" is (3, 0); unusable ones give (0, 0).
Torvane::Vector2 parseVector(const std::string& text, const std::string& file, const char* what)
{
    float xy[2] = {0.0f, 0.0f};
    Torvane::NumberText::scanFloats(text.c_str(), xy, 2);
    return ContentNumbers::usable(Torvane::Vector2(xy[0], xy[1]), Torvane::Vector2(0.0f, 0.0f), file, what);
}

float parseFloat(const std::string& text, const std::string& file, const char* what)
{
    float value = 0.0f;
    Torvane::NumberText::scanFloats(text.c_str(), &value, 1);
    return ContentNumbers::usable(value, 0.0f, file, what);
}

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

using PropertyReaders::readFlag;
using PropertyReaders::readFloat;
using PropertyReaders::readInt;

// Shared by all objects and keyed by file path. An entry stays after it has been answered, and a
// second request for the same path replaces the first one's callback.
std::map<std::string, Torvane::SharedPtr<Torvane::Callback>> InteractiveObject::mPropertiesCallbacks;

InteractiveObject::InteractiveObject(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, bool active,
                                     bool interactive)
    : mWorld(nullptr), mObjectType(OT_PLAIN), mRemoveMe(false), mTransformDirty(false), mInteractive(interactive),
      mActive(active), mDraggable(false), mDragging(false), mDragMoved(false), mMaxDragVelocity(80.0f),
      mPulse(true), mMute(false), mFluidsCollide(true), mPopsBalloons(false), mClearMaterialGrid(false),
      mIgnoreInEditorObjectSelect(false), mPlatinumType(PT_BOTH), mAngularVelocity(0.0f), mGravityScale(0.0f),
      mGravity(0.0f, -1.0f), mVelDamping(0.99f), mOmegaDamping(0.99f), mLastAngle(0.0f), mMotorOn(false),
      mMotorPingPong(false), mPathIsClosed(false), mGearIndex(-1), mDegreesPerSecond(0.0f), mMotorBaseAngle(0.0f),
      mConstraintType(CT_NONE), mMotorSwitchCount(0), mMotorCommand(-1), mMotorWaiting(false), mMotorDirection(1),
      mMotorProgress(0.0f), mMotorRate(1.0f), mMotorEase(ME_LINEAR), mMotorFromAngle(0.0f), mMotorToAngle(0.0f),
      mMotorSpeedFactor(1.0f), mMaxRelativeAngle(0.0f), mSwitchBehavior(SB_ONOFF), mPinBaseAngle(0.0f),
      mPinAngle(0.0f), mPinMinAngle(-1.5707964f), mPinMaxAngle(1.5707964f), mCurrentTimer(0), mTimerTime(0.0f),
      mVacuumShapeIndex(-1), mVacuumOn(false), mVacuumMinAngle(-45.0f), mVacuumMaxAngle(45.0f), mVacuumMaxD(8.0f),
      mVacuumForce(20.0f), mVacuumMaxForce(50.0f), mVacuumBaseAngle(0.0f), mVacuumBlows(false),
      mVacuumFriction(0.005f), mVacuumRaycastOffset(0.0f), mVacuumNumRaycasts(10), mVacuumRaycastCountdown(0),
      mVacuumRayCount(0), mVacuumCenterCount(1), mVacuumToggleTime(0.0f), mVacuumScrollTime(0.0f),
      mVacuumScrollSpeedMin(0.8f), mVacuumScrollSpeedMax(2.0f), mVacuumTexScaleU(0.0325f), mVacuumTexScaleV(0.0325f), mPendingLoads(0)
{
    // These calls use this class's own setters, so a new object starts with its transform marked
    // as changed.
    setLocalPosition(pos);
    setLocalAngle(angle);
    setLocalScale(scale);
    // The starting pose is recorded as the last one, so the first update does not take the
    // placement for movement. The motor's base angle is the angle the object was placed at.
    mLastWorldPos = getWorldPosition();
    mLastAngle = getLocalAngle();
    mMotorBaseAngle = getLocalAngle();
    Torvane::SoundManager::getInstancePtr()->newSoundFromGroup(
        kMotorSoundGroup,
        Torvane::static_pointer_cast<Torvane::Callback>(
            Torvane::SharedPtr<ObjectCallback>(new ObjectCallback(this, &InteractiveObject::_gotSE))),
        Torvane::PropertyList());
}

// One handler serves the three sound groups and tells them apart by groupID. Fuse and explosion
// start the moment they arrive, since they are asked for when needed; the motor sound is only
// kept. A failed load leaves a null pointer, which the other methods tolerate.
void InteractiveObject::_gotSE(void* parameters)
{
    const auto* answer = static_cast<Torvane::SoundManager::SoundInstanceLoadedParameters*>(parameters);
    if (!answer)
        return;
    switch (answer->groupID) {
    case kFuseSoundGroup:
        mFuseSound = answer->sound;
        if (mFuseSound)
            mFuseSound->play(1.0f);
        break;
    case kExplodeSoundGroup:
        mExplodeSound = answer->sound;
        if (mExplodeSound)
            mExplodeSound->play(1.0f);
        break;
    case kMotorSoundGroup:
        mMotorSound = answer->sound;
        break;
    default:
        break;
    }
}

// The motor sound is paused for an object of any type, the rest only for a bomb. Sounds and
// animation are paused rather than stopped, so that resumeBombAnimations can carry on from the
// same point.
void InteractiveObject::stopSounds()
{
    if (!mMute && isPlaying(mMotorSound))
        mMotorSound->pause();
    if (mObjectType != OT_BOMB)
        return;
    if (!mSprites.empty() && mSprites[0].sprite->getCurrentAnimation())
        mSprites[0].sprite->getCurrentAnimation()->pause();
    if (isPlaying(mFuseSound))
        mFuseSound->pause();
    if (isPlaying(mExplodeSound))
        mExplodeSound->pause();
}

void InteractiveObject::resumeBombAnimations()
{
    if (mObjectType != OT_BOMB)
        return;
    // Plays on from where stopSounds held it.
    if (!mSprites.empty() && mSprites[0].sprite->getCurrentAnimation())
        mSprites[0].sprite->getCurrentAnimation()->play();
    // Only a paused sound is resumed: one that had already ended, or never started, stays silent.
    if (isPaused(mFuseSound))
        mFuseSound->resume();
    if (isPaused(mExplodeSound))
        mExplodeSound->resume();
}

// The object owns its sprites. addSprite puts each one into exactly one of the two lists, so each
// is deleted once.
InteractiveObject::~InteractiveObject()
{
    for (SpriteInfo& info : mSprites) {
        delete info.sprite;
    }
    for (SpriteInfo& info : mBackgroundSprites) {
        delete info.sprite;
    }
}

bool InteractiveObject::isAcceptableObjectFileName(const std::string& path)
{
    // The comparison is case-sensitive and needs something before the ending: "a.hs" passes, ".hs"
    // and "a.HS" do not.
    const bool endsInHs = path.size() > 3 && path.compare(path.size() - 3, 3, ".hs") == 0;
    return endsInHs && Torvane::FileManager::FH_StandardFileSystem::isSafeContentName(path);
}

void InteractiveObject::init(std::string path, const Torvane::PropertyList& levelProperties,
                             Torvane::SharedPtr<Torvane::Callback> onLoaded)
{
    // Stored before anything can fail, because a refused name completes the load at once and
    // invokes this callback before init returns.
    mLoadedCallback = onLoaded;
    // The 1 stands for the object file itself. It is given back only when the file has been fully
    // handled, so sprites that finish early cannot complete the object.
    mPendingLoads = 1;
    mFileName = path;
    mFileUnreadable = false;
    if (!isAcceptableObjectFileName(path)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: refused object file name\n", path.c_str());
        mFileUnreadable = true;
        _releaseLoad();
        return;
    }
    // The level's entry rides along to be applied after the file's defaults;
    // a read cap among its keys is the object's own, never the level's.
    Torvane::PropertyList request = levelProperties;
    Torvane::FileManager::setMaxFileSize(request, kMaxObjectFileBytes);
    Torvane::FileManager::getInstancePtr()->readFile(
        path,
        Torvane::static_pointer_cast<Torvane::Callback>(
            Torvane::SharedPtr<ObjectCallback>(new ObjectCallback(this, &InteractiveObject::_initFileLoaded))),
        request, Torvane::FileManager::PP_EXACT_NAME);
}

// Takes over the read buffer and frees it on each path. Every way out must give back the file's
// count exactly once through _releaseLoad, or the level would wait for this object forever.
void InteractiveObject::_initFileLoaded(void* parameters)
{
    const auto* read = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(parameters);
    std::unique_ptr<char[]> buffer(read ? read->buffer : nullptr);
    xmlDoc* doc = nullptr;
    xmlNode* root =
        buffer ? Torvane::XML::loadDocMemory(buffer.get(), read->length, kRootName, doc, mFileName) : nullptr;
    buffer.reset();
    if (!root) {
        // An object that cannot be read still completes, empty, so that the
        // level around it finishes loading.
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: object file missing or not readable\n",
                       mFileName.c_str());
        mFileUnreadable = true;
        // The document can exist even though no usable root was found, so it is freed separately.
        if (doc)
            xmlFreeDoc(doc);
        _releaseLoad();
        return;
    }
    // Sections are handled in file order. Default properties placed before the sprites are
    // therefore applied while the sprite lists are still empty, and a setProperties override must
    // allow for that.
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (Torvane::XML::isElement(child, "Shapes")) {
            _readShapes(child);
        } else if (Torvane::XML::isElement(child, "Sprites")) {
            _readSprites(child);
        } else if (Torvane::XML::isElement(child, "DefaultProperties")) {
            Torvane::PropertyList defaults;
            Torvane::XML::parsePropertyList(child, defaults);
            ContentNumbers::dropUnusable(defaults, mFileName);
            setProperties(defaults);
        }
    }
    // Runs between the defaults and the level's entry, so level values still win over what a
    // subclass sets here. The tree is freed right after, so no node pointer may be kept.
    _initFromXML(doc, root);
    xmlFreeDoc(doc);
    if (read->userData) {
        // Works on a copy, from which the read cap added by init is removed so that it does not
        // end up among the object's properties.
        Torvane::PropertyList level = *read->userData;
        level.removeValueForKey(Torvane::FileManager::MAX_FILE_SIZE_KEY);
        ContentNumbers::dropUnusable(level, mFileName);
        setProperties(level);
    }
    // Gives back the file's own count. With no sprites, or with all of them already loaded, this
    // is the call that finishes the object.
    _releaseLoad();
}

void InteractiveObject::_readShapes(xmlNode* shapes)
{
    for (xmlNode* shape = shapes->children; shape != nullptr; shape = shape->next) {
        if (!Torvane::XML::isElement(shape, "Shape"))
            continue;
        // A point without a position is left out and the remaining points still form the polygon.
        Polygon polygon;
        for (xmlNode* point = shape->children; point != nullptr; point = point->next) {
            if (!Torvane::XML::isElement(point, "Point"))
                continue;
            std::string pos;
            if (!Torvane::XML::readAttribute(point, "pos", pos)) {
                Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: Point without pos skipped\n",
                               mFileName.c_str());
                continue;
            }
            polygon.push_back(parseVector(pos, mFileName, "shape point"));
        }
        // mShapes keeps the points as read and mGlobalShapes holds the placed version. Both lists
        // grow together, so one index means the same shape in either.
        mShapes.push_back(polygon);
        mGlobalShapes.push_back(polygon);
        _updateGlobalShape(false);
    }
}

void InteractiveObject::_readSprites(xmlNode* sprites)
{
    // Counted before any load starts: a sprite may finish inside its loading call.
    for (xmlNode* child = sprites->children; child != nullptr; child = child->next)
        if (Torvane::XML::isElement(child, "Sprite"))
            ++mPendingLoads;
    for (xmlNode* child = sprites->children; child != nullptr; child = child->next) {
        if (!Torvane::XML::isElement(child, "Sprite"))
            continue;
        std::string filename, pos, angle, gridSize;
        if (!Torvane::XML::readAttribute(child, "filename", filename) ||
            !Torvane::XML::readAttribute(child, "pos", pos) || !Torvane::XML::readAttribute(child, "angle", angle) ||
            !Torvane::XML::readAttribute(child, "gridSize", gridSize) ||
            !Torvane::FileManager::FH_StandardFileSystem::isSafeContentName(filename)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "%s: Sprite without filename, pos, angle or gridSize, or with a refused file name, "
                           "skipped\n",
                           mFileName.c_str());
            // A plain decrement is enough here: the file's own count is still held, so the total
            // cannot reach 0 inside this loop.
            --mPendingLoads;
            continue;
        }
        std::string sizeRefAnim = "test";
        Torvane::XML::readAttribute(child, "sizeRefAnim", sizeRefAnim);
        const bool background = Torvane::XML::parseBool(child, "isBackground");
        auto* sprite = new Torvane::Sprite("IO_Sprite", Torvane::Vector2(0.0f, 0.0f), 0.0f,
                                           Torvane::Vector2(1.0f, 1.0f), 0);
        // The grid size goes in as the sprite's scale for now. _spriteLoaded divides it by the
        // frame size once that is known.
        addSprite(sprite, parseVector(pos, mFileName, "sprite pos"),
                  parseFloat(angle, mFileName, "sprite angle") * DEGREES_TO_RADIANS,
                  parseVector(gridSize, mFileName, "sprite gridSize"), !background, sizeRefAnim);
        std::string visible;
        if (Torvane::XML::readAttribute(child, "visible", visible))
            sprite->mVisible = Torvane::XML::parseBool(child, "visible");
        // The load starts last because it may finish inside the call, and _spriteLoaded finds the
        // sprite only if it is already in a list.
        sprite->loadFromXML(filename,
                            Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<ObjectCallback>(
                                new ObjectCallback(this, &InteractiveObject::_spriteLoaded))));
    }
}

// Takes ownership of the sprite, which the destructor deletes. It does not touch mPendingLoads, so
// a caller that loads the sprite with _spriteLoaded as its callback must count that load itself
// beforehand.
void InteractiveObject::addSprite(Torvane::Sprite* sprite, Torvane::Vector2 pos, float angle,
                                  Torvane::Vector2 scale, bool foreground, const std::string& animName)
{
    sprite->setLocalPosition(pos);
    sprite->setLocalAngle(angle);
    sprite->setLocalScale(scale);
    SpriteInfo info = {sprite, false, animName};
    if (foreground)
        mSprites.push_back(info);
    else
        mBackgroundSprites.push_back(info);
    addChild(sprite);
}

// Finds the entry by pointer in either list. The reference animation is set on foreground sprites
// only, and before the size is read, because the scale depends on the current frame.
void InteractiveObject::_spriteLoaded(void* parameters)
{
    auto* loaded = static_cast<Torvane::Sprite::LoadedCallbackParameters*>(parameters);
    Torvane::Sprite* sprite = loaded ? loaded->sprite : nullptr;
    for (int list = 0; list < 2 && sprite; ++list) {
        std::vector<SpriteInfo>& infos = list == 0 ? mSprites : mBackgroundSprites;
        for (SpriteInfo& info : infos) {
            if (info.sprite != sprite)
                continue;
            info.loaded = true;
            if (list == 0 && !info.animName.empty())
                sprite->setAnimation(info.animName);
        }
    }
    if (sprite) {
        // The scale still holds the wanted grid size. A size of (2, 1) with a frame of 64 by 32
        // gives a scale of 0.03125 on both axes, so the sprite covers 2 by 1 units.
        const Torvane::Vector2 frame = sprite->getCurrentSize();
        // A sprite without a usable frame keeps its grid size as its scale.
        if (frame.x != 0.0f && frame.y != 0.0f)
            sprite->setLocalScale(sprite->getLocalScale() / frame);
        _spriteHasLoaded(sprite);
    }
    // Released even when no sprite came back, so a failed sprite does not hold up the object.
    _releaseLoad();
}

// A file with two sprites starts at 1, goes up to 3 and finishes on the third release. The test is
// for exactly 0, so an extra release does not finish the object again, but one that comes too
// early would finish it before its time.
void InteractiveObject::_releaseLoad()
{
    --mPendingLoads;
    if (mPendingLoads == 0)
        _finishLoad();
}

// The order matters: the world shapes are brought up to date first, then the vacuum is built, then
// the subclass hook runs, and the caller hears of it last, when the object is complete.
void InteractiveObject::_finishLoad()
{
    _updateGlobalShape(true);
    _buildVaccuum();
    _initFinished();
    if (mLoadedCallback) {
        // The copy keeps the callback alive while it runs, even if its handler sets a new one.
        // Nothing here touches the object after the call.
        Torvane::SharedPtr<Torvane::Callback> callback = mLoadedCallback;
        callback->invoke(this);
    }
}

void InteractiveObject::getDefaultProperties(std::string path, Torvane::SharedPtr<Torvane::Callback> cb)
{
    // Registered before the read begins, so an answer that comes at once still finds it. A refused
    // name or an unreadable file gets no answer, and callers must not wait for one.
    mPropertiesCallbacks[path] = cb;
    if (!isAcceptableObjectFileName(path)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: refused object file name\n", path.c_str());
        return;
    }
    Torvane::PropertyList request;
    Torvane::FileManager::setMaxFileSize(request, kMaxObjectFileBytes);
    Torvane::FileManager::getInstancePtr()->readFile(
        path, Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&InteractiveObject::_gotDefaultProperties)),
        request, Torvane::FileManager::PP_EXACT_NAME);
}

// Reads still under way then find no entry when they end, and their results are dropped.
void InteractiveObject::resetDefaultPropertiesCallbacks() { mPropertiesCallbacks.clear(); }

// Static, so the path in the answer is the only link to the request. It takes over the buffer as
// _initFileLoaded does, but builds no shapes or sprites.
void InteractiveObject::_gotDefaultProperties(void* parameters)
{
    const auto* read = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(parameters);
    if (!read)
        return;
    std::unique_ptr<char[]> buffer(read->buffer);
    xmlDoc* doc = nullptr;
    xmlNode* root =
        buffer ? Torvane::XML::loadDocMemory(buffer.get(), read->length, kRootName, doc, read->path) : nullptr;
    buffer.reset();
    if (!root) {
        if (doc)
            xmlFreeDoc(doc);
        return;
    }
    DefaultPropertiesParameters result;
    result.path = read->path;
    // Several DefaultProperties sections all go into the same list.
    for (xmlNode* child = root->children; child != nullptr; child = child->next)
        if (Torvane::XML::isElement(child, "DefaultProperties"))
            Torvane::XML::parsePropertyList(child, result.properties);
    xmlFreeDoc(doc);
    ContentNumbers::dropUnusable(result.properties, result.path);
    auto found = mPropertiesCallbacks.find(result.path);
    if (found != mPropertiesCallbacks.end() && found->second) {
        // The copy keeps the callback alive if its handler changes the map. The result lives on
        // the stack, so a handler must copy what it wants to keep.
        Torvane::SharedPtr<Torvane::Callback> callback = found->second;
        callback->invoke(&result);
    }
}

// Case does not matter here, and any unknown word means both.
InteractiveObject::PlatinumType InteractiveObject::strToPlatinumType(std::string text)
{
    text = lowerCased(text);
    if (text == "normal")
        return PT_NORMAL;
    if (text == "platinum")
        return PT_PLATINUM;
    return PT_BOTH;
}

std::string InteractiveObject::platinumTypeToStr(int type)
{
    if (type == PT_NORMAL)
        return "normal";
    if (type == PT_PLATINUM)
        return "platinum";
    return "both";
}

// Unlike the platinum type, these words must be in lower case: "In" gives linear, as does any
// unknown word.
InteractiveObject::MoveEase InteractiveObject::strToMoveEase(std::string text)
{
    if (text == "in")
        return ME_IN;
    if (text == "out")
        return ME_OUT;
    if (text == "both")
        return ME_BOTH;
    return ME_LINEAR;
}

// This setter and the two below mark the transform as changed. Code that calls the DrawableNode
// versions directly skips the mark.
void InteractiveObject::setLocalPosition(const Torvane::Vector2& position)
{
    Torvane::DrawableNode::setLocalPosition(position);
    mTransformDirty = true;
}

void InteractiveObject::setLocalScale(const Torvane::Vector2& scale)
{
    Torvane::DrawableNode::setLocalScale(scale);
    mTransformDirty = true;
}

void InteractiveObject::setLocalAngle(const float& angle)
{
    Torvane::DrawableNode::setLocalAngle(angle);
    mTransformDirty = true;
}

// Called at least once during loading and again for the level's entry. mProperties collects both,
// and a later value replaces an earlier one under the same key. Overrides should call this first,
// as IcyHot does, and then read their own keys.
void InteractiveObject::setProperties(const Torvane::PropertyList& properties)
{
    for (const auto& entry : properties)
        mProperties.setValueForKey(entry.first, entry.second);

    if (const Torvane::Property* parent = properties.getValueForKey("Parent"))
        mParentName = parent->asString();
    readFlag(properties, "Interactive", mInteractive);
    readFloat(properties, "VelDamping", mVelDamping);
    readFloat(properties, "OmegaDamping", mOmegaDamping);
    readFloat(properties, "MaxDragVelocity", mMaxDragVelocity);
    readFlag(properties, "Draggable", mDraggable);
    readFlag(properties, "Mute", mMute);
    // The key is the reverse of the member, so mPulse is written only when the key is present.
    int noPulse = 0;
    if (readInt(properties, "NoPulse", noPulse))
        mPulse = noPulse == 0;
    readFloat(properties, "GravityScale", mGravityScale);
    readFlag(properties, "PopsBalloons", mPopsBalloons);
    readFlag(properties, "FluidsCollide", mFluidsCollide);
    readFlag(properties, "ClearMaterialGrid", mClearMaterialGrid);
    if (const Torvane::Property* platinum = properties.getValueForKey("PlatinumType"))
        mPlatinumType = strToPlatinumType(platinum->asString());
    // Only the value 1 turns this on; any other number turns it off.
    int ignore = 0;
    if (readInt(properties, "IgnoreInEditorObjectSelect", ignore))
        mIgnoreInEditorObjectSelect = ignore == 1;
    _readMotionProperties(properties);
    _readVacuumProperties(properties);
    _readTimerProperties(properties);
}

// The steps build on each other: velocity, then position, then motor and constraints, which
// correct the free movement, then the world shapes and last the vacuum. Moving a step would let a
// later one work with the previous frame's pose.
void InteractiveObject::update(float dt)
{
    mVacuumToggleTime += dt;
    mVacuumScrollTime += dt;
    // Gravity amounts to 10 units per second squared at a scale of 1: a dt of 0.1 adds 1 to the
    // downward speed. A running motor places the object itself, so free velocity is cleared.
    if (!mMotorOn)
        mVelocity += mGravity * (10.0f * dt * mGravityScale);
    else
        mVelocity = Torvane::Vector2(0.0f, 0.0f);

    _updateTimers(dt);

    // Picks the velocity that would reach the drag target in this frame, caps it and takes nine
    // tenths. A gap of 1 with a dt of 0.02 gives 50, then 45, so the object covers 0.9 of the gap.
    // A gap of 2 gives 100, capped at the default 80, then 72. The dt check guards the division.
    if (mDraggable && mDragging && dt > 0.0f) {
        mVelocity = (mDragTarget - getWorldPosition()) / dt;
        const float length = mVelocity.length();
        if (length > mMaxDragVelocity && length > MIN_LENGTH)
            mVelocity = mVelocity * (mMaxDragVelocity / length);
        mVelocity *= 0.9f;
    }

    // An object at rest skips the setters, so its transform is not marked as changed for nothing.
    if (mVelocity.x != 0.0f || mVelocity.y != 0.0f)
        setLocalPosition(getLocalPosition() + mVelocity * dt);
    if (mAngularVelocity != 0.0f)
        setLocalAngle(getLocalAngle() + mAngularVelocity * dt);

    _updateMotor(dt);
    _applyConstraints();
    _updateGlobalShape(false);
    _updateVacuum();

    // Damping is applied once per update, whatever the dt. At the default 0.99, about 37 percent
    // of the speed is left after 100 updates.
    mVelocity *= mVelDamping;
    mAngularVelocity *= mOmegaDamping;

    for (SpriteInfo& info : mSprites)
        info.sprite->update(dt);
    for (SpriteInfo& info : mBackgroundSprites)
        info.sprite->update(dt);

    // The distance moved in this frame raises the pitch: 0.2 units give 1.2, and anything from 0.5
    // up gives 1.5. It must be read before mLastWorldPos is overwritten below.
    if (!mMute && isPlaying(mMotorSound)) {
        const float moved = (getWorldPosition() - mLastWorldPos).length();
        mMotorSound->setPitch(1.0f + std::min(moved, kMaxMotorPitchRise));
    }
    mLastWorldPos = getWorldPosition();
    mLastAngle = getLocalAngle();
}

void InteractiveObject::handleTouchDown(const Torvane::Vector2& pos)
{
    if (!mDraggable)
        return;
    mDragging = true;
    mDragMoved = false;
    mDragOffset = pos - getWorldPosition();
    // The target is the object's own position, so a touch alone holds it still instead of pulling
    // it to the finger.
    mDragTarget = getWorldPosition();
    mVelocity = Torvane::Vector2(0.0f, 0.0f);
}

void InteractiveObject::handleTouchMoved(const Torvane::Vector2& pos, const Torvane::Vector2&)
{
    if (!mDraggable || !mDragging)
        return;
    // The first move only takes the grip again from where the finger is now, so the object does
    // not jump by the distance between the touch and that move. Dragging starts with the second
    // move.
    if (!mDragMoved) {
        mDragMoved = true;
        mDragOffset = pos - getWorldPosition();
        mDragTarget = getWorldPosition();
        mVelocity = Torvane::Vector2(0.0f, 0.0f);
        return;
    }
    // The grip point stays under the finger: with an offset of (1, 1), a finger at (6, 5) sends
    // the object to (5, 4).
    mDragTarget = pos - mDragOffset;
}

void InteractiveObject::handleTouchUp(const Torvane::Vector2&)
{
    if (!mDraggable)
        return;
    mDragging = false;
    mDragMoved = false;
    // Clearing the velocity makes the object stop where it is let go instead of flying on.
    mVelocity = Torvane::Vector2(0.0f, 0.0f);
}

void InteractiveObject::drawBackground(Torvane::SpriteBatch* batch, bool debug, float lineWidth)
{
    for (SpriteInfo& info : mBackgroundSprites)
        info.sprite->draw(batch);
    _drawVacuum(batch);
    if (debug) {
        debugDrawShapes(batch, kOutlineRed, lineWidth);
        debugDrawConstraints(batch, lineWidth);
    } else if (mWorld && mWorld->mEditorMode) {
        // The editor shows where a vacuum reaches.
        if (mVacuumShapeIndex >= 0)
            debugDrawShape(static_cast<unsigned int>(mVacuumShapeIndex), batch, kOutlineRed, lineWidth);
    }
}

void InteractiveObject::draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth)
{
    for (SpriteInfo& info : mSprites)
        info.sprite->draw(batch);
    if (debug) {
        debugDrawShapes(batch, kOutlineRed, lineWidth);
        debugDrawConstraints(batch, lineWidth);
    }
}

void InteractiveObject::_debugDrawEdge(Torvane::SpriteBatch* batch, const Torvane::Vector2& a,
                                       const Torvane::Vector2& b, const Torvane::Color& color, float lineWidth)
{
    // The edge is a thin rectangle centred between the two points. From (0, 0) to (0, 4) it sits
    // at (0, 2), is turned a quarter and is 4 long.
    const Torvane::Vector2 d = b - a;
    batch->drawQuadColored((a + b) * 0.5f, std::atan2(d.y, d.x), Torvane::Vector2(d.length(), lineWidth), color);
}

void InteractiveObject::debugDrawShapes(Torvane::SpriteBatch* batch, const Torvane::Color& color, float lineWidth)
{
    for (unsigned int i = 0; i < mGlobalShapes.size(); ++i)
        debugDrawShape(i, batch, color, lineWidth);
}

void InteractiveObject::debugDrawShape(unsigned int index, Torvane::SpriteBatch* batch, const Torvane::Color& color,
                                       float lineWidth)
{
    if (index >= mGlobalShapes.size())
        return;
    const Polygon& shape = mGlobalShapes[index];
    // The modulo joins the last point back to the first. An empty shape never enters the loop, so
    // there is no division by zero.
    for (size_t k = 0; k < shape.size(); ++k)
        _debugDrawEdge(batch, shape[k], shape[(k + 1) % shape.size()], color, lineWidth);
}

void InteractiveObject::debugDrawConstraints(Torvane::SpriteBatch* batch, float lineWidth)
{
    const Torvane::Color yellow(255, 255, 0, 255);
    const Torvane::Color green(0, 255, 0, 255);
    if (mConstraintType == CT_PIN) {
        // Turns the pin's arm by the given angle and returns its end in the same space as mPinPos.
        // Yellow shows the two limits and green the current angle.
        const auto arm = [this](float angle) {
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            return mPinPos + Torvane::Vector2(mPinArm.x * c - mPinArm.y * s, mPinArm.x * s + mPinArm.y * c);
        };
        _debugDrawEdge(batch, mPinPos, arm(mPinMinAngle), yellow, lineWidth);
        _debugDrawEdge(batch, mPinPos, arm(mPinMaxAngle), yellow, lineWidth);
        _debugDrawEdge(batch, mPinPos, arm(mPinAngle), green, lineWidth);
    } else if (mConstraintType == CT_PATH && mPath.size() >= 2) {
        for (size_t k = 0; k + 1 < mPath.size(); ++k)
            _debugDrawEdge(batch, mPath[k], mPath[k + 1], green, lineWidth);
        if (mPathIsClosed)
            _debugDrawEdge(batch, mPath.back(), mPath.front(), green, lineWidth);
    }
}

void InteractiveObject::debugDrawAABB(Torvane::SpriteBatch* batch, const Torvane::Color& color, float lineWidth)
{
    // Each side reaches an eighth of its length past both corners.
    const Torvane::Vector2 lo = mAABB.Min;
    const Torvane::Vector2 hi = mAABB.Max;
    // For a box from 0 to 8 in x this is 1, so the horizontal sides run from -1 to 9 and cross the
    // vertical ones at the corners.
    const float dx = (hi.x - lo.x) * 0.125f;
    const float dy = (hi.y - lo.y) * 0.125f;
    _debugDrawEdge(batch, Torvane::Vector2(lo.x - dx, lo.y), Torvane::Vector2(hi.x + dx, lo.y), color, lineWidth);
    _debugDrawEdge(batch, Torvane::Vector2(lo.x - dx, hi.y), Torvane::Vector2(hi.x + dx, hi.y), color, lineWidth);
    _debugDrawEdge(batch, Torvane::Vector2(lo.x, lo.y - dy), Torvane::Vector2(lo.x, hi.y + dy), color, lineWidth);
    _debugDrawEdge(batch, Torvane::Vector2(hi.x, lo.y - dy), Torvane::Vector2(hi.x, hi.y + dy), color, lineWidth);
}

Torvane::Vector2 InteractiveObject::getSpriteWorldSizeAt(int i)
{
    Torvane::Sprite* sprite = i < static_cast<int>(mBackgroundSprites.size()) ? mBackgroundSprites[i].sprite
                                                                              : mSprites[i].sprite;
    return sprite->getCurrentSize() * sprite->getWorldScale();
}

} // namespace Rururuvo
