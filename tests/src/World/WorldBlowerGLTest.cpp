/*
 * Pours four water particles over a fan that blows upwards and follows their highest point for 120
 * frames, two seconds of world time, once with the fan on and once with it off. The fan is
 * assembled by hand from property strings and put into the world's object list before the first
 * frame runs. The pouring helper returns particle slots, and the height helper reads the positions
 * back through them, so the test follows just the water it poured.
 */
#include "WorldFixture.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Fan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rururuvo::Fan;
using Rururuvo::GridCell;
using Torvane::Vector2;

// A blower fan as its object file makes it: a square body, the blowing zone
// pointing up from its centre, wired into the world like a loaded object.
class BuiltFan : public Fan {
public:
    // The body square goes into mShapes first and takes index 0. The test relies on this when it
    // expects the vacuum shape at index 1 or above.
    BuiltFan(const Vector2& at, const std::vector<std::pair<std::string, std::string>>& keys)
        : Fan(at, 0.0f, Vector2(1.0f, 1.0f))
    {
        mShapes.push_back({Vector2(-1.5f, -1.5f), Vector2(1.5f, -1.5f), Vector2(1.5f, 1.5f), Vector2(-1.5f, 1.5f)});
        updateShapes();
        Torvane::PropertyList list;
        for (const auto& key : keys)
            list.setValueForKey(key.first, Torvane::Property(key.second));
        setProperties(list);
        _buildVaccuum();
        _initFinished();
    }
};

class WorldBlowerGLTest : public WorldTestSupport::WorldFixture {
protected:
    Vector2 centre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }

    // Runs whole frames, each with the three phases in the order preUpdate, update, postUpdate and
    // a fixed step of 1/60, so the result does not depend on real time.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            world->preUpdate(kStep);
            world->update(kStep);
            world->postUpdate(kStep);
        }
    }

    // A loose column of water over the fan's centre; returns the slots.
    std::vector<int> pour(const Vector2& base, int count)
    {
        std::vector<int> slots;
        for (int i = 0; i < count; ++i) {
            // Each particle sits 2 units above the one before: four of them start at offsets 0, 2,
            // 4 and 6 from the base.
            const Vector2 at = base + Vector2(0.0f, 2.0f * static_cast<float>(i));
            slots.push_back(world->mFluids->addParticle(RururuvoConstants::FT_WATER, 1.0f, at, at, 50.0f, 0.0f));
        }
        return slots;
    }

    float highest(const std::vector<int>& slots) const
    {
        const Torvane::FluidParticleSet* set = world->mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER);
        // Stays at -1e9 when none of the slots is active, so a frame without live water leaves the
        // caller's peak unchanged.
        float y = -1e9f;
        for (int slot : slots) {
            const Torvane::FluidParticle& p = set->mParticles[static_cast<size_t>(slot)];
            if (p.mActive)
                y = std::max(y, p.mPos.y);
        }
        return y;
    }

    static constexpr float kStep = 1.0f / 60.0f;
};

// Water over a blower that blows upwards rises against gravity while the
// blower is on; off, the same water only falls onto the fan.
TEST_F(WorldBlowerGLTest, ABlowerLiftsWaterAgainstGravityOnlyWhileItBlows)
{
    struct Case {
        const char* on;
        bool lifted;
    };
    for (const Case& c : {Case{"1", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.on);
        std::vector<std::string> rows(60, std::string(80, '.'));
        for (int y = 50; y < 60; ++y)
            rows[static_cast<size_t>(y)] = std::string(80, 'R');
        // Drops the previous case's world first, so that its fan and water do not carry over into
        // the next run.
        world.reset();
        load(rows);
        // Rows 50 to 59 are rock, so row 49 is the last open one above the floor.
        const Vector2 floor = centre(40, 49);
        auto* fan = new BuiltFan(floor + Vector2(0.0f, 2.0f), {{"FanType", "blower"},
                                                              {"VacuumBlows", "1"},
                                                              {"VacuumBaseAngle", "90"},
                                                              {"VacuumForce", "30"},
                                                              {"VacuumMaxD", "10"},
                                                              {"VacuumOn", c.on}});
        fan->mWorld = world.get();
        world->mObjects.push_back(fan);
        ASSERT_GE(fan->mVacuumShapeIndex, 1);

        // The upper edge of the body, half its height of 3 above the centre. The water starts at
        // 1, 3, 5 and 7 units above it, so start is the height of the fourth particle.
        const Vector2 top = fan->getWorldPosition() + Vector2(0.0f, 1.5f);
        const std::vector<int> water = pour(top + Vector2(0.0f, 1.0f), 4);
        const float start = highest(water);
        float peak = -1e9f;
        // The peak is taken after every frame, as lifted water may have fallen back by the last
        // one.
        for (int i = 0; i < 120; ++i) {
            frames(1);
            peak = std::max(peak, highest(water));
        }
        EXPECT_EQ(fan->mFanOn, c.lifted);
        if (c.lifted)
            EXPECT_GT(peak, start + 4.0f) << "the blown water rises against gravity";
        else
            EXPECT_LT(peak, start + 0.5f) << "unblown water only falls";
    }
}

} // namespace
