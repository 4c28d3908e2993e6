/*
 * Performs one GET with the cache in front of it. The run method merges the header fields, answers
 * from the cache when it may, and otherwise starts an HttpTransfer, adding conditions from a kept
 * entry so that the server can answer 304. The transfer's events are turned into the caller's
 * callbacks, and an exchange that is not cancelled ends in complete, failed or notCached. A cancel
 * may come from another thread and works through an atomic flag and the mutex-guarded mTransfer.
 */
#include "EasyURLConnection.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal does not know where b ends. The
    // casts keep bytes above 127 from reaching std::tolower as negative values, which would be
    // undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void setHeader(EasyURLHeaders& headers, const std::string& name, const std::string& value)
{
    for (auto& header : headers) {
        if (sameName(header.first, name)) {
            header.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

} // namespace

// Given fields go in second, so they replace fixed ones: a fixed "User-Agent: a" and a given
// "user-agent: b" leave one field, "User-Agent: b".
EasyURLHeaders EasyURLConnection::merged(const EasyURLHeaders& fixed, const EasyURLHeaders& given)
{
    EasyURLHeaders headers;
    for (const auto& header : fixed)
        setHeader(headers, header.first, header.second);
    for (const auto& header : given)
        setHeader(headers, header.first, header.second);
    return headers;
}

std::string EasyURLConnection::headerValue(const EasyURLHeaders& headers, const std::string& name)
{
    for (const auto& header : headers)
        if (sameName(header.first, name))
            return header.second;
    return std::string();
}

EasyURLRequest EasyURLConnection::cacheRequest(const std::string& url, const EasyURLHeaders& headers)
{
    EasyURLRequest request;
    request.url = url;
    for (const auto& header : headers)
        request.headers[header.first] = header.second;
    return request;
}

void EasyURLConnection::cancel()
{
    // The flag is set before the lock is taken. The run method checks it under the same lock
    // before storing mTransfer, so a cancel either finds the transfer here or is seen there.
    mCancelled = true;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mTransfer)
        mTransfer->cancel();
}

void EasyURLConnection::run(const Setup& setup, const Callbacks& callbacks)
{
    if (mCancelled)
        return;
    EasyURLHeaders headers = merged(setup.fixedHeaders, setup.headers);
    // Built before the conditional fields are added below, so that they do not become part of the
    // request the cache is asked by.
    const EasyURLRequest keyRequest = cacheRequest(setup.url, headers);
    const std::shared_ptr<EasyCache> cache = EasyCache::sharedURLCache();
    std::optional<EasyCachedResponse> stale;
    bool offerGzip = false;
    if (cache && setup.cacheBehavior != CacheNever) {
        // With the host unreachable, or the cache as the only source allowed, an entry of whatever
        // age may answer.
        const bool anyAge = !setup.hostReachable || setup.cacheBehavior == CacheOnly;
        const auto cached =
            anyAge ? cache->cachedResponseForRequestIgnoringTimeout(keyRequest) : cache->cachedResponseForRequest(keyRequest);
        if (cached && cached->response) {
            if (mCancelled)
                return;
            if (callbacks.response)
                callbacks.response(*cached->response);
            XKVError ignored;
            if (callbacks.data && !cached->data.empty() && !callbacks.data(cached->data, ignored)) {
                if (callbacks.failed && !mCancelled)
                    callbacks.failed(ignored);
                return;
            }
            if (callbacks.complete && !mCancelled)
                callbacks.complete(keyRequest, std::nullopt);
            return;
        }
        if (setup.cacheBehavior == CacheOnly) {
            if (callbacks.notCached && !mCancelled)
                callbacks.notCached();
            return;
        }
        // Nothing in the cache could answer directly, but an entry past its time can still be
        // confirmed by the server; its Etag and Last-Modified go out as conditions.
        stale = cache->cachedResponseForRequestIgnoringTimeout(keyRequest);
        if (stale && stale->response) {
            const std::string etag = stale->response->headerField("Etag");
            const std::string modified = stale->response->headerField("Last-Modified");
            if (!etag.empty())
                setHeader(headers, "If-None-Match", etag);
            if (!modified.empty())
                setHeader(headers, "If-Modified-Since", modified);
        } else {
            stale.reset();
        }
        offerGzip = true;
    } else if (setup.cacheBehavior == CacheOnly) {
        if (callbacks.notCached && !mCancelled)
            callbacks.notCached();
        return;
    }

    Torvane::HttpTransfer::Request request;
    request.url = setup.url;
    for (const auto& header : headers) {
        // libcurl offers and decodes the encoding itself.
        if (sameName(header.first, "Accept-Encoding"))
            request.acceptEncoding = header.second;
        else
            request.headers.push_back(header);
    }
    if (offerGzip)
        request.acceptEncoding = "gzip";
    request.caFile = setup.caFile;
    request.idleTimeoutMilliseconds = setup.idleTimeoutMilliseconds;
    // The idle time-out guards a stalled answer; a large one may take long.
    request.timeoutMilliseconds = 0;
    request.maxReplyBytes = setup.maxReplyBytes;
    request.eventsOnWorker = true;

    std::optional<XKVError> failure;
    long status = 0;
    Torvane::HttpTransfer::Headers fields;
    // Captured by reference below: it is still null when the events are made, so a copy held by
    // them would stay null and their cancel calls would fail.
    std::shared_ptr<Torvane::HttpTransfer> transfer;
    Torvane::HttpTransfer::Events events;
    events.headers = [&fields](const Torvane::HttpTransfer::Headers& received) { fields = received; };
    events.response = [&](long answer, int64_t length) {
        status = answer;
        // A 304 is accepted only when a kept entry is there to be confirmed. Without one, or with
        // another status such as 404, the failure is noted, the transfer cancelled, and the error
        // reported after the transfer has returned.
        if (answer != 200 && !(answer == 304 && stale)) {
            failure = XKVError{kHTTPStatusDomain, answer, "HTTP status " + std::to_string(answer), {}};
            transfer->cancel();
            return;
        }
        EasyHTTPURLResponse::Headers map;
        std::string type;
        for (const auto& field : fields) {
            map[field.first] = field.second;
            // Parameters are cut off: "text/html; charset=utf-8" gives "text/html". Without a
            // semicolon find() returns npos and the whole value is kept.
            if (sameName(field.first, "Content-Type"))
                type = field.second.substr(0, field.second.find(';'));
        }
        if (callbacks.response && !mCancelled)
            callbacks.response(EasyHTTPURLResponse(setup.url, type, length, std::string(), map, answer));
    };
    events.data = [&](const std::string& bytes) {
        XKVError error;
        if (failure || mCancelled || !callbacks.data)
            return;
        if (!callbacks.data(bytes, error)) {
            failure = error;
            transfer->cancel();
        }
    };
    events.finished = [&] {
        if (callbacks.complete && !mCancelled)
            callbacks.complete(keyRequest, status == 304 ? stale : std::nullopt);
    };
    events.failed = [&](const std::string& reason) {
        if (callbacks.failed && !mCancelled)
            callbacks.failed(XKVError{kErrorDomain, kErrorTransfer, reason, {}});
    };
    transfer = std::make_shared<Torvane::HttpTransfer>(request, events);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mCancelled)
            return;
        mTransfer = transfer;
    }
    transfer->run();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTransfer.reset();
    }
    if (failure && callbacks.failed && !mCancelled)
        callbacks.failed(*failure);
}
