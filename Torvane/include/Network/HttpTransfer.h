#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Torvane {

// One HTTP(S) transfer through libcurl. run() blocks, so it is called on a
// worker; every event it reports is posted to the main-thread queue (or, on
// request, called on that worker), in the order it happened, and exactly one
// of finished or failed ends it (none after cancel()). TLS is always
// verified; at most five redirects are followed, to https addresses only,
// and credentials never follow a redirect to another host.
class HttpTransfer {
public:
    struct Request {
        std::string method = "GET"; // "GET", "POST" or "HEAD"
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Answer to an authentication challenge of the server; empty: none.
        std::string authUser;
        std::string authPassword;
        // A CA bundle in place of the system's (a private service, tests).
        std::string caFile;
        long timeoutMilliseconds = 60000;
        // Fails the transfer when no byte moved for this long; 0: no limit.
        long idleTimeoutMilliseconds = 0;
        size_t maxReplyBytes = 16 * 1024 * 1024;
        // Encodings offered and decoded (e.g. "gzip"); empty: none offered.
        std::string acceptEncoding;
        // Events are called on the thread that runs run(): for callers that
        // write the body on their own worker.
        bool eventsOnWorker = false;
    };

    using Headers = std::vector<std::pair<std::string, std::string>>;

    // Called on the main thread.
    struct Events {
        // The header fields of the final answer, just before response.
        std::function<void(const Headers& headers)> headers;
        std::function<void(long status, int64_t expectedLength)> response;
        std::function<void(const std::string& bytes)> data;
        std::function<void()> finished;
        std::function<void(const std::string& reason)> failed;
    };

    HttpTransfer(Request request, Events events);

    // Worker thread.
    void run();
    // Any thread: stops the transfer at once (its connection is shut down)
    // and posts no further event.
    void cancel();
    bool isCancelled() const { return mCancelled; }

private:
    static size_t _onBody(char* bytes, size_t size, size_t count, void* self);
    static int _onProgress(void* self, int64_t, int64_t, int64_t, int64_t);
    static size_t _onHeader(char* bytes, size_t size, size_t count, void* self);
    static int _openSocket(void* self, int purpose, void* address);
    static int _closeSocket(void* self, int socket);
    size_t _onBodyBytes(const char* bytes, size_t length);
    void _post(std::function<void()> task);
    void _postResponse(void* curl);

    Request mRequest;
    Events mEvents;
    std::atomic<bool> mCancelled{false};
    void* mCurl = nullptr;
    bool mOfferedCredentials = false;
    bool mResponsePosted = false;
    size_t mReceived = 0;
    bool mTooLarge = false;
    bool mIdleTimedOut = false;
    int64_t mLastActivityBytes = -1;
    int64_t mLastActivityMilliseconds = 0;
    Headers mHeaders;
    std::mutex mSocketMutex;
    int mSocket = -1;
};

} // namespace Torvane
