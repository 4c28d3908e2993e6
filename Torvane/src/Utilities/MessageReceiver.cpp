/*
 * Registers each receiver with BroadcastManager on construction and removes it on destruction; the
 * default messageRx returns false, so the message goes on to later receivers.
 */
#include "Utilities/MessageReceiver.h"

#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

namespace Torvane {

MessageReceiver::MessageReceiver(uint32_t categoryMask) : mCategoryMask(categoryMask)
{
    BroadcastManager::getInstancePtr()->_addReceiver(this);
}

MessageReceiver::~MessageReceiver()
{
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "MessageReceiver::~MessageReceiver()\n");
    BroadcastManager::getInstancePtr()->_removeReceiver(this);
}

bool MessageReceiver::messageRx(const Message&)
{
    return false;
}

} // namespace Torvane
