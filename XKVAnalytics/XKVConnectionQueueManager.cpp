/*
 * Runs transfers on a worker pool that is made at the first request, and again at the first one
 * after a shutdown. Each request gets an operation that is noted weakly in a list and then queued;
 * shutdown turns that list into strong references, cancels, joins and finally ends the requests.
 * Neither the list nor the pool pointer is guarded by a lock here, so the calls belong on one
 * thread.
 */
#include "XKVConnectionQueueManager.h"

#include "XKVConnectionOperation.h"

#include "XKVHTTPRequest.h"

#include <algorithm>
#include <vector>

namespace {

// Operations not finished yet, so a shutdown can cut their transfers short.
std::vector<std::weak_ptr<XKVConnectionOperation>>& liveOperations()
{
    static std::vector<std::weak_ptr<XKVConnectionOperation>> operations;
    return operations;
}

} // namespace

XKVConnectionQueueManager& XKVConnectionQueueManager::sharedConnectionQueueManager()
{
    static XKVConnectionQueueManager manager;
    return manager;
}

std::shared_ptr<XKVConnectionOperation> XKVConnectionQueueManager::addRequestToQueue(
    const Torvane::HttpTransfer::Request& request, std::shared_ptr<XKVHTTPRequest> delegate)
{
    if (!mQueue)
        mQueue = std::make_unique<Torvane::WorkerPool>(kWorkerCount);
    auto operation = std::make_shared<XKVConnectionOperation>(std::move(delegate), request);
    auto& live = liveOperations();
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& weak) { return weak.expired(); }), live.end());
    live.push_back(operation);
    // The job holds the operation, so it lives until main returns even if its request has let go
    // of it by then.
    mQueue->submit([operation] { operation->main(); });
    return operation;
}

void XKVConnectionQueueManager::shutdown()
{
    XKVConnectionQueueManager& manager = sharedConnectionQueueManager();
    std::vector<std::shared_ptr<XKVConnectionOperation>> live;
    for (const auto& weak : liveOperations())
        if (auto operation = weak.lock())
            live.push_back(operation);
    liveOperations().clear();
    // Cancelled before the join, which would otherwise wait for the transfers to run their course.
    for (const auto& operation : live)
        operation->cancel();
    if (manager.mQueue) {
        manager.mQueue->shutdown();
        manager.mQueue.reset();
    }
    // Their requests end without an action and let go of themselves.
    for (const auto& operation : live)
        if (auto request = operation->delegate())
            request->cancelRequest();
}
