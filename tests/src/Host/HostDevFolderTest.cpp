/*
 * Tests a developer folder laid over the shipped content, mostly by broadcasting the messages the
 * game would send and reading back the replies. The fixture builds small content, user and
 * developer trees on disk, and its receiver records the messages that reach the game side, so
 * listings, login state and uploads are checked end to end, while file reads go straight to
 * FileManager. FileManager, GameSettings, ValueTweaker and the log threshold are process-wide
 * state, so SetUp and TearDown reset or restore them around each test.
 */
#include "HostTestSupport.h"
#include "support/LogLines.h"
#include "support/MemoryFiles.h"

#include "Editor/DevFolderResources.h"
#include "Editor/DropboxFileHandler.h"
#include "Game/GameSettings.h"
#include "Host/FrameLoop.h"
#include "Host/GameInitialiser.h"
#include "Host/HostLifecycle.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/RururuvoMessageForwarder.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Rururuvo;
using namespace Torvane;
namespace fs = std::filesystem;

namespace {

struct NoServices : HostServices {
    void openAddress(const std::string&) override {}
    void setIdleTimerDisabled(bool) override {}
    void quitMainLoop() override {}
};

// Stands in for the game: it listens on all message classes and keeps a copy of each message, so a
// test can inspect a reply after the broadcast has returned.
struct GameReceiver : MessageReceiver {
    GameReceiver() : MessageReceiver(MC_ALL) {}
    bool messageRx(const Message& message) override
    {
        seen.push_back({message.mID, message.mProperties});
        return false;
    }
    std::vector<std::pair<int, PropertyList>> seen;
};

// Makes missing parent folders first and replaces an existing file. The temporary stream closes at
// the end of the statement, so the bytes can be read back as soon as this returns.
void write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so compare against non-empty text to
// prove that a file exists.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A shipped content tree, a user store and a developer folder in a temporary
// folder, with the host's dispatcher and initialiser over them.
class HostDevFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEVERITY_FATAL;
        // The process id keeps test processes running at the same time apart; a leftover folder
        // from an earlier process with the same id is removed before use.
        mRoot = fs::temp_directory_path() / ("host-dev-folder-" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        content = mRoot / "content";
        user = mRoot / "user";
        dev = mRoot / "dev";
        // b.png exists in both trees, while c.png and e.hs are shipped only and A.png and z.hs are
        // the developer's only. Each file's text names its tree, so a read shows which copy was
        // served.
        for (const char* name : {"b.png", "c.png", "e.hs"})
            write(content / "Levels/Workshop" / name, std::string("shipped ") + name);
        fs::create_directories(user);
        for (const char* name : {"b.png", "A.png", "z.hs"})
            write(dev / "Content/Levels/Workshop" / name, std::string("developer ") + name);
        fs::create_directories(dev / "Content/Levels/Workshop/Sub");
        // Lies beside the developer and user folders, not inside them, as the target that escaping
        // paths try to reach.
        write(mRoot / "secret.png", "secret");

        FileManager::reset();
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(content.string(), 1);
        GameSettings::ContentBasePath = content.string();
        GameSettings::UserStoreBasePath = user.string();
        GameInitialiser::Setup setup;
        setup.contentDir = content.string();
        setup.libraryDir = user.string();
        mInitialiser = std::make_unique<GameInitialiser>(setup, mLoop, mLifecycle);
        mDispatcher.setGameInitialiser(mInitialiser.get());
    }

    void TearDown() override
    {
        // The dispatcher was given a plain pointer to the initialiser, so it is cleared before the
        // initialiser is destroyed.
        mDispatcher.setGameInitialiser(nullptr);
        mInitialiser.reset();
        // The tuning test maps the address of a local variable with the fixture as owner. That
        // variable is gone by now, so the mapping must go too.
        ValueTweaker::removeMappingsForOwner(this);
        ValueTweaker::reset();
        FileManager::reset();
        GameSettings::ContentBasePath.clear();
        GameSettings::UserStoreBasePath.clear();
        fs::remove_all(mRoot);
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Broadcasts a message and returns the properties of the last message the game receiver saw,
    // or null if it saw none. The id of that message is not checked. The pointer refers into
    // mGame.seen, so the next send makes it invalid.
    const PropertyList* send(int id, PropertyList properties = PropertyList())
    {
        mGame.seen.clear();
        Message message(MC_APPLICATION, id);
        message.mProperties = std::move(properties);
        BroadcastManager::getInstancePtr()->messageTx(message);
        return mGame.seen.empty() ? nullptr : &mGame.seen.back().second;
    }

    // The reply carries "count" and the names under the keys "0" to count - 1, so four names sit
    // under "0" to "3". No reply and a count of zero both give an empty list.
    std::vector<std::string> listing(const std::string& extension, const std::string& dir = "/Content/Levels/Workshop")
    {
        PropertyList request;
        request.setValueForKey("dir", Property(dir));
        request.setValueForKey("extension", Property(extension));
        const PropertyList* reply = send(MID_ListDropboxFiles, request);
        std::vector<std::string> names;
        if (!reply)
            return names;
        for (int i = 0; i < (*reply)["count"].asInt(); ++i)
            names.push_back((*reply)[std::to_string(i)].asString());
        return names;
    }

    // Returns -1 when no reply came, which keeps silence apart from a reply of 0 for logged out.
    int loggedIn()
    {
        const PropertyList* reply = send(MID_RequestDropboxLoginState);
        return reply ? (*reply)["loggedIn"].asInt() : -1;
    }

    // Relies on readFile invoking the callback before it returns: the callback writes into a local
    // through a pointer, and that local is returned straight afterwards. "none" means the callback
    // did not run, "NOT_FOUND" that it ran without a buffer.
    std::string readContent(const std::string& name)
    {
        std::string read = "none";
        struct Reader : Callback {
            std::string* out;
            void invoke(void* data) override
            {
                auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
                *out = result->buffer ? std::string(result->buffer, result->length) : "NOT_FOUND";
                // The callback owns the buffer and frees it after the text has been copied out;
                // delete[] on null does nothing.
                delete[] result->buffer;
            }
        };
        auto* reader = new Reader();
        reader->out = &read;
        FileManager::getInstancePtr()->readFile(name, SharedPtr<Callback>(reader), PropertyList(),
                                                FileManager::PP_EXACT_NAME);
        return read;
    }

    fs::path content, user, dev;
    HostTestSupport::CountingSurface mSurface;
    // Declaration order matters from here on: the loop refers to the surface, the lifecycle to the
    // loop and the forwarder to the dispatcher, so each must be constructed before its user.
    FrameLoop mLoop{mSurface, [] { return 0.0; }};
    HostLifecycle mLifecycle{mLoop};
    std::unique_ptr<GameInitialiser> mInitialiser;
    NoServices mServices;
    HostMessageDispatcher mDispatcher{mServices, {"org.rururuvo.desktop", "0.1.0", "abc1234", "2026-12-14", "desktop"}};
    RururuvoMessageForwarder mForwarder{&mDispatcher};
    GameReceiver mGame;
    fs::path mRoot;

private:
    int32_t mSavedSeverity = 0;
};

TEST_F(HostDevFolderTest, ListingsPutTheDevelopersFilesFirstThenTheShippedOnesNotAmongThem)
{
    const std::vector<std::string> shipped{"b.png", "c.png"};
    EXPECT_EQ(listing("png"), shipped) << "without a developer folder";
    EXPECT_EQ(loggedIn(), 0);

    mInitialiser->openDevFolder(dev.string());
    ASSERT_NE(mInitialiser->devFolder(), nullptr);
    EXPECT_EQ(loggedIn(), 1);
    // The developer's entries come first, sorted without regard to case (plain byte order would
    // put Sub before b.png), and the subfolder is listed although it has no extension. Of the
    // shipped files only c.png follows, since b.png is already there.
    EXPECT_EQ(listing("png"), (std::vector<std::string>{"A.png", "b.png", "Sub", "c.png"}));
    // The developer's z.hs is left out, yet the shipped e.hs is still listed.
    EXPECT_EQ(listing("hs"), std::vector<std::string>{"e.hs"}) << "a kind the folder does not serve";
    EXPECT_EQ(readContent("/Levels/Workshop/b.png"), "developer b.png");
    EXPECT_EQ(readContent("/Levels/Workshop/c.png"), "shipped c.png");

    // Null means that no message reached the game receiver. Logging out also closes the folder, so
    // the checks below expect the shipped state again.
    EXPECT_TRUE(send(MID_LogOutDropbox) == nullptr) << "handled";
    EXPECT_EQ(mInitialiser->devFolder(), nullptr);
    EXPECT_EQ(loggedIn(), 0);
    EXPECT_EQ(listing("png"), shipped);
    EXPECT_EQ(readContent("/Levels/Workshop/b.png"), "shipped b.png");
}

TEST_F(HostDevFolderTest, AFolderOnlyTheDeveloperHasListsWithoutAFault)
{
    write(dev / "Content/Levels/Mine/own.png", "developer own.png");
    mInitialiser->openDevFolder(dev.string());
    // The fixture silences everything below fatal, so the threshold is lowered while stderr is
    // captured; otherwise a logged fault would go unnoticed.
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_DEBUG;
    TestSupport::StderrCapture capture(mRoot / "log.txt");
    const std::vector<std::string> names = listing("png", "/Content/Levels/Mine");
    const std::vector<std::string> faults = TestSupport::badLines(capture.release());
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_FATAL;
    EXPECT_EQ(names, std::vector<std::string>{"own.png"});
    EXPECT_EQ(faults, std::vector<std::string>{}) << "the shipped content has no such folder, and needs none";
}

TEST_F(HostDevFolderTest, AFolderThatCannotBeUsedIsLeftOut)
{
    mInitialiser->openDevFolder((dev / "missing").string());
    EXPECT_EQ(mInitialiser->devFolder(), nullptr);
    EXPECT_EQ(loggedIn(), 0);
    EXPECT_EQ(readContent("/Levels/Workshop/b.png"), "shipped b.png");
}

TEST_F(HostDevFolderTest, PathsStayInsideTheDeveloperFolder)
{
    mInitialiser->openDevFolder(dev.string());
    DevFolderResources* folder = mInitialiser->devFolder();
    ASSERT_NE(folder, nullptr);
    // The link points from inside the developer folder to the test root, so Content/out/secret.png
    // has no ".." in it and still leads outside. Checking the text of a path is not enough to
    // refuse it.
    fs::create_directory_symlink(mRoot, dev / "Content/out");
    std::string resolved;
    // Content/../../secret.png climbs from Content to dev and then to the root, where the file
    // does exist, so a refusal cannot come from a missing file.
    for (const char* path : {"../secret.png", "/secret.png", "Content/../../secret.png", "Content/out/secret.png",
                             "Content\\..\\..\\secret.png", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(folder->_resolve(path, true, resolved));
    }
    EXPECT_TRUE(folder->_resolve("Content/Levels/Workshop/A.png", false, resolved));
    // Neither the folder New nor the file exists; with true as the second argument the path
    // resolves all the same.
    EXPECT_TRUE(folder->_resolve("Content/New/x.hs", true, resolved));

    std::vector<std::string> names;
    // The first two lead back to the developer folder itself and are refused even so; the third
    // leaves through the link.
    for (const char* dir : {"/Content/..", "/../dev", "/Content/out"})
        EXPECT_FALSE(folder->getFilesInDirectory(dir, "png", names)) << dir;
}

TEST_F(HostDevFolderTest, UploadsComeFromTheUserStoreAndLandInsideTheFolder)
{
    write(user / "Objects/x.hs", "object v2");
    write(dev / "Content/Objects/x.hs", "object v1");
    // True when nothing reached the game receiver, which says that the message was absorbed and
    // not that a file was copied. The callers check the disk for that.
    const auto upload = [this](const std::string& src, const std::string& dest) {
        PropertyList request;
        request.setValueForKey("src", Property(src));
        request.setValueForKey("dest", Property(dest));
        return send(MID_UploadDropboxFile, request) == nullptr;
    };
    EXPECT_TRUE(upload((user / "Objects/x.hs").string(), "Content/Objects/x.hs")) << "absorbed without a folder";
    EXPECT_EQ(contents(dev / "Content/Objects/x.hs"), "object v1");

    mInitialiser->openDevFolder(dev.string());
    EXPECT_TRUE(upload((user / "Objects/x.hs").string(), "Content/Objects/x.hs"));
    EXPECT_EQ(contents(dev / "Content/Objects/x.hs"), "object v2");
    EXPECT_TRUE(upload((user / "Objects/x.hs").string(), "Content/Levels/Workshop/New/x.hs"));
    EXPECT_EQ(contents(dev / "Content/Levels/Workshop/New/x.hs"), "object v2") << "missing folders are made";

    // Refused: nothing written anywhere.
    const struct {
        // The first three rows have a destination outside the developer folder, the last two a
        // source outside the user store. The path user/../secret.png begins with the user store's
        // own path, so comparing prefixes alone would accept it.
        fs::path src;
        const char* dest;
    } refused[] = {
        {user / "Objects/x.hs", "../stolen.hs"},
        {user / "Objects/x.hs", "/stolen.hs"},
        {user / "Objects/x.hs", "Content/../../stolen.hs"},
        {user.parent_path() / "secret.png", "Content/stolen.png"},
        {user / "../secret.png", "Content/stolen.png"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.dest);
        upload(r.src.string(), r.dest);
    }
    EXPECT_FALSE(fs::exists(dev / "Content/stolen.png"));
    EXPECT_FALSE(fs::exists(dev / "stolen.hs"));
    EXPECT_FALSE(fs::exists(dev.parent_path() / "stolen.hs"));
    // A refused or finished upload must not leave a temporary file anywhere in the tree.
    for (const auto& entry : fs::recursive_directory_iterator(dev))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(HostDevFolderTest, AChangedTuningFileIsReloadedWithinFiveSeconds)
{
    const fs::path tuning = dev / "Content/Data/tweakables.csv";
    write(tuning, "name;type;value\nDEV_VALUE;int;1\n");
    mInitialiser->openDevFolder(dev.string());
    DevFolderResources* folder = mInitialiser->devFolder();
    ASSERT_NE(folder, nullptr);
    // The first poll loads the file and returns true; a poll that finds it unchanged returns
    // false.
    EXPECT_TRUE(folder->pollTweakerFile());
    int value = 0;
    ValueTweaker::mapTweakableValue("DEV_VALUE", &value, this);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(folder->pollTweakerFile()) << "unchanged";

    write(tuning, "name;type;value\nDEV_VALUE;int;2\n");
    // Both versions have the same length and may be written within one tick of the file clock, so
    // the time is moved on by two seconds to make the change visible.
    fs::last_write_time(tuning, fs::last_write_time(tuning) + std::chrono::seconds(2));
    float elapsed = 0.0f;
    // Time is simulated in steps of 0.1, so nothing waits. The bound of 6 ends the loop if no
    // reload happens. Fifty steps add up to about 5.0, and the limit of 5.05 below allows for
    // float rounding but not for a fifty-first step.
    while (value != 2 && elapsed < 6.0f) {
        folder->update(0.1f);
        elapsed += 0.1f;
    }
    EXPECT_EQ(value, 2);
    EXPECT_LE(elapsed, 5.05f);
}

} // namespace
