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

void InputChain::syncWindowSize()
{
    int width = 0, height = 0;
    if (mWindowSize)
        mWindowSize(width, height);
    if (width > 0 && height > 0)
        setWindowSize(width, height);
}

void InputChain::handle(const SDL_Event& event)
{
    const bool resized = event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                           event.window.event == SDL_WINDOWEVENT_RESIZED);
    int width = 0, height = 0;
    if (resized && mWindowSize)
        mWindowSize(width, height);
    if (width > 0 && height > 0) {
        SDL_Event real = event;
        real.window.data1 = width;
        real.window.data2 = height;
        _dispatch(real);
        return;
    }
    _dispatch(event);
}

void InputChain::_dispatch(const SDL_Event& event)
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
    // A window can change its size without SDL noticing (it may already
    // believe the new size after a toggle that was not granted).
    syncWindowSize();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event);
}

} // namespace Rururuvo::Desktop
