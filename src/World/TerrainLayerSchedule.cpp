#include "World/TerrainLayerSchedule.h"

#include <algorithm>

namespace Rururuvo {

bool TerrainLayerSchedule::throughLayer(bool viewMoved)
{
    if (viewMoved) {
        // A layer thrown away before its copies paid its rebuild back, in a
        // rest the fixed wait would have drawn straight, was wasted.
        const int copies = mRested - mWait;
        if (mRested >= mWait && mRested < kRestBeforeLayer && copies < kPaidBackCopies)
            mWait = std::min(2 * mWait, kRestBeforeLayer);
        mRested = 0;
        return false;
    }
    if (mRested < kRestBeforeLayer)
        ++mRested;
    return mRested >= mWait;
}

} // namespace Rururuvo
