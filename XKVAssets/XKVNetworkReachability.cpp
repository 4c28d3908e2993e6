/*
 * Answers whether the configured asset service can be reached in the given mode, refusing early
 * when the mode is unset or no service is configured.
 */
#include "XKVNetworkReachability.h"

#include "EasyReachability.h"

#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"

bool XKVNetworkReachability::isNetworkReachable(int32_t mode)
{
    if (mode == -1) {
        Torvane::Logger::printf("XKVNetworkReachability", Torvane::Logger::SEVERITY_ERROR,
                                "The asset manager's \"networkReachabilityMode\" property has not been set. "
                                "Cannot determine reachability.\n");
        return false;
    }
    const std::string service = Torvane::ServiceSettings::get("assets_url");
    if (service.empty())
        return false;
    const EasyReachability::NetworkStatus status = EasyReachability::sharedReachability().statusForHost(service);
    // Mode 1 takes only the WiFi status; other modes accept any status but NotReachable.
    return mode == 1 ? status == EasyReachability::ReachableViaWiFi : status != EasyReachability::NotReachable;
}
