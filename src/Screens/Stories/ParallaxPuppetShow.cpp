/*
 * Runs a scripted cut-scene from loading to its end. start() may come before loading is done: the
 * request is kept, and _doneLoading(), which update() polls, begins the play. A playing update
 * advances mTime, fires the timed entries passed on the way, then steps the elements, the camera
 * and the transition. draw() shifts the elements around the camera position this leaves. Nodes,
 * animation managers and the transition are owned here and freed by _clearScene().
 */
#include "Screens/Stories/ParallaxPuppetShow.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/Sprite.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "SceneGraph/DrawableNode.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

ParallaxPuppetShow::ParallaxPuppetShow()
    : mLoaded(false), mStartRequested(false), mTime(0.0f), mPlaying(false), mPaused(false),
      mCamera(Torvane::Vector2(0.0f, 0.0f), Torvane::ScreenCoord::sScreenSize), mCameraAnimations(nullptr),
      mCameraCurveHeight(Torvane::ScreenCoord::sScreenSize.y), mTransition(nullptr), mDuration(-1.0f),
      mPendingLoads(0)
{
    mCameraController.initCamera(&mCamera);
}

ParallaxPuppetShow::~ParallaxPuppetShow()
{
    _clearScene();
}

// Each manager goes before its node, because tracks made in _readElementAnimation() hold pointers
// to that node. The lone pointers are nulled so that a second call deletes nothing twice.
void ParallaxPuppetShow::_clearScene()
{
    for (auto& entry : mElements) {
        delete entry.second.animations;
        delete entry.second.node;
    }
    mElements.clear();
    mCameraMoves.clear();
    mTransitions.clear();
    mAnimationCues.clear();
    mColorCues.clear();
    delete mTransition;
    mTransition = nullptr;
    delete mCameraAnimations;
    mCameraAnimations = nullptr;
}

void ParallaxPuppetShow::init(const std::string& path)
{
    _loadFromXml(path);
}

void ParallaxPuppetShow::start()
{
    if (!mLoaded) {
        mStartRequested = true;
        return;
    }
    _beginPlaying();
}

// Setting mTime to 0 is enough to rewind the cues, since what fires is worked out from the clock
// alone.
void ParallaxPuppetShow::_beginPlaying()
{
    mPlaying = true;
    mTime = 0.0f;
    if (mCameraAnimations)
        mCameraAnimations->playAnimation("CAMERA", Torvane::APM_ONCE, 0);
    if (mSoundtrack)
        mSoundtrack->play(1.0f);
}

void ParallaxPuppetShow::pause()
{
    mPaused = true;
    if (mSoundtrack)
        mSoundtrack->pause();
}

void ParallaxPuppetShow::resume()
{
    mPaused = false;
    if (mSoundtrack)
        mSoundtrack->resume();
}

void ParallaxPuppetShow::_doneLoading()
{
    // Returning here leaves mLoaded false, so update() tries again on its next call.
    if (mCameraAnimations) {
        Torvane::Animation* camera = mCameraAnimations->getAnimation("CAMERA");
        if (!camera || camera->getLength() == 0.0f)
            return; // the curves have not arrived yet
    }
    float lowest = 1000.0f;
    for (const auto& entry : mElements)
        lowest = std::min(lowest, entry.second.depth);
    // Lifts the depths by the whole part of the lowest one and allows 100 layers per unit of
    // depth. Depths -2, 0 and 0.5 give offset 2 and layers 0, 200 and 250, each plus its
    // layerBias.
    const float offset = lowest < 0.0f ? std::trunc(-lowest) : 0.0f;
    for (auto& entry : mElements) {
        ShowElement& element = entry.second;
        if (element.node)
            element.node->setLayer(static_cast<int>((element.depth + offset) * 100.0f) + element.layerBias);
    }
    mLoaded = true;
    if (mStartRequested) {
        mStartRequested = false;
        _beginPlaying();
    }
}

bool ParallaxPuppetShow::update(float dt)
{
    if (!mLoaded) {
        if (mCameraAnimations && mPendingLoads == 0)
            _doneLoading();
        return true;
    }
    if (!mPlaying)
        return false;
    if (mPaused)
        return true;
    const float prev = mTime;
    mTime = prev + dt;
    // Cues fire before the elements are stepped, so an animation started now already advances by
    // this dt below.
    _fireCameraMoves(prev, mTime);
    _fireTransitions(prev, mTime);
    _fireAnimationCues(prev, mTime);
    _fireColorCues(prev, mTime);
    for (auto& entry : mElements) {
        ShowElement& element = entry.second;
        if (!element.node)
            continue;
        if (element.animations)
            element.animations->update(dt);
        // The casts are unchecked: type must match the node's real class.
        if (element.type == ET_SKELETON)
            static_cast<Torvane::Skeleton*>(element.node)->update(dt);
        else
            static_cast<Torvane::Sprite*>(element.node)->update(dt);
    }
    mCameraController.update(dt);
    mCamera.update(dt);
    if (mTransition && mTransition->update(dt) == Torvane::Transition::TP_DONE) {
        delete mTransition;
        mTransition = nullptr;
    }
    // A duration of 0 or less, such as the initial -1, sets no timed end. The update that passes
    // the end still returns true; the next returns false.
    if (mTime > mDuration && mDuration > 0.0f) {
        mPlaying = false;
        if (mSoundtrack)
            mSoundtrack->stop();
    }
    return true;
}

// Camera curves take precedence: with them, mCameraMoves is not read. They supply only a height
// and the width follows the screen's shape, so on 1024 by 768 a height of 600 gives a width of
// 800.
void ParallaxPuppetShow::_fireCameraMoves(float prev, float now)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    if (mCameraAnimations) {
        mCameraAnimations->update(now - prev);
        mCamera.setPosition(mCameraCurvePos);
        mCamera.setSize(Torvane::Vector2(screen.x / screen.y * mCameraCurveHeight, mCameraCurveHeight));
        return;
    }
    // The window leaves out prev and includes now: with updates ending at 1.0 and 1.5, an entry at
    // 1.0 fires in the first and not again in the second.
    for (auto it = mCameraMoves.upper_bound(prev); it != mCameraMoves.end() && it->first <= now; ++it) {
        const CameraMove& move = it->second;
        Torvane::Vector2 startSize = mCamera.getSize();
        // Copied before startSize is replaced, so a move with startWidth 800 and endWidth -1 ends
        // at the size the camera had when the move fired, not at 800.
        Torvane::Vector2 endSize = startSize;
        if (move.startWidth != -1.0f)
            startSize = Torvane::Vector2(move.startWidth, move.startWidth * screen.y / screen.x);
        if (move.endWidth != -1.0f)
            endSize = Torvane::Vector2(move.endWidth, move.endWidth * screen.y / screen.x);
        mCameraController.setMovement(move.startPos, startSize);
        mCameraController.queueMovement(move.endPos, endSize, move.duration, 0.0f, 0.0f, false);
    }
}

void ParallaxPuppetShow::_fireTransitions(float prev, float now)
{
    for (auto it = mTransitions.upper_bound(prev); it != mTransitions.end() && it->first <= now; ++it) {
        // One transition runs at a time; of two due in the same window, the later key wins.
        delete mTransition;
        mTransition = Torvane::TransitionLoader::createTransition(static_cast<unsigned int>(it->second.type));
        if (mTransition)
            mTransition->setup(it->second.duration, it->second.properties);
    }
}

void ParallaxPuppetShow::_fireAnimationCues(float prev, float now)
{
    for (auto it = mAnimationCues.upper_bound(prev); it != mAnimationCues.end() && it->first <= now; ++it) {
        ShowElement* element = _findElement(it->second.element);
        if (!element || !element->animations)
            continue;
        // The manager refuses names it lacks; say so rather than fail quietly.
        if (!element->animations->getAnimation(it->second.animation)) {
            Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                    "%s: cue names no animation %s of %s\n", mPath.c_str(),
                                    it->second.animation.c_str(), it->second.element.c_str());
            continue;
        }
        element->animations->playAnimation(it->second.animation, Torvane::APM_ONCE, 0);
    }
}

void ParallaxPuppetShow::_fireColorCues(float prev, float now)
{
    for (auto it = mColorCues.upper_bound(prev); it != mColorCues.end() && it->first <= now; ++it) {
        ShowElement* element = _findElement(it->second.element);
        if (!element || !element->node)
            continue;
        if (element->type == ET_SKELETON)
            static_cast<Torvane::Skeleton*>(element->node)->setColor(it->second.color);
        else
            static_cast<Torvane::Sprite*>(element->node)->mColor = it->second.color;
    }
}

ParallaxPuppetShow::ShowElement* ParallaxPuppetShow::_findElement(const std::string& name)
{
    // Several entries may share a name, and find() yields just one of them. The pointer stays
    // valid until that entry is erased, as multimap nodes do not move.
    auto it = mElements.find(name);
    return it == mElements.end() ? nullptr : &it->second;
}

void ParallaxPuppetShow::draw()
{
    if (!mLoaded)
        return;
    Torvane::Vector2 centre = mCamera.getPosition();
    Torvane::Vector2 size = mCamera.getSize();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_IMMEDIATE_LAYERED);
    Torvane::SpriteBatch::setCameraProjectionMatrix(centre, size);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    for (auto& entry : mElements) {
        ShowElement& element = entry.second;
        if (!element.node)
            continue;
        // Parallax about the camera centre: with centre x 40 and p.x 100, depth 0 draws at 100,
        // 0.5 at 130 and -0.5 at 70.
        const Torvane::Vector2 p = element.node->getLocalPosition();
        element.node->setLocalPosition(p + (p - centre) * element.depth);
        element.node->draw(&mSpriteBatch);
        // Without putting the position back, the shift would add up from frame to frame.
        element.node->setLocalPosition(p);
    }
    mSpriteBatch.flush();
    if (mTransition)
        mTransition->draw();
}

} // namespace Rururuvo
