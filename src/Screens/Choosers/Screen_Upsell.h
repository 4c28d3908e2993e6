#pragma once

#include "Screens/Base/VLScreen.h"
#include "Utilities/PropertyList.h"

namespace Rururuvo {

// The advert page of the paid edition: a description, a picture with
// language variants, a button that only announces itself, and a way back.
// Reached at the end of a level ("FromLevel" 1), leaving it carries on
// with the pack; otherwise it returns to the screen below.
class Screen_Upsell : public VLScreen {
public:
    static constexpr int PAGE = 0;
    static constexpr int DESCRIPTION = 1;
    static constexpr int ANNOUNCE_BUTTON = 4;
    static constexpr int BACK_BUTTON = 5;
    static constexpr int PICTURE = 10;
    static constexpr int MUSIC_GROUP = 1;

    Screen_Upsell();
    ~Screen_Upsell() override;

    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // The description's start scale on a page of that on-screen width.
    static float textScaleFor(float pageWidth, float lineHeight);

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _layOutDescription();
    void _fileExistsCallback(void* result);

    Torvane::PropertyList mProperties;
    bool mFromLevel;
};

} // namespace Rururuvo
