/*
 * Turns hand-made SDL events into touches, keys and window actions through an input router and
 * checks them against the call log of a recording screen. Mouse, touch fingers and the two gesture
 * fingers have separate numbers, so the log shows which source a touch came from. Events carry
 * their own timestamps and update() is given the time, so delays are tested without waiting.
 * Reading the log empties it, and each comparison covers only what came since the last one.
 */
#include "InputRouter.h"

#include "Host/HostAlertView.h"

#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Torvane/ScreenManagement/RecordingScreen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Rururuvo::Desktop::InputRouter;
using ScreenTestSupport::callLog;
using Torvane::ScreenManager;
using Torvane::Vector2;

// Events in, what a recording screen receives out. The window is 640 x 480:
// the 320 x 480 design area sits in its middle, from x = 160 to 480, so a
// window position (160 + a, b) is the design point (a, b).
class InputRouterTest : public ::testing::Test {
protected:
    // The screen has to be on top before an event is sent, which takes the push, the commit and an
    // update. The log is then cleared, so that the calls made while it was put there do not count
    // as input.
    void SetUp() override
    {
        ScreenManager::reset();
        mSavedScreenSize = Torvane::ScreenCoord::sScreenSize;
        Torvane::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        ScreenManager::addScreenLoader(
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&ScreenTestSupport::loadRecordingScreen)),
            50);
        ScreenManager::pushScreen(1);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        callLog().clear();
        router.setWindowSize(640, 480);
        // SDL keeps the modifier keys for the whole process. A Shift left over from elsewhere
        // would turn a pinch into a twist, so they are cleared before and after each test.
        SDL_SetModState(KMOD_NONE);
    }

    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        ScreenManager::reset();
        Torvane::ScreenCoord::sScreenSize = mSavedScreenSize;
    }

    // What the screen received since the last call, without updates.
    static std::vector<std::string> received()
    {
        std::vector<std::string> calls;
        for (const std::string& call : callLog()) {
            if (call.find("update") == std::string::npos)
                calls.push_back(call);
        }
        // Emptying the log here is what makes each call return only the news. Some tests call this
        // just to discard what they do not check.
        callLog().clear();
        return calls;
    }

    static SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        return e;
    }

    static SDL_Event mouseMotion(int x, int y, Uint32 which = 0)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
        return e;
    }

    static SDL_Event wheel(int steps, int x, int y, Uint32 timestamp)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = steps;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.timestamp = timestamp;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        return e;
    }

    // Positions are fractions of the window, not of the design area: x = 0.5 in a window 640 wide
    // is 320, which is design x 160.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 7)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    static SDL_Event key(SDL_Keycode sym)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        return e;
    }

    static SDL_Event resized(int width, int height)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.data1 = width;
        e.window.data2 = height;
        return e;
    }

    // The counters come before the router, whose initialiser calls windowActions(); its lambdas
    // keep a pointer to this fixture and count here.
    int quits = 0;
    int fullscreenToggles = 0;
    InputRouter router{windowActions()};

    // No scrollWheel action is set, so with this router the plain wheel always becomes a pinch.
    InputRouter::WindowActions windowActions()
    {
        InputRouter::WindowActions actions;
        actions.quit = [this] { ++quits; };
        actions.toggleFullscreen = [this] { ++fullscreenToggles; };
        return actions;
    }
    Vector2 mSavedScreenSize;
};

TEST_F(InputRouterTest, TheMouseIsFingerZeroInsideTheLetterbox)
{
    // Moving with no button down sends nothing, here and again after the release below.
    router.handle(mouseMotion(200, 100));
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 240));
    router.handle(mouseMotion(170, 20));
    // Outside the design area: held at its edge.
    router.handle(mouseMotion(10, 470));
    // Window x 10 is 150 points left of the design area and is held at 0, while y 470 lies inside
    // and stays as it is.
    router.handle(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 470));
    router.handle(mouseMotion(300, 300));
    // Touches also arrive as mouse events; those are not the mouse.
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 240, SDL_TOUCH_MOUSEID));
    // The middle button is no finger either, so the expected list ends with the release of finger
    // 0.
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 320, 240));
    EXPECT_EQ(received(), (std::vector<std::string>{"1:down#0(160,240)", "1:moved#0(10,20)from(160,240)",
                                                     "1:moved#0(0,470)from(10,20)", "1:up#0(0,470)"}));
}

TEST_F(InputRouterTest, TouchFingersGetSmallStableNumbersAboveTheGestureFingers)
{
    // Ids far beyond 32 bits, and one whose low bits are those of another.
    const SDL_FingerID first = 0x100000000LL;
    // Both ids have zeros in their low 32 bits, and a finger with id 0 follows later. Ids cut to
    // 32 bits would make all three the same finger.
    const SDL_FingerID second = 0x200000000LL;
    router.handle(finger(SDL_FINGERDOWN, first, 0.5f, 0.5f));
    // x is 0.375 of 640, which is 240 and so design x 80; y is 0.25 of 480, which is 120. Numbers
    // 0 to 2 are taken by the mouse and the gesture, so the touches get 3 and 4.
    router.handle(finger(SDL_FINGERDOWN, second, 0.25f + 0.125f, 0.25f));
    router.handle(finger(SDL_FINGERMOTION, first, 0.75f, 1.0f));
    router.handle(finger(SDL_FINGERUP, first, 0.75f, 1.0f));
    // The freed number is given again; a finger never seen down is ignored.
    router.handle(finger(SDL_FINGERDOWN, 0, 0.5f, 0.0f));
    // Id 99 never went down, so its motion has no number to go by and is dropped.
    router.handle(finger(SDL_FINGERMOTION, 99, 0.5f, 0.5f));
    router.handle(finger(SDL_FINGERUP, second, 0.375f, 0.25f));
    router.handle(finger(SDL_FINGERUP, 0, 0.5f, 0.0f));
    EXPECT_EQ(received(), (std::vector<std::string>{"1:down#3(160,240)", "1:down#4(80,120)",
                                                     "1:moved#3(320,480)from(160,240)", "1:up#3(320,480)",
                                                     "1:down#3(160,0)", "1:up#4(80,120)", "1:up#3(160,0)"}));
}

// The fingers start 20 points either side of the cursor, at x 140 and 180, and each notch moves
// both 4 points outwards: one notch gives 136 and 184, two more give 128 and 192.
TEST_F(InputRouterTest, WheelPinchesTwoFingersAroundTheCursorAndLiftsThemLater)
{
    router.handle(wheel(1, 320, 240, 1000));
    router.handle(wheel(2, 320, 240, 1100));
    // The fingers are lifted 150 ms after the last notch, not the first: at 1240 only 140 ms have
    // passed since the one at 1100, at 1250 the time is up.
    router.update(1240);
    EXPECT_EQ(received(), (std::vector<std::string>{
                              "1:down#1(140,240)", "1:down#2(180,240)",
                              "1:moved#1(136,240)from(140,240)", "1:moved#2(184,240)from(180,240)",
                              "1:moved#1(128,240)from(136,240)", "1:moved#2(192,240)from(184,240)"}));
    router.update(1250);
    EXPECT_EQ(received(), (std::vector<std::string>{"1:up#1(128,240)", "1:up#2(192,240)"}));

    // Towards the user the fingers close.
    router.handle(wheel(-1, 320, 240, 2000));
    const std::vector<std::string> pinchIn = received();
    // Two fingers down, then two moves. The lift at 2150 adds the last two calls.
    ASSERT_EQ(pinchIn.size(), 4u);
    EXPECT_EQ(pinchIn[2], "1:moved#1(144,240)from(140,240)");
    router.update(2150);
    EXPECT_EQ(received().size(), 2u);
}

// A top screen that scrolls with the plain wheel gets no pinch; one that
// does not, and the twist with Shift, still get their two fingers.
TEST_F(InputRouterTest, AScreenThatScrollsTakesThePlainWheel)
{
    std::vector<int> offered;
    bool takes = true;
    InputRouter::WindowActions actions;
    actions.scrollWheel = [&](int steps) {
        offered.push_back(steps);
        return takes;
    };
    // A router of its own, because the fixture's has no scrollWheel action to ask.
    InputRouter scrolling(actions);
    scrolling.setWindowSize(640, 480);

    scrolling.handle(wheel(2, 320, 240, 1000));
    scrolling.handle(wheel(-1, 320, 240, 1010));
    // Long after the last notch there is still nothing to lift, since the screen took both notches
    // and no finger went down.
    scrolling.update(2000);
    EXPECT_EQ(offered, (std::vector<int>{2, -1}));
    EXPECT_TRUE(received().empty());

    SDL_SetModState(KMOD_LSHIFT);
    scrolling.handle(wheel(1, 320, 240, 3000));
    // The modifier state matters while handle() runs, so Shift can be released right after it.
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(offered.size(), 2u) << "the twist is not offered";
    EXPECT_EQ(received().size(), 4u);
    // Lifts the twist's fingers, and the next line drops those calls, so that the count further
    // down is the pinch's alone.
    scrolling.update(4000);
    received();

    takes = false;
    // The screen is asked first and its false answer brings the fingers back: two down and two
    // moved.
    scrolling.handle(wheel(1, 320, 240, 5000));
    EXPECT_EQ(received().size(), 4u) << "a screen that did not scroll gets the pinch";
}

TEST_F(InputRouterTest, ShiftWheelTwistsAndTheRightButtonPans)
{
    SDL_SetModState(KMOD_LSHIFT);
    // The timestamps are 1 ms apart, so the fingers stay down from step to step: two calls for
    // going down and 18 times two moves.
    for (int step = 0; step < 18; ++step)
        router.handle(wheel(1, 320, 240, 100 + step));
    SDL_SetModState(KMOD_NONE);
    std::vector<std::string> twist = received();
    ASSERT_EQ(twist.size(), 2u + 36u);
    // 18 steps of 5 degrees: a quarter turn, the fingers now one above the other.
    EXPECT_EQ(twist[twist.size() - 2], "1:moved#1(160,220)from(158,220)");
    // After 17 steps, at 85 degrees, this finger is near (161.7, 259.9). The log shows 161 and
    // 259, so coordinates are cut off there, not rounded.
    EXPECT_EQ(twist.back(), "1:moved#2(160,260)from(161,259)");

    // The pan ends the twist first, then drags both fingers with the cursor.
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 320, 240));
    // The cursor moves by (10, 20) and both fingers move by the same amount, keeping their
    // distance of 40.
    router.handle(mouseMotion(330, 260));
    router.handle(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 330, 260));
    // The right button's release has already lifted the fingers, so even a late update adds no
    // further calls.
    router.update(5000);
    EXPECT_EQ(received(), (std::vector<std::string>{
                              "1:up#1(160,220)", "1:up#2(160,260)", "1:down#1(140,240)", "1:down#2(180,240)",
                              "1:moved#1(150,260)from(140,240)", "1:moved#2(190,260)from(180,240)",
                              "1:up#1(150,260)", "1:up#2(190,260)"}));
}

TEST_F(InputRouterTest, KeysAndWindowEvents)
{
    router.handle(key(SDLK_ESCAPE));
    // The key only sets a flag; the screen hears of it in the next ScreenManager::update().
    EXPECT_TRUE(ScreenManager::mBackKeyPressed);
    ScreenManager::update(0.0f);
    EXPECT_EQ(received(), std::vector<std::string>{"1:back"});

    SDL_Event repeated = key(SDLK_ESCAPE);
    repeated.key.repeat = 1;
    router.handle(repeated);
    // Shows two things: the update above used up the first press, and a repeat of a held Escape
    // does not set the flag again.
    EXPECT_FALSE(ScreenManager::mBackKeyPressed);
    router.handle(key(SDLK_F11));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    router.handle(quit);
    EXPECT_EQ(fullscreenToggles, 1);
    EXPECT_EQ(quits, 1);

    // A tall window letterboxes above and below: 320 x 480 in 320 x 680.
    router.handle(resized(320, 680));
    // The spare 200 points of height are split evenly, so the design area starts at y 100 and this
    // press is at design y 240.
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 160, 100 + 240));
    router.handle(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 100));
    EXPECT_EQ(received(), (std::vector<std::string>{"1:down#0(160,240)", "1:up#0(0,0)"}));
}

} // namespace

namespace {

// While the modal shows, clicks and keys go to it and the screen gets only the lift of a finger
// that was already down. Each answer is recorded as the button's index and the digits typed.
TEST_F(InputRouterTest, TheModalTakesThePointerAndTheKeysWhileItShows)
{
    Rururuvo::HostAlertView modal;
    router.setModal(&modal);
    std::vector<std::string> answers;
    Rururuvo::HostAlertRequest request;
    request.buttons = {"Cancel", "OK"};
    request.digitField = true;
    request.onClose = [&answers](int button, const std::string& digits) {
        answers.push_back(std::to_string(button) + ":" + digits);
    };

    // A finger down when the modal opens is lifted, then the game hears nothing.
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 240));
    modal.showAlert(request);
    // The first event after the modal opens makes the router lift the finger. The lift is logged
    // at (160,240), where the finger last was, and not at this new position.
    router.handle(mouseMotion(330, 250));
    const Torvane::Rect ok = modal.layout().buttons[1];
    // The layout is in design units, so x needs the 160 points of the left bar added; y is the
    // same in the window.
    const int x = 160 + static_cast<int>(ok.position.x + ok.size.x / 2.0f);
    const int y = static_cast<int>(ok.position.y + ok.size.y / 2.0f);
    // The number row and the keypad both type digits, the letter and the arrow are ignored, and
    // Backspace takes the 7 away again, which leaves "42".
    for (SDL_Keycode k : {SDLK_4, SDLK_KP_2, SDLK_a, SDLK_7, SDLK_BACKSPACE, SDLK_UP})
        router.handle(key(k));
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y));
    router.handle(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y));
    EXPECT_EQ(answers, std::vector<std::string>{"1:42"});

    // Escape dismisses the modal and is no back key; Enter takes the last button.
    modal.showAlert(request);
    router.handle(key(SDLK_ESCAPE));
    EXPECT_FALSE(ScreenManager::mBackKeyPressed);
    modal.showAlert(request);
    router.handle(key(SDLK_RETURN));
    // Escape closes with -1 for no button, and Enter with 1, the index of OK. Both come with no
    // digits, so the earlier "42" was not carried into the newly shown alert.
    EXPECT_EQ(answers, (std::vector<std::string>{"1:42", "-1:", "1:"}));
    router.update(0);
    // The whole time under the modal left just this press and its lift in the log, although an
    // arrow key, clicks and an update came after them.
    EXPECT_EQ(received(), (std::vector<std::string>{"1:down#0(160,240)", "1:up#0(160,240)"}));

    // Closed: the game has the input again.
    router.handle(key(SDLK_ESCAPE));
    EXPECT_TRUE(ScreenManager::mBackKeyPressed);
}

} // namespace
