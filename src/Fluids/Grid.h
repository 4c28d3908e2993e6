#pragma once

#include "Fluids/GridCell.h"
#include "Math/Vector2.h"

namespace Rururuvo {

// A uniform grid of cells over a rectangle. A negative width or height makes
// the cells run in the negative direction of that axis (the world's grids
// start at the top-left and run downwards).
class Grid {
public:
    Grid(const Torvane::Vector2& origin, float width, float height, int columns, int rows);
    ~Grid() {}

    // Resets every field from the five defining values.
    void _setGridResolution(const Torvane::Vector2& origin, float width, float height, int columns, int rows);

    // The cell holding the position; positions outside the grid give the
    // nearest border cell.
    // Inline: the fluid step asks it for every particle.
    GridCell getCellForPos(const Torvane::Vector2& position) const
    {
        return GridCell(_clampedIndex((position.x - origin.x) / cellSize.x, columns),
                        _clampedIndex((position.y - origin.y) / cellSize.y, rows));
    }
    // The cell's centre.
    Torvane::Vector2 getCellPos(const GridCell& cell) const;

    Torvane::Vector2 origin;
    float width;
    float height;
    int columns;
    int rows;
    Torvane::Vector2 cellSize;
    Torvane::Vector2 absCellSize;
    Torvane::Vector2 halfCellSize;

private:
    // trunc(offset), limited to 0..count-1 (upper bound first). Decided on
    // the float so that far-off or NaN positions never go through an int
    // overflow.
    static int _clampedIndex(float offset, int count)
    {
        int index;
        if (!(offset > -1.0f))
            index = 0;
        else if (offset >= static_cast<float>(count))
            index = count - 1;
        else
            index = static_cast<int>(offset);
        return index < 0 ? 0 : index;
    }
};

} // namespace Rururuvo
