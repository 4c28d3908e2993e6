/*
 * Calls the observers registered under a name, in order of registration, when that name is posted.
 * The list has no lock, so another thread should use postOnMainThread, which hands the post to
 * MainThreadQueue.
 */
#include "Utilities/NotificationCenter.h"

#include "Utilities/MainThreadQueue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Torvane {

namespace {

struct Registration {
    int id;
    std::string name;
    NotificationCenter::Observer observer;
};

std::vector<Registration>& registrations()
{
    static std::vector<Registration> list;
    return list;
}

// Not set back by reset, so an id from before it cannot remove a newer observer.
int sNextId = 1;

} // namespace

int NotificationCenter::addObserver(const std::string& name, Observer observer)
{
    const int id = sNextId++;
    registrations().push_back({id, name, std::move(observer)});
    return id;
}

void NotificationCenter::removeObserver(int id)
{
    auto& list = registrations();
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Registration& r) { return r.id == id; }),
               list.end());
}

void NotificationCenter::post(const std::string& name, const void* object)
{
    // A copy: observers may change the list while being called.
    std::vector<Registration> matching;
    for (const Registration& r : registrations())
        if (r.name == name)
            matching.push_back(r);
    for (const Registration& r : matching) {
        const auto& list = registrations();
        // An observer called earlier may have removed this one, which must then not be called.
        // Observers added meanwhile are not in the copy and wait for the next post.
        const bool stillThere = std::any_of(list.begin(), list.end(), [&](const Registration& o) { return o.id == r.id; });
        if (stillThere && r.observer)
            r.observer(name, object);
    }
}

void NotificationCenter::postOnMainThread(const std::string& name)
{
    // The name is captured by value because the caller's string may be gone when the task runs.
    MainThreadQueue::post([name] { post(name); });
}

void NotificationCenter::reset()
{
    registrations().clear();
}

} // namespace Torvane
