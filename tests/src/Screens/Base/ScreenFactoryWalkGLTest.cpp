// Every screen id the factory knows, opened in the shipped game the way its
// callers open it: over the screens they leave under it, with the keys they
// hand it. Each is entered, run and drawn for a while on the headless
// context and then backed out of; the run must log no error and no missing
// file.

#include "src/Host/HeadlessHostDoubles.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"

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
using HostTestSupport::OffscreenSurface;
using Rururuvo::GameSettings;
using Torvane::Property;
using Torvane::PropertyList;

constexpr double kStep = 1.0 / 60.0;
constexpr int kPatience = 900;
// Frames a screen runs (and is drawn) once it is on top.
constexpr int kRunFrames = 45;

// Screens still being written elsewhere: the walk passes over them until
// they are real screens. Empty this list when they are.
const unsigned int kStillToCome[] = {Rururuvo::ST_EditorObjectSelect, Rururuvo::ST_EditorObjectEditor};

// The keys a won level hands the results and, for a mystery level, the show
// after them.
PropertyList wonLevel(bool mystery)
{
    PropertyList keys;
    keys.setValueForKey("Stars", Property(mystery ? 1 : 2));
    keys.setValueForKey("PlayTime", Property(12.0f));
    keys.setValueForKey("ParTime", Property(30.0f));
    keys.setValueForKey("Drops", Property(25));
    keys.setValueForKey("NewStars", Property(mystery ? 1 : 2));
    if (mystery) {
        keys.setValueForKey("IsMystery", Property(1));
        keys.setValueForKey("StarType", Property(0));
        keys.setValueForKey("MysteryStars", Property(1));
        keys.setValueForKey("TotalMysteryStars", Property(1));
    }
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

// How each screen is opened. A screen over a level starts the level through
// the game's flow (the level file and storyline); the pushes follow it.
struct Visit {
    unsigned int id;
    const char* level;
    int storyline;
    std::vector<Push> pushes;
};

std::vector<Visit> visits()
{
    const auto none = [] { return PropertyList(); };
    const std::string editedLevel = "/Levels/first_dig.png";
    std::vector<Visit> table = {
        {Rururuvo::ST_MenuOverlay, "/Levels/first_dig", 0, {{Rururuvo::ST_MenuOverlay, none}}},
        {Rururuvo::ST_Popup, "/Levels/first_dig", 0, {{Rururuvo::ST_Popup, [] { return wonLevel(false); }}}},
        {Rururuvo::ST_MysteryShow, "/Levels/hidden_cave", 3,
         {{Rururuvo::ST_Popup, [] { return wonLevel(true); }}, {Rururuvo::ST_MysteryShow, [] { return wonLevel(true); }}}},
        {Rururuvo::ST_Editor, nullptr, 0, {{Rururuvo::ST_Editor, [=] { return keys({{"Level", Property(editedLevel)}}); }}}},
        {Rururuvo::ST_EditorObjectSelect, nullptr, 0,
         {{Rururuvo::ST_Editor, [=] { return keys({{"Level", Property(editedLevel)}}); }},
          {Rururuvo::ST_EditorObjectSelect, none}}},
        {Rururuvo::ST_EditorObjectEditor, nullptr, 0,
         {{Rururuvo::ST_Editor, [=] { return keys({{"Level", Property(editedLevel)}}); }},
          {Rururuvo::ST_EditorObjectEditor, [] { return keys({{"Object", Property("/Objects/basic_drain.hs")}}); }}}},
    };
    // The others open on a fresh stack, the level screen through the flow.
    for (unsigned int id = 1; id <= 38; ++id) {
        if (id == 24 || id == 33 || id == 35)
            continue;
        if (std::none_of(table.begin(), table.end(), [&](const Visit& visit) { return visit.id == id; }))
            table.push_back(id == Rururuvo::ST_WaterTest ? Visit{id, "/Levels/first_dig", 0, {}}
                                                         : Visit{id, nullptr, 0, {{id, none}}});
    }
    std::sort(table.begin(), table.end(), [](const Visit& a, const Visit& b) { return a.id < b.id; });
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

        mDispatcher = std::make_unique<Rururuvo::HostMessageDispatcher>(mServices,
                                                                       Rururuvo::HostMessageDispatcher::BuildInfo());
        mLoop = std::make_unique<Rururuvo::FrameLoop>(mSurface, [] { return 0.0; });
        mLoop->setFixedStep(kStep);
        mLifecycle = std::make_unique<Rururuvo::HostLifecycle>(*mLoop);

        Rururuvo::GameInitialiser::Setup setup;
        setup.contentDir = CONTENT_DIR;
        setup.libraryDir = (mFolder / "user").string();
        setup.environment = [](const char*) -> const char* { return nullptr; };
        setup.beforeMainMenu = [] {
            Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
            Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
            Rururuvo::CustomTransitionLoader::init();
            Rururuvo::ScreenLoader::install();
        };
        setup.createMessageBridge = [this] {
            mDispatcher->setGameCenterManager(mInitialiser->gameCenterManager());
            mDispatcher->setHostLifecycle(mLifecycle.get());
            mDispatcher->setGameInitialiser(mInitialiser.get());
            mDispatcher->loadLinks(GameSettings::ContentBasePath + "/Data/links.csv");
            mForwarder = std::make_unique<Rururuvo::RururuvoMessageForwarder>(mDispatcher.get());
        };
        mInitialiser = std::make_unique<Rururuvo::GameInitialiser>(setup, *mLoop, *mLifecycle);
    }

    void TearDown() override
    {
        mLifecycle->terminate();
        XKVConnectionQueueManager::shutdown();
        XKVAnalytics::destroySharedInstance();
        XKVAnalytics::resetProcessState();
        Torvane::ServiceSettings::reset();
        Torvane::ScreenManager::reset();
        mForwarder.reset();
        mInitialiser.reset();
        mLifecycle.reset();
        mLoop.reset();
        mDispatcher.reset();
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
        mLifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mLifecycle->viewWillAppear([this] { mInitialiser->initializeGame(); });
        mLifecycle->viewDidAppear();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
        if (!settle(Rururuvo::ST_AgeGate))
            return ::testing::AssertionFailure() << "no age gate on a fresh folder";
        Torvane::Widget* drum = widget(21);
        if (!drum)
            return ::testing::AssertionFailure() << "the age gate has no drum";
        const Torvane::Vector2 at = fraction(drum);
        Torvane::ScreenManager::touchDown(0, at);
        frames(1);
        for (int step = 1; step <= 10; ++step) {
            Torvane::ScreenManager::touchMoved(0, at + Torvane::Vector2(0.0f, 0.02f * step),
                                               at + Torvane::Vector2(0.0f, 0.02f * (step - 1)));
            frames(1);
        }
        Torvane::ScreenManager::touchUp(0, at + Torvane::Vector2(0.0f, 0.2f));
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
            mLoop->drawFrame();
    }

    static Torvane::GameScreen* top() { return Torvane::ScreenManager::peekTop(); }

    static bool quiet() { return !Torvane::ScreenManager::isTransitioning() && Torvane::ScreenManager::mPrepList.empty(); }

    // Frames until the screen is on top with no change under way.
    bool settle(unsigned int id)
    {
        for (int i = 0; i < kPatience; ++i) {
            mLoop->drawFrame();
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
    NoServices mServices;
    OffscreenSurface mSurface;
    std::unique_ptr<TestSupport::StderrCapture> mCapture;
    std::unique_ptr<Rururuvo::HostMessageDispatcher> mDispatcher;
    std::unique_ptr<Rururuvo::FrameLoop> mLoop;
    std::unique_ptr<Rururuvo::HostLifecycle> mLifecycle;
    std::unique_ptr<Rururuvo::GameInitialiser> mInitialiser;
    std::unique_ptr<Rururuvo::RururuvoMessageForwarder> mForwarder;
    size_t mLogRead = 0;
    int32_t mSavedSeverity = 0;
};

TEST_F(ScreenFactoryWalkGLTest, EveryScreenOpensRunsDrawsAndBacksOutCleanly)
{
    ASSERT_TRUE(boot());
    for (const std::string& line : newBadLines())
        ADD_FAILURE() << "booting logged: " << line;

    for (const Visit& visit : visits()) {
        SCOPED_TRACE("screen " + std::to_string(visit.id));
        if (std::find(std::begin(kStillToCome), std::end(kStillToCome), visit.id) != std::end(kStillToCome))
            continue;

        Torvane::ScreenManager::popAllScreens();
        if (visit.level) {
            GameSettings::goPlayLevel(visit.level, -1, std::vector<int>{visit.storyline});
            ASSERT_TRUE(settle(Rururuvo::ST_WaterTest)) << "the level under it does not open";
        }
        for (const Push& push : visit.pushes) {
            PropertyList list = push.keys();
            Torvane::ScreenManager::pushScreen(push.id, list);
        }
        Torvane::ScreenManager::commitScreenChanges();

        // Entered: on top once the change is done; then run and drawn.
        bool entered = false;
        for (int i = 0; i < kPatience && !entered; ++i) {
            mLoop->drawFrame();
            entered = top() && top()->mName == visit.id && quiet();
        }
        ASSERT_TRUE(entered) << "never on top; the stack ends with "
                             << (top() ? static_cast<int>(top()->mName) : -1);
        frames(kRunFrames);

        // Backed out: the back key takes it off the stack.
        if (Torvane::ScreenManager::getScreenWithName(visit.id)) {
            Torvane::ScreenManager::mBackKeyPressed = true;
            bool gone = false;
            for (int i = 0; i < kPatience && !gone; ++i) {
                mLoop->drawFrame();
                gone = !Torvane::ScreenManager::getScreenWithName(visit.id) && quiet();
            }
            EXPECT_TRUE(gone) << "the back key does not leave it";
        }
        frames(5);
        for (const std::string& line : newBadLines())
            ADD_FAILURE() << "logged: " << line;
    }
}

} // namespace
