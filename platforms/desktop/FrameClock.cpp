#include "FrameClock.h"

namespace Rururuvo::Desktop {

FrameClock::FrameClock(double fixedStep) : mFixedStep(fixedStep) {}

double FrameClock::clamp(double seconds)
{
    if (!(seconds > 0.0))
        return 0.0;
    return seconds > kMaxFrameSeconds ? kMaxFrameSeconds : seconds;
}

double FrameClock::tick()
{
    if (mFixedStep > 0.0)
        return clamp(mFixedStep);
    const Clock::time_point now = Clock::now();
    if (!mStarted) {
        mStarted = true;
        mLast = now;
        return 0.0;
    }
    const double elapsed = std::chrono::duration<double>(now - mLast).count();
    mLast = now;
    return clamp(elapsed);
}

} // namespace Rururuvo::Desktop
