#pragma once

#include "Fluids/GridCell.h"
#include "World/World.h"

namespace Rururuvo {

// The neighbour of a cell one step in one of the world's walk directions
// (rows grow downwards).
inline GridCell stepInDirection(const GridCell& cell, int direction)
{
    switch (direction) {
    case World::DIR_UP:
        return GridCell(cell.x, cell.y - 1);
    case World::DIR_RIGHT:
        return GridCell(cell.x + 1, cell.y);
    case World::DIR_DOWN:
        return GridCell(cell.x, cell.y + 1);
    default:
        return GridCell(cell.x - 1, cell.y);
    }
}

} // namespace Rururuvo
