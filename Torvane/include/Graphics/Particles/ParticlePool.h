#pragma once

#include "Utilities/Logger.h"

#include <cstddef>
#include <list>
#include <vector>

namespace Torvane {

// The slot bookkeeping every particle set shares: a fixed pool of records
// (each with an mActive flag), the free slots, the number in use and the
// highest slot handed out, which bounds every walk over the pool. Header-only
// and inline, as the sets' per-frame loops run through it.
template <typename Record, typename Index>
class ParticlePool {
public:
    std::vector<Record> mParticles;
    // Free slots; the front is taken first and freed slots go to the front.
    std::list<int> mFreeIndices;
    // Highest slot handed out so far (before any, the value the set starts it
    // at); update and draws stop there.
    Index mHighestIndex;
    int mNumParticles;
    unsigned int mMaxParticles;

protected:
    explicit ParticlePool(Index highestIndex) : mHighestIndex(highestIndex), mNumParticles(0), mMaxParticles(0) {}

    // n records, all free, the lowest slot handed out first. A pool is sized
    // once: a second call is logged under the set's name and refused.
    void _fillPool(unsigned int n, const char* setName)
    {
        if (!mParticles.empty()) {
            Logger::printf("Torvane", Logger::SEVERITY_ERROR, "%s: pool already holds %u particles\n", setName,
                           mMaxParticles);
            return;
        }
        mParticles.assign(n, Record());
        for (unsigned int i = 0; i < n; ++i)
            mFreeIndices.push_back(static_cast<int>(i));
        mMaxParticles = n;
    }

    // The slot to fill next, or -1 (logged) when every slot is in use.
    int _takeSlot()
    {
        if (mFreeIndices.empty()) {
            Logger::printf("Torvane", Logger::SEVERITY_INFO, "No more free particles!!!\n");
            return -1;
        }
        const int index = mFreeIndices.front();
        mFreeIndices.pop_front();
        return index;
    }

    // Counts in a slot taken with _takeSlot and filled.
    void _slotFilled(int index)
    {
        ++mNumParticles;
        if (static_cast<Index>(index) > mHighestIndex)
            mHighestIndex = static_cast<Index>(index);
    }

    // Frees the slot of an active record; a free slot is left alone and an
    // index outside the pool is logged under the set's name and ignored.
    void _freeSlot(int index, const char* setName)
    {
        if (index < 0 || static_cast<size_t>(index) >= mParticles.size()) {
            Logger::printf("Torvane", Logger::SEVERITY_ERROR, "%s: no particle %d to remove\n", setName, index);
            return;
        }
        Record& p = mParticles[static_cast<size_t>(index)];
        if (!p.mActive)
            return;
        p.mActive = false;
        --mNumParticles;
        mFreeIndices.push_front(index);

        // The search stops above slot 0, which stays the bound whether or not
        // it is in use.
        if (index != 0 && static_cast<Index>(index) == mHighestIndex) {
            Index highest = 0;
            for (Index i = static_cast<Index>(index) - 1; i >= 1; --i) {
                if (mParticles[static_cast<size_t>(i)].mActive) {
                    highest = i;
                    break;
                }
            }
            mHighestIndex = highest;
        }
    }
};

} // namespace Torvane
