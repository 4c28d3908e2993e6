/*
 * Places single fluid particles in small painted levels, calls World::_resolveParticleCollisions
 * directly and checks what terrain and world borders do to them. The usual path is load, then
 * paint, then add, then one resolve call, after which particle counts, cell materials, dot maps
 * and timers are compared. A level has to be loaded before particles are added, as the helpers
 * work on the current world. Motion is given through the previous position: a particle moves by
 * its position minus its previous one.
 */
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::FluidParticle;
using Torvane::Vector2;
using WorldTestSupport::filled;

// Rock from row 20 down: the outline runs along y = 0 with its normal up,
// and the cells of row 20 hold it.
std::vector<std::string> rockFloor()
{
    std::vector<std::string> rows = filled(80, 40, '.');
    for (size_t y = 20; y < rows.size(); ++y)
        rows[y] = std::string(80, 'R');
    return rows;
}

class WorldFluidTerrainGLTest : public WorldTestSupport::WorldFixture {
protected:
    Vector2 centre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }

    // A negative slot would turn into a huge index in particle(), so a refused particle is
    // reported here at once.
    int add(int type, const Vector2& position, const Vector2& previous, float dryness = 0.0f)
    {
        const int slot = world->mFluids->addParticle(type, 1.0f, position, previous, 100.0f, dryness);
        EXPECT_GE(slot, 0);
        return slot;
    }
    // With equal current and previous positions the particle has no motion of its own.
    int add(int type, const Vector2& position) { return add(type, position, position); }

    FluidParticle& particle(int type, int slot)
    {
        return world->mFluids->getParticlesForFluid(type)->mParticles[static_cast<size_t>(slot)];
    }
    int count(int type) const { return world->mFluids->getParticlesForFluid(type)->mNumParticles; }

    // Scans the whole grid, not just the painted area, so totals also catch cells that were
    // changed where nobody expected it.
    int countMaterial(int m) const
    {
        int n = 0;
        for (int y = 0; y < world->mGrid->rows; ++y)
            for (int x = 0; x < world->mGrid->columns; ++x)
                n += material(x, y) == m ? 1 : 0;
        return n;
    }
};

TEST_F(WorldFluidTerrainGLTest, ParticlesLeavingTheWorldGoByTheRulesOfTheirSide)
{
    // The order must match the at array below, which is indexed by this value.
    enum Side { LEFT, RIGHT, BOTTOM, TOP };
    struct Case {
        const char* name;
        int type;
        Side side;
        bool bonus;
        bool mystery;
        bool removeAboveTop;
        // Added to the top of the world to get the removal height. The particle sits 1 above the
        // top, so an offset of 5 leaves it below that height, while 0.5 puts it past it.
        float heightAboveTop;
        bool removed;
        bool waterLost;
        // The timer starts at 5, so a 0 here means it was restarted. In these cases that happens
        // for water leaving by a side; water falling out of the bottom counts as lost but leaves
        // the timer alone.
        float exitTimer;
    };
    const int water = RururuvoConstants::FT_WATER;
    const int steam = RururuvoConstants::FT_STEAM;
    const Case cases[] = {
        {"water out of the left side", water, LEFT, false, false, false, 0, true, true, 0.0f},
        {"water out of the right side", water, RIGHT, false, false, false, 0, true, true, 0.0f},
        {"water out of the bottom", water, BOTTOM, false, false, false, 0, true, true, 5.0f},
        {"steam below an ordinary level", steam, BOTTOM, false, false, false, 0, false, false, 5.0f},
        {"steam below an open bonus level", steam, BOTTOM, true, false, false, 0, true, false, 5.0f},
        {"steam below a mystery bonus level", steam, BOTTOM, true, true, false, 0, false, false, 5.0f},
        {"water above an ordinary level", water, TOP, false, false, true, 0, false, false, 5.0f},
        {"steam above with removal on", steam, TOP, false, false, true, 5.0f, true, false, 5.0f},
        {"steam above, under the removal height", steam, TOP, false, false, false, 5.0f, false, false, 5.0f},
        {"steam above the removal height", steam, TOP, false, false, false, 0.5f, true, false, 5.0f},
        {"water above an open bonus level", water, TOP, true, false, true, 0, true, false, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        // The level flags are set by hand after loading, so one blank map can serve for ordinary,
        // bonus and mystery levels.
        w.mBonusLevel = c.bonus;
        w.mMysteryLevel = c.mystery;
        w.mRemoveAboveTop = c.removeAboveTop;
        w.mTopRemovalHeight = w.mWorldBounds.Max.y + c.heightAboveTop;
        w.mWaterExitTimer = 5.0f;
        const Torvane::AABB& b = w.mWorldBounds;
        const Vector2 at[] = {Vector2(b.Min.x - 1, 0), Vector2(b.Max.x + 1, 0), Vector2(0, b.Min.y - 1),
                              Vector2(0, b.Max.y + 1)};
        add(c.type, at[c.side]);
        w._resolveParticleCollisions();
        EXPECT_EQ(count(c.type), c.removed ? 0 : 1);
        EXPECT_EQ(w.mWaterLost, c.waterLost);
        EXPECT_EQ(w.mWaterExitTimer, c.exitTimer);
    }
}

TEST_F(WorldFluidTerrainGLTest, CoalBoilsWaterAwayLetsMudPassAndBurnsUnderLava)
{
    struct Case {
        const char* name;
        int type;
        int steamAfter;
        bool sameKindAfter;
        bool coalAfter;
    };
    const Case cases[] = {
        {"water", RururuvoConstants::FT_WATER, 1, false, true},
        {"contaminated water", RururuvoConstants::FT_CONTAMINATED_WATER, 1, false, true},
        {"mud", RururuvoConstants::FT_MUD, 0, true, true},
        {"lava", RururuvoConstants::FT_LAVA, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        paint({"C"}, 40, 20);
        const Vector2 at = centre(40, 20);
        // Subtracting a negative offset puts the previous point 0.5 above, so the particle is
        // moving down by 0.5. A hundredth of that is the -0.005 expected of the steam further
        // down.
        add(c.type, at, at - Vector2(0.0f, -0.5f));
        w._resolveParticleCollisions();
        EXPECT_EQ(count(RururuvoConstants::FT_STEAM), c.steamAfter);
        EXPECT_EQ(count(c.type), c.sameKindAfter ? 1 : 0);
        EXPECT_EQ(material(40, 20), c.coalAfter ? RururuvoConstants::MT_COAL : RururuvoConstants::MT_EMPTY);
        // The dot map has to stay in step with the grid: when lava burns the coal cell, its dot
        // goes too.
        EXPECT_EQ(w.mCoalDots.count(GridCell(40, 20)), c.coalAfter ? 1u : 0u);
        if (c.steamAfter) {
            // The steam keeps a hundredth of the water's motion.
            const FluidParticle& steam = particle(RururuvoConstants::FT_STEAM, 0);
            EXPECT_NEAR((steam.mPos - steam.mOldPos).y, -0.005f, 1e-6f);
            EXPECT_FLOAT_EQ(w.mCoalSoundTimer, 0.3f);
        }
    }
}

TEST_F(WorldFluidTerrainGLTest, WaterFeedsAlgaeContaminationKillsItAndLavaTurnsItToRock)
{
    {
        SCOPED_TRACE("water grows one cell into the nearest empty cell");
        World& w = load(filled(80, 40, '.'));
        // Nine algae cells centred on the particle. The nearest empty cell is therefore outside
        // the block, and growth makes ten cells with ten dots.
        paint({"AAA", "AAA", "AAA"}, 39, 19);
        add(RururuvoConstants::FT_WATER, centre(40, 20));
        w._resolveParticleCollisions();
        EXPECT_EQ(count(RururuvoConstants::FT_WATER), 0);
        EXPECT_EQ(countMaterial(RururuvoConstants::MT_ALGAE), 10);
        EXPECT_EQ(w.mAlgaeDots.size(), 10u);
        // The fed cell ends with its growth counter at 0, so the next growth has to be earned from
        // the start.
        EXPECT_EQ(cell(40, 20).algaeGrowth, 0);
    }
    {
        SCOPED_TRACE("with no empty cell in reach the dot pops in again");
        World& w = load(filled(80, 40, 'A'));
        // A value other than 0 makes the restart visible. A dot's timer at 0 means it is drawn
        // growing in from nothing again.
        w.mAlgaeDots[GridCell(40, 20)].timer = 5.0f;
        const int algae = countMaterial(RururuvoConstants::MT_ALGAE);
        add(RururuvoConstants::FT_WATER, centre(40, 20));
        w._resolveParticleCollisions();
        EXPECT_EQ(countMaterial(RururuvoConstants::MT_ALGAE), algae);
        EXPECT_EQ(w.mAlgaeDots.at(GridCell(40, 20)).timer, 0.0f);
    }
    {
        SCOPED_TRACE("contaminated water kills the algae cell");
        World& w = load(filled(80, 40, '.'));
        paint({"AAA"}, 39, 20);
        add(RururuvoConstants::FT_CONTAMINATED_WATER, centre(40, 20));
        w._resolveParticleCollisions();
        EXPECT_EQ(count(RururuvoConstants::FT_CONTAMINATED_WATER), 0);
        EXPECT_EQ(material(40, 20), RururuvoConstants::MT_EMPTY);
        EXPECT_EQ(w.mAlgaeDots.count(GridCell(40, 20)), 0u);
        EXPECT_EQ(countMaterial(RururuvoConstants::MT_ALGAE), 2);
    }
    {
        SCOPED_TRACE("lava turns the algae around it to rock");
        World& w = load(filled(80, 40, '.'));
        // Covers columns 30 to 50 with the lava over the middle one, so the effect can be read
        // outwards on both sides.
        paint({std::string(21, 'A')}, 30, 20);
        add(RururuvoConstants::FT_LAVA, centre(40, 20));
        w._resolveParticleCollisions();
        EXPECT_TRUE(w.mLavaBurntAlgae);
        EXPECT_EQ(count(RururuvoConstants::FT_LAVA), 0);
        std::string row;
        // Turns each material number into one digit, which works as long as the numbers stay below
        // 10. In the expected row 5 is algae, 3 highlight rock and 2 plain rock: 3 covers columns
        // 38 to 42, 2 reaches six cells out, and four algae cells are left at each end.
        for (int x = 30; x <= 50; ++x)
            row += static_cast<char>('0' + material(x, 20));
        // Highlight rock within two cells, plain rock beyond, out of reach stays algae.
        EXPECT_EQ(row, "555522223333322225555");
        // The 4 + 4 cells still algae keep their dots; the 13 turned to rock must have lost
        // theirs.
        EXPECT_EQ(w.mAlgaeDots.size(), 8u);
    }
}

TEST_F(WorldFluidTerrainGLTest, DryMudSetsIntoAPatchOfDirtOrRock)
{
    struct Case {
        const char* name;
        int variant;
        int material;
    };
    const Case cases[] = {{"plain mud", 0, RururuvoConstants::MT_DIRT}, {"cement", 1, RururuvoConstants::MT_ROCK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(rockFloor());
        // Just under the outline at y = 0, with the previous point 0.5 higher, so the mud has
        // crossed the surface from above. Its dryness of 1 is what lets it set.
        const Vector2 at(centre(40, 20).x, -0.05f);
        const int slot = add(RururuvoConstants::FT_MUD, at, at + Vector2(0.0f, 0.5f), 1.0f);
        particle(RururuvoConstants::FT_MUD, slot).mVariant = c.variant;
        w._resolveParticleCollisions();
        EXPECT_EQ(count(RururuvoConstants::FT_MUD), 0);
        EXPECT_EQ(w.mPlopsThisFrame, 1);
        // Painted around the open cell above the rock it hit.
        for (int y = 18; y <= 19; ++y)
            for (int x = 39; x <= 41; ++x)
                EXPECT_EQ(material(x, y), c.material) << x << "," << y;
        // The patch fills rows 18 and 19; the cell above must stay open, which bounds its height.
        EXPECT_EQ(material(40, 17), RururuvoConstants::MT_EMPTY);
    }
}

TEST_F(WorldFluidTerrainGLTest, LavaInAnEdgeCellMeltsADirtSideNeighbourInItsEighteenthPass)
{
    World& w = load(rockFloor());
    // One dirt cell standing on the rock surface, directly above the edge cell that the lava sinks
    // into.
    paint({"D"}, 40, 19);
    const Vector2 at(centre(40, 20).x, -0.05f);
    const int slot = add(RururuvoConstants::FT_LAVA, at);
    for (int pass = 1; pass <= 18; ++pass) {
        FluidParticle& lava = particle(RururuvoConstants::FT_LAVA, slot);
        // Resolving a collision moves the particle out of the outline, so it is put back at rest
        // before each pass. Without this, later passes would not heat the same cells.
        lava.mPos = at;
        lava.mOldPos = at;
        w._resolveParticleCollisions();
        EXPECT_EQ(material(40, 19), pass < 18 ? RururuvoConstants::MT_DIRT : RururuvoConstants::MT_EMPTY) << pass;
    }
    // The algaeGrowth field serves as the heat counter here: 18 passes of 3 make 54 in the edge
    // cell, and 18 passes of 1 make 18 at the corner.
    EXPECT_EQ(cell(40, 20).algaeGrowth, 54) << "the edge cell itself gets 3 a pass";
    EXPECT_EQ(cell(39, 21).algaeGrowth, 18) << "a corner neighbour 1";
}

TEST_F(WorldFluidTerrainGLTest, AnOutlineKeepsAFifthOfTheMotionIntoItAndAllOfTheMotionAlongIt)
{
    struct Case {
        const char* name;
        Vector2 motion;
        Vector2 after;
    };
    // The outline's normal points up, so y is the part going into it. It comes back reversed at a
    // fifth, -1 becoming 0.2, while x passes through unchanged.
    const Case cases[] = {
        {"straight down", Vector2(0, -1), Vector2(0, 0.2f)},
        {"sliding along", Vector2(1, 0), Vector2(1, 0)},
        {"down and along", Vector2(1, -1), Vector2(1, 0.2f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(rockFloor());
        const Vector2 at(centre(40, 20).x, -0.05f);
        // The previous point is the position minus the motion: for (1, -1) it lies one unit to the
        // left and one unit higher.
        const int slot = add(RururuvoConstants::FT_WATER, at, at - c.motion);
        w._resolveParticleCollisions();
        const FluidParticle& p = particle(RururuvoConstants::FT_WATER, slot);
        // The particle started at -0.05 and ends 0.1 above the outline, clear of the surface it
        // crossed.
        EXPECT_NEAR(p.mPos.y, 0.1f, 1e-6f) << "put on the outline's side";
        EXPECT_NEAR(p.mPos.x, at.x, 1e-6f);
        EXPECT_NEAR((p.mPos - p.mOldPos).x, c.after.x, 1e-5f);
        EXPECT_NEAR((p.mPos - p.mOldPos).y, c.after.y, 1e-5f);
    }
}

TEST_F(WorldFluidTerrainGLTest, AParticleInsideSolidTerrainGoesBackToWhereItCameIn)
{
    World& w = load(rockFloor());
    // Deep inside the rock, having come from the open cell above.
    const Vector2 inside = centre(40, 23);
    const Vector2 open = centre(40, 18);
    const int slot = add(RururuvoConstants::FT_WATER, inside, inside + Vector2(0.0f, 1.0f));
    FluidParticle& p = particle(RururuvoConstants::FT_WATER, slot);
    // The trail is filled by hand: its first entry is still inside the rock and the second is in
    // the open. The particle must skip the first and return to the second.
    p.mTrail[0] = inside;
    p.mTrail[1] = open;
    w._resolveParticleCollisions();
    EXPECT_EQ(p.mPos, open);
    EXPECT_EQ(p.mOldPos, open) << "it stands still there";
}

} // namespace
