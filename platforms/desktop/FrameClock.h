#pragma once

#include <chrono>

namespace Rururuvo::Desktop {

// The display link's clock: monotonic seconds, unaffected by changes of the
// wall clock. The frame loop measures and clamps frame times from it.
class FrameClock {
public:
    FrameClock();
    double seconds() const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point mStart;
};

} // namespace Rururuvo::Desktop
