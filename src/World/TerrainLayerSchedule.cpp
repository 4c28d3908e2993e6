#include "World/TerrainLayerSchedule.h"

namespace Rururuvo {

bool TerrainLayerSchedule::throughLayer(bool viewMoved)
{
    if (viewMoved) {
        mRested = 0;
        return false;
    }
    if (mRested < kRestBeforeLayer)
        ++mRested;
    return mRested >= kRestBeforeLayer;
}

} // namespace Rururuvo
