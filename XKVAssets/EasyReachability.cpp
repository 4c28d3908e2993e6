/*
 * Turns the flag bits of a service address check into a status: not reachable, WWAN or WiFi. A
 * host name or IPv4 address is looked up in a map of kept queries, and the query's probe address
 * goes to _flags, which asks an installed flags source or else the engine's ReachabilityService.
 * Static helpers then read the bits. A recursive mutex guards the map, the current host and
 * address and the notification switch; a second mutex guards the flags source.
 */
#include "EasyReachability.h"

#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

const char* const kChannel = "EasyReachability";

EasyReachability::FlagsSource& flagsSource()
{
    static EasyReachability::FlagsSource source;
    return source;
}

std::mutex& flagsSourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string probeForHostName(const std::string& hostName)
{
    return hostName.find("://") != std::string::npos ? hostName : "https://" + hostName + "/";
}

} // namespace

EasyReachability& EasyReachability::sharedReachability()
{
    // Never destroyed: its queries hold observers of the notification
    // centre, which may be gone first at exit.
    static EasyReachability* shared = new EasyReachability;
    return *shared;
}

// A connection that has yet to be set up counts as unreachable, except over WWAN. Flags 0x2 give
// true, 0x6 (reachable, connection required) gives false, and 0x40006, with the WWAN bit added,
// gives true again.
bool EasyReachability::isReachableWithoutRequiringConnection(uint32_t flags)
{
    return (flags & kFlagReachable) && (!(flags & kFlagConnectionRequired) || (flags & kFlagIsWWAN));
}

// Once reachable, the transient bit alone picks the kind: 0x2 gives ReachableViaWiFi, 0x3 gives
// ReachableViaWWAN. The WWAN bit counts only in the reachability test.
EasyReachability::NetworkStatus EasyReachability::statusForFlags(uint32_t flags)
{
    if (!isReachableWithoutRequiringConnection(flags))
        return NotReachable;
    return (flags & kFlagTransientConnection) ? ReachableViaWWAN : ReachableViaWiFi;
}

uint32_t EasyReachability::_flags(const EasyReachabilityQuery& query) const
{
    FlagsSource source;
    {
        // The source is copied out and called after this lock is released, so a source that itself
        // calls setFlagsSource does not deadlock.
        std::lock_guard<std::mutex> lock(flagsSourceMutex());
        source = flagsSource();
    }
    return source ? source(query.probeAddress()) : Torvane::ReachabilityService::flagsFor(query.probeAddress());
}

bool EasyReachability::isHostReachable(const std::string& hostName)
{
    if (hostName.empty())
        return false;
    const EasyReachabilityQuery once(hostName, probeForHostName(hostName));
    return isReachableWithoutRequiringConnection(_flags(once));
}

EasyReachability::NetworkStatus EasyReachability::remoteHostStatus()
{
    // Held across the look-up, which locks again in _query, hence the recursive mutex. A host name
    // wins over an address when both are set.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::shared_ptr<EasyReachabilityQuery> query;
    if (!mHostName.empty())
        query = reachabilityRefForHostName(mHostName);
    else if (!mAddress.empty())
        query = reachabilityRefForAddress(mAddress);
    else {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "No hostName or address specified. Cannot determine reachability.\n");
        return NotReachable;
    }
    return query ? statusForFlags(_flags(*query)) : NotReachable;
}

EasyReachability::NetworkStatus EasyReachability::statusForHost(const std::string& hostNameOrAddress)
{
    sockaddr_in unused{};
    const bool isAddress = hostNameOrAddress.find("://") == std::string::npos &&
                           addressFromString(hostNameOrAddress, unused);
    const auto query = isAddress ? reachabilityRefForAddress(hostNameOrAddress)
                                 : reachabilityRefForHostName(hostNameOrAddress);
    return query ? statusForFlags(_flags(*query)) : NotReachable;
}

// Leaves flags at 0 when no service is configured. When the service is known but not reachable,
// the result is false while flags hold what the check gave.
bool EasyReachability::_flagsForDefaultRoute(uint32_t& flags)
{
    flags = 0;
    const std::string service = Torvane::ServiceSettings::get("assets_url");
    if (service.empty())
        return false;
    const auto query = reachabilityRefForHostName(service);
    if (!query)
        return false;
    flags = _flags(*query);
    return isReachableWithoutRequiringConnection(flags);
}

bool EasyReachability::isNetworkAvailableFlags(uint32_t& flags)
{
    return _flagsForDefaultRoute(flags);
}

bool EasyReachability::isAdHocWiFiNetworkAvailableFlags(uint32_t& flags)
{
    flags = 0;
    return false;
}

EasyReachability::NetworkStatus EasyReachability::internetConnectionStatus()
{
    uint32_t flags = 0;
    // The reachability test has passed beyond this point, so only the transient bit is left to
    // tell the two kinds apart.
    if (!isNetworkAvailableFlags(flags) || (flags & kFlagIsDirect))
        return NotReachable;
    return (flags & kFlagTransientConnection) ? ReachableViaWWAN : ReachableViaWiFi;
}

EasyReachability::NetworkStatus EasyReachability::localWiFiConnectionStatus()
{
    uint32_t flags = 0;
    return isAdHocWiFiNetworkAvailableFlags(flags) && (flags & kFlagIsDirect) ? ReachableViaWiFi : NotReachable;
}

std::shared_ptr<EasyReachabilityQuery> EasyReachability::_query(const std::string& key,
                                                                const std::string& probeAddress)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto& slot = mReachabilityQueries[key];
    if (!slot)
        slot = std::make_shared<EasyReachabilityQuery>(key, probeAddress);
    // Asked at each look-up, as starting twice changes nothing: a query made while notifications
    // were off, or stopped since, begins to listen when it is next looked up.
    if (mNetworkStatusNotificationsEnabled)
        slot->startListeningForReachabilityChanges();
    return slot;
}

std::shared_ptr<EasyReachabilityQuery> EasyReachability::reachabilityRefForHostName(const std::string& hostName)
{
    if (hostName.empty())
        return nullptr;
    return _query(hostName, probeForHostName(hostName));
}

std::shared_ptr<EasyReachabilityQuery> EasyReachability::reachabilityRefForAddress(const std::string& address)
{
    sockaddr_in parsed{};
    if (!addressFromString(address, parsed)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "Failed to convert an IP address string to a sockaddr_in: %s\n", address.c_str());
        return nullptr;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &parsed.sin_addr, text, sizeof text);
    return _query(address, "https://" + std::string(text) + "/");
}

bool EasyReachability::addressFromString(const std::string& text, sockaddr_in& address)
{
    if (text.empty())
        return false;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    return inet_pton(AF_INET, text.c_str(), &address.sin_addr) == 1;
}

void EasyReachability::setHostName(const std::string& hostName)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mHostName = hostName;
}

std::string EasyReachability::hostName() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mHostName;
}

void EasyReachability::setAddress(const std::string& address)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mAddress = address;
}

std::string EasyReachability::address() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mAddress;
}

// Read by _query at the next look-up. Turning it off does not end listening already begun;
// stopListeningForReachabilityChanges does that.
void EasyReachability::setNetworkStatusNotificationsEnabled(bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mNetworkStatusNotificationsEnabled = enabled;
}

bool EasyReachability::networkStatusNotificationsEnabled() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mNetworkStatusNotificationsEnabled;
}

size_t EasyReachability::reachabilityQueryCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mReachabilityQueries.size();
}

void EasyReachability::stopListeningForReachabilityChanges()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (auto& entry : mReachabilityQueries)
        entry.second->stopListeningForReachabilityChanges();
}

void EasyReachability::setFlagsSource(FlagsSource source)
{
    std::lock_guard<std::mutex> lock(flagsSourceMutex());
    flagsSource() = std::move(source);
}

// Dropping the map's references destroys the queries nobody else holds, and their destructors
// remove the observers. An installed flags source stays in place.
void EasyReachability::reset()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mReachabilityQueries.clear();
    mHostName.clear();
    mAddress.clear();
    mNetworkStatusNotificationsEnabled = true;
}
