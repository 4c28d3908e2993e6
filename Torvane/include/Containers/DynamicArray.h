#pragma once

#include "Utilities/Assert.h"

#include <cstddef>

namespace Torvane {

// A growable array for plain element types (curve keys, easing pointers). It
// starts with room for four elements and doubles when full.
template <typename T>
class DynamicArray {
public:
    DynamicArray()
        : mSize(0)
        , mCapacity(4)
        , mData(new T[4]())
    {
    }

    ~DynamicArray() { delete[] mData; }

    DynamicArray(const DynamicArray&) = delete;
    DynamicArray& operator=(const DynamicArray&) = delete;

    size_t size() const { return mSize; }
    size_t capacity() const { return mCapacity; }

    void add(const T& element)
    {
        if (mSize == mCapacity)
            _reallocate(mCapacity * 2);
        mData[mSize++] = element;
    }

    // New elements are value-initialised; storage only grows.
    void resize(size_t n)
    {
        if (n > mCapacity)
            _reallocate(n);
        for (size_t i = mSize; i < n; ++i)
            mData[i] = T();
        mSize = n;
    }

    T& operator[](size_t n)
    {
        TORVANE_ASSERT("Torvane/include/Containers/DynamicArray", mData);
        TORVANE_ASSERT("Torvane/include/Containers/DynamicArray", n < mSize);
        return mData[n];
    }

    const T& operator[](size_t n) const
    {
        TORVANE_ASSERT("Torvane/include/Containers/DynamicArray", mData);
        TORVANE_ASSERT("Torvane/include/Containers/DynamicArray", n < mSize);
        return mData[n];
    }

    // Raw storage for block copies of plain elements; size() elements are valid.
    T* data() { return mData; }
    const T* data() const { return mData; }

private:
    void _reallocate(size_t capacity)
    {
        T* data = new T[capacity]();
        for (size_t i = 0; i < mSize; ++i)
            data[i] = mData[i];
        delete[] mData;
        mData = data;
        mCapacity = capacity;
    }

    size_t mSize;
    size_t mCapacity;
    T* mData;
};

} // namespace Torvane
