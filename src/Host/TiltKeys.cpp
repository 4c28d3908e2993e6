/*
 * Remembers which arrows are down and turns them into gravity readings, polled through
 * nextReading. Letting go of the last arrow makes one upright reading due, which the next poll
 * hands out unless an arrow is held again by then.
 */
#include "Host/TiltKeys.h"

namespace Rururuvo {

void TiltKeys::press(Arrow arrow)
{
    if (arrow >= 0 && arrow < ARROW_COUNT)
        mHeld[arrow] = true;
}

void TiltKeys::release(Arrow arrow)
{
    // Releasing an arrow that was not held must not make an upright reading due.
    if (arrow < 0 || arrow >= ARROW_COUNT || !mHeld[arrow])
        return;
    mHeld[arrow] = false;
    if (!_anyHeld())
        mUprightDue = true;
}

void TiltKeys::releaseAll()
{
    const bool wasHeld = _anyHeld();
    for (bool& held : mHeld)
        held = false;
    if (wasHeld)
        mUprightDue = true;
}

std::optional<TiltKeys::Reading> TiltKeys::nextReading()
{
    if (_anyHeld()) {
        Reading tilted{0.0f, -1.0f, 0.0f};
        // Opposite arrows cancel out. Right and up give (0.5, -0.5, 0); left and right together
        // give (0, -1, 0), still sent on each poll.
        tilted.x += (mHeld[RIGHT] ? kTiltPerArrow : 0.0f) - (mHeld[LEFT] ? kTiltPerArrow : 0.0f);
        tilted.y += (mHeld[UP] ? kTiltPerArrow : 0.0f) - (mHeld[DOWN] ? kTiltPerArrow : 0.0f);
        mUprightDue = false;
        return tilted;
    }
    if (mUprightDue) {
        mUprightDue = false;
        return Reading{0.0f, -1.0f, 0.0f};
    }
    return std::nullopt;
}

bool TiltKeys::_anyHeld() const
{
    return mHeld[LEFT] || mHeld[RIGHT] || mHeld[UP] || mHeld[DOWN];
}

} // namespace Rururuvo
