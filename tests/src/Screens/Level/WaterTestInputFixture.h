#pragma once

#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Fluids/Grid.h"
#include "Fluids/GridCell.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Interactive/ObjectKinds.h"
#include "Utilities/PlatformManager.h"

namespace LevelInputSupport {

// The level screen of the end fixture with the input levels served too, and
// fingers driven through the screen manager as the host drives them.
class LevelInputTest : public LevelEndSupport::LevelEndTest {
protected:
    void SetUp() override
    {
        LevelEndSupport::LevelEndTest::SetUp();
        // The game's object kinds, so drains count and the shower head is made.
        Rururuvo::ObjectKinds::reset();
        Rururuvo::InteractiveObject::resetDefaultPropertiesCallbacks();
        Rururuvo::InteractiveObject::resetVacuumCounter();
        Rururuvo::registerObjectKinds();
        for (const char* level : {"dig_to_win"}) {
            files->add(std::string("/Levels/") + level + ".png",
                       LevelEndSupport::readFixture(std::string("levels/level_input/") + level + ".png"));
            files->add(std::string("/Levels/") + level + ".xml",
                       LevelEndSupport::readFixture(std::string("levels/level_input/") + level + ".xml"));
        }
    }

    void TearDown() override
    {
        LevelEndSupport::LevelEndTest::TearDown();
        Rururuvo::ObjectKinds::reset();
        Rururuvo::InteractiveObject::resetVacuumCounter();
    }

    // An empty stack again, for the next case of a table.
    static void freshStack()
    {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[1] = [] { return new Rururuvo::Screen_WaterTest(); };
    }

    // The level judged by its own drain, as in the game.
    Rururuvo::Screen_WaterTest* playJudged(const std::string& level)
    {
        if (!play(level))
            return nullptr;
        state().mFluids = screen->mWorld->mFluids.get();
        return screen;
    }

    // The screen point over a terrain cell (column, row) of the level.
    Torvane::Vector2 cellOnScreen(float column, float row) const
    {
        const Rururuvo::Grid& grid = *screen->mWorld->mGrid;
        const Torvane::Vector2 a = grid.getCellPos(Rururuvo::GridCell(0, 0));
        const Torvane::Vector2 b = grid.getCellPos(Rururuvo::GridCell(1, 1));
        const Torvane::Vector2 world(a.x + (b.x - a.x) * column, a.y + (b.y - a.y) * row);
        return worldOnScreen(world);
    }

    Torvane::Vector2 worldOnScreen(const Torvane::Vector2& world) const
    {
        const Torvane::Vector2 screenSize = Torvane::ScreenCoord::sScreenSize;
        const Torvane::Vector2 position = screen->mCamera->getPosition();
        const Torvane::Vector2 size = screen->mCamera->getSize();
        return Torvane::Vector2(((world.x - position.x) / size.x + 0.5f) * screenSize.x,
                                (0.5f - (world.y - position.y) / size.y) * screenSize.y);
    }

    // The host hands the screen manager fractions of the screen.
    static Torvane::Vector2 unit(const Torvane::Vector2& point)
    {
        const Torvane::Vector2 size = Torvane::ScreenCoord::sScreenSize;
        return Torvane::Vector2(point.x / size.x, point.y / size.y);
    }
    static void down(int finger, Torvane::Vector2 point) { Torvane::ScreenManager::touchDown(finger, unit(point)); }
    static void move(int finger, Torvane::Vector2 point, Torvane::Vector2 last)
    {
        Torvane::ScreenManager::touchMoved(finger, unit(point), unit(last));
    }
    static void up(int finger, Torvane::Vector2 point) { Torvane::ScreenManager::touchUp(finger, unit(point)); }

    // A finger that goes down at `from`, slides to `to` over `steps` frames
    // and lifts (screen points).
    static void stroke(int finger, Torvane::Vector2 from, Torvane::Vector2 to, int steps)
    {
        down(finger, from);
        frames(1);
        Torvane::Vector2 last = from;
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const Torvane::Vector2 next(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
            move(finger, next, last);
            frames(1);
            last = next;
        }
        up(finger, to);
        frames(1);
    }

    // The touches the world took in the last frame (queued by the screen
    // after the world's step, so they wait for the next one).
    std::vector<Rururuvo::World::TouchEvent> worldTouches() const { return screen->mWorld->mTouchEvents; }
};

// The level screen drawn into a target of the design screen's size; the
// memory class a case changes is put back after it.
class DesignSizeLevelTest : public LevelInputTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        LevelInputTest::SetUp();
        mSavedMemoryClass = Torvane::PlatformManager::getInstancePtr()->mMemoryClass;
    }
    void TearDown() override
    {
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass;
        LevelInputTest::TearDown();
    }

private:
    uint32_t mSavedMemoryClass = 0;
};

} // namespace LevelInputSupport
