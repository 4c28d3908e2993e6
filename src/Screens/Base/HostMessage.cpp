/*
 * Wraps an id and its properties in an MC_APPLICATION message and passes it to the broadcast
 * manager's messageTx.
 */
#include "Screens/Base/HostMessage.h"

#include "Utilities/BroadcastManager.h"
#include "Utilities/Message.h"

namespace Rururuvo {

void sendToHost(int id, const Torvane::PropertyList& properties)
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

} // namespace Rururuvo
