#pragma once

#include <string>

// The kept check of one host name or address: the service address whose
// answers stand for it, and whether its changes are announced.
class EasyReachabilityQuery {
public:
    EasyReachabilityQuery(std::string hostNameOrAddress, std::string probeAddress);
    ~EasyReachabilityQuery();
    EasyReachabilityQuery(const EasyReachabilityQuery&) = delete;
    EasyReachabilityQuery& operator=(const EasyReachabilityQuery&) = delete;

    const std::string& hostNameOrAddress() const { return mHostNameOrAddress; }
    const std::string& probeAddress() const { return mProbeAddress; }

    // Main thread. A change of the probe's flags then posts
    // "kNetworkReachabilityChangedNotification" with no object.
    void startListeningForReachabilityChanges();
    void stopListeningForReachabilityChanges();
    bool isListening() const { return mObserver != 0; }

private:
    std::string mHostNameOrAddress;
    std::string mProbeAddress;
    int mObserver = 0;
};
