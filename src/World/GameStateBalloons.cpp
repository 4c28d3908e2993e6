/*
 * Records why each named balloon popped, ignoring null or balloonless reports and reasons other
 * than pops.
 */
#include "World/GameState.h"

#include "Interactive/WaterBalloon.h"

namespace Rururuvo {

void GameState::_notifyBalloonCallback(void* parameters)
{
    const auto* report = static_cast<const WaterBalloon::WaterBalloonCallbackParameters*>(parameters);
    if (!report || !report->balloon || !WaterBalloon::isPopReason(report->reason))
        return;
    // Balloons sharing a name share one entry: the last pop reported wins.
    mBalloonPopReasons[report->balloon->getName()] = report->reason;
}

} // namespace Rururuvo
