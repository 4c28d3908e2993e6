#include "UserFolderLock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Rururuvo::Desktop::UserFolderLock;

class UserFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rururuvo-folderlock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    fs::path mFolder;
};

// Two holders in one process contend as two processes do: the lock belongs
// to the open file, not to the process.
TEST_F(UserFolderLockTest, OneHolderAtATimeAndTheFolderIsFreeOnceItGoes)
{
    std::string reason;
    auto first = std::make_unique<UserFolderLock>();
    ASSERT_EQ(first->acquire(mFolder.string(), reason), UserFolderLock::Result::Held) << reason;

    UserFolderLock second;
    EXPECT_EQ(second.acquire(mFolder.string(), reason), UserFolderLock::Result::HeldElsewhere);
    EXPECT_EQ(second.acquire(mFolder.string(), reason), UserFolderLock::Result::HeldElsewhere) << "never waits";

    first.reset();
    EXPECT_EQ(second.acquire(mFolder.string(), reason), UserFolderLock::Result::Held) << reason;
}

// A link in the lock file's place is never followed: whatever it points at
// stays as it was, and the game runs without the lock, as it did before.
TEST_F(UserFolderLockTest, ALinkInPlaceOfTheLockFileIsNotFollowed)
{
    const fs::path elsewhere = mFolder.string() + "-elsewhere";
    std::ofstream(elsewhere) << "someone else's file";
    fs::create_symlink(elsewhere, mFolder / UserFolderLock::kFileName);

    std::string reason;
    UserFolderLock lock;
    EXPECT_EQ(lock.acquire(mFolder.string(), reason), UserFolderLock::Result::Unavailable);
    EXPECT_NE(reason.find(UserFolderLock::kFileName), std::string::npos) << reason;
    std::ifstream in(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's file");
    fs::remove(elsewhere);
}

} // namespace
