/*
 * A scene node that holds animations by name, advances the current one and draws its frame tinted
 * by the sprite's colour. Loading from XML is counted in mPendingLoads: the file read and each
 * animation in it hold one count, and the load callback fires when the count reaches zero.
 * Playback events go out through _sendEvent, both when an animation is started and when update()
 * reports an end, a loop or a marker. Without a current animation, updating and drawing do
 * nothing.
 */
#include "Graphics/Sprite.h"

#include "Graphics/SpriteBatch.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <cmath>
#include <memory>

namespace Torvane {

namespace {

using XML::isElement;

const char* const kChannel = "Torvane";

// frame x sprite / 255, truncated: the product of two bytes over 255 never
// leaves 0..255.
uint8_t modulate(uint8_t frame, uint8_t sprite)
{
    // A frame value of 200 with a sprite value of 128 gives 25600 / 255, so 100. A value of 255 on
    // either side leaves the other unchanged.
    return static_cast<uint8_t>(static_cast<uint32_t>(frame) * sprite / 255u);
}

} // namespace

Sprite::Sprite(const std::string& name, Vector2 position, float angle, Vector2 scale, int id)
    : DrawableNode(name, id), mVisible(true), mFlip(false), mColor(Color::White), mPendingLoads(0)
{
    setLocalPosition(position);
    setLocalScale(scale);
    setLocalAngle(angle);
}

Sprite::Sprite(const std::string& name, SharedPtr<Texture> texture, Vector2 position, Vector2 size, float angle,
               std::string animationName, int id)
    : DrawableNode(name, id), mVisible(true), mFlip(false), mColor(Color::White), mPendingLoads(0)
{
    TORVANE_ASSERT("Torvane/src/Graphics/Sprite", texture);
    setLocalPosition(position);
    setLocalAngle(angle);
    // As the first animation added, it also becomes the current one, so the sprite can be drawn
    // without a call to setAnimation.
    addAnimation(SharedPtr<SpriteAnimation>(new SpriteAnimation(animationName, texture, Vector2(), Vector2(), size)));
}

Sprite::~Sprite() {}

void Sprite::loadFromXML(const std::string& path, SharedPtr<Callback> callback)
{
    // Stored before the read begins, in case the answer comes at once. It is not cleared after
    // firing, so a later loadAnimationsFromXML reports through it again.
    mLoadCallback = callback;
    mPendingLoads = 0;
    loadAnimationsFromXML(path);
}

void Sprite::loadAnimationsFromXML(const std::string& path)
{
    // The file's own count: dropped only once its animations are counted
    // (or the read failed), so a read that answers later cannot let the
    // sprite report before it knows what it holds.
    ++mPendingLoads;
    SharedPtr<Callback> read = static_pointer_cast<Callback>(
        SharedPtr<MemberCallback<Sprite>>(new MemberCallback<Sprite>(this, &Sprite::_animationFileRead)));
    FileManager::getInstancePtr()->readFile(path, read, PropertyList(), FileManager::PP_PLATFORM_TAGS_FIRST);
}

void Sprite::_animationFileRead(void* data)
{
    auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Takes over the buffer, so every return path frees it. A null buffer is how a failed read
    // shows up here.
    std::unique_ptr<char[]> buffer(result->buffer);
    if (!buffer) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "sprite file %s not found\n", result->path.c_str());
        // A failed file still gives up its count; otherwise the load callback would never fire.
        // The callback therefore means that loading has finished, not that it succeeded.
        _finishedOneLoad();
        return;
    }
    xmlDoc* doc = nullptr;
    xmlNode* root = XML::loadDocMemory(buffer.get(), result->length, "Sprite", doc, result->path);
    buffer.reset();
    if (!root) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "sprite file %s refused\n", result->path.c_str());
        _finishedOneLoad();
        return;
    }
    // All animations are counted before any is started, so one that reports at once cannot bring
    // the count to zero early. With two in the file the count goes from 1 to 3, each load takes
    // one off, and the call at the end takes the last.
    for (xmlNode* child = root->children; child; child = child->next) {
        if (isElement(child, "Animation"))
            ++mPendingLoads;
    }
    for (xmlNode* child = root->children; child; child = child->next) {
        if (!isElement(child, "Animation"))
            continue;
        // Owned by a counted pointer once it reports back (_animationLoaded).
        auto* animation = new SpriteAnimation();
        SharedPtr<Callback> loaded = static_pointer_cast<Callback>(
            SharedPtr<MemberCallback<Sprite>>(new MemberCallback<Sprite>(this, &Sprite::_animationLoaded)));
        // The node belongs to doc, which is freed after the loop, so the animation can read it
        // only during this call.
        animation->loadFromXML(child, loaded);
    }
    xmlFreeDoc(doc);
    _finishedOneLoad();
}

void Sprite::_animationLoaded(void* data)
{
    auto* parameters = static_cast<SpriteAnimation::LoadedCallbackParameters*>(data);
    // The raw pointer gets its counted owner here and must not be wrapped a second time. Adding
    // comes before the count drops, so the load callback finds the animation in place.
    addAnimation(SharedPtr<SpriteAnimation>(parameters->animation));
    _finishedOneLoad();
}

void Sprite::_finishedOneLoad()
{
    --mPendingLoads;
    if (mPendingLoads == 0 && mLoadCallback) {
        LoadedCallbackParameters parameters{this};
        mLoadCallback->invoke(&parameters);
    }
}

// An animation with a name already in use replaces the earlier entry.
SharedPtr<SpriteAnimation> Sprite::addAnimation(SharedPtr<SpriteAnimation> animation)
{
    TORVANE_ASSERT("Torvane/src/Graphics/Sprite", animation);
    mAnimations[animation->getName()] = animation;
    // True for the first animation and also when the only one is replaced, so the current pointer
    // follows it. With more entries the current animation stays as it was.
    if (mAnimations.size() == 1)
        mCurrentAnimation = animation;
    return animation;
}

SharedPtr<SpriteAnimation> Sprite::getAnimation(const std::string& name) const
{
    // A lookup with find leaves the map alone, whereas indexing would insert an empty entry for an
    // unknown name.
    auto found = mAnimations.find(name);
    return found == mAnimations.end() ? SharedPtr<SpriteAnimation>() : found->second;
}

// An unknown name returns an empty pointer and leaves the current animation running.
SharedPtr<SpriteAnimation> Sprite::setAnimation(const std::string& name)
{
    SharedPtr<SpriteAnimation> animation = getAnimation(name);
    if (animation)
        mCurrentAnimation = animation;
    return animation;
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name)
{
    return playAnimation(name, 0.0f);
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name, float t)
{
    SharedPtr<SpriteAnimation> animation = setAnimation(name);
    if (!animation)
        return animation;
    animation->play(t);
    // Sent after play(), so a receiver that looks at the animation finds it already started. The
    // marker of -1 means that none applies.
    _sendEvent(EVENT_STARTED, -1);
    return animation;
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name, float t,
                                                 SpriteAnimation::PlaybackMode mode, int loops)
{
    SharedPtr<SpriteAnimation> animation = setAnimation(name);
    if (!animation)
        return animation;
    animation->play(t, mode, loops);
    _sendEvent(EVENT_STARTED, -1);
    return animation;
}

void Sprite::update(float dt)
{
    if (!mCurrentAnimation)
        return;
    int marker = -1;
    // The call may fill in marker, which otherwise stays -1. Results other than the three tested
    // below are dropped without an event.
    const int event = mCurrentAnimation->update(dt, marker);
    if (event == SpriteAnimation::EVENT_ENDED || event == SpriteAnimation::EVENT_LOOPED ||
        event == SpriteAnimation::EVENT_MARKER)
        _sendEvent(event, marker);
}

// The event refers to the current animation, so setAnimation has to come before it. The parameters
// are local and valid only while the callback runs.
void Sprite::_sendEvent(int32_t event, int32_t marker)
{
    if (!mEventCallback)
        return;
    // Copies: the receiver may change the sprite's animation or callback.
    SharedPtr<Callback> callback = mEventCallback;
    AnimationEventCallbackParameters parameters{this, mCurrentAnimation, event, marker};
    callback->invoke(&parameters);
}

void Sprite::draw(SpriteBatch* batch)
{
    // The check for empty frames also protects the indexing by current frame further down.
    if (!mVisible || !mCurrentAnimation || mCurrentAnimation->getFrames().empty())
        return;
    const SpriteAnimation& animation = *mCurrentAnimation;
    Vector2 position;
    Vector2 size;
    float angle = 0.0f;
    Rect textureRect;
    // Fills in position, angle, size and textureRect from the node's world transform, with mFlip
    // passed along; the values set above are only placeholders.
    animation.projectCurrentFrame(getWorldPosition(), getWorldAngle(), getWorldScale(), position, angle, size,
                                  textureRect, mFlip);
    const Color& frame = animation.getFrames()[animation.getCurrentFrame()].color;
    const Color color(modulate(frame.r, mColor.r), modulate(frame.g, mColor.g), modulate(frame.b, mColor.b),
                      modulate(frame.a, mColor.a));
    batch->drawQuad(mLayer, animation.getAtlasTexture(), position, angle, size, textureRect, color, VCBM_MODULATE);
}

Vector2 Sprite::getCurrentSize() const
{
    return mCurrentAnimation ? mCurrentAnimation->getFrameSize() : Vector2(0.0f, 0.0f);
}

// Scales the current frame's offset and then turns it by the world angle, in radians. An offset of
// (10, 0) at scale 2 and a quarter turn gives (0, 20). Without an animation or frames the result
// is zero.
Vector2 Sprite::getCurrentFrameOffset()
{
    if (!mCurrentAnimation || mCurrentAnimation->getFrames().empty())
        return Vector2(0.0f, 0.0f);
    const Vector2 offset =
        mCurrentAnimation->getFrames()[mCurrentAnimation->getCurrentFrame()].offset * getWorldScale();
    const float angle = getWorldAngle();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vector2(offset.x * c - offset.y * s, offset.x * s + offset.y * c);
}

} // namespace Torvane
