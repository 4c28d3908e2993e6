/*
 * Checks the geometry and storage under the fluid simulation: mapping positions to cells and back,
 * packing and ordering cell coordinates, and the row-major array that holds per-cell data. The
 * grid cases cover extents of either sign, because the world's rows run downwards from the top.
 * Positions outside a grid must still give a valid cell, since the result is used as an index.
 */
#include "Fluids/Grid.h"
#include "Fluids/GridCell.h"
#include "Fluids/IndexGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

using Rururuvo::Grid;
using Rururuvo::GridCell;
using Rururuvo::IndexGrid;
using Torvane::Vector2;

namespace {

TEST(GridTest, PositionsMapToCellsAndOutsidersToTheNearestBorderCell)
{
    // Converting NaN or a value such as 1e30 to int is undefined in C++, so the grid has to deal
    // with them before the cast.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector2 position;
        GridCell cell;
    };
    // Ten 1 x 1 columns and five rows from the origin (2, 3).
    const Grid grid(Vector2(2.0f, 3.0f), 10.0f, 5.0f, 10, 5);
    // A position on the far edge belongs to the last cell: (12, 8) is 10 columns and 5 rows from
    // the origin, one past the end, and is clamped to (9, 4).
    const Case cases[] = {
        {Vector2(2.0f, 3.0f), GridCell(0, 0)},
        {Vector2(2.99f, 3.99f), GridCell(0, 0)},
        {Vector2(7.5f, 5.5f), GridCell(5, 2)},
        // Truncation toward zero keeps a just-left position in column 0.
        {Vector2(1.5f, 2.5f), GridCell(0, 0)},
        {Vector2(-100.0f, -100.0f), GridCell(0, 0)},
        {Vector2(12.0f, 8.0f), GridCell(9, 4)},
        {Vector2(1e30f, -1e30f), GridCell(9, 0)},
        {Vector2(nan, nan), GridCell(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y);
        EXPECT_EQ(grid.getCellForPos(c.position), c.cell);
    }
}

TEST(GridTest, NegativeExtentsRunCellsBackwards)
{
    // The world's layout: origin at the top-left, rows growing downwards.
    const Grid world(Vector2(0.0f, 60.0f), 100.0f, -60.0f, 40, 24);
    // Distance is measured along the extent's direction: (99, 1) gives 99 / 2.5 = 39.6 and (60 -
    // 1) / 2.5 = 23.6, so cell (39, 23). A y of 70 lies before the origin and clamps to row 0.
    EXPECT_EQ(world.getCellForPos(Vector2(1.0f, 59.0f)), GridCell(0, 0));
    EXPECT_EQ(world.getCellForPos(Vector2(99.0f, 1.0f)), GridCell(39, 23));
    EXPECT_EQ(world.getCellForPos(Vector2(50.0f, 70.0f)), GridCell(20, 0));
    // The absolute cell size stays positive although the height is negative.
    EXPECT_FLOAT_EQ(world.absCellSize.y, 2.5f);

    const Grid leftward(Vector2(0.0f, 0.0f), -10.0f, 10.0f, 10, 10);
    EXPECT_EQ(leftward.getCellForPos(Vector2(-0.5f * leftward.absCellSize.x, 0.5f)), GridCell(0, 0));
    EXPECT_EQ(leftward.getCellForPos(Vector2(-9.5f, 0.5f)), GridCell(9, 0));
    EXPECT_EQ(leftward.getCellForPos(Vector2(3.0f, 0.5f)), GridCell(0, 0));
}

// Taking a cell's centre and mapping it back must return the same cell, for both directions of the
// y axis.
TEST(GridTest, CellCentresLieInTheirCells)
{
    const Grid grids[] = {
        Grid(Vector2(0.0f, 60.0f), 100.0f, -60.0f, 40, 24),
        Grid(Vector2(-5.0f, -5.0f), 7.0f, 3.0f, 7, 3),
    };
    for (const Grid& grid : grids) {
        for (int y = 0; y < grid.rows; ++y) {
            for (int x = 0; x < grid.columns; ++x)
                ASSERT_EQ(grid.getCellForPos(grid.getCellPos(GridCell(x, y))), GridCell(x, y));
        }
    }
    const Grid& world = grids[0];
    // The centre is half a cell in from the origin: 0 + 1.25 and 60 - 1.25.
    EXPECT_EQ(world.getCellPos(GridCell(0, 0)), Vector2(1.25f, 58.75f));
}

TEST(GridTest, CellsPackXLowYHighAndOrderByColumnFirst)
{
    EXPECT_EQ(GridCell(1, 2).packed(), (uint64_t(2) << 32) | 1u);
    // Negative x values check that the sign does not spill into the half that holds y. The
    // smallest int is written as a subtraction because 2147483648 does not fit an int.
    for (const GridCell& cell : {GridCell(-1, 5), GridCell(7, -3), GridCell(-2147483647 - 1, 2147483647)})
        EXPECT_EQ(GridCell::fromPacked(cell.packed()), cell);

    // Columns are compared before rows, so (0, 9) comes first despite its large y, then (1, -1),
    // then (1, 0).
    std::map<GridCell, int> byCell{{GridCell(1, 0), 2}, {GridCell(0, 9), 1}, {GridCell(1, -1), 3}};
    std::vector<int> order;
    for (const auto& entry : byCell)
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST(GridTest, IndexGridIsRowMajorAndResizeEmptiesIt)
{
    IndexGrid<std::vector<int>> grid(4, 3);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(grid.data[i].empty());
    grid.at(1, 2).push_back(7);
    // The index is x + width * y, here 1 + 4 * 2 = 9.
    EXPECT_EQ(grid.data[1 + 4 * 2].size(), 1u);

    grid.resize(2, 2);
    EXPECT_EQ(grid.width, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(grid.data[i].empty());

    // Plain ints must start at zero too, not just types with a constructor.
    IndexGrid<int> counts(3, 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(counts.data[i], 0);
}

} // namespace
