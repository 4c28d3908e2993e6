/*
 * Collects tasks from other threads and runs them on the thread that calls drain. post and
 * postDelayed add to one list under a mutex and wake waiters; drain takes out what is due and runs
 * it in the order it was queued. waitForTask lets a thread sleep until something is queued.
 */
#include "Utilities/MainThreadQueue.h"

#include "Utilities/Clock.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace Torvane {

namespace {

struct PendingTask {
    // Read only if delayed is set; post fills in 0.
    std::time_t due;
    bool delayed;
    MainThreadQueue::Task task;
};

std::mutex& queueMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& queueSignal()
{
    static std::condition_variable signal;
    return signal;
}

std::deque<PendingTask>& pendingTasks()
{
    static std::deque<PendingTask> tasks;
    return tasks;
}

void enqueue(PendingTask pending)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        pendingTasks().push_back(std::move(pending));
    }
    queueSignal().notify_all();
}

} // namespace

void MainThreadQueue::post(Task task)
{
    // Empty tasks are dropped here, so drain can call each one without a check.
    if (task)
        enqueue({0, false, std::move(task)});
}

void MainThreadQueue::postDelayed(std::time_t delaySeconds, Task task)
{
    if (task)
        enqueue({Clock::now() + delaySeconds, true, std::move(task)});
}

// A task posted with delay 5 at time 100 runs in the first drain at 105 or later. Work posted by a
// running task waits for the next drain, so a task that posts itself again cannot keep this loop
// going.
size_t MainThreadQueue::drain()
{
    const std::time_t now = Clock::now();
    std::deque<Task> due;
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        auto& tasks = pendingTasks();
        for (auto it = tasks.begin(); it != tasks.end();) {
            if (!it->delayed || it->due <= now) {
                due.push_back(std::move(it->task));
                it = tasks.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Run outside the lock: a task may post more work.
    for (Task& task : due)
        task();
    return due.size();
}

bool MainThreadQueue::waitForTask(double seconds)
{
    std::unique_lock<std::mutex> lock(queueMutex());
    // The condition is also tested before sleeping, so a task queued earlier is not missed.
    // Delayed tasks count even before they are due.
    return queueSignal().wait_for(lock, std::chrono::duration<double>(seconds),
                                  [] { return !pendingTasks().empty(); });
}

size_t MainThreadQueue::pendingCount()
{
    std::lock_guard<std::mutex> lock(queueMutex());
    return pendingTasks().size();
}

void MainThreadQueue::reset()
{
    std::deque<PendingTask> dropped;
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        // The tasks are destroyed after the lock is released. A destructor of something they
        // captured could call back into the queue, and this mutex cannot be locked twice by one
        // thread.
        dropped.swap(pendingTasks());
    }
}

} // namespace Torvane
