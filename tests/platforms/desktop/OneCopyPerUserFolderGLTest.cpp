// Two copies of the game on one player folder, as a player starts them: the
// real executable, headless. The second copy tells the player the game is
// already running with that folder, in their language, and leaves without
// touching anything there; a copy killed outright leaves no lock behind.

#include "HeadlessGameProcess.h"
#include "UserFolderLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DesktopTestSupport::GameProcess;

// Generous: only a run that fails anyway waits this long.
constexpr double kPatienceSeconds = 120.0;

// Everything in a folder as the second copy could change it: each entry's
// kind, bytes and modification time (a directory's changes with any entry
// made or removed in it, even for a moment).
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::ostringstream described;
        described << std::oct << info.st_mode << std::dec << " " << info.st_size << " " << info.st_mtim.tv_sec << "."
                  << info.st_mtim.tv_nsec;
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            described << " " << std::string(std::istreambuf_iterator<char>(in), {});
        }
        entries[fs::relative(entry.path(), folder).string()] = described.str();
    }
    return entries;
}


// Whether some process holds an advisory lock on the file or folder: read from the
// system's lock table, so the check itself never takes the lock.
bool lockedBySomeone(const fs::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, pid, device;
        fields >> number >> kind >> advisory >> access >> pid >> device;
        if (kind != "FLOCK")
            continue;
        const std::string inode = device.substr(device.rfind(':') + 1);
        if (inode == std::to_string(info.st_ino))
            return true;
    }
    return false;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OneCopyPerUserFolderGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rururuvo-onecopy-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mUser = mFolder / "user";
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    std::vector<std::string> run(int frames) const
    {
        return {"--user-dir", mUser.string(), "--fixed-dt", "0.016", "--mute", "--frames", std::to_string(frames)};
    }

    fs::path mFolder;
    fs::path mUser;
};

TEST_F(OneCopyPerUserFolderGLTest, ASecondCopySaysSoAndLeavesTheFolderAsItIs)
{
    // A player who has played once: the folder holds the database, the
    // catalogs and the analytics files.
    {
        GameProcess first(run(30), "", mFolder / "first.txt");
        ASSERT_TRUE(first.started());
        ASSERT_EQ(first.wait(), 0) << readText(mFolder / "first.txt");
    }

    // The game is started again and keeps running; once it holds the folder
    // it is held still, so that only the second copy could change anything.
    GameProcess running(run(1000000), "", mFolder / "running.txt");
    ASSERT_TRUE(running.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatienceSeconds);
    while (!lockedBySomeone(mUser)) {
        ASSERT_TRUE(running.running()) << readText(mFolder / "running.txt");
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the running copy never held the folder";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(::kill(running.pid(), SIGSTOP), 0);

    struct Case {
        const char* language;
        const char* title;
    };
    const Case cases[] = {
        {"", "Already running"},
        {"fr_FR.UTF-8", "Déjà ouvert"},
        {"ja_JP.UTF-8", "起動中"},
    };
    const std::map<std::string, std::string> before = snapshot(mUser);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const fs::path output = mFolder / "second.txt";
        GameProcess second(run(5), c.language, output);
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.wait(), 1);
        const std::string said = readText(output);
        EXPECT_NE(said.find(std::string("rururuvo: ") + c.title + ": "), std::string::npos) << said;
        // The detail names the folder, after words of the language.
        EXPECT_NE(said.find(" " + mUser.string() + ")"), std::string::npos) << said;
        EXPECT_EQ(snapshot(mUser), before) << "the second copy changed the folder";
    }

    // Killed outright, the running copy leaves no lock: the next start plays.
    running.kill();
    GameProcess after(run(3), "", mFolder / "after.txt");
    ASSERT_TRUE(after.started());
    EXPECT_EQ(after.wait(), 0) << readText(mFolder / "after.txt");
}

} // namespace
