/*
 * Reads the engine's reachability flags for one service address and folds them into three states.
 * The status calls ask ReachabilityService afresh and need no notifier. Starting the notifier adds
 * an observer that turns the engine's notices for this address into the handler's own
 * notification, and a delayed refresh that arms itself again; stopNotifier ends both, and the
 * destructor calls it.
 */
#include "XKVReachabilityHandler.h"

#include "Network/ReachabilityService.h"
#include "Network/ServiceAddress.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

std::unique_ptr<XKVReachabilityHandler> XKVReachabilityHandler::reachabilityWithHostName(const std::string& host)
{
    if (host.empty())
        return nullptr;
    return reachabilityWithAddress("https://" + host + "/");
}

std::unique_ptr<XKVReachabilityHandler> XKVReachabilityHandler::reachabilityWithAddress(const std::string& address)
{
    return std::unique_ptr<XKVReachabilityHandler>(new XKVReachabilityHandler(address));
}

std::unique_ptr<XKVReachabilityHandler> XKVReachabilityHandler::reachabilityForInternetConnection()
{
    return reachabilityWithAddress(Torvane::ServiceSettings::get("analytics_url"));
}

XKVReachabilityHandler::~XKVReachabilityHandler()
{
    stopNotifier();
}

bool XKVReachabilityHandler::startNotifier()
{
    if (mNotifierRunning)
        return true;
    if (!Torvane::ServiceAddress::isAllowed(mAddress))
        return false;
    // The notice carries an address as its object; one for another address, or with no object, is
    // passed over. The callback holds a bare this, so the observer has to be removed before the
    // handler goes.
    mObserver = Torvane::NotificationCenter::addObserver(
        Torvane::ReachabilityService::kChangedNotification, [this](const std::string&, const void* object) {
            if (object && *static_cast<const std::string*>(object) == mAddress)
                Torvane::NotificationCenter::post(kReachabilityChangedNotification, this);
        });
    mNotifierRunning = std::make_shared<bool>(true);
    // The first result, when it comes in, is a change like any other.
    flags();
    _scheduleRefresh();
    return true;
}

void XKVReachabilityHandler::stopNotifier()
{
    // A second stop finds no token and does nothing, so the destructor may follow an explicit
    // stop.
    if (!mNotifierRunning)
        return;
    Torvane::NotificationCenter::removeObserver(mObserver);
    mObserver = 0;
    mNotifierRunning.reset();
}

void XKVReachabilityHandler::_scheduleRefresh()
{
    // The delayed call can outlive the handler, so the token is tested before this is touched. A
    // stop followed by a start makes a new token, and the old chain lapses instead of running
    // beside the new one.
    std::weak_ptr<bool> running = mNotifierRunning;
    Torvane::MainThreadQueue::postDelayed(Torvane::ReachabilityService::maxAgeSeconds(), [this, running] {
        if (running.expired())
            return;
        // A read of an old result starts its check; a change comes back as a notice.
        flags();
        _scheduleRefresh();
    });
}

uint32_t XKVReachabilityHandler::flags() const
{
    return Torvane::ReachabilityService::flagsFor(mAddress);
}

XKVReachabilityHandler::NetworkStatus XKVReachabilityHandler::currentReachabilityStatus() const
{
    return networkStatusForFlags(flags());
}

bool XKVReachabilityHandler::connectionRequired() const
{
    return (flags() & kFlagConnectionRequired) != 0;
}

XKVReachabilityHandler::NetworkStatus XKVReachabilityHandler::networkStatusForFlags(uint32_t flags)
{
    auto letter = [flags](uint32_t flag, char c) { return (flags & flag) ? c : '-'; };
    Torvane::Logger::printf("XKVReachability", Torvane::Logger::SEVERITY_DEBUG,
                            "Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s\n", letter(kFlagIsWWAN, 'W'),
                            letter(kFlagReachable, 'R'), letter(kFlagTransientConnection, 't'),
                            letter(kFlagConnectionRequired, 'c'), letter(kFlagConnectionOnTraffic, 'C'),
                            letter(kFlagInterventionRequired, 'i'), letter(kFlagConnectionOnDemand, 'D'),
                            letter(kFlagIsLocalAddress, 'l'), letter(kFlagIsDirect, 'd'), "networkStatusForFlags");
    // Unknown flags are 0 and so count as NotReachable.
    if (!(flags & kFlagReachable))
        return NotReachable;
    // Tested before the connection flags: a WWAN address counts as reachable even when a
    // connection is still required.
    if (flags & kFlagIsWWAN)
        return ReachableViaWWAN;
    const bool automatic = (flags & (kFlagConnectionOnTraffic | kFlagConnectionOnDemand)) != 0;
    // Reachable (2), connection required (4) and on traffic (8) make 14, which is
    // ReachableViaWiFi. Adding intervention required (16) makes 30, which falls to the last line
    // and gives NotReachable.
    if (automatic && !(flags & kFlagInterventionRequired))
        return ReachableViaWiFi;
    return (flags & kFlagConnectionRequired) ? NotReachable : ReachableViaWiFi;
}
