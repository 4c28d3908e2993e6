/*
 * Sets up a uniform grid's derived cell sizes and converts cells back to positions.
 */
#include "Fluids/Grid.h"

#include <cmath>

namespace Rururuvo {

Grid::Grid(const Torvane::Vector2& inOrigin, float inWidth, float inHeight, int inColumns, int inRows)
{
    _setGridResolution(inOrigin, inWidth, inHeight, inColumns, inRows);
}

void Grid::_setGridResolution(const Torvane::Vector2& inOrigin, float inWidth, float inHeight, int inColumns,
                              int inRows)
{
    origin = inOrigin;
    width = inWidth;
    height = inHeight;
    columns = inColumns;
    rows = inRows;
    // The sign is kept: height -6 over 3 rows gives -2. Neither count may be zero.
    cellSize = Torvane::Vector2(width / static_cast<float>(columns), height / static_cast<float>(rows));
    absCellSize = Torvane::Vector2(std::fabs(cellSize.x), std::fabs(cellSize.y));
    halfCellSize = cellSize * 0.5f;
}

Torvane::Vector2 Grid::getCellPos(const GridCell& cell) const
{
    // With origin 0 and cell size 2, column 3 is centred at 0 + 1 + 6 = 7.
    return origin + halfCellSize +
           Torvane::Vector2(cellSize.x * static_cast<float>(cell.x), cellSize.y * static_cast<float>(cell.y));
}

} // namespace Rururuvo
