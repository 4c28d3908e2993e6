#pragma once

#include "Host/FrameSurface.h"
#include "Host/GraphicsRestoreProgress.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"

#include <string>
#include <vector>

namespace HostTestSupport {

// Screens the host's logic meets, with nothing inside.
class StubScreen : public Torvane::GameScreen {
public:
    explicit StubScreen(unsigned int name) : GameScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void recreateGraphicsContext() override { ++recreated; }
    int recreated = 0;
};

// Screen 20: reloads until told it is done, then pops itself ahead of
// whatever was queued meanwhile.
class StubRestoreScreen : public StubScreen, public Rururuvo::GraphicsRestoreProgress {
public:
    StubRestoreScreen() : StubScreen(20) {}
    bool allTexturesReloaded() const override { return mDone; }
    void finish()
    {
        mDone = true;
        Torvane::ScreenManager::popScreen(false, true);
        Torvane::ScreenManager::commitScreenChanges();
    }

private:
    bool mDone = false;
};

// Every screen id pushed through the loader, in order.
inline std::vector<unsigned int>& loadedScreens()
{
    static std::vector<unsigned int> loaded;
    return loaded;
}

inline void installStubLoader()
{
    loadedScreens().clear();
    Torvane::ScreenManager::addScreenLoader(
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback([](void* data) {
            auto* params = static_cast<Torvane::ScreenManager::ScreenLoadParams*>(data);
            loadedScreens().push_back(params->screenName);
            if (params->screenName == 20)
                params->screen = new StubRestoreScreen();
            else
                params->screen = new StubScreen(params->screenName);
        })),
        50);
}

// The ids on the stack, bottom first.
inline std::vector<unsigned int> stackNames()
{
    std::vector<unsigned int> names;
    for (const Torvane::GameScreen* screen : Torvane::ScreenManager::mScreenStack)
        names.push_back(screen->mName);
    return names;
}

// A GL view that only counts what it is asked to do.
class CountingSurface : public Rururuvo::FrameSurface {
public:
    void resetGLState() override { calls.push_back("reset"); }
    void setFramebuffer() override { calls.push_back("set"); }
    void clearFramebuffer() override { calls.push_back("drop"); }
    void clearBuffers() override { calls.push_back("clear"); }
    bool presentFramebuffer() override
    {
        calls.push_back("present");
        return true;
    }
    std::vector<std::string> calls;
};

} // namespace HostTestSupport
