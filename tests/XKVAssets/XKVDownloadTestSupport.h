/*
 * Supplies what the download tests share: a recorder of notifications, builders for zip archives
 * and digests, a folder snapshot, and a fixture that controls reachability. The recorder files
 * each notification under the "id" in the item's user information, so a download must be started
 * with userInfoWithId for its events to be found. Archives are built as byte strings, may be
 * patched, and are then hashed and served. The fixture puts the shared copier, reachability and
 * cache back after each test.
 */
#pragma once

#include "XKVAssetsTestSupport.h"

#include "EasyReachability.h"
#include "EasyURLCopy.h"
#include "XKVAssetDownloader.h"

#include "Utilities/NotificationCenter.h"

#include <minizip/zip.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace XKVAssetsTest {

// Every download notification as the main thread saw it.
struct DownloadRecorder {
    // Holds copies, so a record stays usable after the notification it came from is gone.
    struct Seen {
        std::string name;
        std::string id; // the "id" of the item's user information
        std::string percent;
        std::optional<XKVError> error;
        bool onMainThread = true;
    };

    DownloadRecorder()
    {
        // The observers capture this, so the recorder must stay at its address until the
        // notification center is reset, which the base TearDown does before fixture members are
        // destroyed.
        for (const char* name : {DownloadStartedNotification, DownloadProgressUpdateNotification,
                                 DownloadSucceededNotification, DownloadFailedNotification,
                                 DownloadCancelledNotification})
            Torvane::NotificationCenter::addObserver(name, [this](const std::string& seenName, const void* object) {
                const auto* notification = static_cast<const XKVAssetDownloadNotification*>(object);
                Seen seen;
                seen.name = seenName;
                const Torvane::PropertyListValue* id = notification->item->userInfo().find("id");
                // A missing id or percent is recorded as empty text, not dropped.
                seen.id = id ? id->text() : std::string();
                const auto percent = notification->userInfo.find(XKVAssetDownloadNotification::kPercentKey);
                seen.percent = percent == notification->userInfo.end() ? std::string() : percent->second;
                seen.error = notification->error;
                seen.onMainThread = std::this_thread::get_id() == mainThread;
                all.push_back(seen);
            });
    }

    std::vector<Seen> of(const std::string& id) const
    {
        std::vector<Seen> found;
        for (const Seen& seen : all)
            if (seen.id == id)
                found.push_back(seen);
        return found;
    }
    // Folds a run of progress updates into one, since their number varies: started, progress,
    // progress, succeeded gives three names. Other repeats are kept, so a doubled ending stays
    // visible.
    std::vector<std::string> namesOf(const std::string& id) const
    {
        std::vector<std::string> names;
        for (const Seen& seen : of(id))
            if (names.empty() || names.back() != seen.name || seen.name != DownloadProgressUpdateNotification)
                names.push_back(seen.name);
        return names;
    }
    bool ended(const std::string& id) const
    {
        for (const Seen& seen : of(id))
            if (seen.name == DownloadSucceededNotification || seen.name == DownloadFailedNotification ||
                seen.name == DownloadCancelledNotification)
                return true;
        return false;
    }

    // Taken when the recorder is constructed, so that has to happen on the main thread for
    // onMainThread to mean anything.
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<Seen> all;
};

inline Torvane::PropertyListValue userInfoWithId(const std::string& id)
{
    Torvane::PropertyListValue info = Torvane::PropertyListValue::makeDictionary();
    info.set("id", id);
    return info;
}

// One entry of a test archive; a mode sets Unix attributes (a link, a fifo).
struct ZipEntry {
    std::string name;
    std::string content;
    uint32_t unixMode = 0;
};

// An archive written by minizip, as bytes.
inline std::string makeZip(const std::vector<ZipEntry>& entries)
{
    char pattern[] = "/tmp/xkv_zip_XXXXXX";
    const int fd = mkstemp(pattern);
    // Only the unique name is wanted; minizip opens the file by path itself.
    close(fd);
    zipFile zip = zipOpen64(pattern, APPEND_STATUS_CREATE);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        // Unix modes sit in the upper 16 bits: 0120777 is 0xA1FF and becomes 0xA1FF0000.
        info.external_fa = static_cast<uLong>(entry.unixMode) << 16;
        // With a mode, the "made by" value is (3 << 8) | 20 = 788, whose high byte 3 names Unix as
        // the host, so readers take the upper attribute bits as a mode. Negative window bits give
        // raw deflate data, as zip requires.
        zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                entry.unixMode ? (3 << 8) | 20 : 20, 0, 0);
        zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
        zipCloseFileInZip(zip);
    }
    // Writes the central directory, so the bytes can be read back only after this.
    zipClose(zip, nullptr);
    std::ifstream in(pattern, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(pattern);
    return bytes;
}

// Overwrites a 32-bit field of every local and central header of the entry
// at that index (0-based): "crc" or "size" (uncompressed).
inline void patchZip(std::string& bytes, size_t index, const std::string& field, uint32_t value)
{
    // Zip fields are little-endian: 10 is stored as 0A 00 00 00.
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // Each counter advances only when its signature matches, so index 0 picks the first header of
    // each kind. Both are patched to keep them in agreement. The offsets differ by two because a
    // central header has an extra two-byte version field.
    size_t local = 0, central = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, std::string("PK\x03\x04", 4)) == 0 && local++ == index)
            put(at + (field == "crc" ? 14 : 22));
        if (bytes.compare(at, 4, std::string("PK\x01\x02", 4)) == 0 && central++ == index)
            put(at + (field == "crc" ? 16 : 24));
    }
}

// A folder's whole tree: each path with its kind and its bytes or target.
inline std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    // A missing folder gives an empty map, the same as an empty folder.
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder)))
        return tree;
    for (auto walk = std::filesystem::recursive_directory_iterator(folder, error);
         walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        const std::string relative = walk->path().lexically_relative(folder).string();
        // Must come before is_directory, which follows links and would record a link to a folder
        // as "folder".
        if (walk->is_symlink())
            tree[relative] = "link:" + std::filesystem::read_symlink(walk->path()).string();
        else if (walk->is_directory())
            tree[relative] = "folder";
        else {
            std::ifstream in(walk->path(), std::ios::binary);
            tree[relative] = std::string((std::istreambuf_iterator<char>(in)), {});
        }
    }
    return tree;
}

// Uses the downloader's own file hash, so the result has the form the downloader compares. The
// temporary file is written and closed before it is hashed.
inline std::string sha256Of(const std::string& bytes)
{
    char pattern[] = "/tmp/xkv_digest_XXXXXX";
    const int fd = mkstemp(pattern);
    close(fd);
    std::ofstream(pattern, std::ios::binary) << bytes;
    const std::string digest = XKVAssetDownloader::sha256OfFile(pattern);
    std::remove(pattern);
    return digest;
}

// Downloads against a local service: reachable unless a test says not,
// and every process-wide piece put back (a test of the idle time-out sets
// a short one while it needs it).
class DownloadTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        // Reads the flag on every call, so a test can go offline midway; it is atomic in case
        // another thread asks.
        EasyReachability::setFlagsSource([this](const std::string&) { return reachable ? EasyReachability::kFlagReachable : 0u; });
        mHome = mFolder + "/home";
        std::filesystem::create_directories(mHome);
    }
    void TearDown() override
    {
        // Pending downloads are cancelled first, while the folder still exists. The flag source
        // must be replaced before the fixture dies, because it captures this.
        EasyURLCopy::sharedCopier().cancelAllPendingDownloads();
        EasyURLCopy::sharedCopier().setIdleTimeoutMilliseconds(EasyURLConnection::kIdleTimeoutMilliseconds);
        EasyReachability::setFlagsSource(nullptr);
        EasyReachability::sharedReachability().reset();
        EasyCache::setSharedURLCache(nullptr);
        FolderTest::TearDown();
    }

    std::atomic<bool> reachable{true};
    std::string mHome;
};

} // namespace XKVAssetsTest
