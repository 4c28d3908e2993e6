#pragma once

#include "Screens/Menus/SettingsPageSlide.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/PropertyList.h"

namespace Rururuvo {

// The options screen: music and sound switches stored in the player
// database, the graphics quality, and the way to the language picker, the
// profile panel and the credits. It shares a scrolling tiled background with
// the profile and reset panels and slides its buttons sideways between them.
class Screen_Settings : public VLScreen {
public:
    Screen_Settings();
    ~Screen_Settings() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // The paid edition's store page; both arguments are ignored.
    static void goUpsell(Torvane::PropertyList properties, bool);
    static void goKorrinUpsell(Torvane::PropertyList properties);
    static void goTillowmere2Upsell(Torvane::PropertyList properties);

    void _buildUI();
    void _finishedLoadingWidgets(void* data);
    void _updateAudioButtons();
    void _updateGraphicsButtonText();

    SettingsPageSlide mSlide;
    bool mSkipIntro;

private:
    void _toggleMusic();
    void _toggleSound();
    void _cycleGraphicsQuality();
    void _toggleMarketingMode();
    void _cycleDuckLockMode();
    void _leaveFor(unsigned int screen);
};

} // namespace Rururuvo
