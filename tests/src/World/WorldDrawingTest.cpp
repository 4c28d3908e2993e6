/*
 * Checks drawing decisions that can be seen without a GL context: colours, texture rectangles and
 * the quads queued in a sprite batch. The worlds are built directly, without loading a level, and
 * filled by hand with just what the called method reads. The fixture resets the shared settings,
 * sound and tweak values on both sides of a test, because they are static and would leak into
 * others.
 */
#include "Game/GameSettings.h"
#include "Graphics/SpriteBatch.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rururuvo::GameSettings;
using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Color;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Texture;
using Torvane::Vector2;

class WorldDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only fatal messages are logged during a test; TearDown sets the threshold back to 0.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::SoundManager::teardown();
        Torvane::ValueTweaker::reset();
        GameSettings::resetState();
    }

    void TearDown() override
    {
        Torvane::SoundManager::teardown();
        Torvane::ValueTweaker::reset();
        GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }
};

TEST_F(WorldDrawingTest, CoalGlowFadesWithBurnTime)
{
    struct Case {
        float burnTime;
        bool greyPack;
        Color glow;
    };
    // From burn time 0 to 2 the red, green and blue each fall by 19 and the alpha by 21. By 4 the
    // alpha has reached 0 and stays there at 6. The grey pack has equal channels with the same
    // starting alpha.
    const Case cases[] = {
        {0.0f, false, Color(61, 52, 35, 39)},
        {2.0f, false, Color(42, 33, 16, 18)},
        {4.0f, false, Color(255, 167, 0, 0)},
        {6.0f, false, Color(255, 167, 0, 0)},
        {0.0f, true, Color(35, 35, 35, 39)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.burnTime << (c.greyPack ? " grey" : ""));
        const Color glow = World::_coalGlowColor(c.burnTime, c.greyPack);
        EXPECT_EQ(glow.a, c.glow.a);
        // At alpha 0 the glow is invisible, so its other channels are not compared.
        if (c.glow.a > 0) {
            EXPECT_EQ(glow, c.glow);
        }
    }
}

TEST_F(WorldDrawingTest, OverlayDriftsSidewaysWithLevelTimeAndRunsItsVDownwards)
{
    World world(0.8f, 80);
    world.mLevelTime = 100.0f;
    const Torvane::Rect uv = world._overlayTextureRect();
    // The sideways offset is computed in floats and gets a tolerance. The v values are exact: they
    // start at 1 and run by -1 down to 0.
    EXPECT_NEAR(uv.position.x, -0.35f, 1e-5);
    EXPECT_EQ(uv.position.y, 1.0f);
    EXPECT_EQ(uv.size, Vector2(1.0f, -1.0f));
}

TEST_F(WorldDrawingTest, OnlyCoalWithTheGlowFlagGlowsAndInTheGreyPackOnlyThatPack)
{
    World world(0.8f, 80);
    SharedPtr<Texture> texture(new Texture("/Textures/plain.png", Torvane::TT_TEXTURE_2D));
    world.mCoalTextures = {texture};
    // The full number of effect textures is filled in, so whichever entry the glow uses is
    // present.
    world.mEffectTextures.assign(World::kEffectTextureCount, texture);
    World::CoalDot dot{};
    dot.size = Vector2(2.0f, 2.0f);
    dot.color = Color(1, 2, 3, 255);
    dot.glow = 0.0f;
    // The two dots differ only in this flag and share one colour, so a single glow must belong to
    // the first dot.
    dot.hasHaze = true;
    world.mCoalDots[GridCell(1, 1)] = dot;
    dot.hasHaze = false;
    world.mCoalDots[GridCell(2, 1)] = dot;

    struct Case {
        const char* pack;
        Color glow;
    };
    // Only the exact pack name turns the glow grey. The bonus pack contains the same word but
    // keeps the warm colour.
    for (const Case& c : {Case{"LP_ONE", Color(61, 52, 35, 39)}, Case{"LP_DRASKEL", Color(35, 35, 35, 39)},
                          Case{"LP_BONUS_DRASKEL", Color(61, 52, 35, 39)}}) {
        SCOPED_TRACE(c.pack);
        GameSettings::currentLevelPackName = c.pack;
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        world._drawGridSprites(&batch);
        int dotVerts = 0;
        int glowVerts = 0;
        for (const auto& layer : batch.getDrawActions()) {
            EXPECT_EQ(layer.first, RururuvoConstants::WORLD_LAYER_TOP_PARTICLES);
            for (const SpriteBatch::DrawAction* action : layer.second) {
                for (const Torvane::PositionTextureColorVert& v : action->verts) {
                    dotVerts += v.color == dot.color;
                    glowVerts += v.color == c.glow;
                }
            }
        }
        // Without this check, a batch with no quads at all would pass the next one as 0 = 0.
        EXPECT_GT(dotVerts, 0);
        // Two dots and one glow give a ratio of 2 to 1 however many vertices a sprite uses.
        EXPECT_EQ(glowVerts * 2, dotVerts) << "one glow for the two dots";
        // Left unflushed: there is no GL context to draw into.
    }
}

} // namespace
