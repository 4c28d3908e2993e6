#pragma once

#include "Utilities/MessageReceiver.h"

namespace Rururuvo {

class HostMessageDispatcher;

// Puts the host first on the bus: created for every category before any
// screen exists, so the dispatcher sees each message before the game does.
class RururuvoMessageForwarder : public Torvane::MessageReceiver {
public:
    // The dispatcher is not owned and must outlive the forwarder.
    explicit RururuvoMessageForwarder(HostMessageDispatcher* dispatcher);

    bool messageRx(const Torvane::Message& message) override;

private:
    HostMessageDispatcher* mDispatcher;
};

} // namespace Rururuvo
