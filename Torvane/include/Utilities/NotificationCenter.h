#pragma once

#include <functional>
#include <string>

namespace Torvane {

// Named notices between the service clients and the host, delivered on the
// main thread. Separate from the game's in-level notifications and from the
// message bus: these carry no payload beyond an optional object pointer.
class NotificationCenter {
public:
    using Observer = std::function<void(const std::string& name, const void* object)>;

    // Main thread. The id removes the observer again.
    static int addObserver(const std::string& name, Observer observer);
    static void removeObserver(int id);

    // Main thread: calls the observers of that name at once, in the order
    // they were added. An observer may add or remove observers.
    static void post(const std::string& name, const void* object = nullptr);
    // Any thread: the same at the next drain of the main-thread queue.
    static void postOnMainThread(const std::string& name);

    static void reset();
};

} // namespace Torvane
