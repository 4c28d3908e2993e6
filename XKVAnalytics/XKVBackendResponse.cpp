/*
 * Carries one post to the backend and holds its reply. Creation copies the connection's address
 * and encodes the fields as a multipart body; returnTarget then starts the request. On completion
 * the reply is parsed into a dictionary, its account fields go to the connection, and the caller's
 * action runs unless the response was cancelled. A process-wide count, guarded by a mutex, tracks
 * the requests under way.
 */
#include "XKVBackendResponse.h"

#include "XKVBackendConnection.h"
#include "XKVHTTPRequest.h"

#include "IO/XML/PropertyListReader.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex& underWayMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Raised in returnTarget and lowered once per request, by its completion or by cancel. Touch it
// only with the mutex held.
int sUnderWay = 0;

void changeUnderWay(int delta)
{
    std::lock_guard<std::mutex> lock(underWayMutex());
    sUnderWay += delta;
}

} // namespace

XKVBackendResponse::XKVBackendResponse(std::shared_ptr<XKVBackendConnection> connection, XKVPostMap post,
                                       Headers headers)
    : mConnection(std::move(connection))
{
    mRequest.method = "POST";
    mRequest.url = mConnection ? mConnection->URL() : std::string();
    mRequest.timeoutMilliseconds = XKVHTTPRequest::kDefaultTimeoutMilliseconds;
    mRequest.maxReplyBytes = kMaxReplyBytes;
    mRequest.headers.emplace_back("Content-Type", std::string("multipart/form-data; boundary=") + kBoundary);
    for (auto& header : headers)
        mRequest.headers.push_back(std::move(header));
    setParams(std::move(post));
}

std::shared_ptr<XKVBackendResponse> XKVBackendResponse::create(std::shared_ptr<XKVBackendConnection> connection,
                                                               XKVPostMap post, Headers headers)
{
    return std::shared_ptr<XKVBackendResponse>(
        new XKVBackendResponse(std::move(connection), std::move(post), std::move(headers)));
}

// Rebuilds the body with the fields but does not sign again: an "api_sig" among them stays as
// given. Call it before returnTarget, which hands the request over.
void XKVBackendResponse::setParams(XKVPostMap params)
{
    mParams = std::move(params);
    mRequest.body = multipartBody(mParams);
}

// A single field a with text x gives "--", the boundary, the disposition line, an empty line, x
// and the closing boundary. An empty map gives the closing boundary alone.
std::string XKVBackendResponse::multipartBody(const XKVPostMap& post)
{
    std::string body;
    for (const auto& entry : post) {
        body += std::string("--") + kBoundary + "\r\n";
        if (entry.second.isBytes()) {
            body += "Content-Disposition: form-data; name=\"" + entry.first +
                    "\"; filename=\"uplodedPhoto\"\r\nContent-Type: application/octet-stream\r\n\r\n";
            body.append(entry.second.bytes().begin(), entry.second.bytes().end());
            body += "\r\n";
        } else {
            body += "Content-Disposition: form-data; name=\"" + entry.first + "\"\r\n\r\n" +
                    entry.second.printed() + "\r\n";
        }
    }
    return body + "--" + kBoundary + "--\r\n";
}

Torvane::PropertyListValue XKVBackendResponse::parseReply(const std::string& bytes)
{
    // Peers may send nothing, binary lists or error pages: all read as an empty map.
    if (bytes.empty() || bytes.compare(0, 6, "bplist") == 0)
        return Torvane::PropertyListValue::makeDictionary();
    auto parsed = Torvane::PropertyListReader::parse(bytes.data(), bytes.size(), "backend reply", kMaxReplyBytes);
    if (!parsed || !parsed->isDictionary())
        return Torvane::PropertyListValue::makeDictionary();
    return std::move(*parsed);
}

void XKVBackendResponse::returnTarget(Action action)
{
    // Counted before the start, so a completion arriving during the start call cannot lower the
    // count first.
    changeUnderWay(1);
    auto request = XKVHTTPRequest::dataWithRequest(mRequest);
    std::shared_ptr<XKVBackendResponse> self = shared_from_this();
    // The response stays alive through its request until the completion.
    auto done = [self, action](const std::shared_ptr<XKVHTTPRequest>& finished) {
        self->_httpRequestDone(finished, action);
    };
    request->setTarget(done, done);
    // Stored before the start so that _httpRequestDone can clear it. That also breaks the ring of
    // response, request and handler, which would otherwise keep itself alive.
    mHttpRequest = request;
    request->startRequestWithUsername(mAuthUsername, mAuthPassword);
}

// The reply is still parsed and can still update the connection's account fields.
void XKVBackendResponse::ignoreReturn()
{
    returnTarget([](XKVBackendResponse&) {});
}

void XKVBackendResponse::_httpRequestDone(const std::shared_ptr<XKVHTTPRequest>& request, const Action& action)
{
    // A second returnTarget may have put a newer request here, which must stay.
    if (mHttpRequest == request)
        mHttpRequest.reset();
    changeUnderWay(-1);
    // An error status is a failure whatever its body says: the caller keeps the post.
    receiveReply(request->lastResponseCode() >= 400 ? std::string() : request->data());
    if (!mDontReturn && action)
        action(*this);
}

void XKVBackendResponse::receiveReply(const std::string& bytes)
{
    mResponse = parseReply(bytes);
    if (mConnection)
        mConnection->processStandardResponseFields(*mResponse);
}

void XKVBackendResponse::cancel()
{
    // Set first, so a completion that still comes in does not run the action.
    mDontReturn = true;
    if (mHttpRequest) {
        // A request cancelled under way never completes: balance its count here.
        if (mHttpRequest->connectionStarted())
            changeUnderWay(-1);
        mHttpRequest->cancelRequest();
        mHttpRequest.reset();
    }
}

// Null means no reply has been received yet; a failed one gives an empty dictionary instead.
const Torvane::PropertyListValue* XKVBackendResponse::response() const
{
    return mResponse ? &*mResponse : nullptr;
}

// Gives 0 for a missing code as well as a real 0. Text is read up to its first non-digit: "200"
// gives 200, "12ab" gives 12 and "abc" gives 0.
int64_t XKVBackendResponse::statusCode() const
{
    const Torvane::PropertyListValue* reply = response();
    const Torvane::PropertyListValue* status = reply ? reply->find("status") : nullptr;
    const Torvane::PropertyListValue* code = status ? status->find("code") : nullptr;
    if (code == nullptr)
        return 0;
    if (code->type() == Torvane::PropertyListValue::Type::Integer)
        return code->integer();
    if (code->isString())
        return std::strtoll(code->text().c_str(), nullptr, 10);
    return 0;
}

std::string XKVBackendResponse::statusText() const
{
    const Torvane::PropertyListValue* reply = response();
    const Torvane::PropertyListValue* status = reply ? reply->find("status") : nullptr;
    const Torvane::PropertyListValue* reason = status ? status->find("reason") : nullptr;
    return reason && reason->isString() ? reason->text() : std::string();
}

const Torvane::PropertyListValue* XKVBackendResponse::content() const
{
    const Torvane::PropertyListValue* reply = response();
    const Torvane::PropertyListValue* value = reply ? reply->find("content") : nullptr;
    // An empty text counts as no content, but an empty dictionary is returned. The pointer leads
    // into the stored reply and is invalid once that is replaced or destroyed.
    if (value && value->isString() && value->text().empty())
        return nullptr;
    return value;
}

int XKVBackendResponse::responsesUnderWay()
{
    std::lock_guard<std::mutex> lock(underWayMutex());
    return sUnderWay;
}

void XKVBackendResponse::resetProcessState()
{
    std::lock_guard<std::mutex> lock(underWayMutex());
    // Call this with nothing under way: a request finishing afterwards would take the count to -1.
    sUnderWay = 0;
}
