#include "World/TerrainLayer.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Rururuvo::TerrainLayer;
using Torvane::GraphicsGL;
using Torvane::Vector2;

class TerrainLayerTest : public TestSupport::GLTest {
protected:
    // What one frame asked of the terrain.
    struct Frame {
        bool layered = false;
        // Times the layer was drawn into (each draws the terrain and then its coverage).
        int redraws = 0;
    };

    // A 4 x 4 unit square of terrain at the origin, red as it looks.
    void drawTerrain(bool coverage)
    {
        if (coverage)
            ++mRedraws;
        static const GLfloat square[8] = {0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f};
        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::disableTextureClientState();
        GraphicsGL::disableColorClientState();
        GraphicsGL::enableVertexClientState();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (!coverage)
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glVertexPointer(2, GL_FLOAT, 0, square);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    void startFrame(Vector2 position, Vector2 size)
    {
        GraphicsGL::bindFramebuffer(static_cast<int>(gl().framebuffer()));
        GraphicsGL::setViewport(0, 0, gl().width(), gl().height());
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Torvane::SpriteBatch::setCameraProjectionMatrix(position, size);
    }

    // One frame as the world draws it: through the layer, or straight when it declines.
    Frame frame(Vector2 position, Vector2 size, const std::vector<uint32_t>& textures = {1u})
    {
        startFrame(position, size);
        mRedraws = 0;
        Frame f;
        f.layered = mLayer.draw(position, size, kTerrainBox, textures, [this](bool coverage) { drawTerrain(coverage); });
        if (!f.layered)
            drawTerrain(false);
        f.redraws = mRedraws;
        mShown = gl().readAll();
        return f;
    }

    std::vector<uint8_t> drawnStraight(Vector2 position, Vector2 size)
    {
        startFrame(position, size);
        drawTerrain(false);
        return gl().readAll();
    }

    const Torvane::AABB kTerrainBox{Vector2(-1.0f, -1.0f), Vector2(5.0f, 5.0f)};
    TerrainLayer mLayer;
    int mRedraws = 0;
    std::vector<uint8_t> mShown;
};

// A moving view draws the terrain straight every frame and never into the
// layer; the layer is drawn into once when the view comes to rest, then only
// copied, and whatever the frame, the picture is the terrain's own.
TEST_F(TerrainLayerTest, AMovingViewIsDrawnStraightAndTheLayerIsDrawnOnceItRests)
{
    const Vector2 size(16.0f, 16.0f);
    struct Step {
        const char* what;
        Vector2 position;
        Vector2 size;
        bool layered;
        int redraws;
    };
    const Step steps[] = {
        {"first view", Vector2(1.0f, 2.0f), size, false, 0},
        {"first view at rest", Vector2(1.0f, 2.0f), size, true, 1},
        {"still at rest", Vector2(1.0f, 2.0f), size, true, 0},
        {"panning", Vector2(1.25f, 2.0f), size, false, 0},
        {"panning on", Vector2(1.5f, 1.75f), size, false, 0},
        {"panning on", Vector2(1.75f, 1.5f), size, false, 0},
        {"at rest after the pan", Vector2(1.75f, 1.5f), size, true, 1},
        {"still at rest", Vector2(1.75f, 1.5f), size, true, 0},
        {"zooming", Vector2(1.75f, 1.5f), Vector2(12.0f, 12.0f), false, 0},
        {"at rest after the zoom", Vector2(1.75f, 1.5f), Vector2(12.0f, 12.0f), true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Frame f = frame(step.position, step.size);
        EXPECT_EQ(f.layered, step.layered);
        EXPECT_EQ(f.redraws, step.redraws);
        const std::vector<uint8_t> straight = drawnStraight(step.position, step.size);
        EXPECT_TRUE(mShown == straight);
        EXPECT_TRUE(std::find(straight.begin(), straight.end(), uint8_t{255}) != straight.end()) << "terrain in view";
    }
}

// At rest, what went stale is drawn into the layer again on the next frame,
// once; a move in between leaves it to the rebuild after the move.
TEST_F(TerrainLayerTest, StaleTerrainIsDrawnIntoTheLayerOnceAtRest)
{
    const Vector2 at(1.0f, 2.0f);
    const Vector2 size(16.0f, 16.0f);
    frame(at, size);
    frame(at, size);

    mLayer.invalidate(Torvane::AABB(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)));
    EXPECT_EQ(frame(at, size).redraws, 1) << "a dug box";
    EXPECT_EQ(frame(at, size).redraws, 0);

    EXPECT_EQ(frame(at, size, {2u}).redraws, 1) << "new ground textures";
    EXPECT_EQ(frame(at, size, {2u}).redraws, 0);

    mLayer.forget();
    EXPECT_EQ(frame(at, size, {2u}).redraws, 1) << "a lost context";

    const Vector2 moved(2.0f, 2.0f);
    mLayer.invalidate(Torvane::AABB(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)));
    EXPECT_EQ(frame(moved, size, {2u}).redraws, 0) << "dug while moving";
    EXPECT_EQ(frame(moved, size, {2u}).redraws, 1);
    EXPECT_TRUE(mShown == drawnStraight(moved, size));
}

} // namespace
