/*
 * Passes each message it receives, of whatever category, straight to the host dispatcher and
 * returns the dispatcher's answer unchanged.
 */
#include "Host/RururuvoMessageForwarder.h"

#include "Host/HostMessageDispatcher.h"

namespace Rururuvo {

RururuvoMessageForwarder::RururuvoMessageForwarder(HostMessageDispatcher* dispatcher)
    : MessageReceiver(Torvane::MC_ALL), mDispatcher(dispatcher)
{
}

bool RururuvoMessageForwarder::messageRx(const Torvane::Message& message)
{
    return mDispatcher->messageRx(message);
}

} // namespace Rururuvo
