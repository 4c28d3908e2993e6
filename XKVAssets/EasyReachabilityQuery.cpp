/*
 * Listens for the engine's reachability changes and announces those of one probe address under
 * EasyReachability's own notification name.
 */
#include "EasyReachabilityQuery.h"

#include "EasyReachability.h"

#include "Network/ReachabilityService.h"
#include "Utilities/NotificationCenter.h"

EasyReachabilityQuery::EasyReachabilityQuery(std::string hostNameOrAddress, std::string probeAddress)
    : mHostNameOrAddress(std::move(hostNameOrAddress)), mProbeAddress(std::move(probeAddress))
{
}

EasyReachabilityQuery::~EasyReachabilityQuery()
{
    // The observer captured this object's address, so it has to be removed before the object goes.
    stopListeningForReachabilityChanges();
}

void EasyReachabilityQuery::startListeningForReachabilityChanges()
{
    // mObserver is 0 while not listening; this test keeps a second start from adding a second
    // observer.
    if (mObserver != 0)
        return;
    mObserver = Torvane::NotificationCenter::addObserver(
        Torvane::ReachabilityService::kChangedNotification, [this](const std::string&, const void* object) {
            if (object && *static_cast<const std::string*>(object) == mProbeAddress)
                Torvane::NotificationCenter::post(EasyReachability::kChangedNotification);
        });
}

void EasyReachabilityQuery::stopListeningForReachabilityChanges()
{
    if (mObserver == 0)
        return;
    Torvane::NotificationCenter::removeObserver(mObserver);
    mObserver = 0;
}
