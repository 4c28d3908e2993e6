// The editor's test play with the user and developer folders given relative
// to the working folder, as a developer types them: the command line is
// parsed as the game parses it, the game is started on what it gives, and the
// editor is driven by fingers from the folder's level list to Play.

#include "CommandLine.h"
#include "UserFolders.h"

#include "src/Host/HeadlessHostDoubles.h"
#include "support/AgeGateFinger.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"
#include "Torvane/Graphics/TextureTestSupport.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Screens/Choosers/Screen_LevelSelect.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Utilities/Logger.h"
#include "World/World.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Torvane::Vector2;

// Upper bound on the frames reach() draws while it waits for a screen. The count is in drawn
// frames, not in time, so a slow machine gets as many tries as a fast one.
constexpr int kPatience = 900;
// This id and the two below are widget ids looked up on whichever screen is on top, so each one
// means something only while its own screen is showing.
constexpr int kAgeDrum = 21;
constexpr int kAgeConfirm = 23;
constexpr int kEditorPlay = 2;

class EditorRelativeFoldersGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    // Builds a private folder with dev/Content/Levels/Workshop in it and makes it the working
    // folder. The relative arguments in the test resolve against that folder, so the change must
    // come before parseCommandLine.
    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // Working folder and log threshold belong to the whole process, so both are noted before
        // they change, for TearDown to put back.
        mSavedFolder = fs::current_path();
        // The process id keeps test processes that run at the same time out of each other's
        // folders. A leftover from an earlier process with the same id is removed next; remove_all
        // accepts a folder that is not there.
        mFolder = fs::temp_directory_path() / ("rururuvo-relative-" + std::to_string(getpid()));
        fs::remove_all(mFolder);
        const fs::path workshop = mFolder / "dev/Content/Levels/Workshop";
        fs::create_directories(workshop);
        // A shipped level with a goal, so that it plays without a complaint.
        fs::copy_file(fs::path(CONTENT_DIR) / "Levels/first_dig.png", workshop / "bench.png");
        fs::copy_file(fs::path(CONTENT_DIR) / "Levels/first_dig.xml", workshop / "bench.xml");
        fs::current_path(mFolder);
    }

    void TearDown() override
    {
        // The game goes first, while its folders and the GL context still exist. The working
        // folder is then left before it is deleted.
        mGame.reset();
        TestSupport::resetGameProcessState();
        fs::current_path(mSavedFolder);
        fs::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            mGame->loop->drawFrame();
    }

    static Torvane::GameScreen* top() { return Torvane::ScreenManager::peekTop(); }

    ::testing::AssertionResult reach(unsigned int name)
    {
        // A screen counts as reached when it is on top, no transition runs and no screen waits in
        // the prep list. It must still be on top 30 frames later; if it was only passing through,
        // the search goes on with the frames that remain.
        for (int i = 0; i < kPatience; ++i) {
            mGame->loop->drawFrame();
            Torvane::GameScreen* screen = top();
            if (screen && screen->mName == name && !Torvane::ScreenManager::isTransitioning() &&
                Torvane::ScreenManager::mPrepList.empty()) {
                frames(30);
                if (top() && top()->mName == name)
                    return ::testing::AssertionSuccess();
            }
        }
        // An empty screen stack is reported as -1.
        return ::testing::AssertionFailure() << "screen " << name << " is not on top; "
                                             << (top() ? static_cast<int>(top()->mName) : -1) << " is";
    }

    // Takes a position as fractions of the screen. The frames drawn after the press and after the
    // release let the game see the two as separate steps.
    void tapAt(const Vector2& at)
    {
        Torvane::ScreenManager::touchDown(0, at);
        frames(2);
        Torvane::ScreenManager::touchUp(0, at);
        frames(2);
    }

    ::testing::AssertionResult tap(int id)
    {
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        Torvane::Widget* widget = screen ? screen->mWidgetMgr->getWidget(id) : nullptr;
        if (!widget)
            return ::testing::AssertionFailure() << "the top screen has no widget " << id;
        const Vector2 point = widget->getWorldPosition();
        // Widgets are placed in design units, while the touch calls take fractions: on a 320 by
        // 480 design area, (160, 240) becomes (0.5, 0.5).
        tapAt(Vector2(point.x / Torvane::ScreenCoord::sScreenSize.x, point.y / Torvane::ScreenCoord::sScreenSize.y));
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult tapRow(const std::string& text)
    {
        auto* chooser = dynamic_cast<Rururuvo::Screen_LevelSelect*>(top());
        if (!chooser)
            return ::testing::AssertionFailure() << "no level chooser on top";
        for (int id = Rururuvo::Screen_LevelSelect::FIRST_LISTING_ENTRY;
             id <= Rururuvo::Screen_LevelSelect::LAST_LISTING_ENTRY; ++id) {
            // An id with no widget, or with one that is not a push button, gives null here and is
            // passed over, so a listing shorter than the id range is fine. The text must match the
            // row exactly.
            auto* row = dynamic_cast<Torvane::Widget_PushButton*>(chooser->mWidgetMgr->getWidget(id));
            if (row && row->mText == text)
                return tap(id);
        }
        return ::testing::AssertionFailure() << "no row shows " << text;
    }

    // The ASSERT macros return without a value, so this helper has to stay void, unlike the
    // helpers that return an AssertionResult.
    void passAgeGate()
    {
        ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
        auto* gate = dynamic_cast<Rururuvo::VLScreen*>(top());
        const Vector2 point = gate->mWidgetMgr->getWidget(kAgeDrum)->getWorldPosition();
        const Vector2 drum(point.x / Torvane::ScreenCoord::sScreenSize.x, point.y / Torvane::ScreenCoord::sScreenSize.y);
        TestSupport::spinAgeDrum(drum, [this](int n) { frames(n); });
        frames(120);
        ASSERT_TRUE(tap(kAgeConfirm));
        ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    }

    fs::path mSavedFolder;
    fs::path mFolder;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    // Declared after the services and the surface it is built on, so that it would also be
    // destroyed before them.
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    int32_t mSavedSeverity = 0;
};

TEST_F(EditorRelativeFoldersGLTest, PlayFromTheEditorPlaysTheLevel)
{
    using namespace Rururuvo::Desktop;
    const CommandLineResult parsed = parseCommandLine({"--user-dir", "u9", "--dev-dir", "./dev/"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // The parser must hand on absolute paths: "u9" gains the working folder, and "./dev/" also
    // loses its leading dot and its trailing slash.
    EXPECT_EQ(parsed.options.userDir, (mFolder / "u9").string());
    EXPECT_EQ(parsed.options.devDir, (mFolder / "dev").string());
    const UserFolders folders = UserFolders::resolve(parsed.options.userDir);
    std::string error;
    ASSERT_TRUE(folders.create(error)) << error;

    TestSupport::HeadlessGame::Options options;
    options.libraryDir = folders.dataDir;
    options.devDir = parsed.options.devDir;
    mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
    Torvane::ServiceSettings::load(folders.dataDir, CONTENT_DIR);
    mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
    mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
    mGame->lifecycle->viewDidAppear();
    ASSERT_NE(mGame->initialiser->devFolder(), nullptr) << "the folder is not served";
    passAgeGate();

    mGame->lifecycle->handleURL("rururuvo://screen:ST_LevelSelect");
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    ASSERT_TRUE(tapRow("Workshop"));
    // The folder's listing is expected on a screen of the same name, which reach() cannot tell
    // from the one just tapped. These frames let the tap take effect before the wait begins.
    frames(5);
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    ASSERT_TRUE(tapRow("bench"));
    ASSERT_TRUE(reach(Rururuvo::ST_Editor));

    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    // Capture starts just before Play, so the text searched below holds nothing from start-up or
    // from the level chooser.
    TestSupport::StderrCapture log(mFolder / "play.log");
    ASSERT_TRUE(tap(kEditorPlay));
    ASSERT_TRUE(reach(Rururuvo::ST_WaterTest));
    frames(120);
    const std::string logged = log.release();

    auto* level = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
    ASSERT_NE(level, nullptr) << "the level is not playing";
    ASSERT_NE(level->mWorld, nullptr);
    EXPECT_FALSE(level->mWorld->mLoadFailed);
    EXPECT_FALSE(level->mWorld->mObjects.empty());
    EXPECT_TRUE(level->mCameFromEditor);
    // The editor plays a temporary copy in the data folder, not bench.xml itself. The expected
    // path is built from the resolved folder, so it does not depend on the working folder.
    EXPECT_EQ(level->mWorld->mLevelFilePath, folders.dataDir + "/metaTemp.xml");
    EXPECT_EQ(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Dialogue), nullptr) << "a Whoops dialogue";
    EXPECT_EQ(logged.find("metaTemp.xml"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("did not load"), std::string::npos) << logged;
}

} // namespace
