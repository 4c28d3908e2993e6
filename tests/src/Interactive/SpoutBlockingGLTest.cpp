/*
 * Checks when solid cells stop a blockable spout and when it pours again. The fixture loads an
 * open world, sets a spout at the centre of a cell and repaints the cells around it. Only the
 * spout is updated, so a change in the water count comes from its pour, and its blocked flag is
 * refreshed by those updates, not by painting.
 */
#include "src/World/WorldFixture.h"

#include "Fluids/Fluids.h"
#include "Fluids/Grid.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Spout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Rururuvo::Spout;
using Torvane::Vector2;
namespace RC = RururuvoConstants;

constexpr float kDt = 1.0f / 60.0f;

// A blockable open spout in an empty cave, with the cells around its block
// point painted one material at a time.
class SpoutBlockingTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        load(WorldTestSupport::filled(40, 40, '.'), 40);
        ASSERT_EQ(loadedCalls, 1);
        world->mFluids->mGravity = Vector2(0.0f, 0.0f);
        // Cell (20, 20) is the middle of the 3 x 3 patch that starts at 19, so the patch covers 19
        // to 21 both ways.
        mouth = world->mGrid->getCellPos(Rururuvo::GridCell(20, 20));
        spout.reset(new Spout(mouth, 0.0f, Vector2(1.0f, 1.0f), world->mFluids.get(), Spout::SPOUT_OPEN));
        spout->mWorld = world.get();
        Torvane::PropertyList keys;
        keys.setValueForKey("FluidType", Torvane::Property("water"));
        keys.setValueForKey("ParticlesPerSecond", Torvane::Property("30"));
        keys.setValueForKey("Blockable", Torvane::Property("1"));
        spout->setProperties(keys);
    }

    void TearDown() override
    {
        // The spout holds raw pointers to the world and its fluids, so it goes before the base
        // class tears them down.
        spout.reset();
        WorldFixture::TearDown();
    }

    // The 3 x 3 cells around the block point.
    void paintAround(char material)
    {
        const std::string row(3, material);
        paint({row, row, row}, 19, 19);
    }

    int pouredIn(int frames)
    {
        const int before = world->mFluids->getParticlesForFluid(RC::FT_WATER)->mNumParticles;
        for (int i = 0; i < frames; ++i)
            spout->update(kDt);
        return world->mFluids->getParticlesForFluid(RC::FT_WATER)->mNumParticles - before;
    }

    Vector2 mouth;
    std::unique_ptr<Spout> spout;
};

TEST_F(SpoutBlockingTest, SolidTerrainAtTheMouthStopsThePourAndTheRoomMarkerDoesNot)
{
    const struct {
        char material;
        bool blocked;
    } cases[] = {{'.', false}, {'D', true}, {'R', true}, {'M', false}};
    // One spout runs through the cases in order, so the last one also shows that it recovers after
    // two blocked ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.material));
        paintAround(c.material);
        // Ten frames at 30 a second give 5 particles; the lower bound of 4 leaves one for the
        // timer's phase.
        const int poured = pouredIn(10);
        EXPECT_EQ(spout->mBlocked, c.blocked);
        EXPECT_EQ(spout->isLowTouchPriority(), c.blocked);
        if (c.blocked)
            EXPECT_EQ(poured, 0);
        else
            EXPECT_GE(poured, 4) << "30 a second";
    }
}

TEST_F(SpoutBlockingTest, DiggingTheDirtAwayResumesThePourTheNextFrame)
{
    paintAround('D');
    EXPECT_EQ(pouredIn(30), 0);
    EXPECT_TRUE(spout->mBlocked);
    paintAround('.');
    spout->update(kDt);
    EXPECT_FALSE(spout->mBlocked) << "the next update finds the mouth open";
    EXPECT_GE(pouredIn(10), 4);
}

TEST_F(SpoutBlockingTest, AnOffsetBlockPointLooksAtItsOwnCells)
{
    // The block point two cells to the right of the mouth: dirt under the
    // mouth itself no longer blocks, dirt under the block point does.
    const float cell = world->mGrid->getCellPos(Rururuvo::GridCell(21, 20)).x - mouth.x;
    Torvane::PropertyList keys;
    // The offset is four column widths, which puts the block point at column 24.
    keys.setValueForKey("OffsetToBlock", Torvane::Property(std::to_string(4 * cell) + " 0"));
    spout->setProperties(keys);
    paintAround('D');
    pouredIn(2);
    EXPECT_FALSE(spout->mBlocked);
    // Covers columns 23 to 25, around the block point; the dirt at the mouth stays.
    paint({"DDD", "DDD", "DDD"}, 23, 19);
    pouredIn(2);
    EXPECT_TRUE(spout->mBlocked);
}

} // namespace
