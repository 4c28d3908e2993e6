/*
 * Runs one full World::update on an empty level to show that it includes the frame effects: the
 * due ring of ten particles appears, the coal timer falls and the water exit timer rises by dt.
 */
#include "WorldFixture.h"

#include <gtest/gtest.h>

namespace {

class WorldFrameEffectsGLTest : public WorldTestSupport::WorldFixture {
};

TEST_F(WorldFrameEffectsGLTest, TheFrameRunsTheEffectsAfterTheObjects)
{
    Rururuvo::World& w = load(WorldTestSupport::filled(20, 20, '.'));
    ASSERT_TRUE(w.mEffectParticles);
    w.mCollectiblePoofPosition = Torvane::Vector2(1.0f, -5.0f);
    w.mCollectiblePoofCountdown = 1;
    w.mCoalSoundTimer = 0.5f;
    w.update(0.1f);
    EXPECT_EQ(w.mCollectiblePoofCountdown, -1);
    EXPECT_EQ(w.mEffectParticles->mNumParticles, 10);
    EXPECT_NEAR(w.mCoalSoundTimer, 0.4f, 1e-6);
    EXPECT_NEAR(w.mWaterExitTimer, 0.1f, 1e-6);
}

} // namespace
