#pragma once

#include "Network/HttpTransfer.h"

#include <atomic>
#include <memory>

class XKVHTTPRequest;

// Runs one request's transfer on a worker of the connection queue and hands
// each of its events to the request on the main thread, in order.
class XKVConnectionOperation : public std::enable_shared_from_this<XKVConnectionOperation> {
public:
    XKVConnectionOperation(std::shared_ptr<XKVHTTPRequest> delegate, Torvane::HttpTransfer::Request request);

    // Worker thread. A cancelled operation finishes at once without a transfer.
    void main();
    // Any thread.
    void cancel();
    // Main thread: the request this operation runs, while it lives.
    std::shared_ptr<XKVHTTPRequest> delegate() const { return mDelegate.lock(); }
    bool isCancelled() const { return mCancelled; }
    bool isExecuting() const { return mExecuting; }
    bool isFinished() const { return mFinished; }

private:
    // Weak: the request owns the operation while under way.
    std::weak_ptr<XKVHTTPRequest> mDelegate;
    std::shared_ptr<Torvane::HttpTransfer> mTransfer;
    std::atomic<bool> mCancelled{false};
    std::atomic<bool> mExecuting{false};
    std::atomic<bool> mFinished{false};
};
