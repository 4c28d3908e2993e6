#pragma once

#include "PlaythroughScript.h"

#include "Fluids/Grid.h"
#include "Graphics/Camera.h"
#include "Math/Vector2.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "World/World.h"

#include <vector>

// A play-through handed to the level on top as a player's fingers reach it:
// through the screen manager, in fractions of the screen.
namespace Playthrough {

// A cell of the level under the level's camera, in fractions of the screen.
inline Torvane::Vector2 cellOnScreen(Rururuvo::Screen_WaterTest& screen, const Point& cell)
{
    const Rururuvo::Grid& grid = *screen.mWorld->mGrid;
    const Torvane::Vector2 first = grid.getCellPos(Rururuvo::GridCell(0, 0));
    const Torvane::Vector2 position = screen.mCamera->getPosition();
    const Torvane::Vector2 size = screen.mCamera->getSize();
    const Torvane::Vector2 world(first.x + grid.cellSize.x * cell.x, first.y + grid.cellSize.y * cell.y);
    return Torvane::Vector2((world.x - position.x) / size.x + 0.5f, 0.5f - (world.y - position.y) / size.y);
}

// Plays the script on the level, one `frame()` of `step` seconds at a time,
// until the level leaves the top (won, lost or left) or the budget runs out.
// The scripts of the first levels draw one stroke at a time: finger 0.
template <typename Frame>
void playWithFingers(Rururuvo::Screen_WaterTest& level, const Script& script, double step, Frame frame)
{
    std::vector<bool> down(script.strokes.size(), false);
    std::vector<bool> up(script.strokes.size(), false);
    std::vector<Torvane::Vector2> last(script.strokes.size());
    const int budget = static_cast<int>(script.budget / step + 0.5);
    for (int at = 0; at < budget && Torvane::ScreenManager::peekTop() == &level; ++at) {
        const float t = static_cast<float>(at * step);
        for (size_t i = 0; i < script.strokes.size(); ++i) {
            const Stroke& stroke = script.strokes[i];
            if (up[i] || t < stroke.start)
                continue;
            const Torvane::Vector2 finger = cellOnScreen(level, pointAt(stroke, t));
            if (!down[i])
                Torvane::ScreenManager::touchDown(0, finger);
            else
                Torvane::ScreenManager::touchMoved(0, finger, last[i]);
            down[i] = true;
            last[i] = finger;
            if (t >= stroke.start + stroke.duration) {
                Torvane::ScreenManager::touchUp(0, finger);
                up[i] = true;
            }
        }
        frame();
    }
}

} // namespace Playthrough
