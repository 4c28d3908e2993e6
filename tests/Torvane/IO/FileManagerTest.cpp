/*
 * Sends read and exists requests through FileManager and checks who is asked, under which names,
 * and what the requester hears back. Stub handlers either decline at once or hold a read open,
 * reporting to the manager with the request id they were given; the standard handler works on real
 * folders. readOne() and existsOne() wrap a request in a Recorder and return its single answer.
 * The second fixture adds a temporary tree with links, a FIFO and damaged downloads. Loops that
 * call FileManager::reset() do so before setting the device, handlers or base folders, as these
 * belong to the state being tested.
 */
#include "FileTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>
#include <memory>

using namespace FileTestSupport;
using Torvane::PlatformManager;
using Torvane::PropertyList;
using Torvane::SharedPtr;

namespace {

constexpr uint32_t kStandard = PlatformManager::DISPLAY_STANDARD;
constexpr uint32_t kHD = PlatformManager::DISPLAY_HIGH_DENSITY;
constexpr uint32_t kPhone = PlatformManager::FAMILY_PHONE;
constexpr uint32_t kTablet = PlatformManager::FAMILY_TABLET;

// Finds nothing and remembers every name it was asked for.
class FailingHandler : public FileManager::FileHandler {
public:
    explicit FailingHandler(std::string label) : mLabel(std::move(label)) {}

    // Declining passes the same request id, callback and user data back to the manager, which then
    // tries the next variant or handler. This happens inside the call, so the chain runs on before
    // fileExists returns.
    void fileExists(const std::string& name, SharedPtr<Torvane::Callback> callback, const PropertyList& userData,
                    FileManager::RequestId request, FileManager::PlatformPolicy) override
    {
        asked.push_back(mLabel + ":" + name);
        FileManager::getInstancePtr()->_existFail(request, this, callback, userData);
    }
    void readFile(const std::string& name, SharedPtr<Torvane::Callback> callback, const PropertyList& userData,
                  FileManager::RequestId request, FileManager::PlatformPolicy) override
    {
        asked.push_back(mLabel + ":" + name);
        FileManager::getInstancePtr()->_readFail(request, this, callback, userData);
    }
    std::string getName() const override { return mLabel; }

    // Grows with each ask and is never cleared, so tests that compare the whole list create new
    // handlers for each row.
    std::vector<std::string> asked;

private:
    std::string mLabel;
};

// Answers reads later, the way a handler fed by another source does.
class DeferredHandler : public FileManager::FileHandler {
public:
    // Everything is held by value, because the name and user data arrive as references that may
    // end with the call, as a temporary PropertyList does.
    struct Open {
        std::string name;
        SharedPtr<Torvane::Callback> callback;
        PropertyList userData;
        FileManager::RequestId request;
    };

    void fileExists(const std::string&, SharedPtr<Torvane::Callback>, const PropertyList&, FileManager::RequestId,
                    FileManager::PlatformPolicy) override
    {
        ADD_FAILURE() << "not used";
    }
    void readFile(const std::string& name, SharedPtr<Torvane::Callback> callback, const PropertyList& userData,
                  FileManager::RequestId request, FileManager::PlatformPolicy) override
    {
        // Returns without reporting anything, which leaves the request open until answer() or
        // fail() is called for it.
        open.push_back(Open{name, callback, userData, request});
    }
    std::string getName() const override { return "DEFERRED"; }

    // The index counts reads in the order they arrived. The manager is told of the success first;
    // the handler then invokes the callback itself.
    void answer(size_t index, const std::string& contents)
    {
        Open& request = open.at(index);
        FileManager::getInstancePtr()->_readSuccess(request.request, this);
        // The buffer holds exactly the contents with no closing zero, so a receiver has to go by
        // the size passed along.
        char* buffer = new char[contents.size()];
        std::memcpy(buffer, contents.data(), contents.size());
        // The user data pointer leads into the stored request. It stays valid only while this
        // handler lives and no further read makes the vector grow.
        FileManager::ReadFileCallbackParameters result{request.name, buffer, contents.size(), "deferred:" + request.name,
                                                       getName(), &request.userData};
        request.callback->invoke(&result);
    }
    // Hands the stored callback and user data back, so the manager can go on to the next handler
    // long after the original call returned.
    void fail(size_t index)
    {
        Open& request = open.at(index);
        FileManager::getInstancePtr()->_readFail(request.request, this, request.callback, request.userData);
    }

    std::vector<Open> open;
};

class FileManagerTest : public FileManagerFixture {
protected:
    // Folders with a lower key are searched first.
    void addBase(const std::string& sub, unsigned int key)
    {
        files()->getDefaultHandler()->addBasePath(contentDir(sub), key);
    }

    Answer readOne(const std::string& name, FileManager::PlatformPolicy policy = FileManager::PP_PLATFORM_TAGS_FIRST)
    {
        Recorder recorder;
        // The recorder is a local, so this helper suits only handlers that answer before readFile
        // returns. A DeferredHandler has to be tested with recorders that outlive the request.
        files()->readFile(name, recorder.readCallback(), mUserData, policy);
        // The standard handler answers before readFile returns, exactly once.
        EXPECT_EQ(recorder.answers.size(), 1u) << name;
        // With no answer, a default Answer is returned, so the caller's own checks can still run
        // instead of reading from an empty vector.
        return recorder.answers.empty() ? Answer() : recorder.answers.front();
    }

    Answer existsOne(const std::string& name, FileManager::PlatformPolicy policy = FileManager::PP_PLATFORM_TAGS_FIRST)
    {
        Recorder recorder;
        files()->fileExists(name, recorder.existsCallback(), mUserData, policy);
        EXPECT_EQ(recorder.answers.size(), 1u) << name;
        return recorder.answers.empty() ? Answer() : recorder.answers.front();
    }

    // Passed by reference with each helper request. Tests compare its address with the one in the
    // answer, and the size test stores its cap here.
    PropertyList mUserData;
};

TEST_F(FileManagerTest, EveryVariantAtOneHandlerBeforeTheNext)
{
    struct Case {
        uint32_t display;
        uint32_t family;
        const char* name;
        FileManager::PlatformPolicy policy;
        std::vector<std::string> perHandler;
    };
    // A high-density tablet tries TabHD, Tab, HD and then the plain name. A standard tablet still
    // tries HD, while a phone never tries Tab. Lower-case ".wav" is looked up untagged, but ".WAV"
    // is treated like other endings. With no extension, the tag goes at the end of the name.
    const Case cases[] = {
        {kHD, kTablet, "/a.png", FileManager::PP_PLATFORM_TAGS_FIRST, {"/a-TabHD.png", "/a-Tab.png", "/a-HD.png", "/a.png"}},
        {kStandard, kTablet, "/a.png", FileManager::PP_PLATFORM_TAGS_FIRST, {"/a-Tab.png", "/a-HD.png", "/a.png"}},
        {kHD, kPhone, "/a.png", FileManager::PP_PLATFORM_TAGS_FIRST, {"/a-HD.png", "/a.png"}},
        {kStandard, kPhone, "/a.png", FileManager::PP_PLATFORM_TAGS_FIRST, {"/a.png"}},
        {kHD, kTablet, "/a.png", FileManager::PP_EXACT_NAME, {"/a.png"}},
        {kHD, kTablet, "/s.wav", FileManager::PP_PLATFORM_TAGS_FIRST, {"/s.wav"}},
        {kHD, kTablet, "/s.WAV", FileManager::PP_PLATFORM_TAGS_FIRST, {"/s-TabHD.WAV", "/s-Tab.WAV", "/s-HD.WAV", "/s.WAV"}},
        {kHD, kPhone, "/Data/file", FileManager::PP_PLATFORM_TAGS_FIRST, {"/Data/file-HD", "/Data/file"}},
    };
    for (const Case& c : cases) {
        for (bool read : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (read ? " read" : " exists"));
            // The previous row's handlers were locals and are gone by now, so the manager that
            // still listed them must be replaced before any request is sent.
            FileManager::reset();
            setDevice(c.display, c.family);
            FailingHandler first("first");
            FailingHandler last("last");
            // Priority 25 comes before the standard handler and 75 after it. No base folder is
            // added in this test, so the request is expected to pass all the way through.
            files()->addFileHandler(25, &first);
            files()->addFileHandler(75, &last);

            const Answer answer = read ? readOne(c.name, c.policy) : existsOne(c.name, c.policy);

            // Both handlers must see the same variants in the same order, each entry marked with
            // the handler's own label.
            std::vector<std::string> expected;
            for (const std::string& variant : c.perHandler)
                expected.push_back("first:" + variant);
            EXPECT_EQ(first.asked, expected);
            expected.clear();
            for (const std::string& variant : c.perHandler)
                expected.push_back("last:" + variant);
            EXPECT_EQ(last.asked, expected);
            EXPECT_FALSE(answer.found);
            EXPECT_EQ(answer.handlerName, "NOT_FOUND");
            // The final answer carries the name as requested, not the last variant tried.
            EXPECT_EQ(answer.path, c.name);
            EXPECT_EQ(answer.fullPath, c.name);
            // The address is compared, so the requester gets back its own object and not a copy.
            EXPECT_EQ(answer.userData, &mUserData);
        }
    }
}

TEST_F(FileManagerTest, StandardHandlerPicksTheMostSpecificVariant)
{
    struct Case {
        uint32_t display;
        uint32_t family;
        const char* name;
        const char* foundAs;
        const char* contents;
    };
    // plain.png exists without tagged versions and so shows the fallback for a high-density
    // tablet. The empty file must count as found, with contents of length zero.
    const Case cases[] = {
        {kStandard, kPhone, "/Textures/button.png", "/Textures/button.png", "plain"},
        {kHD, kPhone, "/Textures/button.png", "/Textures/button-HD.png", "HD"},
        {kStandard, kTablet, "/Textures/button.png", "/Textures/button-Tab.png", "Tab"},
        {kHD, kTablet, "/Textures/button.png", "/Textures/button-TabHD.png", "TabHD"},
        {kHD, kTablet, "/Textures/plain.png", "/Textures/plain.png", "plain"},
        {kHD, kTablet, "/Audio/click.wav", "/Audio/click.wav", "plain"},
        {kHD, kPhone, "/Data/readme", "/Data/readme-HD", "HD"},
        {kHD, kPhone, "/Data/empty.txt", "/Data/empty.txt", ""},
        // Content names may leave out the leading separator.
        {kStandard, kPhone, "Data/shared.txt", "Data/shared.txt", "base"},
        // Two dots inside a name are no parent reference.
        {kStandard, kPhone, "/Data/v1..2.txt", "/Data/v1..2.txt", "base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileManager::reset();
        setDevice(c.display, c.family);
        addBase("base", 1);

        const Answer read = readOne(c.name);
        // Whether a buffer was set is what marks success; empty contents alone would not tell an
        // empty file from a missing one.
        EXPECT_TRUE(read.bufferSet);
        EXPECT_EQ(read.path, c.foundAs);
        EXPECT_EQ(read.contents, c.contents);
        EXPECT_EQ(read.handlerName, "FILE_SYSTEM");
        // A separator is put in only where the name lacks one: "Data/shared.txt" and
        // "/Data/shared.txt" give the same full path.
        EXPECT_EQ(read.fullPath, contentDir("base") + (c.foundAs[0] == '/' ? "" : "/") + c.foundAs);
        EXPECT_EQ(read.userData, &mUserData);

        const Answer exists = existsOne(c.name);
        EXPECT_TRUE(exists.found);
        EXPECT_EQ(exists.path, c.foundAs);
        EXPECT_EQ(exists.fullPath, read.fullPath);
        EXPECT_EQ(exists.handlerName, "FILE_SYSTEM");
    }
}

TEST_F(FileManagerTest, MissingFileGivesOneNotFoundAnswer)
{
    // This device tries the most variants, so several misses have to end in just one answer, under
    // the name that was asked for.
    setDevice(kHD, kTablet);
    addBase("base", 1);

    const Answer read = readOne("/Textures/missing.png");
    EXPECT_FALSE(read.bufferSet);
    EXPECT_EQ(read.path, "/Textures/missing.png");
    EXPECT_EQ(read.handlerName, "NOT_FOUND");

    const Answer exists = existsOne("/Textures/missing.png");
    EXPECT_FALSE(exists.found);
    EXPECT_EQ(exists.path, "/Textures/missing.png");
    EXPECT_EQ(exists.handlerName, "NOT_FOUND");

    // A folder exists but is no file to read.
    EXPECT_TRUE(existsOne("/Data").found);
    EXPECT_FALSE(readOne("/Data").bufferSet);
}

TEST_F(FileManagerTest, BaseFoldersByKeyThenByOrderAdded)
{
    struct Case {
        std::vector<std::pair<const char*, unsigned int>> bases;
        const char* contents;
    };
    // Key 0 wins over key 1 although it was added later. With equal keys the first one added wins,
    // so extra, base, download at key 3 gives "extra".
    const Case cases[] = {
        {{{"base", 1}, {"download", 0}}, "download"},
        {{{"download", 1}, {"base", 0}}, "base"},
        {{{"extra", 3}, {"base", 3}, {"download", 3}}, "extra"},
        {{{"base", 3}, {"extra", 3}}, "base"},
        // A trailing separator on a folder changes nothing.
        {{{"download/", 0}}, "download"},
    };
    for (const Case& c : cases) {
        // Drops the base folders of the row before, which would otherwise still be searched.
        FileManager::reset();
        for (const auto& base : c.bases)
            addBase(base.first, base.second);
        EXPECT_EQ(readOne("/Data/shared.txt").contents, c.contents);
    }
}

TEST_F(FileManagerTest, NamesThatLeaveTheBaseFoldersAreRefused)
{
    addBase("base", 1);
    // This file really exists beside the base folder, so a refusal cannot be mistaken for a file
    // that is simply missing.
    const std::string secret = contentDir("secret.txt");
    // "/Data/../Data/shared.txt" would end up inside the base folder, yet it is refused: a parent
    // step is not allowed wherever it leads, and neither is a backslash. Two names hold a zero
    // byte, so their length is given explicitly: 16 characters, the zero and 17 more make 34, and
    // 14 plus the zero make 15. Without the length the string would stop at the zero.
    const std::string hostile[] = {
        "/../secret.txt",
        "../secret.txt",
        "/Data/../../secret.txt",
        "/Data/../Data/shared.txt",
        "..",
        "/..",
        "/Data/..",
        "/Data\\..\\..\\secret.txt",
        "\\Data\\shared.txt",
        std::string("/Data/shared.txt\0/../../secret.txt", 34),
        std::string("/../secret.txt\0", 15),
        // An absolute path is a content name like any other: never looked up
        // at the file-system root.
        secret,
        "/etc/passwd",
    };
    // Serves as a witness at the front of the chain: whatever the manager lets through shows up in
    // its list.
    FailingHandler other("other");
    files()->addFileHandler(10, &other);
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name);
        for (auto policy : {FileManager::PP_PLATFORM_TAGS_FIRST, FileManager::PP_EXACT_NAME}) {
            const Answer read = readOne(name, policy);
            EXPECT_FALSE(read.bufferSet);
            EXPECT_EQ(read.handlerName, "NOT_FOUND");
            const Answer exists = existsOne(name, policy);
            EXPECT_FALSE(exists.found);
            EXPECT_EQ(exists.handlerName, "NOT_FOUND");
        }
    }
    // Only the two plain absolute names reach a handler; the rest are refused
    // before any handler sees them.
    EXPECT_EQ(other.asked.size(), 2u * 4u);
}

TEST_F(FileManagerTest, TrustedAbsolutePathIsReadAsItStands)
{
    addBase("base", 1);
    // The file lies outside the base folder just added, so only the policy can make it readable.
    const Answer read = readOne(contentDir("secret.txt"), FileManager::PP_TRUSTED_ABSOLUTE_PATH);
    EXPECT_EQ(read.contents, "secret");
    EXPECT_EQ(read.fullPath, contentDir("secret.txt"));
    EXPECT_TRUE(existsOne(contentDir("secret.txt"), FileManager::PP_TRUSTED_ABSOLUTE_PATH).found);

    // Neither relative nor a content name under the base folders.
    EXPECT_FALSE(readOne("Data/shared.txt", FileManager::PP_TRUSTED_ABSOLUTE_PATH).bufferSet);
    // Under this policy the leading separator means the root of the file system, so a name that
    // works as content is not found.
    EXPECT_FALSE(readOne("/Data/shared.txt", FileManager::PP_TRUSTED_ABSOLUTE_PATH).bufferSet);
}

TEST_F(FileManagerTest, LaterAnswersReachTheirOwnRequester)
{
    addBase("base", 1);
    DeferredHandler deferred;
    // Placed ahead of the standard handler, so it receives the reads first.
    files()->addFileHandler(25, &deferred);

    Recorder first;
    Recorder second;
    Recorder third;
    // All three requests use the same file name, so an answer can be matched to its requester only
    // through the request itself, not through the name.
    PropertyList firstData;
    firstData.setValueForKey("who", Torvane::Property("first"));
    PropertyList secondData;
    secondData.setValueForKey("who", Torvane::Property("second"));
    files()->readFile("/Data/shared.txt", first.readCallback(), firstData, FileManager::PP_EXACT_NAME);
    files()->readFile("/Data/shared.txt", second.readCallback(), secondData, FileManager::PP_EXACT_NAME);
    // This PropertyList is a temporary that is gone after the statement, long before the request
    // is declined below.
    files()->readFile("/Data/shared.txt", third.readCallback(), PropertyList(), FileManager::PP_EXACT_NAME);
    // The exact-name policy gives one ask per request. The count must hold before requests are
    // picked by index.
    ASSERT_EQ(deferred.open.size(), 3u);
    EXPECT_TRUE(first.answers.empty());

    // The second is answered first; the third is declined and falls through
    // to the standard handler; the first is answered last.
    deferred.answer(1, "two");
    deferred.fail(2);
    deferred.answer(0, "one");

    ASSERT_EQ(first.answers.size(), 1u);
    EXPECT_EQ(first.answers[0].contents, "one");
    // The pointer still leads into the request stored in the deferred handler, which is alive
    // until the test ends.
    EXPECT_EQ(first.answers[0].userData->getValueForKey("who")->asString(), "first");
    ASSERT_EQ(second.answers.size(), 1u);
    EXPECT_EQ(second.answers[0].contents, "two");
    EXPECT_EQ(second.answers[0].userData->getValueForKey("who")->asString(), "second");
    ASSERT_EQ(third.answers.size(), 1u);
    EXPECT_EQ(third.answers[0].contents, "base");
    EXPECT_EQ(third.answers[0].handlerName, "FILE_SYSTEM");
}

TEST_F(FileManagerTest, HandlerChainChanges)
{
    addBase("base", 1);
    FailingHandler stranger("stranger");
    // Removing a handler that was never added must change nothing, so the standard one still
    // answers.
    files()->removeFileHandler(&stranger);
    EXPECT_EQ(readOne("/Data/shared.txt").contents, "base");

    // Equal priorities keep the order in which they were added.
    FailingHandler a("a");
    FailingHandler b("b");
    files()->addFileHandler(30, &a);
    files()->addFileHandler(30, &b);
    // The answer is ignored; what counts is that both are asked once, so the second handler did
    // not replace the first at the same priority.
    readOne("/x.txt", FileManager::PP_EXACT_NAME);
    EXPECT_EQ(a.asked, std::vector<std::string>{"a:/x.txt"});
    EXPECT_EQ(b.asked, std::vector<std::string>{"b:/x.txt"});
    files()->removeFileHandler(&a);
    files()->removeFileHandler(&b);

    // With no handler at all a requester still hears back.
    files()->removeFileHandler(files()->getDefaultHandler());
    // With the chain empty, the manager itself must give the answer.
    EXPECT_EQ(readOne("/Data/shared.txt").handlerName, "NOT_FOUND");
    EXPECT_EQ(existsOne("/Data/shared.txt").handlerName, "NOT_FOUND");
}

TEST_F(FileManagerTest, RequestWithoutCallbackIsCarriedOut)
{
    addBase("base", 1);
    // With no callback there is no answer to look at, so a handler behind the standard one shows
    // what happened. The shared file is found before it is reached; the missing one reaches it
    // twice, once for the read and once for the exists request.
    FailingHandler last("last");
    files()->addFileHandler(75, &last);
    files()->readFile("/Data/shared.txt", SharedPtr<Torvane::Callback>(), mUserData, FileManager::PP_EXACT_NAME);
    files()->readFile("/Data/none.txt", SharedPtr<Torvane::Callback>(), mUserData, FileManager::PP_EXACT_NAME);
    files()->fileExists("/Data/none.txt", SharedPtr<Torvane::Callback>(), mUserData, FileManager::PP_EXACT_NAME);
    EXPECT_EQ(last.asked, (std::vector<std::string>{"last:/Data/none.txt", "last:/Data/none.txt"}));
}

// A base folder of its own beside a folder outside it, for links and special
// files that content written by others may hold.
class FileManagerHazardTest : public FileManagerTest {
protected:
    // The base fixture goes first, and its tear-down last, so the manager is in place for as long
    // as the temporary tree exists.
    void SetUp() override
    {
        FileManagerTest::SetUp();
        char pattern[] = "/tmp/torvane-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        std::filesystem::create_directories(mRoot + "/base/sub");
        std::filesystem::create_directories(mRoot + "/outside");
        write("/outside/secret.txt", "secret");
        write("/base/inner.txt", "inner");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(mRoot);
        FileManagerTest::TearDown();
    }

    // Replaces the contents of an existing file but creates no folders, so the parent has to be
    // there already. The name starts with a slash, since mRoot ends without one.
    void write(const std::string& name, const std::string& contents)
    {
        std::ofstream(mRoot + name, std::ios::binary) << contents;
    }
    // The target is stored as given. A relative one is resolved from the folder that holds the
    // link and not from mRoot, while the link's own name is placed below mRoot.
    void link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(symlink(target.c_str(), (mRoot + name).c_str()), 0) << name;
    }

    std::string mRoot;
};

TEST_F(FileManagerHazardTest, OnlyRegularFilesWhoseRealPathStaysInsideABaseFolder)
{
    ASSERT_EQ(mkfifo((mRoot + "/base/pipe.xml").c_str(), 0600), 0);
    link("../outside/secret.txt", "/base/out.txt");
    link(mRoot + "/outside/secret.txt", "/base/absolute-out.txt");
    link("../outside", "/base/outdir");
    // A device that never runs out of bytes, so reading it to its end would not finish.
    link("/dev/zero", "/base/zero.bin");
    link("inner.txt", "/base/in.txt");
    // From base/sub, "../inner.txt" is base/inner.txt. The parent step in a link target is
    // accepted, unlike one in a requested name, because the resolved path stays inside.
    link("../inner.txt", "/base/sub/up.txt");
    link("sub", "/base/subdir");
    link("missing.txt", "/base/dangling.txt");
    files()->getDefaultHandler()->addBasePath(mRoot + "/base", 1);

    // "exists" and "contents" are separate because a FIFO and a folder exist without being
    // readable. A null "contents" means that no buffer may be handed out.
    const struct {
        const char* name;
        bool exists;
        const char* contents;
    } cases[] = {
        // Opening a FIFO for reading would wait for a writer forever.
        {"/pipe.xml", true, nullptr},
        {"/out.txt", false, nullptr},
        {"/absolute-out.txt", false, nullptr},
        {"/outdir/secret.txt", false, nullptr},
        {"/outdir", false, nullptr},
        {"/zero.bin", false, nullptr},
        {"/dangling.txt", false, nullptr},
        // A folder exists but is nothing to read.
        {"/sub", true, nullptr},
        {"/in.txt", true, "inner"},
        {"/sub/up.txt", true, "inner"},
        {"/subdir/up.txt", true, "inner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer read = readOne(c.name, FileManager::PP_EXACT_NAME);
        EXPECT_EQ(read.bufferSet, c.contents != nullptr);
        if (c.contents) {
            EXPECT_EQ(read.contents, c.contents);
        }
        EXPECT_EQ(existsOne(c.name, FileManager::PP_EXACT_NAME).found, c.exists);
    }
}

TEST_F(FileManagerHazardTest, ALinkedBaseFolderServesWhatLiesInsideIt)
{
    link("base", "/linked-base");
    link("../outside/secret.txt", "/base/out.txt");
    // The base folder has to be resolved as well. The real path of inner.txt is below "base", so
    // compared with the unresolved "linked-base" it would seem to lie outside.
    files()->getDefaultHandler()->addBasePath(mRoot + "/linked-base", 1);
    EXPECT_EQ(readOne("/inner.txt", FileManager::PP_EXACT_NAME).contents, "inner");
    EXPECT_FALSE(readOne("/out.txt", FileManager::PP_EXACT_NAME).bufferSet);
}

TEST_F(FileManagerHazardTest, OnlyAnUnreadableDownloadedFileIsSetAsideAndThenTheShippedOneIsRead)
{
    std::filesystem::create_directories(mRoot + "/download");
    write("/base/shipped-only.txt", "shipped");
    // A link in the downloaded folder is renamed itself, never what it leads to.
    link("../base/shipped-only.txt", "/download/linked.txt");
    files()->getDefaultHandler()->addBasePath(mRoot + "/base", 1);
    // Key 0 puts the downloaded folder ahead of the shipped one. Adding it through this call is
    // also what allows its files to be set aside.
    files()->getDefaultHandler()->addDownloadedBasePath(mRoot + "/download", 0);

    // The rows share one tree and are not reset. A null "thenReads" means that no shipped file of
    // that name exists to take over.
    const struct {
        const char* name;
        const char* downloaded; // written into the downloaded folder first, if any
        bool setAside;
        const char* thenReads;
    } cases[] = {
        {"/inner.txt", "damaged", true, "inner"},
        {"/linked.txt", nullptr, true, nullptr},
        {"/shipped-only.txt", nullptr, false, "shipped"},
        {"/download-only.txt", "damaged", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.downloaded)
            write(std::string("/download") + c.name, c.downloaded);
        const Answer first = readOne(c.name, FileManager::PP_EXACT_NAME);
        // The linked row passes this too: its target is in the other base folder, which still
        // counts as inside.
        ASSERT_TRUE(first.bufferSet);
        // Rebuilt from the answer without buffer or user data; the path and the handler's name are
        // enough to find the file to move.
        const FileManager::ReadFileCallbackParameters read{first.path, nullptr, 0, first.fullPath,
                                                            first.handlerName, nullptr};
        EXPECT_EQ(files()->setAsideUnreadable(read, "damaged"), c.setAside);
        // Looks at the renamed entry itself, since for the linked row that entry is a link.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(
                      first.fullPath + FileManager::FH_StandardFileSystem::SET_ASIDE_SUFFIX)),
                  c.setAside);
        const Answer then = readOne(c.name, FileManager::PP_EXACT_NAME);
        EXPECT_EQ(then.bufferSet, c.thenReads != nullptr);
        if (c.thenReads) {
            EXPECT_EQ(then.contents, c.thenReads);
        }
    }
    // The file behind the renamed link must still be in place under its own name.
    EXPECT_EQ(readOne("/shipped-only.txt", FileManager::PP_EXACT_NAME).contents, "shipped");

    // A read from another handler is never the standard handler's to move.
    write("/download/other.txt", "damaged");
    // The full path lies in the downloaded folder, so the handler name is the only reason to
    // refuse.
    const FileManager::ReadFileCallbackParameters other{"/other.txt", nullptr, 0, mRoot + "/download/other.txt",
                                                         "DEV_FOLDER", nullptr};
    EXPECT_FALSE(files()->setAsideUnreadable(other, "damaged"));
    EXPECT_TRUE(std::filesystem::exists(mRoot + "/download/other.txt"));
}

// Whatever an archive put under the set-aside name, the damaged file still
// leaves the way for the shipped one, under a free name beside it and never
// through a link.
TEST_F(FileManagerHazardTest, ANameTakenByAFolderOrALinkNeverBlocksTheSetAside)
{
    namespace fs = std::filesystem;
    // The first name tried is the file's own name with ".unreadable" added.
    const std::string taken = "/download/Bleeker-42.fnt.unreadable";
    // A plain file under the first name is replaced. A folder or a link there is left alone and a
    // number from 2 up is put before the suffix: with the first name a folder and ".2.unreadable"
    // a link, the file lands as ".3.unreadable".
    const struct {
        const char* name;
        std::function<void()> make;
        const char* landsAs; // below the downloaded folder
    } cases[] = {
        {"nothing", [] {}, "Bleeker-42.fnt.unreadable"},
        {"an earlier set-aside file", [&] { write(taken, "older"); }, "Bleeker-42.fnt.unreadable"},
        {"an empty folder", [&] { fs::create_directory(mRoot + taken); }, "Bleeker-42.fnt.2.unreadable"},
        {"a folder with files",
         [&] {
             fs::create_directory(mRoot + taken);
             write(taken + "/kept", "kept");
         },
         "Bleeker-42.fnt.2.unreadable"},
        {"a link to a folder outside", [&] { link("../outside", taken); }, "Bleeker-42.fnt.2.unreadable"},
        {"a link to a file outside", [&] { link("../outside/secret.txt", taken); }, "Bleeker-42.fnt.2.unreadable"},
        {"a dangling link", [&] { link("../outside/none", taken); }, "Bleeker-42.fnt.2.unreadable"},
        {"the first two names taken",
         [&] {
             fs::create_directory(mRoot + taken);
             link("../outside", "/download/Bleeker-42.fnt.2.unreadable");
         },
         "Bleeker-42.fnt.3.unreadable"},
    };
    files()->getDefaultHandler()->addBasePath(mRoot + "/base", 1);
    files()->getDefaultHandler()->addDownloadedBasePath(mRoot + "/download", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are rebuilt for each row because the obstacles and the moved files stay
        // behind. The registered base paths remain valid, as the new folders have the same names.
        fs::remove_all(mRoot + "/download");
        fs::remove_all(mRoot + "/outside");
        fs::create_directories(mRoot + "/download");
        fs::create_directories(mRoot + "/outside");
        write("/outside/secret.txt", "secret");
        write("/base/Bleeker-42.fnt", "shipped");
        write("/download/Bleeker-42.fnt", "damaged");
        // Has to come after the folders are made again, since the obstacles are created inside
        // them.
        c.make();

        const Answer first = readOne("/Bleeker-42.fnt", FileManager::PP_EXACT_NAME);
        // Makes sure the downloaded copy is the one being read, or the set-aside below would be
        // tested on the wrong file.
        ASSERT_EQ(first.contents, "damaged");
        const FileManager::ReadFileCallbackParameters read{first.path, nullptr, 0, first.fullPath,
                                                            first.handlerName, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_TRUE(files()->setAsideUnreadable(read, "damaged"));
        const std::string log = testing::internal::GetCapturedStderr();
        // The log must give the name the file actually received, which may be a numbered one.
        EXPECT_NE(log.find(c.landsAs), std::string::npos) << log;
        std::ifstream aside(mRoot + "/download/" + c.landsAs, std::ios::binary);
        // The moved file must hold the damaged bytes. In the second row this also shows that the
        // older set-aside file was replaced.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "damaged");
        EXPECT_EQ(readOne("/Bleeker-42.fnt", FileManager::PP_EXACT_NAME).contents, "shipped");
        // Had the move gone through one of the links, a new entry or changed contents would show
        // up here.
        std::vector<std::string> outside;
        for (const auto& entry : fs::directory_iterator(mRoot + "/outside"))
            outside.push_back(entry.path().filename().string());
        EXPECT_EQ(outside, std::vector<std::string>{"secret.txt"});
        std::ifstream secret(mRoot + "/outside/secret.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "secret");
    }
}

TEST_F(FileManagerHazardTest, AFullPathInsideABaseFolderIsReadAsItStands)
{
    std::filesystem::create_directories(mRoot + "/user/Levels");
    write("/user/Levels/mine.xml", "mine");
    // Replaces the "inner" written by SetUp(), so that the two copies of inner.txt can be told
    // apart at the end.
    write("/base/inner.txt", "shipped");
    write("/user/inner.txt", "user");
    link("../../outside/secret.txt", "/user/Levels/out.xml");
    // The user store sits ahead of the shipped folder, as the game adds it.
    files()->getDefaultHandler()->addBasePath(mRoot + "/user", 0);
    files()->getDefaultHandler()->addBasePath(mRoot + "/base", 1);

    for (auto policy : {FileManager::PP_PLATFORM_TAGS_FIRST, FileManager::PP_EXACT_NAME}) {
        // A full path that begins with a base folder is not joined to a base folder again; it is
        // used directly, under both policies.
        const Answer read = readOne(mRoot + "/user/Levels/mine.xml", policy);
        EXPECT_EQ(read.contents, "mine");
        EXPECT_EQ(read.fullPath, mRoot + "/user/Levels/mine.xml");
        // This file is in the second base folder, so a full path is not tied to the one searched
        // first.
        EXPECT_TRUE(existsOne(mRoot + "/base/inner.txt", policy).found);
        // Outside every base folder, climbing out, or a link leading out.
        for (const std::string& refused :
             {mRoot + "/outside/secret.txt", mRoot + "/base/../outside/secret.txt", mRoot + "/user/Levels/out.xml"}) {
            // The secret file exists in all three cases, so each refusal comes from where the path
            // leads and not from a missing file.
            SCOPED_TRACE(refused);
            EXPECT_FALSE(readOne(refused, policy).bufferSet);
            EXPECT_FALSE(existsOne(refused, policy).found);
        }
    }
    EXPECT_EQ(readOne("/inner.txt", FileManager::PP_EXACT_NAME).contents, "user")
        << "the user store wins over shipped content";
}

TEST_F(FileManagerHazardTest, AFileAboveTheReadersCapIsRefusedAndLogged)
{
    write("/base/big.xml", std::string(1000, 'x'));
    files()->getDefaultHandler()->addBasePath(mRoot + "/base", 1);
    // The cap is inclusive: a file of 1000 bytes is refused at 999 and read at 1000. In this table
    // 0 means that no cap is set, so the default applies.
    const struct {
        unsigned long cap;
        bool read;
    } cases[] = {{999, false}, {1000, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        // A new list removes the cap left by the row before, which the last row depends on.
        mUserData = PropertyList();
        if (c.cap)
            FileManager::setMaxFileSize(mUserData, c.cap);
        testing::internal::CaptureStderr();
        const Answer read = readOne("/big.xml", FileManager::PP_EXACT_NAME);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read.bufferSet, c.read);
        // The file is named in the log exactly when it is refused, so a successful read must not
        // mention it.
        EXPECT_EQ(log.find("big.xml") != std::string::npos, !c.read) << log;
    }
    // A list without a cap falls back to the default and not to zero.
    EXPECT_EQ(FileManager::getMaxFileSize(PropertyList()), FileManager::DEFAULT_MAX_FILE_SIZE);
}

} // namespace
