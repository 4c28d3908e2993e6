#pragma once

#include "XKVPostValue.h"

#include "IO/XML/PropertyListValue.h"
#include "Network/HttpTransfer.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class XKVBackendConnection;
class XKVHTTPRequest;

// One multipart POST to a backend endpoint and its property-list reply. The
// action runs on the main thread once per start, unless cancelled; replies
// that are empty or unreadable count as an empty map (status 0, not ok).
class XKVBackendResponse : public std::enable_shared_from_this<XKVBackendResponse> {
public:
    using Action = std::function<void(XKVBackendResponse&)>;
    using Headers = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kBoundary = "VEVU-87dae883c6039b244c0d341f45f8-SEP";
    static constexpr size_t kMaxReplyBytes = 1024 * 1024;

    static std::shared_ptr<XKVBackendResponse> create(std::shared_ptr<XKVBackendConnection> connection,
                                                      XKVPostMap post, Headers headers = Headers());

    // Sends now; every call sends anew and delivers its own reply.
    void returnTarget(Action action);
    void ignoreReturn();
    void cancel();
    void clearReturnTarget() { mDontReturn = true; }

    // Takes a peer's reply bytes as the current reply (what a completed
    // request does) and copies the account fields into the connection.
    void receiveReply(const std::string& bytes);

    // The last reply as a map; none before the first one.
    const Torvane::PropertyListValue* response() const;
    bool ok() const { return statusCode() == 1; }
    int64_t statusCode() const;
    std::string statusText() const;
    // None for an absent or empty-text "content".
    const Torvane::PropertyListValue* content() const;

    const Torvane::HttpTransfer::Request& request() const { return mRequest; }
    const XKVPostMap& params() const { return mParams; }
    void setParams(XKVPostMap params);
    const std::shared_ptr<XKVBackendConnection>& connection() const { return mConnection; }
    // Free attachment for the caller.
    std::any& object() { return mObject; }
    void setObject(std::any object) { mObject = std::move(object); }
    const std::string& authUsername() const { return mAuthUsername; }
    const std::string& authPassword() const { return mAuthPassword; }
    void setAuthUsername(const std::string& user) { mAuthUsername = user; }
    void setAuthPassword(const std::string& password) { mAuthPassword = password; }
    // The transfer's time-out; 60 s unless a test shortens it.
    void setTimeoutMilliseconds(long milliseconds) { mRequest.timeoutMilliseconds = milliseconds; }

    // This response's latest start has not completed yet.
    bool underWay() const { return mHttpRequest != nullptr; }
    // Responses started and not completed yet, process-wide.
    static int responsesUnderWay();
    // A new process has none under way: requests the connection queue's
    // shutdown cancelled never complete, so their count ends here.
    static void resetProcessState();
    static std::string multipartBody(const XKVPostMap& post);
    static Torvane::PropertyListValue parseReply(const std::string& bytes);

private:
    XKVBackendResponse(std::shared_ptr<XKVBackendConnection> connection, XKVPostMap post, Headers headers);
    void _httpRequestDone(const std::shared_ptr<XKVHTTPRequest>& request, const Action& action);

    Torvane::HttpTransfer::Request mRequest;
    std::optional<Torvane::PropertyListValue> mResponse;
    XKVPostMap mParams;
    std::shared_ptr<XKVBackendConnection> mConnection;
    std::any mObject;
    bool mDontReturn = false;
    std::shared_ptr<XKVHTTPRequest> mHttpRequest;
    std::string mAuthUsername;
    std::string mAuthPassword;
};
