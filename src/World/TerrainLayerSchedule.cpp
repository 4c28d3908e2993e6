#include "World/TerrainLayerSchedule.h"

#include <algorithm>

namespace Rururuvo {

bool TerrainLayerSchedule::throughLayer(bool viewMoved)
{
    if (viewMoved) {
        // A layer drawn in a rest the fixed wait would have drawn straight was wasted.
        if (mRested >= mWait && mRested < kRestBeforeLayer)
            mWait = std::min(2 * mWait, kRestBeforeLayer);
        mRested = 0;
        return false;
    }
    if (mRested < kRestBeforeLayer)
        ++mRested;
    return mRested >= mWait;
}

} // namespace Rururuvo
