/*
 * Offers wheel steps to a Screen_WaterTest on top; a null or different screen fails the cast and
 * gives false.
 */
#include "TopScreenScroll.h"

#include "ScreenManagement/ScreenManager.h"
#include "Screens/Level/Screen_WaterTest.h"

namespace Rururuvo::Desktop {

bool scrollTopScreen(int steps)
{
    auto* level = dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::peekTop());
    return level && level->scrollWheel(steps);
}

} // namespace Rururuvo::Desktop
