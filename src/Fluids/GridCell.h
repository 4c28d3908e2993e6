#pragma once

#include <cstdint>

namespace Rururuvo {

// A cell of a Grid by column and row.
struct GridCell {
    int32_t x;
    int32_t y;

    constexpr GridCell() : x(0), y(0) {}
    constexpr GridCell(int32_t column, int32_t row) : x(column), y(row) {}

    constexpr bool operator==(const GridCell& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const GridCell& o) const { return !(*this == o); }
    // Maps keyed by cells order them by column, then row.
    constexpr bool operator<(const GridCell& o) const { return x < o.x || (x == o.x && y < o.y); }

    // One 64-bit word: x in the low half, y in the high half.
    constexpr uint64_t packed() const
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(x)) | static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32;
    }
    static constexpr GridCell fromPacked(uint64_t word)
    {
        return GridCell(static_cast<int32_t>(static_cast<uint32_t>(word)),
                        static_cast<int32_t>(static_cast<uint32_t>(word >> 32)));
    }
};

} // namespace Rururuvo
