#pragma once

namespace Torvane {

// Local time as shifted Unix time, read from Clock.
class DateTime {
public:
    // Now, shifted by the local zone's current offset from UTC (summer time
    // included), so that reading it as UTC shows local wall-clock time.
    static long getCurrentUnixLocalTime();
    // Whether getCurrentUnixLocalTime() is strictly later than `t`.
    static bool hasDatePassedUnixTime(long t);
};

} // namespace Torvane
