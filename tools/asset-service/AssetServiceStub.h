#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace AssetService {

// Serves a folder as the asset service on 127.0.0.1: the catalog query
// ("listassets/<app>") and asset downloads ("downloadasset/<app>/<asset>"),
// under any leading path, so an "assets_url" of http://127.0.0.1:PORT/zolt/api/
// reaches it. Any other path answers 404, which still tells the client's
// reachability check that the service is there.
//
// The folder, or each of its direct subfolders, may hold a "catalog.json":
//     {"app": "<application name>", "data": [<entries as the service lists them>]}
// An entry's "fileName" names its file beside that catalog.json. Catalogs are
// read again for every request, so a test may change them while it runs.
class Stub {
public:
    // Port 0 takes a free one. Throws std::runtime_error when it cannot listen.
    explicit Stub(std::string folder, int port = 0);
    ~Stub();
    Stub(const Stub&) = delete;
    Stub& operator=(const Stub&) = delete;

    int port() const { return mPort; }
    // The value for "assets_url".
    std::string url() const;
    // Paths of the requests answered so far, with their queries.
    std::vector<std::string> requests() const;
    // Prints a line for each request answered (the tool's output).
    void setLog(bool on) { mLog = on; }
    // Paces downloads to about this many bytes a second, so that their
    // progress can be watched; 0 (the default) sends at once.
    void setBytesPerSecond(size_t rate) { mBytesPerSecond = rate; }
    void stop();

private:
    void _handle(const httplib::Request& request, httplib::Response& response);
    void _sendFile(std::string bytes, httplib::Response& response);

    std::string mFolder;
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int mPort = 0;
    std::atomic<bool> mLog{false};
    std::atomic<size_t> mBytesPerSecond{0};
    std::atomic<bool> mStopping{false};
    mutable std::mutex mMutex;
    std::vector<std::string> mRequests;
};

} // namespace AssetService
