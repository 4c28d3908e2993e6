#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

namespace Torvane {
class Curve;
class Skeleton;
class SkeletonActor;
class Texture;
} // namespace Torvane

namespace Rururuvo {

// The credits page: the lead character walks across a scrolling page in an
// endless cycle under a multiplied lighting picture, with links, the version
// and, when the other game is installed, its car driving behind.
class Screen_Credits : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int BACKGROUND = 0;
    static constexpr int BACK_BUTTON = 1;
    static constexpr int HELP_BUTTON = 2;
    static constexpr int TERMS_BUTTON = 3;
    static constexpr int VERSION_LABEL = 4;
    static constexpr int PRIVACY_BUTTON = 5;
    static constexpr int CAR_BUTTON = 99;
    static constexpr int THANKS_DIALOGUE_ID = 2;
    static constexpr float WALK_CYCLE = 7.5f;

    Screen_Credits();
    ~Screen_Credits() override;

    void enter() override;
    void exit() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // Where the walker stands at that time of the cycle, in screen points.
    static Torvane::Vector2 walkerPosition(float cycleTime, const Torvane::Vector2& screen);

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _skeletonLoadedCallback(void* result);
    void _updateCar(float elapsed);

    Torvane::SharedPtr<Torvane::Texture> mLightingTexture;
    Torvane::SharedPtr<Torvane::Texture> mEndcapTexture;
    Torvane::SharedPtr<Torvane::Curve> mBounceCurve;
    bool mVintropeInstalled;
    bool mAchievementReported;
    int mLevelCountdown;
    Torvane::SkeletonActor* mCharacter;
    Torvane::Skeleton* mCar;
    float mWalkTime;
    float mCarTime;
    bool mCarGrowing;
    bool mCarShrinking;
    bool mCarGrown;
    float mBounceTime;
    float mCarBaseY;
    Torvane::Vector2 mCarBaseScale;
    Torvane::Vector2 mCarButtonBaseSize;
};

} // namespace Rururuvo
