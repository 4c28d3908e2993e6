/*
 * Runs both URL transfer front ends, the one that copies to a file and the one that keeps the body
 * in memory, against a local HTTP server. Delegates write down what they hear as a list of events;
 * the tests pump the main thread until the transfers end, then compare the order, the body and the
 * error. Covered are cancelling, header overrides, decoding by requested type, and the shared
 * response cache with revalidation and offline answers.
 */
#include "XKVDownloadTestSupport.h"

#include "EasyURLCopy.h"
#include "EasyURLDownloader.h"
#include "Network/ServiceSettings.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using TestSupport::pumpMainThreadUntil;
using namespace XKVAssetsTest;

namespace {

// What a delegate of either front end heard, in order.
struct Heard {
    // Holds started, progress, complete and failed. Some tests compare the whole list, so the
    // order matters.
    std::vector<std::string> events;
    std::string object;
    std::optional<Torvane::PropertyListValue> list;
    int imageWidth = 0;
    std::optional<XKVError> error;
    // A null error says that the transfer went through but the body could not be read as the type
    // asked for.
    bool failedWithoutError = false;
    // Looks at the last event, so anything heard after an ending makes it false again.
    bool ended() const
    {
        return !events.empty() && (events.back() == "complete" || events.back() == "failed");
    }
    // Counts endings of either kind, so a download that ended twice shows up as 2.
    int ends() const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), "complete") +
                                 std::count(events.begin(), events.end(), "failed"));
    }
};

struct CopyDelegate : EasyURLCopyNotifyProtocol, Heard {
    void downloadForURLToURLStartedWithResponse(const std::string&, const std::string&, const EasyHTTPURLResponse&,
                                                int64_t) override
    {
        events.push_back("started");
    }
    void downloadForURLToURLHasCompletedPercent(const std::string&, const std::string&, float, int64_t) override
    {
        // A run of progress calls is recorded once, as their number depends on how the body
        // arrives in pieces.
        if (events.empty() || events.back() != "progress")
            events.push_back("progress");
    }
    void downloadForURLToURLCompleteWithObject(const std::string&, const std::string&, const std::string& content,
                                               int64_t) override
    {
        events.push_back("complete");
        object = content;
    }
    void downloadForURLToURLFailedWithError(const std::string&, const std::string&, const XKVError* failure,
                                            int64_t) override
    {
        events.push_back("failed");
        // The pointer may be null; the field then stays empty, which the tests can tell from an
        // error.
        if (failure)
            error = *failure;
    }
};

struct MemoryDelegate : EasyURLDownloaderNotifyProtocol, Heard {
    void downloadForURLStartedWithResponse(const std::string&, const EasyHTTPURLResponse&, int64_t) override
    {
        events.push_back("started");
    }
    void downloadForURLHasCompletedPercent(const std::string&, float, int64_t) override
    {
        if (events.empty() || events.back() != "progress")
            events.push_back("progress");
    }
    void downloadForURLCompleteWithObject(const std::string&, const EasyURLDownloadObject& result, int64_t) override
    {
        events.push_back("complete");
        // Data, property list and image width are taken over whatever type was asked for; the
        // tests read the part that applies.
        object = result.data;
        list = result.propertyList;
        imageWidth = result.imageWidth;
    }
    void downloadForURLFailedWithError(const std::string&, const XKVError* failure, int64_t) override
    {
        events.push_back("failed");
        failedWithoutError = failure == nullptr;
        if (failure)
            error = *failure;
    }
};

LocalHttpServer::Reply reply(const std::string& body, int status = 200)
{
    LocalHttpServer::Reply r;
    r.body = body;
    r.status = status;
    return r;
}

class EasyURLTransferTest : public DownloadTest {
protected:
    // Makes the file in the test's folder and returns its full path, so that read() finds it
    // afterwards by the same short name.
    std::string emptyFile(const std::string& name)
    {
        write(name, "");
        return mFolder + "/" + name;
    }
};

TEST_F(EasyURLTransferTest, CancelledCopyClosesSoonHearsNothingMoreAndKeepsWhatCame)
{
    LocalHttpServer server;
    LocalHttpServer::Reply stalled = reply(std::string(100000, 'c'));
    // Held, and no idle time-out: only the cancel ends it within the wait below.
    stalled.stallAfter = 1000;
    stalled.stallMilliseconds = LocalHttpServer::kHeldMilliseconds;
    server.setReply("/stall", stalled);
    EasyURLCopy copier;
    copier.setIdleTimeoutMilliseconds(LocalHttpServer::kHeldMilliseconds);
    auto delegate = std::make_shared<CopyDelegate>();
    // Given as a file URL; the other tests pass a bare path, and both forms are accepted.
    copier.startDownloading(server.url("/stall"), "file://" + emptyFile("copy.bin"), delegate, true);
    // Two events are the start and the first progress, so bytes have arrived when the cancel
    // comes.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return delegate->events.size() >= 2; }));
    EXPECT_TRUE(copier.isOperating());

    copier.cancelAllPendingDownloadsForDelegate(delegate.get());
    // Closed by the cancel, without the main thread's help.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Sleeps instead of pumping, so a close that needed the main thread would run into the
    // deadline.
    while (copier.currentlyDownloading() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(copier.currentlyDownloading(), 0u);
    // Taken before pumping: a callback queued earlier and delivered after the cancel would make
    // the lists differ.
    const auto heard = delegate->events;
    pumpMainThreadUntil([] { return false; }, 0.3);
    EXPECT_EQ(delegate->events, heard);
    EXPECT_EQ(heard, (std::vector<std::string>{"started", "progress"}));
    // The 1000 bytes sent before the stall stay in the file.
    EXPECT_EQ(read("copy.bin"), std::string(1000, 'c'));
}

TEST_F(EasyURLTransferTest, GivenHeadersReplaceTheFixedOnesInBothFrontEnds)
{
    LocalHttpServer server;
    server.setReply("/h", reply("body"));
    EasyURLCopy copier;
    EasyURLDownloader downloader;
    // The lower-case name has to replace the fixed User-Agent, so names are matched without regard
    // to case. X-Extra replaces nothing and is simply added.
    const EasyURLHeaders headers = {{"user-agent", "Mine/2"}, {"X-Application", "Other"}, {"X-Extra", "1"}};
    auto copy = std::make_shared<CopyDelegate>();
    auto memory = std::make_shared<MemoryDelegate>();
    copier.startDownloading(server.url("/h"), emptyFile("h.bin"), copy, headers, true);
    downloader.startDownloading(server.url("/h"), memory, headers, "DATA", true);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return copy->ended() && memory->ended(); }));
    EXPECT_EQ(copy->object, "body");
    EXPECT_EQ(memory->object, "body");
    ASSERT_EQ(server.requests().size(), 2u);
    // The two requests may arrive in either order, since both must carry the same three headers.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.header("User-Agent"), "Mine/2");
        EXPECT_EQ(request.header("X-Application"), "Other");
        EXPECT_EQ(request.header("X-Extra"), "1");
    }
}

TEST_F(EasyURLTransferTest, BodiesAreReadAsTheTypeAskedForAndFailOnce)
{
    LocalHttpServer server;
    const std::string dictionary = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>a</key><integer>1</integer></dict></plist>)";
    const std::string array = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>x</string></array></plist>)";
    std::ifstream png(std::string(TEST_FIXTURES_DIR) + "/levels/ducks/Levels/ducks.png", std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(png)), {});
    // Guards against a missing fixture, which would read as an empty body and make the image case
    // fail for the wrong reason.
    ASSERT_FALSE(picture.empty());
    struct Case {
        std::string name;
        std::string type;
        std::string body;
        std::string expected; // "complete", "failed", "silent" or "failed with error"
    };
    // Each name is also the path on the server. The cut array ends after 60 characters, just
    // behind the opening plist tag: 38 for the XML line, one line break, 21 for the tag. The huge
    // body is one byte over the limit. Nothing is served for the last case, which then gets a 404.
    const std::vector<Case> cases = {
        {"dict", "DICTIONARY", dictionary, "complete"},
        {"notdict", "DICTIONARY", "{\"a\": 1}", "failed"},
        {"array", "ARRAY", array, "complete"},
        {"cutarray", "ARRAY", array.substr(0, 60), "failed"},
        {"data", "DATA", "raw bytes", "complete"},
        {"custom", "CUSTOM", "anything", "silent"},
        {"image", "IMAGE", picture, "complete"},
        {"notimage", "IMAGE", "GIF89a", "failed"},
        {"huge", "DATA", std::string(EasyURLDownloader::kMaxBodyBytes + 1, 'h'), "failed with error"},
        {"missing", "DATA", "", "failed with error"},
    };
    EasyURLDownloader downloader;
    std::vector<std::shared_ptr<MemoryDelegate>> delegates;
    for (const Case& c : cases) {
        if (c.name != "missing")
            server.setReply("/" + c.name, reply(c.body));
        delegates.push_back(std::make_shared<MemoryDelegate>());
        downloader.startDownloading(server.url("/" + c.name), delegates.back(), c.type, true);
    }
    // Waits for the count and not for the delegates, because the CUSTOM one hears no ending.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return downloader.currentlyDownloading() == 0; }));
    // Pumps a little longer, so that a second ending still on its way would be counted below.
    pumpMainThreadUntil([] { return false; }, 0.2);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const MemoryDelegate& heard = *delegates[i];
        SCOPED_TRACE(c.name);
        if (c.expected == "silent") {
            EXPECT_EQ(heard.ends(), 0);
            continue;
        }
        EXPECT_EQ(heard.ends(), 1);
        ASSERT_FALSE(heard.events.empty());
        EXPECT_EQ(heard.events.back(), c.expected == "complete" ? "complete" : "failed");
        if (c.expected == "failed") {
            EXPECT_TRUE(heard.failedWithoutError);
        }
        if (c.expected == "failed with error") {
            EXPECT_TRUE(heard.error.has_value());
        }
    }
    // The numbers are positions in cases: 0 dict, 2 array, 4 data, 6 image, 9 missing. A new case
    // belongs at the end, or these have to move.
    EXPECT_TRUE(delegates[0]->list && delegates[0]->list->isDictionary());
    EXPECT_EQ(delegates[2]->list->type(), Torvane::PropertyListValue::Type::Array);
    EXPECT_EQ(delegates[4]->object, "raw bytes");
    EXPECT_GT(delegates[6]->imageWidth, 0);
    EXPECT_EQ(delegates[9]->error->code, 404) << "an error page is no body";
}

TEST_F(EasyURLTransferTest, TheInstalledCacheRevalidatesAnswersOfflineAndKeepsNewAnswers)
{
    LocalHttpServer server;
    EasyURLDownloader downloader;
    EasyURLCopy copier;

    // Without a cache, cache-only requests fail at once rather than wait.
    auto uncachedMemory = std::make_shared<MemoryDelegate>();
    auto uncachedCopy = std::make_shared<CopyDelegate>();
    downloader.startDownloadingOnlyFromCache(server.url("/nothing"), uncachedMemory, "DATA");
    copier.startDownloadingOnlyFromCache(server.url("/nothing"), emptyFile("nothing.bin"), uncachedCopy);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return uncachedMemory->ended() && uncachedCopy->ended(); }));
    // Failed stands alone, without started: no answer had begun to arrive.
    EXPECT_EQ(uncachedMemory->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(uncachedCopy->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(uncachedMemory->error->code, EasyURLConnection::kErrorNotCached);

    auto cache = std::make_shared<EasyCache>(1000000, 1000000, mFolder + "/cache");
    // An age of 0 is already above -1, so entries are stale from the moment they are stored, and
    // each use has to revalidate them or accept stale data.
    cache->setCacheTimeout(-1.0); // everything kept is stale
    EasyCache::setSharedURLCache(cache);
    // User-Agent is part of the cache key, so the planted entries need the values the downloader
    // will send; others would give another key and a miss.
    const EasyURLHeaders fixed = {{"User-Agent", downloader.userAgent()},
                                  {"X-Application", downloader.applicationName()}};
    auto keep = [&](const std::string& path, const std::string& body) {
        EasyCachedResponse entry;
        // Carries the two validators that a later request turns into If-None-Match and
        // If-Modified-Since.
        entry.response = std::make_shared<EasyHTTPURLResponse>(
            server.url(path), "text/plain", static_cast<int64_t>(body.size()), "",
            EasyHTTPURLResponse::Headers{{"Etag", "\"v1\""}, {"Last-Modified", "Tue, 15 Dec 2026 10:00:00 GMT"}}, 200);
        entry.data = body;
        cache->storeCachedResponse(entry, EasyURLConnection::cacheRequest(server.url(path), fixed));
    };
    keep("/same", "cached");
    keep("/offline", "cached offline");
    // A 304 has no body, so the text the delegate hears must come from the cache. The offline path
    // gets no reply here, so its text cannot come from the server either.
    server.setReply("/same", reply("", 304));
    server.setReply("/fresh", reply("new"));
    server.setReply("/custom", reply("custom body"));

    auto same = std::make_shared<MemoryDelegate>();
    auto fresh = std::make_shared<MemoryDelegate>();
    auto custom = std::make_shared<MemoryDelegate>();
    downloader.startDownloading(server.url("/same"), same, "DATA");
    downloader.startDownloading(server.url("/fresh"), fresh, "DATA");
    downloader.startDownloading(server.url("/custom"), custom, "CUSTOM");
    // The custom delegate is left out: it hears no ending, and waiting for it would run into the
    // time-out.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return same->ended() && fresh->ended(); }));
    // An answer is kept only after its completion was handed on: wait for it.
    auto keptBody = [&](const std::string& path) -> std::string {
        // Staleness is ignored here, since with the timeout set above a plain lookup would miss.
        // An empty result means not kept yet, and the waits below go on polling.
        const auto entry = cache->cachedResponseForRequestIgnoringTimeout(
            EasyURLConnection::cacheRequest(server.url(path), fixed));
        return entry ? entry->data : std::string();
    };
    ASSERT_TRUE(pumpMainThreadUntil([&] { return keptBody("/fresh") == "new"; }, 10.0));
    ASSERT_TRUE(pumpMainThreadUntil([&] { return keptBody("/custom") == "custom body"; }, 10.0))
        << "a custom answer is kept like any other";
    EXPECT_EQ(custom->ends(), 0) << "its delegate hears no completion";
    EXPECT_EQ(same->events.back(), "complete");
    EXPECT_EQ(same->object, "cached");
    EXPECT_EQ(fresh->object, "new");
    // The other paths had no kept entry to revalidate, so the conditional headers are looked for
    // on this one.
    for (const auto& request : server.requests()) {
        if (request.path != "/same")
            continue;
        EXPECT_EQ(request.header("If-None-Match"), "\"v1\"");
        EXPECT_EQ(request.header("If-Modified-Since"), "Tue, 15 Dec 2026 10:00:00 GMT");
        EXPECT_EQ(request.header("Accept-Encoding"), "gzip");
    }

    // The new answer was kept; the host gone, stale copies still answer.
    reachable = false;
    // Taken once the host is marked unreachable, to show below that neither request got through.
    const size_t asked = server.requests().size();
    auto kept = std::make_shared<MemoryDelegate>();
    auto offline = std::make_shared<MemoryDelegate>();
    downloader.startDownloadingOnlyFromCache(server.url("/fresh"), kept, "DATA");
    // An ordinary request, not a cache-only one: it falls back to the stale copy because the host
    // cannot be reached.
    downloader.startDownloading(server.url("/offline"), offline, "DATA");
    ASSERT_TRUE(pumpMainThreadUntil([&] { return kept->ended() && offline->ended(); }));
    EXPECT_EQ(kept->object, "new");
    EXPECT_EQ(offline->object, "cached offline");
    EXPECT_EQ(server.requests().size(), asked) << "nothing asked of an unreachable host";
}

} // namespace

namespace {

TEST_F(EasyURLTransferTest, TheSharedDownloaderPreparesItsCacheInTheHostsCacheFolder)
{
    Torvane::ServiceSettings::load(mFolder + "/user", std::string());
    // Has to come before sharedDownloader, which prepares the cache folder when it is asked for.
    EasyURLDownloader::setCachesFolder(mFolder + "/user/cache");
    EasyURLDownloader::sharedDownloader();
    EXPECT_TRUE(std::filesystem::is_directory(mFolder + "/user/cache/" + EasyCache::kURLCacheDir));
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/user/Caches")) << "the user data folder holds no cache";
    // The folder and the settings are process-wide, so they are cleared for the tests that follow.
    EasyURLDownloader::setCachesFolder(std::string());
    Torvane::ServiceSettings::reset();
}

} // namespace
