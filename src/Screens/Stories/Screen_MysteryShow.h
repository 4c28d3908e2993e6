#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"

namespace Torvane {
class SkeletonActor;
class SoundEffectInstance;
class Sprite;
} // namespace Torvane

namespace Rururuvo {

class Screen_Popup;

// The mystery storyline's level intro: the mystery duck hops onto the stage
// of the level-change curtain below this screen, performs the act of its
// pack (wand, curtain, box or hat) and asks the curtain to open. Everything
// is placed relative to the curtain's stage, so it moves with the curtain.
class Screen_MysteryShow : public VLScreen {
public:
    enum VerarovArozAnimationState {
        MDAS_NONE = 0,
        MDAS_ARRIVAL = 1,
        MDAS_HOP_ENTRANCE = 2,
        MDAS_WAND_INTRO = 3,
        MDAS_CURTAIN_INTRO = 4,
        MDAS_BOX_INTRO = 5,
        MDAS_HAT_INTRO = 6,
    };

    enum WidgetIds { W_SKIP_PROMPT = 2 };

    static constexpr int BOX_SOUND_GROUP = 410;

    Screen_MysteryShow();
    ~Screen_MysteryShow() override;

    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // The size factor of the duck and the props: 1 on the 320 x 480 design screen.
    static float stageScale();
    // The act a pack plays: wand, curtain, box and hat in turn.
    static VerarovArozAnimationState actForPack(int packIndex);

    // The curtain screen below, or null.
    static Screen_Popup* _curtainScreen();
    // Screen pixels of a stage position given in screen fractions.
    Torvane::Vector2 _stageCoord(float fx, float fy) const;
    // Where the duck stands now, in screen pixels.
    Torvane::Vector2 _duckPosition() const;
    void _finishedLoadingWidgets(void* result);
    void _gotSE(void* params);
    void _playAnimation(VerarovArozAnimationState state);
    void _spriteEventCallback(void* event);
    // Asks the curtain to open on the level.
    void _finish();
    void _updateCurtainAct(float t);
    void _updateBoxAct(float t);
    void _playDuck(const char* name, int mode);

    Torvane::SkeletonActor* mDuck;
    VerarovArozAnimationState mState;
    float mStateTime;
    int mStep;
    int mPackIndex;
    Torvane::Sprite* mCurtain;
    Torvane::Sprite* mBoxTop;
    Torvane::Sprite* mBoxBottom;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mBoxSound;
    float mSkipTimer;
    bool mExiting;
};

} // namespace Rururuvo
