// The game on a fresh folder and a local asset service serving the main
// content: the player passes the age gate, wins the first level by the main
// menu's route and goes home; the settings offer the download, the host's
// modal asks, the notice shows progress, the archive installs and the main
// menu draws the new title picture; the player quits. The whole run logs no
// warning and no error. The pictures of each step are saved beside the test
// (content_update_*.png).

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "src/Screens/Level/PlaythroughFingers.h"
#include "support/AgeGateFinger.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"
#include "support/MainThreadPump.h"
#include "support/PictureCheck.h"
#include "support/ScreensTestSupport.h"

#include "AssetServiceStub.h"
#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/ScreenCapture.h"
#include "Host/ContentUpdateFlow.h"
#include "Host/HostAlertView.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Screens/Choosers/Screen_WorldSelect.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Screens/Results/Screen_Popup.h"
#include "Screens/Stories/Screen_PuppetShow.h"
#include "Screens/Notifications/HDAssetsNotification.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Rururuvo::HDAssetsNotification;
using Rururuvo::NotificationSingleton;

constexpr double kStep = 1.0 / 60.0;
constexpr int kPatience = 900;
constexpr int kAgeDrum = 21;
constexpr int kAgeConfirm = 23;
constexpr int kMenuPlay = 0;
constexpr int kMenuSettings = 1;
constexpr int kResultsLevels = 2;
// The results take presses once all of them are shown.
constexpr int kResultsShown = 7;
constexpr int kChooserBack = 1;
constexpr int kPacksBack = 0;
// Only a failing test waits this long for a worker's answer.
constexpr std::chrono::seconds kWorkerPatience(60);

// The replaced title is red and white where the shipped one is blue and white.
size_t redPixels(const TestSupport::Picture& picture)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        count += picture.rgba[i] > 150 && picture.rgba[i + 1] < 80 && picture.rgba[i + 2] < 80;
    return count;
}

class ContentUpdateStubGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        mFolder = fs::temp_directory_path() / ("rururuvo-content-update-" + std::to_string(getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "user");
        mCapture = std::make_unique<TestSupport::StderrCapture>(mFolder / "log.txt");
        mStub = std::make_unique<AssetService::Stub>(std::string(TEST_FIXTURES_DIR) + "/asset-service/main");
        // Slow enough for the progress bar to show: a few seconds.
        mStub->setBytesPerSecond(400000);

        // The player's own services settings point the game at the stub.
        std::ifstream shipped(std::string(CONTENT_DIR) + "/Data/services.plist");
        std::string settings((std::istreambuf_iterator<char>(shipped)), {});
        const std::string empty = "<key>assets_url</key>\n\t<string></string>";
        ASSERT_NE(settings.find(empty), std::string::npos);
        settings.replace(settings.find(empty), empty.size(),
                         "<key>assets_url</key>\n\t<string>" + mStub->url() + "</string>");
        std::ofstream(mFolder / "user" / "services.plist") << settings;

        TestSupport::HeadlessGame::Options options;
        options.libraryDir = (mFolder / "user").string();
        options.step = kStep;
        options.loadLinks = true;
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
        mFlow = std::make_unique<Rururuvo::ContentUpdateFlow>(&mAlerts);
        mGame->dispatcher->setContentUpdateFlow(mFlow.get());
        mGame->lifecycle->setContentUpdateFlow(mFlow.get());
        mGame->lifecycle->setAlertPresenter(&mAlerts);
        mAlerts.setCoverHandlers([this] { mGame->lifecycle->viewWillDisappear(); },
                                 [this] {
                                     mGame->lifecycle->viewWillAppear(nullptr);
                                     mGame->lifecycle->viewDidAppear();
                                 });
    }

    void TearDown() override
    {
        mGame.reset();
        mFlow.reset();
        mStub.reset();
        Torvane::ReachabilityService::shutdown();
        const std::string log = mCapture->release();
        mCapture.reset();
        if (HasFailure())
            std::fprintf(stderr, "--- the run's log ---\n%s--- end of the log ---\n", log.c_str());
        TestSupport::resetGameProcessState();
        fs::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    void start()
    {
        Torvane::ServiceSettings::load((mFolder / "user").string(), CONTENT_DIR);
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
        mGame->lifecycle->viewDidAppear();
        // As the desktop host does once the main menu is up.
        mFlow->clearInitialReachabilityChecked();
        mFlow->reachabilityStatusChanged();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
    }

    // A frame as the desktop host draws it: the game's, or under the modal
    // the frozen game and the modal over it.
    void frame()
    {
        if (mAlerts.isAlertShowing()) {
            Torvane::MainThreadQueue::drain();
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Torvane::ScreenManager::draw(15);
            mAlerts.draw();
            mSurface.presentFramebuffer();
        } else {
            mGame->loop->drawFrame();
        }
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }
    // Frames until what the game alone brings about (a fade, a screen's
    // arrival, a notice's entrance) holds.
    template <typename Condition>
    bool framesUntil(Condition condition, int limit = kPatience)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            frame();
        }
        return condition();
    }
    // Frames until what a worker brings about holds.
    template <typename Condition>
    bool framesUntilWorkers(Condition condition)
    {
        return TestSupport::framesUntilWorkers([this] { frame(); }, condition, kWorkerPatience, kStep);
    }

    static Torvane::GameScreen* top() { return Torvane::ScreenManager::peekTop(); }

    ::testing::AssertionResult reach(unsigned int name)
    {
        if (framesUntil([&] {
                return top() && top()->mName == name && !Torvane::ScreenManager::isTransitioning() &&
                       Torvane::ScreenManager::mPrepList.empty();
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "screen " << (top() ? static_cast<int>(top()->mName) : -1)
                                             << " is on top" << (mAlerts.isAlertShowing() ? " under an alert" : "");
    }

    static bool widgetAt(Torvane::WidgetManager* widgets, int id, Torvane::Vector2& at)
    {
        Torvane::Widget* widget = widgets ? widgets->getWidget(id) : nullptr;
        if (!widget)
            return false;
        const Torvane::Vector2 point = widget->getWorldPosition();
        at = Torvane::Vector2(point.x / Torvane::ScreenCoord::sScreenSize.x,
                              point.y / Torvane::ScreenCoord::sScreenSize.y);
        return true;
    }
    void press(const Torvane::Vector2& at)
    {
        Torvane::ScreenManager::touchDown(0, at);
        frames(2);
        Torvane::ScreenManager::touchUp(0, at);
        frames(2);
    }
    static Torvane::WidgetManager* topWidgets()
    {
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        return screen ? screen->mWidgetMgr : nullptr;
    }
    ::testing::AssertionResult tap(int id)
    {
        Torvane::Vector2 at;
        if (!widgetAt(topWidgets(), id, at))
            return ::testing::AssertionFailure() << "screen " << (top() ? static_cast<int>(top()->mName) : -1)
                                                 << " has no widget " << id;
        press(at);
        return ::testing::AssertionSuccess();
    }

    // From the main menu by the player's route: the first pack, its intro
    // cut-scene skipped by a double tap, its first level won by the level's
    // play-through; home by the results' levels button and the choosers'
    // back buttons.
    void winFirstLevelAndGoHome()
    {
        ASSERT_TRUE(tap(kMenuPlay));
        ASSERT_TRUE(reach(Rururuvo::ST_WorldSelect));
        auto* packs = dynamic_cast<Rururuvo::Screen_WorldSelect*>(top());
        ASSERT_NE(packs, nullptr);
        ASSERT_TRUE(tap(packs->mFirstPackID));
        ASSERT_TRUE(reach(Rururuvo::ST_PuppetShow));
        frames(30);
        ASSERT_TRUE(tap(Rururuvo::Screen_PuppetShow::W_CANVAS));
        ASSERT_TRUE(tap(Rururuvo::Screen_PuppetShow::W_CANVAS));

        ASSERT_TRUE(reach(Rururuvo::ST_WaterTest));
        auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(framesUntil([&] { return level->mFinalStepDone && !level->mCameraController->isAnimating(); }))
            << "the level's intro never ends";
        ASSERT_EQ(Rururuvo::GameSettings::currentLevelName, "LN_FIRST_DIG");
        const Playthrough::Script script =
            Playthrough::loadScript(std::string(TEST_FIXTURES_DIR) + "/playthroughs/first_dig.txt");
        ASSERT_TRUE(script.ok()) << script.error;
        Playthrough::playWithFingers(*level, script, kStep, [this] { frame(); });

        ASSERT_TRUE(reach(Rururuvo::ST_Popup)) << "the first level is not won by its play-through";
        auto* results = dynamic_cast<Rururuvo::Screen_Popup*>(top());
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(framesUntil([&] { return results->mState >= kResultsShown; }));
        ASSERT_TRUE(tap(kResultsLevels));
        ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
        frames(30);
        ASSERT_TRUE(tap(kChooserBack));
        ASSERT_TRUE(reach(Rururuvo::ST_WorldSelect));
        frames(30);
        ASSERT_TRUE(tap(kPacksBack));
        ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
        // A notice the win earned takes every finger while it shows.
        ASSERT_TRUE(framesUntil([] { return NotificationSingleton::getInstancePtr()->isIdle(); }));
    }

    TestSupport::Picture shoot(const std::string& name)
    {
        const std::vector<uint8_t> pixels = Torvane::ScreenCapture::readPixels(0, 0, targetWidth(), targetHeight());
        const std::string path = "content_update_" + name + ".png";
        EXPECT_TRUE(Torvane::ScreenCapture::writePNG(path, targetWidth(), targetHeight(), pixels)) << path;
        TestSupport::Picture picture;
        EXPECT_TRUE(TestSupport::readPicture(path, picture)) << path;
        return picture;
    }

    static HDAssetsNotification* offer()
    {
        NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
        return centre->mCurrentType == "hd_assets" ? dynamic_cast<HDAssetsNotification*>(centre->mCurrentNotification)
                                                   : nullptr;
    }

    fs::path mFolder;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    Rururuvo::HostAlertView mAlerts;
    std::unique_ptr<AssetService::Stub> mStub;
    std::unique_ptr<TestSupport::StderrCapture> mCapture;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    std::unique_ptr<Rururuvo::ContentUpdateFlow> mFlow;
    ScreensTest::BusRecorder mBus;
    int32_t mSavedSeverity = 0;
};

TEST_F(ContentUpdateStubGLTest, FreshStartWinsALevelInstallsTheOfferedContentAndQuitsQuietly)
{
    start();
    // The main menu's check asks the stub as the game boots; more than 1 MiB
    // is offered, here over the first start's age gate. The player says later.
    ASSERT_TRUE(framesUntilWorkers([&] { return offer() && offer()->mState == Rururuvo::Notification::NS_SHOWING; }))
        << "no download offer; the stub had " << mStub->requests().size() << " requests";
    Torvane::Vector2 later;
    ASSERT_TRUE(widgetAt(&offer()->mWidgetMgr, HDAssetsNotification::W_CLOSE, later));
    press(later);
    ASSERT_TRUE(framesUntil([&] { return !offer(); })) << "the offer stays after its close button";

    ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
    frames(60);
    Torvane::Vector2 drum;
    ASSERT_TRUE(widgetAt(topWidgets(), kAgeDrum, drum));
    TestSupport::spinAgeDrum(drum, [this](int n) { frames(n); });
    frames(120);
    Torvane::Vector2 confirm;
    ASSERT_TRUE(widgetAt(topWidgets(), kAgeConfirm, confirm));
    press(confirm);
    ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    frames(60);

    ASSERT_NO_FATAL_FAILURE(winFirstLevelAndGoHome());
    frames(60);
    const TestSupport::Picture before = shoot("1_menu_before");

    // The settings ask again whether a download waits: offered once more.
    Torvane::Vector2 settings;
    ASSERT_TRUE(widgetAt(topWidgets(), kMenuSettings, settings));
    press(settings);
    ASSERT_TRUE(reach(Rururuvo::ST_Settings));
    ASSERT_TRUE(framesUntilWorkers([&] { return offer() && offer()->mState == Rururuvo::Notification::NS_SHOWING; }));
    frames(30);
    shoot("2_offer");

    Torvane::Vector2 download;
    ASSERT_TRUE(widgetAt(&offer()->mWidgetMgr, HDAssetsNotification::W_DOWNLOAD, download));
    press(download);
    ASSERT_TRUE(framesUntil([&] { return mAlerts.isAlertShowing(); }, 60)) << "the host's alert did not open";
    ASSERT_NE(mAlerts.current(), nullptr);
    EXPECT_NE(mAlerts.current()->message.find("1.0 MB"), std::string::npos) << mAlerts.current()->message;
    frames(2);
    shoot("3_alert");

    // Enter: the rightmost button, "DOWNLOAD".
    ASSERT_TRUE(mAlerts.confirm());
    EXPECT_EQ(mBus.count(Rururuvo::MID_ReportContentDownloadStarted), 1);
    ASSERT_TRUE(framesUntilWorkers([&] { return offer() && offer()->mDownloadState == HDAssetsNotification::DS_DOWNLOADING; }));
    shoot("4_progress");
    ASSERT_TRUE(framesUntilWorkers([&] { return mBus.count(Rururuvo::MID_ReportContentDownloadDone) > 0; }));
    EXPECT_EQ(mBus.last(Rururuvo::MID_ReportContentDownloadDone)->mProperties.getValueForKey("success")->asString(),
              "1");
    EXPECT_GE(mBus.count(Rururuvo::MID_ReportContentDownloadProgress), 1);

    // Installed: what the description keeps and removes, the script run.
    const fs::path content = mFolder / "user" / "Zolt" / "Content";
    EXPECT_TRUE(mFlow->assetManager()->assetNamed("HDContent")->isInstalled);
    EXPECT_TRUE(fs::exists(content / "Textures" / "mainmenu_title.png"));
    EXPECT_TRUE(fs::exists(content / "Data" / "hd_current.txt")) << "its version file says 3";
    for (const char* gone : {"hd_outdated.txt", "hd_unversioned.txt", "hd_scratch.txt", "hd_content.sql"})
        EXPECT_FALSE(fs::exists(content / "Data" / gone)) << gone;
    EXPECT_FALSE(fs::exists(mFolder / "user" / "Zolt" / "archive_desc-HDContent.xml"));
    Torvane::DatabaseIterator script("EventStringValue", "PlayerData", "EventName='HDContentVersion'");
    EXPECT_TRUE(script.next()) << "the archive's script ran on the player database";

    // Back on the main menu, the new title.
    ASSERT_TRUE(framesUntilWorkers([&] { return !offer(); }));
    Torvane::ScreenManager::mBackKeyPressed = true;
    ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    frames(60);
    const TestSupport::Picture after = shoot("5_menu_after");
    EXPECT_GT(redPixels(after), redPixels(before) + 2000) << "the new title is not drawn";
    EXPECT_EQ(TestSupport::countPlaceholderPixels(after, 2), 0u);

    // The player quits. Nothing on the whole way (the fresh start, the level
    // won, the install) was a fault or a warning: a title that was not loaded
    // when it arrived is no error, and every line ends before the next
    // begins, workers' lines included.
    mGame->lifecycle->terminate();
    std::fflush(stderr);
    std::ifstream logFile(mFolder / "log.txt");
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        for (const char* severity : {"] WARN:", "] ERROR:", "] FATAL:"})
            if (line.find(severity) != std::string::npos)
                ADD_FAILURE() << line;
        int prefixes = 0;
        for (const char* severity : {"] DEBUG:", "] INFO:", "] WARN:", "] ERROR:"})
            for (size_t at = line.find(severity); at != std::string::npos; at = line.find(severity, at + 1))
                ++prefixes;
        // The engine continues some debug lines on purpose; faults and the
        // asset client's lines always end.
        bool mustEnd = line.find("] ERROR:") != std::string::npos || line.find("] WARN:") != std::string::npos;
        for (const char* channel : {"[XKVAssetMgr]", "[XKVUnzipHandler]", "[XKVReachability]", "[libZolt]", "[Easy"})
            mustEnd = mustEnd || line.rfind(channel, 0) == 0;
        if (prefixes > 1 && mustEnd)
            ADD_FAILURE() << "lines run together: " << line;
    }
}

} // namespace
