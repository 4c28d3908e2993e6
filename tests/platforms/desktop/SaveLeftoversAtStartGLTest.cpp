// The temporary files of saves a kill cut short, as a player's next start of
// the real executable finds them in the player folder: its own go, nothing
// else does.

#include "HeadlessGameProcess.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <cstdlib>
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
    // player database, the achievements kept here, the cloud store's values,
    // the asset catalogs, the analytics install values, defaults and backlog,
    // a file the editor saves: as every save names them, and as this build
    // named them before.
    const std::vector<fs::path> leftovers = {
        user / ".kept-results.json.torvane-save-AbC123",
        user / "Zolt" / ".RewardZoltCatalog.plist.torvane-save-x7Yz0Q",
        user / "analytics" / "2024" / "01" / "02" / ".1704153600.backlog.torvane-save-Qq1Qq1",
        user / "Zolt" / "Content" / "Levels" / ".mine.xml.torvane-save-000000",
        user / ".kept-results.json.AbC123",
        user / ".tillow-Lite.db.x7Yz0Q",
        user / ".platform_achievements.tsv.000000",
        user / "cloud" / ".Progress.value.Qw3rTy",
        user / "Zolt" / "localZoltCatalog.plist.AbC123",
        user / "Zolt" / "RewardZoltCatalog.plist.x7Yz0Q",
        user / "Zolt" / "dovelLocalZoltCatalog.plist.Zz9Zz9",
        user / "analytics_install.plist.AbC123",
        user / "analytics" / ".defaults.json.AbC123",
        user / "analytics" / "2024" / "01" / "02" / ".incoming-x7Yz0Q",
    };
    const std::vector<fs::path> others = {
        user / ".kept-results.json.bak-other",
        user / "kept-results.json.damaged",
        user / ".kept-results.json.AbC12",
        user / ".notes.txt.AbC123",
        user / "notes.txt",
        user / "cloud" / ".Progress.value.bak",
        user / "cloud" / ".Pro gress.value.Qw3rTy",
        user / "Zolt" / "other.plist.AbC123",
        user / "Zolt" / "Content" / "Levels" / ".mine.xml.AbC123",
        user / "analytics" / ".incoming-AbC12",
        user / ".incoming-AbC123",
    };
    for (const fs::path& file : leftovers) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "half";
    }
    for (const fs::path& file : others) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "keep";
    }
    fs::create_symlink(top / "elsewhere", user / ".kept-results.json.Lnk123");
    fs::create_symlink(top / "elsewhere", user / "Zolt" / ".x.torvane-save-Lnk123");
    fs::create_directory(user / "analytics" / ".x.torvane-save-Dir123");

    const fs::path output = top / "run.txt";
    GameProcess game({"--user-dir", user.string(), "--fixed-dt", "0.016", "--mute", "--frames", "3"}, "", output);
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.wait(), 0) << readText(output);

    for (const fs::path& file : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    for (const fs::path& file : others)
        EXPECT_EQ(readText(file), "keep") << file;
    EXPECT_TRUE(fs::is_symlink(user / ".kept-results.json.Lnk123"));
    EXPECT_TRUE(fs::is_symlink(user / "Zolt" / ".x.torvane-save-Lnk123"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(user / "analytics" / ".x.torvane-save-Dir123")));
    EXPECT_EQ(readText(top / "elsewhere"), "not the game's");

    std::error_code ignored;
    fs::remove_all(top, ignored);
}

// A cloud folder given on the command line and the pictures folder are
// shared with other programs, which may be saving there: nothing in them is
// taken, even where they lie inside the player folder.
TEST(SaveLeftoversAtStartGLTest, SharedFoldersInsideThePlayerFolderAreLeftAlone)
{
    char pattern[] = "/tmp/rururuvo-leftovers-shared-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path top = pattern;
    const fs::path user = top / "user";
    const std::vector<fs::path> shared = {
        user / "shared-cloud" / ".Progress.value.torvane-save-AbC123",
        user / "shared-cloud" / ".Progress.value.AbC123",
        user / "pictures" / ".shot.png.torvane-save-AbC123",
    };
    for (const fs::path& file : shared) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "keep";
    }
    const fs::path own = user / ".kept-results.json.torvane-save-AbC123";
    std::ofstream(own) << "half";

    const char* const before = std::getenv("XDG_PICTURES_DIR");
    const std::string saved = before ? before : "";
    setenv("XDG_PICTURES_DIR", (user / "pictures").c_str(), 1);
    const fs::path output = top / "run.txt";
    GameProcess game({"--user-dir", user.string(), "--cloud-dir", (user / "shared-cloud").string(), "--fixed-dt",
                      "0.016", "--mute", "--frames", "3"},
                     "", output);
    if (before)
        setenv("XDG_PICTURES_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_PICTURES_DIR");
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.wait(), 0) << readText(output);

    EXPECT_FALSE(fs::exists(own));
    for (const fs::path& file : shared)
        EXPECT_EQ(readText(file), "keep") << file;

    std::error_code ignored;
    fs::remove_all(top, ignored);
}

} // namespace
