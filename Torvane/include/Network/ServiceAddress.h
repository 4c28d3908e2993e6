#pragma once

#include <string>

namespace Torvane {

// A service address split into the parts the network code decides on. Only
// https is allowed anywhere; plain http only to 127.0.0.1 (local test servers).
class ServiceAddress {
public:
    explicit ServiceAddress(const std::string& url);

    bool isValid() const { return mValid; }
    bool isAllowed() const;
    const std::string& scheme() const { return mScheme; }
    const std::string& host() const { return mHost; }
    int port() const { return mPort; }
    // Same scheme, host and port: where credentials of one may go.
    bool sameOrigin(const ServiceAddress& other) const;

    static bool isAllowed(const std::string& url) { return ServiceAddress(url).isAllowed(); }

private:
    bool mValid = false;
    std::string mScheme;
    std::string mHost;
    int mPort = 0;
};

} // namespace Torvane
