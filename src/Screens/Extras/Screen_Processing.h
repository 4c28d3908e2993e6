#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <map>
#include <string>

namespace Torvane {
class Curve;
}

namespace Rururuvo {

// The wait screen while the host loads another title's store sheet. When the
// network is down, or the sheet has not shown after five seconds, it cancels
// the sheet, has the store page opened by its address and removes itself.
class Screen_Processing : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int PANEL = 10;
    static constexpr int PANEL_SHADE = 11;
    static constexpr int SPINNER = 50;
    static constexpr int CANCEL_BUTTON = 52;
    static constexpr int SECOND_CANCEL_BUTTON = 62;
    static constexpr float FADE_LENGTH = 0.5f;
    static constexpr float SHEET_TIMEOUT = 5.0f;

    Screen_Processing();
    ~Screen_Processing() override;

    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void enter() override;
    void exit() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // Where a sliding button waits off screen: beside the side it is on, or
    // below the screen when it is centred.
    static Torvane::Vector2 startPositionFor(const Torvane::Vector2& layout, const Torvane::Vector2& screen);

    void _curveLoadCallback(void* result);
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    // Cancels the sheet and asks for the store page by address; true when a
    // page was asked for.
    bool _openStorePageInstead();
    // Takes this screen off the stack before the current update returns.
    void _removeNow();
    void _applyFade(float value);

    std::string mProduct;
    Torvane::SharedPtr<Torvane::Curve> mFadeCurve;
    float mFadeTime;
    bool mFadingOut;
    bool mIntroRunning;
    bool mReady;
    bool mBackPressed;
    float mWaitTime;
    bool mPaused;
    bool mGoNow;
    // Set once the screen has queued its own removal: nothing more is sent.
    bool mRemoving;
    bool mSheetCancelled;
    std::map<int, Torvane::Vector2> mLayoutPositions;
    std::map<int, Torvane::Vector2> mStartPositions;
};

} // namespace Rururuvo
