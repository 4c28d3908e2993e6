/*
 * Checks the content of the shipped seed database: its version, the rows a first start reads, the
 * state of the first level pack and the gallery items. Each test gets a fresh copy in its own
 * temporary folder, opened through DatabaseManager, and queries it with DatabaseIterator, whose
 * next() has to succeed before a column is read. The gallery test also loads the shipped text
 * table, so it sets up and clears the text and file managers itself.
 */
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;

namespace {

// The shipped seed database, read through the engine's database layer the way
// the game reads its user copy. A copy is opened so the test never touches the
// committed file.
class SeedDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters with a unique suffix, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/seed-db-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const std::string copy = mFolder + "/tillow-Lite.db";
        // Throws when the seed is absent, so a missing file fails these tests instead of skipping
        // them.
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", copy);
        ASSERT_TRUE(DatabaseManager::openDatabase(copy));
    }

    void TearDown() override
    {
        // Reset comes before the folder is removed, so the file is not deleted while the database
        // layer still uses it.
        DatabaseManager::reset();
        std::filesystem::remove_all(mFolder);
    }

    std::string mFolder;
};

TEST_F(SeedDatabaseTest, AnswersTheVersionQuery)
{
    DatabaseIterator it("Value", "Settings", "Name='DatabaseVersion'");
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getIntAtIndex(0), 1);
    // A second row would make the version depend on which one is read first.
    EXPECT_FALSE(it.next());
}

TEST_F(SeedDatabaseTest, FirstStartRowsAskForAnInstallIdAndTheAgeGate)
{
    struct Case {
        const char* event;
        int value;
    };
    const Case cases[] = {{"GUID", -1}, {"EDOB", 0}, {"PreferredLanguage", -1}};
    for (const Case& c : cases) {
        DatabaseIterator it("EventValue", "PlayerData", std::string("EventName='") + c.event + "'");
        ASSERT_TRUE(it.next()) << c.event;
        EXPECT_EQ(it.getIntAtIndex(0), c.value) << c.event;
    }
    // The preferred language is kept in PlayerData, as checked above, and must not have a second
    // home in Settings.
    EXPECT_EQ(DatabaseManager::numResults("Name", "Settings", "Name='PreferredLanguage'"), 0);
}

TEST_F(SeedDatabaseTest, FirstPackOpensOnItsFirstLevelInIdOrder)
{
    DatabaseIterator pack("ID, Unlocked, StarsRequired", "LevelPackInfo", "PackName='LP_ONE'");
    ASSERT_TRUE(pack.next());
    EXPECT_EQ(pack.getIntAtIndex(0), 2);
    EXPECT_TRUE(pack.getBoolAtIndex(1));
    EXPECT_EQ(pack.getIntAtIndex(2), 0);

    // Rows read without ORDER BY must come in ID order.
    DatabaseIterator levels("SELECT ID, Unlocked FROM LevelInfo WHERE PackName='LP_ONE'");
    // Starting at 0 with a strict comparison demands positive, rising IDs without repeats.
    int previous = 0;
    bool first = true;
    while (levels.next()) {
        EXPECT_GT(levels.getIntAtIndex(0), previous);
        // first is true for the opening row only, so exactly that level may be unlocked: IDs 4, 5,
        // 6 would have to read true, false, false.
        EXPECT_EQ(levels.getBoolAtIndex(1), first);
        previous = levels.getIntAtIndex(0);
        first = false;
    }
    // The flag is cleared inside the loop, so it is still true if the query returned nothing.
    // Without this check an empty pack would pass.
    EXPECT_FALSE(first) << "LP_ONE has no levels";
}

// A gallery item is known by its collectible ID everywhere: its picture
// ("collectible_NN" draws NN), its tile, its bonus row and its name in every
// language name the same number.
TEST_F(SeedDatabaseTest, EveryItemIsNamedWithTheNumberItsPictureShows)
{
    using Torvane::TextManager;
    // Both managers are shared by the whole process. They are cleared first so that texts and base
    // paths from another test cannot answer the lookups below.
    TextManager::reset();
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    const std::vector<Torvane::Language> languages = {
        Torvane::LANGUAGE_ENGLISH_NTSC,       Torvane::LANGUAGE_FRENCH_NTSC, Torvane::LANGUAGE_ITALIAN,
        Torvane::LANGUAGE_GERMAN,             Torvane::LANGUAGE_DUTCH,       Torvane::LANGUAGE_SPANISH_NTSC,
        Torvane::LANGUAGE_JAPANESE,           Torvane::LANGUAGE_KOREAN,      Torvane::LANGUAGE_CHINESE_SIMPLIFIED,
        Torvane::LANGUAGE_CHINESE_TRADITIONAL, Torvane::LANGUAGE_RUSSIAN};
    TextManager::loadScriptFromTSV("/Script/VL.txt", languages);

    DatabaseIterator items("ID, Basename", "CollectibleInfo");
    int rows = 0;
    while (items.next()) {
        ++rows;
        const int id = items.getIntAtIndex(0);
        char picture[32];
        // The picture number is padded to two digits and the number in the name is not: item 7
        // needs "collectible_07" but a name ending in " 7".
        std::snprintf(picture, sizeof picture, "collectible_%02d", id);
        EXPECT_EQ(items.getStringAtIndex(1), picture);
        // The leading space keeps a longer number from matching: a name ending in " 12" does not
        // end in " 2".
        const std::string number = " " + std::to_string(id);
        for (Torvane::Language language : languages) {
            const std::string name = TextManager::getString("ITEM_NAME_" + std::to_string(id), language);
            // The size test comes first because the subtraction after it would wrap around for a
            // name shorter than the number. Being strictly greater, it also demands some text
            // before the number.
            EXPECT_TRUE(name.size() > number.size() &&
                        name.compare(name.size() - number.size(), number.size(), number) == 0)
                << "item " << id << " in " << TextManager::languageToString(language) << " is named " << name;
        }
    }
    // Guards against a query that returns too few rows, or none, in which case the loop would have
    // checked little or nothing.
    EXPECT_EQ(rows, 60);
    // The fixture's TearDown resets only the database, so this test clears the other two managers
    // itself.
    TextManager::reset();
    Torvane::FileManager::reset();
}

} // namespace
