#pragma once

#include "PlayerData/StorageFault.h"
#include "Host/HostAlert.h"

namespace Rururuvo {

// The host's alerts for a player database that takes no writes, each saying
// why in the player's language and closed with one button.
class StorageFaultAlert {
public:
    StorageFaultAlert() = delete;

    // A result of play was refused; it is kept and stored later.
    static HostAlertRequest progressNotSaved(StorageFault fault);
    // Results were refused and cannot be written down either, so they end
    // with the run; or, for a fault that is `lostForGood`, they are lost
    // already. Says why.
    static HostAlertRequest progressLost(StorageFault fault);
    // The player's copy could not be opened at start; it is left as it is.
    static HostAlertRequest progressUnavailable(StorageFault fault);
};

} // namespace Rururuvo
