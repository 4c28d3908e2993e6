#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Torvane {

// Whether a service answers, per address, from a HEAD request made on a
// worker. Reads never block: an address not checked yet reads as not
// reachable while the first check runs. Results older than the maximum age
// are checked again on the next read. A change of an address's flags posts
// kChangedNotification on the main thread with the address text as object.
class ReachabilityService {
public:
    static constexpr uint32_t kReachable = 1u << 1;
    static constexpr const char* kChangedNotification = "TorvaneReachabilityChangedNotification";
    static constexpr long kProbeTimeoutMilliseconds = 2000;

    // Main thread. No address, or one that may not be contacted: 0, and
    // nothing is sent.
    static uint32_t flagsFor(const std::string& address);

    static void setMaxAgeSeconds(std::time_t seconds) { sMaxAgeSeconds = seconds; }
    static std::time_t maxAgeSeconds() { return sMaxAgeSeconds; }

    // Waits for checks under way and forgets every result (exit, tests).
    static void shutdown();

private:
    static void _probe(const std::string& address);
    static void _record(const std::string& address, uint32_t flags);

    static std::time_t sMaxAgeSeconds;
};

} // namespace Torvane
