#pragma once

#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"

#include <cstdint>

namespace Torvane {
class Camera;
class CameraController;
class SkeletonActor;
class Widget_Label;
class Widget_Toggle;
} // namespace Torvane

namespace Rururuvo {

// A developer's look at the skeleton characters: one actor at a time over
// its room, stepping through its animations. Everything is drawn in screen
// space; the camera only turns world sizes into pixels.
class Screen_AnimationTest : public VLScreen {
public:
    static constexpr int NEXT_BUTTON = 0;
    static constexpr int PREVIOUS_BUTTON = 1;
    static constexpr int BACK_BUTTON = 2;
    static constexpr int MODE_TOGGLE = 3;
    static constexpr int FLAG_TOGGLE = 4;
    static constexpr int NAME_LABEL = 5;
    static constexpr int REPLAY_BUTTON = 6;
    static constexpr int PREVIOUS_ACTOR_BUTTON = 7;
    static constexpr int NEXT_ACTOR_BUTTON = 8;
    static constexpr int BACKDROP_LABEL = 502;
    static constexpr int OVERLAY_LABEL = 999;
    static constexpr int ACTOR_COUNT = 3;
    static constexpr int ACTOR_LAYER = 100;

    struct ActorRow {
        const char* skeleton;
        const char* description;
    };
    static const ActorRow SKELETON_ACTORS[ACTOR_COUNT];

    Screen_AnimationTest();
    ~Screen_AnimationTest() override;

    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // The screen point of an offset in world units from the screen centre.
    Torvane::Vector2 screenPositionFor(const Torvane::Vector2& offset) const;

    void _finishedLoadingWidgets(void* result);
    void _playAnimation(int which);
    void _changeActor(int step);
    void _createActor();
    void _reloadCurrentActor();
    void _resetActorPlayingState();

    Torvane::Camera* mCamera;
    Torvane::CameraController* mCameraController;
    Torvane::Widget_Label* mNameLabel;
    Torvane::Widget_Toggle* mModeToggle;
    Torvane::Widget_Toggle* mFlagToggle;
    Torvane::SkeletonActor* mActor;
    uint32_t mActorIndex;
};

} // namespace Rururuvo
