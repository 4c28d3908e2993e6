// The game from an empty user folder to its choosers, driven only by what a
// player can do: fingers, the back key, the window losing focus and the
// addresses `--open` hands in. Every stop asserts the screen on top; the whole
// run must log no error and no missing file.

#include "src/Screens/Level/PlaythroughScript.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Fluids/Fluids.h"
#include "Fluids/Grid.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Camera.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Textures/TextureManager.h"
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
#include "Screens/Choosers/Screen_WorldSelect.h"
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
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
    }

    void TearDown() override
    {
        mGame.reset();
        const std::string log = mCapture->release();
        mCapture.reset();
        if (HasFailure())
            std::fprintf(stderr, "--- the run's log ---\n%s--- end of the log ---\n", log.c_str());

        TestSupport::resetGameProcessState();
        std::filesystem::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    void start()
    {
        // The desktop's launch: the analytics client keeps the game's events
        // (the shipped settings send nothing).
        Torvane::ServiceSettings::load((mFolder / "user").string(), CONTENT_DIR);
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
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
    ::testing::AssertionResult reach(unsigned int name)
    {
        for (int i = 0; i < kPatience; ++i) {
            mGame->loop->drawFrame();
            Torvane::GameScreen* screen = top();
            if (screen && screen->mName == name && !Torvane::ScreenManager::isTransitioning() &&
                Torvane::ScreenManager::mPrepList.empty()) {
                frames(60);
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

    // Plays a level's script on the level on top through the screen
    // manager's fingers until the results come up or the budget runs out.
    void playScript(const Playthrough::Script& script)
    {
        auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
        ASSERT_NE(level, nullptr);
        std::vector<bool> down(script.strokes.size(), false);
        std::vector<bool> up(script.strokes.size(), false);
        std::vector<Torvane::Vector2> last(script.strokes.size());
        const int budget = static_cast<int>(script.budget / kStep + 0.5);
        for (int frame = 0; frame < budget; ++frame) {
            if (top() != level)
                return;
            const float t = static_cast<float>(frame * kStep);
            for (size_t i = 0; i < script.strokes.size(); ++i) {
                const Playthrough::Stroke& stroke = script.strokes[i];
                if (up[i] || t < stroke.start)
                    continue;
                const Torvane::Vector2 at = _cellOnScreen(*level, Playthrough::pointAt(stroke, t));
                // The scripts of the first levels draw one stroke at a time.
                if (!down[i])
                    Torvane::ScreenManager::touchDown(0, at);
                else
                    Torvane::ScreenManager::touchMoved(0, at, last[i]);
                down[i] = true;
                last[i] = at;
                if (t >= stroke.start + stroke.duration) {
                    Torvane::ScreenManager::touchUp(0, at);
                    up[i] = true;
                }
            }
            mGame->loop->drawFrame();
        }
    }

    std::filesystem::path mFolder;
    NoServices mServices;
    OffscreenSurface mSurface;
    std::unique_ptr<StderrCapture> mCapture;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    int32_t mSavedSeverity = 0;

private:
    // A cell of the level under the level's camera, in fractions of the screen.
    static Torvane::Vector2 _cellOnScreen(Rururuvo::Screen_WaterTest& screen, const Playthrough::Point& cell)
    {
        const Rururuvo::Grid& grid = *screen.mWorld->mGrid;
        const Torvane::Vector2 first = grid.getCellPos(Rururuvo::GridCell(0, 0));
        const Torvane::Vector2 position = screen.mCamera->getPosition();
        const Torvane::Vector2 size = screen.mCamera->getSize();
        const Torvane::Vector2 world(first.x + grid.cellSize.x * cell.x, first.y + grid.cellSize.y * cell.y);
        return Torvane::Vector2((world.x - position.x) / size.x + 0.5f, 0.5f - (world.y - position.y) / size.y);
    }
};

TEST_F(WholePathGLTest, FromAnEmptyFolderThroughALevelToTheChoosers)
{
    start();
    frames(1);
    auto* boot = dynamic_cast<Rururuvo::Screen_MainMenu*>(top());
    ASSERT_NE(boot, nullptr) << "the game does not boot in the main menu";
    EXPECT_FALSE(boot->mLoadingDone) << "a fresh folder boots through the loading steps";

    // A fresh player is asked for an age first: a roll of the drum, then OK.
    ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
    Torvane::Vector2 drum;
    ASSERT_TRUE(widgetAt(kAgeDrum, drum)) << "the age gate has no age drum";
    Torvane::ScreenManager::touchDown(0, drum);
    frames(1);
    for (int step = 1; step <= 10; ++step) {
        Torvane::ScreenManager::touchMoved(0, drum + Torvane::Vector2(0.0f, 0.02f * step),
                                           drum + Torvane::Vector2(0.0f, 0.02f * (step - 1)));
        frames(1);
    }
    Torvane::ScreenManager::touchUp(0, drum + Torvane::Vector2(0.0f, 0.2f));
    frames(120);
    ASSERT_TRUE(tap(kAgeConfirm));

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

} // namespace
