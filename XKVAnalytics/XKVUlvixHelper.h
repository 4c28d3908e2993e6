#pragma once

#include <optional>
#include <string>

// The limited-ad-tracking state a post reports as "is_lat". This platform
// has no advertising identifier, so the user always counts as limited.
class XKVUlvixHelper {
public:
    static int isLimitedUser() { return 1; }
    // None: there is no advertising identifier to hand over.
    static std::optional<std::string> getUlvixFromHelper() { return std::nullopt; }
};
