/*
 * Runs operations on threads that are started as work arrives and live until the queue is
 * destroyed. One mutex guards the waiting line, the running list, the width and the flags; threads
 * sleep on mSignal until they may take work, and waiters on mIdle until both lists are empty.
 * main(), cancel() and the count observer are called with the mutex released, so they may call
 * back into the queue.
 */
#include "XKVOperationQueue.h"

#include <algorithm>

// At least 1: with a width of 0 no operation could ever start.
XKVOperationQueue::XKVOperationQueue(unsigned int width) : mWidth(std::max(1u, width)) {}

XKVOperationQueue::~XKVOperationQueue()
{
    cancelAllOperations();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The wait in _run() tests this ahead of mSuspended, so a suspended queue can be destroyed
        // too. The joins below wait for a running main() to return, so the destructor must not run
        // on a queue thread.
        mStopping = true;
    }
    mSignal.notify_all();
    for (std::thread& thread : mThreads)
        thread.join();
}

void XKVOperationQueue::_startThreadsLocked()
{
    // No more threads than there is work: width 4 with one operation gives one thread. Threads do
    // not go away when the width shrinks; the test in _run() holds them back.
    const size_t wanted = std::min<size_t>(mWidth, mPending.size() + mRunning.size());
    while (mThreads.size() < wanted)
        mThreads.emplace_back([this] { _run(); });
}

void XKVOperationQueue::addOperation(std::shared_ptr<XKVOperation> operation)
{
    if (!operation)
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping)
            return;
        // Behind every operation of the same or a higher priority.
        auto at = std::find_if(mPending.begin(), mPending.end(), [&](const std::shared_ptr<XKVOperation>& queued) {
            // Priority counts at this moment only; a later change does not move the operation.
            // With 8, 0, 0 waiting, a new 8 goes in second.
            return queued->queuePriority() < operation->queuePriority();
        });
        mPending.insert(at, std::move(operation));
        _startThreadsLocked();
    }
    mSignal.notify_all();
    _countChanged();
}

void XKVOperationQueue::setMaxConcurrentOperationCount(unsigned int width)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWidth = std::max(1u, width);
        _startThreadsLocked();
    }
    mSignal.notify_all();
}

unsigned int XKVOperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWidth;
}

void XKVOperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSuspended = suspended;
    }
    mSignal.notify_all();
}

bool XKVOperationQueue::isSuspended() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSuspended;
}

void XKVOperationQueue::cancelAllOperations()
{
    std::deque<std::shared_ptr<XKVOperation>> dropped;
    std::vector<std::shared_ptr<XKVOperation>> running;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        dropped.swap(mPending);
        running = mRunning;
    }
    for (const auto& operation : dropped) {
        operation->mCancelled = true;
        operation->mFinished = true;
    }
    for (const auto& operation : running)
        operation->cancel();
    mIdle.notify_all();
    if (!dropped.empty())
        _countChanged();
}

size_t XKVOperationQueue::operationCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPending.size() + mRunning.size();
}

std::vector<std::shared_ptr<XKVOperation>> XKVOperationQueue::operations() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::shared_ptr<XKVOperation>> all = mRunning;
    all.insert(all.end(), mPending.begin(), mPending.end());
    return all;
}

void XKVOperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Blocks for as long as a suspended queue holds work. Called from an operation of this queue
    // it would never return, since that operation is itself still running.
    mIdle.wait(lock, [this] { return mPending.empty() && mRunning.empty(); });
}

void XKVOperationQueue::setCountObserver(CountObserver observer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCountObserver = std::move(observer);
}

void XKVOperationQueue::_countChanged()
{
    CountObserver observer;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        observer = mCountObserver;
        count = mPending.size() + mRunning.size();
    }
    if (observer)
        observer(count);
}

void XKVOperationQueue::_run()
{
    for (;;) {
        std::shared_ptr<XKVOperation> operation;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mSignal.wait(lock, [this] {
                return mStopping || (!mSuspended && !mPending.empty() && mRunning.size() < mWidth);
            });
            if (mStopping)
                return;
            operation = mPending.front();
            mPending.pop_front();
            // Moved between the lists under one lock, or a waiter could see both empty while work
            // is in hand.
            mRunning.push_back(operation);
        }
        if (!operation->isCancelled()) {
            operation->mExecuting = true;
            try {
                operation->main();
            } catch (...) {
                // An operation reports its own failures; the queue goes on.
            }
            operation->mExecuting = false;
        }
        // Set before the operation leaves mRunning, so whoever waited for the queue to empty sees
        // it finished.
        operation->mFinished = true;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRunning.erase(std::find(mRunning.begin(), mRunning.end(), operation));
        }
        operation.reset();
        mSignal.notify_all();
        mIdle.notify_all();
        _countChanged();
    }
}
