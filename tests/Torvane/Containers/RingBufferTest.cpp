/*
 * Checks that a ring buffer keeps only its newest values, indexed from the newest backwards, and
 * that changing its capacity discards them.
 */
#include "Containers/RingBuffer.h"

#include <gtest/gtest.h>

using namespace Torvane;

TEST(RingBufferTest, KeepsTheNewestValuesUpToCapacity)
{
    RingBuffer<int> ring(3);
    EXPECT_EQ(0, ring.getCount());
    ring.push(1);
    ring.push(2);
    EXPECT_EQ(2, ring.getCount());
    EXPECT_EQ(2, ring.getNewest(0));
    EXPECT_EQ(1, ring.getNewest(1));

    ring.push(3);
    // The fourth push into three slots drops the oldest value, 1.
    ring.push(4);
    EXPECT_EQ(3, ring.getCount());
    EXPECT_EQ(4, ring.getNewest(0));
    EXPECT_EQ(3, ring.getNewest(1));
    EXPECT_EQ(2, ring.getNewest(2));
}

TEST(RingBufferTest, SetCapacityEmptiesAndZeroCapacityIgnoresPushes)
{
    RingBuffer<int> ring(2);
    ring.push(7);
    ring.setCapacity(4);
    EXPECT_EQ(0, ring.getCount());
    EXPECT_EQ(4, ring.getCapacity());
    // Five pushes into four slots leave 5, 4, 3 and 2.
    for (int i = 1; i <= 5; ++i)
        ring.push(i);
    EXPECT_EQ(4, ring.getCount());
    EXPECT_EQ(5, ring.getNewest(0));
    EXPECT_EQ(2, ring.getNewest(3));

    RingBuffer<int> none(0);
    none.push(1);
    EXPECT_EQ(0, none.getCount());
}
