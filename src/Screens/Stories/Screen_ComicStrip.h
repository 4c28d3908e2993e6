#pragma once

#include "Screens/Base/VLScreen.h"

#include <memory>

namespace Torvane {
class ComicStrip;
}

namespace Rururuvo {

// The intro comic: eight panels cut from six pictures, each seen through a
// camera that holds, pans or zooms, with fades, a wipe and a shake between
// them. Taps skip ahead; at the end the level chooser replaces the stack.
class Screen_ComicStrip : public VLScreen {
public:
    enum WidgetIds { W_FINGER_CATCHER = 0, W_RESTART = 1 };

    Screen_ComicStrip();
    ~Screen_ComicStrip() override;

    void loadPropertyList(const Torvane::PropertyList&) override {}
    void enter() override;
    void exit() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    void backKeyPressed() override;

    void endStrip();
    // Replaces the stack with one screen behind a one-second fade through white.
    static void _replaceStackThroughWhite(unsigned int screenId);

    std::unique_ptr<Torvane::ComicStrip> mComic;
    bool mEnded;
};

} // namespace Rururuvo
