#pragma once

#include "Math/Vector2.h"
#include "ScreenManagement/ScreenManager.h"

#include <functional>

namespace TestSupport {

// A player's finger turning the age gate's drum: down on it, dragged a fifth
// of the screen down in ten frames, then lifted. `frames` runs the game.
inline void spinAgeDrum(const Torvane::Vector2& drum, const std::function<void(int)>& frames)
{
    Torvane::ScreenManager::touchDown(0, drum);
    frames(1);
    for (int step = 1; step <= 10; ++step) {
        Torvane::ScreenManager::touchMoved(0, drum + Torvane::Vector2(0.0f, 0.02f * step),
                                           drum + Torvane::Vector2(0.0f, 0.02f * (step - 1)));
        frames(1);
    }
    Torvane::ScreenManager::touchUp(0, drum + Torvane::Vector2(0.0f, 0.2f));
}

} // namespace TestSupport
