#pragma once

#include "EasyReachabilityQuery.h"

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Whether hosts can be reached, from the engine's checks of service
// addresses, as a three-valued status. A host name stands for its https
// root; a full address (what the service settings hold) is checked as it
// is. One query is kept per host name or address. Status reads happen on the
// main thread, where the engine's checks live; the object itself is locked.
class EasyReachability {
public:
    static constexpr const char* kChangedNotification = "kNetworkReachabilityChangedNotification";

    enum Flags : uint32_t {
        kFlagTransientConnection = 1u << 0,
        kFlagReachable = 1u << 1,
        kFlagConnectionRequired = 1u << 2,
        kFlagIsDirect = 1u << 17,
        kFlagIsWWAN = 1u << 18,
    };
    enum NetworkStatus : int { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

    using FlagsSource = std::function<uint32_t(const std::string& probeAddress)>;

    static EasyReachability& sharedReachability();

    static bool isReachableWithoutRequiringConnection(uint32_t flags);
    static NetworkStatus statusForFlags(uint32_t flags);

    // A check made for this call only; the query is not kept.
    bool isHostReachable(const std::string& hostName);
    // The current host name's status, else the current address's.
    NetworkStatus remoteHostStatus();
    // A host's status in one call, so callers on different hosts never
    // race over the shared current host.
    NetworkStatus statusForHost(const std::string& hostNameOrAddress);
    // The configured asset service stands for the default route: no
    // service, no network.
    NetworkStatus internetConnectionStatus();
    // The desktop has no link-local network of its own to look at.
    NetworkStatus localWiFiConnectionStatus();
    bool isNetworkAvailableFlags(uint32_t& flags);
    bool isAdHocWiFiNetworkAvailableFlags(uint32_t& flags);

    // The kept query, made on first use; none for an empty name or an
    // address that does not parse.
    std::shared_ptr<EasyReachabilityQuery> reachabilityRefForHostName(const std::string& hostName);
    std::shared_ptr<EasyReachabilityQuery> reachabilityRefForAddress(const std::string& address);
    static bool addressFromString(const std::string& text, sockaddr_in& address);

    void setHostName(const std::string& hostName);
    std::string hostName() const;
    void setAddress(const std::string& address);
    std::string address() const;
    void setNetworkStatusNotificationsEnabled(bool enabled);
    bool networkStatusNotificationsEnabled() const;
    size_t reachabilityQueryCount() const;
    void stopListeningForReachabilityChanges();

    // Tests: flags from elsewhere than the engine's checks; none restores them.
    static void setFlagsSource(FlagsSource source);
    // Tests: forgets every query and the current host.
    void reset();

private:
    EasyReachability() = default;
    std::shared_ptr<EasyReachabilityQuery> _query(const std::string& key, const std::string& probeAddress);
    bool _flagsForDefaultRoute(uint32_t& flags);
    uint32_t _flags(const EasyReachabilityQuery& query) const;

    mutable std::recursive_mutex mMutex;
    // On from the start: the content flow follows the service's comings and goings.
    bool mNetworkStatusNotificationsEnabled = true;
    std::string mHostName;
    std::string mAddress;
    std::map<std::string, std::shared_ptr<EasyReachabilityQuery>> mReachabilityQueries;
};
