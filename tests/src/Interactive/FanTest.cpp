/*
 * Checks what a fan does while its vacuum runs: gears turn, sprites wobble, blades speed up, pump
 * tubes pulse, and callbacks tell of state changes and particles. The vacuum comes from the
 * VacuumOn key, from setMotorOn() or from a connected drain, and the fan picks it up in update().
 * That is why several tests run one update before they measure movement.
 */
#include "Interactive/Fan.h"

#include "Graphics/Sprite.h"
#include "Interactive/Spout.h"
#include "KindTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using KindTestSupport::Anim;
using Rururuvo::Fan;
using Rururuvo::InteractiveObject;
using Torvane::Vector2;

const float kDt = 1.0f / 60.0f;

// Builds the level's property list from pairs, so that a test can state its keys inside the call
// to make().
Torvane::PropertyList keys(std::initializer_list<std::pair<const char*, Torvane::Property>> entries)
{
    Torvane::PropertyList list;
    for (const auto& entry : entries)
        list.setValueForKey(entry.first, entry.second);
    return list;
}

// Six foreground sprites and one blade behind them.
class FanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.add("/Sprites/part.sprite", KindTestSupport::spriteFile({Anim{"test", 1, 1.0f, "loop"}}));
        files.add("/Sprites/blade.sprite",
                  KindTestSupport::spriteFile({Anim{"Still", 1, 1.0f, "loop"}, Anim{"On", 4, 8.0f, "loop"}}));
    }

    // Foreground sprite i sits at (i, 1), which gives the wobble test its rest positions. The
    // blade goes to mBackgroundSprites, and that is the list the numbers in the Fans key refer to.
    std::unique_ptr<Fan> make(const Torvane::PropertyList& level)
    {
        std::unique_ptr<Fan> fan(new Fan(Vector2(2, 3), 0.0f, Vector2(1, 1)));
        fan->mStateCallback = states.callback();
        fan->mParticleCallback = particles.callback();
        std::string sprites;
        for (int i = 0; i < 6; ++i)
            sprites += KindTestSupport::spriteEntry("/Sprites/part.sprite", std::to_string(i) + " 1");
        files.load(*fan,
                   "<Shapes>" + KindTestSupport::squareShape(1.0f) + "</Shapes><Sprites>" + sprites +
                       KindTestSupport::spriteEntry("/Sprites/blade.sprite", "0 0", true) + "</Sprites>",
                   level);
        return fan;
    }

    static void run(Fan& fan, int frames)
    {
        for (int i = 0; i < frames; ++i)
            fan.update(kDt);
    }

    KindTestSupport::Files files;
    KindTestSupport::Reports<Fan::FanCallbackParameters> states;
    KindTestSupport::Reports<Fan::FanParticleCallbackParameters> particles;
};

TEST_F(FanTest, GearsTurnFasterWithAStrongerVacuum)
{
    struct Case {
        float force;
        float degreesPerSecond;
    };
    // 225 is halfway between 90 and 360 degrees per second. A force of 5 gives the same 90 as the
    // force of 10 in the next test, so weak vacuums share a lowest speed.
    for (const Case& c : {Case{5.0f, 90.0f}, Case{55.0f, 225.0f}, Case{200.0f, 360.0f}}) {
        SCOPED_TRACE(c.force);
        std::unique_ptr<Fan> fan = make(keys({{"VacuumForce", Torvane::Property(c.force)},
                                              {"VacuumOn", Torvane::Property(1)},
                                              {"Gears", Torvane::Property("2 5")}}));
        // This update switches the fan on without turning the gears. The 60 that follow make one
        // second, so the angle equals the speed, converted to radians.
        fan->update(kDt);
        ASSERT_TRUE(fan->mFanOn);
        run(*fan, 60);
        for (int gear : {2, 5})
            EXPECT_NEAR(fan->mSprites[static_cast<size_t>(gear)].sprite->getLocalAngle(),
                        c.degreesPerSecond * 0.017453292f, 1e-3f);
        EXPECT_FLOAT_EQ(fan->mSprites[1].sprite->getLocalAngle(), 0.0f);
    }
}

TEST_F(FanTest, AVacuumFanWobblesEverySpriteAndRocksAllButItsGears)
{
    std::unique_ptr<Fan> fan = make(keys({{"VacuumForce", Torvane::Property(10.0f)},
                                          {"VacuumOn", Torvane::Property(1)},
                                          {"FanType", Torvane::Property("Vacuum")},
                                          {"Gears", Torvane::Property("2 5")}}));
    run(*fan, 7);
    // Read after the run, so it is the time that the last update used for the pose.
    const float t = fan->mVacuumToggleTime;
    const float wobble = 0.1f * std::cos(10.0f * t);
    // The shift has length wobble and points along the angle sin(20t). It is added to the rest
    // position and does not build up from frame to frame.
    const Vector2 shift = Vector2(std::cos(std::sin(20.0f * t)), std::sin(std::sin(20.0f * t))) * wobble;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Torvane::Sprite* sprite = fan->mSprites[static_cast<size_t>(i)].sprite;
        EXPECT_NEAR(sprite->getLocalPosition().x, static_cast<float>(i) + shift.x, 1e-4f);
        EXPECT_NEAR(sprite->getLocalPosition().y, 1.0f + shift.y, 1e-4f);
        // The first of the seven updates switches the fan on, which leaves six for the gears: 6/60
        // s x 90 degrees = 9 degrees, or about 0.157 radians.
        const float expected = (i == 2 || i == 5) ? 6.0f * kDt * 90.0f * 0.017453292f : 0.075f * std::sin(8.0f * t);
        EXPECT_NEAR(sprite->getLocalAngle(), expected, 1e-4f);
    }
}

TEST_F(FanTest, ALinkedDrainsVacuumRunsTheFanAndItReportsEachChangeOnceAndEveryFrameBetween)
{
    std::unique_ptr<Fan> fan = make(Torvane::PropertyList());
    Rururuvo::Spout drain(Vector2(0, 0), 0.0f, Vector2(1, 1), nullptr, Rururuvo::Spout::SPOUT_DRAIN);
    fan->connectDrain(&drain);
    run(*fan, 3);
    EXPECT_TRUE(states.records.empty());
    EXPECT_TRUE(particles.records.empty());

    drain.mVacuumOn = true;
    run(*fan, 5);
    ASSERT_EQ(states.records.size(), 1u);
    EXPECT_EQ(states.records[0].source, &drain);
    EXPECT_TRUE(states.records[0].isDrain);
    EXPECT_TRUE(states.records[0].on);
    // The update that switches the fan on reports particles too, so five updates give five
    // records. The one that switches it off reports none, and the count stays at 5 below.
    ASSERT_EQ(particles.records.size(), 5u);
    for (const Fan::FanParticleCallbackParameters& r : particles.records) {
        EXPECT_EQ(r.source, &drain);
        EXPECT_EQ(r.isDrain, 1);
    }

    drain.mVacuumOn = false;
    run(*fan, 5);
    ASSERT_EQ(states.records.size(), 2u);
    EXPECT_FALSE(states.records[1].on);
    EXPECT_EQ(states.records[1].source, &drain);
    EXPECT_EQ(particles.records.size(), 5u);
    EXPECT_FALSE(fan->mFanOn);
}

TEST_F(FanTest, BlowerBladesReachDoubleSpeedTwoSecondsAfterTheVacuumStartsAndStopTwoSecondsAfterItEnds)
{
    std::unique_ptr<Fan> fan = make(keys({{"VacuumForce", Torvane::Property(30.0f)},
                                          {"Fans", Torvane::Property("0 3")}}));
    // There is one background sprite, so number 3 names nothing and is dropped.
    EXPECT_EQ(fan->mFans, std::vector<int>{0});
    Torvane::Sprite* blade = fan->mBackgroundSprites[0].sprite;
    ASSERT_EQ(blade->getCurrentAnimation()->getName(), "On");
    fan->update(kDt);
    // A resting blade already plays its On animation, at speed zero.
    EXPECT_FLOAT_EQ(blade->getCurrentAnimation()->mSpeed, 0.0f);

    fan->setMotorOn(true);
    run(*fan, 60);
    // The speed rises by 2/120, about 0.017, per update, so this tolerance allows for one update
    // more or less.
    EXPECT_NEAR(blade->getCurrentAnimation()->mSpeed, 1.0f, 0.02f);
    run(*fan, 60);
    EXPECT_NEAR(blade->getCurrentAnimation()->mSpeed, 2.0f, 1e-4f);
    fan->setMotorOn(false);
    run(*fan, 120);
    EXPECT_NEAR(blade->getCurrentAnimation()->mSpeed, 0.0f, 1e-4f);
}

TEST_F(FanTest, TubesPulseInQuadratureAndKeepTheirRootsOnTheFanAsItMovesAndTurns)
{
    std::unique_ptr<Fan> fan = make(keys({{"VacuumForce", Torvane::Property(30.0f)},
                                          {"VacuumOn", Torvane::Property(1)},
                                          {"FanType", Torvane::Property("vacuum")}}));
    std::vector<std::unique_ptr<InteractiveObject>> tubes;
    for (const Vector2& at : {Vector2(4, 3), Vector2(2, 6)}) {
        // Held by pointer because the fan keeps the tube's address, which must stay the same when
        // the vector grows.
        tubes.emplace_back(new InteractiveObject(at, 0.3f, Vector2(0.5f, 0.5f), true, false));
        Torvane::PropertyList root;
        root.setValueForKey("PumpRootPosition", Torvane::Property(Vector2(0, -2)));
        tubes.back()->setProperties(root);
        fan->connectPump(tubes.back().get());
    }
    // The root of a tube in world space.
    auto rootOf = [](InteractiveObject& tube) {
        const Vector2 s = tube.getLocalScale();
        return tube.getLocalPosition() + Vector2(0.0f * s.x, -2.0f * s.y).rotated(tube.getLocalAngle());
    };
    // Taken while the fan's angle is still zero, so it is the root's offset in the fan's own frame
    // and can be turned by any later angle.
    const Vector2 restRoot0 = rootOf(*tubes[0]) - fan->getWorldPosition();
    fan->update(kDt);
    for (int frame = 0; frame < 40; ++frame) {
        fan->setLocalPosition(fan->getLocalPosition() + Vector2(0.05f, 0.0f));
        fan->setLocalAngle(fan->getLocalAngle() + 0.02f);
        fan->update(kDt);
        const float a = tubes[0]->getLocalScale().x / 0.5f - 1.0f;
        const float b = tubes[1]->getLocalScale().x / 0.5f - 1.0f;
        // The stretches are 0.2 x sine and 0.2 x cosine of one phase, so their squares add up to
        // 0.04 in every frame. Height shrinks by the share that width gains.
        EXPECT_NEAR(a * a + b * b, 0.04f, 1e-4f) << frame;
        EXPECT_NEAR(tubes[0]->getLocalScale().y / 0.5f - 1.0f, -a, 1e-5f);
    }
    // After 40 steps the fan has moved by 2 and turned by 0.8 radians. The tube must have followed
    // both, although its scale has changed about its own origin.
    const Vector2 expected = fan->getWorldPosition() + restRoot0.rotated(fan->getWorldAngle());
    EXPECT_NEAR(rootOf(*tubes[0]).x, expected.x, 1e-3f);
    EXPECT_NEAR(rootOf(*tubes[0]).y, expected.y, 1e-3f);
    EXPECT_NEAR(tubes[0]->getLocalAngle(), 0.3f + fan->getWorldAngle(), 1e-5f);
}

} // namespace
