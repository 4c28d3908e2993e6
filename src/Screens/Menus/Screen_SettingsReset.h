#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Screens/Menus/SettingsPageSlide.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <map>

namespace Rururuvo {

// Erases the player's progress. Three code buttons must be tapped in a fixed
// order of four taps, then a dialogue confirms; the host reinstalls the
// player database, and the page puts back what a fresh install must not
// lose (the switches in memory, the player's age) before it reports the
// reset and slides back to the profile page in the device's language.
class Screen_SettingsReset : public VLScreen, public Torvane::MessageReceiver {
public:
    // The button index (widget id - 30) expected at each correct tap.
    static const int RESET_ORDER[4];
    static constexpr float BOUNCE_SECONDS = 0.4f;

    Screen_SettingsReset();
    ~Screen_SettingsReset() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    // Never consumes: the dialogue answers go on to other receivers.
    bool messageRx(const Torvane::Message& message) override;

    void _buildUI();
    void _curveLoadCallback(void* data);
    void _finishedLoadingWidgets(void* data);

    SettingsPageSlide mSlide;
    bool mFacebookLoggedIn;
    bool mTwitterLoggedIn;
    Torvane::SharedPtr<Torvane::Curve> mBounceCurve;
    int mLoadedCurves;
    bool mCurvesReady;
    bool mReloadFontsOnLeave;
    bool mResetDone;
    int mCorrectTaps;
    // Per code button: seconds since its last tap, up to BOUNCE_SECONDS.
    std::map<int, float> mBounceTimers;

private:
    void _codeTap(int widgetId);
    void _resetGame();
    void _resetDoneClosed();
};

} // namespace Rururuvo
