/*
 * Offers SDL events to the ads first and answers whether they took them. A window resize is noted
 * and passed on, a showing interstitial swallows pointer and key input, and otherwise the left
 * button or a finger may go to the offer wall. Window positions go through the letterbox fit into
 * screen coordinates, using the last size stored. A press the wall accepts starts a gesture, and
 * moves and releases are kept from the game while the wall says it is tracking.
 */
#include "AdInputFilter.h"
#include "Letterbox.h"

#include "Host/Ads/AdPlacement.h"
#include "Math/ScreenCoord.h"

#include <SDL.h>

namespace Rururuvo::Desktop {

bool AdInputFilter::handle(const SDL_Event& event)
{
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)) {
        setWindowSize(event.window.data1, event.window.data2);
        return false;
    }
    if (mAds.interstitialShowing()) {
        switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
            mAds.closeInterstitial();
            return true;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE)
                mAds.closeInterstitial();
            return true;
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_KEYUP:
            return true;
        // Quit and other window events still pass, so an interstitial does not hold back closing
        // or minimising.
        default:
            return false;
        }
    }
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        return event.button.button == SDL_BUTTON_LEFT &&
               _wallDown(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
    case SDL_MOUSEMOTION:
        return _wallMoved(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
    case SDL_MOUSEBUTTONUP:
        return event.button.button == SDL_BUTTON_LEFT && _wallUp();
    case SDL_FINGERDOWN:
        // SDL gives finger positions as fractions of the window: 0.5 in a window 640 wide is 320.
        return _wallDown(event.tfinger.x * static_cast<float>(mWindowWidth),
                         event.tfinger.y * static_cast<float>(mWindowHeight));
    case SDL_FINGERMOTION:
        return _wallMoved(event.tfinger.x * static_cast<float>(mWindowWidth),
                          event.tfinger.y * static_cast<float>(mWindowHeight));
    case SDL_FINGERUP:
        return _wallUp();
    default:
        return false;
    }
}

bool AdInputFilter::_pointInView(float windowX, float windowY, float& x, float& y) const
{
    const Viewport area = Letterbox::fit(mWindowWidth, mWindowHeight);
    if (area.width <= 0)
        return false;
    Letterbox::normalise(area, windowX, windowY, x, y);
    // Scales the normalised position to screen units: 0.25 on a screen 320 wide gives 80.
    x *= Torvane::ScreenCoord::sScreenSize.x;
    y *= Torvane::ScreenCoord::sScreenSize.y;
    return true;
}

bool AdInputFilter::_wallDown(float windowX, float windowY)
{
    OfferWallComponent* wall = mAds.offerWall();
    float x = 0.0f, y = 0.0f;
    return wall && _pointInView(windowX, windowY, x, y) && wall->touchDown(x, y);
}

bool AdInputFilter::_wallMoved(float windowX, float windowY)
{
    OfferWallComponent* wall = mAds.offerWall();
    if (!wall || !wall->tracking())
        return false;
    float x = 0.0f, y = 0.0f;
    if (_pointInView(windowX, windowY, x, y))
        wall->touchMoved(y);
    // Taken even when the position could not be mapped, since the gesture already belongs to the
    // wall.
    return true;
}

bool AdInputFilter::_wallUp()
{
    OfferWallComponent* wall = mAds.offerWall();
    if (!wall || !wall->tracking())
        return false;
    wall->touchUp();
    return true;
}

} // namespace Rururuvo::Desktop
