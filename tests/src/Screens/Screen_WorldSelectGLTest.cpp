#include "ScreensTestSupport.h"
#include "ShippedContentFixture.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "Screens/NotificationSingleton.h"
#include "Screens/ScreenTypes.h"
#include "Screens/Screen_MainMenu.h"
#include "Screens/Screen_WorldSelect.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

using Rururuvo::Screen_MainMenu;
using Rururuvo::Screen_WorldSelect;

// From the booted main menu through its play button into the pack chooser,
// on the shipped content and seed database.
class WorldSelectGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        // The design size and the resolution factor are fixed here so that the layout does not
        // depend on what an earlier test left in these statics.
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        mSavedResConvert = Torvane::ScreenCoord::sResConvert;
        Torvane::ScreenCoord::sResConvert = Torvane::Vector2(1.0f, 1.0f);
        useScreenProjection();
        ShippedContent::load(CONTENT_DIR);
        Screen_MainMenu::resetStatics();
        Torvane::SoundManager::teardown();
        // Chosen after the teardown, so that sound started by the menu or the chooser goes to the
        // silent output.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;

        mFolder = std::filesystem::temp_directory_path() / ("rururuvo-world-select-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        const std::filesystem::path db = mFolder / "tillow-Lite.db";
        // Progress written during the test lands in this copy and not in the content tree.
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", db,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(db.string()));
        // With the birth date on record, no age question gets between the menu and its play
        // button.
        Torvane::DatabaseManager::updateEntry("PlayerData", "EventValue=20000101", "EventName='EDOB'");

        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[Rururuvo::ST_MainMenu] = [] { return new Screen_MainMenu(); };
        // The test never pushes the chooser itself. The menu asks for it by id, so its maker has
        // to be registered before the play button is used.
        ScreensTest::screenMakers()[Rururuvo::ST_WorldSelect] = [] { return new Screen_WorldSelect(); };
        mHost = std::make_unique<ScreensTest::BusRecorder>();
        // The menu's boot asks the host how many database update steps there are. The answer of
        // zero leaves nothing to wait for, so loading can finish within the step limit below.
        mHost->answers[Rururuvo::MID_RequestDatabaseUpdateSteps] = [](const Torvane::Message&) {
            Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDatabaseUpdateSteps);
            reply.mProperties.setValueForKey("numSteps", Torvane::Property(0));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
    }

    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        // The recorder goes after the screens, so it is still on the bus while they are being
        // destroyed.
        mHost.reset();
        Rururuvo::NotificationSingleton::reset();
        Torvane::CharacterManager::reset();
        Torvane::PushCommand::Reset();
        Torvane::DeepLink::Reset();
        Torvane::SoundManager::teardown();
        Torvane::DatabaseManager::reset();
        ShippedContent::unload();
        Screen_MainMenu::resetStatics();
        // Comes after the database manager's reset, so the file is no longer open when its folder
        // is removed.
        std::filesystem::remove_all(mFolder);
        Torvane::ScreenCoord::sResConvert = mSavedResConvert;
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    std::filesystem::path mFolder;
    Torvane::Vector2 mSavedResConvert;
    std::unique_ptr<ScreensTest::BusRecorder> mHost;
    int32_t mSavedSeverity = 0;
};

TEST_F(WorldSelectGLTest, MainMenuPlayOpensTheChooserDrawnFromShippedContent)
{
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_MainMenu);
    Torvane::ScreenManager::commitScreenChanges();
    auto* menu = dynamic_cast<Screen_MainMenu*>(Torvane::ScreenManager::peekTop());
    // Allows up to 240 steps, four simulated seconds. The top screen is looked up again after each
    // step, because an update may change the stack and leave an old pointer stale; a null menu
    // simply keeps the loop going.
    for (int i = 0; i < 240 && !(menu && menu->mLoadingDone); ++i) {
        Torvane::ScreenManager::update(1.0f / 60.0f);
        menu = dynamic_cast<Screen_MainMenu*>(Torvane::ScreenManager::peekTop());
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->mLoadingDone);

    // The play button, released.
    menu->handleEvent(0, Torvane::Widget::WidgetActionRet(), menu->mWidgetMgr->getWidget(0));
    Screen_WorldSelect* chooser = nullptr;
    // From here on the menu pointer must not be used, since the change of screens can destroy the
    // menu during any of these updates.
    for (int i = 0; i < 240 && !chooser; ++i) {
        Torvane::ScreenManager::update(1.0f / 60.0f);
        chooser = dynamic_cast<Screen_WorldSelect*>(Torvane::ScreenManager::peekTop());
    }
    ASSERT_NE(chooser, nullptr);
    // One more simulated second lets the chooser finish its entrance before it is judged.
    for (int i = 0; i < 60; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    // The stack must hold the chooser alone, so the menu was replaced and not just covered. The
    // braces make a list of one id; parentheses would make a vector of that many zeros.
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{Rururuvo::ST_WorldSelect});
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelPackName, "LP_ONE");
    // Fatal, because the checks below ask about the pack at index 1.
    ASSERT_GE(chooser->mPackNames.size(), 2u);
    EXPECT_TRUE(chooser->_packOpen(0));
    EXPECT_FALSE(chooser->_packOpen(1)) << "the second pack waits for its stars";
    // A lock's id is the first pack id plus the pack's index plus 401. If the first id were 100,
    // the second pack's lock would be 502.
    EXPECT_NE(chooser->mWidgetMgr->getWidget(chooser->mFirstPackID + 1 + 401), nullptr) << "its lock";
    // The id is -1 as long as no teaser page has been made.
    EXPECT_NE(chooser->mTolvekTeaserID, -1) << "the teaser page";

    const int checked = ShippedContent::expectVisibleWidgetsShipped(*chooser->mWidgetMgr, 2100);
    // The count guards against an empty pass: with no visible widgets there would be nothing to
    // fail in the texture check.
    EXPECT_GT(checked, 15);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    chooser->draw(0);
    chooser->draw(1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // An empty or flat frame has one colour or a few, so this asks for real art without fixing any
    // single pixel.
    EXPECT_GT(ShippedContent::distinctColours(gl(), 8), 50u) << "backdrop, pack pages, lock and texts";
    gl().savePNG("world_select_from_main_menu.png");
}

} // namespace
