/*
 * Gives the system time, or a fixed time from set until reset, to callers that ask now.
 */
#include "Utilities/Clock.h"

namespace Torvane {

bool Clock::sFixed = false;
std::time_t Clock::sFixedTime = 0;

std::time_t Clock::now()
{
    return sFixed ? sFixedTime : std::time(nullptr);
}

void Clock::set(std::time_t fixedTime)
{
    sFixed = true;
    sFixedTime = fixedTime;
}

void Clock::reset()
{
    sFixed = false;
    sFixedTime = 0;
}

} // namespace Torvane
