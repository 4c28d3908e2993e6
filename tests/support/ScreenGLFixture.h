#pragma once

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/KeptFluidTextures.h"
#include "support/ScreensTestSupport.h"
#include "support/ShippedContentFixture.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace ShippedContent {

// A screen drawn from the shipped content on the headless context: the
// content tree served with its texture settings, English texts and fonts, the
// recording screen loader installed, sound off, the design size 320 x 480 at
// a resolution factor of one. Everything is undone after each test, so a
// screen test only names its screens and what it checks.
class ScreenGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }
    // Content base path set before the fonts load (null: none).
    virtual const char* contentBasePath() const { return CONTENT_DIR; }
    virtual int32_t logSeverity() const { return Torvane::Logger::SEVERITY_WARN; }

    void SetUp() override
    {
        GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = logSeverity();
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        mSavedResConvert = Torvane::ScreenCoord::sResConvert;
        Torvane::ScreenCoord::sResConvert = Torvane::Vector2(1.0f, 1.0f);
        useScreenProjection();
        ShippedContent::load(contentBasePath());
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        Torvane::PushCommand::Reset();
        Torvane::DeepLink::Reset();
        ScreensTest::installScreenLoader();
    }

    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        mHost.reset();
        Rururuvo::NotificationSingleton::reset();
        Torvane::CharacterManager::reset();
        Torvane::PushCommand::Reset();
        Torvane::DeepLink::Reset();
        Torvane::SoundManager::teardown();
        Torvane::DatabaseManager::reset();
        ShippedContent::unload();
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
        Torvane::ScreenCoord::sResConvert = mSavedResConvert;
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    // Opens a copy of the shipped seed database in a folder of the test's
    // own, with the player's age already answered.
    void openSeedDatabase()
    {
        char pattern[] = "/tmp/rururuvo-screen-gl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const std::filesystem::path db = mFolder / "tillow-Lite.db";
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", db);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(db.string()));
        Torvane::DatabaseManager::updateEntry("PlayerData", "EventValue=20000101", "EventName='EDOB'");
    }

    // A host that hears every message and reports no database updates to run.
    ScreensTest::BusRecorder& host()
    {
        if (!mHost) {
            mHost = std::make_unique<ScreensTest::BusRecorder>();
            mHost->answers[Rururuvo::MID_RequestDatabaseUpdateSteps] = [](const Torvane::Message&) {
                Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDatabaseUpdateSteps);
                reply.mProperties.setValueForKey("numSteps", Torvane::Property(0));
                Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
            };
        }
        return *mHost;
    }

    template <typename Screen>
    static void makeScreen(unsigned int id)
    {
        ScreensTest::screenMakers()[id] = [] { return new Screen(); };
    }

    // Pushes the screen alone and runs `frames` frames at 60 per second.
    template <typename Screen>
    Screen* open(unsigned int id, const Torvane::PropertyList& properties, int frames = 60)
    {
        makeScreen<Screen>(id);
        Torvane::ScreenManager::pushScreen(id, properties);
        Torvane::ScreenManager::commitScreenChanges();
        runFrames(frames);
        return dynamic_cast<Screen*>(Torvane::ScreenManager::peekTop());
    }

    static void runFrames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Torvane::ScreenManager::update(dt);
    }

    // Draws both layers of the screen over a dark clear and saves the picture.
    void drawAndSave(Torvane::GameScreen* screen, const std::string& name)
    {
        glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(gl().savePNG(name)) << name;
    }

    std::unique_ptr<ScreensTest::BusRecorder> mHost;

private:
    std::filesystem::path mFolder;
    Torvane::Vector2 mSavedResConvert;
    int32_t mSavedSeverity = 0;
    TestSupport::KeptFluidTextures mFluidTextures;
};

} // namespace ShippedContent
