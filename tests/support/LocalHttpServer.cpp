/*
 * Answers local test requests from a table of scripted replies and records each GET and POST. A
 * thread runs the library's loop; for each request _handle() records it, copies its reply, waits
 * if told to, checks credentials and sends the body whole, in stalled pieces or cut short. mMutex
 * guards the replies, records and released paths that tests and handlers share. Waits sleep on
 * mWake, which release() and stop() signal.
 */
#include "support/LocalHttpServer.h"

#include "support/TestCertificate.h"

#include "Utilities/Base64.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

LocalHttpServer::LocalHttpServer(bool https) : mHttps(https)
{
    if (https) {
        mCertificate = std::make_unique<TestCertificate>();
        mServer = std::make_unique<httplib::SSLServer>(mCertificate->certificate(), mCertificate->key());
    } else {
        mServer = std::make_unique<httplib::Server>();
    }
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        _handle(request, response);
    };
    mServer->Get(".*", handler);
    mServer->Post(".*", handler);
    mServer->set_keep_alive_max_count(1);
    // Binding before the thread starts makes url() valid once the constructor returns, and a
    // failure throws with no thread to join.
    mPort = mServer->bind_to_any_port("127.0.0.1");
    if (mPort <= 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    // The socket already listens; waiting for the loop keeps stop() from
    // racing its start. Bounded generously: a loaded machine starts threads late.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!mServer->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

LocalHttpServer::~LocalHttpServer()
{
    stop();
}

void LocalHttpServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    // Held answers must wake before the join: the loop ends only after its running handlers, and
    // one held for kHeldMilliseconds would keep the join waiting up to a minute. A second call
    // finds nothing left to join.
    mWake.notify_all();
    if (mServer)
        mServer->stop();
    if (mThread.joinable())
        mThread.join();
}

void LocalHttpServer::release(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Nothing removes a path from the set, so a reply set for it later is not held either.
        mReleased.insert(path);
    }
    mWake.notify_all();
}

bool LocalHttpServer::_hold(const std::string& path, int milliseconds)
{
    // Against the clock: on a loaded machine a wake-up comes late, never early.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(mMutex);
    // Running out of time and being released both give true; stopping gives false even for a
    // released path.
    mWake.wait_until(lock, end, [&] { return mStopping || mReleased.count(path) > 0; });
    return !mStopping;
}

void LocalHttpServer::setReply(const std::string& path, Reply reply)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mReplies[path] = std::move(reply);
}

std::string LocalHttpServer::url(const std::string& path) const
{
    // A query in the path goes into the address but not into the lookup: a request for /a?b=1 gets
    // the reply set for /a.
    return std::string(mHttps ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<LocalHttpServer::Recorded> LocalHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

std::string LocalHttpServer::caFile() const
{
    return mCertificate ? mCertificate->pemPath() : std::string();
}

std::string LocalHttpServer::Recorded::header(const std::string& name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

void LocalHttpServer::_handle(const httplib::Request& request, httplib::Response& response)
{
    Recorded recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.target = request.target;
    recorded.body = request.body;
    recorded.headers = request.headers;
    for (const auto& file : request.files) {
        // A file part appears here too, with its bytes as the value; of parts sharing a name the
        // last one stays.
        recorded.fields[file.first] = file.second.content;
        if (!file.second.filename.empty())
            recorded.fileNames[file.first] = file.second.filename;
    }
    Reply reply;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Recorded before any delay, so a test can see a request whose answer is still held. The
        // reply is copied so that the wait runs without the lock, which release() needs.
        mRequests.push_back(recorded);
        const auto it = mReplies.find(request.path);
        if (it != mReplies.end()) {
            reply = it->second;
            found = true;
        }
    }
    if (!found) {
        response.status = 404;
        return;
    }
    if (reply.delayMilliseconds > 0)
        _hold(request.path, reply.delayMilliseconds);
    if (reply.challenge) {
        // The delay has passed by now, so a 401 is held as well; it carries none of the reply's
        // own status, headers or body.
        const std::string expected =
            "Basic " + Torvane::Base64::encode(reply.user + ":" + reply.password);
        if (recorded.header("Authorization") != expected) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"test\"");
            return;
        }
    }
    response.status = reply.status;
    for (const auto& field : reply.headers)
        response.set_header(field.first.c_str(), field.second.c_str());
    if (reply.noLength || reply.stallAfter != std::string::npos) {
        // The provider runs after this method has returned, so it keeps copies of what it needs.
        const std::string body = reply.body;
        const size_t stallAt = std::min(reply.stallAfter, body.size());
        const size_t every = reply.stallEvery;
        const int stall = reply.stallMilliseconds;
        const std::string path = request.path;
        // Called with the count of bytes already sent: write up to the next
        // stall, and stall once the count stands at one.
        auto provide = [this, body, stallAt, every, stall, path](size_t offset, httplib::DataSink& sink) {
            if (!sink.write || !sink.is_writable())
                return false;
            if (offset < stallAt)
                return sink.write(body.data() + offset, stallAt - offset);
            // With a body of 10 bytes, stallAfter 4 and stallEvery 3, it sends 4, stalls, sends 3,
            // stalls at 7 because (7 - 4) % 3 is 0, then sends the last 3.
            const bool atStall = offset == stallAt || (every != std::string::npos && offset < body.size() &&
                                                       (offset - stallAt) % every == 0);
            if (atStall && !_hold(path, stall))
                return false;
            if (mStopping || !sink.is_writable())
                return false;
            if (offset < body.size()) {
                const size_t piece = every == std::string::npos ? body.size() - offset : std::min(every, body.size() - offset);
                return sink.write(body.data() + offset, piece);
            }
            // Only a chunked body gets here, as the provider with a length returns earlier at the
            // end; done() sends the closing chunk.
            sink.done();
            return true;
        };
        if (reply.noLength)
            response.set_chunked_content_provider(reply.contentType.c_str(),
                                                  [provide](size_t offset, httplib::DataSink& sink) {
                                                      return provide(offset, sink);
                                                  });
        else
            response.set_content_provider(body.size(), reply.contentType.c_str(),
                                          [provide, size = body.size()](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset >= size)
                                                  return true;
                                              return provide(offset, sink);
                                          });
        return;
    }
    if (reply.cutAfter == std::string::npos) {
        response.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    const std::string body = reply.body;
    const size_t cut = reply.cutAfter;
    // The full length is announced, but returning false drops the connection early. With 10 bytes
    // and a cut at 4, the first call sends 4 and returns true, the second starts at 4 and returns
    // false, and the client misses 6.
    response.set_content_provider(body.size(), reply.contentType.c_str(),
                                  [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset < cut)
                                          sink.write(body.data() + offset, cut - offset);
                                      return offset < cut ? true : false;
                                  });
}
