/*
 * Checks that a UserFolderLock admits one holder of a folder at a time, whichever path leads to
 * the folder and whatever lies in it. The fixture gives a test a fresh temporary folder; one lock
 * object takes it, a second one asks, and the Result values are compared. Both objects live in
 * this process, so no second program has to be started.
 */
#include "UserFolderLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rururuvo::Desktop::UserFolderLock;

class UserFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/rururuvo-folderlock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }

    void TearDown() override
    {
        // The overload with an error code does not throw, so a cleanup that fails does not fail
        // the test.
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    static std::string readAll(const fs::path& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path mFolder;
};

// Two holders in one process contend as two processes do: the lock belongs
// to the open file, not to the process.
TEST_F(UserFolderLockTest, OneHolderAtATimeAndTheFolderIsFreeOnceItGoes)
{
    std::string reason;
    // On the heap, so that the holder can be destroyed in the middle of the test while the second
    // one lives on.
    auto first = std::make_unique<UserFolderLock>();
    ASSERT_EQ(first->acquire(mFolder.string(), reason), UserFolderLock::Result::Held) << reason;

    UserFolderLock second;
    EXPECT_EQ(second.acquire(mFolder.string(), reason), UserFolderLock::Result::HeldElsewhere);
    // The first lock is still held by this same thread, so an acquire that waited would hang here
    // for good.
    EXPECT_EQ(second.acquire(mFolder.string(), reason), UserFolderLock::Result::HeldElsewhere) << "never waits";

    first.reset();
    EXPECT_EQ(second.acquire(mFolder.string(), reason), UserFolderLock::Result::Held) << reason;
}

// Whatever sits in the folder under the old lock file's name, or any other,
// neither lets a second copy in nor is touched: the lock is the folder's own.
TEST_F(UserFolderLockTest, NothingPutInTheFolderLetsASecondCopyIn)
{
    // Beside mFolder and not in it, so TearDown does not reach it; the test removes it itself at
    // the end.
    const fs::path outside = mFolder.string() + "-outside";
    const fs::path at = mFolder / "rururuvo.lock";
    struct Case {
        const char* name;
        // Runs twice in a case: before the first lock is taken, and again after the swap below.
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"a regular file", [&] { std::ofstream(at) << "x"; }},
        {"a folder", [&] { fs::create_directory(at); }},
        {"a dangling link", [&] { fs::create_symlink(mFolder / "none", at); }},
        {"a link inside", [&] {
             std::ofstream(mFolder / "real") << "x";
             fs::create_symlink(mFolder / "real", at);
         }},
        {"a link to a file outside", [&] {
             std::ofstream(outside / "theirs") << "someone else's file";
             fs::create_symlink(outside / "theirs", at);
         }},
        {"a link to a folder outside", [&] { fs::create_directory_symlink(outside, at); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The locks of the previous case went out of scope with its loop pass, so the folder is
        // replaced while nobody holds it.
        fs::remove_all(mFolder);
        fs::remove_all(outside);
        fs::create_directories(mFolder);
        fs::create_directories(outside);
        c.make();
        // symlink_status looks at the link itself. A plain exists(at) would follow it and call the
        // dangling link missing.
        const bool hadSomething = fs::exists(fs::symlink_status(at));
        const auto kind = fs::symlink_status(at).type();

        std::string reason;
        UserFolderLock first;
        ASSERT_EQ(first.acquire(mFolder.string(), reason), UserFolderLock::Result::Held) << reason;
        UserFolderLock second;
        EXPECT_EQ(second.acquire(mFolder.string(), reason), UserFolderLock::Result::HeldElsewhere);

        // Put there while the first copy runs, it changes nothing either.
        fs::remove_all(at);
        fs::create_directory_symlink(outside, at);
        EXPECT_EQ(second.acquire(mFolder.string(), reason), UserFolderLock::Result::HeldElsewhere);
        // Removes the link only; the outside folder it points to stays.
        fs::remove(at);
        c.make();
        EXPECT_EQ(fs::exists(fs::symlink_status(at)), hadSomething);
        EXPECT_EQ(fs::symlink_status(at).type(), kind);
        if (fs::exists(outside / "theirs")) {
            EXPECT_EQ(readAll(outside / "theirs"), "someone else's file");
        }
        EXPECT_FALSE(fs::exists(outside / "rururuvo.lock"));
    }
    fs::remove_all(outside);
}

// A second copy reaching the folder through a link, or a read-only folder,
// meets the same lock.
TEST_F(UserFolderLockTest, ALinkToTheFolderAndAReadOnlyFolderShareTheLock)
{
    // The link sits beside the folder, which leaves the folder empty for the check at the end.
    const fs::path viaLink = mFolder.string() + "-link";
    fs::create_directory_symlink(mFolder, viaLink);
    std::string reason;
    UserFolderLock first;
    ASSERT_EQ(first.acquire(mFolder.string(), reason), UserFolderLock::Result::Held) << reason;
    UserFolderLock second;
    EXPECT_EQ(second.acquire(viaLink.string(), reason), UserFolderLock::Result::HeldElsewhere);
    // An explicit release instead of destruction, because the same object takes the folder again
    // below.
    first.release();

    fs::permissions(mFolder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(first.acquire(mFolder.string(), reason), UserFolderLock::Result::Held) << reason;
    EXPECT_EQ(second.acquire(viaLink.string(), reason), UserFolderLock::Result::HeldElsewhere);
    EXPECT_TRUE(fs::is_empty(mFolder)) << "nothing is made in the folder";
    fs::permissions(mFolder, fs::perms::owner_all);
    fs::remove(viaLink);
}

} // namespace
