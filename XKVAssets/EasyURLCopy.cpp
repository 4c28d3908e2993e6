/*
 * Downloads a URL into an existing file and tells a delegate about it on the main thread. The
 * startDownloading calls all end in _start, which builds a recipient and an operation and queues
 * the operation; its main method runs an EasyURLConnection whose callbacks feed the recipient. The
 * recipient writes the bytes to the file and posts its events to the main thread. Its cancelled
 * flag is shared with the posted events, so a cancel also silences those still waiting. An
 * operation must be fully set up before it is queued, since it may start at once.
 */
#include "EasyURLCopy.h"

#include "EasyReachability.h"

#include "Network/ServiceAddress.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace {

const char* const kChannel = "EasyURLCopy";

// A file URL or a plain path names the same file.
std::string pathOf(const std::string& address)
{
    static const std::string scheme = "file://";
    return address.compare(0, scheme.size(), scheme) == 0 ? address.substr(scheme.size()) : address;
}

} // namespace

// CacheNever, or having no cache at all, answers true without a check, because the connection
// reads the result only on its way through the cache. A false answer, also given for an address
// that is not valid, lets it take a cached entry of whatever age.
bool easyURLHostReachable(const std::string& url, int32_t cacheBehavior)
{
    if (cacheBehavior == EasyURLConnection::CacheNever || !EasyCache::sharedURLCache())
        return true;
    const Torvane::ServiceAddress address(url);
    return address.isValid() &&
           EasyReachability::sharedReachability().statusForHost(address.host()) != EasyReachability::NotReachable;
}

EasyURLCopyNotifyDelegate::EasyURLCopyNotifyDelegate(std::shared_ptr<EasyURLCopyNotifyProtocol> delegate,
                                                     std::string srcURLString, std::string dstURLString)
    : mDelegate(std::move(delegate)), mSrcURLString(std::move(srcURLString)), mDstURLString(std::move(dstURLString))
{
    // The file must exist already: the copier never creates one by itself.
    const std::string path = pathOf(mDstURLString);
    // The "r+b" mode opens for reading and writing and fails when the file is missing. It keeps
    // the old content, hence the truncation; data() needs the reading.
    mFile = std::fopen(path.c_str(), "r+b");
    if (mFile) {
        if (::ftruncate(fileno(mFile), 0) != 0)
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Failed to truncate %s\n", path.c_str());
    } else {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "Failed to open %s for writing with error %s\n",
                                path.c_str(), std::strerror(errno));
    }
}

EasyURLCopyNotifyDelegate::~EasyURLCopyNotifyDelegate()
{
    if (mFile)
        std::fclose(mFile);
}

void EasyURLCopyNotifyDelegate::_onMain(std::function<void(EasyURLCopyNotifyProtocol&)> call)
{
    // Cancellation is checked twice: here to save the post, and again on the main thread, since a
    // cancel may come while the call waits. The call carries copies of what it needs, so this
    // object may be gone by then.
    if (*mCancelled || !mDelegate)
        return;
    // The task holds the delegate, so it lives until its last event.
    Torvane::MainThreadQueue::post([delegate = mDelegate, cancelled = mCancelled, call = std::move(call)] {
        if (!cancelled->load())
            call(*delegate);
    });
}

void EasyURLCopyNotifyDelegate::notifyResponse(const EasyHTTPURLResponse& response)
{
    // Both values are kept for later: the status for notifyRequestComplete, the size for the
    // progress in appendData.
    mStatusCode = static_cast<uint32_t>(response.statusCode());
    mExpectedSize = response.expectedContentLength();
    _onMain([src = mSrcURLString, dst = mDstURLString, response, tag = mTag.load()](EasyURLCopyNotifyProtocol& d) {
        d.downloadForURLToURLStartedWithResponse(src, dst, response, tag);
    });
}

bool EasyURLCopyNotifyDelegate::appendData(const std::string& bytes, XKVError& error)
{
    if (mFile) {
        // The seek puts each piece at the end, and C requires a positioning call between reading
        // and writing one stream. Flushing each piece lets a full disk show up here, where
        // returning false stops the transfer with this error.
        if (std::fseek(mFile, 0, SEEK_END) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), mFile) != bytes.size() ||
            std::fflush(mFile) != 0) {
            error = XKVError{EasyURLConnection::kErrorDomain, EasyURLConnection::kErrorTransfer,
                             std::string("writing the file failed: ") + std::strerror(errno), {}};
            return false;
        }
        mWritten = std::ftell(mFile);
    }
    const int64_t expected = mExpectedSize;
    // Without an announced length there is nothing to divide by, so no progress is sent. The value
    // is a fraction: 512 of 2048 bytes gives 0.25, not 25.
    if (expected >= 1) {
        const float fraction = static_cast<float>(mWritten) / static_cast<float>(expected);
        _onMain([src = mSrcURLString, dst = mDstURLString, fraction, tag = mTag.load()](EasyURLCopyNotifyProtocol& d) {
            d.downloadForURLToURLHasCompletedPercent(src, dst, fraction, tag);
        });
    }
    return true;
}

// Reads the whole file back into memory, flushing first so that buffered bytes are included. A
// body of 150000 bytes comes as blocks of 65536, 65536 and 18928, after which fread gives 0. The
// position is then moved back to the end.
std::string EasyURLCopyNotifyDelegate::data()
{
    std::string content;
    if (!mFile)
        return content;
    std::fflush(mFile);
    std::rewind(mFile);
    char block[65536];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, mFile)) > 0)
        content.append(block, count);
    std::fseek(mFile, 0, SEEK_END);
    return content;
}

void EasyURLCopyNotifyDelegate::notifyRequestComplete(const std::optional<EasyCachedResponse>& confirmed)
{
    std::string content = data();
    // A 304 answer has no body, so the content comes from the cached entry it confirmed.
    if (mStatusCode == 304 && content.empty() && confirmed)
        content = confirmed->data;
    _onMain([src = mSrcURLString, dst = mDstURLString, content = std::move(content),
             tag = mTag.load()](EasyURLCopyNotifyProtocol& d) { d.downloadForURLToURLCompleteWithObject(src, dst, content, tag); });
}

void EasyURLCopyNotifyDelegate::notifyError(const XKVError* error)
{
    // The caller's error need not outlive this call and the post runs later, so a copy travels
    // along. The delegate gets a pointer into that copy, which holds for the length of the
    // callback only.
    std::optional<XKVError> copy;
    if (error)
        copy = *error;
    _onMain([src = mSrcURLString, dst = mDstURLString, copy, tag = mTag.load()](EasyURLCopyNotifyProtocol& d) {
        d.downloadForURLToURLFailedWithError(src, dst, copy ? &*copy : nullptr, tag);
    });
}

EasyURLCopyOperation::EasyURLCopyOperation(std::string srcURL, std::string dstURL,
                                           std::shared_ptr<EasyURLCopyNotifyDelegate> recipient, int32_t cacheBehavior)
    : mRecipient(std::move(recipient)), mSrcURL(std::move(srcURL)), mDstURL(std::move(dstURL)),
      mCacheBehavior(cacheBehavior)
{
}

std::string EasyURLCopyOperation::description() const
{
    return "(EasyURLOperation:" + mSrcURL + " -> " + mDstURL + ", cacheBehavior:" + std::to_string(mCacheBehavior) +
           ", running:" + (isExecuting() ? "YES" : "NO") + ", cancelled:" + (isCancelled() ? "YES" : "NO") +
           ", finished:" + (mFinished ? "YES" : "NO") + ")";
}

void EasyURLCopyOperation::cancel()
{
    // The recipient is silenced before the connection is closed, so whatever the closing sets off
    // reaches no delegate.
    XKVOperation::cancel();
    // A cancelled copy reports nothing more, and its connection closes now.
    mRecipient->cancel();
    mConnection.cancel();
}

void EasyURLCopyOperation::main()
{
    EasyURLConnection::Callbacks callbacks;
    auto recipient = mRecipient;
    callbacks.response = [recipient](const EasyHTTPURLResponse& response) { recipient->notifyResponse(response); };
    callbacks.data = [recipient](const std::string& bytes, XKVError& error) { return recipient->appendData(bytes, error); };
    callbacks.complete = [recipient](const EasyURLRequest&, const std::optional<EasyCachedResponse>& confirmed) {
        recipient->notifyRequestComplete(confirmed);
    };
    callbacks.failed = [recipient](const XKVError& error) { recipient->notifyError(&error); };
    // Nobody is left waiting on a copy the cache cannot give.
    callbacks.notCached = [recipient] {
        const XKVError error{EasyURLConnection::kErrorDomain, EasyURLConnection::kErrorNotCached, "no cached copy", {}};
        recipient->notifyError(&error);
    };
    // The other fields of mSetup were filled by _start. Headers are taken over only now, so
    // setHeaders counts up to the moment the operation runs.
    mSetup.url = mSrcURL;
    mSetup.headers = mHeaders;
    mSetup.cacheBehavior = mCacheBehavior;
    mConnection.run(mSetup, callbacks);
    // Set whatever the outcome: completed, failed or cancelled.
    mFinished = true;
}

EasyURLCopy& EasyURLCopy::sharedCopier()
{
    // Kept to the end of the process: queue threads may still hold events.
    static EasyURLCopy* shared = new EasyURLCopy;
    return *shared;
}

void EasyURLCopy::cancelDownloadsFor(const EasyURLCopyNotifyProtocol* delegate)
{
    sharedCopier().cancelAllPendingDownloadsForDelegate(delegate);
}

EasyURLCopy::EasyURLCopy()
{
    mQueue.setCountObserver([this](size_t count) {
        mCurrentlyDownloading = static_cast<unsigned int>(count);
        mIsOperating = count != 0;
    });
}

EasyURLCopy::~EasyURLCopy()
{
    // Detached first, because the observer writes to members of this object and must not be called
    // while it is being destroyed.
    mQueue.setCountObserver(nullptr);
    mQueue.cancelAllOperations();
}

// Main thread, as easyURLHostReachable requires. User agent, application name, certificate file
// and time-out are read now, so later changes affect only copies started afterwards.
void EasyURLCopy::_start(const std::string& source, const std::string& destination,
                         std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const EasyURLHeaders& headers,
                         int32_t cacheBehavior, bool highPriority, int64_t tag, uint64_t maxBytes)
{
    auto recipient = std::make_shared<EasyURLCopyNotifyDelegate>(std::move(delegate), source, destination);
    recipient->setTag(tag);
    auto operation = std::make_shared<EasyURLCopyOperation>(source, destination, recipient, cacheBehavior);
    operation->setHeaders(headers);
    // These fields give way to the caller's: a User-Agent in headers replaces this one when the
    // connection merges them.
    operation->mSetup.fixedHeaders = {{"User-Agent", userAgent()}, {"X-Application", applicationName()}};
    operation->mSetup.hostReachable = easyURLHostReachable(source, cacheBehavior);
    operation->mSetup.caFile = Torvane::ServiceSettings::get("tls_ca_file");
    operation->mSetup.idleTimeoutMilliseconds = mIdleTimeoutMilliseconds;
    // The body goes to a file, which may be as large as the asset is.
    operation->mSetup.maxReplyBytes =
        maxBytes < std::numeric_limits<size_t>::max() ? static_cast<size_t>(maxBytes) : std::numeric_limits<size_t>::max();
    operation->setQueuePriority(highPriority ? XKVOperation::PriorityVeryHigh : XKVOperation::PriorityNormal);
    mQueue.addOperation(operation);
}

void EasyURLCopy::startDownloading(const std::string& source, const std::string& destination,
                                   std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const EasyURLHeaders& headers,
                                   bool noCache, bool highPriority, int64_t tag)
{
    _start(source, destination, std::move(delegate), headers,
           noCache ? EasyURLConnection::CacheNever : EasyURLConnection::CacheNormally, highPriority, tag);
}

void EasyURLCopy::startDownloading(const std::string& source, const std::string& destination,
                                   std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, bool noCache,
                                   bool highPriority, int64_t tag)
{
    startDownloading(source, destination, std::move(delegate), EasyURLHeaders(), noCache, highPriority, tag);
}

void EasyURLCopy::startDownloading(const std::string& source, const std::string& destination,
                                   std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const EasyURLHeaders& headers,
                                   bool noCache, int64_t tag)
{
    startDownloading(source, destination, std::move(delegate), headers, noCache, false, tag);
}

// A miss reaches the delegate as a failure with kErrorNotCached, and no transfer is started.
void EasyURLCopy::startDownloadingOnlyFromCache(const std::string& source, const std::string& destination,
                                                std::shared_ptr<EasyURLCopyNotifyProtocol> delegate)
{
    _start(source, destination, std::move(delegate), EasyURLHeaders(), EasyURLConnection::CacheOnly, false, 0);
}

// The limit is clamped in _start to what size_t holds: where that is 32 bits wide, 5000000000
// becomes 4294967295 instead of wrapping to 705032704.
void EasyURLCopy::startDownloadingAtMost(const std::string& source, const std::string& destination,
                                         std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, uint64_t maxBytes,
                                         bool noCache, int64_t tag)
{
    _start(source, destination, std::move(delegate), EasyURLHeaders(),
           noCache ? EasyURLConnection::CacheNever : EasyURLConnection::CacheNormally, false, tag, maxBytes);
}

void EasyURLCopy::cancelAllPendingDownloads()
{
    mQueue.cancelAllOperations();
}

// Goes through each copy's own cancel, which silences its recipient as well. The delegate is
// compared by address and not called, so null matches copies started without one.
void EasyURLCopy::cancelAllPendingDownloadsForDelegate(const EasyURLCopyNotifyProtocol* delegate)
{
    for (const auto& operation : mQueue.operations()) {
        auto* copy = dynamic_cast<EasyURLCopyOperation*>(operation.get());
        if (copy && copy->recipient()->delegate().get() == delegate)
            copy->cancel();
    }
}

void EasyURLCopy::setMaxConnections(unsigned int count)
{
    mMaxConnections = count;
    mQueue.setMaxConcurrentOperationCount(count);
}

// Returned by value, since a reference would be read after the lock is released.
std::string EasyURLCopy::userAgent() const
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    return mUserAgent;
}

void EasyURLCopy::setUserAgent(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    mUserAgent = text;
}

std::string EasyURLCopy::applicationName() const
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    return mApplicationName;
}

void EasyURLCopy::setApplicationName(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    mApplicationName = text;
}
