/*
 * Counts seconds from the object's construction, so readings start near zero.
 */
#include "FrameClock.h"

namespace Rururuvo::Desktop {

FrameClock::FrameClock() : mStart(Clock::now()) {}

double FrameClock::seconds() const
{
    return std::chrono::duration<double>(Clock::now() - mStart).count();
}

} // namespace Rururuvo::Desktop
