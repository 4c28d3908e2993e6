#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TestCertificate;

// An HTTP or HTTPS server on 127.0.0.1 at a free port, for tests of the
// network clients. Each path answers with a scripted reply; every request is
// recorded. Stops (and joins) on destruction.
class LocalHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/xml";
        // Announce the whole body but close after this many bytes.
        size_t cutAfter = std::string::npos;
        // Hold the answer this long (cut short by release() or stop()).
        int delayMilliseconds = 0;
        // Send this many bytes, then fall silent for stallMilliseconds
        // (cut short by release() or stop()) before the rest; with
        // stallEvery, again after each stallEvery bytes more.
        size_t stallAfter = std::string::npos;
        int stallMilliseconds = 0;
        size_t stallEvery = std::string::npos;
        // Send the body chunked, with no announced length.
        bool noLength = false;
        // Extra header fields of the answer (Location, ETag, ...).
        std::vector<std::pair<std::string, std::string>> headers;
        // Ask for Basic credentials and answer only to these.
        bool challenge = false;
        std::string user;
        std::string password;
    };

    struct Recorded {
        std::string method;
        std::string path;
        std::string target; // as sent: the path with its query, still encoded
        std::string body;
        httplib::Headers headers;
        std::map<std::string, std::string> fields; // multipart form fields
        std::map<std::string, std::string> fileNames; // multipart file parts
        std::string header(const std::string& name) const;
    };

    // A delay or stall no passing test waits out: the answer comes when the
    // test releases it or stops the server. A client that wrongly waits for
    // it fails in a minute rather than hanging the run.
    static constexpr int kHeldMilliseconds = 60000;

    explicit LocalHttpServer(bool https = false);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Paths without a reply answer 404.
    void setReply(const std::string& path, Reply reply);
    std::string url(const std::string& path) const;
    int port() const { return mPort; }
    std::vector<Recorded> requests() const;
    // The PEM file that makes an HTTPS server trusted; empty for HTTP.
    std::string caFile() const;
    void stop();
    // Ends the delays and stalls of the answers to this path, those under
    // way and those still to come.
    void release(const std::string& path);

private:
    void _handle(const httplib::Request& request, httplib::Response& response);
    // Waits out a delay or stall of an answer to `path`; false once the
    // server stops.
    bool _hold(const std::string& path, int milliseconds);

    std::unique_ptr<TestCertificate> mCertificate;
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int mPort = 0;
    bool mHttps;
    std::atomic<bool> mStopping{false};
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::set<std::string> mReleased;
    std::map<std::string, Reply> mReplies;
    std::vector<Recorded> mRequests;
};
