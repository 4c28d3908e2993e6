/*
 * Runs archive downloads end to end through an asset manager and a local HTTP server, then calls
 * the unzip handler directly for its depth and name rules. The fixture serves the archive bytes,
 * enters the asset in the manager's catalog and starts the download under an id equal to the
 * asset's name. Tests pump the main thread until the recorder has seen an ending for that id, and
 * only then look at the notifications and the disk. Folder snapshots show what was merged, kept or
 * left untouched.
 */
#include "XKVDownloadTestSupport.h"

#include "XKVAssetManager.h"
#include "XKVUnzipHandler.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using Torvane::ServiceSettings;
using TestSupport::pumpMainThreadUntil;
using namespace XKVAssetsTest;
namespace fs = std::filesystem;

namespace {

class XKVAssetUnpackTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        ServiceSettings::set("assets_url", mServer.url("/zolt"));
        mManager = std::make_unique<XKVAssetManager>(mHome, "Main", "en", "hd", "1.0");
        mManager->setNetworkReachabilityMode(0);
        mManager->setMaxConcurrentDownloads(8);
        mManager->setMinFileSpace(1000);
        // Reports 1 GiB (1073741824 bytes) free whatever the machine really has, so results don't
        // depend on its disk.
        mManager->setFreeSpaceProbe([](const std::string&) { return std::optional<uint64_t>(uint64_t(1) << 30); });
    }
    void TearDown() override
    {
        // The manager goes first, while the server and the shared copier that the base class winds
        // down are still there.
        mManager.reset();
        DownloadTest::TearDown();
    }

    // Serves the archive for a new asset and queues its download.
    void download(const std::string& name, const std::string& fileName, const std::string& bytes,
                  bool toSubdirectory, uint64_t uncompressed = 0, bool withDigest = true)
    {
        LocalHttpServer::Reply reply;
        reply.body = bytes;
        reply.contentType = "application/zip";
        // The reply has to be in place before the download starts. "Main" repeats the second
        // argument the manager was built with.
        mServer.setReply("/zolt//downloadasset/Main/" + name, reply);
        XKVAsset asset;
        asset.assetName = name;
        asset.assetFileName = fileName;
        asset.assetVersion = "1";
        asset.isArchive = true;
        asset.doExtractToSubdirectory = toSubdirectory;
        asset.fileSizeCompressed = bytes.size();
        asset.fileSizeUncompressed = uncompressed;
        // The digest is taken over the very bytes served, so even a damaged archive passes the
        // digest check and gets as far as unpacking.
        asset.sha256 = withDigest ? sha256Of(bytes) : std::string();
        // The download call below passes just a name, so the catalog entry must already hold the
        // file name, sizes and digest.
        mManager->currentLocalAssetCatalog()[name] = asset;
        mManager->downloadAssetNamed(name, userInfoWithId(name));
    }

    LocalHttpServer mServer;
    std::unique_ptr<XKVAssetManager> mManager;
    DownloadRecorder recorder;
};

TEST_F(XKVAssetUnpackTest, ArchivesMergeIntoTheirTargetAndLeaveNothingBehind)
{
    // "dir/" has a folder entry of its own while "newdir" and "newdir/deep" are merely implied by
    // their files, so both ways of creating folders are exercised.
    const std::string archive = makeZip({{"dir/", ""},
                                         {"dir/replace.txt", "new"},
                                         {"dir/added.txt", "added"},
                                         {"newdir/a.txt", "a"},
                                         {"newdir/deep/b.txt", "b"},
                                         {"top.txt", "top"}});
    // "merged" starts with a folder holding two files the archive lacks, which must survive, and
    // one it replaces. "renamed" starts with no folder at all, and "beside" unpacks straight into
    // home, over the old top.txt.
    write("home/merged/keep.txt", "keep");
    write("home/merged/dir/old.txt", "old");
    write("home/merged/dir/replace.txt", "old");
    write("home/top.txt", "old top");
    write("home/dir/old.txt", "old");
    download("merged", "merged.zip", archive, true);
    download("renamed", "renamed.zip", archive, true);
    download("beside", "beside.zip", archive, false);
    download("undigested", "undigested.zip", archive, true, 0, false);
    // Waiting with ASSERT also guards the back() calls below: an ended download has at least one
    // recorded notification, whereas back() on an empty vector is undefined.
    for (const char* name : {"merged", "renamed", "beside", "undigested"})
        ASSERT_TRUE(pumpMainThreadUntil([&] { return recorder.ended(name); })) << name;

    const std::map<std::string, std::string> unpacked = {
        {"dir", "folder"},       {"dir/replace.txt", "new"}, {"dir/added.txt", "added"},  {"newdir", "folder"},
        {"newdir/a.txt", "a"},   {"newdir/deep", "folder"},  {"newdir/deep/b.txt", "b"},  {"top.txt", "top"}};
    auto merged = unpacked;
    merged["keep.txt"] = "keep";
    merged["dir/old.txt"] = "old";
    EXPECT_EQ(recorder.of("merged").back().name, DownloadSucceededNotification);
    EXPECT_EQ(snapshot(mHome + "/merged"), merged);
    EXPECT_EQ(recorder.of("renamed").back().name, DownloadSucceededNotification);
    EXPECT_EQ(snapshot(mHome + "/renamed"), unpacked);
    EXPECT_EQ(recorder.of("beside").back().name, DownloadSucceededNotification);
    EXPECT_EQ(read("home/top.txt"), "top");
    EXPECT_EQ(read("home/dir/old.txt"), "old");
    EXPECT_EQ(read("home/newdir/deep/b.txt"), "b");

    const auto refused = recorder.of("undigested").back();
    EXPECT_EQ(refused.name, DownloadFailedNotification);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, XKVAssetDownloader::kErrorDigestMismatch) << "only checked archives are unpacked";
    EXPECT_FALSE(fs::exists(mHome + "/undigested"));

    // symlink_status doesn't follow links, so even a dangling link under one of these names counts
    // as left behind.
    for (const char* left : {"merged.zip", "renamed.zip", "beside.zip", "undigested.zip", "merged_TMP", "renamed_TMP",
                             "beside_TMP", "undigested_TMP"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(mHome + "/" + left))) << left;
}

// Puts all the refused archives through the manager at once. Each must fail with the unpack error,
// and the home folder must look exactly as before, including earlier entries of an archive whose
// later entry is bad, such as ok.txt in "parent".
TEST_F(XKVAssetUnpackTest, HostileArchivesAreRefusedWholeAndTouchNothing)
{
    const std::string plain = makeZip({{"ok.txt", "fine"}});
    struct Case {
        std::string name;
        std::string bytes;
        std::string extension = ".zip";
        uint64_t uncompressed = 0;
    };
    // The first five break the name rules. "link" stores a symbolic link and then a file beneath
    // it, "fifo" has the mode of a named pipe, and "planted" has an ordinary name that meets a
    // link already on disk. "total" unpacks to 600 + 600 = 1200 bytes against a declared 1000.
    // "cut" loses its last 30 bytes, which takes the 22-byte end record and part of the central
    // directory. "rar" is a valid zip under another extension.
    std::vector<Case> cases = {
        {"parent", makeZip({{"ok.txt", "fine"}, {"../evil", "evil"}})},
        {"absolute", makeZip({{"/abs", "evil"}})},
        {"backslash", makeZip({{"a\\b", "evil"}})},
        {"drive", makeZip({{"C:x", "evil"}})},
        {"climb", makeZip({{"ok/../../x", "evil"}})},
        {"link", makeZip({{"link", "../../canary", 0120777}, {"link/evil", "evil"}})},
        {"fifo", makeZip({{"pipe", "", 010644}})},
        {"empty", makeZip({{"a//b", "evil"}})},
        {"planted", makeZip({{"sub/x", "evil"}})},
        {"huge", makeZip({{"big", std::string(100, 'x')}})},
        {"grows", makeZip({{"grow", std::string(1000, 'x')}})},
        {"total", makeZip({{"a", std::string(600, 'x')}, {"b", std::string(600, 'y')}}), ".zip", 1000},
        {"cut", plain.substr(0, plain.size() - 30)},
        {"crc", makeZip({{"c.txt", "content"}})},
        {"rar", plain, ".rar"},
        {"garbage", "not an archive at all"},
    };
    // Patching has to precede download(), which hashes the bytes; done later, the digest would no
    // longer match what is meant to be served. "huge" then claims 4294967295 bytes, above the 1
    // GiB reported free, and "grows" claims 10 while holding 1000.
    for (Case& c : cases) {
        if (c.name == "huge")
            patchZip(c.bytes, 0, "size", 0xFFFFFFFFu);
        if (c.name == "grows")
            patchZip(c.bytes, 0, "size", 10);
        if (c.name == "crc")
            patchZip(c.bytes, 0, "crc", 0x12345678u);
    }
    write("canary/c.txt", "canary");
    // Gives every case an existing target whose contents must survive. It also creates
    // home/planted, without which the link below could not be made.
    for (const Case& c : cases)
        write("home/" + c.name + "/keep.txt", "keep " + c.name);
    // Relative to home/planted this leads to the canary folder, so writing "sub/x" through the
    // link would add a file there.
    fs::create_directory_symlink("../../canary", mHome + "/planted/sub");
    // Taken once the setup is complete and before the first download. The canary needs its own
    // snapshot, because it lies outside home and a snapshot doesn't descend through links.
    const auto homeBefore = snapshot(mHome);
    const auto canaryBefore = snapshot(mFolder + "/canary");

    for (const Case& c : cases)
        download(c.name, c.name + c.extension, c.bytes, true, c.uncompressed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pumpMainThreadUntil([&] { return recorder.ended(c.name); }));
        const auto seen = recorder.of(c.name);
        // Each match adds one, so a download that reported two endings, say a failure and then a
        // cancellation, would give 2 and fail.
        int ends = 0;
        for (const auto& s : seen)
            ends += s.name == DownloadFailedNotification || s.name == DownloadSucceededNotification ||
                    s.name == DownloadCancelledNotification;
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(seen.back().name, DownloadFailedNotification);
        ASSERT_TRUE(seen.back().error);
        EXPECT_EQ(seen.back().error->code, XKVAssetDownloader::kErrorUnpackFailed);
        EXPECT_FALSE(seen.back().error->description.empty());
    }
    EXPECT_EQ(snapshot(mHome), homeBefore);
    EXPECT_EQ(snapshot(mFolder + "/canary"), canaryBefore);
    // From home/parent, "../evil" would land in home, which the snapshot covers; this looks one
    // folder further up.
    EXPECT_FALSE(fs::exists(mFolder + "/evil"));
    EXPECT_FALSE(fs::exists("/abs"));
}

// A name is made folder by folder: past a fixed depth it is refused before
// anything is written, so a name thousands of folders deep costs nothing.
TEST(XKVUnzipHandlerDepth, NamesDeeperThanTheBoundAreRefusedUnwritten)
{
    char pattern[] = "/tmp/xkv-depth-XXXXXX";
    // mkdtemp replaces the X's in the array itself, so the path is copied from it only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    // Counts the file as a level: 1 gives "f.txt" and 3 gives "d/d/f.txt".
    const auto deep = [](size_t levels) {
        std::string name;
        for (size_t i = 1; i < levels; ++i)
            name += "d/";
        return name + "f.txt";
    };
    struct Case {
        size_t levels;
        bool unpacked;
    };
    // The bound itself must pass and one more must fail, which pins the comparison exactly.
    for (const Case c : {Case{1, true}, Case{XKVUnzipHandler::kMaxEntryDepth, true},
                         Case{XKVUnzipHandler::kMaxEntryDepth + 1, false}, Case{3000, false}}) {
        SCOPED_TRACE(c.levels);
        const fs::path archive = folder / "deep.zip";
        // top.txt precedes the deep name, so a handler that checked names while writing would
        // leave it behind. The temporary stream closes at the end of this statement, before the
        // archive is read.
        std::ofstream(archive, std::ios::binary) << makeZip({{"top.txt", "top"}, {deep(c.levels), "deep"}});
        XKVUnzipHandler::Limits limits;
        limits.freeSpace = uint64_t(1) << 30;
        std::string reason;
        const fs::path out = folder / "out";
        EXPECT_EQ(XKVUnzipHandler::extractInto(archive.string(), out.string(), limits, reason), c.unpacked) << reason;
        if (c.unpacked) {
            EXPECT_TRUE(fs::exists(out / deep(c.levels)));
        } else {
            EXPECT_NE(reason.find(std::to_string(c.levels) + " levels deep"), std::string::npos) << reason;
            EXPECT_FALSE(fs::exists(out / "top.txt")) << "refused before anything is written";
        }
        // Clears the output between cases; a top.txt left by an accepted archive would fail the
        // check on the next refused one.
        fs::remove_all(out);
    }
    fs::remove_all(folder);
}

TEST(XKVUnzipHandlerNames, OnlyPlainRelativeNamesPass)
{
    // Two dots are refused only as a whole component, so "..a" passes and "a/.." doesn't. The last
    // name needs its explicit length, since a plain literal would end at the null byte and test
    // "a".
    const std::vector<std::pair<std::string, bool>> names = {
        {"a.txt", true},     {"dir/a.txt", true}, {"a/b/c", true},   {"..a", true},        {"", false},
        {"/a", false},       {"../a", false},     {"a/../b", false}, {"a/..", false},      {"a\\b", false},
        {"C:a", false},      {"c:/a", false},     {"a//b", false},   {std::string("a\0b", 3), false},
    };
    for (const auto& name : names)
        EXPECT_EQ(XKVUnzipHandler::isSafeEntryName(name.first), name.second) << name.first;
}

} // namespace
