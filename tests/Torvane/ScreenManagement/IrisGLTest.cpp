/*
 * Renders the iris transition over a red screen and counts how much red is left. The tests take
 * the iris from TransitionLoader, call setup, bring it to the wanted phase with update, then clear
 * to red and draw. An open iris must leave all sampled points red, and a closed one none.
 */
#include "support/HeadlessGL.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Iris.h"
#include "Utilities/PropertyList.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Torvane;
using TestSupport::Pixel;

namespace {

class IrisGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        mSavedScreenSize = ScreenCoord::sScreenSize;
        // Not square, so the corners lie farther out than the sides.
        ScreenCoord::sScreenSize = Vector2(static_cast<float>(targetWidth()), static_cast<float>(targetHeight()));
        TransitionLoader::reset();
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreenSize; }
    // These sizes feed both the GL target and the screen size set in SetUp, so blades are laid out
    // for the pixels that are read.
    int targetWidth() const override { return 48; }
    int targetHeight() const override { return 64; }

    void drawRedScreen()
    {
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Red pixels on a grid that reaches every edge and corner.
    int redPixels()
    {
        int red = 0;
        // Steps of 3 give 16 columns, 0 to 45, and 22 rows, 0 to 63, so 352 points.
        for (int y = 0; y < targetHeight(); y += 3)
            for (int x = 0; x < targetWidth(); x += 3) {
                const Pixel p = gl().pixel(x, y);
                if (p.r == 255 && p.g == 0)
                    ++red;
            }
        // The grid stops at x = 45, so the corners are sampled separately. A clear screen gives
        // 352 + 4 = 356; the two left corners count twice.
        const int corners[4][2] = {{0, 0}, {47, 0}, {0, 63}, {47, 63}};
        for (const auto& c : corners)
            if (gl().pixel(c[0], c[1]).g == 0)
                ++red;
        return red;
    }

    Vector2 mSavedScreenSize;
};

TEST_F(IrisGLTest, OpenBladesLeaveTheScreenClearAndClosedOnesCoverIt)
{
    std::unique_ptr<Transition> iris(TransitionLoader::createTransition(TransitionLoader::TT_IRIS));
    ASSERT_NE(iris, nullptr);
    iris->setup(0.5f);
    // A step of zero works out the first picture without using up time.
    iris->update(0.0f);
    drawRedScreen();
    iris->draw();
    EXPECT_EQ(redPixels(), 16 * 22 + 4);

    // Partly closed: some red shows, some is covered.
    for (int i = 0; i < 4; ++i)
        iris->update(1.0f / 30.0f);
    // Four steps make about 0.13 s of the 0.25 s that closing takes.
    drawRedScreen();
    iris->draw();
    EXPECT_GT(redPixels(), 0);
    EXPECT_LT(redPixels(), 16 * 22 + 4);

    // The loop ends with the first update past the closing phase, when the blades cover the
    // screen.
    while (iris->update(1.0f / 30.0f) == Transition::TP_IN) {
    }
    drawRedScreen();
    iris->draw();
    EXPECT_EQ(redPixels(), 0);
    // The default blades are opaque greys.
    const Pixel centre = gl().pixel(24, 32);
    // Equal red and green fit a grey, and rule out the red background.
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_GE(centre.r, 128);
    EXPECT_LE(centre.r, 240);
}

TEST_F(IrisGLTest, WithoutBladesTheScreenIsNeverCovered)
{
    std::unique_ptr<Transition> iris(TransitionLoader::createTransition(TransitionLoader::TT_IRIS));
    PropertyList none;
    // With no blades the phases still run, but there is nothing to draw.
    none.setValueForKey(Transition::tk_irisBladeCount, Property(0));
    iris->setup(0.5f, none);
    while (iris->update(1.0f / 30.0f) == Transition::TP_IN) {
    }
    drawRedScreen();
    iris->draw();
    EXPECT_EQ(redPixels(), 16 * 22 + 4);
}

} // namespace
