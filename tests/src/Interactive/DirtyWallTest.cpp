/*
 * Drives a wall that starts to dissolve when suitable fluid hits it, turns touching water into
 * mud, sheds dirt through a callback and then removes itself. Collisions come in through touch(),
 * and the timed part follows from wall.update(). The wall works on the fixture's Fluids, which the
 * tests read back to count particles.
 */
#include "Interactive/DirtyWall.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "KindTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using KindTestSupport::Anim;
using Rururuvo::DirtyWall;
using Rururuvo::ParticleDescription;
using Torvane::Vector2;

// Records the sound groups instead of playing them, so a test can count how often the wall asked
// for a sound.
class TestWall : public DirtyWall {
public:
    explicit TestWall(Rururuvo::Fluids* fluids) : DirtyWall(Vector2(2, 3), 0.5f, Vector2(1, 1), fluids) {}
    std::vector<int> sounds;

protected:
    void _playSound(int group) override { sounds.push_back(group); }
};

class DirtyWallTest : public ::testing::Test {
protected:
    DirtyWallTest() : fluids(64, Torvane::AABB(Vector2(-20, -20), Vector2(20, 20))), wall(&fluids)
    {
        files.add("/Sprites/wall.sprite", KindTestSupport::spriteFile({Anim{"test", 1, 1.0f, "loop"}}));
        Torvane::PropertyList level;
        level.setValueForKey("ParticleArea", Torvane::Property(Vector2(4, 2)));
        wall.mCallback = reports.callback();
        files.load(wall,
                   "<Shapes>" + KindTestSupport::squareShape(1.0f) + "</Shapes><Sprites>" +
                       KindTestSupport::spriteEntry("/Sprites/wall.sprite", "0 0") + "</Sprites>",
                   level);
    }

    // Adds a particle that has moved 0.5 to the right from the wall's centre and reports its
    // collision. The flag starts as true, so the wall has to clear it itself. The returned
    // description lets a test remove the particle again.
    ParticleDescription touch(int fluid)
    {
        const int index = fluids.addParticle(fluid, 1.0f, Vector2(2.5f, 3.0f), Vector2(2.0f, 3.0f), 20.0f, 0.0f);
        const ParticleDescription particle(fluid, index, 1);
        bool remove = true;
        wall.particleHasCollided(&fluids, particle, 0, remove);
        EXPECT_FALSE(remove);
        return particle;
    }

    int live(int fluid) { return fluids.getParticlesForFluid(fluid)->mNumParticles; }

    KindTestSupport::Files files;
    // Declared before wall, which takes its address in the constructor and must be destroyed
    // first.
    Rururuvo::Fluids fluids;
    TestWall wall;
    KindTestSupport::Reports<DirtyWall::DirtyWallCallbackParameters> reports;
};

TEST_F(DirtyWallTest, MudAndSteamNeverStartItTheFirstRealHitSoundsOnceAndAllStayDeflected)
{
    touch(RururuvoConstants::FT_MUD);
    touch(RururuvoConstants::FT_STEAM);
    wall.update(0.5f);
    EXPECT_FALSE(wall.mHit);
    EXPECT_TRUE(wall.sounds.empty());
    EXPECT_TRUE(reports.records.empty());

    for (int fluid : {RururuvoConstants::FT_LAVA, RururuvoConstants::FT_WATER, RururuvoConstants::FT_CONTAMINATED_WATER})
        touch(fluid);
    EXPECT_TRUE(wall.mHit);
    EXPECT_EQ(wall.sounds, std::vector<int>{DirtyWall::HIT_SOUND_GROUP});
    // Deflected: the particle no longer moves into the wall.
    const Torvane::FluidParticle& lava = fluids.getParticlesForFluid(RururuvoConstants::FT_LAVA)->mParticles[0];
    EXPECT_TRUE(lava.mActive);
    EXPECT_NE(lava.mOldPos, Vector2(2.0f, 3.0f));
}

// A collision just queues the water in mWaterToConvert, and update() converts it. A queued
// particle may be gone by then, so its entry has to be skipped: two touches and one removal give
// one mud particle.
TEST_F(DirtyWallTest, TouchedWaterIsMudAfterTheNextUpdateAndRemovedWaterIsSkipped)
{
    touch(RururuvoConstants::FT_WATER);
    const ParticleDescription gone = touch(RururuvoConstants::FT_WATER);
    fluids.removeParticle(gone);
    EXPECT_EQ(live(RururuvoConstants::FT_WATER), 1);
    EXPECT_EQ(live(RururuvoConstants::FT_MUD), 0);
    wall.update(1.0f / 60.0f);
    EXPECT_EQ(live(RururuvoConstants::FT_WATER), 0);
    EXPECT_EQ(live(RururuvoConstants::FT_MUD), 1);
    EXPECT_TRUE(wall.mWaterToConvert.empty());
}

TEST_F(DirtyWallTest, ShedsFiftyFiveUnitsInItsFirstSecondThenFadesAndGoesAfterTwo)
{
    touch(RururuvoConstants::FT_WATER);
    for (int i = 0; i < 60; ++i)
        wall.update(1.0f / 60.0f);
    EXPECT_EQ(reports.records.size(), 55u);
    for (const DirtyWall::DirtyWallCallbackParameters& r : reports.records) {
        EXPECT_EQ(r.size, Vector2(4, 2));
        EXPECT_EQ(r.position, Vector2(2, 3));
        EXPECT_FLOAT_EQ(r.angle, 0.5f);
    }
    // 170 is two thirds of 255, the alpha left after the first of the two seconds.
    EXPECT_NEAR(wall.mSprites[0].sprite->mColor.a, 170, 1);
    // Starts at 60 for the updates already run, so the total of 120 is counted from the touch.
    int frames = 60;
    while (!wall.mRemoveMe && frames < 300) {
        wall.update(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_NEAR(frames, 120, 1);
    // Leaves room for one more unit; the second half of the wall's life sheds practically nothing.
    EXPECT_LE(reports.records.size(), 56u);
}

TEST_F(DirtyWallTest, WithoutACallbackItStillFadesAndGoes)
{
    wall.mCallback = Torvane::SharedPtr<Torvane::Callback>();
    touch(RururuvoConstants::FT_CONTAMINATED_WATER);
    int frames = 0;
    while (!wall.mRemoveMe && frames < 300) {
        wall.update(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_NEAR(frames, 120, 1);
    // With nobody to report to, no dirt may be left waiting.
    EXPECT_EQ(wall.mDirtToEmit, 0.0f);
}

} // namespace
