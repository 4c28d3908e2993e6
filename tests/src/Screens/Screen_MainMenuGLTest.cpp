#include "ScreensTestSupport.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "Screens/NotificationSingleton.h"
#include "Screens/Screen_MainMenu.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Rururuvo::Screen_MainMenu;

// The boot and the opened menu from the shipped content and seed database,
// with the birth date already given, on a 640 x 960 target.
class MainMenuGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 640; }
    int targetHeight() const override { return 960; }

    void SetUp() override
    {
        GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        // The design size is half the target size each way, so one unit covers two pixels and the
        // middle of the screen, (160, 240), falls on pixel (320, 480).
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        // The cloth's gravity scales with the design resolution.
        mSavedResConvert = Torvane::ScreenCoord::sResConvert;
        // This is a static that other tests see too, which is why the former value is kept and put
        // back in TearDown.
        Torvane::ScreenCoord::sResConvert = Torvane::Vector2(1.0f, 1.0f);
        useScreenProjection();
        Torvane::FileManager::reset();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::TextureManager::reset();
        Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
        Torvane::CurveManager::reset();
        Torvane::WidgetHelper::reset();
        Torvane::TextManager::reset();
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
        Rururuvo::GameSettings::resetState();
        // Set after resetState, so that the reset cannot undo it.
        Rururuvo::GameSettings::ContentBasePath = CONTENT_DIR;
        Screen_MainMenu::resetStatics();
        // The old sound manager is taken down before the output is switched, so that whatever
        // starts sound next finds the silent output already chosen.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;

        // The folder carries the process id, so parallel runs do not share a database, and
        // TearDown can remove it whole.
        mFolder = std::filesystem::temp_directory_path() / ("rururuvo-menu-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        const std::filesystem::path db = mFolder / "tillow-Lite.db";
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", db,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(db.string()));
        // This needs the open database and must come before the menu is pushed: with the birth
        // date on record the menu stays on top, which the test asserts later on.
        Torvane::DatabaseManager::updateEntry("PlayerData", "EventValue=20000101", "EventName='EDOB'");

        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[Rururuvo::ST_MainMenu] = [] { return new Screen_MainMenu(); };
        // The recorder plays the host on the message bus and has to exist before the menu starts
        // to boot. It answers the request for update steps with zero steps, so the boot has no
        // database update to wait for.
        mHost = std::make_unique<ScreensTest::BusRecorder>();
        mHost->answers[Rururuvo::MID_RequestDatabaseUpdateSteps] = [](const Torvane::Message&) {
            Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDatabaseUpdateSteps);
            reply.mProperties.setValueForKey("numSteps", Torvane::Property(0));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
    }

    void TearDown() override
    {
        // The screens are destroyed while the recorder and the managers still exist, so a message
        // sent on their way out still has its listener.
        Torvane::ScreenManager::reset();
        mHost.reset();
        Rururuvo::NotificationSingleton::reset();
        Torvane::CharacterManager::reset();
        Torvane::PushCommand::Reset();
        Torvane::DeepLink::Reset();
        Torvane::SoundManager::teardown();
        Torvane::DatabaseManager::reset();
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
        Torvane::WidgetHelper::reset();
        Torvane::CurveManager::reset();
        Torvane::TextureManager::reset();
        Torvane::TextManager::reset();
        Torvane::FileManager::reset();
        Rururuvo::GameSettings::resetState();
        Screen_MainMenu::resetStatics();
        // The database is closed by now, so the folder can go together with any companion files
        // SQLite left beside the copy.
        std::filesystem::remove_all(mFolder);
        Torvane::ScreenCoord::sResConvert = mSavedResConvert;
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    void drawAndSave(Torvane::GameScreen* screen, const std::string& name)
    {
        // The clear colour is about (26, 26, 38) in bytes, dark but not black, so bare areas stand
        // out in the saved picture and cannot pass for the bright colours tested for.
        glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(gl().savePNG(name)) << name;
    }

    static void expectLoaded(const Torvane::SharedPtr<Torvane::Texture>& texture, const std::string& what)
    {
        // A missing texture is a failure here, not something to skip. The assertion leaves only
        // this helper, before the null pointer is read, and the calling test carries on.
        ASSERT_TRUE(texture) << what;
        EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << what << ": " << texture->getFileName();
    }

    std::filesystem::path mFolder;
    Torvane::Vector2 mSavedResConvert;
    std::unique_ptr<ScreensTest::BusRecorder> mHost;
    int32_t mSavedSeverity = 0;
};

TEST_F(MainMenuGLTest, TheBootFrameAndTheOpenedMenu)
{
    Torvane::PropertyList firstLoad;
    firstLoad.setValueForKey("FirstLoad", Torvane::Property(1));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu, firstLoad);
    Torvane::ScreenManager::commitScreenChanges();
    // Twelve steps are 0.2 s of simulated time, short enough to catch the boot before loading
    // ends. The check on mLoadingDone below guards that timing.
    for (int i = 0; i < 12; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    auto* menu = dynamic_cast<Screen_MainMenu*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->mLoadingDone);
    expectLoaded(menu->mLogoTexture, "logo");
    drawAndSave(menu, "mainmenu_boot.png");
    // The logo's paper shows through the closed curtain at the middle.
    const TestSupport::Pixel logo = gl().pixel(320, 442);
    // The paper is bright, while the clear colour has red and green near 26, so a logo that was
    // not drawn fails both checks.
    EXPECT_GT(logo.r, 200) << logo;
    EXPECT_GT(logo.g, 200) << logo;

    // Stops at the step on which loading ends, and gives up after 60 steps, one simulated second,
    // so that a stuck boot fails the test instead of hanging it.
    for (int i = 0; i < 60 && !menu->mLoadingDone; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    ASSERT_TRUE(menu->mLoadingDone);
    // The cloth swings on for a while after its top has reached the side.
    for (int i = 0; i < 150; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    // Comparing pointers shows that the very same menu is still on top, so the pointer remains
    // good for the checks that follow.
    ASSERT_EQ(Torvane::ScreenManager::peekTop(), menu) << "no age gate with the birth date known";
    // The curtain must have come to rest, otherwise the pixel read at the end could still hit
    // cloth.
    EXPECT_EQ(menu->mCurtainDirection, 0);

    ASSERT_NE(menu->mPobbleActor, nullptr);
    EXPECT_TRUE(menu->mPobbleActor->isLoaded());
    ASSERT_NE(menu->mTVSprite, nullptr);
    // A sprite with no height would exist and yet show nothing, so its size is checked as well as
    // its presence.
    EXPECT_GT(menu->mTVSprite->getCurrentSize().y, 0.0f);
    for (size_t i = 0; i < menu->mNoteTextures.size(); ++i)
        expectLoaded(menu->mNoteTextures[i], "note texture " + std::to_string(i));
    // Each of these ids must exist and be visible. Buttons and labels must also have a loaded
    // texture; a widget of another kind is checked for visibility alone.
    for (int id : {0, 1, 4, 50, 52, 201}) {
        Torvane::Widget* widget = menu->mWidgetMgr->getWidget(id);
        ASSERT_NE(widget, nullptr) << id;
        EXPECT_TRUE(widget->mVisible) << id;
        if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget))
            expectLoaded(button->mNormalTexture, "widget " + std::to_string(id));
        if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
            expectLoaded(label->mBGTexture, "widget " + std::to_string(id));
    }
    drawAndSave(menu, "mainmenu_open.png");
    // The character's yellow body where the blue cloth hung.
    const TestSupport::Pixel body = gl().pixel(320, 700);
    // Yellow means high red and green with low blue. A body pixel such as (230, 200, 60) passes,
    // while a cloth pixel such as (40, 80, 200) fails all three checks.
    EXPECT_GT(body.r, 180) << body;
    EXPECT_GT(body.g, 150) << body;
    EXPECT_LT(body.b, 120) << body;
}

} // namespace
