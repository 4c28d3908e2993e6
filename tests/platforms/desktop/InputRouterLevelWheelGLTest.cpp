#include "InputRouter.h"
#include "TopScreenScroll.h"

#include "src/Screens/Level/WaterTestInputFixture.h"

#include "Graphics/CameraController.h"
#include "Graphics/GUI/Widget_Slider.h"

#include <SDL.h>

namespace {

using Rururuvo::Desktop::InputRouter;

// The mouse wheel over a level in play, through the desktop's input router:
// the window is the design area itself, so window points are screen points.
class LevelWheelTest : public LevelInputSupport::LevelInputTest {
protected:
    void SetUp() override
    {
        LevelInputSupport::LevelInputTest::SetUp();
        router.setWindowSize(320, 480);
        SDL_SetModState(KMOD_NONE);
        playerDatabase("INSERT INTO Achievements VALUES ('ACH_EFFICIENT_CUT', 0, '', '', 'a.png', 10, 0, 1, '');");
    }

    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        LevelInputSupport::LevelInputTest::TearDown();
    }

    static SDL_Event wheel(int steps, int x, int y, Uint32 timestamp)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = steps;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.timestamp = timestamp;
#if SDL_VERSION_ATLEAST(2, 26, 0)
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
#else
        (void)x;
        (void)y;
#endif
        return e;
    }

    // Waits until the level's intro is over. The fixture level fits the
    // view, which hides its slider; it is shown as a taller level shows it.
    bool untilTheSliderIsLive()
    {
        for (int i = 0; i < 1200 && screen->mCameraController->isAnimating(); ++i)
            frames(1);
        if (!screen->mZoomSlider || screen->mCameraController->isAnimating())
            return false;
        screen->mSliderActive = true;
        screen->mZoomSlider->mVisible = true;
        return true;
    }

    static InputRouter::WindowActions hostActions()
    {
        InputRouter::WindowActions actions;
        actions.scrollWheel = &Rururuvo::Desktop::scrollTopScreen;
        return actions;
    }

    InputRouter router{hostActions()};
};

// The wheel scrolls the level with its slider and puts no finger down: no
// hole is dug at the cursor and no two-cut achievement is earned.
TEST_F(LevelWheelTest, TheWheelMovesTheSliderAndDigsNothing)
{
    ASSERT_NE(playJudged("dig_to_win"), nullptr);
    ASSERT_TRUE(untilTheSliderIsLive());
    frames(1);
    ASSERT_TRUE(worldTouches().empty());

    // The view follows the slider at once; a level that fits the view pulls
    // both back on the next frame, so each notch is read before it.
    Torvane::Widget_Slider& slider = *screen->mZoomSlider;
    Uint32 now = 1000;
    for (int step = 0; step < 3; ++step) {
        slider.setValue(0.5f);
        router.handle(wheel(-1, 160, 240, now));
        EXPECT_NEAR(slider.getValue(), 0.4f, 0.01f) << "a notch towards the user, a tenth of the track";
        router.update(now += 16);
        frames(1);
        EXPECT_TRUE(worldTouches().empty()) << "the wheel reached the world as fingers";
    }
    router.update(now += 1000);
    frames(1);
    EXPECT_TRUE(worldTouches().empty());

    // Away from the user it moves the other way, up to the end of the track.
    slider.setValue(0.95f);
    router.handle(wheel(2, 160, 240, now += 16));
    EXPECT_NEAR(slider.getValue(), 1.0f, 0.01f);
    EXPECT_EQ(percent("ACH_EFFICIENT_CUT"), 0.0f);
}

// Before the view is the player's, the wheel still reaches no finger.
TEST_F(LevelWheelTest, TheWheelNeverPinchesInALevel)
{
    ASSERT_NE(playJudged("dig_to_win"), nullptr);
    screen->mSliderActive = false;
    router.handle(wheel(2, 160, 240, 500));
    frames(1);
    EXPECT_TRUE(worldTouches().empty());
}

} // namespace
