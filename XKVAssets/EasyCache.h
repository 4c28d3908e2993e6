#pragma once

#include "EasyHTTPURLResponse.h"

#include "IO/XML/PropertyListValue.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What a cache look-up is keyed on.
struct EasyURLRequest {
    std::string url;
    std::string method = "GET";
    std::map<std::string, std::string> headers;
    std::string body;
};

// One cached answer: the response, its body, the caller's user information
// (a dictionary, or nothing) and where it may be kept.
struct EasyCachedResponse {
    enum StoragePolicy : int32_t { Allowed = 0, AllowedInMemoryOnly = 1, NotAllowed = 2 };

    std::shared_ptr<const EasyHTTPURLResponse> response;
    std::string data;
    Torvane::PropertyListValue userInfo;
    int32_t storagePolicy = Allowed;
};

// A two-level cache of HTTP answers: recent ones in memory, older ones as
// one file per answer in a folder. Answers are fresh for cacheTimeout
// seconds after they were stored or touched. Safe to use from several
// threads.
class EasyCache {
public:
    static constexpr const char* kURLCacheDir = "easycache";
    static constexpr const char* kEasyCacheKey = "___EASYCACHEKEY";
    static constexpr const char* kEasyCacheTimeKey = "___EASYCACHEKEYTIME";
    static constexpr const char* kDateHeaderFormat = "EEE, dd MMM yyyy HH:mm:ss zzz";
    // No cache file is read past this, whatever the disk capacity.
    static constexpr uint64_t kMaxFileBytes = 64 * 1024 * 1024;

    struct Stats {
        uint64_t memoryHits = 0, memoryMisses = 0, diskHits = 0, diskMisses = 0, totalHits = 0, totalMisses = 0,
                 memoryFlushes = 0, memoryDeletions = 0, fileDeletions = 0;
    };

    EasyCache(uint64_t memoryCapacity, uint64_t diskCapacity, const std::string& diskPath);
    ~EasyCache();
    EasyCache(const EasyCache&) = delete;
    EasyCache& operator=(const EasyCache&) = delete;

    // The cache the transfers consult; none unless the program installs one.
    static std::shared_ptr<EasyCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<EasyCache> cache);

    // Makes "<cachesFolder>/easycache/" with its parents; the folder, or
    // empty (logged) when it would lie outside cachesFolder: a cache given
    // no folder keeps to memory.
    static std::string initCache(const std::string& cachesFolder);
    static std::string keyForRequest(const EasyURLRequest& request);

    std::optional<EasyCachedResponse> cachedResponseForRequest(const EasyURLRequest& request);
    std::optional<EasyCachedResponse> cachedResponseForRequestIgnoringTimeout(const EasyURLRequest& request);
    void storeCachedResponse(const EasyCachedResponse& cached, const EasyURLRequest& request);
    void removeCachedResponseForRequest(const EasyURLRequest& request);
    void removeAllCachedResponses();
    void touchRequest(const EasyURLRequest& request);
    bool isAddressCached(const std::string& url);

    uint64_t memoryCapacity() const { return mMemoryCacheSize; }
    void setMemoryCapacity(uint64_t capacity);
    uint64_t diskCapacity() const { return mDiskCacheSize; }
    void setDiskCapacity(uint64_t capacity);
    uint64_t currentMemoryUsage();
    // The largest value when the folder cannot be listed: nothing fits.
    uint64_t currentDiskUsage();

    void flushCacheToDisk();
    bool autoFlushToDisk() const { return mAutoFlushToDisk; }
    void setAutoFlushToDisk(bool flush) { mAutoFlushToDisk = flush; }
    double cacheTimeout() const { return mCacheTimeout; }
    void setCacheTimeout(double seconds) { mCacheTimeout = seconds; }
    const std::string& cacheDir() const { return mCacheDir; }
    Stats stats() const;
    void printStats() const;

    // The disk file's container; none for anything that is not one.
    static std::string encodeResponse(const EasyCachedResponse& cached);
    static std::optional<EasyCachedResponse> decodeResponse(const std::string& bytes);
    // When the entry was stored or touched, else its "Date" header; none
    // when neither says.
    static std::optional<std::time_t> storedTime(const EasyCachedResponse& cached);

private:
    std::optional<EasyCachedResponse> _responseFromMemoryCacheForKey(const std::string& key);
    std::optional<EasyCachedResponse> _responseFromDiskCacheForKey(const std::string& key);
    void _storeResponseForKeyInMemory(const EasyCachedResponse& cached, const std::string& key);
    void _storeResponseForKeyInDisk(const EasyCachedResponse& cached, const std::string& key);
    std::vector<EasyCachedResponse> _clearMemoryCacheForSize(uint64_t size);
    bool _clearDiskCacheForSize(uint64_t size);
    bool _canFitInMemory(uint64_t size);
    bool _canFitInDisk(uint64_t size);
    void _storeWithKey(const EasyCachedResponse& cached, const EasyURLRequest& request, bool touch);
    static std::string _keyOf(const EasyCachedResponse& cached);

    std::atomic<uint64_t> mDiskCacheSize{0};
    std::atomic<uint64_t> mMemoryCacheSize{0};
    std::atomic<bool> mAutoFlushToDisk{false};
    std::string mCacheDir;
    std::mutex mMemoryMutex;
    std::vector<EasyCachedResponse> mMemoryResponses;
    std::mutex mDiskMutex;
    struct AtomicStats {
        std::atomic<uint64_t> memoryHits{0}, memoryMisses{0}, diskHits{0}, diskMisses{0}, totalHits{0},
            totalMisses{0}, memoryFlushes{0}, memoryDeletions{0}, fileDeletions{0};
    } mStats;
    std::atomic<double> mCacheTimeout{300.0};
};
