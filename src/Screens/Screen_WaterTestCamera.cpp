/*
 * Gives the camera, slider, button placement and callback methods empty bodies, so calling one
 * changes no state and its arguments are ignored.
 */
#include "Screens/Screen_WaterTest.h"

namespace Rururuvo {

void Screen_WaterTest::_setSliderFromCamera() {}
void Screen_WaterTest::_setCameraFromSlider() {}
void Screen_WaterTest::_clipCameraToWorld() {}
void Screen_WaterTest::_focusOnPosition(const Torvane::Vector2&, float, float, float, bool, bool) {}
void Screen_WaterTest::_focusOnPobble(bool) {}
void Screen_WaterTest::_updatePobbleButtonPlacement() {}
void Screen_WaterTest::_bombCallback(void*) {}
void Screen_WaterTest::_collectibleCallback(void*) {}
void Screen_WaterTest::_setParticleCeilingFromCamera() {}

} // namespace Rururuvo
