// The game from an empty user folder to every screen a player can reach,
// driven only by what a player can do: fingers on the buttons, swipes, the
// back key, the window losing focus, the host losing its GL context and the
// addresses `--open` hands in. Every stop asserts the screen on top and
// something on it the player sees; the whole run must log no error and no
// missing file. The routes come in groups, one test each, every group from a
// fresh user folder.

#include "src/Screens/Level/PlaythroughFingers.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/AgeGateFinger.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"
#include "support/PictureCheck.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseManager.h"
#include "Fluids/Fluids.h"
#include "Game/GameSettings.h"
#include "Game/TextFormatter.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/DovelAssetManager.h"
#include "Screens/Extras/Screen_DovelDemo.h"
#include "Host/FrameLoop.h"
#include "Host/FrameSurface.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Screens/Results/Screen_MenuOverlay.h"
#include "Screens/Results/Screen_Popup.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Screens/Choosers/Screen_Hub.h"
#include "Screens/Choosers/Screen_LevelSelect.h"
#include "Screens/Choosers/Screen_Upsell.h"
#include "Screens/Choosers/Screen_WorldSelect.h"
#include "Screens/Extras/Screen_KorrinUpsell.h"
#include "Screens/Extras/Screen_UpsellTillowmere2.h"
#include "Screens/Menus/Screen_Languages.h"
#include "Screens/Stories/Screen_MysteryShow.h"
#include "Screens/System/Screen_Dialogue.h"
#include "Screens/System/Screen_FullScreenAlert.h"
#include "Editor/Screen_AnimationTest.h"
#include "Editor/Screen_Editor.h"
#include "Editor/Screen_EditorObjectSelect.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Screens/Stories/Screen_PuppetShow.h"
#include "Screens/Base/VLScreen.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Logger.h"
#include "World/World.h"
#include "Network/ServiceSettings.h"
#include "XKVAnalytics.h"
#include "XKVConnectionQueueManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using HostTestSupport::NoServices;
using HostTestSupport::OffscreenSurface;

using Rururuvo::GameSettings;

constexpr double kStep = 1.0 / 60.0;
// Long enough for any fade, boot step or curtain; a stop not reached by then
// is a broken path.
constexpr int kPatience = 900;

// Widgets the path presses, by the ids their layouts give them.
constexpr int kAgeDrum = 21;
constexpr int kAgeConfirm = 23;
constexpr int kMenuPlay = 0;
constexpr int kMenuSettings = 1;
constexpr int kResultsNext = 1;
// The results take presses once all of them are shown.
constexpr int kResultsShown = 7;

using TestSupport::StderrCapture;
using TestSupport::badLines;

const char* screenName(unsigned int name)
{
    switch (name) {
    case Rururuvo::ST_WaterTest: return "level";
    case Rururuvo::ST_LevelSelect: return "level chooser";
    case Rururuvo::ST_MainMenu: return "main menu";
    case Rururuvo::ST_WorldSelect: return "pack chooser";
    case Rururuvo::ST_MenuOverlay: return "pause overlay";
    case Rururuvo::ST_Settings: return "settings";
    case Rururuvo::ST_Popup: return "results";
    case Rururuvo::ST_Hub: return "hub";
    case Rururuvo::ST_AgeGate: return "age gate";
    case Rururuvo::ST_PuppetShow: return "cut-scene";
    case Rururuvo::ST_Editor: return "level editor";
    case Rururuvo::ST_EditorObjectSelect: return "object palette";
    case Rururuvo::ST_EditorObjectEditor: return "object editor";
    case Rururuvo::ST_Dialogue: return "dialogue";
    case Rururuvo::ST_Collectibles: return "collectibles";
    case Rururuvo::ST_Credits: return "credits";
    case Rururuvo::ST_Achievements: return "achievements";
    case Rururuvo::ST_Upsell: return "paid edition's advert";
    case Rururuvo::ST_GraphicsContextRestore: return "restore screen";
    case Rururuvo::ST_FullScreenAlert: return "full-screen alert";
    case Rururuvo::ST_Challenges: return "challenges";
    case Rururuvo::ST_SettingsProfile: return "profile page";
    case Rururuvo::ST_SettingsReset: return "reset page";
    case Rururuvo::ST_FoodPyramid: return "food pyramid";
    case Rururuvo::ST_MysteryShow: return "mystery show";
    case Rururuvo::ST_Languages: return "languages page";
    case Rururuvo::ST_KorrinUpsell: return "coming-soon advert";
    case Rururuvo::ST_UpsellTillowmere2: return "more-games advert";
    default: return "another screen";
    }
}

// The game as the desktop host starts it, on the test's off-screen target
// and a fresh user folder.
class WholePathGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
        mFolder = std::filesystem::temp_directory_path() / ("rururuvo-whole-path-" + std::to_string(getpid()));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder / "user");
        mCapture = std::make_unique<StderrCapture>(mFolder / "log.txt");

        TestSupport::HeadlessGame::Options options;
        options.libraryDir = (mFolder / "user").string();
        options.step = kStep;
        options.loadLinks = true;
        if (mWithDevFolder) {
            // A developer's folder with one level of their own to edit.
            const std::filesystem::path dev = mFolder / "dev";
            std::filesystem::create_directories(dev / "Content/Levels/Workshop");
            for (const char* extension : {".png", ".xml"})
                std::filesystem::copy_file(std::filesystem::path(CONTENT_DIR) / (std::string("Levels/test") + extension),
                                           dev / (std::string("Content/Levels/Workshop/bench") + extension));
            if (mWithDevButtons) {
                // The README's steps: the main menu's layout copied into the
                // folder's Content/Data with the developer buttons' prototype visible.
                std::filesystem::create_directories(dev / "Content/Data");
                std::ifstream in(std::filesystem::path(CONTENT_DIR) / "Data/SN_MainMenu-Lite.xml");
                std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const std::string hidden = "layer=\"5\" visible=\"false\"\n                   texNormalName=\"mainmenu_developer.png\"";
                const size_t at = layout.find(hidden);
                ASSERT_NE(at, std::string::npos) << "the developer buttons' prototype";
                layout.replace(at, hidden.size(), "layer=\"5\" visible=\"true\"\n                   texNormalName=\"mainmenu_developer.png\"");
                std::ofstream(dev / "Content/Data/SN_MainMenu-Lite.xml") << layout;
            }
            options.devDir = dev.string();
        }
        mOptions = options;
        makeGame();
    }

    void makeGame()
    {
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, mOptions);
        // The demo's manager answers the hub's demo panel, as the desktop host's does.
        mGame->dispatcher->setDovelAssetManager(&mDovelDemo);
    }

    // The game quit and started anew on the same folder.
    void restart(const std::vector<std::string>& launchAddresses)
    {
        mGame.reset();
        TestSupport::resetGameProcessState();
        makeGame();
        start(launchAddresses);
    }

    void TearDown() override
    {
        mGame.reset();
        mDovelDemo.stopAllDownloads();
        const std::string log = mCapture->release();
        mCapture.reset();
        if (HasFailure())
            std::fprintf(stderr, "--- the run's log ---\n%s--- end of the log ---\n", log.c_str());

        TestSupport::resetGameProcessState();
        std::filesystem::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    // The addresses are those given to --open: the host hands them over
    // between the launch and the window's first appearance.
    void start(const std::vector<std::string>& launchAddresses = {})
    {
        // The desktop's launch: the analytics client keeps the game's events
        // (the shipped settings send nothing).
        Torvane::ServiceSettings::load((mFolder / "user").string(), CONTENT_DIR);
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        for (const std::string& address : launchAddresses)
            mGame->lifecycle->handleURL(address);
        mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
        mGame->lifecycle->viewDidAppear();
        // Initialisation quiets the logger to errors as a player's game is;
        // here every line is read back, debug lines included: a texture the
        // game cannot find is only a debug line.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            mGame->loop->drawFrame();
    }

    static Torvane::GameScreen* top() { return Torvane::ScreenManager::peekTop(); }

    // Runs frames until the screen is on top with no change under way and
    // its widgets loaded, plus a few for its entrance to settle.
    ::testing::AssertionResult reach(unsigned int name, int settle = 60)
    {
        for (int i = 0; i < kPatience; ++i) {
            mGame->loop->drawFrame();
            Torvane::GameScreen* screen = top();
            if (screen && screen->mName == name && !Torvane::ScreenManager::isTransitioning() &&
                Torvane::ScreenManager::mPrepList.empty()) {
                frames(settle);
                if (top() && top()->mName == name)
                    return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "the " << screenName(name) << " is not on top; the "
                                             << (top() ? screenName(top()->mName) : "empty stack") << " ("
                                             << (top() ? static_cast<int>(top()->mName) : -1) << ") is";
    }

    // Where a widget of the top screen is, as the host hands a finger over:
    // in fractions of the screen.
    static bool widgetAt(int id, Torvane::Vector2& at)
    {
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        Torvane::Widget* widget = screen && screen->mWidgetMgr ? screen->mWidgetMgr->getWidget(id) : nullptr;
        if (!widget)
            return false;
        const Torvane::Vector2 point = widget->getWorldPosition();
        at = Torvane::Vector2(point.x / Torvane::ScreenCoord::sScreenSize.x,
                              point.y / Torvane::ScreenCoord::sScreenSize.y);
        return true;
    }

    ::testing::AssertionResult tap(int id)
    {
        Torvane::Vector2 at;
        if (!widgetAt(id, at))
            return ::testing::AssertionFailure() << "the " << screenName(top()->mName) << " has no widget " << id;
        Torvane::ScreenManager::touchDown(0, at);
        frames(2);
        Torvane::ScreenManager::touchUp(0, at);
        frames(2);
        return ::testing::AssertionSuccess();
    }

    void backKey()
    {
        Torvane::ScreenManager::mBackKeyPressed = true;
        frames(2);
    }

    // A fresh player is asked for an age first: a roll of the drum, then OK.
    void passAgeGate()
    {
        ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
        Torvane::Vector2 drum;
        ASSERT_TRUE(widgetAt(kAgeDrum, drum)) << "the age gate has no age drum";
        TestSupport::spinAgeDrum(drum, [this](int n) { frames(n); });
        frames(120);
        ASSERT_TRUE(tap(kAgeConfirm));
    }

    // The game started on the empty folder and taken to its main menu.
    void bootToMainMenu()
    {
        start();
        passAgeGate();
        ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    }

    // A finger dragged across the screen, an eighth of the way a frame.
    void swipe(Torvane::Vector2 from, Torvane::Vector2 to)
    {
        Torvane::ScreenManager::touchDown(0, from);
        frames(1);
        Torvane::Vector2 last = from;
        for (int step = 1; step <= 8; ++step) {
            const Torvane::Vector2 at = from + (to - from) * (static_cast<float>(step) / 8.0f);
            Torvane::ScreenManager::touchMoved(0, at, last);
            last = at;
            frames(1);
        }
        Torvane::ScreenManager::touchUp(0, to);
        frames(45);
    }

    // The pack chooser's pages turn under a swipe across their top, clear of
    // the buttons, until the page with the widget faces the player.
    ::testing::AssertionResult turnPagesTo(int id)
    {
        for (int turn = 0; turn < 16; ++turn) {
            Torvane::Vector2 at;
            if (!widgetAt(id, at))
                return ::testing::AssertionFailure() << "the pack chooser has no page " << id;
            if (at.x > 0.3f && at.x < 0.7f)
                return ::testing::AssertionSuccess();
            const float away = at.x >= 0.7f ? -0.25f : 0.25f;
            swipe(Torvane::Vector2(0.5f - away, 0.18f), Torvane::Vector2(0.5f + away, 0.18f));
        }
        return ::testing::AssertionFailure() << "page " << id << " never faces the player";
    }

    // What a player does on the way, one step at a time.
    struct Step {
        enum Kind {
            Tap,        // a widget of the screen on top, by id
            TapPage,    // a page of the pack chooser, turned to first
            TapRow,     // the level chooser's listing row showing a text
            TapPreview, // the object palette's preview of an object file
            SkipShow,   // the cut-scene's double tap
            Back,       // the back key
            Open,       // an address handed in by `--open`
            LoseContext, // the host loses its GL context
            To,         // waits for a screen on top
            Passes,     // waits for a screen that leaves by itself
        } kind;
        int id = 0;
        std::string text = {};
        // The widget of a TapPage, read off the pack chooser.
        std::function<int(const Rururuvo::Screen_WorldSelect&)> page = {};
    };
    static Step tapOn(int id) { return {Step::Tap, id}; }
    static Step to(unsigned int screen) { return {Step::To, static_cast<int>(screen)}; }
    static Step open(const std::string& address) { return {Step::Open, 0, address}; }
    static Step tapPage(std::function<int(const Rururuvo::Screen_WorldSelect&)> page)
    {
        return {Step::TapPage, 0, "", std::move(page)};
    }

    ::testing::AssertionResult run(const Step& step)
    {
        switch (step.kind) {
        case Step::Tap:
            return tap(step.id);
        case Step::TapPage: {
            auto* packs = dynamic_cast<Rururuvo::Screen_WorldSelect*>(top());
            if (!packs)
                return ::testing::AssertionFailure() << "the pack chooser is not on top";
            const int id = step.page(*packs);
            const ::testing::AssertionResult turned = turnPagesTo(id);
            if (!turned)
                return turned;
            frames(30);
            return tap(id);
        }
        case Step::TapRow: {
            auto* chooser = dynamic_cast<Rururuvo::Screen_LevelSelect*>(top());
            if (!chooser)
                return ::testing::AssertionFailure() << "the level chooser is not on top";
            for (int id = Rururuvo::Screen_LevelSelect::FIRST_LISTING_ENTRY;
                 id <= Rururuvo::Screen_LevelSelect::LAST_LISTING_ENTRY; ++id) {
                auto* row = dynamic_cast<Torvane::Widget_PushButton*>(chooser->mWidgetMgr->getWidget(id));
                if (row && row->mText == step.text)
                    return tap(id);
            }
            return ::testing::AssertionFailure() << "no listing row shows " << step.text;
        }
        case Step::TapPreview: {
            auto* palette = dynamic_cast<Rururuvo::Screen_EditorObjectSelect*>(top());
            if (!palette || !palette->mPreviews.count(step.text))
                return ::testing::AssertionFailure() << "the palette shows no " << step.text;
            const Torvane::Vector2 centre = palette->mPreviews[step.text]->mAABB.getCenter();
            const Torvane::Vector2 view = palette->mCameraSize;
            const Torvane::Vector2 at(centre.x / view.x + 0.5f, 0.5f - centre.y / view.y);
            Torvane::ScreenManager::touchDown(0, at);
            frames(2);
            Torvane::ScreenManager::touchUp(0, at);
            frames(2);
            return ::testing::AssertionSuccess();
        }
        case Step::SkipShow: {
            const ::testing::AssertionResult first = tap(Rururuvo::Screen_PuppetShow::W_CANVAS);
            return first ? tap(Rururuvo::Screen_PuppetShow::W_CANVAS) : first;
        }
        case Step::Back:
            backKey();
            return ::testing::AssertionSuccess();
        case Step::Open:
            mGame->lifecycle->handleURL(step.text);
            return ::testing::AssertionSuccess();
        case Step::LoseContext:
            mGame->loop->setNeedsGraphicsRestore();
            return ::testing::AssertionSuccess();
        case Step::To:
            return reach(static_cast<unsigned int>(step.id), 25);
        case Step::Passes:
            for (int i = 0; i < kPatience; ++i) {
                mGame->loop->drawFrame();
                if (top() && top()->mName == static_cast<unsigned int>(step.id))
                    return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure() << "screen " << step.id << " never shows";
        }
        return ::testing::AssertionFailure() << "an unknown step";
    }

    // What the player sees on the screen a route ends on: empty when it is
    // there, else what is amiss.
    using Seen = std::function<std::string(Torvane::GameScreen&)>;

    // A widget of the layout in view, showing a text of the text tables.
    static Seen shows(int id, const char* key)
    {
        return [id, key](Torvane::GameScreen& screen) -> std::string {
            auto* vl = dynamic_cast<Rururuvo::VLScreen*>(&screen);
            Torvane::Widget* widget = vl && vl->mWidgetMgr ? vl->mWidgetMgr->getWidget(id) : nullptr;
            if (!widget || !widget->mVisible)
                return "widget " + std::to_string(id) + " is not in view";
            std::string text;
            if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
                text = label->mText;
            else if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget))
                text = button->mText;
            const std::string wanted = Torvane::TextManager::getString(key);
            return text == wanted ? "" : "widget " + std::to_string(id) + " shows \"" + text + "\", not \"" + wanted + "\"";
        };
    }

    // Some widget of the layout in view.
    static Seen inView(int id)
    {
        return [id](Torvane::GameScreen& screen) -> std::string {
            auto* vl = dynamic_cast<Rururuvo::VLScreen*>(&screen);
            Torvane::Widget* widget = vl && vl->mWidgetMgr ? vl->mWidgetMgr->getWidget(id) : nullptr;
            return widget && widget->mVisible ? "" : "widget " + std::to_string(id) + " is not in view";
        };
    }

    // A dialogue whose header is a text of the text tables.
    static Seen asks(const char* key)
    {
        return [key](Torvane::GameScreen& screen) -> std::string {
            auto* dialogue = dynamic_cast<Rururuvo::Screen_Dialogue*>(&screen);
            const std::string wanted = Torvane::TextManager::getString(key);
            if (!dialogue || dialogue->mTexts.empty())
                return "no dialogue text";
            return dialogue->mTexts[0] == wanted ? "" : "the dialogue says \"" + dialogue->mTexts[0] + "\"";
        };
    }

    struct Route {
        const char* name;
        // From the main menu.
        std::vector<Step> steps;
        // On top at the end, and what the player sees there. A screen that
        // leaves by itself (its last step is Passes) is not looked at.
        unsigned int screen;
        Seen seen;
    };

    // Walks every route from the main menu and back to it, each checked
    // for the screen, what it shows, the picture drawn and the log.
    void walk(const std::vector<Route>& routes)
    {
        size_t logRead = mCapture->text().size();
        for (const Route& route : routes) {
            SCOPED_TRACE(route.name);
            bool walked = true;
            for (size_t i = 0; i < route.steps.size() && walked; ++i) {
                const ::testing::AssertionResult done = run(route.steps[i]);
                EXPECT_TRUE(done) << "step " << i + 1;
                walked = done;
            }
            const bool passing = !route.steps.empty() && route.steps.back().kind == Step::Passes;
            if (walked && !passing) {
                Torvane::GameScreen* screen = top();
                EXPECT_TRUE(screen && screen->mName == route.screen)
                    << "the route ends on " << (screen ? static_cast<int>(screen->mName) : -1);
                if (screen && screen->mName == route.screen && route.seen) {
                    const std::string amiss = route.seen(*screen);
                    EXPECT_EQ(amiss, "") << "the player does not see the screen's content";
                }
                // Drawn: real pictures, none of them the missing-picture checker.
                const TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
                const TestSupport::Picture frame{gl.width(), gl.height(), gl.readAll()};
                EXPECT_EQ(TestSupport::countPlaceholderPixels(frame, 2), 0u) << "a missing picture is drawn";
                EXPECT_GT(TestSupport::countColours(frame, 4), 16u) << "the screen is all but blank";
            }
            const std::string log = mCapture->text();
            for (const std::string& line : badLines(log.substr(std::min(logRead, log.size()))))
                ADD_FAILURE() << "the route logged: " << line;
            // Home for the next route, as the pause overlay's main menu button goes.
            GameSettings::goMainMenu(false);
            Torvane::ScreenManager::commitScreenChanges();
            ASSERT_TRUE(reach(Rururuvo::ST_MainMenu, 20));
            // A notice the route earned (an achievement) takes every finger
            // lifted while it shows: the next route starts once it has gone.
            for (int i = 0; i < kPatience && !Rururuvo::NotificationSingleton::getInstancePtr()->isIdle(); ++i)
                frames(1);
            logRead = mCapture->text().size();
        }
    }

    // Plays a level's script on the level on top through the screen
    // manager's fingers until the results come up or the budget runs out.
    void playScript(const Playthrough::Script& script)
    {
        auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
        ASSERT_NE(level, nullptr);
        Playthrough::playWithFingers(*level, script, kStep, [this] { mGame->loop->drawFrame(); });
    }

    std::filesystem::path mFolder;
    NoServices mServices;
    OffscreenSurface mSurface;
    std::unique_ptr<StderrCapture> mCapture;
    Rururuvo::DovelAssetManager mDovelDemo;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    TestSupport::HeadlessGame::Options mOptions;
    int32_t mSavedSeverity = 0;
    // Set by the constructor of a test that serves a developer folder.
    bool mWithDevFolder = false;
    bool mWithDevButtons = false;
};

TEST_F(WholePathGLTest, FromAnEmptyFolderThroughALevelToTheChoosers)
{
    start();
    frames(1);
    auto* boot = dynamic_cast<Rururuvo::Screen_MainMenu*>(top());
    ASSERT_NE(boot, nullptr) << "the game does not boot in the main menu";
    EXPECT_FALSE(boot->mLoadingDone) << "a fresh folder boots through the loading steps";

    passAgeGate();
    ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    ASSERT_TRUE(tap(kMenuPlay));

    ASSERT_TRUE(reach(Rururuvo::ST_WorldSelect));
    auto* packs = dynamic_cast<Rururuvo::Screen_WorldSelect*>(top());
    ASSERT_NE(packs, nullptr);
    // A pack not yet played opens on its intro cut-scene, which a double tap skips.
    ASSERT_TRUE(tap(packs->mFirstPackID));

    ASSERT_TRUE(reach(Rururuvo::ST_PuppetShow));
    auto* show = dynamic_cast<Rururuvo::Screen_PuppetShow*>(top());
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->mShow.mPlaying) << "the first pack's intro does not play";
    ASSERT_TRUE(tap(Rururuvo::Screen_PuppetShow::W_CANVAS));
    ASSERT_TRUE(tap(Rururuvo::Screen_PuppetShow::W_CANVAS));

    ASSERT_TRUE(reach(Rururuvo::ST_WaterTest));
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE");
    EXPECT_EQ(GameSettings::currentLevelName, "LN_FIRST_DIG");
    const Playthrough::Script script =
        Playthrough::loadScript(std::string(TEST_FIXTURES_DIR) + "/playthroughs/first_dig.txt");
    ASSERT_TRUE(script.ok()) << script.error;
    playScript(script);

    ASSERT_TRUE(reach(Rururuvo::ST_Popup)) << "the first level is not won by its script";
    auto* results = dynamic_cast<Rururuvo::Screen_Popup*>(top());
    ASSERT_NE(results, nullptr);
    for (int i = 0; i < kPatience && results->mState < kResultsShown; ++i)
        frames(1);
    ASSERT_TRUE(tap(kResultsNext));

    ASSERT_TRUE(reach(Rururuvo::ST_WaterTest));
    EXPECT_EQ(GameSettings::currentLevelName, "LN_DOWNHILL");

    // Its sealed cave hides a mystery drain: a channel from the pool into the
    // cave sends the water there, and the drain leaves for the level's
    // mystery side in place of the drain the level asks for.
    std::istringstream secretStrokes("budget 30\nstars 0\nstroke 6 3 26,17 42,30 57,43\n");
    const Playthrough::Script secret = Playthrough::parseScript(secretStrokes);
    ASSERT_TRUE(secret.ok()) << secret.error;
    playScript(secret);
    ASSERT_TRUE(reach(Rururuvo::ST_WaterTest));
    auto* mystery = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
    ASSERT_NE(mystery, nullptr);
    ASSERT_NE(mystery->mWorld, nullptr);
    EXPECT_TRUE(mystery->mIsMysteryLevel) << "the mystery drain did not lead to a mystery level";
    EXPECT_TRUE(mystery->mWorld->mMysteryLevel);
    EXPECT_EQ(mystery->mWorld->mLevelImagePath, "/Levels/downhill__m.png");
    EXPECT_EQ(GameSettings::currentLevelName, "???");
    EXPECT_EQ(Torvane::ScreenManager::mScreenStack.size(), 1u) << "the mystery level replaces every screen";
    EXPECT_TRUE(mystery->mFinalStepDone) << "the mystery level did not finish loading";
    int water = 0;
    for (const Torvane::FluidParticle& particle :
         mystery->mWorld->mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mParticles)
        water += particle.mActive ? 1 : 0;
    EXPECT_GT(water, 0) << "the mystery level has no water of its own";

    // The window losing focus covers the level with the pause overlay.
    mGame->lifecycle->resignActive();
    frames(2);
    mGame->lifecycle->becomeActive();
    ASSERT_TRUE(reach(Rururuvo::ST_MenuOverlay));
    ASSERT_TRUE(GameSettings::musicOn);
    ASSERT_TRUE(tap(Rururuvo::Screen_MenuOverlay::W_MUSIC));
    EXPECT_FALSE(GameSettings::musicOn);
    ASSERT_TRUE(tap(Rururuvo::Screen_MenuOverlay::W_MAIN_MENU));

    ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    ASSERT_TRUE(tap(kMenuSettings));
    ASSERT_TRUE(reach(Rururuvo::ST_Settings));
    backKey();
    ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));

    // The hub and the packs of the other storylines open through addresses.
    mGame->lifecycle->handleURL("rururuvo://screen:ST_Hub");
    ASSERT_TRUE(reach(Rururuvo::ST_Hub));
    mGame->lifecycle->handleURL("rururuvo://screen:ST_LevelSelect?PackName=LP_TOLVEK_ONE");
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_TOLVEK_ONE");

    const std::vector<std::string> bad = badLines(mCapture->release());
    for (const std::string& line : bad)
        ADD_FAILURE() << "the run logged: " << line;
}

// Every keepsake a level's water carries to the drain is told on the
// results: the message line says "You found ..." while the results are up,
// in a run where nothing goes wrong. The levels are played in a row, each
// reached by the results' Next as a player goes on; the second keepsake is
// the one a found first one used to hide.
TEST_F(WholePathGLTest, TheResultsTellEachKeepsakeFoundOnTheWay)
{
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    using namespace Rururuvo;
    const Step firstPack = tapPage([](const Screen_WorldSelect& s) { return s.mFirstPackID; });
    for (const Step& step : {tapOn(kMenuPlay), to(ST_WorldSelect), firstPack, to(ST_PuppetShow), Step{Step::SkipShow},
                             to(ST_WaterTest)})
        ASSERT_TRUE(run(step));
    struct Played {
        const char* level;
        // The keepsake its water carries, -1 for none.
        int keepsake;
    };
    const Played levels[] = {{"first_dig", -1}, {"downhill", 0}, {"rock_garden", 2}};
    for (const Played& played : levels) {
        SCOPED_TRACE(played.level);
        ASSERT_TRUE(reach(ST_WaterTest));
        const Playthrough::Script script =
            Playthrough::loadScript(std::string(TEST_FIXTURES_DIR) + "/playthroughs/" + played.level + ".txt");
        ASSERT_TRUE(script.ok()) << script.error;
        playScript(script);

        // Every text the line shows, in turn, until the results have stood
        // shown for ten seconds.
        std::vector<std::string> said;
        int shownFor = 0;
        for (int i = 0; i < 4 * kPatience && shownFor < 600; ++i) {
            frames(1);
            auto* results = dynamic_cast<Screen_Popup*>(top());
            if (!results)
                continue;
            if (results->mState >= kResultsShown)
                ++shownFor;
            auto* line = dynamic_cast<Torvane::Widget_Label*>(results->mWidgetMgr->getWidget(26));
            if (line && line->mVisible && line->mTextColor.a > 0 && !line->mText.empty() &&
                (said.empty() || said.back() != line->mText))
                said.push_back(line->mText);
        }
        ASSERT_GT(shownFor, 0) << "the level's results never showed";
        if (played.keepsake >= 0) {
            const std::string found = TextFormatter::format(
                Torvane::TextManager::getString("FOUND"),
                {Torvane::TextManager::getString("ITEM_NAME_" + std::to_string(played.keepsake))});
            std::string lines;
            for (const std::string& text : said)
                lines += " \"" + text + "\"";
            EXPECT_NE(std::find(said.begin(), said.end(), found), said.end())
                << "the message line said" << lines << ", never \"" << found << "\"";
        }
        ASSERT_TRUE(tap(kResultsNext));
    }
}

// The settings pages and what they lead to.
TEST_F(WholePathGLTest, TheSettingsPagesAndTheCredits)
{
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    using namespace Rururuvo;
    // Widgets by the ids their layouts give them.
    const Step settings = tapOn(kMenuSettings);
    const Step languages = tapOn(22), profile = tapOn(23), credits = tapOn(24);
    const Step resetPage = tapOn(20), ageGate = tapOn(27);
    walk({
        {"settings", {settings, to(ST_Settings)}, ST_Settings, shows(23, "PROFILE")},
        {"languages", {settings, to(ST_Settings), languages, to(ST_Languages)}, ST_Languages,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* page = dynamic_cast<Screen_Languages*>(&screen);
             return page && page->mLanguageCount == 11 ? "" : "not the eleven languages";
         }},
        {"credits", {settings, to(ST_Settings), credits, to(ST_Credits)}, ST_Credits, shows(6, "CREDITS_MADE_BY")},
        {"profile", {settings, to(ST_Settings), profile, to(ST_SettingsProfile)}, ST_SettingsProfile,
         shows(20, "RESET")},
        {"reset page",
         {settings, to(ST_Settings), profile, to(ST_SettingsProfile), resetPage, to(ST_SettingsReset)},
         ST_SettingsReset, inView(30)},
        // The reset page's code, tapped in its order, asks before it resets.
        {"reset question",
         {settings, to(ST_Settings), profile, to(ST_SettingsProfile), resetPage, to(ST_SettingsReset), tapOn(31),
          tapOn(30), tapOn(32), tapOn(31), to(ST_Dialogue)},
         ST_Dialogue, asks("ARE_YOU_SURE_BASIC")},
        {"age gate again",
         {settings, to(ST_Settings), profile, to(ST_SettingsProfile), ageGate, to(ST_AgeGate)}, ST_AgeGate,
         inView(kAgeDrum)},
    });
}

// The pack chooser's buttons and pages: the galleries, the notices of
// locked pages and the other titles' adverts.
TEST_F(WholePathGLTest, ThePackChoosersGalleriesNoticesAndAdverts)
{
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    using namespace Rururuvo;
    const Step packs = tapOn(kMenuPlay);
    walk({
        {"collectibles", {packs, to(ST_WorldSelect), tapOn(1004), to(ST_Collectibles)}, ST_Collectibles,
         shows(283, "COLLECTION")},
        {"achievements", {packs, to(ST_WorldSelect), tapOn(1006), to(ST_Achievements)}, ST_Achievements,
         shows(1002, "ACHIEVEMENTS_TITLE")},
        {"challenges", {packs, to(ST_WorldSelect), tapOn(1100), to(ST_Challenges)}, ST_Challenges,
         shows(10001, "CHALLENGES")},
        {"food pyramid", {packs, to(ST_WorldSelect), tapOn(1101), to(ST_FoodPyramid)}, ST_FoodPyramid,
         shows(11, "TOLVEK_CULINARY")},
        // A fresh player's second pack is locked behind stars.
        {"locked pack",
         {packs, to(ST_WorldSelect), tapPage([](const Screen_WorldSelect& s) { return s.mFirstPackID + 1; }),
          to(ST_Dialogue)},
         ST_Dialogue, asks("PACK_LOCKED_HEADER")},
        // The next storyline's page asks for a first star.
        {"storyline teaser",
         {packs, to(ST_WorldSelect), tapPage([](const Screen_WorldSelect& s) { return s.mTolvekTeaserID; }),
          to(ST_Dialogue)},
         ST_Dialogue, asks("TOLVEK_TOO_SOON_TITLE")},
        // The calendar's page stays shut until its day.
        {"calendar",
         {packs, to(ST_WorldSelect), tapPage([](const Screen_WorldSelect& s) { return s.mCalendarPromoID; }),
          to(ST_FullScreenAlert)},
         ST_FullScreenAlert,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* alert = dynamic_cast<Screen_FullScreenAlert*>(&screen);
             return alert && !alert->mText.empty() ? "" : "the alert has no text";
         }},
        {"coming soon",
         {packs, to(ST_WorldSelect), tapPage([](const Screen_WorldSelect& s) { return s.mComingSoonID; }),
          to(ST_KorrinUpsell)},
         ST_KorrinUpsell, inView(Screen_KorrinUpsell::STORE_BUTTON)},
        {"more games",
         {packs, to(ST_WorldSelect), tapPage([](const Screen_WorldSelect& s) { return s.mMoreOmbrelID; }),
          to(ST_UpsellTillowmere2)},
         ST_UpsellTillowmere2, inView(Screen_UpsellTillowmere2::DOWNLOAD_BUTTON)},
    });
}

// Into a level and out through its pause overlay; the hub, the paid
// edition's advert and the mystery pack by the addresses the main menu
// registers; the host's restore screen after a lost GL context.
// An address the game was started with opens its screen once the main menu
// is up: after a fresh player's age question, as after a start whose age
// was stored before.
TEST_F(WholePathGLTest, AnAddressGivenAtTheLaunchOpensAfterTheAgeQuestion)
{
    const std::string address = "rururuvo://screen:ST_LevelSelect?PackName=LP_TOLVEK_ONE";
    start({address});
    ASSERT_NO_FATAL_FAILURE(passAgeGate());
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect)) << "fresh folder, the age just answered";
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelPackName, "LP_TOLVEK_ONE");

    restart({address});
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect)) << "the age stored before";
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelPackName, "LP_TOLVEK_ONE");
}

TEST_F(WholePathGLTest, LevelsCutScenesTheHubAndTheAddresses)
{
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    using namespace Rururuvo;
    const Step skip = {Step::SkipShow};
    const Step hub = open("rururuvo://screen:ST_Hub");
    const Step packs = tapOn(kMenuPlay);
    const Step firstPack = tapPage([](const Screen_WorldSelect& s) { return s.mFirstPackID; });
    const Step firstLevel = tapOn(Screen_LevelSelect::FIRST_LEVEL_BUTTON);
    const Seen levels = [](Torvane::GameScreen& screen) -> std::string {
        auto* chooser = dynamic_cast<Screen_LevelSelect*>(&screen);
        if (!chooser || chooser->mLevelFiles.empty())
            return "no levels to choose";
        return inView(Screen_LevelSelect::FIRST_LEVEL_BUTTON)(screen);
    };
    walk({
        {"first pack's cut-scene", {packs, to(ST_WorldSelect), firstPack, to(ST_PuppetShow)}, ST_PuppetShow,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* show = dynamic_cast<Screen_PuppetShow*>(&screen);
             return show && show->mShow.mPlaying ? "" : "the cut-scene does not play";
         }},
        // Once its cut-scene has been seen the pack opens on its levels.
        {"level chooser", {packs, to(ST_WorldSelect), firstPack, to(ST_LevelSelect)}, ST_LevelSelect, levels},
        {"pause overlay",
         {packs, to(ST_WorldSelect), firstPack, to(ST_LevelSelect), firstLevel, to(ST_WaterTest), {Step::Back},
          to(ST_MenuOverlay)},
         ST_MenuOverlay, shows(Screen_MenuOverlay::W_NORMAL_DECORATION, "PAUSED")},
        {"level chooser from the pause overlay",
         {packs, to(ST_WorldSelect), firstPack, to(ST_LevelSelect), firstLevel, to(ST_WaterTest), {Step::Back},
          to(ST_MenuOverlay), tapOn(Screen_MenuOverlay::W_LEAVE), to(ST_LevelSelect)},
         ST_LevelSelect, levels},
        {"hub", {hub, to(ST_Hub)}, ST_Hub,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* panels = dynamic_cast<Screen_Hub*>(&screen);
             if (!panels || panels->mButtonInfos.size() < 5)
                 return "the hub has not its five panels";
             return inView(Screen_Hub::WN_TITLE + 1)(screen);
         }},
        // Before the first star the first storyline's panel starts its first
        // pack: on its levels, its cut-scene seen.
        {"hub panel", {hub, to(ST_Hub), tapOn(Screen_Hub::WN_TEXT_BUTTON + 1), to(ST_LevelSelect)}, ST_LevelSelect,
         levels},
        {"hub's bobbing button", {hub, to(ST_Hub), tapOn(Screen_Hub::BOBBING_BUTTON), to(ST_WaterTest)},
         ST_WaterTest,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* level = dynamic_cast<Screen_WaterTest*>(&screen);
             return level && level->mFinalStepDone ? "" : "the level did not load";
         }},
        // No demo on disk: its panel opens the demo's download page.
        {"hub's demo panel", {hub, to(ST_Hub), tapOn(Screen_Hub::WN_TEXT_BUTTON + 85), to(ST_DovelDemo)},
         ST_DovelDemo, inView(Screen_DovelDemo::DOWNLOAD_BUTTON)},
        {"paid edition's advert", {open("rururuvo://screen:ST_Upsell"), to(ST_Upsell)}, ST_Upsell,
         inView(Screen_Upsell::PAGE)},
        {"mystery show",
         {open("rururuvo://screen:ST_LevelSelect?PackName=LP_MYSTERY"), to(ST_LevelSelect),
          tapOn(Screen_LevelSelect::FIRST_LEVEL_BUTTON), to(ST_PuppetShow), skip, to(ST_MysteryShow)},
         ST_MysteryShow,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* show = dynamic_cast<Screen_MysteryShow*>(&screen);
             return show && show->mDuck ? "" : "the mystery show has no duck";
         }},
        {"restore after a lost context", {{Step::LoseContext}, {Step::Passes, ST_GraphicsContextRestore}},
         ST_GraphicsContextRestore, nullptr},
    });
}

// Level 1 of every pack of every storyline, each by the way a player starts
// it: the first storyline's packs from their pages (a pack's first visit
// goes straight into its first level, the first pack through its intro), the
// other storylines' packs from the level chooser the addresses open. The
// player's progress has opened every pack.
TEST_F(WholePathGLTest, EveryPacksFirstLevelStartsByItsRoute)
{
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    ASSERT_TRUE(Torvane::DatabaseManager::updateEntry("LevelPackInfo", "Unlocked=1", "PackType=0"));
    using namespace Rururuvo;
    const Step skip = {Step::SkipShow};
    const Step packs = tapOn(kMenuPlay);
    const auto page = [](int position) {
        return tapPage([position](const Screen_WorldSelect& s) { return s.mFirstPackID + position; });
    };
    const auto chooser = [](const char* pack) {
        return open(std::string("rururuvo://screen:ST_LevelSelect?PackName=") + pack);
    };
    const Step firstLevel = tapOn(Screen_LevelSelect::FIRST_LEVEL_BUTTON);
    const auto plays = [](const char* pack, const char* level) -> Seen {
        return [pack, level](Torvane::GameScreen& screen) -> std::string {
            auto* played = dynamic_cast<Screen_WaterTest*>(&screen);
            if (!played || !played->mFinalStepDone)
                return "the level did not load";
            if (GameSettings::currentLevelPackName != pack || GameSettings::currentLevelName != level ||
                GameSettings::currentLevelIndex != 0)
                return "level " + std::to_string(GameSettings::currentLevelIndex + 1) + " " +
                       GameSettings::currentLevelName + " of " + GameSettings::currentLevelPackName + " plays";
            return "";
        };
    };
    const Seen tolvekChooser = [](Torvane::GameScreen& screen) -> std::string {
        auto* levels = dynamic_cast<Screen_LevelSelect*>(&screen);
        if (!levels || GameSettings::currentStoryline != RururuvoConstants::ST_TOLVEK)
            return "not the second storyline's chooser";
        Torvane::SkeletonActor* tolvek = levels->mCharacter;
        if (!tolvek || !tolvek->isLoaded() || !tolvek->getSkeleton())
            return "the chooser has no character";
        return tolvek->getCurrentAnimationName().empty() ? "the character does not idle" : "";
    };
    walk({
        {"LP_ONE", {packs, to(ST_WorldSelect), page(0), to(ST_PuppetShow), skip, to(ST_WaterTest)}, ST_WaterTest,
         plays("LP_ONE", "LN_FIRST_DIG")},
        {"LP_TWO", {packs, to(ST_WorldSelect), page(1), to(ST_WaterTest)}, ST_WaterTest,
         plays("LP_TWO", "LN_LONG_WAY")},
        {"LP_THREE", {packs, to(ST_WorldSelect), page(2), to(ST_WaterTest)}, ST_WaterTest,
         plays("LP_THREE", "LN_OPEN_PIPE")},
        {"LP_FOUR", {packs, to(ST_WorldSelect), page(3), to(ST_WaterTest)}, ST_WaterTest,
         plays("LP_FOUR", "LN_SWITCH_DOOR")},
        {"LP_DRASKEL", {packs, to(ST_WorldSelect), page(4), to(ST_WaterTest)}, ST_WaterTest,
         plays("LP_DRASKEL", "LN_LITE_YOU_NEED_A_NEW_PLUMBER")},
        {"LP_DAYS_OF_SUMMER", {packs, to(ST_WorldSelect), page(5), to(ST_WaterTest)}, ST_WaterTest,
         plays("LP_DAYS_OF_SUMMER", "LN_PADDLING_POOL")},
        {"LP_TOLVEK_ONE",
         {chooser("LP_TOLVEK_ONE"), to(ST_LevelSelect), firstLevel, to(ST_PuppetShow), skip, to(ST_WaterTest)},
         ST_WaterTest, plays("LP_TOLVEK_ONE", "LN_GREEN_START")},
        // The storyline's own chooser with its own character, by the address
        // and back from a level through the pause overlay.
        {"LP_TOLVEK_ONE's chooser", {chooser("LP_TOLVEK_ONE"), to(ST_LevelSelect)}, ST_LevelSelect, tolvekChooser},
        {"LP_TOLVEK_ONE's chooser from the pause overlay",
         {chooser("LP_TOLVEK_ONE"), to(ST_LevelSelect), firstLevel, to(ST_WaterTest), {Step::Back},
          to(ST_MenuOverlay), tapOn(Screen_MenuOverlay::W_LEAVE), to(ST_LevelSelect)},
         ST_LevelSelect, tolvekChooser},
        {"LP_LOST_ONE", {chooser("LP_LOST_ONE"), to(ST_LevelSelect), firstLevel, to(ST_WaterTest)}, ST_WaterTest,
         plays("LP_LOST_ONE", "LN_COLD_SNAP")},
        {"LP_MYSTERY",
         {chooser("LP_MYSTERY"), to(ST_LevelSelect), firstLevel, to(ST_PuppetShow), skip, to(ST_MysteryShow),
          {Step::Passes, ST_WaterTest}, to(ST_WaterTest)},
         ST_WaterTest, plays("LP_MYSTERY", "LN_HIDDEN_CAVE")},
    });
}

// A developer folder opens the level editor through the level chooser's
// folder listing; the editor opens its palette and its object editor.
class WholePathDevFolderGLTest : public WholePathGLTest {
protected:
    WholePathDevFolderGLTest() { mWithDevFolder = true; }
};

TEST_F(WholePathDevFolderGLTest, TheEditorAndItsPages)
{
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    using namespace Rururuvo;
    // The editor's Add and Edit buttons.
    const Step add = tapOn(5), edit = tapOn(18);
    const std::vector<Step> editor = {open("rururuvo://screen:ST_LevelSelect"), to(ST_LevelSelect),
                                      {Step::TapRow, 0, "Workshop"}, to(ST_LevelSelect),
                                      {Step::TapRow, 0, "bench"}, to(ST_Editor)};
    const auto then = [&editor](std::vector<Step> more) {
        std::vector<Step> steps = editor;
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    walk({
        {"editor", editor, ST_Editor,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* level = dynamic_cast<Screen_Editor*>(&screen);
             return level && level->mLevel == "/Levels/Workshop/bench.png" ? "" : "not the folder's level";
         }},
        {"object palette", then({add, to(ST_EditorObjectSelect)}), ST_EditorObjectSelect,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* palette = dynamic_cast<Screen_EditorObjectSelect*>(&screen);
             return palette && palette->mPreviews.size() > 30 ? "" : "the palette is not full";
         }},
        // An object picked from the palette is selected: Edit opens its definition.
        {"object editor",
         then({add, to(ST_EditorObjectSelect), {Step::TapPreview, 0, "/Objects/balloon.hs"}, to(ST_Editor), edit,
               to(ST_EditorObjectEditor)}),
         ST_EditorObjectEditor, nullptr},
    });
}

// The main menu's developer buttons, shown as the README tells a developer,
// open the animation test and the achievements test.
class WholePathDevButtonsGLTest : public WholePathGLTest {
protected:
    WholePathDevButtonsGLTest()
    {
        mWithDevFolder = true;
        mWithDevButtons = true;
    }
};

TEST_F(WholePathDevButtonsGLTest, TheDeveloperButtonsOpenBothTestScreens)
{
    ASSERT_NO_FATAL_FAILURE(bootToMainMenu());
    using namespace Rururuvo;
    auto* menu = dynamic_cast<VLScreen*>(top());
    ASSERT_NE(menu, nullptr);
    for (int id : {5, 6, 100}) {
        Torvane::Widget* button = menu->mWidgetMgr->getWidget(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->mVisible) << "developer button " << id << " is shown";
    }
    walk({
        {"animation test", {tapOn(5), to(ST_AnimationTest)}, ST_AnimationTest,
         [](Torvane::GameScreen& screen) -> std::string {
             auto* test = dynamic_cast<Screen_AnimationTest*>(&screen);
             return test && test->mActor ? "" : "no character to animate";
         }},
        {"achievements test", {tapOn(6), to(ST_AchievementsTest)}, ST_AchievementsTest, nullptr},
    });
}

} // namespace
