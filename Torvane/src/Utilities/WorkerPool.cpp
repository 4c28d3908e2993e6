/*
 * Runs submitted jobs on a fixed set of threads that take them from one queue in order of
 * submission. mMutex guards the queue, the stop flag and the running count, while mSignal wakes
 * workers and mIdle wakes waitUntilIdle. shutdown is final: it drops waiting jobs, lets running
 * ones finish and joins the threads.
 */
#include "Utilities/WorkerPool.h"

#include <utility>

namespace Torvane {

WorkerPool::WorkerPool(unsigned int threadCount)
{
    for (unsigned int i = 0; i < threadCount; ++i)
        mThreads.emplace_back([this] { _run(); });
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

bool WorkerPool::submit(Job job)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping)
            return false;
        mJobs.push_back(std::move(job));
    }
    mSignal.notify_one();
    return true;
}

void WorkerPool::shutdown()
{
    // Declared outside the locked block, so the dropped jobs are destroyed after mMutex is
    // released.
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        dropped.swap(mJobs);
    }
    mSignal.notify_all();
    mIdle.notify_all();
    for (std::thread& thread : mThreads)
        if (thread.joinable())
            thread.join();
    mThreads.clear();
}

void WorkerPool::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mJobs.empty() && mRunning == 0; });
}

void WorkerPool::_run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mSignal.wait(lock, [this] { return mStopping || !mJobs.empty(); });
            if (mStopping)
                return;
            job = std::move(mJobs.front());
            mJobs.pop_front();
            // Counted under the same lock as the removal, so waitUntilIdle can't see an empty
            // queue while a taken job is uncounted.
            ++mRunning;
        }
        job();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            --mRunning;
        }
        mIdle.notify_all();
    }
}

} // namespace Torvane
