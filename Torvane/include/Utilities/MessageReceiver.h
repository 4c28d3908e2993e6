#pragma once

#include "Utilities/Message.h"

#include <cstdint>

namespace Torvane {

// Base of every bus listener: registered with the bus for exactly its
// lifetime, asked in construction order.
class MessageReceiver {
public:
    explicit MessageReceiver(uint32_t categoryMask);
    virtual ~MessageReceiver();

    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;

    // True stops the message: no later receiver sees it.
    virtual bool messageRx(const Message& message);

    uint32_t mCategoryMask;
};

} // namespace Torvane
