#pragma once

#include "Game/GameSettings.h"
#include "Host/FrameLoop.h"
#include "Host/FrameSurface.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Sound/SoundManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "XKVAnalytics.h"
#include "XKVConnectionQueueManager.h"

#include <memory>
#include <string>

namespace TestSupport {

// The game wired as the desktop host wires it, without a window or a sound
// card: the message dispatcher, a frame loop on a fixed step drawing into the
// caller's surface, the lifecycle, and the initialiser whose bridge step puts
// the forwarder on the bus. initializeGame() is left to the test, which may
// prepare the user folder first.
class HeadlessGame {
public:
    struct Options {
        std::string libraryDir;
        // The developer folder, when the test serves one.
        std::string devDir;
        double step = 1.0 / 60.0;
        // The fixed links of Data/links.csv, as the desktop host loads them.
        bool loadLinks = false;
        // The view in pixels.
        int viewWidth = 320;
        int viewHeight = 480;
    };

    HeadlessGame(Rururuvo::HostServices& services, Rururuvo::FrameSurface& surface, const Options& options)
    {
        dispatcher = std::make_unique<Rururuvo::HostMessageDispatcher>(services,
                                                                       Rururuvo::HostMessageDispatcher::BuildInfo());
        loop = std::make_unique<Rururuvo::FrameLoop>(surface, [] { return 0.0; });
        loop->setFixedStep(options.step);
        lifecycle = std::make_unique<Rururuvo::HostLifecycle>(*loop);

        Rururuvo::GameInitialiser::Setup setup;
        setup.contentDir = CONTENT_DIR;
        setup.libraryDir = options.libraryDir;
        setup.devDir = options.devDir;
        setup.viewWidth = options.viewWidth;
        setup.viewHeight = options.viewHeight;
        setup.environment = [](const char*) -> const char* { return nullptr; };
        setup.beforeMainMenu = [] {
            Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
            Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
            Rururuvo::CustomTransitionLoader::init();
            Rururuvo::ScreenLoader::install();
        };
        const bool loadLinks = options.loadLinks;
        setup.createMessageBridge = [this, loadLinks] {
            dispatcher->setGameCenterManager(initialiser->gameCenterManager());
            dispatcher->setHostLifecycle(lifecycle.get());
            dispatcher->setGameInitialiser(initialiser.get());
            if (loadLinks)
                dispatcher->loadLinks(Rururuvo::GameSettings::ContentBasePath + "/Data/links.csv");
            forwarder = std::make_unique<Rururuvo::RururuvoMessageForwarder>(dispatcher.get());
        };
        initialiser = std::make_unique<Rururuvo::GameInitialiser>(setup, *loop, *lifecycle);
    }

    // The host's exit: the lifecycle ends, the analytics client and the
    // service settings go, then the parts in the reverse order of their making.
    ~HeadlessGame()
    {
        lifecycle->terminate();
        XKVConnectionQueueManager::shutdown();
        XKVAnalytics::destroySharedInstance();
        XKVAnalytics::resetProcessState();
        Torvane::ServiceSettings::reset();
        Torvane::ScreenManager::reset();
        forwarder.reset();
        initialiser.reset();
        lifecycle.reset();
        loop.reset();
        dispatcher.reset();
    }

    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    std::unique_ptr<Rururuvo::HostMessageDispatcher> dispatcher;
    std::unique_ptr<Rururuvo::FrameLoop> loop;
    std::unique_ptr<Rururuvo::HostLifecycle> lifecycle;
    std::unique_ptr<Rururuvo::GameInitialiser> initialiser;
    std::unique_ptr<Rururuvo::RururuvoMessageForwarder> forwarder;
};

} // namespace TestSupport
