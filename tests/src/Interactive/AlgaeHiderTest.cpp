/*
 * Checks how AlgaeHider stores cells and gives them up when particles hit it. The tests fill it
 * through holdCells, send single particles through hit, and compare the remove flag, the reports
 * and the cells that are left. Contaminated water costs one cell, lava costs all of them, and
 * water, mud and steam change nothing.
 */
#include "Interactive/AlgaeHider.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"

#include <gtest/gtest.h>

#include <vector>

#include "KindTestSupport.h"

namespace {

using Rururuvo::AlgaeHider;
using Rururuvo::GridCell;
using Rururuvo::ParticleDescription;
using Torvane::Vector2;
using Report = AlgaeHider::AlgaeHiderCallbackParameters;

class AlgaeHiderTest : public ::testing::Test {
protected:
    AlgaeHiderTest() : fluids(16, Torvane::AABB(Vector2(-10, -10), Vector2(10, 10)))
    {
        hider.mCallback = reports.callback();
    }

    // The count is set first because a new hider takes no cells. Three cells become (0, 10), (1,
    // 11) and (2, 12), so each can be recognised in the reports.
    void holdCells(int count)
    {
        Torvane::PropertyList keys;
        keys.setValueForKey("AlgaeCount", Torvane::Property(count));
        hider.setProperties(keys);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(hider.addAlgae(GridCell(i, 10 + i)));
    }

    // One particle of the kind at (1, 2); whether the hider took it.
    bool hit(int fluid)
    {
        // The old position differs from the current one, so a report of (1, 2) shows that the
        // current position was used.
        const int index = fluids.addParticle(fluid, 1.0f, Vector2(1, 2), Vector2(1, 2.5f), 20.0f, 0.0f);
        bool remove = false;
        hider.particleHasCollided(&fluids, ParticleDescription(fluid, index, 1), 0, remove);
        return remove;
    }

    Rururuvo::Fluids fluids;
    AlgaeHider hider{Vector2(0, 0), 0.0f, Vector2(1, 1)};
    KindTestSupport::Reports<Report> reports;
};

TEST_F(AlgaeHiderTest, HoldsAtMostItsAlgaeCount)
{
    EXPECT_FALSE(hider.addAlgae(GridCell(1, 1)));
    holdCells(3);
    EXPECT_FALSE(hider.addAlgae(GridCell(9, 9)));
    EXPECT_EQ(hider.mAlgaeCells, (std::vector<GridCell>{GridCell(0, 10), GridCell(1, 11), GridCell(2, 12)}));
}

TEST_F(AlgaeHiderTest, ContaminatedWaterEatsTheNewestCellAndIsUsedUpEvenWithNoCellLeft)
{
    holdCells(3);
    EXPECT_TRUE(hit(RururuvoConstants::FT_CONTAMINATED_WATER));
    ASSERT_EQ(reports.records.size(), 1u);
    EXPECT_EQ(reports.records[0].state, AlgaeHider::ALGAE_CELL_REMOVED);
    // Cells leave from the back of the list, and (2, 12) was added last.
    EXPECT_EQ(reports.records[0].cell, GridCell(2, 12));
    EXPECT_EQ(reports.records[0].particlePosition, Vector2(1, 2));
    EXPECT_FALSE(reports.records[0].quiet);
    EXPECT_EQ(hider.mAlgaeCells.size(), 2u);

    // Reports the two remaining cells, newest first, which makes (0, 10) the third record. No
    // particle takes part here, and the position is reported as (0, 0).
    hider.removeAll();
    EXPECT_EQ(reports.records.size(), 3u);
    EXPECT_EQ(reports.records[2].cell, GridCell(0, 10));
    EXPECT_EQ(reports.records[2].particlePosition, Vector2(0, 0));
    // With no cells left both fluids are still used up, but no report is added, not even for a
    // burn.
    EXPECT_TRUE(hit(RururuvoConstants::FT_CONTAMINATED_WATER));
    EXPECT_TRUE(hit(RururuvoConstants::FT_LAVA));
    EXPECT_EQ(reports.records.size(), 3u);
}

TEST_F(AlgaeHiderTest, LavaBurnsEveryCellQuietlyUnlessThereIsOnlyOneThenReportsTheBurn)
{
    struct Case {
        int cells;
        bool quiet;
    };
    for (const Case& c : {Case{3, true}, Case{1, false}}) {
        SCOPED_TRACE(c.cells);
        reports.records.clear();
        // Filling again in the second round works because the lava emptied the hider in the first.
        holdCells(c.cells);
        EXPECT_TRUE(hit(RururuvoConstants::FT_LAVA));
        // One record for each cell and a final one for the burn: three cells give four records,
        // starting with (2, 12).
        ASSERT_EQ(reports.records.size(), static_cast<size_t>(c.cells) + 1);
        for (int i = 0; i < c.cells; ++i) {
            const Report& r = reports.records[static_cast<size_t>(i)];
            EXPECT_EQ(r.state, AlgaeHider::ALGAE_CELL_REMOVED);
            EXPECT_EQ(r.cell, GridCell(c.cells - 1 - i, 10 + c.cells - 1 - i));
            EXPECT_EQ(r.quiet, c.quiet);
        }
        const Report& burned = reports.records.back();
        EXPECT_EQ(burned.state, AlgaeHider::ALGAE_BURNED);
        EXPECT_EQ(burned.hider, &hider);
        // The burn itself is quiet in both cases; only the cell's own record changes when there is
        // a single cell.
        EXPECT_TRUE(burned.quiet);
        EXPECT_TRUE(hider.mAlgaeCells.empty());
    }
}

TEST_F(AlgaeHiderTest, WaterMudAndSteamPassUntouched)
{
    holdCells(2);
    for (int fluid : {RururuvoConstants::FT_WATER, RururuvoConstants::FT_MUD, RururuvoConstants::FT_STEAM}) {
        SCOPED_TRACE(fluid);
        EXPECT_FALSE(hit(fluid));
        const Torvane::FluidParticleSet* set = fluids.getParticlesForFluid(fluid);
        // Index 0 fits each round because every fluid has its own set and gets one particle here.
        EXPECT_EQ(set->mParticles[0].mPos, Vector2(1, 2));
        EXPECT_EQ(set->mParticles[0].mOldPos, Vector2(1, 2.5f));
    }
    EXPECT_TRUE(reports.records.empty());
    EXPECT_EQ(hider.mAlgaeCells.size(), 2u);
}

} // namespace
