#pragma once

#include <string>

namespace Torvane {

class Utilities {
public:
    // An identifier from the current UTC time and Random. Unique enough to
    // tell records apart; predictable, so never a secret or token.
    static std::string generateGUID();
    // A count read from stored data, limited to 0 .. INT_MAX: a damaged or
    // hostile row must not turn into a negative or wrapped count.
    static int clampedCount(long long stored);
    // a + b, held at the int range instead of wrapping.
    static int saturatingAdd(int a, int b);
};

} // namespace Torvane
