/*
 * Saves pictures from a local HTTP server into a temporary Pictures folder and checks the files
 * and the alerts that result. SetUp points XDG_PICTURES_DIR at that folder, serves a small PNG and
 * lists the hosts pictures may come from. The save runs on after the call that starts it, so
 * save() pumps the main thread until nothing is running, and only then do the tests look at the
 * folder and the presenter. The last test starts the same save from an opened address.
 */
#include "src/Host/HostTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"
#include "support/RecordingAlertPresenter.h"

#include "Graphics/ScreenCapture.h"
#include "Graphics/Textures/ImageDecoder.h"
#include "Host/FrameLoop.h"
#include "Host/HostLifecycle.h"
#include "Host/PhotoLibrarySave.h"
#include "Network/ServiceSettings.h"
#include "Text/TextManager.h"
#include "Utilities/Clock.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Rururuvo::PhotoLibrarySave;
using TestSupport::pumpMainThreadUntil;

namespace {

// Read as binary so that PNG bytes compare exactly; a file that cannot be opened gives an empty
// string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class PhotoLibrarySaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::MainThreadQueue::reset();
        // The clock stands still during a test, so two saves fall in the same second and cannot be
        // told apart by their time.
        Torvane::Clock::set(1800000000);
        char pattern[] = "/tmp/photo-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mPictures = mFolder + "/Pictures";
        // The value is copied before setenv, which may invalidate the pointer from getenv. The
        // optional keeps an unset variable apart from one set to nothing, so TearDown can restore
        // either.
        const char* old = std::getenv("XDG_PICTURES_DIR");
        mOldPictures = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_PICTURES_DIR", mPictures.c_str(), 1);

        // A 3 x 2 picture with a see-through corner.
        std::vector<uint8_t> rgba(3 * 2 * 4, 200);
        // The array holds 3 * 2 * 4 = 24 bytes of 200. Byte 3 is the alpha of the first pixel and
        // byte 4 the red of the second; both are looked at again in the saved file.
        rgba[3] = 0;
        ASSERT_TRUE(Torvane::ScreenCapture::writePNG(mFolder + "/source.png", 3, 2, rgba));
        mPng = readFile(mFolder + "/source.png");
        picture("/pic.png", mPng);
        // cdn.example is listed so that its plain http address below is refused for the scheme and
        // not for the host.
        Torvane::ServiceSettings::set("photo_hosts", "cdn.example, 127.0.0.1");
    }

    void TearDown() override
    {
        mServer.stop();
        if (mOldPictures)
            setenv("XDG_PICTURES_DIR", mOldPictures->c_str(), 1);
        else
            unsetenv("XDG_PICTURES_DIR");
        Torvane::ServiceSettings::reset();
        Torvane::MainThreadQueue::reset();
        Torvane::Clock::reset();
        std::filesystem::remove_all(mFolder);
    }

    void picture(const std::string& path, const std::string& body, int status = 200,
                 size_t cutAfter = std::string::npos)
    {
        LocalHttpServer::Reply reply;
        reply.body = body;
        reply.status = status;
        reply.contentType = "image/png";
        reply.cutAfter = cutAfter;
        mServer.setReply(path, reply);
    }

    std::vector<std::string> saved() const
    {
        std::vector<std::string> names;
        // With an error code the iterator does not throw while the Pictures folder does not exist;
        // the loop is then empty and so is the list.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(mPictures, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Asks for the address and plays frames until the save has ended.
    bool save(const std::string& address)
    {
        // The result tells only that a download began. A server error still gives true, so the
        // tests look at the files and alerts for the outcome.
        const bool started = mSave.downloadImageToPhotoRoll(address);
        EXPECT_TRUE(pumpMainThreadUntil([this] { return mSave.running() == 0; }));
        return started;
    }

    std::string mFolder;
    std::string mPictures;
    std::optional<std::string> mOldPictures;
    std::string mPng;
    LocalHttpServer mServer;
    HostTest::RecordingAlertPresenter mAlerts;
    // Declared last because it holds the address of mAlerts: members are destroyed in reverse
    // order, so the save goes before its presenter and the server.
    PhotoLibrarySave mSave{&mAlerts};
};

TEST_F(PhotoLibrarySaveTest, ASavedPictureIsANewFileAndOnlyThenIsThePlayerTold)
{
    ASSERT_TRUE(save(mServer.url("/pic.png")));
    ASSERT_EQ(saved().size(), 1u);
    const std::string first = saved()[0];
    // rfind with position 0 looks only at the start, so this asks whether the name begins with the
    // prefix.
    EXPECT_EQ(first.rfind("Rururuvo-", 0), 0u);
    EXPECT_EQ(first.substr(first.size() - 4), ".png");

    ASSERT_EQ(mAlerts.shown.size(), 1u);
    EXPECT_EQ(mAlerts.shown[0].title, Torvane::TextManager::getString("DOWNLOAD_SUCCESS"));
    EXPECT_EQ(mAlerts.shown[0].message, Torvane::TextManager::getString("IMAGE_SAVED"));
    EXPECT_EQ(mAlerts.shown[0].buttons, std::vector<std::string>{Torvane::TextManager::getString("OK")});
    EXPECT_FALSE(mAlerts.shown[0].digitField);

    // The same second again: a second file, the first untouched.
    const std::string before = readFile(mPictures + "/" + first);
    ASSERT_TRUE(save(mServer.url("/pic.png")));
    EXPECT_EQ(saved().size(), 2u);
    EXPECT_EQ(readFile(mPictures + "/" + first), before);
    EXPECT_EQ(mAlerts.shown.size(), 2u);

    // The bytes read from disk are decoded to show that transparency survives: alpha 0 in the
    // first pixel, 200 in the next. The decoder hands out a raw buffer, which must go back through
    // freeImageData.
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = Torvane::ImageDecoder::loadImageFromMemory(
        reinterpret_cast<const unsigned char*>(before.data()), before.size(), width, height, channels);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(pixels[3], 0);
    EXPECT_EQ(pixels[4], 200);
    Torvane::ImageDecoder::freeImageData(pixels);
}

TEST_F(PhotoLibrarySaveTest, NothingIsSavedOrAnnouncedForAnythingButAWholePicture)
{
    // picture() labels this page image/png too, so the body and not the declared type has to give
    // it away.
    picture("/page.html", "<html><body>not a picture</body></html>");
    picture("/error.png", mPng, 500);
    picture("/cut.png", mPng, 200, mPng.size() / 2);
    struct Case {
        const char* what;
        std::string address;
        // Whether a download starts at all. The first four cases are fetched and then fail; the
        // last three are turned down before any request.
        bool fetched;
    };
    const Case cases[] = {
        {"a web page", mServer.url("/page.html"), true},
        {"a server error", mServer.url("/error.png"), true},
        {"a cut answer", mServer.url("/cut.png"), true},
        {"a missing picture", mServer.url("/none.png"), true},
        {"a host not listed", "https://other.example/pic.png", false},
        {"a listed host over plain http", "http://cdn.example/pic.png", false},
        {"no address", "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(save(c.address), c.fetched);
    }
    EXPECT_TRUE(saved().empty());
    EXPECT_TRUE(mAlerts.shown.empty());

    Torvane::ServiceSettings::set("photo_hosts", "");
    EXPECT_FALSE(save(mServer.url("/pic.png"))) << "none listed: nothing is fetched";
    EXPECT_TRUE(saved().empty());
}

TEST_F(PhotoLibrarySaveTest, AnOpenedSaveImageAddressSavesItsPicture)
{
    HostTestSupport::CountingSurface surface;
    Rururuvo::FrameLoop loop(surface, [] { return 0.0; });
    Rururuvo::HostLifecycle lifecycle(loop);
    lifecycle.setPhotoLibrarySave(&mSave);
    // handleURL returns while the download may still be running, so frames are pumped before the
    // folder is read.
    EXPECT_TRUE(lifecycle.handleURL("rururuvo://saveimage?url=" + mServer.url("/pic.png")));
    ASSERT_TRUE(pumpMainThreadUntil([this] { return mSave.running() == 0; }));
    EXPECT_EQ(saved().size(), 1u);
    EXPECT_EQ(mAlerts.shown.size(), 1u);
}

} // namespace
