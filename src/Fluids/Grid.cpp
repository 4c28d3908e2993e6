#include "Fluids/Grid.h"

#include <cmath>

namespace Rururuvo {

namespace {

// trunc(offset), limited to 0..count-1 (upper bound first). Decided on the
// float so that far-off or NaN positions never go through an int overflow.
int clampedIndex(float offset, int count)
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

} // namespace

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
    cellSize = Torvane::Vector2(width / static_cast<float>(columns), height / static_cast<float>(rows));
    absCellSize = Torvane::Vector2(std::fabs(cellSize.x), std::fabs(cellSize.y));
    halfCellSize = cellSize * 0.5f;
}

GridCell Grid::getCellForPos(const Torvane::Vector2& position) const
{
    return GridCell(clampedIndex((position.x - origin.x) / cellSize.x, columns),
                    clampedIndex((position.y - origin.y) / cellSize.y, rows));
}

Torvane::Vector2 Grid::getCellPos(const GridCell& cell) const
{
    return origin + halfCellSize +
           Torvane::Vector2(cellSize.x * static_cast<float>(cell.x), cellSize.y * static_cast<float>(cell.y));
}

} // namespace Rururuvo
