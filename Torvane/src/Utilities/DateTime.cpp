#include "Utilities/DateTime.h"

#include "Utilities/Clock.h"

#include <ctime>

namespace Torvane {

long DateTime::getCurrentUnixLocalTime()
{
    const std::time_t now = Clock::now();
    std::tm local{};
    if (!localtime_r(&now, &local))
        return static_cast<long>(now);
    // tm_gmtoff is the offset in force at that instant, so summer time is
    // counted; mktime(gmtime(now)) would assume standard time.
    return static_cast<long>(now) + local.tm_gmtoff;
}

bool DateTime::hasDatePassedUnixTime(long t)
{
    return getCurrentUnixLocalTime() > t;
}

} // namespace Torvane
