/*
 * Offers each message to the registered receivers in order of registration. mActiveCursors holds
 * the position of each messageTx walk still running, so that _removeReceiver can correct it when a
 * receiver leaves in the middle of a walk. No lock is taken, so calls must not overlap between
 * threads.
 */
#include "Utilities/BroadcastManager.h"

#include "Utilities/Logger.h"
#include "Utilities/MessageReceiver.h"

#include <algorithm>

namespace Torvane {

BroadcastManager* BroadcastManager::getInstancePtr()
{
    // Never destroyed: receivers with static lifetime may unregister after
    // the end of main.
    static BroadcastManager* const sInstance = new BroadcastManager();
    return sInstance;
}

BroadcastManager::BroadcastManager()
{
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "BroadcastManager::BroadcastManager()\n");
}

// A receiver whose messageRx returns true ends the walk, and those registered after it do not get
// the message.
void BroadcastManager::messageTx(const Message& message)
{
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "BroadcastManager::messageTx( cat:%d, id:%d )...\n",
                   static_cast<int>(message.mCategory), static_cast<int>(message.mID));
    int cursor = 0;
    // A receiver may send another message from messageRx. Such walks nest, so the last cursor
    // pushed belongs to the walk that ends first, and pop_back removes the right one.
    mActiveCursors.push_back(&cursor);
    // The size is read afresh each step: receivers added during the walk are
    // offered the message too.
    for (; cursor < static_cast<int>(mReceivers.size()); ++cursor) {
        MessageReceiver* receiver = mReceivers[static_cast<size_t>(cursor)];
        if ((receiver->mCategoryMask & message.mCategory) == 0)
            continue;
        if (receiver->messageRx(message))
            break;
    }
    mActiveCursors.pop_back();
}

void BroadcastManager::_addReceiver(MessageReceiver* receiver)
{
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "BroadcastManager::_addReceiver( %p ) count %d\n",
                   static_cast<void*>(receiver), getReceiverCount());
    mReceivers.push_back(receiver);
}

void BroadcastManager::_removeReceiver(MessageReceiver* receiver)
{
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "BroadcastManager::_removeReceiver( %p )...",
                   static_cast<void*>(receiver));
    std::vector<MessageReceiver*>::iterator it = std::find(mReceivers.begin(), mReceivers.end(), receiver);
    if (it == mReceivers.end()) {
        Logger::printf("Torvane", Logger::SEVERITY_FATAL, "not found!  new count %d\n", getReceiverCount());
        return;
    }
    // Taken before erase, which invalidates the iterator.
    const int position = static_cast<int>(it - mReceivers.begin());
    mReceivers.erase(it);
    for (int* cursor : mActiveCursors) {
        // If the receiver at 2 removes itself during its call, the cursor drops to 1 and the
        // loop's increment returns it to 2, where the next receiver now stands. Without this, that
        // one would be skipped.
        if (position <= *cursor)
            --*cursor;
    }
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "found.  new count %d\n", getReceiverCount());
}

} // namespace Torvane
