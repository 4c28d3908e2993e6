// The game driven by the desktop's mouse alone, as a player with a mouse
// meets it: SDL's own events, pushed on SDL's queue and taken off it by the
// input chain the desktop host runs (the ads' filter, then the router), on a
// 640 x 960 window, twice the design area. Every button of the pause overlay,
// the results pop-up, the level chooser and the settings page is pressed and
// its effect checked.

#include "InputChain.h"
#include "TopScreenScroll.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "src/Screens/Level/PlaythroughFingers.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGL.h"
#include "support/HeadlessGame.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Host/Ads/AdPlacement.h"
#include "Math/ScreenCoord.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Screens/Choosers/Screen_LevelSelect.h"
#include "Screens/Choosers/Screen_WorldSelect.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Screens/Results/Screen_MenuOverlay.h"
#include "Screens/Results/Screen_Popup.h"
#include "Screens/Stories/Screen_PuppetShow.h"
#include "Text/TextManager.h"
#include "Utilities/PlatformManager.h"
#include "World/World.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Rururuvo::GameSettings;
using Torvane::ScreenManager;
using Torvane::Vector2;

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 960;
// The most polls a wait makes before it gives up; at 16 ms a frame, 900 frames are 14.4 seconds on
// the router's clock.
constexpr int kPatience = 900;
// Widgets by the ids their layouts give them.
constexpr int kAgeDrum = 21;
constexpr int kAgeConfirm = 23;
constexpr int kMenuPlay = 0;
constexpr int kMenuSettings = 1;
constexpr int kLevelPause = 0;
// The lowest mState at which winFirstLevel takes the results pop-up as ready; later states pass
// too.
constexpr int kResultsShown = 7;

Torvane::GameScreen* top() { return ScreenManager::peekTop(); }

// Boots a headless game and plays it through SDL's queue. The mouse helpers merely push events;
// frames() takes them off the queue, moves the clock and draws, so a pushed event does nothing
// until the next frame runs. Positions are fractions of the design area, which windowPoint turns
// into window pixels.
class DesktopMouseGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // The process id keeps test processes that run side by side out of each other's folder. A
        // folder left by an earlier process of the same id is removed, so that the game finds no
        // old settings.
        mFolder = std::filesystem::temp_directory_path() / ("rururuvo-desktop-mouse-" + std::to_string(getpid()));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        TestSupport::HeadlessGame::Options options;
        options.libraryDir = mFolder.string();
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
        Rururuvo::Desktop::InputRouter::WindowActions actions;
        actions.scrollWheel = &Rururuvo::Desktop::scrollTopScreen;
        // Built after the game, since the chain works on the ad placement of the game's
        // dispatcher.
        mInput = std::make_unique<Rururuvo::Desktop::InputChain>(mGame->dispatcher->adPlacement(), actions);
    }

    void TearDown() override
    {
        // The chain goes before the game whose ad placement it was given, the reverse of SetUp.
        mInput.reset();
        mGame.reset();
        // Events still waiting are dropped, so that none of them reaches a later test in this
        // process.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        TestSupport::resetGameProcessState();
        // The library folder is removed only once the game that was using it is gone.
        std::filesystem::remove_all(mFolder);
        TestSupport::restoreDefaultGLState();
    }

    // The shipped settings (no ad stand-in), the window's size as SDL reports
    // it, and the game up to its main menu past the age gate.
    void bootToMainMenu()
    {
        Torvane::ServiceSettings::load(mFolder.string(), CONTENT_DIR);
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
        mGame->lifecycle->viewDidAppear();
        // The router must know the window is 640 x 960 before it can map a click. The event is
        // only queued here; the first frame inside reach() delivers it, ahead of any press.
        SDL_Event resized{};
        resized.type = SDL_WINDOWEVENT;
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        resized.window.data1 = kWindowWidth;
        resized.window.data2 = kWindowHeight;
        push(resized);

        ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
        const Vector2 drum = centreOf(kAgeDrum);
        // A drag of 0.2 of the height is 192 window pixels, made in ten steps. The 120 frames
        // after it leave the drum time to come to rest before the confirm button is pressed.
        drag(drum, drum + Vector2(0.0f, 0.2f), 10);
        frames(120);
        ASSERT_TRUE(click(kAgeConfirm));
        ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    }

    // Input is pumped before the draw, so events pushed ahead of the call act within its first
    // frame. The router's clock is a counted one, 16 ms a frame, which keeps its timing
    // independent of how fast the machine runs. The hook comes last, when what the frame did can
    // be read.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            mInput->pump();
            mNowMs += 16;
            mInput->router().update(mNowMs);
            mGame->loop->drawFrame();
            if (mAfterFrame)
                mAfterFrame();
        }
    }

    ::testing::AssertionResult reach(unsigned int name, int settle = 40)
    {
        // Being on top is not enough: no transition may be running and no screen may be waiting in
        // the preparation list. The screen must also still be there after the settle frames; if
        // another has replaced it, the wait goes on. Settle frames do not count towards kPatience.
        for (int i = 0; i < kPatience; ++i) {
            frames(1);
            if (top() && top()->mName == name && !ScreenManager::isTransitioning() &&
                ScreenManager::mPrepList.empty()) {
                frames(settle);
                if (top() && top()->mName == name)
                    return ::testing::AssertionSuccess();
            }
        }
        // A -1 in the message stands for an empty screen stack.
        return ::testing::AssertionFailure() << "screen " << name << " is not on top; "
                                             << (top() ? static_cast<int>(top()->mName) : -1) << " is";
    }

    static void push(SDL_Event event)
    {
        // SDL_PushEvent returns 1 for an event queued, 0 for one that a filter dropped and a
        // negative number on error, so comparing with 1 catches both ways of losing it.
        event.common.timestamp = SDL_GetTicks();
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // A point of the design area, as fractions of it, in window pixels.
    static SDL_Point windowPoint(Vector2 at)
    {
        // For example (0.5, 0.6) gives (320, 576). The -1 that centreOf returns for a missing
        // widget gives a point outside the window.
        return {static_cast<int>(std::lround(at.x * kWindowWidth)), static_cast<int>(std::lround(at.y * kWindowHeight))};
    }

    static void mouseButton(Uint32 type, Vector2 at)
    {
        const SDL_Point p = windowPoint(at);
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = p.x;
        event.button.y = p.y;
        push(event);
    }

    void mouseMove(Vector2 from, Vector2 to, bool held)
    {
        const SDL_Point a = windowPoint(from);
        const SDL_Point b = windowPoint(to);
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        // The mask of buttons held down is what marks a motion as part of a drag rather than a
        // hover.
        event.motion.state = held ? SDL_BUTTON_LMASK : 0;
        event.motion.x = b.x;
        event.motion.y = b.y;
        // The distance is taken between the rounded pixels, not the fractions, so the steps of a
        // drag add up exactly to the pixels travelled.
        event.motion.xrel = b.x - a.x;
        event.motion.yrel = b.y - a.y;
        push(event);
    }

    void wheel(int steps, Vector2 at)
    {
        const SDL_Point p = windowPoint(at);
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = steps;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
#if SDL_VERSION_ATLEAST(2, 26, 0)
        event.wheel.mouseX = p.x;
        event.wheel.mouseY = p.y;
#endif
        // SDL's wheel events carry the pointer's place only from 2.26 on. Moving the pointer there
        // first lets a receiver that goes by the last motion know the place with older versions
        // too.
        mouseMove(at, at, false);
        push(event);
        frames(1);
    }

    // Pressed down, dragged in even steps a frame each, let go.
    void drag(Vector2 from, Vector2 to, int steps)
    {
        mouseMove(from, from, false);
        mouseButton(SDL_MOUSEBUTTONDOWN, from);
        frames(1);
        Vector2 last = from;
        for (int step = 1; step <= steps; ++step) {
            // Each point is worked out from the start rather than from the one before, so rounding
            // errors do not build up. From y 0.5 to 0.6 in 8 steps, each step is 0.0125, or 12
            // window pixels.
            const Vector2 at = from + (to - from) * (static_cast<float>(step) / static_cast<float>(steps));
            mouseMove(last, at, true);
            last = at;
            frames(1);
        }
        mouseButton(SDL_MOUSEBUTTONUP, to);
        frames(2);
    }

    // Looks the id up in whatever screen is on top at the moment, since a press can replace that
    // screen. Null means no such widget, a top screen that is no VLScreen, or one without a widget
    // manager.
    static Torvane::Widget* widget(int id)
    {
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        return screen && screen->mWidgetMgr ? screen->mWidgetMgr->getWidget(id) : nullptr;
    }

    // Divides the widget's position by the design size, so x 160 of 320 becomes 0.5, the unit the
    // mouse helpers take. A missing widget gives (-1, -1), which lies off the window.
    static Vector2 centreOf(int id)
    {
        Torvane::Widget* found = widget(id);
        if (!found)
            return Vector2(-1.0f, -1.0f);
        const Vector2 point = found->getWorldPosition();
        return Vector2(point.x / Torvane::ScreenCoord::sScreenSize.x, point.y / Torvane::ScreenCoord::sScreenSize.y);
    }

    // The left button down on a widget of the top screen and up again, with
    // a frame between; whether the button showed itself pressed meanwhile.
    ::testing::AssertionResult click(int id, bool* showedPressed = nullptr)
    {
        Torvane::Widget* found = widget(id);
        // A hidden widget fails here, because a press on its place would go to whatever else lies
        // there.
        if (!found || !found->mVisible)
            return ::testing::AssertionFailure() << "screen " << (top() ? static_cast<int>(top()->mName) : -1)
                                                 << " shows no widget " << id;
        // The place is read once, so the release lands where the press did even if the button
        // moves while held.
        const Vector2 at = centreOf(id);
        mouseMove(at, at, false);
        mouseButton(SDL_MOUSEBUTTONDOWN, at);
        frames(1);
        if (showedPressed) {
            // The widget is fetched again because the frame in between may have changed the top
            // screen. One that is gone, or is no push button, reads as not pressed.
            auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget(id));
            *showedPressed = button && button->mHighlighted;
        }
        mouseButton(SDL_MOUSEBUTTONUP, at);
        frames(2);
        // Success means that the events were sent and two frames run; whether the button did its
        // work is for the caller to check.
        return ::testing::AssertionSuccess();
    }

    // The visible push buttons of the top screen, by id.
    static std::vector<int> visibleButtons()
    {
        std::vector<int> ids;
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        if (!screen || !screen->mWidgetMgr)
            return ids;
        // Ids are probed from 0 upwards, so the list comes out in rising order, which the expected
        // lists rely on. A button with an id of 100000 or more would not be listed.
        for (int id = 0; id < 100000; ++id) {
            auto* button = dynamic_cast<Torvane::Widget_PushButton*>(screen->mWidgetMgr->getWidget(id));
            if (button && button->mVisible)
                ids.push_back(id);
        }
        return ids;
    }

    // From the main menu by the player's route: the first pack, its
    // cut-scene skipped (the first visit only), its first level.
    void playFirstLevel()
    {
        ASSERT_TRUE(click(kMenuPlay));
        ASSERT_TRUE(reach(Rururuvo::ST_WorldSelect));
        auto* packs = dynamic_cast<Rururuvo::Screen_WorldSelect*>(top());
        ASSERT_NE(packs, nullptr);
        ASSERT_TRUE(click(packs->mFirstPackID));
        // The pack opens either its cut-scene or its level chooser, so the wait ends at whichever
        // comes first. If neither does, the reach() in the else branch reports the failure.
        for (int i = 0; i < kPatience && top() && top()->mName != Rururuvo::ST_PuppetShow &&
                        top()->mName != Rururuvo::ST_LevelSelect;
             ++i)
            frames(1);
        if (top() && top()->mName == Rururuvo::ST_PuppetShow) {
            // The cut-scene runs for 30 frames and then takes two presses on its canvas. It leads
            // straight into the level, which is why a level button is pressed only in the other
            // branch.
            frames(30);
            ASSERT_TRUE(click(Rururuvo::Screen_PuppetShow::W_CANVAS));
            ASSERT_TRUE(click(Rururuvo::Screen_PuppetShow::W_CANVAS));
        } else {
            ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
            ASSERT_TRUE(click(Rururuvo::Screen_LevelSelect::FIRST_LEVEL_BUTTON));
        }
        ASSERT_TRUE(reachLevel("LN_FIRST_DIG"));
    }

    // The level screen on top with the level loaded and its intro over.
    ::testing::AssertionResult reachLevel(const std::string& name)
    {
        const ::testing::AssertionResult reached = reach(Rururuvo::ST_WaterTest);
        if (!reached)
            return reached;
        auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
        // The screen can be on top while its loading steps are unfinished or its camera is still
        // moving, so both are waited for.
        for (int i = 0; i < kPatience && (!level->mFinalStepDone || level->mCameraController->isAnimating()); ++i)
            frames(1);
        // Each level is shown by the same kind of screen, so only the name tells the level asked
        // for from another one, for instance after a skip.
        if (GameSettings::currentLevelName != name)
            return ::testing::AssertionFailure() << "the level is " << GameSettings::currentLevelName;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult pause()
    {
        const ::testing::AssertionResult clicked = click(kLevelPause);
        // A failed click is returned as it is, so the message names the missing pause button
        // rather than an overlay that did not come.
        return clicked ? reach(Rururuvo::ST_MenuOverlay) : clicked;
    }

    // The first level's play-through drawn with the mouse, a stroke a drag.
    void winFirstLevel()
    {
        const Playthrough::Script script =
            Playthrough::loadScript(std::string(TEST_FIXTURES_DIR) + "/playthroughs/first_dig.txt");
        ASSERT_TRUE(script.ok()) << script.error;
        auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
        ASSERT_NE(level, nullptr);
        // Each stroke goes from waiting to down to up, and last keeps the point its next motion
        // starts from. One pointer and one button serve the whole script, so its strokes must not
        // overlap in time.
        std::vector<bool> down(script.strokes.size(), false), up(script.strokes.size(), false);
        std::vector<Vector2> last(script.strokes.size());
        const double step = 1.0 / 60.0;
        // The script's budget is in seconds: 30 would give about 1800 frames. The loop ends sooner
        // once the level screen is no longer on top, which is how a win shows itself.
        const int budget = static_cast<int>(script.budget / step);
        for (int frame = 0; frame < budget && top() == level; ++frame) {
            const float t = static_cast<float>(frame * step);
            for (size_t i = 0; i < script.strokes.size(); ++i) {
                const Playthrough::Stroke& stroke = script.strokes[i];
                if (up[i] || t < stroke.start)
                    continue;
                // The script's points are cells of the level. They are turned into screen
                // fractions anew each frame, from the level as it stands then.
                const Vector2 at = Playthrough::cellOnScreen(*level, Playthrough::pointAt(stroke, t));
                if (!down[i]) {
                    mouseMove(at, at, false);
                    mouseButton(SDL_MOUSEBUTTONDOWN, at);
                } else {
                    mouseMove(last[i], at, true);
                }
                down[i] = true;
                last[i] = at;
                // A stroke starting at 1.0 and lasting 0.5 is pressed around frame 60 and released
                // around frame 90. One shorter than a frame is pressed and released in the same
                // pass.
                if (t >= stroke.start + stroke.duration) {
                    mouseButton(SDL_MOUSEBUTTONUP, at);
                    up[i] = true;
                }
            }
            frames(1);
        }
        ASSERT_TRUE(reach(Rururuvo::ST_Popup)) << "the first level is not won with the mouse";
        auto* results = dynamic_cast<Rururuvo::Screen_Popup*>(top());
        ASSERT_NE(results, nullptr);
        // The pop-up is on top before its results are complete, so its state is followed further.
        // The check after the loop turns a wait that ran out into a failure.
        for (int i = 0; i < kPatience && results->mState < kResultsShown; ++i)
            frames(1);
        ASSERT_GE(results->mState, kResultsShown);
    }

    // Reads the row from the database rather than the variable in memory, which shows that a
    // switch was really stored. A missing row gives -1, which matches neither 0 nor 1.
    static int storedSetting(const char* name)
    {
        Torvane::DatabaseIterator row("Value", "Settings", "Name=?", "", Torvane::DatabaseValues{std::string(name)});
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    // Text for failure messages, with centres in points of the 320 x 480 design area, so that
    // (0.5, 0.5) reads as 160, 240.
    static std::string describeButtons()
    {
        std::string text;
        for (int id : visibleButtons()) {
            const Vector2 c = centreOf(id);
            text += std::to_string(id) + "@(" + std::to_string(c.x * 320) + "," + std::to_string(c.y * 480) + ") ";
        }
        return text;
    }

    Rururuvo::AdPlacement& ads() { return mGame->dispatcher->adPlacement(); }

    std::filesystem::path mFolder;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    // Declared after the services and the surface it is built with; members are destroyed in
    // reverse order, so those two last longer than the game.
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    std::unique_ptr<Rururuvo::Desktop::InputChain> mInput;
    Uint32 mNowMs = 1000;
    // Called by frames() after each drawn frame when set; empty means nothing is called.
    std::function<void()> mAfterFrame;
};

// A press of a pause overlay button: it shows itself pressed while the
// button is held, and the press does what the button is for.
TEST_F(DesktopMouseGLTest, EveryPauseOverlayButtonAnswersTheMouse)
{
    using Overlay = Rururuvo::Screen_MenuOverlay;
    // A fatal assertion inside a helper returns from the helper alone. This wrapper ends the test
    // as well, so it does not go on with a game in the wrong state.
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    ASSERT_NO_FATAL_FAILURE(playFirstLevel());
    // Kept to show later that Resume comes back to this very screen object and not to a new one
    // with the same level.
    auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
    ASSERT_TRUE(pause());
    EXPECT_EQ(ads().offerWall(), nullptr) << "a wall with no offers lies over the buttons";
    EXPECT_EQ(visibleButtons(),
              (std::vector<int>{Overlay::W_RESUME, Overlay::W_LEAVE, Overlay::W_MAIN_MENU, Overlay::W_SKIP,
                                Overlay::W_LANGUAGE, Overlay::W_MUSIC, Overlay::W_SOUND}))
        << describeButtons();

    struct Switch {
        int id;
        const char* stored;
        bool* on;
    };
    for (const Switch& audio : {Switch{Overlay::W_MUSIC, "MusicOn", &GameSettings::musicOn},
                                Switch{Overlay::W_SOUND, "AudioOn", &GameSettings::soundOn}}) {
        SCOPED_TRACE(audio.stored);
        // The audio starts switched on, so the first press must turn it off and the second on
        // again. Both the variable in memory and the stored row have to follow.
        for (bool expected : {false, true}) {
            bool pressed = false;
            ASSERT_TRUE(click(audio.id, &pressed));
            EXPECT_TRUE(pressed);
            EXPECT_EQ(*audio.on, expected);
            EXPECT_EQ(storedSetting(audio.stored), expected ? 1 : 0);
            EXPECT_EQ(top()->mName, Rururuvo::ST_MenuOverlay);
        }
    }

    // Resume: the same level, running again under the player's hand.
    bool pressed = false;
    ASSERT_TRUE(click(Overlay::W_RESUME, &pressed));
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(reachLevel("LN_FIRST_DIG"));
    EXPECT_EQ(top(), level) << "the level was left, not resumed";

    // Skip: the next level, in place.
    ASSERT_TRUE(pause());
    ASSERT_TRUE(click(Overlay::W_SKIP, &pressed));
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(reachLevel("LN_DOWNHILL"));

    // Levels: the pack's level chooser.
    ASSERT_TRUE(pause());
    ASSERT_TRUE(click(Overlay::W_LEAVE, &pressed));
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE");

    // Language: the next language, the overlay built again in it.
    ASSERT_TRUE(click(Rururuvo::Screen_LevelSelect::FIRST_LEVEL_BUTTON));
    ASSERT_TRUE(reachLevel("LN_FIRST_DIG"));
    ASSERT_TRUE(pause());
    const std::string language = Torvane::TextManager::getISOCodeForCurrentLanguage();
    ASSERT_TRUE(click(Overlay::W_LANGUAGE, &pressed));
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(reach(Rururuvo::ST_MenuOverlay));
    // The rebuilt overlay has the same screen name as the old one, so reaching it proves little;
    // the changed language code is what shows that the press worked.
    EXPECT_NE(Torvane::TextManager::getISOCodeForCurrentLanguage(), language);

    // Main Menu.
    ASSERT_TRUE(click(Overlay::W_MAIN_MENU, &pressed));
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
}

// The wheel over a level never digs: it is the level's to scroll with, or
// nothing, and never a pinch of two fingers in the ground.
TEST_F(DesktopMouseGLTest, TheWheelOverALevelDigsNothing)
{
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    ASSERT_NO_FATAL_FAILURE(playFirstLevel());
    auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
    ASSERT_NE(level, nullptr);
    // The touches the world was handed, frame by frame.
    size_t touches = 0;
    // The list is sampled once a frame, so a touch that stays in it counts again. That does no
    // harm, as the test only asks whether the sum is zero.
    mAfterFrame = [&] { touches += level->mWorld->mTouchEvents.size(); };
    for (int notch : {3, -3, 2})
        wheel(notch, Vector2(0.5f, 0.5f));
    frames(30);
    EXPECT_EQ(touches, 0u) << "the wheel reached the ground as fingers";

    // The same place dragged with the button held is dug.
    drag(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.6f), 8);
    // This also shows that the counter does see touches, without which the zero after the wheel
    // would prove nothing.
    EXPECT_GT(touches, 0u);
    // The hook refers to local variables of this test and must not be called once they are gone.
    mAfterFrame = nullptr;
}

// The results pop-up after a win drawn with the mouse: replay, next and the
// level chooser.
TEST_F(DesktopMouseGLTest, EveryResultsButtonAnswersTheMouse)
{
    constexpr int kReplay = 0, kNext = 1, kLevels = 2;
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    ASSERT_NO_FATAL_FAILURE(playFirstLevel());
    ASSERT_NO_FATAL_FAILURE(winFirstLevel());
    EXPECT_EQ(visibleButtons(), (std::vector<int>{kReplay, kNext, kLevels})) << describeButtons();

    ASSERT_TRUE(click(kReplay));
    ASSERT_TRUE(reachLevel("LN_FIRST_DIG"));
    // Each button leaves the pop-up, so the level has to be won again before the next one can be
    // tried.
    ASSERT_NO_FATAL_FAILURE(winFirstLevel());

    ASSERT_TRUE(click(kNext));
    ASSERT_TRUE(reachLevel("LN_DOWNHILL"));

    // Next has moved on to the second level, so the way back to the first goes through the pause
    // overlay and the chooser.
    ASSERT_TRUE(pause());
    ASSERT_TRUE(click(Rururuvo::Screen_MenuOverlay::W_LEAVE));
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    ASSERT_TRUE(click(Rururuvo::Screen_LevelSelect::FIRST_LEVEL_BUTTON));
    ASSERT_TRUE(reachLevel("LN_FIRST_DIG"));
    ASSERT_NO_FATAL_FAILURE(winFirstLevel());
    ASSERT_TRUE(click(kLevels));
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE");
}

// The first pack's level chooser after its first level is won: open levels
// start, locked ones shake, the hidden corner wants three presses, back goes
// to the packs.
TEST_F(DesktopMouseGLTest, EveryLevelChooserButtonAnswersTheMouse)
{
    using Chooser = Rururuvo::Screen_LevelSelect;
    constexpr int kBack = 1, kSecret = 101;
    const int first = Chooser::FIRST_LEVEL_BUTTON;
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    ASSERT_NO_FATAL_FAILURE(playFirstLevel());
    ASSERT_NO_FATAL_FAILURE(winFirstLevel());
    // Id 2 is the results pop-up's button that leads to the level chooser.
    ASSERT_TRUE(click(2));
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    const std::vector<int> shown = visibleButtons();
    EXPECT_EQ(shown, (std::vector<int>{kBack, first, first + 1, first + 2, first + 3, first + 4, first + 5, kSecret}))
        << describeButtons();

    // Goes round the mouse: the screen stack is emptied and the chooser pushed afresh, so each
    // trial starts from a new chooser whatever the level before it left behind.
    const auto backToTheChooser = [this] {
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(Rururuvo::ST_LevelSelect);
        ScreenManager::commitScreenChanges();
        return reach(Rururuvo::ST_LevelSelect);
    };
    const char* const open[] = {"LN_FIRST_DIG", "LN_DOWNHILL"};
    // Winning the first level has opened the second, so these two start; the four buttons after
    // them are still locked.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(open[k]);
        ASSERT_TRUE(click(first + k));
        ASSERT_TRUE(reachLevel(open[k]));
        ASSERT_TRUE(backToTheChooser());
    }
    for (int id = first + 2; id <= first + 5; ++id) {
        SCOPED_TRACE(id);
        auto* chooser = dynamic_cast<Chooser*>(top());
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(click(id));
        EXPECT_EQ(chooser->mLockedPressWidgetId, id) << "a locked level does not answer";
        // A level start would show within these 60 frames. Finding the same chooser object on top
        // afterwards means that nothing replaced it.
        frames(60);
        EXPECT_EQ(top(), chooser) << "a locked level was started";
    }

    auto* chooser = dynamic_cast<Chooser*>(top());
    ASSERT_TRUE(click(kSecret));
    ASSERT_TRUE(click(kSecret));
    // The pause gives two presses time to start something, which they must not. The third press,
    // coming after it, still counts with the first two.
    frames(30);
    EXPECT_EQ(top(), chooser);
    ASSERT_TRUE(click(kSecret));
    ASSERT_TRUE(reach(Rururuvo::ST_WaterTest)) << "the third press in the corner starts the hidden level";
    ASSERT_TRUE(backToTheChooser());

    ASSERT_TRUE(click(kBack));
    ASSERT_TRUE(reach(Rururuvo::ST_WorldSelect));
}

// The settings page: the audio switches are stored, the graphics button
// cycles the quality, the others lead to their pages.
TEST_F(DesktopMouseGLTest, EverySettingsButtonAnswersTheMouse)
{
    constexpr int kBack = 10, kMusic = 20, kSound = 21, kLanguages = 22, kProfile = 23, kCredits = 24,
                  kGraphics = 26;
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    // Returns to the main menu by code, whatever page is on top, and opens the settings from there
    // with the mouse. This frees each page check from the one before it.
    const auto openSettings = [this] {
        GameSettings::goMainMenu(false);
        ScreenManager::commitScreenChanges();
        const ::testing::AssertionResult menu = reach(Rururuvo::ST_MainMenu);
        if (!menu)
            return menu;
        const ::testing::AssertionResult clicked = click(kMenuSettings);
        return clicked ? reach(Rururuvo::ST_Settings) : clicked;
    };
    ASSERT_TRUE(click(kMenuSettings));
    ASSERT_TRUE(reach(Rururuvo::ST_Settings));
    EXPECT_EQ(visibleButtons(),
              (std::vector<int>{kBack, kMusic, kSound, kLanguages, kProfile, kCredits, kGraphics}))
        << describeButtons();

    struct Switch {
        int id;
        const char* stored;
        bool* on;
    };
    for (const Switch& audio : {Switch{kMusic, "MusicOn", &GameSettings::musicOn},
                                Switch{kSound, "AudioOn", &GameSettings::soundOn}}) {
        SCOPED_TRACE(audio.stored);
        for (bool expected : {false, true}) {
            ASSERT_TRUE(click(audio.id));
            EXPECT_EQ(*audio.on, expected);
            EXPECT_EQ(storedSetting(audio.stored), expected ? 1 : 0);
        }
    }

    Torvane::PlatformManager* platform = Torvane::PlatformManager::getInstancePtr();
    std::vector<int> qualities;
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(click(kGraphics));
        // The class is read straight after each press, so the list records the order of the cycle:
        // 64, then 128, then 512.
        qualities.push_back(platform->mMemoryClass);
    }
    EXPECT_EQ(qualities, (std::vector<int>{64, 128, 512}));

    const std::pair<int, unsigned int> pages[] = {
        {kLanguages, Rururuvo::ST_Languages},
        {kProfile, Rururuvo::ST_SettingsProfile},
        {kCredits, Rururuvo::ST_Credits},
        {kBack, Rururuvo::ST_MainMenu},
    };
    for (const auto& [id, page] : pages) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(openSettings());
        ASSERT_TRUE(click(id));
        // A page that does not come is noted without ending the test, since openSettings can start
        // the next one from any screen.
        EXPECT_TRUE(reach(page));
    }
}

} // namespace
