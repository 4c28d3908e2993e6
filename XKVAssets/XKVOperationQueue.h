#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One unit of work of an XKVOperationQueue: main() runs once on a queue
// thread, unless the operation was cancelled before it started.
class XKVOperation {
public:
    enum Priority : int { PriorityNormal = 0, PriorityVeryHigh = 8 };

    virtual ~XKVOperation() = default;
    virtual void main() = 0;
    // Any thread. A running operation notices it at its own pace.
    virtual void cancel() { mCancelled = true; }
    bool isCancelled() const { return mCancelled; }
    bool isExecuting() const { return mExecuting; }
    bool isFinished() const { return mFinished; }
    int queuePriority() const { return mPriority; }
    void setQueuePriority(int priority) { mPriority = priority; }

private:
    friend class XKVOperationQueue;
    std::atomic<bool> mCancelled{false};
    std::atomic<bool> mExecuting{false};
    std::atomic<bool> mFinished{false};
    std::atomic<int> mPriority{PriorityNormal};
};

// A queue of operations run by at most `width` joinable threads, highest
// priority first, in order of adding within a priority. Destroying it
// cancels every operation and joins its threads.
class XKVOperationQueue {
public:
    using CountObserver = std::function<void(size_t count)>;

    explicit XKVOperationQueue(unsigned int width);
    ~XKVOperationQueue();
    XKVOperationQueue(const XKVOperationQueue&) = delete;
    XKVOperationQueue& operator=(const XKVOperationQueue&) = delete;

    void addOperation(std::shared_ptr<XKVOperation> operation);
    void setMaxConcurrentOperationCount(unsigned int width);
    unsigned int maxConcurrentOperationCount() const;
    // A suspended queue starts nothing new; running operations go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;
    // Queued operations are dropped without running; running ones are told.
    void cancelAllOperations();
    // Queued and running.
    size_t operationCount() const;
    std::vector<std::shared_ptr<XKVOperation>> operations() const;
    void waitUntilAllOperationsAreFinished();
    // Told the new count after every change, on the thread that made it.
    void setCountObserver(CountObserver observer);

private:
    void _run();
    void _startThreadsLocked();
    void _countChanged();

    mutable std::mutex mMutex;
    std::condition_variable mSignal;
    std::condition_variable mIdle;
    std::deque<std::shared_ptr<XKVOperation>> mPending;
    std::vector<std::shared_ptr<XKVOperation>> mRunning;
    std::vector<std::thread> mThreads;
    unsigned int mWidth;
    bool mSuspended = false;
    bool mStopping = false;
    CountObserver mCountObserver;
};
