#pragma once

#include "Utilities/Assert.h"

#include <vector>

namespace Torvane {

// Fixed-capacity ring: when full, each push overwrites the oldest element.
template <typename T>
class RingBuffer {
public:
    explicit RingBuffer(int capacity = 0) { setCapacity(capacity); }

    // Discards the contents; a negative capacity counts as 0.
    void setCapacity(int capacity)
    {
        mCapacity = capacity > 0 ? capacity : 0;
        mData.assign(static_cast<size_t>(mCapacity), T());
        mNewest = 0;
        mCount = 0;
    }

    void push(const T& value)
    {
        if (mCapacity == 0)
            return;
        mNewest = mNewest + 1 >= mCapacity ? 0 : mNewest + 1;
        mData[static_cast<size_t>(mNewest)] = value;
        if (mCount < mCapacity)
            ++mCount;
    }

    int getCapacity() const { return mCapacity; }
    int getCount() const { return mCount; }

    // age 0 is the newest element, getCount() - 1 the oldest.
    const T& getNewest(int age) const
    {
        TORVANE_ASSERT("Torvane/include/Containers/RingBuffer", 0 <= age && age < mCount);
        int position = mNewest - age;
        if (position < 0)
            position += mCapacity;
        return mData[static_cast<size_t>(position)];
    }

private:
    std::vector<T> mData;
    int mCapacity = 0;
    int mNewest = 0;
    int mCount = 0;
};

} // namespace Torvane
