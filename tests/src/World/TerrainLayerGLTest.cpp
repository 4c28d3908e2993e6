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

// A view is drawn straight while it moves and for the first frames of each
// rest (a fresh view for none, each wasted layer doubling the wait); the frame
// that ends the wait draws the whole layer once, later ones only copy it;
// whatever the frame, the picture is the terrain's own.
TEST_F(TerrainLayerTest, AViewIsDrawnStraightUntilItHasRestedThenTheLayerIsDrawnOnce)
{
    const Vector2 size(16.0f, 16.0f);
    const Vector2 zoomed(12.0f, 12.0f);
    // `frames` frames of one view (the first of them a move when the view
    // differs from the last step's), of which `layered` went through the layer
    // and `redraws` drew into it.
    struct Step {
        const char* what;
        Vector2 position;
        Vector2 size;
        int frames;
        int layered;
        int redraws;
    };
    const Step steps[] = {
        {"first view", Vector2(1.0f, 2.0f), size, 1, 0, 0},
        {"resting", Vector2(1.0f, 2.0f), size, 1, 1, 1},
        {"still resting", Vector2(1.0f, 2.0f), size, 3, 3, 0},
        {"panning, the layer wasted", Vector2(1.25f, 2.0f), size, 1, 0, 0},
        {"panning on", Vector2(1.5f, 1.75f), size, 1, 0, 0},
        {"resting one frame short of the doubled wait", Vector2(1.75f, 1.5f), size, 1, 0, 0},
        {"moving again", Vector2(1.5f, 1.5f), size, 1, 0, 0},
        {"resting after the move", Vector2(1.5f, 1.5f), size, 3, 2, 1},
        {"zooming", Vector2(1.5f, 1.5f), zoomed, 1, 0, 0},
        {"resting after the zoom", Vector2(1.5f, 1.5f), zoomed, 5, 2, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        int layered = 0;
        int redraws = 0;
        const std::vector<uint8_t> straight = drawnStraight(step.position, step.size);
        ASSERT_TRUE(std::find(straight.begin(), straight.end(), uint8_t{255}) != straight.end()) << "terrain in view";
        for (int i = 0; i < step.frames; ++i) {
            const Frame f = frame(step.position, step.size);
            layered += f.layered ? 1 : 0;
            redraws += f.redraws;
            ASSERT_TRUE(mShown == straight) << "frame " << i;
        }
        EXPECT_EQ(layered, step.layered);
        EXPECT_EQ(redraws, step.redraws);
    }
}

// At rest, what went stale is drawn into the layer again on the next frame,
// once; a move in between leaves it to the rebuild once the view has rested.
TEST_F(TerrainLayerTest, StaleTerrainIsDrawnIntoTheLayerOnceAtRest)
{
    const Vector2 at(1.0f, 2.0f);
    const Vector2 size(16.0f, 16.0f);
    // Frames until one goes through the layer, and what that one drew into it.
    auto restUntilLayered = [&](Vector2 position, const std::vector<uint32_t>& textures) {
        int redraws = 0;
        for (int i = 0; i <= Rururuvo::TerrainLayerSchedule::kRestBeforeLayer; ++i) {
            const Frame f = frame(position, size, textures);
            redraws += f.redraws;
            if (f.layered)
                return redraws;
        }
        ADD_FAILURE() << "never layered";
        return redraws;
    };
    EXPECT_EQ(restUntilLayered(at, {1u}), 1);

    mLayer.invalidate(Torvane::AABB(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)));
    EXPECT_EQ(frame(at, size).redraws, 1) << "a dug box";
    EXPECT_EQ(frame(at, size).redraws, 0);

    EXPECT_EQ(frame(at, size, {2u}).redraws, 1) << "new ground textures";
    EXPECT_EQ(frame(at, size, {2u}).redraws, 0);

    mLayer.forget();
    EXPECT_EQ(frame(at, size, {2u}).redraws, 1) << "a lost context";

    const Vector2 moved(2.0f, 2.0f);
    mLayer.invalidate(Torvane::AABB(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)));
    EXPECT_EQ(restUntilLayered(moved, {2u}), 1) << "dug while moving";
    EXPECT_TRUE(mShown == drawnStraight(moved, size));
    EXPECT_EQ(frame(moved, size, {2u}).redraws, 0);
}

} // namespace
