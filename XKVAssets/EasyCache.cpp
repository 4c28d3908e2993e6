/*
 * Keeps answers to requests in memory and moves them to files in a folder as room runs out. A
 * store stamps the entry with its key and time and puts it in memory only; it reaches the folder
 * when a later entry pushes it out or when memory is flushed. A look-up tries memory, then the
 * folder, and puts what it read from a file back in memory. The key travels inside the entry's
 * userInfo, so an evicted entry still knows its file name. mMemoryMutex is not recursive: a method
 * holding it must not call another that takes it.
 */
#include "EasyCache.h"

#include "DateFormatterUtil.h"

#include "IO/FileHelper.h"
#include "IO/XML/PropertyListReader.h"
#include "IO/XML/PropertyListWriter.h"
#include "Network/ServiceAddress.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;
using Torvane::FileHelper;
using Torvane::Logger;
using Torvane::PropertyListValue;

namespace {

const char* const kChannel = "EasyCache";
// Used both to write the stamp and to read it back, so the two change together. T and Z are quoted
// literals: time 0 is written as 1970-01-01T00:00:00Z.
const char* const kStoredTimeFormat = "yyyy-MM-dd'T'HH:mm:ss'Z'";

// Names the headers that keyForRequest leaves out, so a conditional request finds the same entry
// as the plain one. Case is ignored, as HTTP header names have none.
bool isRevalidationHeader(const std::string& name)
{
    for (const char* excluded : {"If-None-Match", "If-Modified-Since", "Accept-Encoding"}) {
        if (strcasecmp(name.c_str(), excluded) == 0)
            return true;
    }
    return false;
}

// Gives up as soon as more than maxBytes have been read, so an oversized file is never held whole.
// A file of exactly maxBytes is accepted, and an empty one yields an empty string rather than
// none.
std::optional<std::string> readWholeFile(const std::string& path, uint64_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    // The last, partly filled read fails but still delivers bytes; without the gcount test the
    // tail of the file would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > maxBytes)
            return std::nullopt;
    }
    return bytes;
}

} // namespace

// Both capacities start at 0 and the setters ignore 0, so a capacity given as 0 stays 0. With no
// memory capacity nothing is stored at all, since files are written only from entries leaving
// memory.
EasyCache::EasyCache(uint64_t memoryCapacity, uint64_t diskCapacity, const std::string& diskPath)
    : mCacheDir(diskPath)
{
    // File paths are made as mCacheDir + key, so the slash must be there. An empty path stays
    // empty, which turns the disk level off.
    if (!mCacheDir.empty() && mCacheDir.back() != '/')
        mCacheDir += '/';
    setMemoryCapacity(memoryCapacity);
    setDiskCapacity(diskCapacity);
}

// Without the automatic flush, entries that are only in memory are lost here.
EasyCache::~EasyCache()
{
    if (mAutoFlushToDisk)
        flushCacheToDisk();
}

std::string EasyCache::initCache(const std::string& cachesFolder)
{
    const std::string folder = cachesFolder + "/" + kURLCacheDir + "/";
    // The caches folder is the root: a link in it leading elsewhere is refused.
    std::string resolved, why;
    if (!FileHelper::makeFolderInside(cachesFolder, folder, resolved, &why)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "cannot make the cache folder %s: %s\n", folder.c_str(),
                       why.c_str());
        return std::string();
    }
    return folder;
}

namespace {

// A local static is built on first use, so the mutex and the pointer below can be used while other
// globals are still being initialised.
std::mutex& sharedCacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the pointer itself, so callers must hold sharedCacheMutex for as long
// as they use it.
std::shared_ptr<EasyCache>& sharedCache()
{
    static std::shared_ptr<EasyCache> cache;
    return cache;
}

} // namespace

// Returns a copy of the pointer made under the lock: the caller's cache stays alive even if
// another thread installs a different one meanwhile.
std::shared_ptr<EasyCache> EasyCache::sharedURLCache()
{
    std::lock_guard<std::mutex> lock(sharedCacheMutex());
    return sharedCache();
}

void EasyCache::setSharedURLCache(std::shared_ptr<EasyCache> cache)
{
    std::lock_guard<std::mutex> lock(sharedCacheMutex());
    // If nobody else holds the previous cache, its destructor, with any automatic flush, runs here
    // while the lock is held. That destructor must therefore never ask for the shared cache.
    sharedCache() = std::move(cache);
}

// Joins URL, method, kept headers and body digest, then hashes the result, so the key is always 32
// hex digits and fits as a file name. A bare GET of u hashes "u-GET"; an Accept header adds
// "-Accept-" and the MD5 of its value. Any change to this text leaves the files already on disk
// unreachable by look-ups.
std::string EasyCache::keyForRequest(const EasyURLRequest& request)
{
    std::string text = request.url + "-" + request.method;
    // Sorted by name already: the map's order.
    for (const auto& header : request.headers) {
        if (isRevalidationHeader(header.first) || header.second.empty())
            continue;
        text += "-" + header.first + "-" + NSStringAsMD5(header.second);
    }
    // The body may hold zero bytes, so it needs the digest that covers all bytes; the text digest
    // stops at the first zero.
    if (!request.body.empty())
        text += "-" + NSDataAsMD5(request.body);
    return NSStringAsMD5(text);
}

// Empty when userInfo carries no key or one that is not a string. Callers take empty to mean that
// the entry did not come from this cache.
std::string EasyCache::_keyOf(const EasyCachedResponse& cached)
{
    const PropertyListValue* key = cached.userInfo.find(kEasyCacheKey);
    return key && key->isString() ? key->text() : std::string();
}

// The stamp made by _storeWithKey wins over the server's header. A stamp of date type that cannot
// be parsed gives none, without falling back to the header; a stamp of another type is passed
// over.
std::optional<std::time_t> EasyCache::storedTime(const EasyCachedResponse& cached)
{
    if (const PropertyListValue* time = cached.userInfo.find(kEasyCacheTimeKey)) {
        if (time->type() == PropertyListValue::Type::Date)
            return DateFormatterUtil::sharedFormatter().dateFromString(time->text(), kStoredTimeFormat);
    }
    if (!cached.response)
        return std::nullopt;
    const std::string date = cached.response->headerField("Date");
    if (date.empty())
        return std::nullopt;
    return DateFormatterUtil::sharedFormatter().dateFromString(date, kDateHeaderFormat);
}

// Returns a copy, so the caller can go on using the entry after the lock is released and the list
// has changed.
std::optional<EasyCachedResponse> EasyCache::_responseFromMemoryCacheForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mMemoryMutex);
    for (const EasyCachedResponse& cached : mMemoryResponses) {
        if (_keyOf(cached) == key)
            return cached;
    }
    return std::nullopt;
}

std::optional<EasyCachedResponse> EasyCache::_responseFromDiskCacheForKey(const std::string& key)
{
    if (mCacheDir.empty())
        return std::nullopt;
    // The smaller limit applies: with a disk capacity of 10 MB, a file of 11 MB counts as a miss,
    // although kMaxFileBytes would admit it.
    const auto bytes = readWholeFile(mCacheDir + key, std::min<uint64_t>(mDiskCacheSize, kMaxFileBytes));
    if (!bytes)
        return std::nullopt;
    auto cached = decodeResponse(*bytes);
    if (!cached)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "cache file %s%s is not a cache entry; ignored\n",
                       mCacheDir.c_str(), key.c_str());
    return cached;
}

// Each call counts as one total hit or one total miss. A disk hit also counts as a memory miss,
// because memory is asked first.
std::optional<EasyCachedResponse> EasyCache::cachedResponseForRequestIgnoringTimeout(const EasyURLRequest& request)
{
    const std::string key = keyForRequest(request);
    auto cached = _responseFromMemoryCacheForKey(key);
    if (cached) {
        ++mStats.memoryHits;
    } else {
        ++mStats.memoryMisses;
        cached = _responseFromDiskCacheForKey(key);
        if (!cached) {
            ++mStats.diskMisses;
            ++mStats.totalMisses;
            return std::nullopt;
        }
        // A file that is not one of ours under our key is not our entry.
        if (_keyOf(*cached) != key)
            cached->userInfo.set(kEasyCacheKey, key);
        // The stamp read from the file is kept, so loading an entry does not make it fresh again.
        // The file stays where it is, and making room may push older entries out to disk.
        _storeResponseForKeyInMemory(*cached, key);
        ++mStats.diskHits;
    }
    ++mStats.totalHits;
    return cached;
}

// A stale entry is reported as a miss but not removed, so touchRequest can still find and renew
// it.
std::optional<EasyCachedResponse> EasyCache::cachedResponseForRequest(const EasyURLRequest& request)
{
    auto cached = cachedResponseForRequestIgnoringTimeout(request);
    if (!cached)
        return std::nullopt;
    const auto time = storedTime(*cached);
    // With the default of 300 seconds, an age of 300 is still fresh and 301 is stale. An entry
    // with no readable time is returned as it is.
    if (time && static_cast<double>(Torvane::Clock::now() - *time) > mCacheTimeout) {
        ++mStats.totalMisses;
        // The inner look-up has already counted a total hit, so it is taken back. The memory or
        // disk hit stays counted.
        --mStats.totalHits;
        return std::nullopt;
    }
    return cached;
}

void EasyCache::storeCachedResponse(const EasyCachedResponse& cached, const EasyURLRequest& request)
{
    _storeWithKey(cached, request, false);
}

// With touch set, an entry that already has a key is stamped with the current time again;
// otherwise such an entry goes in unchanged. An entry without a key is new and gets both key and
// stamp.
void EasyCache::_storeWithKey(const EasyCachedResponse& cached, const EasyURLRequest& request, bool touch)
{
    const std::string excluded = Torvane::ServiceSettings::get("assets_cache_exclude_host");
    if (!excluded.empty()) {
        // The response's own URL decides; the request's is used only when the response is absent
        // or has none. This also holds for a touch, so entries of the excluded host are not
        // renewed.
        const std::string url = cached.response && !cached.response->url().empty() ? cached.response->url()
                                                                                    : request.url;
        if (strcasecmp(Torvane::ServiceAddress(url).host().c_str(), excluded.c_str()) == 0)
            return;
    }
    if (cached.storagePolicy == EasyCachedResponse::NotAllowed)
        return;
    const std::string existing = _keyOf(cached);
    // The entry came out of this cache, so it keeps its old stamp and goes back under its own key,
    // not under one worked out from the request.
    if (!existing.empty() && !touch) {
        _storeResponseForKeyInMemory(cached, existing);
        return;
    }
    EasyCachedResponse stored = cached;
    // A caller may leave userInfo unset, but the key and the stamp need a dictionary to live in.
    if (!stored.userInfo.isDictionary())
        stored.userInfo = PropertyListValue::makeDictionary();
    const std::string key = existing.empty() ? keyForRequest(request) : existing;
    stored.userInfo.set(kEasyCacheKey, key);
    stored.userInfo.set(kEasyCacheTimeKey,
                        PropertyListValue::makeDate(DateFormatterUtil::sharedFormatter().stringFromDate(
                            Torvane::Clock::now(), kStoredTimeFormat)));
    _storeResponseForKeyInMemory(stored, key);
}

bool EasyCache::_canFitInMemory(uint64_t size)
{
    const uint64_t usage = currentMemoryUsage();
    const uint64_t capacity = mMemoryCacheSize;
    // Usage is compared first because the unsigned subtraction would wrap if usage were above
    // capacity. With capacity 100 and usage 70, a size of 30 fits and 31 does not.
    return capacity >= usage && capacity - usage >= size;
}

bool EasyCache::_canFitInDisk(uint64_t size)
{
    const uint64_t usage = currentDiskUsage();
    const uint64_t capacity = mDiskCacheSize;
    return capacity >= usage && capacity - usage >= size;
}

// Sizes here are those of the bodies alone; headers and userInfo are not counted. A body as large
// as the whole capacity or larger is not kept.
void EasyCache::_storeResponseForKeyInMemory(const EasyCachedResponse& cached, const std::string& key)
{
    const uint64_t size = cached.data.size();
    if (size >= mMemoryCacheSize)
        return;
    if (!_canFitInMemory(size)) {
        // The evicted entries are already out of the list and no lock is held, so other threads
        // can use memory while the files are written.
        for (const EasyCachedResponse& evicted : _clearMemoryCacheForSize(size)) {
            const std::string evictedKey = _keyOf(evicted);
            if (!evictedKey.empty())
                _storeResponseForKeyInDisk(evicted, evictedKey);
        }
        ++mStats.memoryFlushes;
    }
    // Taken only now, because the calls above lock the same mutex themselves.
    std::lock_guard<std::mutex> lock(mMemoryMutex);
    for (EasyCachedResponse& entry : mMemoryResponses) {
        if (_keyOf(entry) == key) {
            // Replacing in place keeps the entry's position, so a renewed entry does not move to
            // the back of the eviction order.
            entry = cached;
            return;
        }
    }
    mMemoryResponses.push_back(cached);
}

// Takes entries from the front, the earliest added, until their bodies reach size. With bodies of
// 40, 30 and 50 and a size of 60, the first two go, freeing 70. If all of them together fall
// short, none is removed and the result is empty.
std::vector<EasyCachedResponse> EasyCache::_clearMemoryCacheForSize(uint64_t size)
{
    std::lock_guard<std::mutex> lock(mMemoryMutex);
    uint64_t collected = 0;
    size_t count = 0;
    while (count < mMemoryResponses.size() && collected < size)
        collected += mMemoryResponses[count++].data.size();
    if (collected < size)
        return {};
    std::vector<EasyCachedResponse> evicted(mMemoryResponses.begin(), mMemoryResponses.begin() + count);
    mMemoryResponses.erase(mMemoryResponses.begin(), mMemoryResponses.begin() + count);
    mStats.memoryDeletions += count;
    return evicted;
}

void EasyCache::_storeResponseForKeyInDisk(const EasyCachedResponse& cached, const std::string& key)
{
    const std::string encoded = encodeResponse(cached);
    // The encoded form is measured here, as that is what takes up the disk, not the bare body.
    if (mCacheDir.empty() || encoded.size() >= mDiskCacheSize)
        return;
    if (!_canFitInDisk(encoded.size()))
        _clearDiskCacheForSize(encoded.size());
    // Written whatever the clearing achieved: the capacity is a target, not a wall.
    const std::string path = mCacheDir + key;
    // Written beside under a fresh name and renamed over: never through a
    // link that sits at the name.
    std::string reason;
    if (!FileHelper::replaceFileContents(path, encoded, reason))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "cannot write the cache file %s: %s\n", path.c_str(),
                       reason.c_str());
}

// Deletes the oldest files until their sizes reach size: with files of 10, 20 and 30, oldest
// first, and a size of 25, the first two go. If all of them together fall short, nothing is
// deleted. False also means that the folder could not be listed or that a chosen file was not
// removed.
bool EasyCache::_clearDiskCacheForSize(uint64_t size)
{
    if (mDiskCacheSize < size)
        return false;
    struct Item {
        fs::path path;
        fs::file_time_type created;
        uint64_t size;
    };
    std::vector<fs::path> deletions;
    {
        std::lock_guard<std::mutex> lock(mDiskMutex);
        std::vector<Item> items;
        std::error_code error;
        for (fs::directory_iterator it(mCacheDir, error), end; !error && it != end; it.increment(error)) {
            std::error_code itemError;
            const auto created = fs::last_write_time(it->path(), itemError);
            const auto bytes = itemError ? 0 : fs::file_size(it->path(), itemError);
            // A file whose time or size cannot be read is left out, so it is neither counted nor
            // deleted.
            if (itemError) {
                Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Could not get file attributes for %s: %s\n",
                               it->path().c_str(), itemError.message().c_str());
                continue;
            }
            items.push_back({it->path(), created, bytes});
        }
        if (error) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Could not get directory contents: %s\n",
                           error.message().c_str());
            return false;
        }
        // Files are only ever renamed into place whole, so their time is when they were made.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.created != b.created ? a.created < b.created : a.path < b.path;
        });
        uint64_t sum = 0;
        for (const Item& item : items) {
            if (sum >= size)
                break;
            sum += item.size;
            deletions.push_back(item.path);
        }
        if (sum < size)
            return false;
    }
    bool freed = true;
    for (const fs::path& path : deletions) {
        std::error_code error;
        if (fs::remove(path, error)) {
            ++mStats.fileDeletions;
        } else {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Could not delete item %s\n", path.c_str());
            freed = false;
        }
    }
    return freed;
}

uint64_t EasyCache::currentMemoryUsage()
{
    std::lock_guard<std::mutex> lock(mMemoryMutex);
    uint64_t sum = 0;
    for (const EasyCachedResponse& cached : mMemoryResponses)
        sum += cached.data.size();
    return sum;
}

uint64_t EasyCache::currentDiskUsage()
{
    uint64_t sum = 0;
    std::error_code error;
    for (fs::directory_iterator it(mCacheDir, error), end; !error && it != end; it.increment(error)) {
        std::error_code itemError;
        // On failure file_size returns the largest value, so the error must be checked before
        // adding or the sum would be ruined.
        const uint64_t bytes = fs::file_size(it->path(), itemError);
        if (itemError) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Could not get file attributes for %s: %s\n",
                           it->path().c_str(), itemError.message().c_str());
            continue;
        }
        sum += bytes;
    }
    // A failed step ends the loop as well, so a sum cut short is discarded here instead of passing
    // for the real usage.
    if (error) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Could not get directory contents: %s\n",
                       error.message().c_str());
        return std::numeric_limits<uint64_t>::max();
    }
    return sum;
}

// Zero is ignored and leaves the capacity as it was. On a reduction, entries leave memory first:
// with automatic flushing all of them go to disk, otherwise the cleared ones are dropped
// unwritten.
void EasyCache::setMemoryCapacity(uint64_t capacity)
{
    if (capacity == 0)
        return;
    const uint64_t old = mMemoryCacheSize;
    if (old > capacity) {
        if (mAutoFlushToDisk)
            flushCacheToDisk();
        else
            _clearMemoryCacheForSize(old - capacity);
    }
    mMemoryCacheSize = capacity;
}

void EasyCache::setDiskCapacity(uint64_t capacity)
{
    if (capacity == 0)
        return;
    const uint64_t old = mDiskCacheSize;
    if (old > capacity)
        _clearDiskCacheForSize(old - capacity);
    mDiskCacheSize = capacity;
}

// Moves entries rather than copying them: memory is empty afterwards and later look-ups read the
// files.
void EasyCache::flushCacheToDisk()
{
    printStats();
    std::vector<EasyCachedResponse> entries;
    {
        std::lock_guard<std::mutex> lock(mMemoryMutex);
        // Swapping keeps the lock short; the slow file writes then work on a list no other thread
        // can see.
        entries.swap(mMemoryResponses);
    }
    for (const EasyCachedResponse& cached : entries) {
        const std::string key = _keyOf(cached);
        if (!key.empty())
            _storeResponseForKeyInDisk(cached, key);
    }
}

// Renews the stamp even of a stale entry. Only the copy in memory changes; a file on disk keeps
// its old stamp until the entry is evicted or flushed.
void EasyCache::touchRequest(const EasyURLRequest& request)
{
    auto cached = cachedResponseForRequestIgnoringTimeout(request);
    if (cached)
        _storeWithKey(*cached, request, true);
}

// Asks for a plain GET without headers or body, so an answer stored under other headers is not
// found. Stale entries count as cached. The look-up changes the statistics and may load a file
// into memory.
bool EasyCache::isAddressCached(const std::string& url)
{
    EasyURLRequest request;
    request.url = url;
    return cachedResponseForRequestIgnoringTimeout(request).has_value();
}

// Both levels must be cleared, or the next look-up would bring the entry back from its file.
void EasyCache::removeCachedResponseForRequest(const EasyURLRequest& request)
{
    const std::string key = keyForRequest(request);
    {
        std::lock_guard<std::mutex> lock(mMemoryMutex);
        const auto before = mMemoryResponses.size();
        mMemoryResponses.erase(std::remove_if(mMemoryResponses.begin(), mMemoryResponses.end(),
                                              [&](const EasyCachedResponse& c) { return _keyOf(c) == key; }),
                               mMemoryResponses.end());
        mStats.memoryDeletions += before - mMemoryResponses.size();
    }
    std::error_code error;
    const std::string path = mCacheDir + key;
    if (!mCacheDir.empty() && fs::exists(path, error)) {
        if (fs::remove(path, error))
            ++mStats.fileDeletions;
        else
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Cannot remove old cache item %s\n", path.c_str());
    }
}

void EasyCache::removeAllCachedResponses()
{
    {
        std::lock_guard<std::mutex> lock(mMemoryMutex);
        mStats.memoryDeletions += mMemoryResponses.size();
        mMemoryResponses.clear();
    }
    std::error_code error;
    // Paths are gathered before anything is deleted, so the folder does not change under the
    // iterator.
    std::vector<fs::path> items;
    for (fs::directory_iterator it(mCacheDir, error), end; !error && it != end; it.increment(error))
        items.push_back(it->path());
    if (error)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Could not get directory contents %s\n",
                       error.message().c_str());
    for (const fs::path& path : items) {
        std::error_code itemError;
        // remove_all returns the largest value on failure, so a positive count alone does not
        // prove success. A subfolder goes with its contents and counts as one deletion.
        if (fs::remove_all(path, itemError) > 0 && !itemError)
            ++mStats.fileDeletions;
        else
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Could not delete file %s\n", path.c_str());
    }
}

// Atomics cannot be copied as a whole, so each is read in turn. While other threads work, the
// numbers may come from slightly different moments.
EasyCache::Stats EasyCache::stats() const
{
    Stats s;
    s.memoryHits = mStats.memoryHits;
    s.memoryMisses = mStats.memoryMisses;
    s.diskHits = mStats.diskHits;
    s.diskMisses = mStats.diskMisses;
    s.totalHits = mStats.totalHits;
    s.totalMisses = mStats.totalMisses;
    s.memoryFlushes = mStats.memoryFlushes;
    s.memoryDeletions = mStats.memoryDeletions;
    s.fileDeletions = mStats.fileDeletions;
    return s;
}

void EasyCache::printStats() const
{
    const Stats s = stats();
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "CACHE: MEMORY(%llu hits, %llu misses, %llu deletions, %llu flushes) FILE(%llu hits, %llu misses, "
                   "%llu deletions) TOTAL(%llu hits, %llu misses)\n",
                   static_cast<unsigned long long>(s.memoryHits), static_cast<unsigned long long>(s.memoryMisses),
                   static_cast<unsigned long long>(s.memoryDeletions), static_cast<unsigned long long>(s.memoryFlushes),
                   static_cast<unsigned long long>(s.diskHits), static_cast<unsigned long long>(s.diskMisses),
                   static_cast<unsigned long long>(s.fileDeletions), static_cast<unsigned long long>(s.totalHits),
                   static_cast<unsigned long long>(s.totalMisses));
}

// Writes all nine keys even when parts are missing, because decodeResponse refuses an entry that
// lacks one. An entry without a response therefore comes back with an empty one, not a null one.
std::string EasyCache::encodeResponse(const EasyCachedResponse& cached)
{
    PropertyListValue root = PropertyListValue::makeDictionary();
    root.set("D", std::vector<uint8_t>(cached.data.begin(), cached.data.end()));
    const EasyHTTPURLResponse empty("", "", 0, "", {}, 0);
    const EasyHTTPURLResponse& response = cached.response ? *cached.response : empty;
    root.set("RU", response.url());
    root.set("RM", response.mimeType());
    // Clamped to the 32-bit range that decodeResponse accepts: a length of 3000000000 is stored as
    // 2147483647.
    root.set("RE", static_cast<int64_t>(static_cast<int32_t>(std::clamp<int64_t>(
                       response.expectedContentLength(), INT32_MIN, INT32_MAX))));
    root.set("RN", response.textEncodingName());
    PropertyListValue headers = PropertyListValue::makeDictionary();
    for (const auto& field : response.allHeaderFields())
        headers.set(field.first, field.second);
    root.set("RH", headers);
    root.set("RS", static_cast<int64_t>(std::clamp<int64_t>(response.statusCode(), INT32_MIN, INT32_MAX)));
    root.set("U", cached.userInfo.isDictionary() ? cached.userInfo : PropertyListValue::makeDictionary());
    root.set("S", static_cast<int64_t>(cached.storagePolicy));
    return Torvane::PropertyListWriter::write(root);
}

// All or nothing: a missing key, a wrong type, a number out of range or a header value that is not
// a string rejects the whole entry, which the look-up then treats as a miss.
std::optional<EasyCachedResponse> EasyCache::decodeResponse(const std::string& bytes)
{
    const auto root = Torvane::PropertyListReader::parse(bytes.data(), bytes.size(), "cache entry", kMaxFileBytes);
    if (!root || !root->isDictionary())
        return std::nullopt;
    // The pointers it returns point into root, so they are valid only while root lives.
    auto typed = [&](const char* key, PropertyListValue::Type type) -> const PropertyListValue* {
        const PropertyListValue* value = root->find(key);
        return value && value->type() == type ? value : nullptr;
    };
    const PropertyListValue* data = typed("D", PropertyListValue::Type::Data);
    const PropertyListValue* url = typed("RU", PropertyListValue::Type::String);
    const PropertyListValue* mime = typed("RM", PropertyListValue::Type::String);
    const PropertyListValue* length = typed("RE", PropertyListValue::Type::Integer);
    const PropertyListValue* encoding = typed("RN", PropertyListValue::Type::String);
    const PropertyListValue* headers = typed("RH", PropertyListValue::Type::Dictionary);
    const PropertyListValue* status = typed("RS", PropertyListValue::Type::Integer);
    const PropertyListValue* userInfo = typed("U", PropertyListValue::Type::Dictionary);
    const PropertyListValue* policy = typed("S", PropertyListValue::Type::Integer);
    if (!data || !url || !mime || !length || !encoding || !headers || !status || !userInfo || !policy)
        return std::nullopt;
    // The range is checked before the policy is narrowed to 32 bits below; 0 to 2 are the values
    // of StoragePolicy.
    if (length->integer() < INT32_MIN || length->integer() > INT32_MAX || status->integer() < INT32_MIN ||
        status->integer() > INT32_MAX || policy->integer() < 0 || policy->integer() > 2)
        return std::nullopt;
    EasyHTTPURLResponse::Headers fields;
    for (const auto& field : headers->dictionary()) {
        if (!field.second.isString())
            return std::nullopt;
        fields[field.first] = field.second.text();
    }
    EasyCachedResponse cached;
    cached.response = std::make_shared<EasyHTTPURLResponse>(url->text(), mime->text(), length->integer(),
                                                            encoding->text(), std::move(fields), status->integer());
    cached.data.assign(data->bytes().begin(), data->bytes().end());
    cached.userInfo = *userInfo;
    cached.storagePolicy = static_cast<int32_t>(policy->integer());
    return cached;
}
