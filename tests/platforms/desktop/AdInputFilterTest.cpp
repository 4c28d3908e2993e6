#include "AdInputFilter.h"

#include "Host/Ads/AdPlacement.h"
#include "Math/ScreenCoord.h"
#include "Network/ServiceSettings.h"
#include "Utilities/MainThreadQueue.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using Rururuvo::AdPlacement;
using Rururuvo::Desktop::AdInputFilter;

// The ads' filter on a window twice the 320 x 480 view, so a view point is
// half the window point.
class AdInputFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        Torvane::ServiceSettings::reset();
        Torvane::MainThreadQueue::reset();
        filter.setWindowSize(640, 960);
    }

    void TearDown() override
    {
        Torvane::MainThreadQueue::reset();
        Torvane::ServiceSettings::reset();
    }

    static SDL_Event button(Uint32 type, float viewX, float viewY, Uint8 which = SDL_BUTTON_LEFT)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = which;
        event.button.x = static_cast<int>(viewX * 2.0f);
        event.button.y = static_cast<int>(viewY * 2.0f);
        return event;
    }

    static SDL_Event motion(float viewX, float viewY)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = static_cast<int>(viewX * 2.0f);
        event.motion.y = static_cast<int>(viewY * 2.0f);
        return event;
    }

    AdPlacement ads;
    AdInputFilter filter{ads};
};

// With no ad to show there is no wall, and a click anywhere is the game's.
TEST_F(AdInputFilterTest, WithoutOffersThereIsNoWallToCatchClicks)
{
    Torvane::ServiceSettings::set("ads_placeholder", "0");
    ads.setUpOfferWall();
    EXPECT_EQ(ads.offerWall(), nullptr);
    EXPECT_FALSE(filter.handle(button(SDL_MOUSEBUTTONDOWN, 130.0f, 220.0f)));
    EXPECT_FALSE(filter.handle(button(SDL_MOUSEBUTTONUP, 130.0f, 220.0f)));
}

// The wall (26, 9.6, 220 x 422.4) is transparent: only its loaded cells,
// cut at its frame, take the mouse; the rest of its frame is the game's.
TEST_F(AdInputFilterTest, TheWallTakesOnlyClicksOnACellOnShow)
{
    Torvane::ServiceSettings::set("ads_placeholder", "1");
    ads.setUpOfferWall();
    ASSERT_NE(ads.offerWall(), nullptr);
    // The cells' loads are dropped: nothing on show yet.
    Torvane::MainThreadQueue::reset();
    EXPECT_FALSE(filter.handle(button(SDL_MOUSEBUTTONDOWN, 100.0f, 100.0f))) << "an empty wall took a click";
    EXPECT_FALSE(filter.handle(button(SDL_MOUSEBUTTONUP, 100.0f, 100.0f)));

    // The first cell alone loads: view y 49.6 to 238.6.
    ads.offerWall()->ads()[0]->showAd();
    Torvane::MainThreadQueue::drain();
    ASSERT_EQ(ads.offerWall()->numAds(), 1);

    struct Case {
        const char* where;
        float x, y;
        bool taken;
    };
    const Case cases[] = {
        {"on the cell", 100.0f, 100.0f, true},
        {"in the frame below the cell", 100.0f, 300.0f, false},
        {"left of the frame", 20.0f, 100.0f, false},
        {"on the cell's half outside the frame", 280.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(filter.handle(button(SDL_MOUSEBUTTONDOWN, c.x, c.y)), c.taken);
        EXPECT_EQ(filter.handle(motion(c.x, c.y + 10.0f)), c.taken);
        EXPECT_EQ(filter.handle(button(SDL_MOUSEBUTTONUP, c.x, c.y + 10.0f)), c.taken);
        EXPECT_FALSE(ads.offerWall()->tracking());
    }
    EXPECT_FALSE(filter.handle(button(SDL_MOUSEBUTTONDOWN, 100.0f, 100.0f, SDL_BUTTON_RIGHT)))
        << "only the left button scrolls the wall";
}

} // namespace
