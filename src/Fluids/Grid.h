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
    GridCell getCellForPos(const Torvane::Vector2& position) const;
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
};

} // namespace Rururuvo
