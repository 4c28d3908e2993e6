#pragma once

#include "Screens/Menus/SettingsPageSlide.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

namespace Torvane {
class Widget_Label;
class Widget_NumberSpinner;
} // namespace Torvane

namespace Rururuvo {

// Asks the player's age on a number spinner and keeps it in the player
// database. At first start ("BootSet") there is no way back and the age
// leads on to the main menu; from the profile page it is one more settings
// page that slides back when done.
class Screen_AgeGate : public VLScreen, public Torvane::MessageReceiver {
public:
    Screen_AgeGate();
    ~Screen_AgeGate() override;

    void enter() override;
    void exit() override {}
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    int coveringLayer() const override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message&) override { return false; }

    // The stored age at full width, -1 while it was never asked (the seed's
    // negative value), 0 when there is no row; found tells which. An age
    // answered in this run that the database did not take holds instead;
    // a database the game has not open is read from its file. Everything
    // that decides on the age reads it here.
    static int readStoredAge(bool* found = nullptr);
    // Inserts the row when it is missing, so that the age is never lost;
    // an age refused is held for the run.
    static bool storeAge(int age);

    void _buildUI();
    void _finishedLoadingWidgets(void* data);
    void _onAgeChange(int age);

    SettingsPageSlide mSlide;
    bool mBoot;
    // Both owned by the widget manager.
    Torvane::Widget_NumberSpinner* mSpinner;
    Torvane::Widget_Label* mAgeLabel;
    // Below 1: none chosen.
    int mAge;

private:
    void _createSpinner(int storedAge);
};

} // namespace Rururuvo
