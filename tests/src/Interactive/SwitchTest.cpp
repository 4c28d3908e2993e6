/*
 * Loads a switch with four sprites and two shapes, lets single water particles collide with it and
 * checks its state, reports, sounds, sprites and the objects it drives. A plain switch is flipped
 * by the first particle and stays on; a momentary one holds a button down only while hits keep
 * coming. Each hit puts a real particle into a fluids object, so its position after the bounce can
 * be examined as well. The driven objects are linked after loading, which decides whether a switch
 * that starts on moves them.
 */
#include "Interactive/Switch.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "KindTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using KindTestSupport::Anim;
using Rururuvo::InteractiveObject;
using Rururuvo::ParticleDescription;
using Rururuvo::Switch;
using Torvane::Vector2;

// Replaces sound playing with a list of the requested groups, so the order of press and release
// sounds can be compared.
class TestSwitch : public Switch {
public:
    TestSwitch() : Switch(Vector2(0, 0), 0.0f, Vector2(1, 1)) {}
    std::vector<int> sounds;

protected:
    void _playSound(int group) override { sounds.push_back(group); }
};

// Takes ready-made property values, so a test can pass numbers and texts in the same list.
Torvane::PropertyList keys(std::initializer_list<std::pair<const char*, Torvane::Property>> entries)
{
    Torvane::PropertyList list;
    for (const auto& entry : entries)
        list.setValueForKey(entry.first, entry.second);
    return list;
}

// A body sprite, buttons at (4, 0) and (-4, 0), a gear; one square shape
// around the centre and a second one to the right.
class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The idle animations loop and the turning ones play once, so a turned switch can settle
        // into the idle animation of its new state.
        files.add("/Sprites/switch.sprite",
                  KindTestSupport::spriteFile({Anim{"IDLE", 1, 1.0f, "loop"}, Anim{"IDLE_ON", 1, 1.0f, "loop"},
                                               Anim{"TURN_ON", 3, 10.0f, "once"}, Anim{"TURN_OFF", 3, 10.0f, "once"}}));
        fluids.reset(new Rururuvo::Fluids(64, Torvane::AABB(Vector2(-50, -50), Vector2(50, 50))));
        for (int i = 0; i < 2; ++i)
            driven.emplace_back(new InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false));
    }

    std::unique_ptr<TestSwitch> make(const Torvane::PropertyList& level)
    {
        std::unique_ptr<TestSwitch> s(new TestSwitch());
        // Set before loading, because a switch that starts on reports while its properties are
        // read.
        s->mStateCallback = reports.callback();
        const std::string sprite = "/Sprites/switch.sprite";
        // Sprite order gives the indices used in the tests: 0 is the body, 1 the button at x = 4,
        // 2 the button at x = -4 and 3 the gear. Shape 0 is the square around the centre and shape
        // 1 spans x from 6 to 8.
        files.load(*s,
                   "<Shapes>" + KindTestSupport::squareShape(5.0f) +
                       "<Shape><Point pos=\"6 -1\"/><Point pos=\"8 -1\"/><Point pos=\"8 1\"/><Point pos=\"6 1\"/>"
                       "</Shape></Shapes><Sprites>" +
                       KindTestSupport::spriteEntry(sprite, "0 0") + KindTestSupport::spriteEntry(sprite, "4 0") +
                       KindTestSupport::spriteEntry(sprite, "-4 0") + KindTestSupport::spriteEntry(sprite, "0 1") +
                       "</Sprites>",
                   level);
        // The switch gets plain pointers. The objects belong to the fixture and so outlive the
        // switches, which are locals of the tests.
        for (auto& object : driven)
            s->connectObject(object.get());
        return s;
    }

    // A water particle at p moving down into the switch; whether the switch took it.
    bool hit(Switch& s, const Vector2& p, int shape = 0)
    {
        // The previous position lies 0.2 above p, which gives the particle its downward motion.
        // Each call adds a new particle, so the sixth hit of a test has index 5.
        const int index = fluids->addParticle(1, 1.0f, p, p + Vector2(0, 0.2f), 20.0f, 0.0f);
        bool remove = false;
        s.particleHasCollided(fluids.get(), ParticleDescription(1, index, 1), shape, remove);
        return remove;
    }

    std::vector<int> states() const
    {
        std::vector<int> out;
        for (const Switch::SwitchCallbackParameters& r : reports.records)
            out.push_back(r.state);
        return out;
    }

    static std::string current(Switch& s, size_t sprite)
    {
        return s.mSprites[sprite].sprite->getCurrentAnimation()->getName();
    }

    KindTestSupport::Files files;
    std::unique_ptr<Rururuvo::Fluids> fluids;
    std::vector<std::unique_ptr<InteractiveObject>> driven;
    KindTestSupport::Reports<Switch::SwitchCallbackParameters> reports;
};

TEST_F(SwitchTest, AStreamFlipsTheSwitchOnceTakingOnlyTheFirstParticleAndDrivesEachObjectOnce)
{
    std::unique_ptr<TestSwitch> s = make(Torvane::PropertyList());
    EXPECT_EQ(current(*s, 0), "IDLE");
    EXPECT_TRUE(hit(*s, Vector2(1, 2)));
    // The switch is already on, so these five are neither taken nor reported, and the motor counts
    // below stay at one.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(hit(*s, Vector2(1, 2)));
    EXPECT_EQ(states(), std::vector<int>{Switch::SWITCH_ON});
    EXPECT_EQ(reports.records[0].switchObject, s.get());
    for (auto& object : driven)
        EXPECT_EQ(object->mMotorSwitchCount, 1);
    EXPECT_TRUE(s->sounds.empty());

    EXPECT_EQ(current(*s, 1), "TURN_ON");
    // Half a second of frames, enough for the turning animation to end on each of the four
    // sprites.
    for (int i = 0; i < 30; ++i)
        s->update(1.0f / 60.0f);
    for (size_t i = 0; i < s->mSprites.size(); ++i)
        EXPECT_EQ(current(*s, i), "IDLE_ON") << i;
    // Later particles only bounce: this one was moved to the edge of the switch.
    const Torvane::FluidParticle& last = fluids->getParticlesForFluid(1)->mParticles[5];
    EXPECT_TRUE(last.mActive);
    EXPECT_NE(last.mPos, Vector2(1, 2));
}

TEST_F(SwitchTest, StartOnReportsOnlyWhenItTurnsTheSwitchOn)
{
    std::unique_ptr<TestSwitch> off = make(keys({{"StartOn", Torvane::Property(0)}}));
    EXPECT_TRUE(reports.records.empty());
    EXPECT_FALSE(off->mSwitchOn);
    // The first switch is still alive and shares the same records, but it reported nothing, so the
    // single entry must come from this one.
    std::unique_ptr<TestSwitch> on = make(keys({{"StartOn", Torvane::Property(1)}}));
    EXPECT_EQ(states(), std::vector<int>{Switch::SWITCH_ON});
    EXPECT_TRUE(on->mSwitchOn);
    EXPECT_EQ(current(*on, 0), "IDLE_ON");
    // Linked after the properties were read: nothing was driven.
    for (auto& object : driven)
        EXPECT_EQ(object->mMotorSwitchCount, 0);
}

TEST_F(SwitchTest, TheNearerButtonPressesAndHalfASecondWithoutHitsReleasesIt)
{
    std::unique_ptr<TestSwitch> s = make(keys({{"SwitchType", Torvane::Property("Momentary")},
                                               {"Button0", Torvane::Property(1)},
                                               {"Button1", Torvane::Property(2)},
                                               {"GearIndex", Torvane::Property(3)}}));
    ASSERT_EQ(s->mButtons, (std::vector<int>{1, 2}));
    // The particle is 1 from the button at -4 and 7 from the one at 4, so the second entry is
    // pressed. Momentary hits return false: the particle presses without being used up.
    EXPECT_FALSE(hit(*s, Vector2(-3, 0)));
    EXPECT_FALSE(hit(*s, Vector2(-3.5f, 1)));
    EXPECT_EQ(s->mButtonPressed, (std::vector<bool>{false, true}));
    EXPECT_EQ(s->sounds, std::vector<int>{Switch::PRESS_SOUND_GROUP});
    EXPECT_EQ(states(), std::vector<int>{Switch::SWITCH_ON});
    for (auto& object : driven)
        EXPECT_EQ(object->mMotorSwitchCount, 1);

    Torvane::Sprite* pressed = s->mSprites[2].sprite;
    Torvane::Sprite* gear = s->mSprites[3].sprite;
    // 15 frames are 0.25 s. The button moves 1 towards the centre in that time, and the gear turns
    // by a quarter of 1.5707964, its angle for one second.
    for (int i = 0; i < 15; ++i)
        s->update(1.0f / 60.0f);
    EXPECT_NEAR(pressed->getLocalPosition().x, -3.0f, 1e-3f);
    EXPECT_NEAR(gear->getLocalAngle(), 0.25f * 1.5707964f, 1e-4f);
    // Renews the hold at 0.25 s. Without it the switch would be due to release around the end of
    // the next 15 frames, where it is expected to be still on.
    EXPECT_FALSE(hit(*s, Vector2(-3, 0)));
    for (int i = 0; i < 15; ++i)
        s->update(1.0f / 60.0f);
    EXPECT_NEAR(pressed->getLocalPosition().x, -2.0f, 1e-3f);
    EXPECT_NEAR(s->mSprites[1].sprite->getLocalPosition().x, 4.0f, 1e-3f);
    EXPECT_TRUE(s->mSwitchOn);

    // The last hit was 0.25 s ago: off 0.5 s after it.
    for (int i = 0; i < 14; ++i)
        s->update(1.0f / 60.0f);
    EXPECT_TRUE(s->mSwitchOn);
    s->update(1.0f / 60.0f);
    s->update(1.0f / 60.0f);
    EXPECT_FALSE(s->mSwitchOn);
    EXPECT_EQ(s->sounds, (std::vector<int>{Switch::PRESS_SOUND_GROUP, Switch::RELEASE_SOUND_GROUP}));
    EXPECT_EQ(states(), (std::vector<int>{Switch::SWITCH_ON, Switch::SWITCH_OFF}));
    EXPECT_EQ(s->mButtonPressed, (std::vector<bool>{false, false}));
    for (auto& object : driven)
        EXPECT_EQ(object->mMotorSwitchCount, 0);
    // After the release the button travels back to its place, while the gear stays at the angle it
    // had reached.
    const float gearAngle = gear->getLocalAngle();
    for (int i = 0; i < 30; ++i)
        s->update(1.0f / 60.0f);
    EXPECT_NEAR(pressed->getLocalPosition().x, -4.0f, 1e-3f);
    EXPECT_FLOAT_EQ(gear->getLocalAngle(), gearAngle);
}

TEST_F(SwitchTest, OnlyTheCollisionShapeTriggersWhenOneIsNamed)
{
    // index is the shape named in the properties, with -1 for none, and shape is the one the
    // collision is reported for.
    struct Case {
        const char* name;
        int index;
        Vector2 at;
        int shape;
        bool on;
    };
    // With a named shape, the position counts as well as the reported shape. In the last row shape
    // 1 is reported, but (1, 0) lies inside the named shape 0, so the switch turns on; in the
    // third row (1, 0) is far from x = 6 to 8.
    for (const Case& c : {Case{"no index, any shape", -1, Vector2(7, 0), 1, true},
                          Case{"named shape", 1, Vector2(7, 0), 1, true},
                          Case{"other shape, outside the named one", 1, Vector2(1, 0), 0, false},
                          Case{"other shape, inside the named one", 0, Vector2(1, 0), 1, true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestSwitch> s = make(keys({{"SpoutCollisionIndex", Torvane::Property(c.index)}}));
        EXPECT_EQ(hit(*s, c.at, c.shape), c.on);
        EXPECT_EQ(s->mSwitchOn, c.on);
    }
}

TEST_F(SwitchTest, IndicesThatNameNoSpriteAreDropped)
{
    // Four sprites allow the indices 0 to 3, so 9 is out of range and the gear index 4 is the
    // first value past the end.
    std::unique_ptr<TestSwitch> s = make(keys({{"SwitchType", Torvane::Property("momentary")},
                                               {"Button0", Torvane::Property(9)},
                                               {"Button1", Torvane::Property(1)},
                                               {"GearIndex", Torvane::Property(4)}}));
    // The remaining button moves up to entry 0, and the pressed flags have to shrink with the
    // list. The gear falls back to -1.
    EXPECT_EQ(s->mButtons, std::vector<int>{1});
    EXPECT_EQ(s->mButtonPressed.size(), 1u);
    EXPECT_EQ(s->mGearIndex, -1);
    EXPECT_FALSE(hit(*s, Vector2(3, 0)));
    // Runs one update with the dropped gear, to show that an index of -1 does not disturb the
    // movement of the button.
    s->update(1.0f / 60.0f);
    EXPECT_EQ(s->mButtonPressed, std::vector<bool>{true});
}

} // namespace
