/*
 * Tests the SQLite store that keeps level packages and their levels, fed with JSON in which albums
 * stand for packages and photos for levels. Each test works in a temporary folder of its own,
 * named as the documents directory before the shared instance is dropped, so that the next store()
 * call opens a fresh file there. The tests cover where the file may lie, how ids and names are
 * matched, what a second save changes, and what survives a restart. The last one sends its data
 * through SocialCallbacks and reads it back from the same store.
 */
#include "Host/PackageLevelHandler.h"
#include "Host/SocialCallbacks.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using Rururuvo::PackageLevelHandler;
using nlohmann::json;

namespace {

class PackageLevelHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array, and the
        // folder's name is read from it afterwards.
        char pattern[] = "/tmp/rururuvo-packages-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        PackageLevelHandler::setDocumentsDirectory(mFolder);
        PackageLevelHandler::resetInstance();
        ASSERT_TRUE(store().isOpen());
    }
    void TearDown() override
    {
        // The instance goes before the folder, so that no store is left open on a deleted file.
        PackageLevelHandler::resetInstance();
        std::filesystem::remove_all(mFolder);
    }

    static PackageLevelHandler& store() { return PackageLevelHandler::getInstance(); }

    // Ids and likes are taken as JSON values, so a test can pass a number or a string: 901 and
    // "902" are both used below.
    static json photo(const json& id, const std::string& caption, const json& album, const json& likes,
                      const json& userLikes)
    {
        return {{"object_id", id},
                {"caption", caption},
                {"album_object_id", album},
                {"like_info", {{"like_count", likes}, {"user_likes", userLikes}}}};
    }

    std::string mFolder;
};

TEST_F(PackageLevelHandlerTest, TheStoreIsOpenedOnlyWhereItLiesInsideTheDocumentsFolder)
{
    namespace fs = std::filesystem;
    const fs::path storeFile = fs::path(mFolder) / "Rururuvo.sqlite";
    // A sibling whose path starts with the same text as the documents folder, as /tmp/x-outside
    // does beside /tmp/x. A check that compares only the beginning of the path would take it for
    // inside.
    const fs::path outside = mFolder + "-outside";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool opens;
    };
    const Case cases[] = {
        {"a link to a file outside",
         [&] {
             std::ofstream(outside / "store") << "";
             fs::create_symlink(outside / "store", storeFile);
         },
         false},
        {"a dangling link to outside", [&] { fs::create_symlink(outside / "store", storeFile); }, false},
        {"a folder", [&] { fs::create_directory(storeFile); }, false},
        {"a link to a file inside",
         [&] {
             std::ofstream(mFolder + "/real.sqlite") << "";
             fs::create_symlink(mFolder + "/real.sqlite", storeFile);
         },
         true},
    };
    const int savedSeverity = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the store closed and both folders empty. make() then has to run
        // before store(), because that call is the one that meets the prepared file.
        PackageLevelHandler::resetInstance();
        fs::remove_all(mFolder);
        fs::remove_all(outside);
        fs::create_directories(mFolder);
        fs::create_directories(outside);
        c.make();
        EXPECT_EQ(store().isOpen(), c.opens);
        // The first case puts an empty file outside, so existence alone proves nothing and the
        // size must still be 0. The exists() test comes first because file_size throws for a
        // missing file.
        EXPECT_FALSE(fs::exists(outside / "store") && fs::file_size(outside / "store") != 0) << "written outside";
        // SQLite names a rollback journal after the database file, so one here would mean that the
        // outside file had been opened for writing.
        EXPECT_FALSE(fs::exists(outside / "store-journal"));
    }
    Torvane::Logger::mMinimalSeverityToLog = savedSeverity;
    PackageLevelHandler::resetInstance();
    fs::remove_all(outside);
}

TEST_F(PackageLevelHandlerTest, IdsMatchWholeAndNamesByContainment)
{
    store().saveLevelPackages(json::array({{{"object_id", 12}, {"name", "Pack One"}},
                                           {{"object_id", "112"}, {"name", "Tolvek Pack"}},
                                           {{"object_id", "AB7"}, {"name", "Lost"}}}));
    for (const char* id : {"12", "112", "1234"})
        store().saveLevel(photo(id, std::string("Level 05 of ") + id, 12, 3, 0));
    // The first two are near misses for the lookup of " 05 " below: "Level 5 " has no zero and
    // "Level 05" no space at its end. The third lies in package 112. That leaves levels 12, 112
    // and 1234 as matches in package 12, and 112, the first of them in text order, is the expected
    // answer.
    store().saveLevel(photo("5", "Level 5 ", 12, 1, 1));
    store().saveLevel(photo("6", "Level 05", 12, 1, 1));
    store().saveLevel(photo("7", "level 05 , other pack", 112, 1, 1));

    struct Case {
        const char* lookup;
        const char* found;  // null: none
    };
    // Case is ignored for ids and names alike. "1" is part of both 12 and 112 but a whole id of
    // neither, so it finds nothing. "PACK" is in two names, and the expected 112 sorts before 12
    // as text.
    for (const Case& c : {Case{"12", "12"}, Case{"ab7", "AB7"}, Case{"1", nullptr}, Case{"tolvek", "112"},
                          Case{"PACK", "112"}}) {
        const auto id = store().getLevelPackageIDWithIdOrName(c.lookup);
        ASSERT_EQ(id.has_value(), c.found != nullptr) << c.lookup;
        if (c.found) {
            EXPECT_EQ(*id, c.found) << c.lookup;
        }
    }

    // The names of levels 12, 112 and 1234 all contain "12", yet only one level may come back: a
    // whole id match keeps the name search out.
    const auto levels = store().fetchLevelsWithLevelIdOrName("12");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].levelName, "Level 05 of 12");
    EXPECT_EQ(levels[0].packageId, "12") << "a number is kept as its decimal text";
    EXPECT_FALSE(store().existLevelIDWithLevelId("2"));
    // Levels 12, 112, 1234, 5 and 6; level 7 belongs to package 112 and must not be counted for
    // 12.
    EXPECT_EQ(store().fetchLevelsWithPackageIdOrName("12").size(), 5u);
    EXPECT_FALSE(store().existLevelsWithLevelPackageId("1"));

    // Level 5 as the social callback names it: " 05 " within the package.
    EXPECT_EQ(store().getLevelIDWithLevelName(" 05 ", "12"), std::optional<std::string>("112"));
    EXPECT_FALSE(store().getLevelIDWithLevelName(" 05 ", "99"));
    const auto other = store().getLevelObjectWithLevelName(" 05 ", "112");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->levelId, "7");
}

TEST_F(PackageLevelHandlerTest, SavingKnownLevelsUpdatesTheirLikesAndAnEmptyListKeepsThePackages)
{
    store().saveLevelPackages(json::array({{{"object_id", "1"}, {"name", "Pack"}}}));
    store().saveLevelPackages(json::array());
    EXPECT_EQ(store().fetchLevelPackages().size(), 1u);
    // Package 1 is known already, so it is not doubled. The packages come back in ascending order
    // although 2 was sent first.
    store().saveLevelPackages(json::array({{{"object_id", "2"}, {"name", "B"}}, {{"object_id", "1"}, {"name", "A"}}}));
    const auto packages = store().fetchLevelPackages();
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages[0].packageId, "1");
    EXPECT_EQ(packages[1].packageName, "B");

    store().saveLevel(photo("L1", "Level 01 ", "1", 3, "0"));
    // "l1" is taken for the known L1: the likes go from 3 to 9 and the user's like from 0 to 1,
    // while the first caption stays and no third level appears.
    store().saveLevel(photo("l1", "ignored caption", "1", 9, "1"));
    store().saveLevel(photo("L2", "Level 02 ", "1", 4, "1"));
    auto level = store().getLevelObjectWithLevelId("L1");
    ASSERT_TRUE(level);
    EXPECT_EQ(store().fetchLevelsWithPackageIdOrName("1").size(), 2u);
    EXPECT_EQ(level->levelName, "Level 01 ");
    EXPECT_EQ(level->numberOfLikes, "9");
    EXPECT_EQ(level->userLikes, "1");

    store().updateLevelWithLevelID("L1", {{"like_count", 10}, {"user_likes", 0}});
    EXPECT_EQ(store().getLevelObjectWithLevelId("L1")->numberOfLikes, "10");
    EXPECT_EQ(store().getLevelObjectWithLevelId("L1")->userLikes, "1") << "only the count";

    store().resetUserLikes();
    EXPECT_EQ(store().getLevelObjectWithLevelId("L1")->userLikes, "0");
    EXPECT_EQ(store().getLevelObjectWithLevelId("L2")->userLikes, "0");

    // Kept on disk across a restart.
    PackageLevelHandler::resetInstance();
    EXPECT_TRUE(std::filesystem::exists(mFolder + "/Rururuvo.sqlite"));
    // The old instance has been dropped, so this value can only come from the file opened again in
    // the same folder.
    EXPECT_EQ(store().getLevelObjectWithLevelId("L2")->numberOfLikes, "4");
    store().clearLevels();
    store().clearLevelPackages();
    EXPECT_TRUE(store().fetchLevelsWithPackageIdOrName("1").empty());
    EXPECT_TRUE(store().fetchLevelPackages().empty());
}

// The social client's answers, through the callbacks' own sink, land in the
// store: albums, photos, then like counts addressed by a numeric id.
TEST_F(PackageLevelHandlerTest, SocialAnswersReachTheStore)
{
    Rururuvo::SocialCallbacks callbacks;
    callbacks.requestSuccessful(0, json::array({{{"object_id", 40}, {"name", "Workshop"}}}));
    callbacks.requestSuccessful(1, json::array({photo(901, " 01 Gears", 40, 2, "0"), photo("902", " 02 Pipes", 40, 0, "0")}));
    // The first argument tells the kinds of answer apart: 0 for albums, 1 for photos, 2 for likes.
    // This one has neither caption nor album and must find the saved photo by id. It changes the
    // user's like as well as the count, which updateLevelWithLevelID above does not.
    callbacks.requestSuccessful(2, json::array({{{"object_id", 901}, {"like_info", {{"like_count", 7}, {"user_likes", 1}}}}}));

    EXPECT_EQ(store().getLevelPackageIDWithIdOrName("workshop"), std::optional<std::string>("40"));
    ASSERT_EQ(store().fetchLevelsWithPackageIdOrName("40").size(), 2u);
    const std::optional<PackageLevelHandler::Level> liked = store().getLevelObjectWithLevelName(" 01 ", "40");
    ASSERT_TRUE(liked.has_value());
    EXPECT_EQ(liked->levelId, "901");
    EXPECT_EQ(liked->numberOfLikes, "7");
    EXPECT_EQ(liked->userLikes, "1");
    EXPECT_EQ(store().getLevelObjectWithLevelId("902")->numberOfLikes, "0");
}

} // namespace
