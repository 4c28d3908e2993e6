#pragma once

#include "Utilities/MainThreadQueue.h"

#include <chrono>
#include <functional>

namespace TestSupport {

// Plays the host's frame loop for a test: drains the main-thread queue until
// the condition holds or the time is up. The result of the condition. The
// default limit is generous: it only ends a test that is failing anyway, and
// a machine running the whole suite in parallel can be slow to answer.
inline bool pumpMainThreadUntil(const std::function<bool()>& condition, double seconds = 30.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0.0)
            return false;
        Torvane::MainThreadQueue::waitForTask(left < 0.05 ? left : 0.05);
        Torvane::MainThreadQueue::drain();
    }
    return true;
}

// The same for a running game: frame after frame until what its workers
// bring about holds, the main thread waiting between frames for the
// workers' next result, at most a frame's time (step seconds), as the host's
// paced frames give them.
inline bool framesUntilWorkers(const std::function<void()>& frame, const std::function<bool()>& condition,
                               std::chrono::steady_clock::duration patience, double step)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        frame();
        Torvane::MainThreadQueue::waitForTask(step);
    }
    return true;
}

} // namespace TestSupport
