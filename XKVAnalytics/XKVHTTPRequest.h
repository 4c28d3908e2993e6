#pragma once

#include "Network/HttpTransfer.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class XKVConnectionOperation;
class XKVHTTPRequestDelegate;

extern const char* const kBackendConnectionFailureNotification;

// One request with the bytes it received. It runs as an operation of the
// connection queue; every connection event reaches it on the main thread,
// and it ends exactly once with its done or its error action (neither after
// cancelRequest). While under way it holds itself alive.
class XKVHTTPRequest : public std::enable_shared_from_this<XKVHTTPRequest> {
public:
    using URLRequest = Torvane::HttpTransfer::Request;
    using Action = std::function<void(const std::shared_ptr<XKVHTTPRequest>&)>;

    static constexpr long kDefaultTimeoutMilliseconds = 60000;

    static std::shared_ptr<XKVHTTPRequest> dataWithURL(const std::string& url);
    static std::shared_ptr<XKVHTTPRequest> dataWithRequest(URLRequest request);
    virtual ~XKVHTTPRequest() = default;

    // What the next start sends: the request given at creation, or one made
    // from the URL on first use and kept.
    virtual URLRequest request();
    const std::string& url() const { return mURL; }
    void setTarget(Action doneAction, Action errorAction);

    void startRequest() { startRequestWithUsername(std::nullopt, std::nullopt); }
    // A none leaves the stored credential as it is.
    void startRequestWithUsername(const std::optional<std::string>& user, const std::optional<std::string>& password);
    void cancelRequest();

    bool determinateLength() const { return mExpectedContentLength > 0; }
    const std::string& data() const { return mData; }
    std::any& object() { return mObject; }
    void setObject(std::any object) { mObject = std::move(object); }
    void setDelegate(XKVHTTPRequestDelegate* delegate) { mDelegate = delegate; }
    uint64_t completeProgress() const { return mCompleteProgress; }
    int64_t lastResponseCode() const { return mLastResponseCode; }
    bool connectionStarted() const { return mConnectionStarted; }
    const std::string& authUsername() const { return mAuthUsername; }
    const std::string& authPassword() const { return mAuthPassword; }
    void setAuthUsername(const std::string& user) { mAuthUsername = user; }
    void setAuthPassword(const std::string& password) { mAuthPassword = password; }
    // 60 s unless a caller (a test) shortens it.
    void setTimeoutMilliseconds(long milliseconds);

    // Connection events, main thread.
    void connectionDidReceiveResponse(long status, int64_t expectedLength);
    void connectionDidReceiveData(const std::string& bytes);
    void connectionDidFailWithError(const std::string& reason);
    void connectionDidFinishLoading();

protected:
    XKVHTTPRequest(std::string url, std::optional<URLRequest> request);
    // A plain GET of the URL with the protocol's cache rules.
    URLRequest _requestFromURL() const;

private:
    void _computeCompleteProgress();
    void _end();

    std::optional<URLRequest> mRequest;
    std::string mURL;
    long mTimeoutMilliseconds = kDefaultTimeoutMilliseconds;
    Action mDoneAction;
    Action mErrorAction;
    std::any mObject;
    std::string mData;
    bool mSentProgressOnce = false;
    int64_t mExpectedContentLength = -1;
    int64_t mReceivedContentLength = 0;
    uint64_t mCompleteProgress = 0;
    int64_t mLastResponseCode = 0;
    XKVHTTPRequestDelegate* mDelegate = nullptr;
    bool mConnectionStarted = false;
    bool mCancelled = false;
    std::shared_ptr<XKVConnectionOperation> mOperation;
    std::shared_ptr<XKVHTTPRequest> mSelfHold;
    std::string mAuthUsername;
    std::string mAuthPassword;
};
