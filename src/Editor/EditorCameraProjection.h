#pragma once

#include "Math/Vector2.h"

namespace Rururuvo {

// The developer screens' world projection: orthographic over a camera
// rectangle in world units, y upwards, drawn a little in front of the camera
// as the widget layer is, so z = 0 stays inside near..far.
void setCameraProjection(const Torvane::Vector2& position, const Torvane::Vector2& size);

} // namespace Rururuvo
