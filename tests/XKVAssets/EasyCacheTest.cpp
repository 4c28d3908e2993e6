/*
 * Exercises the response cache and the MD5 and date helpers it builds on. A response is stored
 * under a key digested from its request, held in memory, moved to a file of that name when memory
 * runs short or is flushed, and read back by a later cache on the same folder. Age is counted
 * against a clock that the fixture fixes, so the tests step time themselves and need not sleep.
 * Further tests cover disk eviction, unreadable files, excluded hosts and symbolic links planted
 * in the caches folder.
 */
#include "XKVAssetsTestSupport.h"

#include "DateFormatterUtil.h"
#include "EasyCache.h"

#include "Utilities/Clock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>

using Torvane::Clock;

namespace {

EasyURLRequest get(const std::string& url, std::map<std::string, std::string> headers = {})
{
    EasyURLRequest request;
    request.url = url;
    request.headers = std::move(headers);
    return request;
}

// The response's own URL stays at the default unless given, whatever request the answer is stored
// under, so a test can tell the two apart.
EasyCachedResponse answer(const std::string& body, EasyHTTPURLResponse::Headers headers = {},
                          const std::string& url = "https://cdn.test/a")
{
    EasyCachedResponse cached;
    cached.response = std::make_shared<EasyHTTPURLResponse>(url, "application/octet-stream",
                                                            static_cast<int64_t>(body.size()), "utf-8",
                                                            std::move(headers), 200);
    cached.data = body;
    return cached;
}

// Counts the entries of this folder alone, without going into subfolders; a missing folder would
// throw.
size_t filesIn(const std::string& folder)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

class EasyCacheTest : public XKVAssetsTest::FolderTest {
protected:
    void SetUp() override
    {
        // Runs first, since mFolder from the base is used below.
        XKVAssetsTest::FolderTest::SetUp();
        // A fixed start time, so that ages in the tests are exact to the second.
        Clock::set(1800000000);
        // The returned path ends in a separator: tests append a key to it directly to name an
        // entry's file.
        mCacheDir = EasyCache::initCache(mFolder + "/Caches");
    }
    std::string mCacheDir;
};

} // namespace

TEST(DateFormatterUtilTest, DigestsAndHeaderDates)
{
    EXPECT_EQ(NSStringAsMD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(NSDataAsMD5(std::string("abc")), "900150983CD24FB0D6963F7D28E17F72");
    // The text form stops at the first NUL: of the seven bytes given, three are hashed.
    EXPECT_EQ(NSStringAsMD5(std::string("abc\0def", 7)), NSDataAsMD5("abc"));

    DateFormatterUtil& shared = DateFormatterUtil::sharedFormatter();
    // Formatters are shared by exact format text: the same text gives the same object, and one
    // trailing blank gives another.
    EXPECT_EQ(&shared.formatterForFormat("HH:mm"), &shared.formatterForFormat("HH:mm"));
    EXPECT_NE(&shared.formatterForFormat("HH:mm"), &shared.formatterForFormat("HH:mm "));

    // English names whatever the process locale says.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // If this locale is not installed the call changes nothing, and the checks below then run
    // under the old one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const char* format = EasyCache::kDateHeaderFormat;
    EXPECT_EQ(shared.dateFromString("Sun, 06 Nov 1994 08:49:37 GMT", format), std::time_t(784111777));
    // 10:49:37 at two hours ahead of GMT is 08:49:37 GMT, the same instant as above.
    EXPECT_EQ(shared.dateFromString("Sun, 06 Nov 1994 10:49:37 GMT+02:00", format), std::time_t(784111777));
    EXPECT_EQ(shared.stringFromDate(784111777, format), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Restored from a copy, since a later setlocale call may overwrite the string that the first
    // one returned.
    std::setlocale(LC_ALL, previous.c_str());
    // Refused are the empty text, a missing or blank zone, a German day name, days the calendar
    // lacks (1995 is no leap year), hour 24, text after the zone and a five-digit year. The last
    // one would fall an hour before year 0 begins.
    for (const char* bad : {"", "Sun, 06 Nov 1994 08:49:37", "Son, 06 Nov 1994 08:49:37 GMT",
                            "Sun, 31 Feb 1994 08:49:37 GMT", "Sun, 29 Feb 1995 08:49:37 GMT",
                            "Sun, 06 Nov 1994 24:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT trailing",
                            "Sun, 06 Nov 99999 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 ",
                            "Sat, 01 Jan 0000 00:00:00 GMT+01:00"})
        EXPECT_FALSE(shared.dateFromString(bad, format)) << bad;
}

TEST_F(EasyCacheTest, KeysIgnoreOnlyTheRevalidationHeaders)
{
    const std::string plain = EasyCache::keyForRequest(get("https://cdn.test/a"));
    EXPECT_EQ(plain.size(), 32u);
    EXPECT_EQ(plain, NSStringAsMD5("https://cdn.test/a-GET"));
    // A revalidating request must find the entry stored by the plain one, so these headers stay
    // out of the key, as does a header with an empty value.
    EXPECT_EQ(EasyCache::keyForRequest(get("https://cdn.test/a", {{"If-None-Match", "\"x\""},
                                                                  {"If-Modified-Since", "yesterday"},
                                                                  {"Accept-Encoding", "gzip"},
                                                                  {"X-Empty", ""}})),
              plain);
    // Other headers do count, so answers given to different agents do not replace each other.
    EXPECT_NE(EasyCache::keyForRequest(get("https://cdn.test/a", {{"User-Agent", "one"}})),
              EasyCache::keyForRequest(get("https://cdn.test/a", {{"User-Agent", "two"}})));
    EasyURLRequest post = get("https://cdn.test/a");
    post.method = "POST";
    post.body = "x";
    // A body adds its own digest to the key, after the method.
    EXPECT_EQ(EasyCache::keyForRequest(post),
              NSStringAsMD5("https://cdn.test/a-POST-" + NSDataAsMD5("x")));
}

TEST_F(EasyCacheTest, FreshnessRunsFromTheStoredTime)
{
    // The limits are bytes in memory, then bytes on disk.
    EasyCache cache(1000, 100000, mCacheDir);
    cache.storeCachedResponse(answer("body"), get("https://cdn.test/a"));
    cache.storeCachedResponse(answer("again"), get("https://cdn.test/a"));
    EXPECT_EQ(cache.currentMemoryUsage(), 5u); // replaced, not added
    // The default lifetime is 300 seconds, inclusive: an age of 300 is still fresh, 301 is stale.
    Clock::set(1800000000 + 300);
    ASSERT_TRUE(cache.cachedResponseForRequest(get("https://cdn.test/a")));
    Clock::set(1800000000 + 301);
    EXPECT_FALSE(cache.cachedResponseForRequest(get("https://cdn.test/a")));
    // The miss above left the entry in place, so a caller who accepts stale data can still have
    // it.
    const auto stale = cache.cachedResponseForRequestIgnoringTimeout(get("https://cdn.test/a"));
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->data, "again");
    // Restarts the age at the present clock, making the same body fresh again without storing it
    // anew.
    cache.touchRequest(get("https://cdn.test/a"));
    EXPECT_TRUE(cache.cachedResponseForRequest(get("https://cdn.test/a")));

    // Without a stored time the "Date" header counts; without either, never stale.
    EasyCachedResponse dated = answer("d", {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}});
    dated.userInfo = Torvane::PropertyListValue::makeDictionary();
    // With the key already in userInfo, storing adds no time of its own, and the age runs from the
    // 1994 header instead.
    dated.userInfo.set(EasyCache::kEasyCacheKey, EasyCache::keyForRequest(get("https://cdn.test/dated")));
    cache.storeCachedResponse(dated, get("https://cdn.test/dated"));
    EXPECT_FALSE(cache.cachedResponseForRequest(get("https://cdn.test/dated")));
    EasyCachedResponse timeless = answer("t");
    timeless.userInfo.set(EasyCache::kEasyCacheKey, EasyCache::keyForRequest(get("https://cdn.test/t")));
    cache.storeCachedResponse(timeless, get("https://cdn.test/t"));
    // More than eleven days on, the entry without a time is still fresh, and the first address
    // still counts as cached although its entry, touched at 301 seconds, is long stale.
    Clock::set(1800000000 + 1000000);
    EXPECT_TRUE(cache.cachedResponseForRequest(get("https://cdn.test/t")));
    EXPECT_TRUE(cache.isAddressCached("https://cdn.test/a"));
    EXPECT_FALSE(cache.isAddressCached("https://cdn.test/none"));
}

TEST_F(EasyCacheTest, MemoryOverflowGoesToDiskAndSurvivesTheCache)
{
    {
        // Memory holds ten bytes here; a body has to be smaller than that to be kept.
        EasyCache cache(10, 100000, mCacheDir);
        cache.storeCachedResponse(answer("0123456789"), get("https://cdn.test/big")); // at capacity: nowhere
        EXPECT_EQ(cache.currentMemoryUsage(), 0u);
        EasyCachedResponse memoryOnly = answer("aaaa");
        memoryOnly.storagePolicy = EasyCachedResponse::AllowedInMemoryOnly;
        cache.storeCachedResponse(memoryOnly, get("https://cdn.test/1"));
        cache.storeCachedResponse(answer("bbbb"), get("https://cdn.test/2"));
        EasyCachedResponse refused = answer("c");
        refused.storagePolicy = EasyCachedResponse::NotAllowed;
        cache.storeCachedResponse(refused, get("https://cdn.test/refused"));
        EXPECT_EQ(filesIn(mCacheDir), 0u);
        // Four bytes more would make 12 of 10, so the first entry leaves memory and 8 remain. Its
        // in-memory-only policy does not keep it from being written to a file here.
        cache.storeCachedResponse(answer("cccc"), get("https://cdn.test/3")); // the oldest goes to disk
        EXPECT_EQ(cache.currentMemoryUsage(), 8u);
        EXPECT_EQ(filesIn(mCacheDir), 1u);
        EXPECT_TRUE(std::filesystem::exists(mCacheDir + EasyCache::keyForRequest(get("https://cdn.test/1"))));
        EXPECT_EQ(cache.stats().memoryFlushes, 1u);
        // Stale entries would show here too, so these two misses mean that nothing was kept at
        // all.
        EXPECT_FALSE(cache.cachedResponseForRequestIgnoringTimeout(get("https://cdn.test/refused")));
        EXPECT_FALSE(cache.cachedResponseForRequestIgnoringTimeout(get("https://cdn.test/big")));
        // Writes out the two entries left, so that the next cache has to find everything in files.
        cache.flushCacheToDisk();
        EXPECT_EQ(cache.currentMemoryUsage(), 0u);
    }
    EasyCache reopened(10, 100000, mCacheDir);
    const auto found = reopened.cachedResponseForRequestIgnoringTimeout(get("https://cdn.test/1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->data, "aaaa");
    EXPECT_EQ(found->storagePolicy, EasyCachedResponse::AllowedInMemoryOnly);
    EXPECT_EQ(found->response->statusCode(), 200);
    // The URL of the answer itself, which the helper left at its default, not that of the request.
    EXPECT_EQ(found->response->url(), "https://cdn.test/a");
    EXPECT_EQ(reopened.stats().diskHits, 1u);
    EXPECT_EQ(reopened.currentMemoryUsage(), 4u); // read back into memory

    // Has to clear both places: the entry was just read back into memory, and a file left behind
    // would bring it back on the next lookup.
    reopened.removeCachedResponseForRequest(get("https://cdn.test/1"));
    EXPECT_FALSE(reopened.cachedResponseForRequestIgnoringTimeout(get("https://cdn.test/1")));
    reopened.removeAllCachedResponses();
    EXPECT_EQ(filesIn(mCacheDir), 0u);
    EXPECT_FALSE(reopened.isAddressCached("https://cdn.test/2"));
}

TEST_F(EasyCacheTest, DiskEvictionDeletesTheOldestOrNothing)
{
    // The files' sizes, measured in a scratch folder at the same fixed time.
    const std::string scratch = EasyCache::initCache(mFolder + "/Scratch");
    // Measured rather than computed, as a file holds the encoded response and not the bare body.
    auto fileSizeOf = [&](const std::string& body, const std::string& url) {
        EasyCache measure(100000, 100000, scratch);
        measure.storeCachedResponse(answer(body), get(url));
        measure.flushCacheToDisk();
        return std::filesystem::file_size(scratch + EasyCache::keyForRequest(get(url)));
    };
    const uint64_t small = fileSizeOf("one", "https://cdn.test/1");
    const uint64_t large = fileSizeOf(std::string(600, 'x'), "https://cdn.test/2");
    ASSERT_GT(large, small);
    const std::string first = mCacheDir + EasyCache::keyForRequest(get("https://cdn.test/1"));
    const std::string second = mCacheDir + EasyCache::keyForRequest(get("https://cdn.test/2"));

    // Short of room even with the old file gone: it stays, the new one is written.
    {
        // Together the two files need large + small bytes, more than this limit, and yet both
        // stay: the disk limit does not block a write.
        EasyCache cache(100000, large + small / 2, mCacheDir);
        cache.storeCachedResponse(answer("one"), get("https://cdn.test/1"));
        cache.flushCacheToDisk();
        cache.storeCachedResponse(answer(std::string(600, 'x')), get("https://cdn.test/2"));
        cache.flushCacheToDisk();
        EXPECT_TRUE(std::filesystem::exists(first));
        EXPECT_TRUE(std::filesystem::exists(second));
        EXPECT_EQ(cache.stats().fileDeletions, 0u);
    }
    // Room once the oldest goes: only it goes.
    std::filesystem::remove(first);
    {
        // Room for the large file, one small one and half of another. The third entry's file is as
        // big as the small one, so it does not fit; the large file, left from the block above, is
        // the oldest and frees enough.
        EasyCache cache(100000, large + small + small / 2, mCacheDir);
        cache.storeCachedResponse(answer("one"), get("https://cdn.test/1"));
        cache.flushCacheToDisk();
        ASSERT_EQ(filesIn(mCacheDir), 2u);
        cache.storeCachedResponse(answer("two"), get("https://cdn.test/3"));
        cache.flushCacheToDisk();
        EXPECT_FALSE(std::filesystem::exists(second));
        EXPECT_TRUE(std::filesystem::exists(first));
        EXPECT_EQ(filesIn(mCacheDir), 2u);
        EXPECT_EQ(cache.stats().fileDeletions, 1u);
    }
}

TEST_F(EasyCacheTest, CorruptFilesAndExcludedHostsAreMisses)
{
    Torvane::ServiceSettings::set("assets_cache_exclude_host", "ads.test");
    EasyCache cache(1000, 100000, mCacheDir);
    cache.storeCachedResponse(answer("ad", {}, "https://ads.test/banner"), get("https://ads.test/banner"));
    EXPECT_FALSE(cache.isAddressCached("https://ads.test/banner"));

    // These run from an empty file to a filled-in dictionary that still does not decode; each must
    // be a plain miss.
    for (const char* bytes : {"", "garbage", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>",
                              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>D</key><data>AA==</data>"
                              "<key>RU</key><string>u</string><key>RM</key><string/><key>RE</key><integer>1</integer>"
                              "<key>RN</key><string/><key>RH</key><dict/><key>RS</key><integer>200</integer>"
                              "<key>U</key><dict/><key>S</key><integer>9</integer></dict></plist>"}) {
        // Must name the folder that initCache returned, seen from mFolder; elsewhere the file
        // would go unread and the misses would prove nothing.
        write("Caches/easycache/" + EasyCache::keyForRequest(get("https://cdn.test/c")), bytes);
        EXPECT_FALSE(cache.isAddressCached("https://cdn.test/c")) << bytes;
    }
    const auto decoded = EasyCache::decodeResponse(EasyCache::encodeResponse(answer("x", {{"Etag", "\"1\""}})));
    ASSERT_TRUE(decoded);
    // Header names are looked up without regard to case: stored as Etag, asked for as etag.
    EXPECT_EQ(decoded->response->headerField("etag"), "\"1\"");
}

// Nothing the cache writes lands outside its caches folder, whatever a link
// in it leads to: the folder is refused, a file's own name never followed.
TEST_F(EasyCacheTest, LinksInTheCachesFolderNeverTakeAWriteOutside)
{
    namespace fs = std::filesystem;
    const fs::path outside = mFolder + "/outside";
    const fs::path caches = mFolder + "/Linked";
    // Link targets are relative to the Linked folder, so ../outside is the folder next to it, and
    // inner lies within it.
    const struct {
        const char* name;
        const char* linkTo; // where Linked/easycache leads; null: a plain folder
        bool diskUsed;
    } cases[] = {
        {"plain folder", nullptr, true},
        {"link outside", "../outside", false},
        {"dangling link", "../outside/none", false},
        {"link inside", "inner", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are rebuilt, so that nothing from the previous case can pass for a write.
        fs::remove_all(outside);
        fs::remove_all(caches);
        fs::create_directories(outside);
        fs::create_directories(caches / "inner");
        // Put in place before initCache runs, so that it meets the link instead of making the
        // folder.
        if (c.linkTo)
            fs::create_directory_symlink(c.linkTo, caches / EasyCache::kURLCacheDir);
        // Held back and shown with failing checks. GoogleTest allows one capture of stderr at a
        // time, so each has to be fetched before the next begins.
        testing::internal::CaptureStderr();
        const std::string folder = EasyCache::initCache(caches.string());
        {
            // The inner scope ends the cache before the folders are looked at, so writes made on
            // destruction would count as well.
            EasyCache cache(10, 100000, folder);
            cache.storeCachedResponse(answer("aaaa"), get("https://cdn.test/1"));
            cache.flushCacheToDisk();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::is_empty(outside)) << log;
        EXPECT_EQ(fs::exists(folder + EasyCache::keyForRequest(get("https://cdn.test/1"))), c.diskUsed) << log;
    }

    // A file's name that is a link to a file outside is replaced, not written through.
    fs::remove_all(caches);
    std::ofstream(outside / "theirs") << "theirs";
    const std::string folder = EasyCache::initCache(caches.string());
    // Takes the very name the flush below will write to; writing through it would put the entry
    // into the outside file.
    fs::create_symlink(outside / "theirs", folder + EasyCache::keyForRequest(get("https://cdn.test/1")));
    {
        EasyCache cache(10, 100000, folder);
        testing::internal::CaptureStderr();
        cache.storeCachedResponse(answer("aaaa"), get("https://cdn.test/1"));
        cache.flushCacheToDisk();
        testing::internal::GetCapturedStderr();
    }
    std::ifstream theirs(outside / "theirs");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
}
