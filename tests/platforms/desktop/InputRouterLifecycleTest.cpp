/*
 * Feeds hand-made SDL events to an input router and compares what comes out with an expected list.
 * Touches and tilts that reach the top screen and the window actions the router calls are written
 * to one shared list, so a test can check their order against each other. Tilt is sent from
 * update(), not when a key event arrives, so the tilt tests alternate the two calls.
 */
#include "InputRouter.h"

#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rururuvo::Desktop::InputRouter;
using Torvane::ScreenManager;
using Torvane::Vector2;

// What reaches the top screen, with tilt readings kept to the tenth.
std::vector<std::string> sReceived;

// Records only what the router can cause. Touches are noted by finger number without their
// position, since these tests are about which fingers go down and up and when.
class ListeningScreen : public Torvane::GameScreen {
public:
    ListeningScreen() : GameScreen(1) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void touchDown(int finger, Vector2) override { sReceived.push_back("down" + std::to_string(finger)); }
    void touchUp(int finger, Vector2) override { sReceived.push_back("up" + std::to_string(finger)); }
    void accelerometerChanged(float x, float y, float z) override
    {
        char text[64];
        std::snprintf(text, sizeof(text), "tilt(%.1f,%.1f,%.1f)", x, y, z);
        sReceived.push_back(text);
    }
};

// A 320 x 480 window: window points are design points.
class InputRouterLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreenManager::reset();
        mSavedScreenSize = Torvane::ScreenCoord::sScreenSize;
        Torvane::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        // The loader answers through its argument: it stores the new screen in the load parameters
        // that the untyped pointer leads to.
        ScreenManager::addScreenLoader(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback([](void* data) {
                                           static_cast<ScreenManager::ScreenLoadParams*>(data)->screen =
                                               new ListeningScreen();
                                       })),
                                       50);
        ScreenManager::pushScreen(1);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        // The list is global and outlives a test, so whatever an earlier one left is dropped here.
        sReceived.clear();
        router.setWindowSize(320, 480);
    }
    void TearDown() override
    {
        ScreenManager::reset();
        Torvane::ScreenCoord::sScreenSize = mSavedScreenSize;
    }

    static SDL_Event windowEvent(Uint8 what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    // A repeat count other than zero marks the key-down events that the system sends while a key
    // is held.
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id)
    {
        SDL_Event e{};
        e.type = type;
        // The touch device and the position stay the same for all fingers, so only the finger id
        // tells them apart.
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.5f;
        return e;
    }

    InputRouter::WindowActions actions()
    {
        InputRouter::WindowActions a;
        // Each action appends its own name to the list. The lambdas hold only a string literal and
        // touch no fixture member, so actions() may run while the fixture is still being
        // constructed.
        const auto note = [](const char* what) { return [what] { sReceived.push_back(what); }; };
        a.quit = note("quit");
        a.focusLost = note("focusLost");
        a.focusGained = note("focusGained");
        a.minimised = note("minimised");
        a.restored = note("restored");
        a.lowMemory = note("lowMemory");
        a.exposed = note("exposed");
        a.graphicsLost = note("graphicsLost");
        return a;
    }

    InputRouter router{actions()};
    Vector2 mSavedScreenSize;
};

} // namespace

// The left button is finger 0 and the first touch is finger 3. Both must come up before focusLost
// is called, so that the game is not suspended with a finger still down.
TEST_F(InputRouterLifecycleTest, FocusLossLiftsEveryFingerDownBeforeTheGameIsSuspended)
{
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100));
    router.handle(finger(SDL_FINGERDOWN, 42));
    router.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(sReceived, (std::vector<std::string>{"down0", "down3", "up0", "up3", "focusLost"}));

    // The button and the finger come up later, after the touches were cancelled.
    sReceived.clear();
    // Focus loss has already lifted these fingers, so the late releases must not reach the screen
    // as a second "up".
    router.handle(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100));
    router.handle(finger(SDL_FINGERUP, 42));
    EXPECT_TRUE(sReceived.empty());

    // With nothing down only the focus goes.
    router.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(sReceived, (std::vector<std::string>{"focusLost"}));
}

TEST_F(InputRouterLifecycleTest, WindowEventsAreTheApplicationsLifecycle)
{
    const std::pair<Uint8, const char*> cases[] = {
        {SDL_WINDOWEVENT_FOCUS_GAINED, "focusGained"},
        {SDL_WINDOWEVENT_MINIMIZED, "minimised"},
        {SDL_WINDOWEVENT_RESTORED, "restored"},
        {SDL_WINDOWEVENT_EXPOSED, "exposed"},
    };
    // The list is cleared for each pair, so an event that called a further action, or none, would
    // fail on its own row.
    for (const auto& [event, action] : cases) {
        sReceived.clear();
        router.handle(windowEvent(event));
        EXPECT_EQ(sReceived, std::vector<std::string>{action});
    }
    sReceived.clear();
    SDL_Event lowMemory{};
    lowMemory.type = SDL_APP_LOWMEMORY;
    router.handle(lowMemory);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    router.handle(quit);
    EXPECT_EQ(sReceived, (std::vector<std::string>{"lowMemory", "quit"}));
}

// Left sets x to -0.5, and Up raises y from its resting -1.0 to -0.5. With no arrow touched,
// update() sends nothing.
TEST_F(InputRouterLifecycleTest, ArrowKeysTiltAndF9LosesTheGraphics)
{
    router.update(0);
    EXPECT_TRUE(sReceived.empty());

    router.handle(key(SDL_KEYDOWN, SDLK_LEFT));
    router.update(10);
    router.handle(key(SDL_KEYDOWN, SDLK_UP));
    // The repeated key-down must not add to the tilt: the next reading has y at -0.5, one step
    // from rest.
    router.handle(key(SDL_KEYDOWN, SDLK_UP, 1));
    router.update(20);
    router.handle(key(SDL_KEYUP, SDLK_LEFT));
    router.handle(key(SDL_KEYUP, SDLK_UP));
    router.update(30);
    // Letting go gives a single resting reading, at 30. This update, with nothing changed, adds
    // none, hence three readings in all.
    router.update(40);
    EXPECT_EQ(sReceived, (std::vector<std::string>{"tilt(-0.5,-1.0,0.0)", "tilt(-0.5,-0.5,0.0)", "tilt(0.0,-1.0,0.0)"}));

    // A held arrow is let go when the window loses the keyboard.
    sReceived.clear();
    router.handle(key(SDL_KEYDOWN, SDLK_RIGHT));
    router.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // No key-up arrives for the arrow, yet the reading is the resting one, and it is sent once:
    // the update at 60 is silent.
    router.update(50);
    router.update(60);
    EXPECT_EQ(sReceived, (std::vector<std::string>{"focusLost", "tilt(0.0,-1.0,0.0)"}));

    sReceived.clear();
    router.handle(key(SDL_KEYDOWN, SDLK_F9));
    // Only the first press counts; the repeat of a held F9 must not lose the graphics again.
    router.handle(key(SDL_KEYDOWN, SDLK_F9, 1));
    EXPECT_EQ(sReceived, std::vector<std::string>{"graphicsLost"});
}
