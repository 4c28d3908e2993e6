#include "InputChain.h"

#include "Host/HostAlertView.h"

#include <SDL.h>

#include <utility>

namespace Rururuvo::Desktop {

InputChain::InputChain(AdPlacement& ads, InputRouter::WindowActions actions) : mAds(ads), mRouter(std::move(actions))
{
}

void InputChain::setWindowSize(int width, int height)
{
    mAds.setWindowSize(width, height);
    mRouter.setWindowSize(width, height);
}

void InputChain::setModal(HostAlertView* modal)
{
    mModal = modal;
    mRouter.setModal(modal);
}

void InputChain::handle(const SDL_Event& event)
{
    const bool covered = mModal && mModal->isAlertShowing();
    // The ads still learn the window's size under the modal.
    const bool adsSee = !covered || event.type == SDL_WINDOWEVENT;
    if (adsSee && mAds.handle(event))
        return;
    mRouter.handle(event);
}

void InputChain::pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event);
}

} // namespace Rururuvo::Desktop
