#pragma once

#include "Graphics/Particles/FluidParticleSet.h"
#include "Fluids/IndexGrid.h"
#include "Fluids/ParticleDescription.h"
#include "Game/RururuvoConstants.h"

#include <cstdint>
#include <vector>

namespace Rururuvo {

// The cell lists as the density pass reads them: every list's handles with
// their positions and visit ranks in flat arrays, list after list with the
// columns outermost. The three cells of one column of a neighbour list then
// lie side by side, so a particle's candidates come in three runs rather
// than nine lists reached through their handles.
class FluidsScanGrid {
public:
    typedef std::vector<ParticleDescription> ParticleList;

    // Entries past the last one that reads may touch (up to seven, eight
    // entries at a time); they belong to no cell.
    static constexpr uint32_t PADDING = 8;

    // Copies every list of the grid; pools are the kinds' pools by kind.
    void build(const IndexGrid<ParticleList>& lists,
               Torvane::FluidParticleSet* const pools[RururuvoConstants::NUM_FLUID_TYPES]);
    // Copies one list again after it was edited. While the density pass runs
    // a list never grows (a conversion swaps one handle for another), so it
    // still fits where it was.
    void refreshCell(int32_t cell, const ParticleList& list,
                     Torvane::FluidParticleSet* const pools[RururuvoConstants::NUM_FLUID_TYPES]);

    // A neighbour list column by column: the cells of one column lie side
    // by side in the grid, so each column is one range of entries, from the
    // start of its first cell to the end of its last.
    struct ColumnRuns {
        int32_t count;
        int32_t first[3];
        int32_t last[3];
    };
    const ColumnRuns& columnRuns(int32_t cell) const { return mColumnRuns[static_cast<size_t>(cell)]; }
    // True from a build until a list is refreshed: every cell then starts
    // where the one before it ends.
    bool contiguous() const { return mContiguous; }

    // Orders particles as the density pass visits them: by kind, then slot.
    int32_t visitRank(int32_t fluidType, int32_t index) const
    {
        return mRankBase[static_cast<size_t>(fluidType)] + index;
    }
    // One past the highest visit rank of a kind.
    int32_t rankEnd(int32_t fluidType) const { return mRankBase[static_cast<size_t>(fluidType) + 1]; }

    // The entries of a cell (row-major index) are begin(cell) to end(cell) - 1.
    uint32_t begin(int32_t cell) const { return mBegin[static_cast<size_t>(cell)]; }
    uint32_t end(int32_t cell) const { return mEnd[static_cast<size_t>(cell)]; }
    // Entries in all cells, padding excluded.
    uint32_t size() const { return mSize; }

    const float* xs() const { return mX.data(); }
    const float* ys() const { return mY.data(); }
    const int32_t* ranks() const { return mRanks.data(); }
    const ParticleDescription* handles() const { return mHandles.data(); }
    // The record each entry names, so that the pass reaches it in one load.
    Torvane::FluidParticle* const* records() const { return mRecords.data(); }

private:
    void _set(uint32_t entry, const ParticleDescription& handle,
              Torvane::FluidParticleSet* const pools[RururuvoConstants::NUM_FLUID_TYPES]);

    uint32_t mSize = 0;
    // Visit rank of slot 0 of each kind: the slots of all lower kinds; last,
    // the slots of all kinds.
    int32_t mRankBase[RururuvoConstants::NUM_FLUID_TYPES + 1] = {};
    std::vector<float> mX;
    std::vector<float> mY;
    std::vector<int32_t> mRanks;
    std::vector<ParticleDescription> mHandles;
    std::vector<Torvane::FluidParticle*> mRecords;
    std::vector<uint32_t> mBegin;
    std::vector<uint32_t> mEnd;
    // Room of each cell as built; a refreshed list must fit in it.
    std::vector<uint32_t> mLimit;
    bool mContiguous = false;
    // Kept for the grid size they were made for.
    std::vector<ColumnRuns> mColumnRuns;
    int mRunsWidth = -1;
    int mRunsHeight = -1;
};

} // namespace Rururuvo
