/*
 * Loads a plumbing level built from fixture text and the shipped objects, then checks how its
 * parts are linked, how it plays and how it looks. The fixture's SetUp registers the object kinds,
 * serves the terrain and the level file, and starts the load, so each test begins with a world
 * ready to step. One test follows water through the goal drain to the shower. The other draws the
 * same moment with the vacuum off and on and compares the light in its zone.
 */
#include "Interactive/FluidConverter.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/Spout.h"
#include "Interactive/YSwitch.h"
#include "World/GameState.h"
#include "WorldFixture.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/SpriteBatch.h"
#include "IO/FH_StandardFileSystem.h"

#include <fstream>
#include <sstream>

namespace {

using Rururuvo::InteractiveObject;
using Rururuvo::Spout;
using Torvane::Vector2;

// A file that cannot be opened gives an empty string, so the trouble shows up later, when the
// level is loaded or checked.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(TEST_FIXTURES_DIR) + "/levels/plumbing/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The showcase level on the shipped objects, with the kinds the game registers.
class WorldPlumbingGLTest : public WorldTestSupport::WorldFixture {
protected:
    int targetWidth() const override { return 256; }
    int targetHeight() const override { return 256; }

    void SetUp() override
    {
        WorldFixture::SetUp();
        // What earlier tests left is cleared before the kinds are registered, since a reset
        // afterwards would empty the registry again. The load comes last because it needs the
        // kinds, the content folder and both level files.
        Rururuvo::ObjectKinds::reset();
        InteractiveObject::resetDefaultPropertiesCallbacks();
        InteractiveObject::resetVacuumCounter();
        Rururuvo::registerObjectKinds();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        std::vector<std::string> rows;
        std::stringstream terrain(readFixture("terrain.txt"));
        for (std::string row; std::getline(terrain, row);)
            rows.push_back(row);
        serve(rows);
        files->add(kLevelFile, readFixture("plumbing.xml"));
        startLoad(40);
    }

    void TearDown() override
    {
        // The world is tested first because SetUp may have ended before one was made.
        if (world)
            world->mCharacter = nullptr;
        Rururuvo::ObjectKinds::reset();
        InteractiveObject::resetVacuumCounter();
        WorldFixture::TearDown();
    }

    // Looks at the first object with that name only. The result is null both when there is none
    // and when it is of another type, so asking for a T also checks the kind. The world keeps
    // ownership.
    template <typename T>
    T* named(const std::string& name) const
    {
        for (InteractiveObject* o : world->mObjects)
            if (name == o->getName())
                return dynamic_cast<T*>(o);
        return nullptr;
    }

    void frame()
    {
        world->preUpdate(kDt);
        world->update(kDt);
        world->postUpdate(kDt);
    }

    static constexpr float kDt = 1.0f / 60.0f;
};

TEST_F(WorldPlumbingGLTest, TheShowcaseLevelPlaysHeadlessAndTheShowerCountsWhatReachesIt)
{
    ASSERT_EQ(loadedCalls, 1);
    Spout* shower = named<Spout>("POBBLE_SPOUT");
    ASSERT_NE(shower, nullptr) << "the goal relay's link made the shower head";
    EXPECT_EQ(world->mGoalDrains, std::vector<Spout*>{shower});
    // The sums come to (6, 2): the shower stands 4 to the left of and 8 above the point (10, -6).
    EXPECT_NEAR(shower->getWorldPosition().x, 10.0f - 4.0f, 1e-4f);
    EXPECT_NEAR(shower->getWorldPosition().y, -6.0f + 8.0f, 1e-4f);
    ASSERT_EQ(world->mGameState->mGoals.size(), 1u);
    EXPECT_TRUE(world->mOpenSpoutFluids[RururuvoConstants::FT_WATER]);
    EXPECT_TRUE(world->mConverterFluids[RururuvoConstants::FT_MUD]);
    EXPECT_NE(named<Rururuvo::YSwitch>("junction"), nullptr);
    ASSERT_NE(named<Spout>("tap"), nullptr);
    EXPECT_EQ(named<Spout>("tap")->mConnectedConverter, named<Rururuvo::FluidConverter>("mixer"));

    // 600 steps of 1/60 second are ten seconds of play, time for the water to run from the tap to
    // the shower.
    for (int i = 0; i < 600; ++i)
        frame();
    EXPECT_GT(world->mGameState->mGoals[0].current, 0.0f) << "water reached the shower through the goal drain";
    EXPECT_GT(world->mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mNumParticles, 0);
}

TEST_F(WorldPlumbingGLTest, TheDrawnLevelShowsTheVacuumStripAndTheConvertersDrum)
{
    for (int i = 0; i < 30; ++i)
        frame();
    Torvane::SpriteBatch batch;
    useScreenProjection();
    Vector2 centre(0.0f, -4.0f);
    Vector2 size(32.0f, 32.0f);
    Torvane::SpriteBatch::setCameraProjectionMatrix(centre, size);
    auto drawLevel = [&]() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        world->draw(&batch, centre, size, 31);
        batch.flush();
    };
    // One world unit is 8 pixels; y runs down the canvas.
    auto pixelAt = [&](const Vector2& p) {
        // The view spans x from -16 to 16 and y from -20 to 12. The point (-12, -5) therefore
        // lands on pixel (32, 136): 4 units from the left and 17 from the top.
        return gl().pixel(static_cast<int>((p.x - (centre.x - size.x / 2)) * 8.0f),
                          static_cast<int>(((centre.y + size.y / 2) - p.y) * 8.0f));
    };
    InteractiveObject* suction = named<InteractiveObject>("suction");
    ASSERT_NE(suction, nullptr);
    ASSERT_GE(suction->mVacuumShapeIndex, 0);
    EXPECT_TRUE(suction->mVacuumOn);
    // The zone reaches left of the drain; its strip brightens what lies there.
    auto zoneLight = [&]() {
        int sum = 0;
        // Samples 9 x 5 points half a unit apart. Steps of 0.5 are exact in a float, so the last
        // column and row are included.
        for (float x = -12.0f; x <= -8.0f; x += 0.5f)
            for (float y = -5.0f; y <= -3.0f; y += 0.5f) {
                const TestSupport::Pixel p = pixelAt(Vector2(x, y));
                sum += p.r + p.g + p.b + p.a;
            }
        return sum;
    };
    // No frame is run between the two drawings, so fluids and objects stand still and only the
    // vacuum flag differs. The toggle time is set once and holds for both.
    suction->mVacuumOn = false;
    suction->mVacuumToggleTime = 5.0f;
    drawLevel();
    const int without = zoneLight();
    suction->mVacuumOn = true;
    drawLevel();
    gl().savePNG("plumbing_showcase.png");
    EXPECT_GT(zoneLight(), without);

    // The dynamic converter's window shows the water icon (blue over white).
    const TestSupport::Pixel drum = pixelAt(named<InteractiveObject>("mixer")->getWorldPosition());
    // Read from the second drawing. White or cleared pixels have equal blue and red, so only
    // something bluish passes.
    EXPECT_GT(static_cast<int>(drum.b), static_cast<int>(drum.r));
}

} // namespace
