/*
 * Draws a shower curtain into a small offscreen target and checks its outline, its shading and the
 * GL state it leaves behind. The fixture fixes the global screen scale at one, starts from empty
 * file and texture managers and supplies a cloth picture from memory. For each spacing the test
 * builds a curtain, steps it once, draws it and samples pixels inside and just outside the cloth.
 */
#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/MemoryFiles.h"

#include "Effects/ShowerCurtain.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using TestSupport::Pixel;
using Torvane::SharedPtr;
using Torvane::Texture;
using Torvane::TextureManager;
using Torvane::Vector2;

namespace {

// The effects draw straight with GL under the screen projection (y down)
// of a 64 x 64 target.
class EffectsDrawGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        // The scale is a global shared with other tests, so it is saved here and put back in
        // TearDown. At one, points and pixels coincide and the sample positions below can be read
        // as either.
        mSavedResConvert = Torvane::ScreenCoord::sResConvert;
        Torvane::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
        useScreenProjection();
        // Both managers are emptied before the memory files are added, so that no picture or path
        // from an earlier test can answer for the cloth.
        Torvane::FileManager::reset();
        TextureManager::reset();
        files = std::make_unique<TestSupport::MemoryFiles>(10);
        files->add("/Textures/cloth.png", TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, 200, 40, 40, 255)));
    }

    void TearDown() override
    {
        // Textures are released first, while the files and the GL context they came from are still
        // there.
        TextureManager::reset();
        files.reset();
        Torvane::FileManager::reset();
        Torvane::ScreenCoord::sResConvert = mSavedResConvert;
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    static SharedPtr<Texture> load(const std::string& name)
    {
        return TextureManager::getManager()->getTexture(name, SharedPtr<Torvane::Callback>(),
                                                        Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    }

    // Two levels of tolerance per channel allow for rounding in shading and interpolation.
    static void expectNear(const Pixel& actual, const Pixel& expected, const char* what)
    {
        EXPECT_NEAR(actual.r, expected.r, 2) << what << ": " << actual;
        EXPECT_NEAR(actual.g, expected.g, 2) << what << ": " << actual;
        EXPECT_NEAR(actual.b, expected.b, 2) << what << ": " << actual;
        EXPECT_NEAR(actual.a, expected.a, 2) << what << ": " << actual;
    }

    std::unique_ptr<TestSupport::MemoryFiles> files;

private:
    int32_t mSavedSeverity = 0;
    Vector2 mSavedResConvert;
};

TEST_F(EffectsDrawGLTest, TheCurtainCoversItsRectangleInTheTextureShadedByHowItBunches)
{
    // 32 x 32 points at (16, 16) in 4 x 4 cells, held still without gravity.
    const struct {
        float spacing;
        // The shade scales the colour but not alpha. In the second case 3.2 / 4 = 0.8 turns 200
        // into 160 and 40 into 32, while alpha stays 255.
        Pixel inside;
        // The cloth starts at x 16 and is 32 x spacing wide, which ends it at 48 or 32.
        int rightEdge;
    } cases[] = {
        {1.0f, {200, 40, 40, 255}, 48},
        // Half the rest width apart: every inner point is 0.6 + 0.6 + 1 + 1 = 3.2 quarters lit (204).
        {0.5f, {160, 32, 32, 255}, 32},
    };
    for (const auto& c : cases) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        Rururuvo::ShowerCurtain curtain;
        // Gravity has to be off before the update below, or the step would pull the points away
        // from the grid that the samples rely on.
        curtain.mGravity = 0.0f;
        curtain.init(32.0f, 32.0f, 4, 4, Vector2(16.0f, 16.0f), 1.0f, c.spacing);
        curtain.setTexture(load("/Textures/cloth.png"));
        curtain.update(1.0f / 60.0f);
        curtain.draw(nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // At half spacing the columns stand at 16, 20, 24, 28 and 32, so x 22 lies between two
        // inner columns, and y 30 between the inner rows at 24 and 32. The sample therefore sees
        // only inner points, which share one shade.
        expectNear(gl().pixel(22, 30), c.inside, "inside");
        expectNear(gl().pixel(8, 30), Pixel{0, 0, 0, 0}, "left of the cloth");
        expectNear(gl().pixel(30, 52), Pixel{0, 0, 0, 0}, "below the cloth");
        expectNear(gl().pixel(c.rightEdge + 2, 30), Pixel{0, 0, 0, 0}, "right of the cloth");
        // Client arrays left enabled would be read by a later draw that supplies no pointer for
        // them.
        const Torvane::GraphicsGL::State& state = Torvane::GraphicsGL::getState();
        EXPECT_FALSE(state.vertexArrayEnabled || state.colorArrayEnabled ||
                     state.textureUnits[0].texCoordArrayEnabled)
            << "client states are switched off after the draw";
    }
}

} // namespace
