#pragma once

#include <ctime>
#include <functional>

namespace Torvane {

// Work handed to the main thread from any thread. The host drains the queue
// once per frame (and once more at exit), so every result of a worker reaches
// engine and game objects on the thread that owns them.
class MainThreadQueue {
public:
    using Task = std::function<void()>;

    // Any thread.
    static void post(Task task);
    // Any thread; runs at the first drain at or after Clock::now() + delaySeconds.
    static void postDelayed(std::time_t delaySeconds, Task task);

    // Main thread. Runs, in posting order, the tasks that were due when the
    // drain began; tasks they post wait for the next drain. The count run.
    static size_t drain();

    // Blocks until a task is pending (due or not) or the time is up; true
    // when one is. For the host's exit and for tests that wait on workers.
    static bool waitForTask(double seconds);

    static size_t pendingCount();
    // Drops every pending task (tests).
    static void reset();
};

} // namespace Torvane
