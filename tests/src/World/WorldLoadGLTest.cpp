/*
 * Checks how a terrain image becomes a World: grid size, materials, fluid seeds, dots and room
 * position, then the textures, particles and GL buffers that follow. The load runs in stages: the
 * image builds the grid, then the level file is read, and after it the effects are set up and the
 * callback fires. Tests that need the finished world use load(); those that look between the
 * stages or at a failure use startLoad() and, with deferred files, deliver the answers themselves.
 */
#include "WorldFixture.h"

#include "Graphics/GLHeaders.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;

constexpr float kCell = 0.8f;

class WorldLoadGLTest : public WorldTestSupport::WorldFixture {
};

// Expected material of one cell.
struct CellMaterial {
    // Grid cell, not image pixel; the two differ by the column offset described in the cases
    // below.
    int x;
    int y;
    int material;
};

struct GeometryCase {
    const char* name;
    std::vector<std::string> rows;
    int columns;
    // The expected grid rows; the underscore keeps it apart from rows, the image.
    int rows_;
    std::vector<CellMaterial> cells;
};

std::vector<std::string> withColumns(int width, int height, std::initializer_list<std::pair<int, char>> columns)
{
    // Paints whole columns from top to bottom, so a test can check any row. Column numbers must be
    // below width, as the index is not checked.
    std::vector<std::string> rows = filled(width, height, '.');
    for (std::string& row : rows)
        for (const auto& column : columns)
            row[static_cast<size_t>(column.first)] = column.second;
    return rows;
}

TEST_F(WorldLoadGLTest, ImageSizeSetsTheGridAndItsBorderCellsRepeatTheEdgePixels)
{
    // Bands two pixels wide, so that the terrain clean-up at load keeps them.
    std::vector<std::string> tall = filled(10, 120, '.');
    tall.back() = std::string(10, 'R');
    // N is 80 here. For 60 pixels, cell x reads pixel x - 5, held to 0 to 59: cell 6 is pixel 1
    // (dirt), cell 7 pixel 2 (empty), cell 63 pixel 58 (rock). For 100 pixels, cell x reads pixel
    // x + 5: cell 0 is pixel 5 (rock), cell 89 pixel 94. Four image rows plus 16 give 20 grid
    // rows.
    const std::vector<GeometryCase> cases = {
        // Narrow: five repeated edge columns on each side (offset -5).
        {"60 wide", withColumns(60, 4, {{0, 'D'}, {1, 'D'}, {58, 'R'}, {59, 'R'}}), 70, 20,
         {{0, 5, 1}, {4, 3, 1}, {6, 5, 1}, {7, 5, 0}, {62, 5, 0}, {63, 5, 2}, {69, 3, 2}}},
        // Wide: cut to the middle N + 10 columns (offset 5).
        {"100 wide",
         withColumns(100, 4, {{0, 'D'}, {4, 'D'}, {5, 'R'}, {6, 'R'}, {93, 'R'}, {94, 'R'}, {95, 'D'}, {99, 'D'}}), 90,
         20, {{0, 5, 2}, {1, 5, 2}, {2, 5, 0}, {87, 5, 0}, {88, 5, 2}, {89, 5, 2}}},
        // 16 extra rows repeat the last pixel row.
        {"120 high", tall, 20, 136, {{5, 118, 0}, {7, 119, 2}, {7, 135, 2}}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(c.rows);
        ASSERT_TRUE(w.mGrid);
        EXPECT_EQ(w.mGrid->columns, c.columns);
        EXPECT_EQ(w.mGrid->rows, c.rows_);
        for (const CellMaterial& expected : c.cells)
            EXPECT_EQ(material(expected.x, expected.y), expected.material) << expected.x << "," << expected.y;
        // Counts dirt over a whole row to catch cells the samples miss. At 60 wide it is five
        // repeated columns plus the two painted ones, 7; at 100 wide the dirt lies in the columns
        // cut off, so 0.
        int dirt = 0;
        for (int x = 0; x < c.columns; ++x)
            dirt += material(x, 5) == 1;
        EXPECT_EQ(dirt, c.name == std::string("60 wide") ? 7 : 0);

        // A box of columns x rows cells centred at (0, -8c), row 0 at the top.
        EXPECT_NEAR(w.mWorldBounds.Min.x, -c.columns * kCell / 2, 1e-4);
        EXPECT_NEAR(w.mWorldBounds.Max.x, c.columns * kCell / 2, 1e-4);
        EXPECT_NEAR(w.mWorldBounds.Min.y, -8 * kCell - c.rows_ * kCell / 2, 1e-4);
        EXPECT_NEAR(w.mWorldBounds.Max.y, -8 * kCell + c.rows_ * kCell / 2, 1e-4);
        const Vector2 topLeft = w.mGrid->getCellPos(GridCell(0, 0));
        // Cell positions are centres, so the first one lies half a cell inside the corner of the
        // box.
        EXPECT_NEAR(topLeft.x, w.mWorldBounds.Min.x + kCell / 2, 1e-4);
        EXPECT_NEAR(topLeft.y, w.mWorldBounds.Max.y - kCell / 2, 1e-4);
    }
}

// 90 pixels wide under N = 80: no offset, cell x reads pixel x. Rows 3 to
// 19 repeat pixel row 3: bands of each material, three cells wide.
std::vector<std::string> paletteLevel()
{
    std::vector<std::string> rows = filled(90, 4, '.');
    // Seeds in columns 0 to 2, coal in 4 to 6, room markers in 8 to 11. They end at row 2, because
    // row 3 is the one repeated downwards. The x is a pure red pixel inside the coal, and the w at
    // (5, 2) is a seed below it.
    rows[0].replace(0, 12, "www.CCC.MMMM");
    rows[1].replace(0, 12, "www.CCx.MMMM");
    rows[2].replace(0, 12, "www.Cw..MMMM");
    rows[3].replace(20, 18, "AAA...DDDRRRHHHSSS");
    return rows;
}

TEST_F(WorldLoadGLTest, PaletteColoursBecomeMaterialsSeedsDotsAndTheRoom)
{
    World& w = load(paletteLevel());
    ASSERT_TRUE(w.mMaterialGrid);

    // Seeds fall on the diagonals x mod 3 = y mod 3 only; seeded cells stay empty.
    EXPECT_EQ(particleCells(RururuvoConstants::FT_WATER),
              (std::vector<GridCell>{GridCell(0, 0), GridCell(1, 1), GridCell(2, 2), GridCell(5, 2)}));
    // Cell (5, 2) is seeded since 5 and 2 both leave 2 when divided by 3. Cell (1, 0) has the same
    // colour but leaves 1 and 0, so it gets no seed; it is open all the same.
    EXPECT_EQ(material(5, 2), 0);
    EXPECT_EQ(cell(5, 2).collisionStatus, World::CS_OPEN);
    EXPECT_EQ(cell(1, 0).collisionStatus, World::CS_OPEN);

    // Pure red is nearest to the coal colour.
    EXPECT_EQ(material(6, 1), RururuvoConstants::MT_COAL);
    // Row by row, left to right. Row 2 has a single coal cell, since (5, 2) is a seed and (6, 2)
    // is empty.
    const std::vector<GridCell> coalInScanOrder = {GridCell(4, 0), GridCell(5, 0), GridCell(6, 0), GridCell(4, 1),
                                                   GridCell(5, 1), GridCell(6, 1), GridCell(4, 2)};
    ASSERT_EQ(w.mCoalDots.size(), coalInScanOrder.size());
    for (size_t i = 0; i < coalInScanOrder.size(); ++i) {
        const World::CoalDot& dot = w.mCoalDots.at(coalInScanOrder[i]);
        // Every third coal cell in scan order has haze, starting with the first: indices 0, 3 and
        // 6, which are (4, 0), (4, 1) and (4, 2). A different scan order would move the haze.
        EXPECT_EQ(dot.hasHaze, i % 3 == 0) << "coal cell " << i + 1;
        EXPECT_EQ(dot.position, w.mGrid->getCellPos(coalInScanOrder[i]));
    }

    ASSERT_EQ(w.mAlgaeDots.count(GridCell(21, 10)), 1u);
    EXPECT_GE(w.mAlgaeDots.at(GridCell(21, 10)).timer, 0.5f);
    // Samples the middle column of each three-cell band: 21, 24, 27 and so on to 36. Every
    // material except 0 counts as inside.
    const int bandMaterials[] = {5, 0, 1, 2, 3, 4};
    for (int band = 0; band < 6; ++band) {
        const int x = 21 + 3 * band;
        EXPECT_EQ(material(x, 10), bandMaterials[band]) << x;
        EXPECT_EQ(cell(x, 10).collisionStatus, bandMaterials[band] ? World::CS_INSIDE : World::CS_OPEN) << x;
    }

    // 4 x 3 marker cells: the room sits at the rectangle's centre.
    const Vector2 a = w.mGrid->getCellPos(GridCell(8, 0));
    // Columns 8 to 11 have their centre 1.5 cells right of column 8, and rows 0 to 2 have theirs
    // one cell below row 0.
    EXPECT_NEAR(w.mRoomPosition.x, a.x + 1.5f * kCell, 1e-4);
    EXPECT_NEAR(w.mRoomPosition.y, a.y - kCell, 1e-4);
    EXPECT_EQ(material(9, 1), RururuvoConstants::MT_ROOM_MARKER);
}

TEST_F(WorldLoadGLTest, RoomMarkersPlaceTheRoom)
{
    struct Case {
        const char* name;
        int markers;
    };
    for (const Case& c : {Case{"none", 0}, Case{"one cell", 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = filled(90, 3, 'D');
        if (c.markers)
            rows[1][20] = 'M';
        World& w = load(rows);
        // Without a marker the room position stays at (-1, -1); a single marker puts the room at
        // that cell's centre. The image is 90 pixels wide, so pixel (20, 1) is cell (20, 1).
        const Vector2 expected = c.markers ? w.mGrid->getCellPos(GridCell(20, 1)) : Vector2(-1.0f, -1.0f);
        EXPECT_EQ(w.mRoomPosition, expected);
    }
}

// The expected names in load order. The test compares them index by index, so a texture added to
// the world has to be entered here at the same place.
std::vector<std::string> effectTextureNames()
{
    std::vector<std::string> names;
    // Both ends are included: add("/Textures/DIG_", 1, 17) gives 17 names.
    auto add = [&](const std::string& prefix, int from, int to) {
        for (int i = from; i <= to; ++i)
            names.push_back(prefix + std::to_string(i) + ".png");
    };
    add("/Textures/DIG_", 1, 17);
    add("/Textures/EXPLODE_FRAG_", 1, 6);
    names.insert(names.end(), {"/Textures/Bubble_MURKY.png", "/Textures/Bubble_SLUDGE.png"});
    add("/Textures/STEAM_", 1, 3);
    names.insert(names.end(), {"/Textures/STEAM_MURKY.png", "/Textures/SPRAY_MURKY.png", "/Textures/SPRAY_SLUDGE.png",
                               "/Textures/EXIT.png", "/Textures/EXPLODE_BLAST.png", "/Textures/Pulse_Pulse.png"});
    for (const char* kind : {"water", "poison", "ooze", "steam", "mud"})
        add(std::string("/Textures/converter_") + kind + "_", 0, 1);
    add("/Textures/ember_", 0, 1);
    add("/Textures/frost_", 0, 2);
    names.insert(names.end(),
                 {"/Textures/frost_glow.png", "/Textures/frost_snowflake.png", "/Textures/frost_sparkle.png"});
    add("/Textures/poison_duck_", 0, 1);
    names.insert(names.end(), {"/Textures/gift_particle_red_01.png", "/Textures/gift_particle_red_02.png",
                               "/Textures/magic_puff.png", "/Textures/magic_star_green.png",
                               "/Textures/magic_star_yellow.png", "/Textures/bubble_mud.png"});
    return names;
}

TEST_F(WorldLoadGLTest, LoadPreparesTheSecondStageAndCallsBackOnce)
{
    World& w = load(filled(90, 8, 'D'));
    EXPECT_EQ(loadedCalls, 1);
    EXPECT_FALSE(w.mLoadFailed);
    EXPECT_EQ(w.mPendingLoads, 0);
    // Dirt (1) is the one diggable material when the level asks for nothing else.
    EXPECT_EQ(w.mDiggableMaterials, std::vector<int>{1});
    ASSERT_TRUE(w.mEffectParticles);
    EXPECT_EQ(w.mEffectParticles->mMaxParticles, 500u);
    EXPECT_EQ(w.mHazeParticles->mMaxParticles, 15u);
    EXPECT_FLOAT_EQ(w.mWindRibbonsBack->mIntegrator.mDamping, -0.02f);

    const std::vector<std::string> names = effectTextureNames();
    // Guards the list above against slips of its own, before the world is measured by it.
    ASSERT_EQ(names.size(), 60u);
    ASSERT_EQ(w.mEffectTextures.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(w.mEffectTextures[i]) << i;
        EXPECT_EQ(w.mEffectTextures[i]->getFileName(), names[i]) << i;
    }
    ASSERT_EQ(w.mCoalTextures.size(), 5u);
    EXPECT_EQ(w.mCoalTextures[4]->getFileName(), "/Textures/coal_4.png");
    EXPECT_EQ(w.mRoomTexture->getFileName(), "/Textures/room.png");
    EXPECT_EQ(w.mWindRibbonTexture->getFileName(), "/Textures/particle_wind_ribbon_4.png");
    EXPECT_EQ(files->readsOf(kLevelFile), 1);
}

TEST_F(WorldLoadGLTest, DeferredLevelFileFinishesTheLoadWhenItArrives)
{
    serve(filled(90, 4, 'D'));
    // Reads now wait until deliver() is called, which lets the test stop the load between its
    // stages.
    files->deferred = true;
    // Bounded to ten rounds, so that a load that never asks for the level file fails at the check
    // below instead of looping forever.
    startLoad();
    // Answer reads until the level file has been asked for.
    for (int guard = 0; guard < 10 && files->readsOf(kLevelFile) == 0; ++guard)
        files->deliver();
    ASSERT_EQ(files->readsOf(kLevelFile), 1);
    EXPECT_EQ(loadedCalls, 0);
    // The state between the stages: the image has built the grid, but the effects wait for the
    // level file and the callback has not fired.
    EXPECT_TRUE(world->mGrid);
    EXPECT_FALSE(world->mEffectParticles);
    files->deliver();
    EXPECT_EQ(loadedCalls, 1);
    // One more round of answers must not complete the load a second time.
    files->deliver();
    EXPECT_EQ(loadedCalls, 1);
}

TEST_F(WorldLoadGLTest, MissingTerrainImageFailsTheLoadAndStillCallsBackOnce)
{
    // The level file is served although the image is not, so zero reads of it show that the load
    // stopped at the missing image and not for lack of the file.
    files->add(kLevelFile, std::string("<Objects/>"));
    World& w = startLoad();
    EXPECT_EQ(loadedCalls, 1);
    EXPECT_TRUE(w.mLoadFailed);
    EXPECT_FALSE(w.mGrid);
    EXPECT_FALSE(w.mMaterialGrid);
    EXPECT_FALSE(w.mFluids);
    EXPECT_EQ(w.mRoomPosition, Vector2(-1.0f, -1.0f));
    EXPECT_EQ(files->readsOf(kLevelFile), 0);
}

TEST_F(WorldLoadGLTest, DraskelPacksBurnCoalGrey)
{
    struct Case {
        const char* pack;
        size_t colours;
        Torvane::Color first;
    };
    for (const Case& c : {Case{"LP_BONUS_DRASKEL", 4, Torvane::Color(191, 191, 191, 255)},
                          Case{"LP_DRASKEL", 4, Torvane::Color(191, 191, 191, 255)},
                          Case{"LP_GARDEN", 3, Torvane::Color(255, 218, 148, 255)}}) {
        SCOPED_TRACE(c.pack);
        // A static setting that is read during the load, so it has to be set first. Both Draskel
        // packs expect four colours starting with grey, the other pack three starting with a warm
        // tone.
        Rururuvo::GameSettings::currentLevelPackName = c.pack;
        World& w = load(filled(90, 2, 'D'));
        ASSERT_EQ(w.mCoalColours.size(), c.colours);
        EXPECT_EQ(w.mCoalColours[0], c.first);
    }
}

GLint bufferSize(GLuint name)
{
    // If the query fails, GL leaves the variable alone and -1 comes back, which matches no
    // expected size. A GL context must be current, and the array buffer binding is 0 afterwards.
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

TEST_F(WorldLoadGLTest, EveryBlockGetsItsSixBuffersAndTheWorldDeletesThem)
{
    // 80 x 120 pixels under N = 80: 90 x 136 cells.
    World& w = load(filled(80, 120, 'D'));
    ASSERT_EQ(w.mGrid->columns, 90);
    ASSERT_EQ(w.mGrid->rows, 136);
    ASSERT_EQ(w.mFillBuffers->width, 3);
    ASSERT_EQ(w.mFillBuffers->height, 5);
    EXPECT_EQ(w.mBlockGrid->columns, 3);
    EXPECT_EQ(w.mDirtyBlocks->width * w.mDirtyBlocks->height, 15);

    // Collects the names of 15 blocks with four fill and two edge buffers each. A set drops
    // duplicates, so a size of 90 proves that no two blocks or materials share a buffer.
    std::set<GLuint> names;
    for (int block = 0; block < 15; ++block) {
        const auto& fill = w.mFillBuffers->data[block];
        const auto& edge = w.mEdgeBuffers->data[block];
        ASSERT_EQ(fill.size(), 4u);
        ASSERT_EQ(edge.size(), 2u);
        for (int material = 1; material <= 4; ++material) {
            EXPECT_EQ(bufferSize(fill.at(material).buffer), 24000);
            names.insert(fill.at(material).buffer);
        }
        for (int material = 1; material <= 2; ++material) {
            EXPECT_EQ(bufferSize(edge.at(material).buffer), 12000);
            names.insert(edge.at(material).buffer);
        }
    }
    EXPECT_EQ(names.size(), 90u);
    // Destroys the world while the GL context is still there to be asked. The names were copied
    // into the set, because the world's own lists are gone after this.
    world.reset();
    for (GLuint name : names)
        EXPECT_FALSE(glIsBuffer(name)) << name;
}

} // namespace
