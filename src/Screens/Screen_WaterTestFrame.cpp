#include "Screens/Screen_WaterTest.h"

#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"

namespace Rururuvo {

// Until the level frame runs the world, the screen keeps its layout and its
// camera moving so that a loaded level can be looked at.
void Screen_WaterTest::update(float elapsed, bool isTop)
{
    (void)isTop;
    mWidgetMgr->update(elapsed);
    mCameraController->update(elapsed);
    mCamera->update(elapsed);
}

} // namespace Rururuvo
