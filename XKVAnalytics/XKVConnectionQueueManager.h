#pragma once

#include "Network/HttpTransfer.h"
#include "Utilities/WorkerPool.h"

#include <memory>

class XKVConnectionOperation;
class XKVHTTPRequest;

// The one queue every analytics transfer runs on: four joinable workers.
class XKVConnectionQueueManager {
public:
    static constexpr unsigned int kWorkerCount = 4;

    static XKVConnectionQueueManager& sharedConnectionQueueManager();

    // Main thread: a new operation for the request, already queued.
    std::shared_ptr<XKVConnectionOperation> addRequestToQueue(const Torvane::HttpTransfer::Request& request,
                                                              std::shared_ptr<XKVHTTPRequest> delegate);

    // Cancels and joins everything under way (exit, tests); a later request
    // starts a fresh queue.
    static void shutdown();

private:
    XKVConnectionQueueManager() = default;
    std::unique_ptr<Torvane::WorkerPool> mQueue;
};
