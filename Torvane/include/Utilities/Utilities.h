#pragma once

#include <string>

namespace Torvane {

class Utilities {
public:
    // An identifier from the current UTC time and Random. Unique enough to
    // tell records apart; predictable, so never a secret or token.
    static std::string generateGUID();
};

} // namespace Torvane
