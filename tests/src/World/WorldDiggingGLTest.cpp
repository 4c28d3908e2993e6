/*
 * Checks digging and filling of the terrain grid, along with the sounds, redraw flags and cell
 * searches that go with it. Tests load a field of dirt or open space, paint a few special cells
 * into it, call one world method and compare the cells around it. Cells are 0.8 units wide and
 * rows count downwards while world y grows upwards, which matters when radii are turned into
 * cells. The sound tests use a fixture of their own, because the sound manager has to be set up
 * before the world is loaded.
 */
#include "WorldFixture.h"

#include "Torvane/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;

// The base fixture's SetUp loads no level here, so a test loads its own, and loads again for a
// fresh grid in each case of a table.
class WorldDiggingGLTest : public WorldTestSupport::WorldFixture {
protected:
    // 90 x 56 cells of dirt: no edges anywhere.
    World& loadDirt() { return load(filled(80, 40, 'D')); }

    Vector2 centre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }
};

TEST_F(WorldDiggingGLTest, TouchDownClearsTheDirtWithinTheTouchRadiusOnly)
{
    World& w = loadDirt();
    // Rock, algae, coal and room resist the finger.
    paint({"RACM"}, 44, 19);
    const Vector2 finger = centre(45, 20);
    w.handleTouchDown(0, finger);
    ASSERT_EQ(w.mTouchEvents.size(), 1u);
    EXPECT_EQ(w.mTouchEvents[0].type, World::TET_DOWN);
    EXPECT_EQ(w.mTouchEvents[0].fromPosition, w.mTouchEvents[0].toPosition);

    // With no radius or materials given, the call clears dirt only, within 3 units, and returns
    // the kinds it removed.
    EXPECT_EQ(w._clearMaterialInCapsule(finger, finger), std::vector<int>{1});
    for (int x = 38; x <= 52; ++x) {
        for (int y = 13; y <= 27; ++y) {
            // The radius of 3 is compared strictly with the cell's centre. In cells that is dx² +
            // dy² up to 14: (3, 2) gives 13 and is cleared, (4, 0) gives 16 and stays. The loops
            // go 7 cells out, so they also catch digging too far.
            const bool inside = (centre(x, y) - finger).lengthSquared() < 9.0f;
            const bool resists = y == 19 && x >= 44 && x <= 47;
            if (resists)
                EXPECT_NE(material(x, y), 0) << x << "," << y;
            else
                EXPECT_EQ(material(x, y), inside ? 0 : 1) << x << "," << y;
        }
    }
    // The dots drawn for algae and coal are kept in maps apart from the grid, so they must outlast
    // a touch that leaves their cells alone.
    EXPECT_EQ(w.mAlgaeDots.count(GridCell(45, 19)), 1u);
    EXPECT_EQ(w.mCoalDots.count(GridCell(46, 19)), 1u);
}

TEST_F(WorldDiggingGLTest, ClearedKindsAreReportedOnceInTheOrderFirstMet)
{
    struct Case {
        const char* name;
        std::vector<int> materials;
        std::vector<int> reported;
    };
    // The order comes from the scan, column by column from the left, and not from the list passed
    // in. Column 41 is 2.4 units from the left end, inside the radius of 2.5, so dirt is met
    // before the rock in column 43. Coal in column 44 likewise comes before algae in column 45.
    const Case cases[] = {
        {"dirt listed twice, met before rock", {2, 1, 1}, {1, 2}},
        {"coal column before algae column", {5, 6}, {6, 5}},
        {"nothing listed matches", {3, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = loadDirt();
        // Column 43 is scanned before the coal and algae columns.
        paint({"R..", "R.A", "RC."}, 43, 19);
        const std::vector<int> reported = w._clearMaterialInCapsule(centre(44, 20), centre(46, 20), 2.5f,
                                                                    c.materials, false, false);
        EXPECT_EQ(reported, c.reported);
        // Only the second case lists algae and coal, so only there may their dots go along with
        // the cells.
        const bool decorationsCleared = c.reported == std::vector<int>{6, 5};
        EXPECT_EQ(w.mAlgaeDots.count(GridCell(45, 20)), decorationsCleared ? 0u : 1u);
        EXPECT_EQ(w.mCoalDots.count(GridCell(44, 21)), decorationsCleared ? 0u : 1u);
    }
}

TEST_F(WorldDiggingGLTest, SnappingMovesTheEndsToTheNearestGridCorner)
{
    for (bool snap : {false, true}) {
        SCOPED_TRACE(snap);
        World& w = loadDirt();
        // The top-left corner of cell (45, 20) is half a cell from its centre on both axes. The
        // point used is moved 0.2 back towards that centre, so the corner is still the nearest
        // one.
        const Vector2 corner = centre(45, 20) + Vector2(-0.4f, 0.4f);
        const Vector2 near = corner + Vector2(0.2f, -0.2f);
        // The radius of 0.58 just exceeds the 0.566 from a corner to the four centres around it,
        // so a snapped dig takes all four. Unsnapped, the centre of (45, 20) is 0.28 away but the
        // next nearest are 0.63, so one cell goes.
        w._clearMaterialInCapsule(near, near, 0.58f, {1}, false, false, snap);
        std::vector<GridCell> cleared;
        for (int x = 40; x <= 50; ++x)
            for (int y = 15; y <= 25; ++y)
                if (material(x, y) == 0)
                    cleared.push_back(GridCell(x, y));
        const std::vector<GridCell> expected =
            snap ? std::vector<GridCell>{GridCell(44, 19), GridCell(44, 20), GridCell(45, 19), GridCell(45, 20)}
                 : std::vector<GridCell>{GridCell(45, 20)};
        EXPECT_EQ(cleared, expected);
    }
}

class WorldDigSoundGLTest : public WorldDiggingGLTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the files are added to what it prepares. The sound
        // list must be in place before the manager reads it, and the output is chosen before init
        // so that no audio device is needed.
        WorldDiggingGLTest::SetUp();
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 8000, 0.5f);
        files->add("/Sfx/tone.wav", std::string(tone.begin(), tone.end()));
        files->add("/Audio/sounds.xml", std::string("<SoundList>"
                                                    "<Group id=\"0\"><Sound filename=\"/Sfx/tone.wav\"/></Group>"
                                                    "<Group id=\"1\" loop=\"yes\"><Sound filename=\"/Sfx/tone.wav\"/></Group>"
                                                    "<Group id=\"285\" loop=\"yes\"><Sound filename=\"/Sfx/tone.wav\"/></Group>"
                                                    "</SoundList>"));
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 8000);
    }

    void TearDown() override
    {
        WorldDiggingGLTest::TearDown();
        // The output choice is static and would otherwise carry over into later tests.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
    }

    static Torvane::SoundEffectInstance::SoundState state(const Torvane::SharedPtr<Torvane::SoundEffectInstance>& s)
    {
        return s->getState();
    }

    // The one-shot leaves no instance on the world to ask for its state, so its loaded resource
    // serves as evidence that it was played. Once loaded this stays true, so it can only show the
    // first play.
    bool oneShotLoaded() const
    {
        return bool(Torvane::SoundManager::getInstancePtr()->getSoundGroups().at(0).sounds[0].resource);
    }
};

TEST_F(WorldDigSoundGLTest, EachDigEventMakesItsOneSound)
{
    using State = Torvane::SoundEffectInstance;
    // The steps below share this world and depend on their order. The touch, the stroke and the
    // rock lie far enough apart that the default radius of 3 units, under 4 cells, never reaches
    // another step's ground. The stroke is repeated on purpose, as the second pass finds nothing
    // left to clear.
    World& w = load(filled(80, 40, 'D'));
    ASSERT_TRUE(w.mDigSound);
    ASSERT_TRUE(w.mDigLoopSound);

    // A touch-down that clears plays the one-shot and leaves the loops alone.
    w._clearMaterialInCapsule(centre(20, 20), centre(20, 20));
    EXPECT_TRUE(oneShotLoaded());
    EXPECT_NE(state(w.mDigSound), State::SS_PLAYING);
    EXPECT_NE(state(w.mDigLoopSound), State::SS_PLAYING);

    // A stroke through dirt keeps the dig loop going.
    w._clearMaterialInCapsule(centre(30, 20), centre(34, 20));
    EXPECT_EQ(state(w.mDigSound), State::SS_PLAYING);

    // Over open space the loop pauses.
    w._clearMaterialInCapsule(centre(30, 20), centre(34, 20));
    EXPECT_EQ(state(w.mDigSound), State::SS_PAUSED);

    // Rock, when a caller may clear it, starts the scrape loop for a quarter second.
    paint({"RRR"}, 50, 20);
    // Dirt around the rock is cleared by the same call, yet the dig loop stays paused: rock
    // decides which loop is heard. The timer still holds its full 0.25 because no update has run.
    w._clearMaterialInCapsule(centre(50, 20), centre(52, 20), 3.0f, {1, 2}, true, true);
    EXPECT_EQ(state(w.mDigLoopSound), State::SS_PLAYING);
    EXPECT_FLOAT_EQ(w.mDigLoopSoundTimer, 0.25f);
    EXPECT_EQ(state(w.mDigSound), State::SS_PAUSED);
}

TEST_F(WorldDiggingGLTest, RedrawFlagsReachTheBlocksNearACellsBorder)
{
    struct Case {
        const char* name;
        GridCell cell;
        std::vector<GridCell> blocks;
    };
    // Blocks are 32 cells wide. An offset of 10 or less within a block also flags the one before,
    // and 22 or more the one after. Cell 42 has offset 10, so blocks 0 and 1 are flagged; cell 43
    // flags block 1 alone. A coordinate of 48 has offset 16, which keeps that axis out of the
    // result. Neighbours beyond the grid are dropped: x = 88 has offset 24, but there is no block
    // 3.
    const Case cases[] = {
        {"x mod 32 = 10", GridCell(42, 48), {GridCell(0, 1), GridCell(1, 1)}},
        {"x mod 32 = 11", GridCell(43, 48), {GridCell(1, 1)}},
        {"x mod 32 = 21", GridCell(53, 48), {GridCell(1, 1)}},
        {"x mod 32 = 22", GridCell(54, 48), {GridCell(1, 1), GridCell(2, 1)}},
        {"y mod 32 = 10", GridCell(48, 42), {GridCell(1, 0), GridCell(1, 1)}},
        {"y mod 32 = 22", GridCell(48, 54), {GridCell(1, 1), GridCell(1, 2)}},
        {"corner", GridCell(42, 42), {GridCell(0, 0), GridCell(0, 1), GridCell(1, 0), GridCell(1, 1)}},
        {"grid's top-left", GridCell(5, 5), {GridCell(0, 0)}},
        {"grid's bottom-right", GridCell(88, 135), {GridCell(2, 3), GridCell(2, 4)}},
    };
    World& w = load(filled(80, 120, 'D'));
    // The grid is 90 by 136 cells with its margins, and the block counts round up: 90 / 32 gives 3
    // and 136 / 32 gives 5.
    ASSERT_EQ(w.mDirtyBlocks->width, 3);
    ASSERT_EQ(w.mDirtyBlocks->height, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading and the case before leave flags behind, so they are cleared before the call
        // under test.
        clearDirtyBlocks();
        w._flagCellForRedraw(c.cell);
        std::vector<GridCell> flagged = dirtyBlocks();
        std::vector<GridCell> expected = c.blocks;
        std::sort(flagged.begin(), flagged.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(flagged, expected);
    }
}

TEST_F(WorldDiggingGLTest, NearestCellSearchesLookInRingsAndAlongPaths)
{
    struct Case {
        const char* name;
        std::vector<GridCell> rock;
        int radius;
        GridCell found;
    };
    const GridCell start(45, 20);
    // Getting the start back means that nothing was found. Rings beyond 7 are not searched even
    // with a radius of 20, and a radius of 1 does not look at the neighbours at all. Within ring 1
    // the cell right of centre is met before the one on the left.
    const Case cases[] = {
        {"ring 7 is searched", {GridCell(52, 20)}, 20, GridCell(52, 20)},
        {"ring 8 is not", {GridCell(53, 20)}, 20, start},
        {"radius 1 returns the start", {GridCell(46, 20)}, 1, start},
        {"top row outward from the centre column", {GridCell(44, 19), GridCell(46, 19)}, 3, GridCell(46, 19)},
        {"the nearer ring wins", {GridCell(45, 24), GridCell(47, 21)}, 8, GridCell(47, 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = loadDirt();
        for (const GridCell& rock : c.rock)
            paint({"R"}, rock.x, rock.y);
        EXPECT_EQ(w._getClosestGridCell(start, c.radius, RururuvoConstants::MT_ROCK), c.found);
    }

    World& w = loadDirt();
    paint({"R"}, 49, 23);
    // The rock at (49, 23) is the exact midpoint of the first path, (4, 3) of (8, 6) cells. The
    // second path runs along row 20 and misses it, so the start comes back.
    EXPECT_EQ(w._getClosestGridCellAlongPath(start, GridCell(53, 26), RururuvoConstants::MT_ROCK), GridCell(49, 23));
    EXPECT_EQ(w._getClosestGridCellAlongPath(start, GridCell(53, 20), RururuvoConstants::MT_ROCK), start);
    // From (47, 21) the rock is about 2.26 units away, within 3. From (44, 23) it is 5 cells, or 4
    // units, away. A radius of 0 still tests the cell under the point.
    EXPECT_TRUE(w._isMaterialInCircle(centre(47, 21), 3.0f, RururuvoConstants::MT_ROCK));
    EXPECT_TRUE(w._isMaterialInCircle(centre(49, 23), 0.0f, RururuvoConstants::MT_ROCK));
    EXPECT_FALSE(w._isMaterialInCircle(centre(44, 23), 3.0f, RururuvoConstants::MT_ROCK));
}

TEST_F(WorldDiggingGLTest, PlopFillsThePatchAndClosesOneCellGaps)
{
    struct Case {
        const char* name;
        int solidDx;
        int solidDy;
        int gapDx;
        int gapDy;
    };
    // The rock is placed so that a single empty cell separates it from the 3 x 3 patch, whose
    // cells reach 1 from the middle. For "right", the patch ends at dx = 1, the rock is at 3 and
    // the gap at 2.
    const Case cases[] = {
        {"right", 3, 0, 2, 0},        {"above", 0, -3, 0, -2},       {"left", -3, 0, -2, 0},
        {"below", 0, 3, 0, 2},         {"corner side", -3, -1, -2, -1}, {"corner", -2, -3, -2, -2},
        {"corner top", 1, 3, 1, 2},    {"diagonal corner", 3, 2, 2, 2},
    };
    const int x = 45;
    const int y = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        paint({"R"}, x + c.solidDx, y + c.solidDy);
        clearDirtyBlocks();
        w._plopOntoGrid3x3(RururuvoConstants::MT_DIRT, x, y);
        int painted = 0;
        for (int cy = y - 4; cy <= y + 4; ++cy)
            for (int cx = x - 4; cx <= x + 4; ++cx)
                painted += material(cx, cy) == RururuvoConstants::MT_DIRT;
        // Nine cells of the patch plus the one filled gap. The rock is not dirt and so is not
        // counted, and more than 10 would mean that cells without a solid neighbour were filled
        // too.
        EXPECT_EQ(painted, 10);
        EXPECT_EQ(material(x + c.gapDx, y + c.gapDy), RururuvoConstants::MT_DIRT);
        EXPECT_FALSE(dirtyBlocks().empty());
    }

    World& w = load(filled(80, 40, '.'));
    // Part of the patch lies off the grid here. The cells on the grid are still painted, and (2,
    // 0), just outside the patch, stays empty.
    w._plopOntoGrid3x3(RururuvoConstants::MT_DIRT, 0, 0);
    EXPECT_EQ(material(1, 1), RururuvoConstants::MT_DIRT);
    EXPECT_EQ(material(2, 0), RururuvoConstants::MT_EMPTY);
}

} // namespace
