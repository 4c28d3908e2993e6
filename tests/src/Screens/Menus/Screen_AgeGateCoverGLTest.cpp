// At first start the age gate stands over the main menu and its opaque
// background hides the menu, which is then not drawn at all. The frames
// drawn so must equal, pixel for pixel, the frames with every screen drawn.

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"

#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Torvane::ScreenManager;

class AgeGateCoverGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 640; }
    int targetHeight() const override { return 960; }

    void SetUp() override
    {
        GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        mFolder = fs::temp_directory_path() / ("rururuvo-age-gate-cover-" + std::to_string(getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);

        TestSupport::HeadlessGame::Options options;
        options.libraryDir = mFolder.string();
        options.viewWidth = targetWidth();
        options.viewHeight = targetHeight();
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
        mGame->initialiser->initializeGame();
        Torvane::Random::seed(3);
    }

    void TearDown() override
    {
        mGame.reset();
        TestSupport::resetGameProcessState();
        fs::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    std::vector<uint8_t> draw(bool skipCovered)
    {
        ScreenManager::mSkipCoveredScreens = skipCovered;
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ScreenManager::draw(ScreenManager::DM_SCREENS | ScreenManager::DM_TRANSITIONS);
        ScreenManager::mSkipCoveredScreens = true;
        return gl().readAll();
    }

    static bool gateOverMenu()
    {
        return ScreenManager::mScreenStack.size() == 2 &&
               ScreenManager::mScreenStack[0]->mName == Rururuvo::ST_MainMenu &&
               ScreenManager::mScreenStack[1]->mName == Rururuvo::ST_AgeGate;
    }

    int32_t mSavedSeverity = 0;
    fs::path mFolder;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
};

// From the fade that brings the gate in, through its page sliding in, to the
// settled gate: every frame the same with and without the menu drawn.
TEST_F(AgeGateCoverGLTest, TheMenuUnderTheGateIsLeftOutWithoutChangingAPixel)
{
    int covered = 0;
    int settled = 0;
    for (int frame = 0; frame < 400 && settled < 30; ++frame) {
        ScreenManager::update(1.0f / 60.0f);
        if (!gateOverMenu())
            continue;
        if (ScreenManager::peekTop()->coveringLayer() >= 0)
            ++covered;
        if (!ScreenManager::isTransitioning() && ScreenManager::mPrepList.empty())
            ++settled;
        const std::vector<uint8_t> limited = draw(true);
        const std::vector<uint8_t> whole = draw(false);
        ASSERT_EQ(limited, whole) << "frame " << frame;
    }
    EXPECT_EQ(settled, 30) << "the gate did not settle over the menu";
    EXPECT_GE(covered, 30) << "the gate never hid the menu, so the comparison proves nothing";
}

} // namespace
