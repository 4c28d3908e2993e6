// The start's sweep of the player folder: leftovers of every save of the
// game go, whatever name this build gave them; a player's own files, links,
// folders and the folders shared with others stay.

#include "Host/SaveLeftovers.h"

#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rururuvo::SaveLeftovers;

class SaveLeftoversTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/save-leftovers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mTop = pattern;
        mUser = mTop / "user";
        fs::create_directories(mUser);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mTop, ignored);
    }

    void seed(const std::string& relative, const std::string& text) const
    {
        const fs::path path = mUser / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    fs::path mTop;
    fs::path mUser;
};

// Relative to the player folder: the leftovers of each writer, as they are
// named now and as this build named them before.
const std::vector<std::string> kLeftovers = {
    ".kept-results.json.torvane-save-AbC123",
    "Zolt/.localZoltCatalog.plist.torvane-save-x7Yz0Q",
    "analytics/2024/01/02/.1704153600.backlog.torvane-save-000000",
    "Zolt/Content/Levels/.mine.xml.torvane-save-Qq1Qq1",
    ".kept-results.json.AbC123",
    ".tillow-Lite.db.x7Yz0Q",
    ".platform_achievements.tsv.000000",
    "analytics_install.plist.Zz9Zz9",
    "Zolt/localZoltCatalog.plist.AbC123",
    "Zolt/RewardZoltCatalog.plist.AbC123",
    "Zolt/dovelLocalZoltCatalog.plist.AbC123",
    "analytics/.defaults.json.AbC123",
    "analytics/.incoming-AbC123",
    "analytics/2024/01/02/.incoming-x7Yz0Q",
    "cloud/.Progress.value.Qw3rTy",
    "cache/easycache/.0123456789ABCDEF0123456789ABCDEF.AbC123",
};

// Names of other files, or the right names in the wrong folder.
const std::vector<std::string> kOthers = {
    "kept-results.json",
    "kept-results.json.damaged",
    ".kept-results.json.AbC12",
    ".kept-results.json.AbC1234",
    ".kept-results.json-AbC123",
    ".notes.txt.AbC123",
    "notes.txt.AbC123",
    "localZoltCatalog.plist.AbC123",
    ".incoming-AbC123",
    "Zolt/.localZoltCatalog.plist.AbC123",
    "Zolt/other.plist.AbC123",
    "Zolt/Content/Levels/.mine.xml.AbC123",
    "analytics/.incoming-AbC12",
    "analytics/2024/01/02/1704153600.backlog",
    "analytics/defaults.json.AbC123",
    "cloud/.Pro gress.value.Qw3rTy",
    "cloud/.Progress.txt.Qw3rTy",
    "cache/easycache/.0123456789abcdef0123456789abcdef.AbC123",
    "cache/easycache/.0123.AbC123",
    "elsewhere/.kept-results.json.AbC123",
};

TEST_F(SaveLeftoversTest, EveryWritersLeftoverGoesAndNoOtherFile)
{
    for (const std::string& name : kLeftovers)
        seed(name, "half");
    for (const std::string& name : kOthers)
        seed(name, "keep");
    // Shared with others: a cloud folder given on the command line and the
    // pictures folder, here inside the player folder.
    seed("shared-cloud/.Progress.value.torvane-save-AbC123", "keep");
    seed("shared-cloud/.Progress.value.AbC123", "keep");
    seed("pictures/.shot.png.torvane-save-AbC123", "keep");
    fs::create_directory(mUser / "Zolt/.x.torvane-save-Dir123");
    fs::create_directory(mUser / "analytics/.incoming-Dir123");
    fs::create_symlink(mUser / "kept-results.json", mUser / ".kept-results.json.torvane-save-Lnk123");
    fs::create_symlink(mUser / "kept-results.json", mUser / "Zolt/localZoltCatalog.plist.Lnk123");
    seed("../outside/.kept-results.json.torvane-save-AbC123", "keep");
    fs::create_directory_symlink(mTop / "outside", mUser / "Zolt/Reward");

    EXPECT_TRUE(SaveLeftovers::remove(mUser.string(),
                                      {(mUser / "shared-cloud").string(), (mUser / "pictures").string()}));

    for (const std::string& name : kLeftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(mUser / name))) << name;
    for (const std::string& name : kOthers)
        EXPECT_TRUE(fs::exists(mUser / name)) << name;
    for (const char* name : {"shared-cloud/.Progress.value.torvane-save-AbC123", "shared-cloud/.Progress.value.AbC123",
                             "pictures/.shot.png.torvane-save-AbC123", "Zolt/.x.torvane-save-Dir123",
                             "analytics/.incoming-Dir123", ".kept-results.json.torvane-save-Lnk123",
                             "Zolt/localZoltCatalog.plist.Lnk123", "Zolt/Reward"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(mUser / name))) << name;
    EXPECT_TRUE(fs::exists(mTop / "outside/.kept-results.json.torvane-save-AbC123"));
}

} // namespace
