#pragma once

#include <cstdint>

// The asset client's network rule, also used by the host for its own
// checks. It asks about the configured asset service ("assets_url"): with
// none configured nothing is reachable and nothing is sent.
class XKVNetworkReachability {
public:
    // Mode 1 needs a lasting connection; any other mode takes any. Mode -1
    // (the manager's unset value) is the caller's error: logged, false.
    static bool isNetworkReachable(int32_t mode);
};
