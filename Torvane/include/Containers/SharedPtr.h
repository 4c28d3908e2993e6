#pragma once

#include "Utilities/Assert.h"

#include <cstdint>

namespace Torvane {

// Reference-counted owning pointer with a separate, non-atomic count block.
// Copies belong to one thread. The last holder deletes the object through
// its own element type, so a base-class pointer may own a derived object
// only when the base has a virtual destructor.
template <typename T>
class SharedPtr {
public:
    SharedPtr() : mResource(nullptr), mCount(nullptr) {}

    // Wrapping null gives an empty pointer without a count block.
    explicit SharedPtr(T* resource) : mResource(resource), mCount(resource ? new uint32_t(1) : nullptr) {}

    SharedPtr(const SharedPtr& other) : mResource(other.mResource), mCount(other.mCount) { _retain(); }

    SharedPtr& operator=(const SharedPtr& other)
    {
        if (mResource == other.mResource)
            return *this;
        // Take the new reference before letting go of the old one: releasing
        // may destroy the object that holds `other`.
        T* resource = other.mResource;
        uint32_t* count = other.mCount;
        if (count)
            ++*count;
        _release();
        mResource = resource;
        mCount = count;
        return *this;
    }

    ~SharedPtr() { _release(); }

    T* operator->() const
    {
        TORVANE_ASSERT("Torvane/include/Containers/SharedPtr", mResource != 0);
        return mResource;
    }

    T& operator*() const
    {
        TORVANE_ASSERT("Torvane/include/Containers/SharedPtr", mResource != 0);
        return *mResource;
    }

    T* get() const { return mResource; }
    bool isNull() const { return mResource == nullptr; }
    explicit operator bool() const { return mResource != nullptr; }
    // Number of holders; 0 for an empty pointer.
    uint32_t useCount() const { return mCount ? *mCount : 0; }

    template <typename U>
    bool operator==(const SharedPtr<U>& other) const { return mResource == other.get(); }
    template <typename U>
    bool operator!=(const SharedPtr<U>& other) const { return mResource != other.get(); }

    // Drops this holder's share, leaving the pointer empty.
    void reset()
    {
        _release();
        mResource = nullptr;
        mCount = nullptr;
    }

private:
    template <typename To, typename From>
    friend SharedPtr<To> static_pointer_cast(const SharedPtr<From>& source);

    SharedPtr(T* resource, uint32_t* count) : mResource(resource), mCount(count) { _retain(); }

    void _retain()
    {
        if (mCount)
            ++*mCount;
    }

    void _release()
    {
        if (!mCount)
            return;
        if (--*mCount == 0)
            _destroy();
    }

    // Kept out of line: inlined, GCC cannot follow the shared count across
    // copies and warns of a use after free at each copy's release.
    __attribute__((noinline)) void _destroy()
    {
        delete mResource;
        delete mCount;
    }

    T* mResource;
    uint32_t* mCount;
};

// Same object and count block, seen as another type.
template <typename To, typename From>
SharedPtr<To> static_pointer_cast(const SharedPtr<From>& source)
{
    return SharedPtr<To>(static_cast<To*>(source.mResource), source.mCount);
}

} // namespace Torvane
