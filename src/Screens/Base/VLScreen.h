#pragma once

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/SpriteBatch.h"
#include "ScreenManagement/GameScreen.h"
#include "Utilities/Message.h"

namespace Torvane {
class WidgetManager;
}

namespace Rururuvo {

// Base of every game screen: the engine's screen joined to a widget manager
// of its own, which reports its widgets' events back to the screen.
class VLScreen : public Torvane::GameScreen, public Torvane::WidgetManagerEventHandler {
public:
    explicit VLScreen(unsigned int screenId);
    ~VLScreen() override;
    VLScreen(const VLScreen&) = delete;
    VLScreen& operator=(const VLScreen&) = delete;

    // A covered screen must not keep a finger captured by one of its widgets.
    void beingStacked() override;
    void touchDown(int fingerId, Torvane::Vector2 position) override;
    void touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition) override;
    void touchUp(int fingerId, Torvane::Vector2 position) override;
    // Press and release sounds of push buttons.
    void handleFocus(Torvane::Widget* widget, Torvane::FocusEvent event) override;

    // The menu screens' projection: screen pixels, origin top left, drawn a
    // little in front of the camera so that z = 0 stays inside near..far.
    static void setScreenProjection();
    // Draws the widget layers of a menu screen: layer 1 multiplied onto what
    // is below, the others laid over it (premultiplied).
    static void drawWidgetLayers(Torvane::WidgetManager& widgets, Torvane::SpriteBatch& batch);
    // Draws every widget layer laid over (premultiplied), in two batches:
    // the layers below `secondBatchLayer`, then that one and those above.
    static void drawWidgetsInTwoBatches(Torvane::WidgetManager& widgets, Torvane::SpriteBatch& batch,
                                        int secondBatchLayer);
    // Applies the queued screen operations behind the game's loading fade.
    static void commitWithStandardFade();

    // Asks the host whether the network is up; the answer arrives while this runs.
    void _checkNetwork();
    // True only for the answer to this screen's own outstanding check, which
    // it then closes; connected tells what the host found.
    bool _networkStatusArrived(const Torvane::Message& message, bool& connected);

    Torvane::SpriteBatch mSpriteBatch;
    Torvane::WidgetManager* mWidgetMgr;
    bool mWaitingForNetwork;
};

} // namespace Rururuvo
