#pragma once

#include "Utilities/Message.h"

#include <vector>

namespace Torvane {

class MessageReceiver;

// Synchronous bus: messageTx offers a message to each matching receiver in
// registration order until one handles it. Receivers may register and
// unregister (themselves or others) while a delivery runs.
class BroadcastManager {
public:
    // Created on first use and kept until the process ends.
    static BroadcastManager* getInstancePtr();

    void messageTx(const Message& message);

    int getReceiverCount() const { return static_cast<int>(mReceivers.size()); }

private:
    friend class MessageReceiver;

    BroadcastManager();
    BroadcastManager(const BroadcastManager&) = delete;
    BroadcastManager& operator=(const BroadcastManager&) = delete;

    void _addReceiver(MessageReceiver* receiver);
    void _removeReceiver(MessageReceiver* receiver);

    std::vector<MessageReceiver*> mReceivers;
    // Positions of the deliveries in progress (nested sends stack up), moved
    // back when an entry at or before them is removed.
    std::vector<int*> mActiveCursors;
};

} // namespace Torvane
