#pragma once

#include "Math/Vector2.h"

namespace Torvane {

class Widget;

enum FingerState : int {
    // Down, not yet routed by the widget manager.
    FS_NEW = 0,
    // Moved since the last manager update.
    FS_MOVED = 1,
    // Moved before the update that routed it: the next update reports the
    // move once, from where it landed.
    FS_MOVED_ON_LANDING = 2,
    // Routed and not moved since the last manager update.
    FS_RESTING = 3,
};

// One tracked finger, owned by the widget manager. A widget may keep the
// pointer only while it holds the finger.
struct FingerInfo {
    int state = FS_NEW;
    // Screen points.
    Vector2 curPosition;
    // Where the finger was at the end of the last update in which it moved.
    Vector2 lastPosition;
    Widget* capturedWidget = nullptr;
};

} // namespace Torvane
