#pragma once

#include "support/ScreensTestSupport.h"

#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Database/DatabaseManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "support/KeptFluidTextures.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace ScreensTest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The screens' own layouts and curve from the content tree, the fixture font
// as "normal", served from memory without textures, so that no GL is needed;
// a recording loader makes the screens; a bus recorder hears every message.
class ScreenContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        Torvane::FileManager::reset();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::WidgetHelper::reset();
        Torvane::TextManager::reset();
        files = std::make_unique<TestSupport::MemoryFiles>(10);
        for (const char* name : {"/Data/SN_Dialogue.xml", "/Data/SN_Dialogue_Tolvek.xml",
                                 "/Data/SN_Dialogue_Mystery.xml", "/Data/SN_Settings-Lite.xml",
                                 "/Curves/ease_in_out.xml"})
            files->add(name, readFile(std::string(CONTENT_DIR) + name));
        files->add("/Fonts/normal.fnt", readFile(std::string(TEST_FIXTURES_DIR) + "/fonts/fixture.fnt"));
        // A font is taken only with every page picture it names.
        for (const char* page : {"fixture_0.png", "fixture_1.png"})
            files->add(std::string("/Fonts/") + page, readFile(std::string(TEST_FIXTURES_DIR) + "/fonts/" + page));
        Torvane::FontManager::getInstancePtr()->mTextureFolder = "/Fonts/";
        Torvane::FontManager::getInstancePtr()->addFont("normal", "/Fonts/normal.fnt");
        installScreenLoader();
        bus = std::make_unique<BusRecorder>();
    }

    void TearDown() override
    {
        bus.reset();
        Torvane::ScreenManager::reset();
        // A screen that notifies leaves the notifier listening on the bus,
        // where it would take the next test's replies.
        Rururuvo::NotificationSingleton::reset();
        Torvane::DatabaseManager::reset();
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
        Torvane::WidgetHelper::reset();
        Torvane::CurveManager::reset();
        Torvane::TextureManager::reset();
        files.reset();
        Torvane::FileManager::reset();
        Torvane::TextManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Applies queued screen changes and runs frames of dt seconds.
    static void frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Torvane::ScreenManager::update(dt);
    }

    // Opens a screen over a plain main menu (3) and enters it.
    template <typename Screen>
    Screen* open(unsigned int id, const Torvane::PropertyList& properties)
    {
        screenMakers()[id] = [] { return new Screen(); };
        Torvane::ScreenManager::pushScreen(3);
        Torvane::ScreenManager::pushScreen(id, properties);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        return dynamic_cast<Screen*>(Torvane::ScreenManager::peekTop());
    }

    // Opens a player database made from the schema in a folder of its own.
    void openPlayerDatabase(const std::string& schema)
    {
        char pattern[] = "/tmp/rururuvo-screens-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const std::string path = mFolder + "/player.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
    }

    std::unique_ptr<TestSupport::MemoryFiles> files;
    std::unique_ptr<BusRecorder> bus;

private:
    std::string mFolder;
    int32_t mSavedSeverity = 0;
    TestSupport::KeptFluidTextures mFluidTextures;
};

} // namespace ScreensTest
