/*
 * Performs one blocking HTTP transfer through libcurl and reports its course as events. run()
 * checks the address, sets up the handle and performs it; libcurl meanwhile calls the static
 * callbacks, which reach the object through their user pointer. Events pass through _post, which
 * runs them on the calling thread or queues them for the main thread, and drops them once the
 * transfer is cancelled. cancel() may come from another thread, so the socket it shuts down is
 * guarded by a mutex. Byte counts and result flags are not reset by run(), so an object serves a
 * single transfer.
 */
#include "Network/HttpTransfer.h"

#include "Network/ServiceAddress.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/StringHelper.h"

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

namespace Torvane {

namespace {

void initialiseCurlOnce()
{
    // Transfers starting at the same time on several threads wait here until the first one has
    // finished the global set-up.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool namesAuthorization(const std::string& header)
{
    static const std::string name = "authorization";
    if (header.size() != name.size())
        return false;
    // Only the header side is lowered, as name is already in lower case. The cast matters because
    // tolower is undefined for negative char values.
    return std::equal(header.begin(), header.end(), name.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

int64_t nowMilliseconds()
{
    // A steady clock keeps changes of the system time from triggering or delaying the idle
    // time-out.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

HttpTransfer::HttpTransfer(Request request, Events events) : mRequest(std::move(request)), mEvents(std::move(events))
{
}

void HttpTransfer::cancel()
{
    mCancelled = true;
    // A transfer waiting on a silent peer would notice only at libcurl's
    // next progress call, up to a second later.
    std::lock_guard<std::mutex> lock(mSocketMutex);
    // Shutting down wakes a blocked transfer but leaves the descriptor to libcurl, which closes it
    // through _closeSocket. The lock keeps that close from happening between the test and the
    // call.
    if (mSocket >= 0)
        ::shutdown(mSocket, SHUT_RDWR);
}

int HttpTransfer::_openSocket(void* self, int, void* address)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const auto* where = static_cast<curl_sockaddr*>(address);
    const int socket = ::socket(where->family, where->socktype | SOCK_CLOEXEC, where->protocol);
    if (socket < 0)
        return CURL_SOCKET_BAD;
    std::lock_guard<std::mutex> lock(transfer->mSocketMutex);
    // A cancel() that came before the socket existed found nothing to shut down. Storing the
    // socket first and testing the flag afterwards, under the same lock, catches that case.
    transfer->mSocket = socket;
    if (transfer->mCancelled)
        ::shutdown(socket, SHUT_RDWR);
    return socket;
}

int HttpTransfer::_closeSocket(void* self, int socket)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    std::lock_guard<std::mutex> lock(transfer->mSocketMutex);
    // libcurl may have opened another socket since, for a redirect for instance, and that newer
    // one must stay known to cancel().
    if (transfer->mSocket == socket)
        transfer->mSocket = -1;
    return ::close(socket);
}

void HttpTransfer::_post(std::function<void()> task)
{
    // The flag is tested only at posting time, so a task already queued still runs. Tasks
    // therefore hold copies of what they need and do not touch the transfer, which may be gone by
    // then.
    if (mCancelled)
        return;
    if (mRequest.eventsOnWorker)
        task();
    else
        MainThreadQueue::post(std::move(task));
}

void HttpTransfer::_postResponse(void* curl)
{
    // Called at the first accepted body bytes and again at the end, so that a reply without a body
    // is reported too. The length stays -1 when the server gave none.
    if (mResponsePosted)
        return;
    mResponsePosted = true;
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(static_cast<CURL*>(curl), CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(static_cast<CURL*>(curl), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (mEvents.headers)
        _post([callback = mEvents.headers, headers = mHeaders] { callback(headers); });
    if (mEvents.response)
        _post([callback = mEvents.response, status, length] { callback(status, static_cast<int64_t>(length)); });
}

size_t HttpTransfer::_onBody(char* bytes, size_t size, size_t count, void* self)
{
    return static_cast<HttpTransfer*>(self)->_onBodyBytes(bytes, size * count);
}

int HttpTransfer::_onProgress(void* self, int64_t, int64_t received, int64_t, int64_t sent)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    // A non-zero return makes libcurl abort the transfer.
    if (transfer->mCancelled)
        return 1;
    if (transfer->mRequest.idleTimeoutMilliseconds <= 0)
        return 0;
    const int64_t now = nowMilliseconds();
    // Traffic in either direction restarts the wait, and so does a counter that drops back. With a
    // limit of 5000, activity last seen at 1000 leads to an abort at the first call after 6000.
    if (received + sent != transfer->mLastActivityBytes) {
        transfer->mLastActivityBytes = received + sent;
        transfer->mLastActivityMilliseconds = now;
    } else if (now - transfer->mLastActivityMilliseconds > transfer->mRequest.idleTimeoutMilliseconds) {
        transfer->mIdleTimedOut = true;
        return 1;
    }
    return 0;
}

size_t HttpTransfer::_onHeader(char* bytes, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const std::string line(bytes, size * count);
    // Each answer of a redirect chain starts with its status line.
    if (line.compare(0, 5, "HTTP/") == 0) {
        transfer->mHeaders.clear();
    } else {
        // Splitting at the first colon keeps later ones in the value: "Date: 10:15" becomes "date"
        // and "10:15". The blank line ending the headers has no colon, and entries beyond 200 are
        // dropped.
        const size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0 && transfer->mHeaders.size() < 200)
            transfer->mHeaders.emplace_back(Torvane::StringHelper::toLower(trimmed(line.substr(0, colon))), trimmed(line.substr(colon + 1)));
    }
    // The full size is returned even for ignored lines, since any other number would abort the
    // transfer.
    return size * count;
}

size_t HttpTransfer::_onBodyBytes(const char* bytes, size_t length)
{
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(mCurl), CURLINFO_RESPONSE_CODE, &status);
    if (status == 401 && mOfferedCredentials)
        return length; // the refusal ends as a failure; its body is nobody's business
    // Bytes are counted as libcurl delivers them, after any content decoding. With a limit of 100,
    // chunks of 60 and 50 pass on the first and abort at the second.
    mReceived += length;
    if (mReceived > mRequest.maxReplyBytes) {
        mTooLarge = true;
        return 0;
    }
    _postResponse(mCurl);
    // The chunk is copied because libcurl's buffer is valid only during this callback.
    if (mEvents.data && length > 0)
        _post([callback = mEvents.data, chunk = std::string(bytes, length)] { callback(chunk); });
    return length;
}

void HttpTransfer::run()
{
    auto fail = [this](const std::string& reason) {
        if (mEvents.failed)
            _post([callback = mEvents.failed, reason] { callback(reason); });
    };
    if (!ServiceAddress::isAllowed(mRequest.url)) {
        fail("address refused");
        return;
    }
    initialiseCurlOnce();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        fail("no transfer handle");
        return;
    }
    mCurl = curl;

    // An empty Expect header stops libcurl from sending "Expect: 100-continue" and waiting for an
    // answer before a larger body.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& header : mRequest.headers) {
        headers = curl_slist_append(headers, (header.first + ": " + header.second).c_str());
        // An Authorization header from the caller counts as credentials, so a 401 then ends as a
        // refusal and not as an ordinary reply.
        mOfferedCredentials = mOfferedCredentials || namesAuthorization(header.first);
    }
    curl_easy_setopt(curl, CURLOPT_URL, mRequest.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Without this libcurl may use signals for time-outs, which does not work well with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects may lead only to https, even if the first address was plain http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!mRequest.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, mRequest.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, mRequest.timeoutMilliseconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpTransfer::_onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::_onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Progress calls are off by default, and both cancelling and the idle time-out depend on them.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // The plus sign turns the lambda into a plain function pointer, which a variadic call needs.
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, +[](void* self, curlsocktype purpose, curl_sockaddr* address) {
        return static_cast<curl_socket_t>(HttpTransfer::_openSocket(self, static_cast<int>(purpose), address));
    });
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION,
                     +[](void* self, curl_socket_t socket) { return HttpTransfer::_closeSocket(self, socket); });
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpTransfer::_onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    if (!mRequest.acceptEncoding.empty())
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, mRequest.acceptEncoding.c_str());
    mLastActivityBytes = 0;
    mLastActivityMilliseconds = nowMilliseconds();
    if (mRequest.method == "POST") {
        // libcurl keeps this pointer without copying the data, so the body must stay unchanged in
        // mRequest until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, mRequest.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(mRequest.body.size()));
    } else if (mRequest.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    if (!mRequest.authUser.empty() || !mRequest.authPassword.empty()) {
        mOfferedCredentials = true;
        // More than one scheme: libcurl waits for the server's challenge
        // instead of sending the password unasked.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        curl_easy_setopt(curl, CURLOPT_USERNAME, mRequest.authUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, mRequest.authPassword.c_str());
    }

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK && status == 401 && mOfferedCredentials) {
        fail("authentication refused");
    } else if (result == CURLE_OK) {
        _postResponse(curl);
        if (mEvents.finished)
            _post(mEvents.finished);
    } else if (mTooLarge) {
        // Both flags are checked before the libcurl text, which would name only a write error or
        // an abort by callback.
        fail("reply too large");
    } else if (mIdleTimedOut) {
        fail("idle time-out");
    } else {
        fail(curl_easy_strerror(result));
    }
    curl_slist_free_all(headers);
    // Cleaning up can close a kept connection through _closeSocket, so it has to happen while this
    // object still exists.
    curl_easy_cleanup(curl);
    mCurl = nullptr;
}

} // namespace Torvane
