// The developer folder end to end: the game started with a folder of its
// own, driven by fingers from the folder's level list to the editor, the
// palette and a save that lands in the folder and comes back on reload.

#include "src/Host/HeadlessHostDoubles.h"
#include "support/AgeGateFinger.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "Torvane/Graphics/TextureTestSupport.h"

#include "Editor/Screen_Editor.h"
#include "Editor/Screen_EditorObjectSelect.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/RururuvoMessageForwarder.h"
#include "Interactive/InteractiveObject.h"
#include "World/World.h"
#include "Math/ScreenCoord.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Screens/Choosers/Screen_LevelSelect.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Sound/SoundManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Logger.h"
#include "XKVAnalytics.h"
#include "XKVConnectionQueueManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Rururuvo::GameSettings;
using Torvane::Vector2;

// The step handed to the headless game. Counted in it, 60 frames make one second of play.
constexpr double kStep = 1.0 / 60.0;
// How many passes reach() and the wait for the palette's pictures make before they give up.
constexpr int kPatience = 900;
// Widget ids, looked up on whichever screen is on top. They mean something on their own screen
// only: 10 is reload in the editor and save in the object editor.
constexpr int kAgeDrum = 21;
constexpr int kAgeConfirm = 23;
constexpr int kEditorAdd = 5;
constexpr int kEditorSave = 7;
constexpr int kEditorReload = 10;
constexpr int kEditorEdit = 18;
constexpr int kObjectEditorBack = 1;
constexpr int kObjectEditorSave = 10;

// A file that cannot be opened gives an empty string, so a search in the result fails its
// expectation instead of throwing.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Boots a headless game over two folders, a user store and a developer folder, and drives it by
// touches. Time passes only through frames() and reach(), which draw; a tap is therefore usually
// followed by reach(), which waits for the screen it should lead to. Helpers that look at the
// current screen ask for it anew, since drawing a frame can replace it.
class DevFolderEndToEndGLTest : public TestSupport::GLTest {
protected:
    // The palette test writes 320 and 480 out in its pixel arithmetic, so a change of size has to
    // be made there too.
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        // The log level is global to the process; TearDown puts this value back for the tests that
        // follow.
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // The process id keeps test programs running side by side apart. Anything left under the
        // same name by an earlier process is cleared first.
        mFolder = fs::temp_directory_path() / ("rururuvo-dev-folder-" + std::to_string(getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "user");
        dev = mFolder / "dev";
        fs::create_directories(dev / "Content/Levels/Workshop");
        // The copies take a new name, so the row "bench" in the listing can only be the developer
        // folder's level.
        fs::copy_file(fs::path(CONTENT_DIR) / "Levels/test.png", dev / "Content/Levels/Workshop/bench.png");
        fs::copy_file(fs::path(CONTENT_DIR) / "Levels/test.xml", dev / "Content/Levels/Workshop/bench.xml");

        TestSupport::HeadlessGame::Options options;
        options.libraryDir = (mFolder / "user").string();
        options.devDir = dev.string();
        options.step = kStep;
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
    }

    void TearDown() override
    {
        // The game goes before the global state is reset and before the folders it was started
        // with are deleted.
        mGame.reset();
        TestSupport::resetGameProcessState();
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
        // A pass draws one frame and then looks. The screen counts as reached when it is on top,
        // no transition runs and nothing waits in mPrepList. The bound is on passes, not frames: a
        // pass that finds the screen ready draws 30 more.
        for (int i = 0; i < kPatience; ++i) {
            mGame->loop->drawFrame();
            Torvane::GameScreen* screen = top();
            if (screen && screen->mName == name && !Torvane::ScreenManager::isTransitioning() &&
                Torvane::ScreenManager::mPrepList.empty()) {
                // Half a second to settle, then a second look: a screen that was replaced
                // meanwhile does not count, and the wait goes on.
                frames(30);
                if (top() && top()->mName == name)
                    return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "screen " << name << " is not on top; "
                                             << (top() ? static_cast<int>(top()->mName) : -1) << " is";
    }

    // A finger down and up at a point in fractions of the screen.
    void tapAt(const Vector2& at)
    {
        // Frames run between down and up, so the press lasts over drawn frames instead of ending
        // before the game has run.
        Torvane::ScreenManager::touchDown(0, at);
        frames(2);
        Torvane::ScreenManager::touchUp(0, at);
        frames(2);
    }

    ::testing::AssertionResult tap(int id)
    {
        // Only a VLScreen has the widget manager used here; on another kind of screen the cast
        // gives null and the tap is reported as failed.
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        Torvane::Widget* widget = screen ? screen->mWidgetMgr->getWidget(id) : nullptr;
        if (!widget)
            return ::testing::AssertionFailure() << "screen " << top()->mName << " has no widget " << id;
        // Touches are given in fractions of the screen, so the position is divided by its size: a
        // widget a quarter of the way across gives x = 0.25. Success means the finger was sent,
        // not that the widget reacted.
        const Vector2 point = widget->getWorldPosition();
        tapAt(Vector2(point.x / Torvane::ScreenCoord::sScreenSize.x, point.y / Torvane::ScreenCoord::sScreenSize.y));
        return ::testing::AssertionSuccess();
    }

    // The level chooser's listing row that shows a text.
    ::testing::AssertionResult tapRow(const std::string& text)
    {
        auto* chooser = dynamic_cast<Rururuvo::Screen_LevelSelect*>(top());
        if (!chooser)
            return ::testing::AssertionFailure() << "no level chooser on top";
        // Both ends of the id range are included. An id without a push button casts to null and is
        // skipped. The listing is not scrolled, so the text must be on a row already there.
        for (int id = Rururuvo::Screen_LevelSelect::FIRST_LISTING_ENTRY;
             id <= Rururuvo::Screen_LevelSelect::LAST_LISTING_ENTRY; ++id) {
            auto* row = dynamic_cast<Torvane::Widget_PushButton*>(chooser->mWidgetMgr->getWidget(id));
            if (row && row->mText == text)
                return tap(id);
        }
        return ::testing::AssertionFailure() << "no row shows " << text;
    }

    // A failed ASSERT leaves only this helper, not the test; the tests wrap bootToTheListing() in
    // ASSERT_NO_FATAL_FAILURE to stop there.
    void passAgeGate()
    {
        ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
        auto* gate = dynamic_cast<Rururuvo::VLScreen*>(top());
        const Vector2 point = gate->mWidgetMgr->getWidget(kAgeDrum)->getWorldPosition();
        const Vector2 drum(point.x / Torvane::ScreenCoord::sScreenSize.x, point.y / Torvane::ScreenCoord::sScreenSize.y);
        TestSupport::spinAgeDrum(drum, [this](int n) { frames(n); });
        // Two seconds between the spin and the tap on confirm.
        frames(120);
        ASSERT_TRUE(tap(kAgeConfirm));
        ASSERT_TRUE(reach(Rururuvo::ST_MainMenu));
    }

    // The game started with the folder, past the age gate, and its level
    // chooser opened without a pack: the listing of the content's levels.
    void bootToTheListing()
    {
        // The settings are loaded before the lifecycle calls, which then follow in launch order.
        // The game itself is initialised in the callback given to viewWillAppear, so the developer
        // folder can be asked for only after that.
        Torvane::ServiceSettings::load((mFolder / "user").string(), CONTENT_DIR);
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
        mGame->lifecycle->viewDidAppear();
        ASSERT_NE(mGame->initialiser->devFolder(), nullptr) << "the folder is not served";
        passAgeGate();
        mGame->lifecycle->handleURL("rururuvo://screen:ST_LevelSelect");
        ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    }

    // Null unless the editor is on top.
    static Rururuvo::Screen_Editor* editor() { return dynamic_cast<Rururuvo::Screen_Editor*>(top()); }

    // Counts the level's objects made from exactly this file. It uses editor() without a check, so
    // the editor has to be on top.
    static size_t madeFrom(const std::string& file)
    {
        size_t count = 0;
        for (const Rururuvo::Screen_Editor::ObjectData& entry : editor()->mObjects)
            count += entry.file == file;
        return count;
    }

    fs::path mFolder;
    fs::path dev;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    // Declared after the services and the surface it is built with, so it would also be destroyed
    // before them.
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    int32_t mSavedSeverity = 0;
};

// The number of balloons tells the story: 0 in the copied level, 1 after the palette, and still 1
// after a reload that has only the folder's file to read.
TEST_F(DevFolderEndToEndGLTest, ListEditAddFromThePaletteSaveIntoTheFolderAndReload)
{
    // The chooser without a pack lists the content's levels folder, the
    // developer folder's "Workshop" among its folders.
    ASSERT_NO_FATAL_FAILURE(bootToTheListing());
    ASSERT_TRUE(tapRow("Workshop"));
    // The subfolder opens in a chooser of the same screen type, so reach() alone could accept the
    // old one. These frames let the change begin.
    frames(5);
    ASSERT_TRUE(reach(Rururuvo::ST_LevelSelect));
    ASSERT_TRUE(tapRow("bench"));
    ASSERT_TRUE(reach(Rururuvo::ST_Editor));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->mLevel, "/Levels/Workshop/bench.png");
    // Object files are the content's: the folder serves no ".hs".
    const std::string balloon = "/Objects/balloon.hs";
    EXPECT_EQ(madeFrom(balloon), 0u);

    ASSERT_TRUE(tap(kEditorAdd));
    ASSERT_TRUE(reach(Rururuvo::ST_EditorObjectSelect));
    auto* palette = dynamic_cast<Rururuvo::Screen_EditorObjectSelect*>(top());
    ASSERT_NE(palette, nullptr);
    // Checked before the lookup by [] further down, which would insert an empty entry for a
    // missing key.
    ASSERT_EQ(palette->mPreviews.count(balloon), 1u);
    EXPECT_GT(palette->mPreviews.size(), 30u);
    const Vector2 view = palette->mCameraSize;
    // Every preview in view shows a picture inside its red frame, so that a
    // developer can tell the objects apart. Pictures may still be loading:
    // frames run until all show, with a bound.
    const auto framesOnly = [&] {
        // Collects the paths of previews without a single picture pixel; an empty string means all
        // those in view are drawn.
        std::string bare;
        for (const auto& [path, preview] : palette->mPreviews) {
            const Torvane::AABB box = preview->mAABB;
            // The camera's centre lands on pixel (160, 240), and y is turned over because world y
            // grows upwards and rows grow downwards. A point a quarter of the view right of and
            // above the centre gives 0.25 * 320 + 160 = 240 and (0.5 - 0.25) * 480 = 120.
            const auto toPixel = [&](const Vector2& world) {
                return Vector2((world.x - palette->mCameraPos.x) / view.x * 320.0f + 160.0f,
                               (0.5f - (world.y - palette->mCameraPos.y) / view.y) * 480.0f);
            };
            const Vector2 from = toPixel(Vector2(box.Min.x, box.Max.y));
            const Vector2 to = toPixel(Vector2(box.Max.x, box.Min.y));
            // Previews cut by the edge are passed over as well, since part of their box has no
            // pixels to read.
            if (from.x < 0.0f || from.y < 0.0f || to.x > 320.0f || to.y > 480.0f)
                continue;
            int drawn = 0;
            for (int y = static_cast<int>(from.y); y < static_cast<int>(to.y); ++y)
                for (int x = static_cast<int>(from.x); x < static_cast<int>(to.x); ++x) {
                    const TestSupport::Pixel p = gl().pixel(x, y);
                    // The frame's red, also where it blends into the shade.
                    const bool frame = p.g < 60 && p.b < 60 && p.r > p.g + 40;
                    // Neither frame nor dark background. A shaded red (90, 30, 30) is frame, (50,
                    // 50, 50) is too dark, and (200, 180, 40) counts as picture.
                    drawn += !frame && std::max({p.r, p.g, p.b}) > 60;
                }
            if (drawn == 0)
                bare += path + " ";
        }
        return bare;
    };
    std::string bare = framesOnly();
    for (int i = 0; !bare.empty() && i < kPatience; ++i) {
        frames(1);
        bare = framesOnly();
    }
    EXPECT_EQ(bare, "") << "these previews show only their frame";
    const Vector2 centre = palette->mPreviews[balloon]->mAABB.getCenter();
    // The same mapping in fractions, for a camera at the origin: the middle of the view is (0.5,
    // 0.5), and a quarter of the view right and up is (0.75, 0.25).
    const Vector2 at(centre.x / view.x + 0.5f, 0.5f - centre.y / view.y);
    ASSERT_TRUE(at.x > 0.0f && at.x < 1.0f && at.y > 0.0f && at.y < 1.0f) << "off the view";
    tapAt(at);
    ASSERT_TRUE(reach(Rururuvo::ST_Editor));
    EXPECT_EQ(madeFrom(balloon), 1u);

    // The added object is selected: its definition opens in the object
    // editor, whose save lands in the folder too.
    ASSERT_TRUE(tap(kEditorEdit));
    ASSERT_TRUE(reach(Rururuvo::ST_EditorObjectEditor));
    ASSERT_TRUE(tap(kObjectEditorSave));
    // SetUp made no Objects folder, so this file can only come from the save just tapped.
    EXPECT_NE(contents(dev / "Content/Objects/balloon.hs").find("<UVs>"), std::string::npos);
    ASSERT_TRUE(tap(kObjectEditorBack));
    ASSERT_TRUE(reach(Rururuvo::ST_Editor));

    ASSERT_TRUE(tap(kEditorSave));
    const std::string saved = contents(dev / "Content/Levels/Workshop/bench.xml");
    EXPECT_NE(saved.find(balloon), std::string::npos) << saved;

    // What the reload opens comes from the folder: the store's copy is gone.
    fs::remove(mFolder / "user/Levels/Workshop/bench.xml");
    ASSERT_TRUE(tap(kEditorReload));
    // Reloading leads from the editor to the editor, so the old screen needs time to give way
    // before reach() looks.
    frames(5);
    ASSERT_TRUE(reach(Rururuvo::ST_Editor));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(madeFrom(balloon), 1u);
}

// The file is both the row's text and the level's base name; the pack is the one expected to be
// current once the level plays.
struct ListedLevel {
    const char* file;
    const char* pack;
};

class DevFolderListedLevelGLTest : public DevFolderEndToEndGLTest, public ::testing::WithParamInterface<ListedLevel> {};

// A shipped level the listing shows beside the folder's plays when tapped,
// in its own pack, whichever storyline that pack belongs to.
TEST_P(DevFolderListedLevelGLTest, AListedShippedLevelPlaysWhenTapped)
{
    const ListedLevel level = GetParam();
    ASSERT_NO_FATAL_FAILURE(bootToTheListing());
    // Unlike "bench", which opened in the editor, a shipped level goes straight to the playing
    // screen.
    ASSERT_TRUE(tapRow(level.file));
    ASSERT_TRUE(reach(Rururuvo::ST_WaterTest));
    auto* playing = dynamic_cast<Rururuvo::Screen_WaterTest*>(top());
    ASSERT_NE(playing, nullptr);
    // For "two_pockets" this is "/Levels/two_pockets.png".
    EXPECT_EQ(playing->mLevelName, std::string("/Levels/") + level.file + ".png");
    ASSERT_NE(playing->mWorld, nullptr);
    EXPECT_FALSE(playing->mWorld->mLoadFailed);
    EXPECT_EQ(GameSettings::currentLevelPackName, level.pack);
}

// A level of the first storyline's packs, of Tolvek's and of the mystery one.
INSTANTIATE_TEST_SUITE_P(Storylines, DevFolderListedLevelGLTest,
                         ::testing::Values(ListedLevel{"two_pockets", "LP_ONE"},
                                           ListedLevel{"algae_bed", "LP_TOLVEK_ONE"},
                                           ListedLevel{"balloon_bay", "LP_MYSTERY"}));

} // namespace
