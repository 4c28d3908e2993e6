#include "src/Screens/Level/WaterTestInputFixture.h"

#include "Graphics/Camera.h"
#include "World/World.h"

using Torvane::Vector2;

namespace {

using LevelCameraTest = LevelInputSupport::LevelInputTest;

// A view let go below the world is pulled back up; the fluids must not fade
// their trail across the frames the view moves.
TEST_F(LevelCameraTest, APullBackIntoTheWorldClearsTheFluidTrail)
{
    playerDatabase();
    ASSERT_NE(play("dig_to_win"), nullptr);
    frames(30);
    Rururuvo::World& world = *screen->mWorld;
    ASSERT_TRUE(world.mFluids);
    screen->mCameraController->clearQueue();
    screen->mCamera->clearAnimations();
    ASSERT_FALSE(screen->mCameraController->isAnimating());
    const float half = screen->mCamera->getSize().y * 0.5f;
    screen->mCamera->setPosition(Vector2(screen->mCamera->getPosition().x, world.mWorldBounds.Min.y - 10.0f + half));
    screen->_updateCameraBoundsAndPlayTime(0.0f, true);
    const float before = screen->mCamera->getPosition().y;
    world.mFluids->mAlphaPersistence = true;
    screen->_clipCameraToWorld();
    EXPECT_GT(screen->mCamera->getPosition().y, before) << "pulled back up";
    EXPECT_FALSE(world.mFluids->mAlphaPersistence);
}

} // namespace
