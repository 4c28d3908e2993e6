// The game as the benchmarks start it: the headless host's parts with no
// services, a frame loop on an off-screen surface and the initialiser that
// boots into the main menu from a user folder of the caller's. The destructor
// lets go of every screen and cache the start filled, so that the next start
// in the same process is as cold as a new one (bar the GL driver).
#pragma once

#include "src/Host/HeadlessHostDoubles.h"
#include "support/GameProcessState.h"

#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/RururuvoMessageForwarder.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Sound/SoundManager.h"

#include <memory>
#include <string>

namespace BenchSupport {

class BenchGame {
public:
    // A width or height of 0 leaves the view at the initialiser's default.
    BenchGame(const std::string& libraryDir, int width = 0, int height = 0)
        : mDispatcher(mServices, Rururuvo::HostMessageDispatcher::BuildInfo()),
          mLoop(mSurface, [] { return 0.0; }),
          mLifecycle(mLoop)
    {
        Rururuvo::GameInitialiser::Setup setup;
        setup.contentDir = CONTENT_DIR;
        setup.libraryDir = libraryDir;
        if (width > 0 && height > 0) {
            setup.viewWidth = width;
            setup.viewHeight = height;
        }
        setup.environment = [](const char*) -> const char* { return nullptr; };
        setup.createMessageBridge = [this] {
            mForwarder = std::make_unique<Rururuvo::RururuvoMessageForwarder>(&mDispatcher);
        };
        setup.beforeMainMenu = [] {
            Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
            Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
            Rururuvo::ScreenLoader::install();
        };
        mInitialiser = std::make_unique<Rururuvo::GameInitialiser>(setup, mLoop, mLifecycle);
    }

    ~BenchGame()
    {
        Torvane::ScreenManager::reset();
        mForwarder.reset();
        TestSupport::resetGameProcessState();
    }

    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    void start() { mInitialiser->initializeGame(); }

private:
    HostTestSupport::NoServices mServices;
    Rururuvo::HostMessageDispatcher mDispatcher;
    std::unique_ptr<Rururuvo::RururuvoMessageForwarder> mForwarder;
    HostTestSupport::OffscreenSurface mSurface;
    Rururuvo::FrameLoop mLoop;
    Rururuvo::HostLifecycle mLifecycle;
    std::unique_ptr<Rururuvo::GameInitialiser> mInitialiser;
};

} // namespace BenchSupport
