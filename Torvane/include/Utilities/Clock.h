#pragma once

#include <ctime>

namespace Torvane {

// Wall-clock time for date logic. Tests fix it with set(); reset() goes back
// to the system clock.
class Clock {
public:
    // Unix time in seconds.
    static std::time_t now();
    static void set(std::time_t fixedTime);
    static void reset();
    static bool isFixed() { return sFixed; }

private:
    static bool sFixed;
    static std::time_t sFixedTime;
};

} // namespace Torvane
