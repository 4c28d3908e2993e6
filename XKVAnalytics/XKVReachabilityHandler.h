#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The library's three-valued network status of one service address, from
// the engine's reachability checks. The "internet connection" handler checks
// the configured analytics service.
class XKVReachabilityHandler {
public:
    // Posted on the main thread with the handler as object.
    static constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

    enum NetworkStatus : int { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

    enum Flags : uint32_t {
        kFlagTransientConnection = 1u << 0,
        kFlagReachable = 1u << 1,
        kFlagConnectionRequired = 1u << 2,
        kFlagConnectionOnTraffic = 1u << 3,
        kFlagInterventionRequired = 1u << 4,
        kFlagConnectionOnDemand = 1u << 5,
        kFlagIsLocalAddress = 1u << 16,
        kFlagIsDirect = 1u << 17,
        kFlagIsWWAN = 1u << 18,
    };

    // None for an empty host.
    static std::unique_ptr<XKVReachabilityHandler> reachabilityWithHostName(const std::string& host);
    static std::unique_ptr<XKVReachabilityHandler> reachabilityWithAddress(const std::string& address);
    static std::unique_ptr<XKVReachabilityHandler> reachabilityForInternetConnection();

    // Main thread; never blocks. 0 while unknown or with no address.
    uint32_t flags() const;
    NetworkStatus currentReachabilityStatus() const;
    bool connectionRequired() const;
    // Writes the flag line to the log at DEBUG.
    static NetworkStatus networkStatusForFlags(uint32_t flags);

    // Main thread. While started, the address is checked again whenever its
    // result grows old, and every change of its flags posts
    // kReachabilityChangedNotification. False for an address that is never
    // checked (none configured, or one that may not be contacted).
    bool startNotifier();
    void stopNotifier();

    ~XKVReachabilityHandler();
    XKVReachabilityHandler(const XKVReachabilityHandler&) = delete;
    XKVReachabilityHandler& operator=(const XKVReachabilityHandler&) = delete;

    const std::string& address() const { return mAddress; }

private:
    explicit XKVReachabilityHandler(std::string address) : mAddress(std::move(address)) {}
    void _scheduleRefresh();

    std::string mAddress;
    int mObserver = 0;
    // Pending refreshes hold it weakly: they lapse once the notifier stops.
    std::shared_ptr<bool> mNotifierRunning;
};
