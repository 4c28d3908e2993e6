#pragma once

#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Callback.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace ScreenTestSupport {

// A fresh screen manager on a screen the size of the target, its screens
// made by one loader, and frames drawn over opaque black.
class ScreenStackGLTest : public TestSupport::GLTest {
protected:
    // Pushes screen 1 from the given loader and lets it come up.
    void startScreens(Torvane::Callback::Function loader)
    {
        mSavedScreenSize = Torvane::ScreenCoord::sScreenSize;
        Torvane::ScreenCoord::sScreenSize =
            Torvane::Vector2(static_cast<float>(targetWidth()), static_cast<float>(targetHeight()));
        Torvane::ScreenManager::reset();
        Torvane::TransitionLoader::reset();
        Torvane::ScreenManager::addScreenLoader(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(loader)),
                                                50);
        Torvane::ScreenManager::pushScreen(1);
        Torvane::ScreenManager::update(0.0f);
    }

    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        Torvane::ScreenCoord::sScreenSize = mSavedScreenSize;
    }

    void frame(float dt)
    {
        Torvane::ScreenManager::update(dt);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Torvane::ScreenManager::draw(15);
    }

private:
    Torvane::Vector2 mSavedScreenSize;
};

} // namespace ScreenTestSupport
