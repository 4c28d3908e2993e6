#pragma once

#include "Screens/Menus/SettingsPageSlide.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <map>

namespace Rururuvo {

// The profile page of the settings: a column of buttons whose members follow
// what the host reports (cloud store, social and development logins), the
// way to the reset page and to the age gate. A button that logs out fades,
// then its slot closes. The column slides in and out with the other pages.
class Screen_SettingsProfile : public VLScreen, public Torvane::MessageReceiver {
public:
    // Button timer values: shown and holding its slot; the start of leaving.
    static constexpr float SHOWN = 2.0f;
    static constexpr float LEAVING = 1.0f;

    Screen_SettingsProfile();
    ~Screen_SettingsProfile() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    void _buildUI();
    void _curveLoadCallback(void* data);
    void _finishedLoadingWidgets(void* data);
    void _updateCloudButton();
    void _updateAllowFacebookPostsButton();

    SettingsPageSlide mSlide;
    // Column buttons by id, stacked in ascending id order: above 1 shown,
    // in (0, 1] leaving, 0 or less hidden without a slot.
    std::map<int, float> mButtonTimers;
    Torvane::Vector2 mColumnStart;
    Torvane::Vector2 mColumnStep;
    bool mCurveLoaded;

private:
    void _placeColumn(Torvane::Vector2 position, float elapsed);
    void _showButton(int id);
};

} // namespace Rururuvo
