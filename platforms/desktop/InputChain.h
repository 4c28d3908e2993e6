#pragma once

#include "AdInputFilter.h"
#include "InputRouter.h"

#include <functional>
#include <utility>

union SDL_Event;

namespace Rururuvo {
class AdPlacement;
class HostAlertView;
} // namespace Rururuvo

namespace Rururuvo::Desktop {

// The path every SDL event of the window takes: the stand-in ads first, which
// keep what lands on their own visible parts, then the input router. While
// the host's modal shows, nothing else is drawn over the game, so the router
// (which gives the modal the pointer) gets every event.
class InputChain {
public:
    InputChain(AdPlacement& ads, InputRouter::WindowActions actions);

    void setWindowSize(int width, int height);
    // Where the window's real size (window units) is read: a size event's own
    // figures are SDL's, which after a change the window system did not grant
    // are not the window's. Read at every size event and every pump.
    void setWindowSizeSource(std::function<void(int& width, int& height)> source) { mWindowSize = std::move(source); }
    // The window's size taken from the source again (after a fullscreen toggle).
    void syncWindowSize();
    void setModal(HostAlertView* modal);

    void handle(const SDL_Event& event);
    // Everything waiting in SDL's queue, in order.
    void pump();

    InputRouter& router() { return mRouter; }

private:
    AdInputFilter mAds;
    InputRouter mRouter;
    HostAlertView* mModal = nullptr;
    std::function<void(int&, int&)> mWindowSize;

    void _dispatch(const SDL_Event& event);
};

} // namespace Rururuvo::Desktop
