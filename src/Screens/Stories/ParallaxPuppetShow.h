#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"
#include "Utilities/PropertyList.h"

#include <libxml/tree.h>

#include <map>
#include <string>

namespace Torvane {
class AnimationManager;
class DrawableNode;
class SoundEffectInstance;
class Transition;
} // namespace Torvane

namespace Rururuvo {

// Plays one cut-scene script (".ps"): sprites and skeletons at parallax
// depths, a camera moved by scripted moves or driven by curves, timed screen
// transitions and cues. Time moves only through update; everything whose
// time falls in the window an update covers fires in that update.
class ParallaxPuppetShow {
public:
    enum ElementType { ET_SPRITE = 0, ET_SKELETON = 1 };

    struct ShowElement {
        Torvane::DrawableNode* node = nullptr;
        Torvane::AnimationManager* animations = nullptr;
        ElementType type = ET_SPRITE;
        float depth = 0.0f;
        int layerBias = 0;
    };
    struct CameraMove {
        Torvane::Vector2 startPos;
        Torvane::Vector2 endPos;
        float startWidth = -1.0f;
        float endWidth = -1.0f;
        float duration = 0.0f;
    };
    struct TransitionData {
        int type = 1;
        float duration = 0.0f;
        Torvane::PropertyList properties;
    };
    struct AnimationCue {
        std::string element;
        std::string animation;
    };
    struct ColorCue {
        std::string element;
        Torvane::Color color;
    };

    ParallaxPuppetShow();
    ~ParallaxPuppetShow();
    ParallaxPuppetShow(const ParallaxPuppetShow&) = delete;
    ParallaxPuppetShow& operator=(const ParallaxPuppetShow&) = delete;

    void init(const std::string& path);
    void start();
    // False only once the show has ended.
    bool update(float dt);
    void draw();
    // A covered show holds its clock too, so picture and soundtrack stay in step.
    void pause();
    void resume();

    void _clearScene();
    void _doneLoading();
    void _fireCameraMoves(float prev, float now);
    void _fireTransitions(float prev, float now);
    void _fireAnimationCues(float prev, float now);
    void _fireColorCues(float prev, float now);

    // Reading a script.
    void _loadFromXml(const std::string& path);
    void _gotXmlFile(void* params);
    void _skeletonLoaded(void* params);
    static ElementType _stringToElementType(const std::string& text);
    static int _stringToTransitionType(const std::string& text);

    void _readScene(xmlNode* section);
    void _readCamera(xmlNode* camera);
    void _readCameraCurves(xmlNode* curves);
    void _readElement(xmlNode* element);
    void _readCameraMove(xmlNode* move);
    void _readTransition(xmlNode* transition);
    void _readElementAnimation(xmlNode* animation);
    void _readCue(xmlNode* cue, bool colour);
    ShowElement* _findElement(const std::string& name);
    void _beginPlaying();

    bool mLoaded;
    bool mStartRequested;
    float mTime;
    bool mPlaying;
    bool mPaused;
    Torvane::Camera mCamera;
    Torvane::CameraController mCameraController;
    Torvane::AnimationManager* mCameraAnimations;
    Torvane::Vector2 mCameraCurvePos;
    float mCameraCurveHeight;
    Torvane::SpriteBatch mSpriteBatch;
    std::multimap<std::string, ShowElement> mElements;
    std::multimap<float, CameraMove> mCameraMoves;
    std::multimap<float, TransitionData> mTransitions;
    std::multimap<float, AnimationCue> mAnimationCues;
    std::multimap<float, ColorCue> mColorCues;
    Torvane::Transition* mTransition;
    float mDuration;
    int mPendingLoads;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mSoundtrack;
    // The script being read, for messages.
    std::string mPath;
};

} // namespace Rururuvo
