/*
 * Plays the shipped log and balloon for three seconds over a pool built from characters, then taps
 * the balloon and draws the log. The terrain is served from memory while the objects come from the
 * content folder on disk. The steps build on each other: the water is counted before play and
 * again after the tap, and the log is drawn where the simulation left it.
 */
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/SpriteBatch.h"
#include "IO/FileManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "Interactive/Floater.h"
#include "Interactive/FloaterKinds.h"
#include "Interactive/WaterBalloon.h"
#include "World/GameState.h"
#include "WorldLevelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

// The shipped log and balloon in a level of their own, played headless.
namespace {

using namespace WorldLevelSupport;
using Rururuvo::Floater;
using Rururuvo::GridCell;
using Rururuvo::WaterBalloon;
using Rururuvo::World;
using Torvane::Vector2;

class WorldFloaterShowcaseGLTest : public WorldLevelFixture {
protected:
    void SetUp() override
    {
        WorldLevelFixture::SetUp();
        // Has to precede the load, which reads the objects' shipped files through this path.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Rururuvo::registerFloaterKinds();
    }
};

TEST_F(WorldFloaterShowcaseGLTest, LogFloatsOnThePoolAndATappedBalloonPoursOut)
{
    // A rock basin holding a pool of water, open above.
    std::vector<std::string> rows(30, std::string(40, '.'));
    // Rows count downwards: 18 and 19 are open, 20 to 25 hold water between the walls, and 26 to
    // 29 are the rock floor.
    for (int y = 18; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = (y >= 26 || x < 3 || x > 36) ? 'R' : (y >= 20 ? 'w' : '.');
    World& w = loadLevel(object("log", at(-4, -3), property("Type", "floater") +
                                                       property("Filename", "/Objects/floater_log.hs")) +
                             object("balloon", at(6, 4), property("Type", "waterballoon") +
                                                             property("Filename", "/Objects/balloon.hs") +
                                                             property("InitialParticles", "water 20")),
                         rows);
    ASSERT_EQ(loadedCalls, 1);
    auto* log = static_cast<Floater*>(named("log"));
    auto* balloon = static_cast<WaterBalloon*>(named("balloon"));
    ASSERT_TRUE(log && balloon);
    ASSERT_EQ(log->mPointMasses->mParticles.size(), 8u);
    EXPECT_EQ(log->mVertIndices.size(), 8u);
    EXPECT_EQ(balloon->mMouthSpriteIndex, 1u);
    EXPECT_EQ(balloon->mStoredParticles.size(), 20u);

    // Counted before play. The balloon's 20 are stored apart from these, so the later total also
    // shows that the pool lost none.
    const int water = w.mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mNumParticles;
    float lowest = 1e9f;
    for (int frame = 0; frame < 180; ++frame) {
        w.preUpdate(1.0f / 60.0f);
        w.update(1.0f / 60.0f);
        w.postUpdate(1.0f / 60.0f);
        // The lowest point of the whole run is kept, so a log that sinks deep and bobs up again is
        // noticed as well.
        lowest = std::min(lowest, log->getWorldPosition().y);
    }
    ASSERT_EQ(named("log"), log) << "the log stays in the level";
    const GridCell under = w.mGrid->getCellForPos(log->getWorldPosition());
    EXPECT_LT(under.y, 26) << "the log stays above the basin's floor";
    // Row 25 is the last row of water above the floor.
    EXPECT_GT(lowest, w.mGrid->getCellPos(GridCell(0, 25)).y) << "the pool holds it up";

    balloon = static_cast<WaterBalloon*>(named("balloon"));
    ASSERT_NE(balloon, nullptr) << "an untouched balloon stays whole";
    balloon->handleTouchDown(balloon->getWorldPosition());
    balloon->handleTouchUp(balloon->getWorldPosition());
    EXPECT_EQ(w.mGameState->mBalloonPopReasons["balloon"], WaterBalloon::WBCR_FINGER);
    // Checked before another update, so the water is released by the touch itself.
    EXPECT_EQ(w.mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mNumParticles, water + 20)
        << "the tap poured the balloon's water into the level";
    w.update(1.0f / 60.0f);
    EXPECT_EQ(named("balloon"), nullptr) << "removed after its update";

    // The log's mesh, drawn on its own: something of its wood at its centre.
    Torvane::SpriteBatch batch;
    Vector2 centre = log->getWorldPosition();
    Vector2 size(16.0f, 24.0f);
    TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
    // The engine's GL state record matched to the target: a run alone starts from nothing.
    useScreenProjection();
    Torvane::SpriteBatch::setCameraProjectionMatrix(centre, size);
    // Clearing to transparent black lets any alpha at the centre prove that something was drawn
    // there.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    log->drawBackground(&batch, false, 0.1f);
    batch.flush();
    gl.savePNG("/tmp/floater_showcase_" + std::to_string(getpid()) + ".png");
    // The camera is centred on the log, so the middle pixel shows its position.
    const auto pixel = gl.pixel(gl.width() / 2, gl.height() / 2);
    EXPECT_GT(pixel.a, 0) << "the mesh covers the log's centre";
    EXPECT_GT(pixel.r, pixel.b) << "in the wood's colour";
}

} // namespace
