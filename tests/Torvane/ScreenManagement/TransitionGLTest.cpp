/*
 * Draws fade, wipe and block transitions over flat coloured screens and checks the blended pixels,
 * where the plain unit tests only look at a transition's fields. A test commits its transition on
 * the running screen 1 and steps it with frame(), whose lengths add up from the commit. With a
 * duration of 0.5 s the covering takes the first 0.25 s, so 0.125 s is the halfway point that the
 * expected values are worked out for.
 */
#include "ScreenStackGLFixture.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Torvane;
using TestSupport::Pixel;

namespace {

// Fills the screen with one opaque colour: screen 1 red, screen 2 green.
class FlatScreen : public GameScreen {
public:
    explicit FlatScreen(unsigned int name) : GameScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override
    {
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start();
        SpriteBatch::setDefaultProjectionMatrix();
        mBatch.drawQuadColored(ScreenCoord::sScreenSize * 0.5f, 0.0f, ScreenCoord::sScreenSize,
                               mName == 1 ? Color(255, 0, 0, 255) : Color(0, 255, 0, 255));
        mBatch.flush();
    }

private:
    SpriteBatch mBatch;
};

void loadFlatScreen(void* data)
{
    auto* params = static_cast<ScreenManager::ScreenLoadParams*>(data);
    params->screen = new FlatScreen(params->screenName);
}

::testing::AssertionResult near(const Pixel& actual, int r, int g, int b)
{
    // One step of tolerance per channel leaves room for rounding in the blending, for example 127
    // against 128. Alpha is not compared.
    if (std::abs(actual.r - r) <= 1 && std::abs(actual.g - g) <= 1 && std::abs(actual.b - b) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual << ", expected about (" << r << "," << g << "," << b
                                         << ")";
}

class TransitionGLTest : public ScreenTestSupport::ScreenStackGLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // GraphicsGL's state is reset after the GL base is set up and before startScreens, so a
        // test does not begin with what an earlier one left there.
        GraphicsGL::resetState();
        startScreens(&loadFlatScreen);
    }
};

// At 0.125 s the cover adds 127 to the 128 that remains of red 255, so red stays 255 while green
// and blue rise to 127. At 0.375 s the cover is down to 128 and green keeps 127 of its 255: 128 +
// 127 gives 255 again, with 128 in the other two.
TEST_F(TransitionGLTest, WhiteFadeBlendsOverTheOldScreenThenTheNewOne)
{
    PropertyList white;
    white.setValueForKey("color", Property(Color::White));
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges(TransitionLoader::TT_FADE, 0.5f, white);

    // Halfway through covering: premultiplied (127, 127, 127, 127) over red.
    frame(0.125f);
    EXPECT_TRUE(near(gl().pixel(5, 5), 255, 127, 127));
    EXPECT_TRUE(near(gl().pixel(60, 40), 255, 127, 127));

    frame(0.125f);
    EXPECT_TRUE(near(gl().pixel(32, 32), 255, 255, 255));
    frame(0.03125f); // the middle
    // The flush puts green under the cover, and the fade is halfway out:
    // 128 of white left over green.
    frame(0.09375f);
    ASSERT_EQ(ScreenManager::peekTop()->mName, 2u);
    EXPECT_TRUE(near(gl().pixel(32, 32), 128, 255, 128));
    frame(0.25f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    EXPECT_TRUE(near(gl().pixel(32, 32), 0, 255, 0));
}

// The black quad is as large as the screen and starts centred half a screen left, at x = -32.
// Halfway its centre is at 0, so it reaches x = 32, and the probes at 29 and 34 sit close on both
// sides of that edge.
TEST_F(TransitionGLTest, WipeCoversFromItsStartSide)
{
    PropertyList fromLeft;
    fromLeft.setValueForKey("wipeDirection", Property(1));
    ScreenManager::commitScreenChanges(TransitionLoader::TT_WIPE, 0.5f, fromLeft);

    // Half the covering time: the quad's centre is on the left edge.
    frame(0.125f);
    EXPECT_TRUE(near(gl().pixel(2, 32), 0, 0, 0));
    EXPECT_TRUE(near(gl().pixel(29, 10), 0, 0, 0));
    EXPECT_TRUE(near(gl().pixel(34, 10), 255, 0, 0));
    EXPECT_TRUE(near(gl().pixel(61, 60), 255, 0, 0));
}

TEST_F(TransitionGLTest, CoveredBlockGridHidesTheWholeScreen)
{
    PropertyList blocks;
    blocks.setValueForKey("blockDimensions", Property(Vector2(4.0f, 4.0f)));
    blocks.setValueForKey("color", Property(Color(0, 0, 255, 255)));
    ScreenManager::commitScreenChanges(TransitionLoader::TT_BLOCK, 0.5f, blocks);

    frame(0.25f);
    // Four by four blocks on 64 pixels are 16 wide, so a step of 8 puts four probes into each
    // block. A single block left unset at exactly half time would show red.
    for (int y = 2; y < 64; y += 8)
        for (int x = 2; x < 64; x += 8)
            EXPECT_TRUE(near(gl().pixel(x, y), 0, 0, 255)) << x << "," << y;
}

} // namespace
