#pragma once

#include "EasyCache.h"
#include "EasyHTTPURLResponse.h"
#include "XKVError.h"

#include "Network/HttpTransfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Main thread: whether a request of that cache behaviour treats its host
// as reachable (only the cache look-up asks).
bool easyURLHostReachable(const std::string& url, int32_t cacheBehavior);

// Header fields in the order given; a later one replaces an earlier field
// of the same name, whatever its case.
using EasyURLHeaders = std::vector<std::pair<std::string, std::string>>;

// The transfer under both front ends: one GET on the calling (queue) thread,
// with the cache step in front of it. Every callback is called on that
// thread; the front ends hand them on to the main thread.
class EasyURLConnection {
public:
    static constexpr const char* kErrorDomain = "NSURLErrorDomain";
    static constexpr const char* kHTTPStatusDomain = "HTTPStatus";
    static constexpr long kErrorTransfer = -1;
    static constexpr long kErrorNotCached = -1008;
    static constexpr long kIdleTimeoutMilliseconds = 10000;

    enum CacheBehavior : int32_t { CacheNormally = 0, CacheNever = 1, CacheOnly = 2 };

    struct Setup {
        std::string url;
        EasyURLHeaders fixedHeaders;
        EasyURLHeaders headers;
        int32_t cacheBehavior = CacheNormally;
        // The host's reachability, read on the main thread when queued.
        bool hostReachable = true;
        std::string caFile;
        size_t maxReplyBytes = 0;
        long idleTimeoutMilliseconds = kIdleTimeoutMilliseconds;
    };

    struct Callbacks {
        std::function<void(const EasyHTTPURLResponse& response)> response;
        // False stops the transfer as a failure with that error.
        std::function<bool(const std::string& bytes, XKVError& error)> data;
        // The body came whole; for a 304 answer the cached entry it confirms.
        std::function<void(const EasyURLRequest& request, const std::optional<EasyCachedResponse>& confirmed)> complete;
        std::function<void(const XKVError& error)> failed;
        // Cache-only look-up without an entry.
        std::function<void()> notCached;
    };

    // Runs the whole exchange; returns once it ended or was cancelled, after
    // which no callback is called.
    void run(const Setup& setup, const Callbacks& callbacks);
    // Any thread.
    void cancel();
    bool isCancelled() const { return mCancelled; }

    // The request the cache knows this exchange by.
    static EasyURLRequest cacheRequest(const std::string& url, const EasyURLHeaders& headers);
    static EasyURLHeaders merged(const EasyURLHeaders& fixed, const EasyURLHeaders& given);
    static std::string headerValue(const EasyURLHeaders& headers, const std::string& name);

private:
    std::atomic<bool> mCancelled{false};
    std::mutex mMutex;
    std::shared_ptr<Torvane::HttpTransfer> mTransfer;
};
