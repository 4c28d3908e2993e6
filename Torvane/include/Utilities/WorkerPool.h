#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Torvane {

// A fixed number of joinable threads that run submitted jobs in order of
// submission. Jobs must not touch engine objects: they hand results back
// through MainThreadQueue.
class WorkerPool {
public:
    using Job = std::function<void()>;

    explicit WorkerPool(unsigned int threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Refused (false) after shutdown.
    bool submit(Job job);
    // Drops jobs not yet started, waits for running ones and joins.
    void shutdown();
    // Blocks until every submitted job has run.
    void waitUntilIdle();

private:
    void _run();

    std::mutex mMutex;
    std::condition_variable mSignal;
    std::condition_variable mIdle;
    unsigned int mRunning = 0;
    std::deque<Job> mJobs;
    std::vector<std::thread> mThreads;
    bool mStopping = false;
};

} // namespace Torvane
