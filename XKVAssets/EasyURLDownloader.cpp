/*
 * Downloads the body of an address into memory on a queue thread, reads it as the type asked for
 * and reports to a delegate on the main thread. A start call ends in _start, which pairs a
 * recipient with an operation and queues them; the operation's main() then runs the connection,
 * whose callbacks feed the recipient. Response, data and completion or failure pass through the
 * recipient, which gathers the bytes and posts events. A cancel flag shared between recipient and
 * posted events silences whatever is still under way. Replies with status 200 also go into the
 * shared URL cache, whose folder is prepared when the shared downloader is first asked for or when
 * the folder is set later.
 */
#include "EasyURLDownloader.h"

#include "EasyURLCopy.h"

#include "Graphics/Textures/ImageDecoder.h"
#include "IO/XML/PropertyListReader.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

EasyURLDownloaderNotifyDelegate::EasyURLDownloaderNotifyDelegate(
    std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate, std::string urlString, std::string type)
    : mDelegate(std::move(delegate)), mType(std::move(type)), mURLString(std::move(urlString))
{
}

// Posts one event to the main thread. The closure holds its own references to the delegate and the
// cancel flag, so it stays valid even if the recipient is gone by the time it runs.
void EasyURLDownloaderNotifyDelegate::_onMain(std::function<void(EasyURLDownloaderNotifyProtocol&)> call)
{
    // With no delegate nothing is posted, yet the download itself goes on and can still fill the
    // cache.
    if (*mCancelled || !mDelegate)
        return;
    Torvane::MainThreadQueue::post([delegate = mDelegate, cancelled = mCancelled, call = std::move(call)] {
        // Checked a second time because cancel() may come between the post and this moment.
        if (!cancelled->load())
            call(*delegate);
    });
}

void EasyURLDownloaderNotifyDelegate::notifyResponse(const EasyHTTPURLResponse& response)
{
    // Both values must be in place before the body arrives: appendData divides by the expected
    // size, and notifyRequestComplete tests the status for 304.
    mStatusCode = static_cast<uint32_t>(response.statusCode());
    mExpectedSize = response.expectedContentLength();
    _onMain([url = mURLString, response, tag = mTag.load()](EasyURLDownloaderNotifyProtocol& d) {
        d.downloadForURLStartedWithResponse(url, response, tag);
    });
}

// Adds one piece of the body and reports progress. A false return comes with the error filled in
// and leaves the buffer as it was.
bool EasyURLDownloaderNotifyDelegate::appendData(const std::string& bytes, XKVError& error)
{
    // The limit is inclusive: a body of exactly 16777216 bytes passes, and one byte more is
    // refused.
    if (mBuffer.size() + bytes.size() > EasyURLDownloader::kMaxBodyBytes) {
        error = XKVError{EasyURLConnection::kErrorDomain, EasyURLConnection::kErrorTransfer, "reply too large", {}};
        return false;
    }
    mBuffer += bytes;
    const int64_t expected = mExpectedSize;
    // An expected size below 1 gives nothing to divide by, so such a reply sends no progress
    // events.
    if (expected >= 1) {
        // A fraction rather than a percentage: 4096 bytes of an expected 16384 give 0.25.
        const float fraction = static_cast<float>(mBuffer.size()) / static_cast<float>(expected);
        _onMain([url = mURLString, fraction, tag = mTag.load()](EasyURLDownloaderNotifyProtocol& d) {
            d.downloadForURLHasCompletedPercent(url, fraction, tag);
        });
    }
    return true;
}

bool EasyURLDownloaderNotifyDelegate::objectForType(const std::string& type, const std::string& body,
                                                    const std::string& sourceName, EasyURLDownloadObject& object)
{
    object.type = type;
    if (type == kTypeImage) {
        int width = 0, height = 0, channels = 0;
        // A null result means the bytes could not be decoded, and the caller then reports a
        // failure.
        unsigned char* pixels = Torvane::ImageDecoder::loadImageFromMemory(
            reinterpret_cast<const unsigned char*>(body.data()), static_cast<unsigned long>(body.size()), width,
            height, channels);
        if (!pixels)
            return false;
        object.imageWidth = width;
        object.imageHeight = height;
        // Four bytes are copied per pixel whatever channel count was reported, so a 2 by 3 image
        // gives 24 bytes. The copy must come before the decoder's memory is freed.
        object.imagePixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        Torvane::ImageDecoder::freeImageData(pixels);
        return true;
    }
    if (type == kTypeDictionary || type == kTypeArray) {
        object.propertyList = Torvane::PropertyListReader::parse(body.data(), body.size(), sourceName,
                                                                 EasyURLDownloader::kMaxBodyBytes);
        return object.propertyList.has_value();
    }
    // Other types, unknown names among them, take the bytes unread, so this path cannot fail, even
    // for an empty body.
    object.data = body;
    return true;
}

// Turns the finished body into an object and posts either completion or failure. The object
// travels in a shared pointer, so copying the closure does not copy the pixels or the list.
void EasyURLDownloaderNotifyDelegate::notifyRequestComplete(const std::optional<EasyCachedResponse>& confirmed)
{
    // A 304 reply confirms the cached copy and brings no body of its own, so the cached bytes
    // stand in for it. In other cases the gathered buffer is used, even when empty.
    const std::string body = mStatusCode == 304 && mBuffer.empty() && confirmed ? confirmed->data : mBuffer;
    // This type gets neither a completion nor a read failure from here; the response, progress and
    // error events still reach its delegate.
    if (mType == kTypeCustom)
        return;
    // Read on the queue thread: a large list or image never stalls a frame.
    auto object = std::make_shared<EasyURLDownloadObject>();
    if (!objectForType(mType, body, mURLString, *object)) {
        // The transfer succeeded but the body did not fit the type, so there is no transfer error
        // to pass on and the delegate gets null.
        _onMain([url = mURLString, tag = mTag.load()](EasyURLDownloaderNotifyProtocol& d) {
            d.downloadForURLFailedWithError(url, nullptr, tag);
        });
        return;
    }
    _onMain([url = mURLString, object, tag = mTag.load()](EasyURLDownloaderNotifyProtocol& d) {
        d.downloadForURLCompleteWithObject(url, *object, tag);
    });
}

void EasyURLDownloaderNotifyDelegate::notifyError(const XKVError* error)
{
    // The caller's error may be a local that is gone before the main thread runs, so the event
    // carries its own copy. Null stays null.
    std::optional<XKVError> copy;
    if (error)
        copy = *error;
    _onMain([url = mURLString, copy, tag = mTag.load()](EasyURLDownloaderNotifyProtocol& d) {
        d.downloadForURLFailedWithError(url, copy ? &*copy : nullptr, tag);
    });
}

EasyURLOperation::EasyURLOperation(std::string url, std::shared_ptr<EasyURLDownloaderNotifyDelegate> recipient,
                                   int32_t cacheBehavior)
    : mRecipient(std::move(recipient)), mURL(std::move(url)), mCacheBehavior(cacheBehavior)
{
}

std::string EasyURLOperation::description() const
{
    return "(EasyURLOperation:" + mURL + ", cacheBehavior:" + std::to_string(mCacheBehavior) +
           ", running:" + (isExecuting() ? "YES" : "NO") + ", cancelled:" + (isCancelled() ? "YES" : "NO") +
           ", finished:" + (mFinished ? "YES" : "NO") + ")";
}

// The recipient is silenced before the connection is stopped, so an error raised by the stop
// itself does not reach the delegate.
void EasyURLOperation::cancel()
{
    XKVOperation::cancel();
    // Like a copy, a cancelled download closes its connection and is silent.
    mRecipient->cancel();
    mConnection.cancel();
}

// Wires the connection's callbacks to the recipient and runs the transfer on the queue thread. The
// callbacks borrow the local response by reference, so they must not be called once this method
// has returned.
void EasyURLOperation::main()
{
    EasyURLConnection::Callbacks callbacks;
    auto recipient = mRecipient;
    std::optional<EasyHTTPURLResponse> kept;
    callbacks.response = [recipient, &kept](const EasyHTTPURLResponse& response) {
        kept = response;
        recipient->notifyResponse(response);
    };
    callbacks.data = [recipient](const std::string& bytes, XKVError& error) { return recipient->appendData(bytes, error); };
    callbacks.complete = [recipient, &kept](const EasyURLRequest& request,
                                             const std::optional<EasyCachedResponse>& confirmed) {
        // Runs before the cache is updated, while the confirmed entry is at hand to supply the
        // body of a 304.
        recipient->notifyRequestComplete(confirmed);
        const std::shared_ptr<EasyCache> cache = EasyCache::sharedURLCache();
        if (!cache || !kept)
            return;
        // A 200 reply stores the gathered bytes under its request. A 304 merely touches the
        // existing entry, since its own buffer may be empty and would overwrite good data. Other
        // statuses leave the cache alone.
        if (kept->statusCode() == 200) {
            EasyCachedResponse entry;
            entry.response = std::make_shared<EasyHTTPURLResponse>(*kept);
            entry.data = recipient->data();
            cache->storeCachedResponse(entry, request);
        } else if (kept->statusCode() == 304) {
            cache->touchRequest(request);
        }
    };
    callbacks.failed = [recipient](const XKVError& error) { recipient->notifyError(&error); };
    callbacks.notCached = [recipient] {
        const XKVError error{EasyURLConnection::kErrorDomain, EasyURLConnection::kErrorNotCached, "no cached copy", {}};
        recipient->notifyError(&error);
    };
    mSetup.url = mURL;
    mSetup.headers = mHeaders;
    mSetup.cacheBehavior = mCacheBehavior;
    mConnection.run(mSetup, callbacks);
    // Set whatever the outcome, so it means the run has ended, not that it succeeded.
    mFinished = true;
}

namespace {

// Guards the folder and the flag below, which are read and changed together.
std::mutex sCachesMutex;
std::string sCachesFolder;
bool sSharedExists = false;

// Call with sCachesMutex held. Until a folder has been set, this does nothing.
void prepareCachesFolder()
{
    if (!sCachesFolder.empty())
        EasyCache::initCache(sCachesFolder);
}

} // namespace

void EasyURLDownloader::setCachesFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(sCachesMutex);
    sCachesFolder = folder;
    // Without a shared instance the folder is just remembered, and sharedDownloader() prepares it
    // later.
    if (sSharedExists)
        prepareCachesFolder();
}

EasyURLDownloader& EasyURLDownloader::sharedDownloader()
{
    // Kept to the end of the process: queue threads may still hold events.
    static EasyURLDownloader* shared = [] {
        // Flag and folder are handled under one lock, so a concurrent setCachesFolder either has
        // its folder picked up here or sees the flag and prepares the folder itself.
        std::lock_guard<std::mutex> lock(sCachesMutex);
        sSharedExists = true;
        prepareCachesFolder();
        return new EasyURLDownloader;
    }();
    return *shared;
}

// Creates the shared downloader if there is none yet, along with the cache folder if one was set.
void EasyURLDownloader::cancelDownloadsFor(const EasyURLDownloaderNotifyProtocol* delegate)
{
    sharedDownloader().cancelAllPendingDownloadsForDelegate(delegate);
}

EasyURLDownloader::EasyURLDownloader()
    : mUserAgent(EasyURLCopy::kDefaultUserAgent), mApplicationName(EasyURLCopy::kDefaultApplicationName)
{
    mQueue.setCountObserver([this](size_t count) {
        mCurrentlyDownloading = static_cast<unsigned int>(count);
        mIsOperating = count != 0;
    });
}

EasyURLDownloader::~EasyURLDownloader()
{
    // The observer writes to members that are destroyed before the queue is, so it is detached
    // before the cancelling can change the count.
    mQueue.setCountObserver(nullptr);
    mQueue.cancelAllOperations();
}

// Common end of the start calls. The setup must be complete before addOperation, since a queue
// thread may pick the operation up at once; main() adds the address, headers and cache behaviour.
// Texts and timeout are read here, so later changes to them affect later downloads and not this
// one.
void EasyURLDownloader::_start(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                               const EasyURLHeaders& headers, const std::string& type, int32_t cacheBehavior,
                               bool highPriority, int64_t tag)
{
    auto recipient = std::make_shared<EasyURLDownloaderNotifyDelegate>(std::move(delegate), url, type);
    recipient->setTag(tag);
    auto operation = std::make_shared<EasyURLOperation>(url, recipient, cacheBehavior);
    operation->setHeaders(headers);
    operation->mSetup.fixedHeaders = {{"User-Agent", userAgent()}, {"X-Application", applicationName()}};
    operation->mSetup.hostReachable = easyURLHostReachable(url, cacheBehavior);
    operation->mSetup.caFile = Torvane::ServiceSettings::get("tls_ca_file");
    operation->mSetup.idleTimeoutMilliseconds = mIdleTimeoutMilliseconds;
    operation->mSetup.maxReplyBytes = kMaxBodyBytes;
    operation->setQueuePriority(highPriority ? XKVOperation::PriorityVeryHigh : XKVOperation::PriorityNormal);
    mQueue.addOperation(operation);
}

void EasyURLDownloader::startDownloading(const std::string& url,
                                         std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                         const EasyURLHeaders& headers, const std::string& type, bool noCache,
                                         bool highPriority, int64_t tag)
{
    _start(url, std::move(delegate), headers, type,
           noCache ? EasyURLConnection::CacheNever : EasyURLConnection::CacheNormally, highPriority, tag);
}

void EasyURLDownloader::startDownloading(const std::string& url,
                                         std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                         const std::string& type, bool noCache, bool highPriority, int64_t tag)
{
    startDownloading(url, std::move(delegate), EasyURLHeaders(), type, noCache, highPriority, tag);
}

void EasyURLDownloader::startDownloading(const std::string& url,
                                         std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                         const EasyURLHeaders& headers, const std::string& type, bool noCache,
                                         int64_t tag)
{
    startDownloading(url, std::move(delegate), headers, type, noCache, false, tag);
}

void EasyURLDownloader::startDownloadingOnlyFromCache(const std::string& url,
                                                      std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                                      const std::string& type)
{
    // The tag is 0 here, unlike the default of -1 in the other forms. A missing entry reaches the
    // delegate as a kErrorNotCached error.
    _start(url, std::move(delegate), EasyURLHeaders(), type, EasyURLConnection::CacheOnly, false, 0);
}

void EasyURLDownloader::cancelAllPendingDownloads()
{
    mQueue.cancelAllOperations();
}

// Compares addresses without using the pointer, and goes on past the first match because one
// delegate may have several downloads. Null matches downloads started without a delegate.
void EasyURLDownloader::cancelAllPendingDownloadsForDelegate(const EasyURLDownloaderNotifyProtocol* delegate)
{
    for (const auto& operation : mQueue.operations()) {
        auto* download = dynamic_cast<EasyURLOperation*>(operation.get());
        if (download && download->recipient()->delegate().get() == delegate)
            download->cancel();
    }
}

void EasyURLDownloader::setMaxConnections(unsigned int count)
{
    mMaxConnections = count;
    mQueue.setMaxConcurrentOperationCount(count);
}

// Returns a copy made under the lock, so a later setUserAgent cannot change the text in the
// caller's hands.
std::string EasyURLDownloader::userAgent() const
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    return mUserAgent;
}

void EasyURLDownloader::setUserAgent(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    mUserAgent = text;
}

std::string EasyURLDownloader::applicationName() const
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    return mApplicationName;
}

void EasyURLDownloader::setApplicationName(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    mApplicationName = text;
}
