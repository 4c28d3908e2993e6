#pragma once

#include <cstddef>

namespace Rururuvo {

// One element per cell of a width x height grid, row-major (x + width * y),
// every element value-initialised (empty or zero).
template <typename T>
class IndexGrid {
public:
    IndexGrid(int inWidth, int inHeight) : width(0), height(0), data(nullptr) { resize(inWidth, inHeight); }
    ~IndexGrid() { delete[] data; }
    IndexGrid(const IndexGrid&) = delete;
    IndexGrid& operator=(const IndexGrid&) = delete;

    // Drops every cell; a negative size counts as 0.
    void resize(int inWidth, int inHeight)
    {
        delete[] data;
        width = inWidth > 0 ? inWidth : 0;
        height = inHeight > 0 ? inHeight : 0;
        data = new T[static_cast<size_t>(width) * static_cast<size_t>(height)]();
    }

    T& at(int x, int y) { return data[x + width * y]; }
    const T& at(int x, int y) const { return data[x + width * y]; }

    int width;
    int height;
    T* data;
};

} // namespace Rururuvo
