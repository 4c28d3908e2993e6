// A silent content update that brings damaged fonts, a picture and a layout
// under shipped names, on the whole game and a local asset service: the
// archive arrives and is installed while the first start waits at the age
// gate; the next start sets each damaged file aside with one ERROR naming it
// and goes on with the shipped file in that same run: it asks the age with
// the shipped layout and draws its labels in the shipped fonts. The start
// after that reads every shipped file without a word.

#include "Torvane/Graphics/TextureTestSupport.h"
#include "src/Host/HeadlessHostDoubles.h"
#include "support/GameProcessState.h"
#include "support/HeadlessGame.h"
#include "support/HeadlessGL.h"
#include "support/LocalHttpServer.h"
#include "support/LogLines.h"
#include "support/MainThreadPump.h"

#include "../../XKVAssets/XKVDownloadTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/ContentUpdateFlow.h"
#include "Host/HostAlertView.h"
#include "IO/FH_StandardFileSystem.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double kStep = 1.0 / 60.0;
constexpr int kPatience = 900;
constexpr int kAgeDrum = 21;
const char* const kAsset = "Damaged";
const std::string kCatalogPath = std::string("/zolt/listassets/") + Rururuvo::ContentUpdateFlow::kAppName;
const std::string kDownloadPath =
    std::string("/zolt//downloadasset/") + Rururuvo::ContentUpdateFlow::kAppName + "/" + kAsset;
// Only a failing test waits this long for a worker's answer.
constexpr std::chrono::seconds kWorkerPatience(60);

std::string shipped(const std::string& name)
{
    std::ifstream in(std::string(CONTENT_DIR) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Damaged {
    const char* name;
    std::string bytes;
};

class DamagedContentUpdateGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        mFolder = fs::temp_directory_path() / ("rururuvo-damaged-update-" + std::to_string(getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "user");

        // The player's own services settings point the game at the local service.
        std::string settings = shipped("/Data/services.plist");
        const std::string empty = "<key>assets_url</key>\n\t<string></string>";
        ASSERT_NE(settings.find(empty), std::string::npos);
        settings.replace(settings.find(empty), empty.size(),
                         "<key>assets_url</key>\n\t<string>" + mServer.url("/zolt") + "</string>");
        std::ofstream(mFolder / "user" / "services.plist") << settings;
    }

    void TearDown() override
    {
        stopGame();
        mServer.stop();
        Torvane::ReachabilityService::shutdown();
        fs::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    // A start of the game on the user folder, as the desktop host makes it,
    // its log captured from the first line on.
    void startGame(const std::string& logName)
    {
        mCapture = std::make_unique<TestSupport::StderrCapture>(mFolder / logName);
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        TestSupport::HeadlessGame::Options options;
        options.libraryDir = (mFolder / "user").string();
        options.step = kStep;
        options.loadLinks = true;
        mGame = std::make_unique<TestSupport::HeadlessGame>(mServices, mSurface, options);
        mFlow = std::make_unique<Rururuvo::ContentUpdateFlow>(&mAlerts);
        mGame->dispatcher->setContentUpdateFlow(mFlow.get());
        mGame->lifecycle->setContentUpdateFlow(mFlow.get());
        mGame->lifecycle->setAlertPresenter(&mAlerts);
        Torvane::ServiceSettings::load((mFolder / "user").string(), CONTENT_DIR);
        mGame->lifecycle->didFinishLaunching("0.1.0", "org.rururuvo.desktop");
        mGame->lifecycle->viewWillAppear([this] { mGame->initialiser->initializeGame(); });
        mGame->lifecycle->viewDidAppear();
        // As the desktop host does once the main menu is up.
        mFlow->clearInitialReachabilityChecked();
        mFlow->reachabilityStatusChanged();
    }

    // The player quits; what the run logged.
    std::string stopGame()
    {
        if (!mGame)
            return std::string();
        mGame->lifecycle->terminate();
        mGame.reset();
        mFlow.reset();
        Torvane::ReachabilityService::shutdown();
        TestSupport::resetGameProcessState();
        Torvane::MainThreadQueue::reset();
        const std::string log = mCapture->release();
        mCapture.reset();
        return log;
    }

    void frame() { mGame->loop->drawFrame(); }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }
    // Frames until what a worker brings about holds.
    template <typename Condition>
    bool framesUntilWorkers(Condition condition)
    {
        return TestSupport::framesUntilWorkers([this] { frame(); }, condition, kWorkerPatience, kStep);
    }

    static Torvane::GameScreen* top() { return Torvane::ScreenManager::peekTop(); }
    ::testing::AssertionResult reach(unsigned int name)
    {
        for (int i = 0; i < kPatience; ++i) {
            if (top() && top()->mName == name && !Torvane::ScreenManager::isTransitioning() &&
                Torvane::ScreenManager::mPrepList.empty())
                return ::testing::AssertionSuccess();
            frame();
        }
        return ::testing::AssertionFailure() << "screen " << (top() ? static_cast<int>(top()->mName) : -1)
                                             << " is on top";
    }
    static bool hasWidget(int id)
    {
        auto* screen = dynamic_cast<Rururuvo::VLScreen*>(top());
        return screen && screen->mWidgetMgr && screen->mWidgetMgr->getWidget(id);
    }

    fs::path installed(const char* name) const { return mFolder / "user" / "Zolt" / "Content" / (name + 1); }

    fs::path mFolder;
    LocalHttpServer mServer;
    HostTestSupport::NoServices mServices;
    HostTestSupport::OffscreenSurface mSurface;
    Rururuvo::HostAlertView mAlerts;
    std::unique_ptr<TestSupport::StderrCapture> mCapture;
    std::unique_ptr<TestSupport::HeadlessGame> mGame;
    std::unique_ptr<Rururuvo::ContentUpdateFlow> mFlow;
    int32_t mSavedSeverity = 0;
};

// Vertices of a text drawn with one of the game's fonts: six a glyph, or none
// at all when the font has no glyphs.
uint32_t verticesOf(const std::string& text, const char* fontName = "normal")
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont(fontName);
    if (!font)
        return 0;
    Torvane::SpriteBatch batch;
    batch.start();
    batch.drawString(font, text, Torvane::Vector2(0, 0), 0.0f, 1.0f, Torvane::Color::White,
                     Torvane::SpriteBatch::JUSTIFY_LEFT);
    return batch.getVertexCount();
}

TEST_F(DamagedContentUpdateGLTest, DamagedFilesOfASilentUpdateAreSetAsideAndTheShippedOnesRead)
{
    const std::string font = shipped("/Fonts/Bleeker-42.fnt");
    const std::string outlined = shipped("/Fonts/Bleeker-42-outline.fnt");
    const std::string picture = shipped("/Fonts/duck-34.png");
    ASSERT_GT(picture.size(), 100u);
    // Every glyph of the normal font on a page it does not name; the
    // outlined font's first page file missing.
    std::string page99 = font;
    for (size_t at = page99.find("page=\"0\""); at != std::string::npos; at = page99.find("page=\"0\"", at + 1))
        page99.replace(at, 8, "page=\"99\"");
    std::string pageMissing = outlined;
    const std::string firstPage = "file=\"Bleeker-42-outline_0.png\"";
    ASSERT_NE(pageMissing.find(firstPage), std::string::npos);
    pageMissing.replace(pageMissing.find(firstPage), firstPage.size(), "file=\"Bleeker-42-outline_9.png\"");
    const Damaged damaged[] = {
        {"/Fonts/Bleeker-42.fnt", page99},
        {"/Fonts/Bleeker-42-outline.fnt", pageMissing},
        {"/Fonts/duck-34.png", picture.substr(0, picture.size() / 2)},
        {"/Data/SN_AgeGate.xml", "<Widgets><Widget"},
    };
    std::vector<XKVAssetsTest::ZipEntry> entries;
    size_t unpacked = 0;
    for (const Damaged& file : damaged) {
        entries.push_back({std::string("Content") + file.name, file.bytes});
        unpacked += file.bytes.size();
    }
    const std::string archive = XKVAssetsTest::makeZip(entries);
    // The catalog gives the archive's unpacked size: an archive without it
    // could unpack to anything and is offered to the player, never fetched
    // silently.
    LocalHttpServer::Reply catalog;
    catalog.contentType = "application/json";
    catalog.body = std::string(R"({"result": {"data": [{"asset": ")") + kAsset +
                   R"(", "assetVersion": "1", "fileName": "damaged.zip", "fileSize": )" +
                   std::to_string(archive.size()) + R"(, "fileSizeUncompressed": )" + std::to_string(unpacked) +
                   R"(, "archive": true, "sha256": ")" + XKVAssetsTest::sha256Of(archive) + R"("}]}})";
    mServer.setReply(kCatalogPath, catalog);
    // Held until the first start has read its own files, so that only the
    // next start can read the damaged ones.
    LocalHttpServer::Reply download;
    download.body = archive;
    download.contentType = "application/octet-stream";
    download.delayMilliseconds = LocalHttpServer::kHeldMilliseconds;
    mServer.setReply(kDownloadPath, download);

    // The first start: the age gate waits for the player while the update
    // arrives without a word and is installed.
    startGame("first.log");
    ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
    ASSERT_TRUE(hasWidget(kAgeDrum));
    ASSERT_TRUE(framesUntilWorkers([&] {
        for (const auto& request : mServer.requests())
            if (request.path == kDownloadPath)
                return true;
        return false;
    })) << "the silent update was never fetched";
    mServer.release(kDownloadPath);
    ASSERT_TRUE(framesUntilWorkers([&] {
        const XKVAsset* asset = mFlow->assetManager() ? mFlow->assetManager()->assetNamed(kAsset) : nullptr;
        return asset && asset->isInstalled;
    })) << "the archive was never installed";
    for (const Damaged& file : damaged)
        EXPECT_TRUE(fs::exists(installed(file.name))) << file.name;
    EXPECT_FALSE(mAlerts.isAlertShowing()) << "a silent update asks nothing";
    const std::string first = stopGame();
    EXPECT_TRUE(TestSupport::badLines(first).empty()) << first;

    // The next start reads each damaged file, sets it aside and goes on with
    // the shipped one in the same run.
    startGame("second.log");
    ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
    frames(120);
    EXPECT_TRUE(hasWidget(kAgeDrum)) << "the shipped layout asks the age in this very run";
    const std::string label = "Rururuvo";
    for (const char* name : {"normal", "outlined"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(verticesOf(label, name), 6u * label.size()) << "the labels draw in the shipped font";
        Torvane::BitmapFont* loaded = Torvane::FontManager::getInstancePtr()->getFont(name);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->getFaceName(), "Bleeker");
        // The font's own pages come first; the game's icon glyphs add theirs.
        const auto& pages = loaded->getPageTextures();
        ASSERT_GE(pages.size(), loaded->getPageFiles().size());
        for (size_t index = 0; index < loaded->getPageFiles().size(); ++index) {
            const auto* picture = dynamic_cast<const Torvane::Texture2D*>(pages[index].get());
            ASSERT_NE(picture, nullptr);
            EXPECT_FALSE(picture->isPlaceholder()) << picture->getFileName();
        }
    }
    const std::string second = stopGame();
    EXPECT_EQ(TestSupport::badLines(second).size(), std::size(damaged)) << "one line a file:\n" << second;
    for (const Damaged& file : damaged) {
        SCOPED_TRACE(file.name);
        const std::string path = installed(file.name).string();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(fs::exists(path + Torvane::FileManager::FH_StandardFileSystem::SET_ASIDE_SUFFIX));
        const std::string error = "ERROR:downloaded file " + path + " is unreadable";
        const size_t at = second.find(error);
        EXPECT_NE(at, std::string::npos) << second;
        EXPECT_EQ(second.find(error, at + 1), std::string::npos) << "set aside once";
    }

    // The start after that reads the shipped files without a word, the age
    // gate's layout included.
    startGame("third.log");
    ASSERT_TRUE(reach(Rururuvo::ST_AgeGate));
    frames(60);
    EXPECT_TRUE(hasWidget(kAgeDrum)) << "the shipped layout of the age gate";
    EXPECT_EQ(verticesOf(label), 6u * label.size());
    const std::string third = stopGame();
    EXPECT_TRUE(TestSupport::badLines(third).empty()) << third;
}

} // namespace
