/*
 * Checks how queued analytics posts are saved to files in year/month/day folders and how they are
 * read back. The tests set the clock to choose file names, since a file is named after the second
 * of its save, and each restore call hands back the posts of one file from a walk over the
 * folders. Resetting the shared manager stands for a new process: files on disk survive it, its
 * memory does not. Further tests cover the size cap, unreadable files, and links that lead out of
 * the backlog or user folder. The last cases also cover the user defaults, which live in the same
 * folder as the backlog.
 */
#include "AnalyticsTestSupport.h"

#include <fstream>
#include <functional>
#include <iterator>

using namespace AnalyticsTestSupport;

namespace {

class XKVBacklogManagerTest : public AnalyticsTest {
protected:
    void SetUp() override
    {
        AnalyticsTest::SetUp();
        // Posts need a connection to be created with, but no test here starts one of them.
        mConnection = XKVBackendConnection::create("https://analytics.test/api", "key", "secret");
    }

    // Posts numbered from first, each with a text and an integer field.
    std::vector<std::shared_ptr<XKVBackendResponse>> queue(size_t count, int first = 0)
    {
        // The method text identifies a post after it has been saved and restored: queue(3, 10)
        // gives e10, e11 and e12. The integer field shows whether value types survive as well.
        std::vector<std::shared_ptr<XKVBackendResponse>> list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(XKVBackendResponse::create(
                mConnection, XKVPostMap{{"method", "e" + std::to_string(first + static_cast<int>(i))},
                                        {"is_lat", 1},
                                        {"timestamp", std::to_string(kNow)}}));
        return list;
    }

    // Puts bytes into the backlog folder without going through the manager, for content it would
    // not write itself. The temporary stream closes at the end of its statement, so the file is
    // complete before the next step.
    void write(const std::filesystem::path& relative, const std::string& bytes)
    {
        std::filesystem::create_directories((root() / relative).parent_path());
        std::ofstream(root() / relative, std::ios::binary) << bytes;
    }

    // Asks for the shared manager at each use, because tests reset it in between and a kept
    // reference could then be stale.
    XKVBacklogManager& manager() { return XKVBacklogManager::sharedBacklogManager(); }

    std::shared_ptr<XKVBackendConnection> mConnection;
};

TEST_F(XKVBacklogManagerTest, LargeSavesSplitIntoFilesOf625FromTheFirstPostOver)
{
    struct Case {
        size_t posts;
        std::vector<std::string> files;
        std::vector<size_t> counts;
    };
    // A file holds at most 625 posts. A save that fits is named after the second alone; a larger
    // one numbers its parts from _1, so 1251 posts become files of 625, 625 and 1.
    const Case cases[] = {
        {1, {"1700000000.backlog"}, {1}},
        {625, {"1700000000.backlog"}, {625}},
        {626, {"1700000000_1.backlog", "1700000000_2.backlog"}, {625, 1}},
        {1251, {"1700000000_1.backlog", "1700000000_2.backlog", "1700000000_3.backlog"}, {625, 625, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posts);
        // The clock stands still across the cases, so files left from the previous one would share
        // the second and change the names of the new ones.
        std::filesystem::remove_all(root());
        ASSERT_TRUE(manager().saveQueueToBacklog(queue(c.posts)));
        std::vector<std::string> expected;
        for (const std::string& name : c.files)
            expected.push_back("2023/11/14/" + name);
        ASSERT_EQ(backlogFiles(), expected);
        // Number of the post that should open the next file: 0, then 625, then 1250 in the largest
        // case.
        size_t seen = 0;
        for (size_t i = 0; i < c.files.size(); ++i) {
            const auto posts = readBacklog(expected[i]);
            ASSERT_EQ(posts.size(), c.counts[i]);
            // In queue order, across the files.
            EXPECT_EQ(posts.front().at("method").printed(), "e" + std::to_string(seen));
            EXPECT_EQ(posts.front().at("is_lat").kind(), XKVPostValue::Kind::Integer);
            seen += posts.size();
        }
    }

    // A later split numbers from 1 again; the earlier files stay.
    Torvane::Clock::set(kNow + 1);
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(626)));
    const auto files = backlogFiles();
    // Three files remain from the case with 1251 posts, and this save of 626 adds two.
    EXPECT_EQ(files.size(), 5u);
    EXPECT_TRUE(std::count(files.begin(), files.end(), "2023/11/14/1700000001_1.backlog"));
    EXPECT_TRUE(std::count(files.begin(), files.end(), "2023/11/14/1700000001_2.backlog"));

    EXPECT_TRUE(manager().saveQueueToBacklog({})) << "nothing to save is a success";
    EXPECT_EQ(backlogFiles().size(), 5u);
}

// Saves four times without moving the clock, twice in one file and twice split, and then restores
// everything.
TEST_F(XKVBacklogManagerTest, SavesInOneSecondNeverOverwriteEachOther)
{
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(2, 0)));
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(3, 10)));
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(626, 100)));
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(626, 1000)));
    // A taken name gets -2 after the part number, so the second split yields _1-2 and _2-2. These
    // come first in the sorted list because '-' sorts before '.'.
    EXPECT_EQ(backlogFiles(), (std::vector<std::string>{
                                  "2023/11/14/1700000000-2.backlog", "2023/11/14/1700000000.backlog",
                                  "2023/11/14/1700000000_1-2.backlog", "2023/11/14/1700000000_1.backlog",
                                  "2023/11/14/1700000000_2-2.backlog", "2023/11/14/1700000000_2.backlog"}));
    EXPECT_EQ(readBacklog("2023/11/14/1700000000.backlog").size(), 2u);
    EXPECT_EQ(readBacklog("2023/11/14/1700000000-2.backlog").size(), 3u);
    EXPECT_EQ(readBacklog("2023/11/14/1700000000_1-2.backlog").front().at("method").printed(), "e1000");

    // Every save comes back once.
    std::vector<std::string> firstMethods;
    while (auto posts = manager().restoreQueueFromBacklog())
        firstMethods.push_back(posts->front().at("method").printed());
    // Sorted because the order among files of the same second is not what this test is about, only
    // that none is lost or returned twice.
    std::sort(firstMethods.begin(), firstMethods.end());
    // The second parts begin 625 posts after the first: 100 + 625 gives e725 and 1000 + 625 gives
    // e1625. As text, e1625 sorts before e725.
    EXPECT_EQ(firstMethods, (std::vector<std::string>{"e0", "e10", "e100", "e1000", "e1625", "e725"}));
    EXPECT_TRUE(backlogFiles().empty());
}

// Saves two files on one day and one in another year, then restores them one by one and watches
// which folders disappear.
TEST_F(XKVBacklogManagerTest, RestoringTakesOneFileAndPrunesEmptyFoldersButNeverTheRoot)
{
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(2, 0)));
    Torvane::Clock::set(kNow + 1);
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(1, 5)));
    // 2024-01-02: another year.
    Torvane::Clock::set(1704153600);
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(1, 9)));

    // The oldest file comes first and is deleted once read. Its day folder still holds the file
    // with e5, so nothing is pruned yet.
    auto posts = manager().restoreQueueFromBacklog();
    ASSERT_TRUE(posts);
    ASSERT_EQ(posts->size(), 2u);
    EXPECT_EQ(posts->at(0).at("method").printed(), "e0");
    EXPECT_EQ(posts->at(0).at("is_lat").integer(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(root() / "2023/11/14")) << "the day still has a file";

    posts = manager().restoreQueueFromBacklog();
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->at(0).at("method").printed(), "e5");
    EXPECT_FALSE(std::filesystem::exists(root() / "2023")) << "day, month and year went with the day's last file";
    EXPECT_TRUE(std::filesystem::is_directory(root() / "2024/01/02"));

    posts = manager().restoreQueueFromBacklog();
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->at(0).at("method").printed(), "e9");
    EXPECT_TRUE(std::filesystem::is_directory(root())) << "the root stays";
    EXPECT_TRUE(std::filesystem::is_empty(root()));

    EXPECT_FALSE(manager().restoreQueueFromBacklog());
    // When a walk finds nothing, the list of paths is empty and the index back at 0, so the next
    // call can start a new walk.
    EXPECT_EQ(manager().backlogFilePathsIdx(), 0);
    EXPECT_TRUE(manager().backlogFilePaths().empty());
}

TEST_F(XKVBacklogManagerTest, AFileGoneAfterTheWalkYieldsNoneAndTheNextCallMovesOn)
{
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(1, 0)));
    Torvane::Clock::set(kNow + 1);
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(1, 1)));
    Torvane::Clock::set(kNow + 2);
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(1, 2)));

    // This first call collects the paths of all three files. The file removed next is therefore
    // already on the list when its turn comes.
    ASSERT_TRUE(manager().restoreQueueFromBacklog());
    std::filesystem::remove(root() / "2023/11/14/1700000001.backlog");
    // An empty result does not prove that the backlog is empty: here the third file is still
    // waiting and comes with the next call.
    EXPECT_FALSE(manager().restoreQueueFromBacklog()) << "its turn came, it was gone";
    auto posts = manager().restoreQueueFromBacklog();
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->at(0).at("method").printed(), "e2");

    // Files written after the walk are found by the next walk.
    Torvane::Clock::set(kNow + 3);
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(1, 3)));
    posts = manager().restoreQueueFromBacklog();
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->at(0).at("method").printed(), "e3");
}

// Feeds the manager files it cannot use and checks that each leaves the walk, is named in the log
// and is kept for inspection up to a limit. The end covers a readable list with odd entries in it.
TEST_F(XKVBacklogManagerTest, FilesThatAreNoListOfPostsAreSetAsideNamedAndBounded)
{
    // A saved file with one byte gone bad: the reader refuses it whole.
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(3)));
    std::ifstream saved(root() / "2023/11/14/1700000000.backlog", std::ios::binary);
    std::string damaged((std::istreambuf_iterator<char>(saved)), {});
    // The offset of 1 puts the byte on the letter after the '<' of the first dict tag. 0xFF occurs
    // nowhere in valid UTF-8, so the damage is certain whatever the posts contain.
    damaged[damaged.find("<dict>") + 1] = '\xFF';
    std::filesystem::remove_all(root());

    const std::string plistHead = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Five contents for a limit of four kept files, so the last one has to be deleted. The last
    // two look like property lists, but one has a dictionary at the top instead of an array and
    // the other never closes its array.
    const std::string unreadable[] = {
        damaged,
        "not a property list",
        "bplist00\x01\x02\x03",
        plistHead + "<dict><key>method</key><string>x</string></dict></plist>",
        plistHead + "<array><dict><key>method</key><string>x</string></dict>",
    };
    std::vector<std::string> kept;
    // The ERROR lines are part of what is checked here, so the level has to let them through.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    for (size_t i = 0; i < std::size(unreadable); ++i) {
        const std::string& bytes = unreadable[i];
        SCOPED_TRACE(bytes);
        // The same name is used each time on purpose: the kept copies would collide, and the
        // manager has to number them.
        write("2023/11/14/1.backlog", bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(manager().restoreQueueFromBacklog());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(std::filesystem::exists(root() / "2023")) << "out of the walk, folders pruned";
        const std::string named = "The backlog file " + (root() / "2023/11/14/1.backlog").string() + " (" +
                                  std::to_string(bytes.size()) + " bytes) cannot be read";
        EXPECT_NE(log.find("ERROR:" + named), std::string::npos) << log;
        if (i < XKVBacklogManager::kMaxSetAside) {
            // The path below the backlog folder becomes one name with dashes for slashes, and
            // repeats are numbered from 2. The second file, i = 1, is kept as
            // 2023-11-14-1.backlog-2.unreadable.
            kept.push_back("2023-11-14-1.backlog" + (i ? "-" + std::to_string(i + 1) : std::string()) + ".unreadable");
            EXPECT_NE(log.find("kept as " + (root() / "unreadable" / kept.back()).string()), std::string::npos) << log;
            std::ifstream aside(root() / "unreadable" / kept.back(), std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), {}), bytes);
        } else {
            EXPECT_NE(log.find("is deleted: 4 unreadable files are kept already"), std::string::npos) << log;
        }
    }
    std::vector<std::string> there;
    for (const auto& entry : std::filesystem::directory_iterator(root() / "unreadable"))
        there.push_back(entry.path().filename().string());
    std::sort(there.begin(), there.end());
    std::sort(kept.begin(), kept.end());
    // Compares the whole folder, so a fifth file or a leftover under another name would show up
    // too.
    EXPECT_EQ(there, kept);
    EXPECT_TRUE(backlogFiles().empty()) << "set-aside files are never read or sent again";

    // Any list of dictionaries is read; what is no post field is left out.
    write("2023/11/14/2.backlog",
          plistHead + "<array><string>stray</string><dict><key>method</key><string>m</string><key>is_new_user</key>"
                      "<integer>0</integer><key>flag</key><true/><key>ratio</key><real>0.5</real>"
                      "<key>nested</key><array/></dict></array></plist>");
    const auto posts = manager().restoreQueueFromBacklog();
    ASSERT_TRUE(posts);
    // The stray string yields no post, which leaves one. In that post <true/> becomes the integer
    // 1, while the real number and the nested array are dropped without costing the other fields.
    ASSERT_EQ(posts->size(), 1u);
    EXPECT_EQ(posts->at(0), (XKVPostMap{{"method", "m"}, {"is_new_user", 0}, {"flag", 1}}));
}

// Saves four files of 20 posts each under a cap that has room for only two of them.
TEST_F(XKVBacklogManagerTest, OverTheCapTheOldestFilesGo)
{
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(20, 0)));
    const uint64_t oneFile = std::filesystem::file_size(root() / "2023/11/14/1700000000.backlog");
    // Room for two and a half files. The half absorbs that later files are slightly larger, since
    // e100 is longer than e0. The second save fits, the third pushes out the file of second 0, and
    // the fourth that of second 1.
    manager().setMaxBytes(oneFile * 2 + oneFile / 2);
    for (int second = 1; second <= 3; ++second) {
        Torvane::Clock::set(kNow + second);
        ASSERT_TRUE(manager().saveQueueToBacklog(queue(20, second * 100)));
    }
    EXPECT_EQ(backlogFiles(),
              (std::vector<std::string>{"2023/11/14/1700000002.backlog", "2023/11/14/1700000003.backlog"}));
}

// A save that cannot create its folder, or has no user folder to work in, must report false so
// that the caller knows the posts were not kept.
TEST_F(XKVBacklogManagerTest, AFolderThatCannotBeMadeFailsTheSave)
{
    std::ofstream(root()) << "a file where the folder belongs";
    EXPECT_FALSE(manager().saveQueueToBacklog(queue(3)));

    // Without settings there is no user folder any more, and the restore has to cope with that as
    // well.
    Torvane::ServiceSettings::reset();
    EXPECT_FALSE(manager().saveQueueToBacklog(queue(3))) << "no user folder, nowhere to keep them";
    EXPECT_FALSE(manager().restoreQueueFromBacklog());
}

// Replaces one level of the dated path by a link or a file, then saves. The posts must land in a
// place the walk will find again, and a folder that leads out of the backlog must not cost them.
TEST_F(XKVBacklogManagerTest, ADatedFolderLeadingOutOfTheBacklogKeepsItsPostsInTheBacklogFolderInstead)
{
    namespace fs = std::filesystem;
    // This path begins with the same text as the user folder without lying in it, so a comparison
    // of path texts alone would take it for inside. Not being below mFolder, it also has to be
    // removed by hand at the end.
    const fs::path outside = mFolder.string() + "-outside";
    const fs::path besideBacklog = mFolder / "beside";
    struct Case {
        const char* name;
        const char* at; // the dated folder replaced, below the backlog folder
        std::function<void(const fs::path&)> make;
        const char* landsIn; // below the backlog folder
    };
    // Returns a function that makes the link later, when the case runs; the target is captured by
    // value because the parameter is gone by then.
    const auto linkTo = [](fs::path target) { return [target](const fs::path& at) { fs::create_directory_symlink(target, at); }; };
    // An empty landsIn means the backlog folder itself, the fallback when the dated folder is
    // refused. A link that stays inside the backlog is followed, so its files land in other/11/14.
    // The relative link is resolved from 2023/11, where four steps up lead to 2023, the backlog
    // folder, its parent and the folder above that.
    const std::vector<Case> cases = {
        {"year linked outside", "2023", linkTo(outside), ""},
        {"month linked outside", "2023/11", linkTo(outside), ""},
        {"day linked outside", "2023/11/14", linkTo(outside), ""},
        {"day linked relatively out", "2023/11/14", linkTo("../../../../" + outside.filename().string()), ""},
        {"day dangling", "2023/11/14", linkTo(outside / "later"), ""},
        {"year chained out",
         "2023",
         [&](const fs::path& at) {
             // The first hop stays inside the backlog folder and only the second leaves it, so
             // looking at the direct target of the link would not be enough.
             fs::create_directory_symlink(root() / "hop", at);
             fs::create_directory_symlink(outside, root() / "hop");
         },
         ""},
        {"year linked into the user folder beside the backlog", "2023", linkTo(besideBacklog), ""},
        {"month is a file", "2023/11", [](const fs::path& at) { std::ofstream(at) << "x"; }, ""},
        {"year linked inside the backlog", "2023", linkTo(root() / "other"), "other/11/14"},
        {"plain", "2023/11/14", [](const fs::path&) {}, "2023/11/14"},
    };
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        fs::remove_all(outside);
        fs::remove_all(besideBacklog);
        fs::create_directories(outside);
        fs::create_directories(besideBacklog);
        fs::create_directories(root() / "other");
        // Creates the real folders above the replaced one, such as 2023/11 for a link at
        // 2023/11/14, but leaves the last name free for make.
        fs::create_directories((root() / c.at).parent_path());
        c.make(root() / c.at);
        // Drops what the manager remembers from the previous case, whose folders have just been
        // deleted.
        XKVBacklogManager::reset();

        testing::internal::CaptureStderr();
        EXPECT_TRUE(manager().saveQueueToBacklog(queue(3)));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::is_empty(outside)) << "nothing is written outside the user folder";
        EXPECT_TRUE(fs::is_empty(besideBacklog)) << "nothing is written where the walk never looks";
        const fs::path expected = root() / c.landsIn / "1700000000.backlog";
        EXPECT_TRUE(fs::is_regular_file(expected)) << expected;
        // The fallback must be reported as an error, while a link inside the backlog and the plain
        // folder are normal and must log none.
        if (std::string(c.landsIn).empty())
            EXPECT_NE(log.find("cannot hold the analytics backlog"), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

        // The next start finds the posts and sends them.
        XKVBacklogManager::reset();
        // The walk also has to pick up files that lie directly in the backlog folder, or posts
        // saved by the fallback would never be sent.
        const auto posts = manager().restoreQueueFromBacklog();
        ASSERT_TRUE(posts);
        EXPECT_EQ(posts->size(), 3u);
    }
    fs::remove_all(outside);
}

// A save that cannot fit under the cap even alone is turned down before any older file is deleted
// for it.
TEST_F(XKVBacklogManagerTest, ASaveLargerThanTheCapIsRefusedWholeAndTheOlderFilesStay)
{
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(20, 0)));
    const uint64_t oneFile = std::filesystem::file_size(root() / "2023/11/14/1700000000.backlog");
    // The cap equals three files of 20 posts, so roughly 60 posts. Neither 80 posts nor 700, split
    // into 625 and 75, can fit. The 50 posts below fit alone, but not together with the older 20,
    // so the older file goes.
    manager().setMaxBytes(oneFile * 3);
    Torvane::Clock::set(kNow + 1);
    // Written, the save would have pushed out the older file and then itself.
    EXPECT_FALSE(manager().saveQueueToBacklog(queue(80, 100)));
    EXPECT_FALSE(manager().saveQueueToBacklog(queue(700, 100))) << "split or not";
    EXPECT_EQ(backlogFiles(), std::vector<std::string>{"2023/11/14/1700000000.backlog"});
    EXPECT_TRUE(manager().saveQueueToBacklog(queue(50, 100))) << "within the cap, with the older file gone";
    EXPECT_EQ(backlogFiles(), std::vector<std::string>{"2023/11/14/1700000001.backlog"});
}

// A control character or a byte that is not UTF-8 in one post used to make
// the whole file unreadable, and the restore deleted it with every post.
TEST_F(XKVBacklogManagerTest, PostsHoldingBadCharactersRestoreWithTheRestOfTheirFile)
{
    // Five sound posts come first, so the two with bad characters are found at index 5 and 6 of
    // the same file.
    auto list = queue(5);
    list.push_back(XKVBackendResponse::create(mConnection, XKVPostMap{{"method", "ctl\x01"}, {"data", "{\"a\":\"\x01\"}"}}));
    list.push_back(XKVBackendResponse::create(mConnection, XKVPostMap{{"method", "byte\xff"}, {"k\xff", "v"}}));
    ASSERT_TRUE(manager().saveQueueToBacklog(list));
    const auto posts = manager().restoreQueueFromBacklog();
    ASSERT_TRUE(posts);
    ASSERT_EQ(posts->size(), 7u);
    EXPECT_EQ(posts->at(4).at("method").printed(), "e4");
    // EF BF BD is the UTF-8 form of the replacement character U+FFFD. It takes the place of the
    // control character, which XML 1.0 does not allow, and of the byte that is not UTF-8, in keys
    // as well as in values. The rest of each text is unchanged.
    EXPECT_EQ(posts->at(5).at("method").printed(), "ctl\xEF\xBF\xBD");
    EXPECT_EQ(posts->at(5).at("data").printed(), "{\"a\":\"\xEF\xBF\xBD\"}");
    EXPECT_EQ(posts->at(6).at("method").printed(), "byte\xEF\xBF\xBD");
    EXPECT_EQ(posts->at(6).count("k\xEF\xBF\xBD"), 1u);
}

// Covers the restore that leaves deletion to the caller: the file is read and remembered as held,
// and goes only when it is released.
TEST_F(XKVBacklogManagerTest, AHeldFileStaysUntilReleasedAndIsNotReadAgain)
{
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(2, 0)));
    Torvane::Clock::set(kNow + 1);
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(1, 5)));

    std::string held;
    // Passing a string switches from deleting to holding. The string receives the full path, which
    // is what releaseBacklogFile takes later.
    auto posts = manager().restoreQueueFromBacklog(&held);
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->at(0).at("method").printed(), "e0");
    EXPECT_EQ(held, (root() / "2023/11/14/1700000000.backlog").string());
    EXPECT_EQ(backlogFiles().size(), 2u) << "still on disk";

    std::string second;
    posts = manager().restoreQueueFromBacklog(&second);
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->at(0).at("method").printed(), "e5");
    // Both files are still on disk, but having been handed out already they must not be read twice
    // in one run.
    EXPECT_FALSE(manager().restoreQueueFromBacklog()) << "a new walk skips the held files";
    EXPECT_EQ(backlogFiles().size(), 2u);

    manager().releaseBacklogFile(held);
    EXPECT_EQ(backlogFiles(), std::vector<std::string>{"2023/11/14/1700000001.backlog"});
    manager().releaseBacklogFile(second);
    EXPECT_TRUE(std::filesystem::is_empty(root())) << "folders pruned as a plain restore does";

    // A new process holds nothing: what the last one held is read again.
    ASSERT_TRUE(manager().saveQueueToBacklog(queue(1, 9)));
    ASSERT_TRUE(manager().restoreQueueFromBacklog(&held));
    // Which files are held is known only in memory. After the reset the unreleased file counts as
    // new, so its post comes back a second time instead of being lost.
    XKVBacklogManager::reset();
    posts = manager().restoreQueueFromBacklog();
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->at(0).at("method").printed(), "e9");
}

// Makes the whole analytics folder a link to a folder elsewhere, then tries to save and restore
// both the backlog and the defaults.
TEST_F(XKVBacklogManagerTest, AnAnalyticsFolderLinkingElsewhereIsNeitherWrittenNorRead)
{
    const std::filesystem::path elsewhere = mFolder.string() + "-elsewhere";
    // The target gets a backlog file and a defaults file beforehand, so that reading either would
    // leave a visible trace.
    std::filesystem::create_directories(elsewhere / "2023/11/14");
    std::ofstream(elsewhere / "2023/11/14/1.backlog") << "kept";
    std::ofstream(elsewhere / "defaults.json") << R"({"XKVFirstTimeUser": 5})";
    // Works only while nothing exists at root(), since a link cannot be made over an existing
    // path.
    std::filesystem::create_directory_symlink(elsewhere, root());
    // Makes the defaults load again, now with the link in place.
    XKVUserDefaults::reset();

    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager().saveQueueToBacklog(queue(3)));
    EXPECT_FALSE(manager().restoreQueueFromBacklog());
    // The defaults neither: read as none, kept for the run, not written.
    XKVUserDefaults& defaults = XKVUserDefaults::standardUserDefaults();
    // The file behind the link says 5, so a value here would mean that it had been read.
    EXPECT_FALSE(defaults.integerForKey("XKVFirstTimeUser"));
    defaults.setInteger("XKVFirstTimeUser", 0);
    EXPECT_FALSE(defaults.synchronize());
    // The value set above still holds for this run although writing it failed.
    EXPECT_EQ(defaults.integerForKey("XKVFirstTimeUser"), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no analytics backlog is kept"), std::string::npos) << log;
    EXPECT_NE(log.find("the analytics defaults last for this run only"), std::string::npos) << log;

    // Lists the complete tree behind the link. The text "kept" is no property list, so had the
    // restore read that file, it would have been moved aside or deleted and the list would differ.
    std::vector<std::string> there;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(elsewhere))
        there.push_back(std::filesystem::relative(entry.path(), elsewhere).string());
    std::sort(there.begin(), there.end());
    EXPECT_EQ(there, (std::vector<std::string>{"2023", "2023/11", "2023/11/14", "2023/11/14/1.backlog", "defaults.json"}));
    std::ifstream in(elsewhere / "defaults.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"XKVFirstTimeUser": 5})");
    std::filesystem::remove_all(elsewhere);
}

// Varies what stands at the name "unreadable" in the backlog folder and checks where a file that
// cannot be read ends up.
TEST_F(XKVBacklogManagerTest, TheSetAsideFolderKeepsFilesOnlyWhereItLeadsInsideTheUserFolder)
{
    const std::filesystem::path outside = mFolder.string() + "-outside";
    const std::filesystem::path inside = mFolder / "kept-elsewhere";
    struct Case {
        const char* name;
        std::filesystem::path linkTarget; // empty: a plain folder, made by the backlog itself
        std::filesystem::path keptIn;     // empty: nothing may be kept anywhere
    };
    // A link is accepted as long as it ends inside the user folder, even at the analytics folder
    // itself. For a link that leads outside or to nothing, the file is kept nowhere.
    const Case cases[] = {
        {"plain folder", {}, root() / "unreadable"},
        {"link inside the user folder", inside, inside},
        {"link to the analytics folder", root(), root()},
        {"link outside the user folder", outside, {}},
        {"link leading nowhere", mFolder / "missing", {}},
    };
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root());
        std::filesystem::remove_all(outside);
        std::filesystem::remove_all(inside);
        std::filesystem::create_directories(outside);
        std::filesystem::create_directories(inside);
        // The folder has to exist before the link can be made in it.
        std::filesystem::create_directories(root());
        if (!c.linkTarget.empty())
            std::filesystem::create_directory_symlink(c.linkTarget, root() / "unreadable");
        write("2023/11/14/1.backlog", "not a property list");

        testing::internal::CaptureStderr();
        EXPECT_FALSE(manager().restoreQueueFromBacklog());
        const std::string log = testing::internal::GetCapturedStderr();
        // This has to hold even where the set-aside folder is the analytics folder itself: the
        // file then lies there, but under its .unreadable name.
        EXPECT_TRUE(backlogFiles().empty()) << "the unreadable file leaves the walk in every case";
        EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing is written outside the user folder";
        if (c.keptIn.empty()) {
            EXPECT_NE(log.find("cannot be made inside the user folder, nothing is kept there"),
                      std::string::npos)
                << log;
            // A link to a missing folder must not cause that folder to be created, even though it
            // would lie inside the user folder.
            EXPECT_FALSE(std::filesystem::exists(mFolder / "missing"));
        } else {
            const std::filesystem::path kept = c.keptIn / "2023-11-14-1.backlog.unreadable";
            EXPECT_NE(log.find("kept as"), std::string::npos) << log;
            // The kept copy must hold the same bytes under the link's real target, not just be
            // announced in the log.
            std::ifstream aside(kept, std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), {}), "not a property list");
        }
    }
    std::filesystem::remove_all(outside);
}

// Here the analytics folder is real and only defaults.json is a link, so the check on the folder
// alone would not notice it.
TEST_F(XKVBacklogManagerTest, ADefaultsFileLinkingElsewhereIsNeitherReadNorReplaced)
{
    const std::filesystem::path elsewhere = mFolder.string() + "-elsewhere.json";
    std::ofstream(elsewhere) << R"({"XKVFirstTimeUser": 5})";
    std::filesystem::create_directories(root());
    std::filesystem::create_symlink(elsewhere, root() / "defaults.json");
    XKVUserDefaults::reset();

    // The captured text is thrown away below; the capture only keeps expected messages out of the
    // test output.
    testing::internal::CaptureStderr();
    XKVUserDefaults& defaults = XKVUserDefaults::standardUserDefaults();
    EXPECT_FALSE(defaults.integerForKey("XKVFirstTimeUser"));
    defaults.setInteger("XKVFirstTimeUser", 0);
    EXPECT_FALSE(defaults.synchronize());
    testing::internal::GetCapturedStderr();
    // Two ways of writing have to be ruled out. Replacing the file would turn the link into a
    // plain file, which this line catches; writing through the link would change the target, which
    // the comparison below catches.
    EXPECT_TRUE(std::filesystem::is_symlink(root() / "defaults.json"));
    std::ifstream in(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"XKVFirstTimeUser": 5})");
    std::filesystem::remove(elsewhere);
}

} // namespace
