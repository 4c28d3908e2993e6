/*
 * Plays a flipbook of atlas images whose frames and rate are read from an XML node. loadFromXML
 * collects frame descriptions in mFrameImports and requests the atlas; _loadedAtlas turns them
 * into mFrames and sets mDuration, and _finishLoading answers the load callback on success as well
 * as on failure. After play, update moves mTime, handles both ends according to the playback mode
 * and derives mCurrentFrame, which getFrameSize and projectCurrentFrame use as an index into
 * mFrames.
 */
#include "Graphics/SpriteAnimation.h"
#include "IO/XML/XML.h"

#include "Graphics/Textures/TextureData.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "Utilities/StringHelper.h"

#include <cmath>

namespace Torvane {

namespace {

using XML::isElement;
using XML::readAttribute;

const char* const kChannel = "Torvane";
const float kDegreesToRadians = 0.017453292f;
const float kQuarterTurn = 1.5707964f;
// A frame's repeat count comes from the file; beyond this it would only
// exhaust memory.
const int32_t kMaxFrameRepeat = 1000;

// Matching ignores case and accepts a few spellings; a word that is not listed gives PM_ONCE.
SpriteAnimation::PlaybackMode parsePlaybackMode(const std::string& word)
{
    const std::string lower = StringHelper::toLower(word);
    if (lower == "loop" || lower == "loops")
        return SpriteAnimation::PM_LOOP;
    if (lower == "pingpong" || lower == "pinpong" || lower == "pingpongs")
        return SpriteAnimation::PM_PINGPONG;
    return SpriteAnimation::PM_ONCE;
}

// Clamps before converting, because casting a float outside the range of uint8_t is undefined. 200
// * 1.5 = 300 gives 255, and 101 * 0.5 = 50.5 is cut to 50.
uint8_t scaleChannel(uint8_t channel, float factor)
{
    const float value = channel * factor;
    // The negated comparison also catches NaN, which gives 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint8_t>(value);
}

} // namespace

// mNextMarker is initialised from mMarkers, so mMarkers has to be declared before it in the class.
// Starting at end() means that no marker is pending.
SpriteAnimation::SpriteAnimation()
    : mPlaybackMode(PM_LOOP), mSpeed(1.0f), mName("NO_NAME"), mPlaying(false), mFPS(1.0f), mCurrentFrame(0),
      mTime(0.0f), mDirection(1), mDuration(0.0f), mLoopCount(-1), mLoopsLeft(-1), mNextMarker(mMarkers.end())
{
}

// Makes a still picture: one frame of the given size, with the duration left at 0, so update
// returns before it moves the time.
SpriteAnimation::SpriteAnimation(std::string name, SharedPtr<Texture> texture, Vector2, Vector2, Vector2 size)
    : SpriteAnimation()
{
    TORVANE_ASSERT("Torvane/src/Graphics/SpriteAnimation", texture);
    mName = name;
    mAtlasTexture = texture;
    mFrames.push_back(AnimationFrame{Vector2(0.0f, 0.0f), size, 0.0f, Color::White, texture});
}

void SpriteAnimation::loadFromXML(_xmlNode* node, SharedPtr<Callback> callback)
{
    mLoadCallback = callback;

    std::string text;
    if (readAttribute(node, "name", text))
        mName = text;
    else
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "sprite animation without a name\n");
    // Taken after mName has its final value; changing mName further down would leave this pointer
    // dangling.
    const char* name = mName.c_str();

    if (readAttribute(node, "playbackMode", text))
        mPlaybackMode = parsePlaybackMode(text);
    else
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "animation %s has no playbackMode\n", name);

    // Replaces the constructor's rate of 1, so that an absent attribute reaches the error branch
    // below.
    mFPS = 0.0f;
    if (readAttribute(node, "fps", text))
        NumberText::scanFloats(text.c_str(), &mFPS, 1);
    // The negated comparison rejects NaN along with 0 and negative rates; infinity needs the
    // separate test.
    if (!(mFPS > 0.0f) || !std::isfinite(mFPS)) {
        // A rate of 0 would divide by zero: the animation shows its first frame.
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "animation %s has no usable fps; it stays on its first frame\n",
                       name);
        mFPS = 0.0f;
    }

    // An absent attribute gives 0 here, not the -1 set by the constructor.
    int32_t loopCount = 0;
    if (readAttribute(node, "loopCount", text))
        NumberText::scanInts(text.c_str(), &loopCount, 1);
    mLoopCount = loopCount;
    mLoopsLeft = loopCount;

    std::string basePath;
    readAttribute(node, "textureBasePath", basePath);

    for (xmlNode* child = node->children; child; child = child->next) {
        if (!isElement(child, "Frame"))
            continue;
        std::string frameName;
        if (!readAttribute(child, "name", frameName)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "animation %s: frame without a name skipped\n", name);
            continue;
        }
        // Starts from neutral values, so a frame without optional attributes is drawn unshifted,
        // unscaled, unturned and white.
        FrameImport import{basePath + frameName, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), 0.0f, Color::White};

        int32_t repeat = 0;
        if (readAttribute(child, "repeat", text))
            NumberText::scanInts(text.c_str(), &repeat, 1);
        if (repeat > kMaxFrameRepeat) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "animation %s: repeat of frame %s limited to %d\n",
                           name, frameName.c_str(), kMaxFrameRepeat);
            repeat = kMaxFrameRepeat;
        }
        float pair[2] = {0.0f, 0.0f};
        if (readAttribute(child, "offset", text)) {
            NumberText::scanFloats(text.c_str(), pair, 2);
            import.offset = Vector2(pair[0], pair[1]);
        }
        float angle = 0.0f;
        // Degrees win when both angle attributes are present. Angles are stored in radians: 90
        // becomes about 1.5708.
        if (readAttribute(child, "angleDeg", text)) {
            NumberText::scanFloats(text.c_str(), &angle, 1);
            import.angle = angle * kDegreesToRadians;
        } else if (readAttribute(child, "angleRad", text)) {
            NumberText::scanFloats(text.c_str(), &angle, 1);
            import.angle = angle;
        }
        if (readAttribute(child, "scale", text)) {
            // pair may still hold the offset read above, which must not leak into the scale.
            pair[0] = 1.0f;
            pair[1] = 1.0f;
            NumberText::scanFloats(text.c_str(), pair, 2);
            import.scale = Vector2(pair[0], pair[1]);
        }
        if (readAttribute(child, "color", text))
            import.color = Color::parseColorFromString(text);
        // The number is used directly as a factor on all four channels, not on alpha alone: 0.5
        // turns a channel of 200 into 100.
        if (readAttribute(child, "alphaPercent", text)) {
            float factor = 0.0f;
            NumberText::scanFloats(text.c_str(), &factor, 1);
            import.color = Color(scaleChannel(import.color.r, factor), scaleChannel(import.color.g, factor),
                                 scaleChannel(import.color.b, factor), scaleChannel(import.color.a, factor));
        }
        // repeat counts extra copies: 0 adds the frame once, 2 adds it three times, and a negative
        // value adds nothing. Copies are how one frame stays visible longer at a fixed rate.
        for (int32_t i = 0; i <= repeat; ++i)
            mFrameImports.push_back(import);
    }

    std::string atlas;
    if (!readAttribute(node, "atlas", atlas)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "animation %s names no atlas; it has no frames\n", name);
        // Failure still goes through _finishLoading, so whoever waits for the callback gets an
        // answer.
        mFrameImports.clear();
        _finishLoading();
        return;
    }
    SharedPtr<Callback> loaded = static_pointer_cast<Callback>(SharedPtr<MemberCallback<SpriteAnimation>>(
        new MemberCallback<SpriteAnimation>(this, &SpriteAnimation::_loadedAtlas)));
    // Comes last because _loadedAtlas works from the imports, rate and name gathered above. The
    // callback holds this object's address, so the animation must still exist when the atlas load
    // is answered.
    TextureManager::getManager()->loadTextureAtlas(atlas, loaded);
}

// Second half of loading. Frames whose image is unknown are left out, so mFrames can be shorter
// than mFrameImports.
void SpriteAnimation::_loadedAtlas(void* data)
{
    auto* parameters = static_cast<TextureManager::AtlasLoadedCallbackParameters*>(data);
    if (!parameters->texture) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "animation %s: atlas %s did not load; it has no frames\n",
                       mName.c_str(), parameters->atlasName.c_str());
        mFrameImports.clear();
        _finishLoading();
        return;
    }
    mAtlasTexture = parameters->texture;

    TextureManager* manager = TextureManager::getManager();
    for (const FrameImport& import : mFrameImports) {
        // Asking the manager for a name it does not know would make it load a
        // file of that name instead of an atlas image.
        if (!manager->mTextures.count(import.textureName)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "animation %s: unknown frame image %s skipped\n",
                           mName.c_str(), import.textureName.c_str());
            continue;
        }
        SharedPtr<Texture> texture =
            manager->getTexture(import.textureName, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST, false);
        AnimationFrame frame{import.offset, texture->contentSize_ * import.scale, import.angle, import.color, texture};
        // The texture's own offset is added unscaled; projectCurrentFrame later scales the sum.
        if (texture->flags_ & TF_HAS_OFFSET)
            frame.offset += texture->offset_;
        // Images flagged as rotated get a quarter turn on top of the angle from the file.
        if (texture->flags_ & TF_ROTATED)
            frame.angle += kQuarterTurn;
        mFrames.push_back(frame);
    }
    // Counts the frames actually added, not those requested: 12 frames at 24 per second last 0.5.
    // A rate of 0 gives duration 0, which update treats as still.
    mDuration = mFPS > 0.0f ? static_cast<float>(mFrames.size()) / mFPS : 0.0f;
    mFrameImports.clear();
    _finishLoading();
}

void SpriteAnimation::_finishLoading()
{
    // Taken out first: the callback is answered once, and its receiver may
    // take ownership of this animation.
    SharedPtr<Callback> callback = mLoadCallback;
    mLoadCallback.reset();
    if (callback) {
        // Lives on the stack, so the receiver may read it only during the call.
        LoadedCallbackParameters parameters{this};
        callback->invoke(&parameters);
    }
}

// At 10 frames per second, t = 0.29999 gives f = 2.9999, within 0.001 of 3, so frame 3 shows; t =
// 0.27 gives 2.7 and stays on frame 2.
int32_t SpriteAnimation::_frameAtTime(float t) const
{
    // A time a hair below a frame boundary shows the frame that starts there:
    // single-precision steps such as 2 x 0.5 - 0.55 - 0.05 land just short
    // of the boundary they mean.
    const float f = t * mFPS;
    const float r = std::floor(f + 0.5f);
    return _frameIndex(r - f <= 0.001f ? r : f);
}

// Clamps to a valid index. With 4 frames, a time equal to the duration gives 4.0 and returns 3. An
// empty list returns 0, which is no valid index, so users of mFrames test for empty first.
int32_t SpriteAnimation::_frameIndex(float frame) const
{
    const float last = static_cast<float>(mFrames.size()) - 1.0f;
    if (!(frame > 0.0f) || last < 0.0f)
        return 0;
    if (frame >= last)
        return static_cast<int32_t>(last);
    return static_cast<int32_t>(frame);
}

// Returns what happened in this step; marker is written only together with EVENT_MARKER.
int SpriteAnimation::update(float dt, int& marker)
{
    if (mFrames.empty() || !mPlaying)
        return EVENT_NONE;
    // A still frame or a rate of 0 has nothing to advance; wrapping a zero
    // duration would report a loop on every step.
    if (!(mDuration > 0.0f))
        return EVENT_NONE;

    const float d = mDuration;
    const float n = static_cast<float>(mFrames.size());
    const float previous = mTime;
    const float step = static_cast<float>(mDirection) * dt * mSpeed;
    const float t = previous + step;
    int event = EVENT_NONE;

    if (t >= d) {
        switch (mPlaybackMode) {
        case PM_LOOP:
            // Keeps the overshoot so that the rhythm stays even: with d = 1, t = 1.1 continues at
            // 0.1. The markers start over with the new round.
            mTime = t - d;
            mNextMarker = mMarkers.begin();
            event = EVENT_LOOPED;
            break;
        case PM_PINGPONG:
            // Reflects the time at the end and skips one frame length, so the last frame is not
            // held twice. With 4 frames and d = 1, t = 1.1 gives 2 - 1.1 - 0.25 = 0.65, which is
            // frame 2 on the way back.
            mTime = 2.0f * d - t - d / n;
            mDirection = -1;
            event = EVENT_LOOPED;
            break;
        default:
            mTime = d;
            // Reported just on the step that arrives at the end; later steps start at d and give
            // EVENT_NONE.
            event = previous < d ? EVENT_ENDED : EVENT_NONE;
            break;
        }
    } else if (t > 0.0f || step >= 0.0f) {
        // Only a step that moves backwards can reach the start; a step of 0
        // (a zero frame time, or a speed of 0) leaves the time where it is.
        mTime = t;
    } else {
        switch (mPlaybackMode) {
        case PM_LOOP:
            mTime = t + d;
            event = EVENT_LOOPED;
            break;
        case PM_PINGPONG:
            // Mirror of the turn at the end: with 4 frames and d = 1, t = -0.1 gives 0.25 + 0.1 =
            // 0.35, so frame 1 follows frame 0.
            mTime = d / n - t;
            mDirection = 1;
            event = EVENT_LOOPED;
            break;
        default:
            mTime = d;
            event = previous > 0.0f ? EVENT_ENDED : EVENT_NONE;
            break;
        }
    }

    // At most one marker is reported per call, and it replaces a loop or end event of the same
    // step. Another marker already due waits for the next update.
    if (mNextMarker != mMarkers.end() && mTime >= mNextMarker->first) {
        marker = mNextMarker->second.id;
        ++mNextMarker;
        event = EVENT_MARKER;
    }
    mCurrentFrame = _frameAtTime(mTime);
    return event;
}

// Resumes from the current time; pause followed by play continues where it was.
void SpriteAnimation::play()
{
    mPlaying = true;
}

void SpriteAnimation::play(float t)
{
    mPlaying = true;
    mTime = t;
    mCurrentFrame = _frameAtTime(t);
    // A marker exactly at t is still to come, while earlier ones are skipped.
    mNextMarker = mMarkers.lower_bound(t);
}

void SpriteAnimation::play(float t, PlaybackMode mode, int loops)
{
    play(t);
    mPlaybackMode = mode;
    mLoopsLeft = loops;
}

void SpriteAnimation::pause()
{
    mPlaying = false;
}

// Unlike pause, this rewinds time, direction and markers; the playback mode stays as last set.
void SpriteAnimation::stop()
{
    mPlaying = false;
    mDirection = 1;
    mCurrentFrame = 0;
    mTime = 0.0f;
    mLoopsLeft = mLoopCount;
    mNextMarker = mMarkers.begin();
}

// A second marker at the same time replaces the first. The reset to begin() makes the new marker
// reachable, but markers already passed become pending again, so add markers before starting
// playback.
void SpriteAnimation::addMarkerEvent(float time, int markerId)
{
    mMarkers[time] = AnimationMarker{markerId};
    mNextMarker = mMarkers.begin();
}

Vector2 SpriteAnimation::getFrameSize() const
{
    if (mFrames.empty())
        return Vector2(0.0f, 0.0f);
    return mFrames[mCurrentFrame].size;
}

// With no frames the output arguments keep their previous values.
void SpriteAnimation::projectCurrentFrame(const Vector2& position, float angle, const Vector2& scale,
                                          Vector2& outPosition, float& outAngle, Vector2& outSize,
                                          Rect& outTextureRect, bool flip) const
{
    if (mFrames.empty())
        return;
    const AnimationFrame& frame = mFrames[mCurrentFrame];
    outSize = frame.size * scale;
    // A flipped sprite turns the other way: with angle 0.5 and a frame angle of 0.2 the result is
    // 0.3 instead of 0.7.
    outAngle = flip ? angle - frame.angle : angle + frame.angle;
    // The offset follows the sprite's scale and angle; the frame's own angle does not turn it.
    outPosition = position + (frame.offset * scale).rotated(angle);
    const Texture& texture = *frame.texture;
    outTextureRect = Rect(texture.minUV_, texture.maxUV_ - texture.minUV_);
}

} // namespace Torvane
