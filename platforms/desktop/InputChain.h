#pragma once

#include "AdInputFilter.h"
#include "InputRouter.h"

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
    void setModal(HostAlertView* modal);

    void handle(const SDL_Event& event);
    // Everything waiting in SDL's queue, in order.
    void pump();

    InputRouter& router() { return mRouter; }

private:
    AdInputFilter mAds;
    InputRouter mRouter;
    HostAlertView* mModal = nullptr;
};

} // namespace Rururuvo::Desktop
