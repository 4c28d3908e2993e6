// The temporary files of saves a kill cut short, as a player's next start of
// the real executable finds them in the player folder: its own go, nothing
// else does.

#include "HeadlessGameProcess.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DesktopTestSupport::GameProcess;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SaveLeftoversAtStartGLTest, TheStartRemovesItsOwnLeftoversAndNothingElse)
{
    char pattern[] = "/tmp/rururuvo-leftovers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path top = pattern;
    const fs::path user = top / "user";
    fs::create_directories(user / "cloud");
    std::ofstream(top / "elsewhere") << "not the game's";

    // Of the journal of kept results (and the launch links it holds), the
    // player database, the achievements kept here, the cloud store's values.
    const std::vector<fs::path> leftovers = {
        user / ".kept-results.json.AbC123",
        user / ".tillow-Lite.db.x7Yz0Q",
        user / ".platform_achievements.tsv.000000",
        user / "cloud" / ".Progress.value.Qw3rTy",
    };
    const std::vector<fs::path> others = {
        user / ".kept-results.json.bak-other",
        user / "kept-results.json.damaged",
        user / ".kept-results.json.AbC12",
        user / ".notes.txt.AbC123",
        user / "notes.txt",
        user / "cloud" / ".Progress.value.bak",
        user / "cloud" / ".Pro gress.value.Qw3rTy",
    };
    for (const fs::path& file : leftovers)
        std::ofstream(file) << "half";
    for (const fs::path& file : others)
        std::ofstream(file) << "keep";
    fs::create_symlink(top / "elsewhere", user / ".kept-results.json.Lnk123");

    const fs::path output = top / "run.txt";
    GameProcess game({"--user-dir", user.string(), "--fixed-dt", "0.016", "--mute", "--frames", "3"}, "", output);
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.wait(), 0) << readText(output);

    for (const fs::path& file : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    for (const fs::path& file : others)
        EXPECT_EQ(readText(file), "keep") << file;
    EXPECT_TRUE(fs::is_symlink(user / ".kept-results.json.Lnk123"));
    EXPECT_EQ(readText(top / "elsewhere"), "not the game's");

    std::error_code ignored;
    fs::remove_all(top, ignored);
}

} // namespace
