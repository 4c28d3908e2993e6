/*
 * Sends the same click through an input chain twice, first with the host's modal showing and then
 * after it is dismissed, and reads the offer wall's tracking state to see who took the press.
 * Placeholder ads fill the wall, which is set up before either click.
 */
#include "InputChain.h"

#include "Host/Ads/AdPlacement.h"
#include "Host/HostAlertView.h"
#include "Math/ScreenCoord.h"
#include "Network/ServiceSettings.h"
#include "Utilities/MainThreadQueue.h"

#include "SdlTestEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using namespace Rururuvo::Desktop::TestEvents;

// Under the host's modal nothing but the modal is drawn: a click on an offer
// wall cell then is the modal's, and the wall's again once the modal closes.
TEST(InputChain, TheModalCoversTheAds)
{
    Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
    Torvane::ServiceSettings::reset();
    Torvane::ServiceSettings::set("ads_placeholder", "1");
    Torvane::MainThreadQueue::reset();
    Rururuvo::AdPlacement ads;
    Rururuvo::HostAlertView modal;
    Rururuvo::Desktop::InputChain chain(ads, {});
    chain.setModal(&modal);
    // Twice the design size in both directions, so the click at (200, 200) is the design point
    // (100, 100).
    chain.setWindowSize(640, 960);
    ads.setUpOfferWall();
    Torvane::MainThreadQueue::drain();
    ASSERT_NE(ads.offerWall(), nullptr);
    ASSERT_GT(ads.offerWall()->numAds(), 0);

    Rururuvo::HostAlertRequest request;
    request.buttons = {"OK"};
    modal.showAlert(request);
    chain.handle(leftButton(SDL_MOUSEBUTTONDOWN, 200, 200));
    EXPECT_FALSE(ads.offerWall()->tracking()) << "the wall took a click under the modal";
    // The release is sent under the modal too, so that no button is still held when the second
    // click starts.
    chain.handle(leftButton(SDL_MOUSEBUTTONUP, 200, 200));

    modal.dismiss();
    ASSERT_FALSE(modal.isAlertShowing());
    chain.handle(leftButton(SDL_MOUSEBUTTONDOWN, 200, 200));
    EXPECT_TRUE(ads.offerWall()->tracking());
    chain.handle(leftButton(SDL_MOUSEBUTTONUP, 200, 200));
    EXPECT_FALSE(ads.offerWall()->tracking());

    Torvane::MainThreadQueue::reset();
    Torvane::ServiceSettings::reset();
}

} // namespace
