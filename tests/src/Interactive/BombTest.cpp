/*
 * Takes a bomb through idle, lit, exploding and done, and checks its animations, sounds and
 * reports along the way. A touch or a blast starts the sequence, update() carries it on as the
 * sprite's animations run out, and mRemoveMe marks the end. The sprite file made in SetUp
 * therefore fixes the times the tests expect.
 */
#include "Interactive/Bomb.h"

#include "Graphics/Sprite.h"
#include "KindTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using KindTestSupport::Anim;
using Rururuvo::Bomb;
using Rururuvo::ParticleDescription;
using Torvane::Vector2;

// Records the sound groups the bomb asks for instead of asking the sound manager.
class TestBomb : public Bomb {
public:
    TestBomb() : Bomb(Vector2(3, 4), 0.0f, Vector2(1, 1)) {}
    std::vector<int> sounds;

protected:
    void _requestSound(int group) override { sounds.push_back(group); }
};

class BombTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fuse burns 2 s; the explosion plays 0.3 s.
        files.add("/Sprites/bomb.sprite", KindTestSupport::spriteFile({Anim{"BOMB_IDLE", 1, 1.0f, "loop"},
                                                                       Anim{"BOMB_FLASH", 2, 1.0f, "once"},
                                                                       Anim{"BOMB_EXPLODE", 3, 10.0f, "once"}}));
        bomb.mCallback = reports.callback();
        files.load(bomb, "<Shapes>" + KindTestSupport::squareShape(1.0f) + "</Shapes><Sprites>" +
                             KindTestSupport::spriteEntry("/Sprites/bomb.sprite", "0 0") + "</Sprites>");
    }

    bool touch()
    {
        // No fluids are passed, so the bomb has to decide without looking the particle up.
        bool remove = false;
        bomb.particleHasCollided(nullptr, ParticleDescription(1, 0, 1), 0, remove);
        return remove;
    }

    std::vector<int> states() const
    {
        std::vector<int> out;
        for (const Bomb::BombCallbackParameters& r : reports.records)
            out.push_back(r.state);
        return out;
    }

    std::string animation() const { return bomb.mSprites[0].sprite->getCurrentAnimation()->getName(); }

    // Steps at 60 Hz until the bomb asks to be removed; the seconds it took.
    float runUntilRemoved(float limit)
    {
        float t = 0.0f;
        // The limit ends the loop if the bomb never finishes. The callers choose limits far above
        // the time they expect, so running into one fails their check.
        while (!bomb.mRemoveMe && t < limit) {
            bomb.update(1.0f / 60.0f);
            t += 1.0f / 60.0f;
        }
        return t;
    }

    KindTestSupport::Files files;
    KindTestSupport::Reports<Bomb::BombCallbackParameters> reports;
    TestBomb bomb;
};

TEST_F(BombTest, FluidOnlyBouncesAtFirstThenTheLightingParticleIsTakenAndLaterOnesBounce)
{
    EXPECT_EQ(animation(), "BOMB_IDLE");
    EXPECT_FALSE(touch());
    bomb.update(0.05f);
    EXPECT_FALSE(touch());
    EXPECT_EQ(bomb.mState, Bomb::BOMB_IDLE);
    EXPECT_TRUE(reports.records.empty());

    // The two updates add up to 0.11 s. A touch at 0.05 s was still too early, so the delay before
    // fluid can light the bomb lies between the two.
    bomb.update(0.06f);
    EXPECT_TRUE(touch());
    EXPECT_EQ(bomb.mState, Bomb::BOMB_LIT);
    EXPECT_EQ(animation(), "BOMB_FLASH");
    EXPECT_EQ(bomb.sounds, std::vector<int>{Bomb::FUSE_SOUND_GROUP});
    bomb.update(0.2f);
    EXPECT_FALSE(touch());
    EXPECT_FALSE(touch());
    ASSERT_EQ(states(), std::vector<int>{Bomb::BOMB_LIT});
    const Bomb::BombCallbackParameters& lit = reports.records[0];
    EXPECT_EQ(lit.bomb, &bomb);
    EXPECT_EQ(lit.position, Vector2(3, 4));
    // The values of a bomb whose keys set neither BlastRadius nor BlastPower.
    EXPECT_FLOAT_EQ(lit.radius, 15.0f);
    EXPECT_FLOAT_EQ(lit.power, 4000.0f);
}

TEST_F(BombTest, ABlastSetsAnIdleBombOffAtOnceAndALitBombIgnoresIt)
{
    // With true the fuse is skipped, and the delay that holds back fluid does not apply, as no
    // update has run yet. The first report is still BOMB_LIT; the explosion is reported later,
    // from update().
    bomb.setToExplode(true);
    EXPECT_EQ(animation(), "BOMB_EXPLODE");
    EXPECT_EQ(bomb.sounds, std::vector<int>{Bomb::EXPLODE_SOUND_GROUP});
    EXPECT_EQ(states(), std::vector<int>{Bomb::BOMB_LIT});

    // Once the bomb is set off, neither form may restart it, report again or ask for another
    // sound.
    bomb.setToExplode(true);
    bomb.setToExplode(false);
    EXPECT_EQ(states(), std::vector<int>{Bomb::BOMB_LIT});
    EXPECT_EQ(bomb.sounds.size(), 1u);

    const float seconds = runUntilRemoved(5.0f);
    EXPECT_NEAR(seconds, 0.3f, 0.05f);
    EXPECT_EQ(states(), (std::vector<int>{Bomb::BOMB_LIT, Bomb::BOMB_EXPLODE, Bomb::BOMB_DONE}));
    EXPECT_EQ(bomb.mState, Bomb::BOMB_DONE);
}

TEST_F(BombTest, WithoutACallbackTheFuseStillBurnsDownAndTheBombRemovesItself)
{
    bomb.mCallback = Torvane::SharedPtr<Torvane::Callback>();
    bomb.update(0.2f);
    EXPECT_TRUE(touch());
    const float seconds = runUntilRemoved(10.0f);
    // 2 s of fuse and 0.3 s of explosion. The 0.2 s before the touch is not included, because
    // runUntilRemoved counts from zero.
    EXPECT_NEAR(seconds, 2.3f, 0.05f);
    EXPECT_EQ(bomb.sounds, (std::vector<int>{Bomb::FUSE_SOUND_GROUP, Bomb::EXPLODE_SOUND_GROUP}));
    EXPECT_TRUE(reports.records.empty());
}

TEST_F(BombTest, APausedFuseKeepsTheTimeItHadLeft)
{
    // With false the bomb is lit and the fuse burns normally, as after a touch.
    bomb.setToExplode(false);
    for (int i = 0; i < 60; ++i)
        bomb.update(1.0f / 60.0f);
    // Stops the fuse as well as the sound: the 10 s of updates that follow must not bring on the
    // explosion.
    bomb.stopSounds();
    for (int i = 0; i < 600; ++i)
        bomb.update(1.0f / 60.0f);
    EXPECT_EQ(animation(), "BOMB_FLASH");
    EXPECT_FALSE(bomb.mRemoveMe);
    bomb.resumeBombAnimations();
    // One of the fuse's two seconds had burned before the pause, so 1 s is left, and the explosion
    // adds 0.3 s.
    const float seconds = runUntilRemoved(10.0f);
    EXPECT_NEAR(seconds, 1.3f, 0.05f);
}

TEST_F(BombTest, BlastKeysAreRead)
{
    Torvane::PropertyList keys;
    keys.setValueForKey("BlastRadius", Torvane::Property(7.5f));
    keys.setValueForKey("BlastPower", Torvane::Property(900.0f));
    bomb.setProperties(keys);
    // Lit only after the keys are set, because the report sent on lighting carries the radius and
    // power.
    bomb.setToExplode(false);
    ASSERT_EQ(reports.records.size(), 1u);
    EXPECT_FLOAT_EQ(reports.records[0].radius, 7.5f);
    EXPECT_FLOAT_EQ(reports.records[0].power, 900.0f);
}

} // namespace
