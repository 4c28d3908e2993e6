// Every screen id the factory knows, opened in the shipped game the way its
// callers open it: over the screens they leave under it, with the keys they
// hand it. Each is entered, run and drawn for a while on the headless
// context and then backed out of; the run must log no error and no missing
// file.

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/AgeGateFinger.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"
#include "support/PictureCheck.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Math/ScreenCoord.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Logger.h"
#include "XKVAnalytics.h"
#include "XKVConnectionQueueManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using HostTestSupport::NoServices;

// The host's services, counting the requests to end the game.
class Services : public NoServices {
public:
    void quitMainLoop() override { ++quits; }
    int quits = 0;
};
using HostTestSupport::OffscreenSurface;
using Rururuvo::GameSettings;
using Torvane::Property;
using Torvane::PropertyList;

constexpr double kStep = 1.0 / 60.0;
constexpr int kPatience = 900;
// Frames a screen runs (and is drawn) once it is on top.
constexpr int kRunFrames = 45;

// The keys a won level hands the results.
PropertyList wonLevel()
{
    PropertyList keys;
    keys.setValueForKey("Stars", Property(2));
    keys.setValueForKey("PlayTime", Property(12.0f));
    keys.setValueForKey("ParTime", Property(30.0f));
    keys.setValueForKey("Drops", Property(25));
    keys.setValueForKey("NewStars", Property(2));
    return keys;
}

PropertyList keys(std::initializer_list<std::pair<const char*, Property>> values)
{
    PropertyList list;
    for (const auto& value : values)
        list.setValueForKey(value.first, value.second);
    return list;
}

struct Push {
    unsigned int id;
    std::function<PropertyList()> keys;
};

// What the back key does to a screen on top.
enum class Back {
    Leaves,      // takes it off the stack
    Pauses,      // the level: covered by the pause overlay, the player's way out
    EndsTheGame, // the main menu: asks the host to end the game
    ByItself,    // gone on its own before any key, its work done
    Ignored,     // stays: the screen ignores the key by design
};

// How each screen is opened. With a level the game's flow starts it (the level
// file and storyline) and shows what it shows first: the pack's cut-scene,
// then the level; the pushes follow once the level is up.
struct Visit {
    unsigned int id;
    const char* level;
    int storyline;
    std::vector<Push> pushes;
    Back back = Back::Leaves;
    // What the host does after the pushes, when the screen is its answer.
    std::function<void()> then = {};
    // The screens under it once it is on top, bottom first, where a caller
    // leaves some.
    std::vector<unsigned int> under = {};
};

std::vector<Visit> visits(Rururuvo::FrameLoop& loop)
{
    const auto none = [] { return PropertyList(); };
    const std::string editedLevel = "/Levels/first_dig.png";
    std::vector<Visit> table = {
        {Rururuvo::ST_WaterTest, "/Levels/downhill", 0, {}, Back::Pauses},
        {Rururuvo::ST_MainMenu, nullptr, 0, {{Rururuvo::ST_MainMenu, none}}, Back::EndsTheGame},
        // The first level of the first pack opens on the pack's cut-scene.
        {Rururuvo::ST_PuppetShow, "/Levels/first_dig", 0, {}},
        // The host's answer to a lost graphics context, over the running game.
        {Rururuvo::ST_GraphicsContextRestore, nullptr, 0, {{Rururuvo::ST_MainMenu, none}}, Back::ByItself,
         [&loop] { loop.setNeedsGraphicsRestore(); }, {Rururuvo::ST_MainMenu}},
        {Rururuvo::ST_MenuOverlay, "/Levels/first_dig", 0, {{Rururuvo::ST_MenuOverlay, none}}, Back::Leaves, nullptr,
         {Rururuvo::ST_WaterTest}},
        {Rururuvo::ST_Popup, "/Levels/first_dig", 0, {{Rururuvo::ST_Popup, wonLevel}}, Back::Leaves, nullptr,
         {Rururuvo::ST_WaterTest}},
        // Pushed by the choosers with the key they all give it; the back key
        // is ignored while it hands the game over to the host.
        {Rururuvo::ST_GameTransition, nullptr, 0,
         {{Rururuvo::ST_GameTransition, [] { return keys({{"UnloadCharacters", Property(1)}}); }}}, Back::Ignored},
        // The mystery pack's opening cut-scene hands over to its level, the
        // results and the show over them.
        {Rururuvo::ST_MysteryShow, "/Levels/hidden_cave", 3, {}, Back::Leaves, nullptr,
         {Rururuvo::ST_WaterTest, Rururuvo::ST_Popup}},
        {Rururuvo::ST_Editor, nullptr, 0, {{Rururuvo::ST_Editor, [=] { return keys({{"Level", Property(editedLevel)}}); }}}},
        {Rururuvo::ST_EditorObjectSelect, nullptr, 0,
         {{Rururuvo::ST_Editor, [=] { return keys({{"Level", Property(editedLevel)}}); }},
          {Rururuvo::ST_EditorObjectSelect, none}},
         Back::Leaves, nullptr, {Rururuvo::ST_Editor}},
        {Rururuvo::ST_EditorObjectEditor, nullptr, 0,
         {{Rururuvo::ST_Editor, [=] { return keys({{"Level", Property(editedLevel)}}); }},
          {Rururuvo::ST_EditorObjectEditor, [] { return keys({{"Object", Property("/Objects/basic_drain.hs")}}); }}},
         Back::Leaves, nullptr, {Rururuvo::ST_Editor}},
    };
    // The others open alone on a fresh stack (24, 33 and 35 name no screen).
    for (unsigned int id = 1; id <= 38; ++id) {
        if (id == 24 || id == 33 || id == 35)
            continue;
        if (std::none_of(table.begin(), table.end(), [&](const Visit& visit) { return visit.id == id; }))
            table.push_back(Visit{id, nullptr, 0, {{id, none}}});
    }
    // The hand-over screen frees the sound manager and the object pictures
    // as the game is left: it comes last.
    const auto order = [](const Visit& visit) { return visit.id == Rururuvo::ST_GameTransition ? 1000u : visit.id; };
    std::sort(table.begin(), table.end(), [&](const Visit& a, const Visit& b) { return order(a) < order(b); });
    return table;
}

class ScreenFactoryWalkGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
        mFolder = std::filesystem::temp_directory_path() / ("rururuvo-factory-walk-" + std::to_string(getpid()));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder / "user");
        mCapture = std::make_unique<TestSupport::StderrCapture>(mFolder / "log.txt");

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

    // The desktop's launch up to the main menu, the age asked and answered.
    ::testing::AssertionResult boot()
    {
        Torvane::ServiceSettings::load((mFolder / "user").string(), CONTENT_DIR);
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
        mGame->lifecycle->viewDidAppear();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
        if (!settle(Rururuvo::ST_AgeGate))
            return ::testing::AssertionFailure() << "no age gate on a fresh folder";
        Torvane::Widget* drum = widget(21);
        if (!drum)
            return ::testing::AssertionFailure() << "the age gate has no drum";
        const Torvane::Vector2 at = fraction(drum);
        TestSupport::spinAgeDrum(at, [this](int n) { frames(n); });
        frames(120);
        Torvane::Widget* confirm = widget(23);
        if (!confirm)
            return ::testing::AssertionFailure() << "the age gate has no confirm button";
        Torvane::ScreenManager::touchDown(0, fraction(confirm));
        frames(2);
        Torvane::ScreenManager::touchUp(0, fraction(confirm));
        if (!settle(Rururuvo::ST_MainMenu))
            return ::testing::AssertionFailure() << "the age gate does not lead to the main menu";
        return ::testing::AssertionSuccess();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            mGame->loop->drawFrame();
    }

    static Torvane::GameScreen* top() { return Torvane::ScreenManager::peekTop(); }

    static std::vector<unsigned int> stackIds()
    {
        std::vector<unsigned int> ids;
        for (Torvane::GameScreen* screen : Torvane::ScreenManager::mScreenStack)
            ids.push_back(screen->mName);
        return ids;
    }

    static bool quiet() { return !Torvane::ScreenManager::isTransitioning() && Torvane::ScreenManager::mPrepList.empty(); }

    // Frames until the screen is on top with no change under way.
    bool settle(unsigned int id)
    {
        for (int i = 0; i < kPatience; ++i) {
            mGame->loop->drawFrame();
            if (top() && top()->mName == id && quiet())
                return true;
        }
        return false;
    }

    static Torvane::Widget* widget(int id)
    {
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        return screen && screen->mWidgetMgr ? screen->mWidgetMgr->getWidget(id) : nullptr;
    }

    static Torvane::Vector2 fraction(Torvane::Widget* widget)
    {
        const Torvane::Vector2 point = widget->getWorldPosition();
        return Torvane::Vector2(point.x / Torvane::ScreenCoord::sScreenSize.x,
                                point.y / Torvane::ScreenCoord::sScreenSize.y);
    }

    // New lines of the log since the last call that report a fault.
    std::vector<std::string> newBadLines()
    {
        const std::string log = mCapture->text();
        const std::string fresh = log.size() > mLogRead ? log.substr(mLogRead) : std::string();
        mLogRead = log.size();
        return TestSupport::badLines(fresh);
    }

    std::filesystem::path mFolder;
    Services mServices;
    OffscreenSurface mSurface;
    std::unique_ptr<TestSupport::StderrCapture> mCapture;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    size_t mLogRead = 0;
    int32_t mSavedSeverity = 0;
};

TEST_F(ScreenFactoryWalkGLTest, EveryScreenOpensRunsDrawsAndBacksOutCleanly)
{
    ASSERT_TRUE(boot());
    for (const std::string& line : newBadLines())
        ADD_FAILURE() << "booting logged: " << line;

    for (const Visit& visit : visits(*mGame->loop)) {
        SCOPED_TRACE("screen " + std::to_string(visit.id));
        Torvane::ScreenManager::popAllScreens();
        if (visit.level) {
            GameSettings::goPlayLevel(visit.level, -1, std::vector<int>{visit.storyline});
            if (!visit.pushes.empty()) {
                ASSERT_TRUE(settle(Rururuvo::ST_WaterTest)) << "the level under it does not open";
            }
        }
        for (const Push& push : visit.pushes) {
            PropertyList list = push.keys();
            Torvane::ScreenManager::pushScreen(push.id, list);
        }
        Torvane::ScreenManager::commitScreenChanges();
        if (visit.then) {
            frames(2);
            visit.then();
        }

        // Entered: on top once the change is done; then run and drawn.
        bool entered = false, seen = false;
        for (int i = 0; i < kPatience && !entered; ++i) {
            mGame->loop->drawFrame();
            seen = seen || (top() && top()->mName == visit.id);
            entered = top() && top()->mName == visit.id && quiet();
            if (visit.back == Back::ByItself && seen && !Torvane::ScreenManager::getScreenWithName(visit.id))
                break;
        }
        ASSERT_TRUE(entered || (seen && visit.back == Back::ByItself))
            << "never on top; the stack ends with " << (top() ? static_cast<int>(top()->mName) : -1);
        if (entered && !visit.under.empty()) {
            std::vector<unsigned int> stack = visit.under;
            stack.push_back(visit.id);
            EXPECT_EQ(stackIds(), stack);
        }
        frames(kRunFrames);
        // A picture the game could not find is drawn as the magenta checker.
        const TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
        const TestSupport::Picture frame{gl.width(), gl.height(), gl.readAll()};
        EXPECT_EQ(TestSupport::countPlaceholderPixels(frame, 2), 0u) << "a missing picture is drawn";

        // Backed out (a screen that left by itself is done).
        if (Torvane::ScreenManager::getScreenWithName(visit.id)) {
            const int quits = mServices.quits;
            Torvane::ScreenManager::mBackKeyPressed = true;
            bool done = false;
            for (int i = 0; i < kPatience && !done; ++i) {
                mGame->loop->drawFrame();
                switch (visit.back) {
                case Back::Leaves:
                    done = !Torvane::ScreenManager::getScreenWithName(visit.id) && quiet();
                    break;
                case Back::Pauses:
                    done = top() && top()->mName == Rururuvo::ST_MenuOverlay && quiet();
                    break;
                case Back::EndsTheGame:
                    done = mServices.quits == quits + 1;
                    break;
                case Back::ByItself:
                    done = !Torvane::ScreenManager::getScreenWithName(visit.id);
                    break;
                case Back::Ignored:
                    done = i >= 60 && top() && top()->mName == visit.id;
                    break;
                }
            }
            EXPECT_TRUE(done) << "the back key does not do its part";
        }
        frames(5);
        for (const std::string& line : newBadLines())
            ADD_FAILURE() << "logged: " << line;
    }
}

} // namespace
