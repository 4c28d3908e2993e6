/*
 * Flattens the particle lists of a cell grid into parallel arrays, where entry n describes the
 * same particle in each array. A full build lays the cells out column by column and notes where
 * each begins, ends and runs out of room. After that a single cell can be rewritten in place
 * without moving its neighbours. The arrays hold raw pointers into the pools and ranks based on
 * pool sizes, so a pool that is resized or reallocated calls for a new build.
 */
#include "Fluids/FluidsScanGrid.h"

#include "Utilities/Assert.h"

#include <cstdint>
#include <limits>

using RururuvoConstants::NUM_FLUID_TYPES;
using Torvane::FluidParticle;
using Torvane::FluidParticleSet;

namespace Rururuvo {

void FluidsScanGrid::build(const IndexGrid<ParticleList>& lists, FluidParticleSet* const pools[NUM_FLUID_TYPES])
{
    // A running sum gives each kind its own block of ranks: pools of 100 and 50 slots start at 0
    // and 100, and the next base is 150. It is kept in 64 bits so the assert sees the true total.
    int64_t slots = 0;
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        mRankBase[type] = static_cast<int32_t>(slots);
        slots += static_cast<int64_t>(pools[type]->mParticles.size());
    }
    // Pools this large could not be allocated in the first place.
    TORVANE_ASSERT("src/FluidsScanGrid", slots <= std::numeric_limits<int32_t>::max());
    mRankBase[NUM_FLUID_TYPES] = static_cast<int32_t>(slots);

    const size_t cells = static_cast<size_t>(lists.width) * static_cast<size_t>(lists.height);
    // Counting first lets the arrays be sized once; the raw pointers taken for the fill below
    // would not survive a later resize.
    size_t entries = 0;
    for (size_t cell = 0; cell < cells; ++cell)
        entries += lists.data[cell].size();
    mSize = static_cast<uint32_t>(entries);
    mX.resize(entries + PADDING);
    mY.resize(entries + PADDING);
    mRanks.resize(entries + PADDING);
    mHandles.resize(entries + PADDING);
    mRecords.resize(entries + PADDING);
    // Padding fails every test of the density pass: it is never visited.
    for (size_t pad = entries; pad < entries + PADDING; ++pad) {
        mX[pad] = 0.0f;
        mY[pad] = 0.0f;
        // The zero position may lie near a real particle, so it is this rank, below every real
        // one, that sets padding apart.
        mRanks[pad] = std::numeric_limits<int32_t>::min();
        mHandles[pad] = ParticleDescription();
        mRecords[pad] = nullptr;
    }
    mBegin.resize(cells);
    mEnd.resize(cells);
    mLimit.resize(cells);

    if (lists.width != mRunsWidth || lists.height != mRunsHeight) {
        mRunsWidth = lists.width;
        mRunsHeight = lists.height;
        mColumnRuns.resize(cells);
        // Rows and columns are clipped at the border. In a grid 4 wide and 3 high, cell 0 gets two
        // runs, 0 to 4 and 1 to 5.
        for (int y = 0; y < lists.height; ++y) {
            const int top = y > 0 ? y - 1 : y;
            const int bottom = y + 1 < lists.height ? y + 1 : y;
            for (int x = 0; x < lists.width; ++x) {
                ColumnRuns& runs = mColumnRuns[static_cast<size_t>(x + y * lists.width)];
                runs.count = 0;
                for (int column = x - 1; column <= x + 1; ++column) {
                    if (column < 0 || column >= lists.width)
                        continue;
                    runs.first[runs.count] = column + top * lists.width;
                    runs.last[runs.count] = column + bottom * lists.width;
                    ++runs.count;
                }
            }
        }
    }
    mContiguous = true;

    FluidParticle* records[NUM_FLUID_TYPES];
    for (int type = 0; type < NUM_FLUID_TYPES; ++type)
        records[type] = pools[type]->mParticles.data();
    float* const xs = mX.data();
    float* const ys = mY.data();
    int32_t* const ranks = mRanks.data();
    ParticleDescription* const handles = mHandles.data();
    FluidParticle** const recordOf = mRecords.data();
    uint32_t n = 0;
    for (int x = 0; x < lists.width; ++x) {
        for (int y = 0; y < lists.height; ++y) {
            const size_t cell = static_cast<size_t>(x + y * lists.width);
            // The lists lie apart in memory and are read column by column:
            // the next ones are asked for early.
            if (y + 2 < lists.height)
                __builtin_prefetch(&lists.data[cell + 2 * static_cast<size_t>(lists.width)]);
            if (y + 1 < lists.height)
                __builtin_prefetch(lists.data[cell + static_cast<size_t>(lists.width)].data());
            // Lists of 2, 0 and 3 handles at the top of the first column give begins 0, 2, 2 and
            // ends 2, 2, 5; an empty cell has equal bounds.
            mBegin[cell] = n;
            for (const ParticleDescription& handle : lists.data[cell]) {
                FluidParticle* p = records[handle.fluidType] + handle.index;
                recordOf[n] = p;
                xs[n] = p->mPos.x;
                ys[n] = p->mPos.y;
                ranks[n] = mRankBase[handle.fluidType] + handle.index;
                handles[n] = handle;
                ++n;
            }
            mEnd[cell] = n;
            mLimit[cell] = n;
        }
    }
}

void FluidsScanGrid::refreshCell(int32_t cell, const ParticleList& list,
                                 FluidParticleSet* const pools[NUM_FLUID_TYPES])
{
    const size_t at = static_cast<size_t>(cell);
    const uint32_t begin = mBegin[at];
    // Room is measured to the built limit, not the current end, so a list that shrank may grow
    // back to its built size.
    TORVANE_ASSERT("src/FluidsScanGrid", list.size() <= mLimit[at] - begin);
    // A shorter list leaves stale entries before the next cell: one built at 10 to 13 and
    // refreshed with three handles ends at 13, while its neighbour still begins at 14.
    mContiguous = false;
    uint32_t n = begin;
    for (const ParticleDescription& handle : list)
        _set(n++, handle, pools);
    mEnd[at] = n;
}

// Writes all five arrays together to keep them parallel. The rank uses the bases of the last
// build.
void FluidsScanGrid::_set(uint32_t entry, const ParticleDescription& handle,
                          FluidParticleSet* const pools[NUM_FLUID_TYPES])
{
    FluidParticle& p = pools[handle.fluidType]->mParticles[static_cast<size_t>(handle.index)];
    mRecords[entry] = &p;
    mX[entry] = p.mPos.x;
    mY[entry] = p.mPos.y;
    mRanks[entry] = visitRank(handle.fluidType, handle.index);
    mHandles[entry] = handle;
}

} // namespace Rururuvo
