/*
 * Runs several CloudStore objects on one temporary folder to check how a value passes between
 * them. A value given to setString stays in its own store until synchronize writes it to the
 * folder, and another store picks it up in its own synchronize. That store's observer is then
 * called from the following update, so the order setString, synchronize, synchronize, update
 * matters in the tests. The last test covers input that must leave no trace: unusable keys,
 * oversized values, odd folder entries and a folder that cannot be used.
 */
#include "Host/CloudStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using Rururuvo::CloudStore;

namespace {

class CloudStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rururuvo-cloud-XXXXXX";
        // mkdtemp fills in the X characters in place, which is why the pattern is a writable array
        // and is read after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        mFolder = mRoot + "/cloud";
    }
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    std::string mRoot;
    // SetUp names this folder without creating it, so a store has to make it. Being below mRoot,
    // it leaves room for files that lie outside the store.
    std::string mFolder;
};

TEST_F(CloudStoreTest, TwoStoresOnOneFolderSeeEachOtherAfterSynchronizing)
{
    CloudStore a(mFolder);
    CloudStore b(mFolder);
    int bChanges = 0;
    b.setExternalChangeObserver([&] { ++bChanges; });

    a.setString("A:UP;", "LevelPackInfo");
    std::string value;
    EXPECT_TRUE(a.stringForKey("LevelPackInfo", value));
    EXPECT_TRUE(b.synchronize());
    EXPECT_FALSE(b.stringForKey("LevelPackInfo", value)) << "nothing leaves a store before its synchronize";

    EXPECT_TRUE(a.synchronize());
    // The value is in the folder by now, but b has not synchronized since, so its update has
    // nothing to announce.
    b.update();
    EXPECT_EQ(bChanges, 0);
    EXPECT_TRUE(b.synchronize());
    EXPECT_EQ(bChanges, 0) << "the change is announced on the next frame, not inside synchronize";
    b.update();
    EXPECT_EQ(bChanges, 1);
    b.update();
    EXPECT_EQ(bChanges, 1);
    ASSERT_TRUE(b.stringForKey("LevelPackInfo", value));
    EXPECT_EQ(value, "A:UP;");

    // Synchronizing again without news, or reading back one's own write, is no change.
    EXPECT_TRUE(b.synchronize());
    // b is the writer here, so the next synchronize finds its own value in the folder and the
    // count stays at 1.
    b.setString("B:up;", "LevelPackInfo");
    EXPECT_TRUE(b.synchronize());
    b.update();
    EXPECT_EQ(bChanges, 1);

    // A new store starts from what the folder holds, without an announcement.
    CloudStore c(mFolder);
    int cChanges = 0;
    c.setExternalChangeObserver([&] { ++cChanges; });
    ASSERT_TRUE(c.stringForKey("LevelPackInfo", value));
    EXPECT_EQ(value, "B:up;");
    c.synchronize();
    c.update();
    EXPECT_EQ(cChanges, 0);
}

TEST_F(CloudStoreTest, PendingValuesWinOverTheFolderAndEmptyValuesAreValues)
{
    CloudStore a(mFolder);
    CloudStore b(mFolder);
    a.setString("from a", "LevelInfo");
    a.synchronize();
    // b was built before a wrote and has not synchronized since. Its pending empty string must
    // replace "from a" in the folder instead of being overwritten by it.
    b.setString("", "LevelInfo");
    b.synchronize();
    // Starting from "x" shows that the call really writes the empty string and does not just leave
    // the variable alone.
    std::string value = "x";
    ASSERT_TRUE(b.stringForKey("LevelInfo", value));
    EXPECT_EQ(value, "");
    a.synchronize();
    ASSERT_TRUE(a.stringForKey("LevelInfo", value));
    EXPECT_EQ(value, "");
    // No temporary file is left beside the values.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
        EXPECT_EQ(entry.path().extension(), ".value") << entry.path();
        ++files;
    }
    // Two stores wrote the same key, and both writes must end in one file.
    EXPECT_EQ(files, 1);
}

TEST_F(CloudStoreTest, RefusesHostileKeysFilesAndFolders)
{
    CloudStore a(mFolder);
    for (const char* key : {"", "../x", "a/b", ".hidden", "a b", "x\\y"}) {
        // A refused key is dropped at once: it cannot be read back even from the store that was
        // given it, whereas a good key is readable before any synchronize.
        a.setString("v", key);
        std::string value;
        EXPECT_FALSE(a.stringForKey(key, value)) << key;
    }
    ASSERT_TRUE(a.synchronize());
    EXPECT_TRUE(std::filesystem::is_empty(mFolder));

    // A value too large to be progress is not read; a folder entry that is
    // not a regular file is passed over.
    std::ofstream(mFolder + "/Big.value") << std::string(CloudStore::MAX_VALUE_BYTES + 1, 'x');
    std::filesystem::create_directory(mFolder + "/Dir.value");
    a.synchronize();
    std::string value;
    EXPECT_FALSE(a.stringForKey("Big", value));
    EXPECT_FALSE(a.stringForKey("Dir", value));

    // A regular file stands where the folder should be, so the store cannot work there. Setting a
    // value must still be harmless, and synchronize must report failure.
    std::ofstream(mRoot + "/file") << "x";
    CloudStore unusable(mRoot + "/file");
    EXPECT_FALSE(unusable.isAvailable());
    unusable.setString("v", "LevelInfo");
    EXPECT_FALSE(unusable.synchronize());
    EXPECT_FALSE(CloudStore("").isAvailable());
}

} // namespace
