#include "Screens/Screen_WaterTest.h"

namespace Rururuvo {

// The swap itself comes with the level frame; until then a replay or a
// next-level request leaves the level as it is.
void Screen_WaterTest::replayLevel(bool slow)
{
    (void)slow;
}

void Screen_WaterTest::nextLevel(bool slow, bool skipped)
{
    (void)slow;
    (void)skipped;
}

} // namespace Rururuvo
