/*
 * Follows one transfer from start to end and keeps its bytes, status and progress. A start copies
 * the URL request, adds the credentials and the CA file and queues it; the connection events then
 * fill the state, and the last one runs an action, tells the delegate and calls _end. Cancelling
 * ends it without action or delegate, and events that arrive while the cancelled mark stands are
 * ignored. The delegate is a plain pointer, so its owner must clear it or keep it alive.
 */
#include "XKVHTTPRequest.h"

#include "XKVConnectionOperation.h"
#include "XKVConnectionQueueManager.h"
#include "XKVHTTPRequestDelegate.h"

#include "Network/ServiceSettings.h"
#include "Utilities/NotificationCenter.h"

const char* const kBackendConnectionFailureNotification = "BackendConnectionFailureNotification";

XKVHTTPRequest::XKVHTTPRequest(std::string url, std::optional<URLRequest> request)
    : mRequest(std::move(request)), mURL(std::move(url))
{
}

std::shared_ptr<XKVHTTPRequest> XKVHTTPRequest::dataWithURL(const std::string& url)
{
    return std::shared_ptr<XKVHTTPRequest>(new XKVHTTPRequest(url, std::nullopt));
}

std::shared_ptr<XKVHTTPRequest> XKVHTTPRequest::dataWithRequest(URLRequest request)
{
    // Copied out first, because the request itself is moved into the object.
    std::string url = request.url;
    return std::shared_ptr<XKVHTTPRequest>(new XKVHTTPRequest(std::move(url), std::move(request)));
}

XKVHTTPRequest::URLRequest XKVHTTPRequest::request()
{
    if (!mRequest)
        mRequest = _requestFromURL();
    return *mRequest;
}

XKVHTTPRequest::URLRequest XKVHTTPRequest::_requestFromURL() const
{
    URLRequest request;
    request.url = mURL;
    request.timeoutMilliseconds = mTimeoutMilliseconds;
    return request;
}

// A kept request carries its own timeout, so it is changed along with the value used for requests
// made later.
void XKVHTTPRequest::setTimeoutMilliseconds(long milliseconds)
{
    mTimeoutMilliseconds = milliseconds;
    if (mRequest)
        mRequest->timeoutMilliseconds = milliseconds;
}

void XKVHTTPRequest::setTarget(Action doneAction, Action errorAction)
{
    mDoneAction = std::move(doneAction);
    mErrorAction = std::move(errorAction);
}

void XKVHTTPRequest::startRequestWithUsername(const std::optional<std::string>& user,
                                              const std::optional<std::string>& password)
{
    if (mConnectionStarted)
        return; // one transfer at a time per request
    if (user)
        mAuthUsername = *user;
    if (password)
        mAuthPassword = *password;
    // A copy: the credentials and the CA file go into what is sent, not into the kept request.
    URLRequest request = this->request();
    request.authUser = mAuthUsername;
    request.authPassword = mAuthPassword;
    request.caFile = Torvane::ServiceSettings::get("tls_ca_file");
    mData.clear();
    mLastResponseCode = 0;
    mCancelled = false;
    mConnectionStarted = true;
    // The operation refers back weakly, so without this hold the request would die once its caller
    // let go of it.
    mSelfHold = shared_from_this();
    mOperation = XKVConnectionQueueManager::sharedConnectionQueueManager().addRequestToQueue(request, mSelfHold);
}

void XKVHTTPRequest::cancelRequest()
{
    if (!mConnectionStarted)
        return;
    mCancelled = true;
    if (mOperation)
        mOperation->cancel();
    // A cancelled transfer never runs its actions; they may hold the response
    // that holds this request, so letting go of them ends that cycle.
    mDoneAction = nullptr;
    mErrorAction = nullptr;
    _end();
}

void XKVHTTPRequest::connectionDidReceiveResponse(long status, int64_t expectedLength)
{
    if (mCancelled)
        return;
    // An error status is announced but does not end the transfer here: the body is still
    // collected, and a done action has to look at lastResponseCode.
    if (status >= 400)
        Torvane::NotificationCenter::post(kBackendConnectionFailureNotification);
    mLastResponseCode = status;
    mData.clear();
    mExpectedContentLength = expectedLength;
    _computeCompleteProgress();
}

void XKVHTTPRequest::connectionDidReceiveData(const std::string& bytes)
{
    if (mCancelled)
        return;
    mData += bytes;
    mReceivedContentLength = static_cast<int64_t>(mData.size());
    _computeCompleteProgress();
}

void XKVHTTPRequest::connectionDidFailWithError(const std::string& reason)
{
    if (mCancelled)
        return;
    Torvane::NotificationCenter::post(kBackendConnectionFailureNotification);
    // Held until the actions have run: they may drop the last outside reference.
    const std::shared_ptr<XKVHTTPRequest> self = shared_from_this();
    if (mErrorAction)
        mErrorAction(self);
    if (mDelegate)
        mDelegate->httpRequestDidFailWithError(*this, reason);
    _end();
}

void XKVHTTPRequest::connectionDidFinishLoading()
{
    if (mCancelled)
        return;
    const std::shared_ptr<XKVHTTPRequest> self = shared_from_this();
    // The request still counts as started while the action and the delegate run, so a start from
    // inside either returns without effect.
    if (mDoneAction)
        mDoneAction(self);
    if (mDelegate)
        mDelegate->httpRequestDidFinishLoading(*this);
    _end();
}

void XKVHTTPRequest::_computeCompleteProgress()
{
    // 512 of 2048 bytes give 25, and fractions are cut off. Without a positive expected length the
    // percentage stays as it was, yet the first call still reports it once.
    const uint64_t before = mCompleteProgress;
    if (determinateLength())
        mCompleteProgress = static_cast<uint64_t>(static_cast<double>(mReceivedContentLength) * 100.0 /
                                                  static_cast<double>(mExpectedContentLength));
    if (mCompleteProgress != before || !mSentProgressOnce) {
        mSentProgressOnce = true;
        if (mDelegate)
            mDelegate->httpRequestChangedCompleteProgress(*this, mCompleteProgress);
    }
}

// Dropping the hold may destroy this object, so it comes last here and the callers touch no member
// after the call.
void XKVHTTPRequest::_end()
{
    mConnectionStarted = false;
    mOperation.reset();
    mSelfHold.reset();
}
