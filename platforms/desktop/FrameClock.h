#pragma once

#include <chrono>

namespace Rururuvo::Desktop {

// Elapsed time per frame from the monotonic clock, clamped so that a stall
// (a dragged window, a debugger) never hands the game a huge step. A fixed
// step replaces the clock for deterministic runs.
class FrameClock {
public:
    static constexpr double kMaxFrameSeconds = 1.0 / 15.0;

    explicit FrameClock(double fixedStep = -1.0);

    // Seconds since the previous call (the first call gives 0), at most 1/15.
    double tick();

    static double clamp(double seconds);

private:
    using Clock = std::chrono::steady_clock;
    double mFixedStep;
    bool mStarted = false;
    Clock::time_point mLast;
};

} // namespace Rururuvo::Desktop
