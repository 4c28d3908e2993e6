// The analytics client as the desktop host runs it: launched with the game,
// fed by the game's own messages and the window's lifecycle, quitting into
// the backlog and sending it at the next start.

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGL.h"
#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include "XKVAnalytics.h"
#include "XKVBacklogManager.h"
#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"
#include "XKVConnectionQueueManager.h"
#include "XKVPersistentAnalyticsConnection.h"
#include "XKVUserDefaults.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/RururuvoMessageForwarder.h"
#include "IO/FileManager.h"
#include "IO/XML/PropertyListReader.h"
#include "Math/CurveManager.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/Message.h"
#include "Utilities/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Rururuvo::GameSettings;

const char* const kVersion = "0.1.0";
// Given to didFinishLaunching and expected back as the bundle_id field of app_start.
const char* const kBundle = "org.rururuvo.desktop";

// The plist the client takes as an acknowledgement: status code 1. Posts answered with it must not
// turn up in the backlog.
std::string okReply()
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>status</key><dict><key>code</key>"
           "<integer>1</integer></dict></dict></plist>";
}

// Returns copies, so the caller's list stays the same while the server goes on taking requests.
std::vector<LocalHttpServer::Recorded> posts(const LocalHttpServer& server)
{
    std::vector<LocalHttpServer::Recorded> result;
    for (const auto& request : server.requests())
        if (request.method == "POST")
            result.push_back(request);
    return result;
}

// Finds the first post with that method, or null. The pointer leads into the caller's vector and
// is good only as long as that lives; used on the result of posts() directly, that is until the
// end of the full expression. Posts without a method field are passed over, since at() would throw
// on them.
const LocalHttpServer::Recorded* postOf(const std::vector<LocalHttpServer::Recorded>& seen, const std::string& method)
{
    for (const auto& post : seen)
        if (post.fields.count("method") && post.fields.at("method") == method)
            return &post;
    return nullptr;
}

// Builds the host's objects around a temporary user folder and can take them through several
// starts: launch(), quit(), resetAnalytics() and launch() again on the same mFolder is a second
// run of the program, with the files of the first still there.
class HostAnalyticsGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // The process id keeps test processes that run side by side out of each other's folders.
        // The removal below clears what a killed run with the same id may have left.
        mFolder = std::filesystem::temp_directory_path() / ("rururuvo-host-analytics-" + std::to_string(getpid()));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder / "user");
        resetAnalytics();
    }

    void TearDown() override
    {
        // A test may have quit already. Then mLifecycle is null, terminate() is skipped, and
        // resetting the empty pointers does nothing.
        quit();
        TestSupport::resetGameProcessState();
        Torvane::ReachabilityService::shutdown();
        Torvane::ServiceSettings::reset();
        resetAnalytics();
        std::filesystem::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    // What a new process starts from, on the same user folder.
    static void resetAnalytics()
    {
        // Static state goes, the files under mFolder stay. The second start depends on that: it
        // has to find the kept posts and to report is_new_user as 0.
        XKVAnalytics::destroySharedInstance();
        XKVAnalytics::resetProcessState();
        XKVBacklogManager::reset();
        XKVUserDefaults::reset();
        XKVBackendConnection::resetSharedAnalyticsConnection();
        Torvane::MainThreadQueue::reset();
        Torvane::NotificationCenter::reset();
    }

    // The desktop host's start: settings, the launch (analytics), then the
    // game when the view first appears. An empty address means the shipped
    // settings.
    void launch(const std::string& analyticsAddress, bool withGame)
    {
        Torvane::ServiceSettings::load((mFolder / "user").string(), CONTENT_DIR);
        // The override has to come after load(), which brings in the shipped value, and before
        // didFinishLaunching, which starts the client.
        if (!analyticsAddress.empty())
            Torvane::ServiceSettings::set("analytics_url", analyticsAddress);
        mDispatcher = std::make_unique<Rururuvo::HostMessageDispatcher>(mServices,
                                                                       Rururuvo::HostMessageDispatcher::BuildInfo());
        // The loop's clock stands at zero and the step is fixed, so game time depends on the
        // number of frames alone: 240 frames are 4 seconds, however fast the machine draws them.
        mLoop = std::make_unique<Rururuvo::FrameLoop>(mSurface, [] { return 0.0; });
        mLoop->setFixedStep(1.0 / 60.0);
        mLifecycle = std::make_unique<Rururuvo::HostLifecycle>(*mLoop);

        Rururuvo::GameInitialiser::Setup setup;
        setup.contentDir = CONTENT_DIR;
        setup.libraryDir = (mFolder / "user").string();
        // Finds no variable at all, so the environment of the machine running the tests cannot
        // change the start.
        setup.environment = [](const char*) -> const char* { return nullptr; };
        // The output is chosen before init(), so the sound manager starts up silent and needs no
        // audio device.
        setup.beforeMainMenu = [] {
            Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
            Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
            Rururuvo::CustomTransitionLoader::init();
            Rururuvo::ScreenLoader::install();
        };
        // mInitialiser is still null when this lambda is made; it is assigned further down. The
        // lambda reads it only when called, so it must not be called before the GameInitialiser
        // constructor has returned. The forwarder comes last, when the dispatcher already has
        // everything that a message may need.
        setup.createMessageBridge = [this] {
            mDispatcher->setGameCenterManager(mInitialiser->gameCenterManager());
            mDispatcher->setHostLifecycle(mLifecycle.get());
            mDispatcher->setGameInitialiser(mInitialiser.get());
            mForwarder = std::make_unique<Rururuvo::RururuvoMessageForwarder>(mDispatcher.get());
        };
        mInitialiser = std::make_unique<Rururuvo::GameInitialiser>(setup, *mLoop, *mLifecycle);

        mLifecycle->didFinishLaunching(kVersion, kBundle);
        // Without the game only the analytics side starts: no view appears and the game is not
        // initialised. Such a launch is followed with pumpMainThreadUntil instead of frames.
        if (withGame) {
            mLifecycle->viewWillAppear([this] { mInitialiser->initializeGame(); });
            mLifecycle->viewDidAppear();
            // Lowered only now, so that what the start itself logs is not held back by it.
            Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        }
    }

    // The host's exit: the lifecycle, what the workers handed over, then the
    // analytics client goes.
    void quit()
    {
        // The client must still exist here: app_end, which the tests look for in the backlog
        // afterwards, belongs to the quit.
        if (mLifecycle)
            mLifecycle->terminate();
        Torvane::MainThreadQueue::drain();
        XKVConnectionQueueManager::shutdown();
        XKVAnalytics::destroySharedInstance();
        Torvane::ScreenManager::reset();
        // Taken down in the reverse order of use: the forwarder points at the dispatcher, the
        // initialiser refers to the loop and the lifecycle, and the lifecycle refers to the loop.
        mForwarder.reset();
        mInitialiser.reset();
        mLifecycle.reset();
        mLoop.reset();
        mDispatcher.reset();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            mLoop->drawFrame();
    }

    // Frames, with the frame loop's drain of the main-thread queue, until the
    // condition holds; a loaded machine (the whole suite in parallel) can take
    // seconds over a local round trip.
    bool framesUntil(const std::function<bool()>& condition, double seconds = 30.0)
    {
        // The condition is looked at after each round. While the host is minimised the loop is not
        // animating, so no frame is drawn and the pump alone hands over the workers' results.
        return TestSupport::pumpMainThreadUntil(
            [&] {
                if (mLoop && mLoop->isAnimating())
                    mLoop->drawFrame();
                return condition();
            },
            seconds);
    }

    // Needs a launch with the game, since the forwarder that carries the message to the dispatcher
    // is made during the game's initialisation.
    void gameSends(const std::map<std::string, std::string>& properties)
    {
        Torvane::Message message(Torvane::MC_APPLICATION, 11);
        for (const auto& entry : properties)
            message.mProperties.setValueForKey(entry.first, Torvane::Property(entry.second));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    std::filesystem::path backlogRoot() const { return mFolder / "user" / "analytics"; }

    // The posts kept in the backlog, file by file.
    std::vector<std::map<std::string, std::string>> backlog() const
    {
        std::vector<std::string> files;
        std::error_code error;
        // The folder may not exist yet. With the error code that gives an empty list, where the
        // iterator alone would throw.
        if (std::filesystem::is_directory(backlogRoot(), error))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(backlogRoot()))
                if (entry.path().extension() == ".backlog")
                    files.push_back(entry.path().string());
        // A directory is walked in no particular order; sorting by path makes the result the same
        // each time.
        std::sort(files.begin(), files.end());
        std::vector<std::map<std::string, std::string>> result;
        for (const std::string& file : files) {
            auto parsed = Torvane::PropertyListReader::readFile(file);
            // A file that cannot be parsed is passed over, so its posts show up as missing from
            // the result.
            if (!parsed)
                continue;
            for (const auto& element : parsed->array()) {
                std::map<std::string, std::string> post;
                // Integers are turned into text, because the kept fields are later compared with
                // the form fields the server received, which are strings.
                for (const auto& field : element.dictionary())
                    post[field.first] = field.second.type() == Torvane::PropertyListValue::Type::Integer
                                            ? std::to_string(field.second.integer())
                                            : field.second.text();
                result.push_back(post);
            }
        }
        return result;
    }

    // Sorted, so that a test can compare the whole list without knowing the order of the files. A
    // post without a method still counts, as "(none)", and so cannot slip by unseen.
    static std::vector<std::string> methodsOf(const std::vector<std::map<std::string, std::string>>& kept)
    {
        std::vector<std::string> names;
        for (const auto& post : kept)
            names.push_back(post.count("method") ? post.at("method") : "(none)");
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path mFolder;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    std::unique_ptr<Rururuvo::HostMessageDispatcher> mDispatcher;
    std::unique_ptr<Rururuvo::FrameLoop> mLoop;
    std::unique_ptr<Rururuvo::HostLifecycle> mLifecycle;
    std::unique_ptr<Rururuvo::GameInitialiser> mInitialiser;
    std::unique_ptr<Rururuvo::RururuvoMessageForwarder> mForwarder;
    int32_t mSavedSeverity = 0;
};

TEST_F(HostAnalyticsGLTest, GameEventsReachTheServerSignedAndSurviveAQuitUnsent)
{
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = okReply();
    server.setReply("/analytics", ok);
    launch(server.url("/analytics"), true);

    ASSERT_TRUE(framesUntil([&] {
        const auto seen = posts(server);
        return postOf(seen, "app_start") && postOf(seen, "player_info") && postOf(seen, "user_info");
    })) << "the launch's events did not arrive";
    {
        const auto seen = posts(server);
        // The folder is fresh, so this is a new user; the second start further down, on the same
        // folder, must say 0.
        EXPECT_EQ(postOf(seen, "app_start")->fields.at("is_new_user"), "1");
        EXPECT_EQ(postOf(seen, "app_start")->fields.at("bundle_id"), kBundle);
        EXPECT_EQ(postOf(seen, "player_info")->fields.at("data"),
                  "{ \"device_id\" : \"NULL\", \"player_id\" : \"NULL\"  }");
        EXPECT_FALSE(postOf(seen, "user_info")->fields.at("api_sig").empty());
    }

    gameSends({{"Event", "level_won"}, {"Level", "3"}});
    ASSERT_TRUE(framesUntil([&] { return postOf(posts(server), "level_won") != nullptr; }));
    EXPECT_EQ(postOf(posts(server), "level_won")->fields.at("data"), "{ \"Level\" : \"3\"  }");

    // Minimised and restored: the frame loop stands still in between, the
    // host still hands the workers' results over.
    mLifecycle->resignActive();
    mLifecycle->enterBackground();
    ASSERT_TRUE(framesUntil([&] { return postOf(posts(server), "app_background") != nullptr; }));
    // A post seen by the server is not yet acknowledged: the reply has to travel back and be dealt
    // with. Going on earlier could leave a post still under way at the next step.
    ASSERT_TRUE(framesUntil([] { return XKVBackendResponse::responsesUnderWay() == 0; }));
    mLifecycle->enterForeground();
    mLifecycle->becomeActive();
    ASSERT_TRUE(framesUntil([&] { return postOf(posts(server), "app_foreground") != nullptr; }));
    ASSERT_TRUE(framesUntil([] { return XKVBackendResponse::responsesUnderWay() == 0; }));
    // The wait ends as soon as the count is 0; two more frames let the loop drain what the last
    // replies put on the main-thread queue.
    frames(2);
    EXPECT_TRUE(backlog().empty()) << "everything sent was acknowledged";

    // The service goes away: what follows stays with the client.
    server.stop();
    gameSends({{"Event", "level_lost"}, {"Level", "4"}});
    // Waits for the attempt on the stopped server to fail, so that level_lost is back with the
    // client before the quit.
    ASSERT_TRUE(framesUntil([] { return XKVBackendResponse::responsesUnderWay() == 0; }));
    quit();
    // Read into memory now, because the files are expected to be gone after the next start and the
    // posts are still needed for comparison. Just two are left: the earlier events were
    // acknowledged, and app_end came with the quit.
    const auto kept = backlog();
    EXPECT_EQ(methodsOf(kept), (std::vector<std::string>{"app_end", "level_lost"}));

    // The next start, the service back: the kept posts leave as they were.
    resetAnalytics();
    LocalHttpServer again;
    again.setReply("/analytics", ok);
    // Without the game, the new server gets the kept posts and the launch's own events, but
    // nothing from a screen.
    launch(again.url("/analytics"), false);
    ASSERT_TRUE(TestSupport::pumpMainThreadUntil([&] {
        const auto seen = posts(again);
        return postOf(seen, "level_lost") && postOf(seen, "app_end") && postOf(seen, "app_start");
    }));
    const auto seen = posts(again);
    for (const auto& post : kept) {
        SCOPED_TRACE(post.at("method"));
        const auto* sent = postOf(seen, post.at("method"));
        ASSERT_NE(sent, nullptr);
        // A kept post goes out with its old time, session and signature. Were any of them made
        // anew at sending, it would differ from the copy read out of the backlog.
        EXPECT_EQ(sent->fields.at("timestamp"), post.at("timestamp"));
        EXPECT_EQ(sent->fields.at("api_sig"), post.at("api_sig"));
        EXPECT_EQ(sent->fields.at("session_hash"), post.at("session_hash"));
    }
    EXPECT_EQ(postOf(seen, "app_start")->fields.at("is_new_user"), "0");
    ASSERT_TRUE(TestSupport::pumpMainThreadUntil([] { return XKVBackendResponse::responsesUnderWay() == 0; }));
    Torvane::MainThreadQueue::drain();
    EXPECT_TRUE(backlog().empty());
}

TEST_F(HostAnalyticsGLTest, TheShippedSettingsKeepEverythingAndSendNothing)
{
    launch("", true);
    ASSERT_EQ(XKVAnalytics::endpoint(), "");
    ASSERT_NE(XKVAnalytics::sharedAnalyticsManager(), nullptr);
    EXPECT_FALSE(XKVAnalytics::sharedAnalyticsManager()->connection()->canPost());
    // Four seconds of game time in the menu, then as much again in a level, to give the client
    // every occasion to post.
    frames(240);
    GameSettings::goPlayLevel("/Levels/first_dig", -1, {});
    frames(240);
    EXPECT_EQ(XKVBackendResponse::responsesUnderWay(), 0) << "nothing was sent while playing";
    quit();

    const auto kept = backlog();
    const auto names = methodsOf(kept);
    // Looks only for these names; other events may be in the backlog too.
    for (const char* expected : {"app_start", "player_info", "user_info", "LevelEvent", "app_end"})
        EXPECT_TRUE(std::count(names.begin(), names.end(), expected)) << expected;
    // LevelEvent is known to be among the kept posts from the check above, so this loop cannot
    // pass by finding nothing to compare.
    for (const auto& post : kept) {
        if (post.at("method") == "LevelEvent") {
            EXPECT_EQ(post.at("data"), "{ \"Level\" : \"/Levels/first_dig\"  }");
        }
    }
}

} // namespace
