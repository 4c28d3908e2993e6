/*
 * Puts real folders, files and symbolic links on disk and checks which of them FileHelper accepts
 * for writing and which ones SaveLeftoverSweep deletes. The fixture makes one temporary tree, and
 * build() adds a single link layout to it. Table-driven tests call TearDown() and SetUp()
 * themselves before each row, so no row sees what an earlier one left behind. Refusals are checked
 * twice, by the returned value and by an error line captured from stderr, which is why the fixture
 * also sets the global log threshold.
 */
#include "IO/FileHelper.h"
#include "IO/SaveLeftoverSweep.h"
#include "Utilities/Logger.h"

#include "support/AsOrdinaryUser.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Torvane::FileHelper;
using Torvane::SaveLeftoverSweep;

namespace {

// A user folder "user" beside a folder "outside", both in a fresh temporary
// folder, so that every link below can point to either side.
class WriteGate : public testing::Test {
protected:
    // Saves the global threshold in the initialiser, before the body overwrites it. Because this
    // happens in the constructor, the repeated SetUp() calls inside a test cannot replace the
    // saved value.
    WriteGate() : mSeverity(Torvane::Logger::mMinimalSeverityToLog)
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    }
    ~WriteGate() override { Torvane::Logger::mMinimalSeverityToLog = mSeverity; }

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/write-gate-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        mTop = folder;
        mUser = mTop / "user";
        mOutside = mTop / "outside";
        fs::create_directories(mUser / "inside");
        fs::create_directories(mOutside);
    }
    void TearDown() override
    {
        // With an error_code, remove_all reports failure through it instead of throwing out of the
        // tear-down. It deletes links themselves and does not follow them.
        std::error_code error;
        fs::remove_all(mTop, error);
    }

    // What a test builds inside the user folder before it asks.
    enum class Shape {
        Nothing,
        LinkOutside,
        LinkInside,
        ChainLeavingAtEnd,
        ChainStayingInside,
        DanglingLink,
        RelativeLinkClimbingOut,
        FileWhereFolderBelongs,
    };

    // Places its layout at the name "a" in the user folder. It needs a fresh tree, since creating
    // a link where "a" already exists throws.
    void build(Shape shape)
    {
        const fs::path at = mUser / "a";
        switch (shape) {
        case Shape::Nothing: break;
        case Shape::LinkOutside: fs::create_directory_symlink(mOutside, at); break;
        case Shape::LinkInside: fs::create_directory_symlink(mUser / "inside", at); break;
        case Shape::ChainLeavingAtEnd:
            // A link may be created before its target exists, so "a" can point at "b" first. The
            // finished chain is user/a, then user/b, then outside.
            fs::create_directory_symlink(mUser / "b", at);
            fs::create_directory_symlink(mOutside, mUser / "b");
            break;
        case Shape::ChainStayingInside:
            fs::create_directory_symlink(mUser / "b", at);
            // A relative target is resolved from the folder that holds the link, so "inside" here
            // means user/inside.
            fs::create_directory_symlink("inside", mUser / "b");
            break;
        case Shape::DanglingLink: fs::create_directory_symlink(mOutside / "later", at); break;
        case Shape::RelativeLinkClimbingOut: fs::create_directory_symlink("../outside", at); break;
        // The unnamed stream is closed at the end of the statement, so the file is complete on
        // disk when build() returns.
        case Shape::FileWhereFolderBelongs: std::ofstream(at) << "x"; break;
        }
    }

    // SetUp() leaves the outside folder empty, so a count above zero means that something was
    // created through a link.
    size_t outsideEntries() const
    {
        size_t count = 0;
        for (auto it = fs::recursive_directory_iterator(mOutside); it != fs::recursive_directory_iterator(); ++it)
            ++count;
        return count;
    }

    const int32_t mSeverity;
    fs::path mTop, mUser, mOutside;
};

struct FolderCase {
    const char* name;
    // Held as an int because Shape is a protected member of the fixture and cannot be named here.
    // The test casts it back.
    int shape;
    const char* folder; // below the user folder
    bool allowed;
    const char* lands; // below the real user folder, when allowed
};

TEST_F(WriteGate, AFolderIsMadeOnlyWhereItsRealPathLiesInsideTheUserFolder)
{
    // The dot-dot rows tell real resolution from tidying the text. With "a" linked to outside,
    // "a/.." is the parent of outside, so "a/../user/e" comes back to user/e and is allowed, while
    // "a/../f" ends beside the user folder and is refused. Tidying the text alone would give
    // user/user/e and user/f.
    const std::vector<FolderCase> cases = {
        {"plain new folders", int(Shape::Nothing), "a/2026/12/17", true, "a/2026/12/17"},
        {"the user folder itself", int(Shape::Nothing), ".", true, ""},
        {"a link to outside", int(Shape::LinkOutside), "a/2026", false, ""},
        {"the link to outside itself", int(Shape::LinkOutside), "a", false, ""},
        {"a link inside", int(Shape::LinkInside), "a/2026", true, "inside/2026"},
        {"a chain whose last link leaves", int(Shape::ChainLeavingAtEnd), "a/12", false, ""},
        {"a chain that stays inside", int(Shape::ChainStayingInside), "a/12", true, "inside/12"},
        {"a dangling link", int(Shape::DanglingLink), "a/17", false, ""},
        {"a relative link climbing out", int(Shape::RelativeLinkClimbingOut), "a/17", false, ""},
        {"a file where a folder belongs", int(Shape::FileWhereFolderBelongs), "a/17", false, ""},
        {"dot-dot out of the user folder", int(Shape::Nothing), "../outside/x", false, ""},
        {"dot-dot that comes back in", int(Shape::Nothing), "inside/../c", true, "c"},
        {"dot-dot after a link inside", int(Shape::LinkInside), "a/../d", true, "d"},
        {"dot-dot after a link outside", int(Shape::LinkOutside), "a/../user/e", true, "e"},
        {"dot-dot after a link outside staying out", int(Shape::LinkOutside), "a/../f", false, ""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp() once, so the old tree is removed before a new one
        // is made.
        TearDown();
        SetUp();
        build(Shape(c.shape));
        std::string resolved;
        testing::internal::CaptureStderr();
        const bool made = FileHelper::makeFolderInside(mUser.string(), (mUser / c.folder).string(), resolved);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(made, c.allowed);
        EXPECT_EQ(outsideEntries(), 0u) << "something was made outside the user folder";
        if (c.allowed) {
            // canonical throws if the path does not exist, so this also needs the folder to have
            // been made. An empty "lands" stands for the user folder itself.
            EXPECT_EQ(resolved, fs::canonical(mUser / c.lands).string());
            EXPECT_TRUE(fs::is_directory(resolved));
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
        }
    }
}

TEST_F(WriteGate, TheUserFolderIsItselfResolvedSoALinkToItCountsAsInside)
{
    const fs::path viaLink = mTop / "user-link";
    fs::create_directory_symlink(mUser, viaLink);
    std::string resolved;
    // The link is tried on both sides: first as the user folder, then as part of the requested
    // path. Either way the result is spelled with the real path and not with the link.
    ASSERT_TRUE(FileHelper::makeFolderInside(viaLink.string(), (mUser / "g").string(), resolved));
    EXPECT_EQ(resolved, fs::canonical(mUser / "g").string());
    ASSERT_TRUE(FileHelper::makeFolderInside(mUser.string(), (viaLink / "h").string(), resolved));
    EXPECT_EQ(resolved, fs::canonical(mUser / "h").string());
}

TEST_F(WriteGate, AFileNameIsRefusedWhenItIsAFolderOrALinkLeadingAnywhereButARegularFileInside)
{
    struct FileCase {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool allowed;
    };
    // The lambdas capture this and not the paths, because SetUp() gives mUser and mOutside new
    // values for each row after this table is built. For the link to a file inside, the expected
    // result is still inside/file, the link's own name, and not the "real" file it leads to.
    const std::vector<FileCase> cases = {
        {"nothing there yet", [](const fs::path&) {}, true},
        {"a regular file", [](const fs::path& at) { std::ofstream(at) << "x"; }, true},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }, false},
        {"a link to a file outside",
         [this](const fs::path& at) {
             std::ofstream(mOutside / "target") << "x";
             fs::create_symlink(mOutside / "target", at);
         },
         false},
        {"a dangling link", [this](const fs::path& at) { fs::create_symlink(mOutside / "none", at); }, false},
        {"a link to a file inside",
         [this](const fs::path& at) {
             std::ofstream(mUser / "real") << "x";
             fs::create_symlink(mUser / "real", at);
         },
         true},
        {"a link to a folder inside", [this](const fs::path& at) { fs::create_symlink(mUser, at); }, false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const fs::path name = mUser / "inside" / "file";
        c.make(name);
        std::string resolved;
        testing::internal::CaptureStderr();
        const bool allowed = FileHelper::fileInside(mUser.string(), name.string(), resolved);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(allowed, c.allowed);
        if (allowed)
            EXPECT_EQ(resolved, (fs::canonical(mUser / "inside") / "file").string());
        else
            EXPECT_NE(log.find("ERROR"), std::string::npos);
    }
    // Its folder passes the same gate.
    TearDown();
    SetUp();
    // The file name itself is harmless here; its parent "a" leads outside, and that alone must
    // cause the refusal.
    build(Shape::LinkOutside);
    std::string resolved;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FileHelper::fileInside(mUser.string(), (mUser / "a" / "file").string(), resolved));
    // Ends the capture begun above; the text is not needed.
    testing::internal::GetCapturedStderr();
}

// Saves cut short leave their temporaries anywhere below the folder; the
// sweep takes those and the earlier names its caller knows, and never a
// look-alike, a folder, a link (nor what it leads to), a linked folder's
// contents or a folder left alone.
TEST_F(WriteGate, OnlySaveTemporariesAndKnownEarlierNamesAreRemovedAsLeftovers)
{
    const fs::path saved = mUser / "kept-results.json";
    std::string reason;
    ASSERT_TRUE(FileHelper::replaceFileContents(saved.string(), "kept", reason)) << reason;
    std::ofstream(mOutside / "target") << "outside";
    fs::create_directories(mUser / "inside" / "deeper");
    fs::create_directories(mUser / "shared");
    fs::create_directory_symlink(mOutside, mUser / "linked");
    // The first three are recognised by name alone: a leading dot, a name, the marker and six
    // letters or digits. The last two match no such pattern and go only because the earlier
    // callback claims them.
    const std::vector<fs::path> leftovers = {
        mUser / ".kept-results.json.torvane-save-AbC123",
        mUser / "inside" / ".x.torvane-save-zz9ZZ9",
        mUser / "inside" / "deeper" / ".a.b.torvane-save-000000",
        mUser / ".kept-results.json.AbC123",
        mUser / "inside" / "deeper" / "old.AbC123",
    };
    for (const fs::path& leftover : leftovers)
        std::ofstream(leftover) << "half";
    // Near misses, mostly one step away from a match: five or seven characters at the end, an
    // underscore among them, a missing dash, no leading dot, nothing before the marker. Others
    // carry an earlier name in the wrong folder, or a perfect name in the excluded or the linked
    // folder.
    const std::vector<fs::path> kept = {
        saved,
        mUser / ".kept-results.json.torvane-save-AbC12",
        mUser / ".kept-results.json.torvane-save-AbC1234",
        mUser / ".kept-results.json.torvane-save-AbC_23",
        mUser / ".kept-results.json.torvane-saveAbC123",
        mUser / "kept-results.json.torvane-save-AbC123",
        mUser / ".torvane-save-AbC123",
        mUser / ".kept-results.json.AbC12",
        mUser / ".other.json.AbC123",
        mUser / "inside" / ".kept-results.json.AbC123",
        mUser / "old.AbC123",
        mUser / "shared" / ".x.torvane-save-AbC123",
        mOutside / ".x.torvane-save-AbC123",
        mOutside / "target",
    };
    // The saved file and the outside target already have contents, so they are not written again.
    for (const fs::path& other : kept)
        if (!fs::exists(other))
            std::ofstream(other) << "keep";
    // Both names fit the pattern exactly, so only the kind of entry can spare them.
    const fs::path folder = mUser / ".x.torvane-save-Dir123";
    const fs::path link = mUser / ".x.torvane-save-Lnk123";
    fs::create_directory(folder);
    fs::create_symlink(mOutside / "target", link);
    // The callback gets the folder relative to the swept one, empty for the top itself, and then
    // the bare file name.
    const auto earlier = [](const std::string& in, const std::string& name) {
        return (in.empty() && name == ".kept-results.json.AbC123") || (in == "inside/deeper" && name == "old.AbC123");
    };

    EXPECT_TRUE(SaveLeftoverSweep::run(mUser.string(), {(mUser / "shared").string()}, earlier));
    // symlink_status looks at the entry itself, so a link would count as present even if its
    // target were gone.
    for (const fs::path& leftover : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(leftover))) << leftover;
    for (const fs::path& other : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(other))) << other;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(mUser / "linked"));

    // One that cannot be removed is told. The player's group may be the
    // folder's: it reads and lists like the others.
    std::ofstream(leftovers[1]) << "half";
    // Deleting a file needs write permission on the folder that holds it, not on the file. Without
    // it the sweep can still list "inside" but not remove the leftover there.
    const fs::perms listable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    // mkdtemp creates the top folder for its owner alone, so other accounts must be let through it
    // first.
    fs::permissions(mTop, listable | fs::perms::owner_write);
    fs::permissions(mUser, listable);
    fs::permissions(mUser / "inside", listable);
    std::string log;
    {
        // Root passes over permission bits, so the sweep has to run under another account. The
        // block ends that before the log is checked and permissions change again.
        AsOrdinaryUser player;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveLeftoverSweep::run(mUser.string(), {(mUser / "shared").string()}, earlier));
        log = testing::internal::GetCapturedStderr();
    }
    // One error in all: the other leftovers went in the first sweep, and the entries that are kept
    // must not be reported.
    EXPECT_EQ(TestSupport::linesWith(log, "ERROR"), 1u) << log;
    EXPECT_EQ(TestSupport::linesWith(log, leftovers[1].string()), 1u) << log;

    // Nor is a folder below that the player cannot list taken as clean.
    fs::permissions(mUser / "inside", fs::perms::none);
    {
        AsOrdinaryUser player;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveLeftoverSweep::run(mUser.string(), {(mUser / "shared").string()}, earlier));
        log = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(TestSupport::linesWith(log, "ERROR"), 1u) << log;
    // The folder's path followed directly by " cannot" shows that the folder itself is reported,
    // not a file below it.
    EXPECT_EQ(TestSupport::linesWith(log, (mUser / "inside").string() + " cannot"), 1u) << log;
    // Access is given back first, because looking up a file needs search permission on its folder.
    fs::permissions(mUser / "inside", fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(leftovers[1]));
}

} // namespace

