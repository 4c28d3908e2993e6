#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Torvane {
class HttpTransfer;
class WorkerPool;
} // namespace Torvane

namespace Rururuvo {

// The host's end of the cross-sell settings refresh: runs the query the game
// asks for with message 116 and, when the signed reply checks out, rewrites
// the ADSettings rows and the refresh interval in one transaction. At most
// one query runs; a new one cancels the one under way and drops its answer.
class CrossSellQuery {
public:
    static constexpr long kTimeoutMilliseconds = 30000;
    static constexpr size_t kMaxReplyBytes = 64 * 1024;

    CrossSellQuery();
    ~CrossSellQuery();
    CrossSellQuery(const CrossSellQuery&) = delete;
    CrossSellQuery& operator=(const CrossSellQuery&) = delete;

    // The service address and the signature's check text, from the service
    // settings into the game's constants (empty when not configured).
    static void loadSettings();

    // Message 116. True (handled) when the query went out; false, and the
    // message passes on, without a configured service, for an address that
    // is not the service's, or while the service cannot be reached. A query
    // asked while the service is not known to be reachable goes out when it
    // becomes so (the last one asked).
    bool request(const std::string& address);

    // Applies a reply body whose "sp" header was `signature` (none: refused).
    // True when the time of the last update was written.
    static bool updateIAPADInfoToDB(const std::string& body, const std::optional<std::string>& signature);
    // MD5 of the text followed by the check text, lower-case hex.
    static std::string getHashedCode(const std::string& text);

    // A query is under way: its answer has neither been applied nor failed.
    bool running() const { return mRunning; }

private:
    void _finished(uint64_t serial);
    void _sendWhenReachable(const std::string& address);

    // The query waiting for the service to be known reachable; empty: none.
    std::string mWaitingAddress;
    int mReachabilityObserver = -1;

    std::unique_ptr<Torvane::WorkerPool> mWorkers;
    std::shared_ptr<Torvane::HttpTransfer> mConnection;
    std::string mResponseData;
    std::optional<std::string> mConnectionSP;
    uint64_t mSerial = 0;
    bool mRunning = false;
    std::shared_ptr<CrossSellQuery*> mAlive;
};

} // namespace Rururuvo
