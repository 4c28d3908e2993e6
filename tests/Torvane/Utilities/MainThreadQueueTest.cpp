/*
 * Checks that work handed over from worker threads waits in a queue until the main thread drains
 * it, and that notices posted from a worker take the same way to their observers. Each test plays
 * the main thread itself by calling drain. The queue, the observers and the clock are shared by
 * the whole process, so the fixture resets them on both sides of a test.
 */
#include "Utilities/Clock.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"
#include "Utilities/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using Torvane::Clock;
using Torvane::MainThreadQueue;
using Torvane::NotificationCenter;

namespace {

class MainThreadQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainThreadQueue::reset();
        NotificationCenter::reset();
        // Fixes the time at 1000, so delays depend on the tests' own calls to set and not on real
        // time.
        Clock::set(1000);
    }
    void TearDown() override
    {
        MainThreadQueue::reset();
        NotificationCenter::reset();
        Clock::reset();
    }
};

TEST_F(MainThreadQueueTest, WorkerPostsRunInOrderOnTheDrainingThread)
{
    std::vector<int> order;
    {
        // One worker takes the jobs in turn, which is what makes the order of the posts
        // predictable.
        Torvane::WorkerPool pool(1);
        // The vector needs no lock: the worker only posts, and the push_back runs later on the
        // thread that drains.
        for (int i = 0; i < 50; ++i)
            pool.submit([i, &order] { MainThreadQueue::post([i, &order] { order.push_back(i); }); });
        pool.waitUntilIdle();
    }
    EXPECT_TRUE(order.empty()) << "nothing runs before the main thread drains";
    EXPECT_EQ(MainThreadQueue::drain(), 50u);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST_F(MainThreadQueueTest, TasksPostedWhileDrainingWaitForTheNextFrame)
{
    int runs = 0;
    MainThreadQueue::post([&] {
        ++runs;
        // Posted during a drain, so it is left for the next one; a task that posts itself again
        // therefore cannot keep a single drain going for ever.
        MainThreadQueue::post([&] { ++runs; });
    });
    EXPECT_EQ(MainThreadQueue::drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(MainThreadQueue::drain(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST_F(MainThreadQueueTest, DelayedTasksWaitForTheClockAndKeepLaterImmediateOnesGoing)
{
    std::vector<std::string> ran;
    // Due at 1000 + 5 = 1005: still waiting at 1004, run at 1005. The task posted after it does
    // not wait behind it.
    MainThreadQueue::postDelayed(5, [&] { ran.push_back("delayed"); });
    MainThreadQueue::post([&] { ran.push_back("now"); });
    MainThreadQueue::drain();
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    Clock::set(1004);
    MainThreadQueue::drain();
    EXPECT_EQ(ran.size(), 1u);
    Clock::set(1005);
    MainThreadQueue::drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "delayed"}));
}

TEST_F(MainThreadQueueTest, ObserversSeeTheirNameOnlyAndMayRemoveThemselves)
{
    int first = 0, second = 0, other = 0;
    int firstId = 0;
    // The id is captured by reference because it is known only once addObserver has returned.
    firstId = NotificationCenter::addObserver("A", [&](const std::string&, const void*) {
        ++first;
        NotificationCenter::removeObserver(firstId);
    });
    NotificationCenter::addObserver("A", [&](const std::string& name, const void* object) {
        EXPECT_EQ(name, "A");
        EXPECT_EQ(object, nullptr);
        ++second;
    });
    NotificationCenter::addObserver("B", [&](const std::string&, const void*) { ++other; });
    // The first observer removes itself during this post, and the second must still be reached.
    NotificationCenter::post("A");
    NotificationCenter::post("A");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(other, 0);

    std::atomic<bool> posted{false};
    Torvane::WorkerPool pool(1);
    pool.submit([&] {
        NotificationCenter::postOnMainThread("B");
        posted = true;
    });
    pool.waitUntilIdle();
    // The notice was already queued when the flag was set, so the zero below means that it is
    // waiting, not that it was never posted.
    ASSERT_TRUE(posted);
    EXPECT_EQ(other, 0) << "a worker's notice waits for the main thread";
    MainThreadQueue::drain();
    EXPECT_EQ(other, 1);
}

} // namespace
