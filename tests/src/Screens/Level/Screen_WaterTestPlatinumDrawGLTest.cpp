/*
 * Renders the platinum show off screen and judges it by counting the pixels that differ from the
 * clear colour. Each test sets the show's kind, step and elapsed time directly on the screen and
 * calls draw(), so no show clock has to run. The storyline or the platinum-run flag must allow the
 * show, otherwise nothing is drawn. The seeds vector owns the ducks while the world holds plain
 * pointers to them.
 */
#include "src/Screens/Level/WaterTestHudFixture.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/StarSeed.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <memory>
#include <vector>

// The show's glowing duck and the baby ducks' star spiral, drawn in world
// units on a 64 x 64 target that looks at 16 x 16 units around the focus.
namespace {

using Rururuvo::StarSeed;
using Torvane::Vector2;

class PlatinumDrawGLTest : public WaterTestHud::WaterTestHudBase<TestSupport::GLTest> {
protected:
    void SetUp() override
    {
        WaterTestHudBase::SetUp();
        auto texture = [](const char* path) {
            return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                                     Torvane::FileManager::PlatformPolicy(0), false);
        };
        screen->mTeleportGlowTexture = texture("/Textures/ducky_teleport_glow.png");
        screen->mTeleportBurstTexture = texture("/Textures/ducky_teleport_burst.png");
        screen->mMagicStarGreenTexture = texture("/Textures/magic_star_green.png");
        screen->mMagicStarYellowTexture = texture("/Textures/magic_star_yellow.png");
        screen->mDuckEmptyIcons.assign(8, texture("/Textures/ducky_teleport_hud_empty.png"));
        // With the focus at the origin and the camera centred there too, the focus falls on pixel
        // (32, 32), which draw() samples.
        screen->mPlatinumFocusPos = Vector2(0.0f, 0.0f);
        Rururuvo::GameSettings::currentStoryline = RururuvoConstants::ST_MYSTERY;
    }

    void TearDown() override
    {
        // The world's list points into seeds, so it is emptied before the ducks are destroyed.
        screen->mWorld->mSpecialDucks.clear();
        seeds.clear();
        WaterTestHudBase::TearDown();
        TestSupport::restoreDefaultGLState();
    }

    // Draws the show and counts the pixels it touched; `centre` tells whether
    // the focus point itself was drawn on.
    int draw(bool& centre)
    {
        useScreenProjection();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Vector2 at(0.0f, 0.0f);
        Vector2 size(16.0f, 16.0f);
        // 16 units across 64 pixels make four pixels per unit; the pixel sizes the tests expect
        // follow from this.
        Torvane::SpriteBatch::setCameraProjectionMatrix(at, size);
        Torvane::SpriteBatch batch;
        batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        screen->_drawPlatinumDuck(&batch);
        // The batch has to be flushed before the pixels are read, since sprites may still be
        // waiting in it.
        batch.flush();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const TestSupport::Pixel black{0, 0, 0, 255};
        int drawn = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                drawn += gl().pixel(x, y) == black ? 0 : 1;
        centre = !(gl().pixel(32, 32) == black);
        return drawn;
    }

    void addSeed(Vector2 at)
    {
        // When the vector grows it moves the unique_ptrs and not the ducks, so the pointers
        // already given to the world stay valid.
        seeds.emplace_back(new StarSeed(at, 0.0f, Vector2(1.0f, 1.0f)));
        screen->mWorld->mSpecialDucks.push_back(seeds.back().get());
    }

    std::vector<std::unique_ptr<StarSeed>> seeds;
};

TEST_F(PlatinumDrawGLTest, MegaDuckGlowsAtTheFocusUntilItsTransformStep)
{
    screen->mPlatinumShowKind = StarSeed::STARTYPE_MEGA;
    bool centre = false;
    struct Case {
        int step;
        bool drawn;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{7, false}}) {
        screen->mPlatinumShowStep = c.step;
        // A tenth of the way into the step, so the glow is checked while the step is under way.
        screen->mPlatinumShowElapsed = 0.02f;
        screen->mPlatinumShowStepDuration = 0.2f;
        const int drawn = draw(centre);
        EXPECT_EQ(drawn > 0, c.drawn) << "step " << c.step;
        EXPECT_EQ(centre, c.drawn) << "step " << c.step;
    }

    // Only mystery levels and platinum runs have the show.
    Rururuvo::GameSettings::currentStoryline = RururuvoConstants::ST_POBBLE;
    // The show kind is still mega and step 1 drew above, so the storyline alone accounts for the
    // empty picture.
    screen->mPlatinumShowStep = 1;
    EXPECT_EQ(draw(centre), 0);
    screen->mPlatinumRun = true;
    EXPECT_GT(draw(centre), 0);
}

TEST_F(PlatinumDrawGLTest, BabyStarsSpiralOutOfTheFocusOnlyInAHeavyShow)
{
    screen->mPlatinumShowKind = StarSeed::STARTYPE_BABY;
    addSeed(Vector2(6.0f, 0.0f));
    screen->mPlatinumShowStep = 5;
    // One duck gives two slots of 0.35 s, hence 0.7 s. The star flies during the first slot, so
    // 0.175 s is the middle of its flight.
    screen->mPlatinumShowStepDuration = 0.7f;
    // Half-way to its duck: three units out, quarter-turned, three units wide.
    screen->mPlatinumShowElapsed = 0.175f;
    bool centre = true;
    screen->mBabyShowHeavy = false;
    EXPECT_EQ(draw(centre), 0);
    screen->mBabyShowHeavy = true;
    // Three units are 12 pixels, so the star's square has about 144 pixels and 20 is a loose lower
    // bound. Its corners reach about 2.1 units from its middle, which is three units out, so the
    // focus stays uncovered.
    EXPECT_GT(draw(centre), 20);
    EXPECT_FALSE(centre) << "the star has left the focus";

    // Arrived (and lit): the star is gone.
    screen->mPlatinumShowElapsed = 0.36f;
    // 0.36 s is just past the 0.35 s slot in which the star flies.
    EXPECT_EQ(draw(centre), 0);
}

} // namespace
