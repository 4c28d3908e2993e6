/*
 * Runs slide transitions on a 64 by 64 target and reads single pixels back to see where the old
 * picture, the mask and the new screens lie at chosen times. startScreens brings screen 1 up, a
 * test commits a TT_SLIDE with its properties, and frame() then advances the clock and draws.
 * Times add up from the commit, so changing one frame length shifts what the later probes see.
 * QuadrantScreen's unlike quarters tell a shifted picture from an unshifted one, and blue is kept
 * for the mask.
 */
#include "ScreenStackGLFixture.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Slide.h"
#include "Utilities/PropertyList.h"

#include <gtest/gtest.h>

using namespace Torvane;
using TestSupport::Pixel;

namespace {

const Color kRed(255, 0, 0, 255), kYellow(255, 255, 0, 255), kMagenta(255, 0, 255, 255), kWhite(255, 255, 255, 255);
const Color kGreen(0, 255, 0, 255), kCyan(0, 255, 255, 255), kBlack(0, 0, 0, 255), kBlue(0, 0, 255, 255);

// Four quadrants, so that every shift of a captured picture shows: screen 1
// red | yellow over magenta | white, screen 2 green | cyan over black.
class QuadrantScreen : public GameScreen {
public:
    explicit QuadrantScreen(unsigned int name) : GameScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override
    {
        const Color* colors = mName == 1 ? kFirst : kSecond;
        const Vector2 quarter = ScreenCoord::sScreenSize * 0.5f;
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start();
        SpriteBatch::setDefaultProjectionMatrix();
        // Goes row by row: the integer division i / 2 picks the row before 0.5 is added. With a
        // quarter of (32, 32), i = 2 gives the centre (16, 48).
        for (int i = 0; i < 4; ++i) {
            const Vector2 centre((i % 2 + 0.5f) * quarter.x, (i / 2 + 0.5f) * quarter.y);
            mBatch.drawQuadColored(centre, 0.0f, quarter, colors[i]);
        }
        mBatch.flush();
    }

private:
    static constexpr Color kFirst[4] = {kRed, kYellow, kMagenta, kWhite};
    static constexpr Color kSecond[4] = {kGreen, kCyan, kBlack, kBlack};
    SpriteBatch mBatch;
};

void loadQuadrantScreen(void* data)
{
    auto* params = static_cast<ScreenManager::ScreenLoadParams*>(data);
    // Makes a screen for whatever name is asked, so one loader serves screens 1 and 2. The new
    // object is handed over through params and no pointer to it is kept here.
    params->screen = new QuadrantScreen(params->screenName);
}

::testing::AssertionResult isColor(const Pixel& actual, const Color& expected)
{
    // An exact match on red, green and blue; alpha is not compared, so a wrong alpha in the target
    // goes unnoticed.
    if (actual.r == expected.r && actual.g == expected.g && actual.b == expected.b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual << ", expected (" << int(expected.r) << ","
                                         << int(expected.g) << "," << int(expected.b) << ")";
}

struct Probe {
    int x, y;
    Color color;
};

class SlideGLTest : public ScreenTestSupport::ScreenStackGLTest {
protected:
    void SetUp() override
    {
        // The base comes first because startScreens takes the screen size from the GL target. The
        // shared fixture leaves this call to its subclasses, as the loader differs between them.
        GLTest::SetUp();
        startScreens(&loadQuadrantScreen);
    }

    void expectProbes(std::initializer_list<Probe> probes)
    {
        // EXPECT instead of ASSERT, so that one wrong point does not hide the others.
        for (const Probe& probe : probes)
            EXPECT_TRUE(isColor(gl().pixel(probe.x, probe.y), probe.color)) << probe.x << "," << probe.y;
    }
};

// Direction 0 moves everything left: after 32 points the picture's right half (yellow over white)
// fills the left of the target and the mask the right. With the 32 wide mask the shift is 24, so
// yellow spans x 8 to 40 and the mask starts at 40, which is why 36 and 44 are probed.
TEST_F(SlideGLTest, HalfwayCoveredThePictureAndMaskMeetWhereTheDirectionSays)
{
    struct Case {
        int direction;
        Vector2 maskSize;
        std::vector<Probe> probes;
    };
    // A quarter of a 1 s slide: both have gone half their way (eased).
    const Case cases[] = {
        {0, Vector2(64, 64), {{10, 10, kYellow}, {10, 50, kWhite}, {50, 10, kBlue}, {50, 50, kBlue}}},
        {1, Vector2(64, 64), {{50, 10, kRed}, {50, 50, kMagenta}, {10, 10, kBlue}, {10, 50, kBlue}}},
        {2, Vector2(64, 64), {{10, 10, kMagenta}, {50, 10, kWhite}, {10, 50, kBlue}, {50, 50, kBlue}}},
        {3, Vector2(64, 64), {{10, 50, kRed}, {50, 50, kYellow}, {10, 10, kBlue}, {50, 10, kBlue}}},
        // A narrower mask travels less: picture and mask move by 24 points.
        {0, Vector2(32, 64), {{20, 10, kYellow}, {36, 10, kYellow}, {44, 10, kBlue}, {60, 10, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        PropertyList properties;
        properties.setValueForKey(Transition::tk_slideDirection, Property(c.direction));
        properties.setValueForKey(Transition::tk_slideMaskSize, Property(c.maskSize));
        properties.setValueForKey(Transition::tk_color, Property(kBlue));
        // The capture leaves the caller's framebuffer and viewport in place.
        GraphicsGL::setViewport(0, 0, 32, 16);
        ScreenManager::commitScreenChanges(TransitionLoader::TT_SLIDE, 1.0f, properties);
        // The 32 by 16 viewport set before the commit differs from the target's own size, so a
        // capture that put back the full size instead of the caller's values would show here.
        GLint binding = 0, viewport[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(static_cast<GLuint>(binding), gl().framebuffer());
        EXPECT_EQ(viewport[2], 32);
        EXPECT_EQ(viewport[3], 16);
        // Back to the whole target before drawing, as the probes count in its 64 by 64 pixels.
        GraphicsGL::setViewport(0, 0, 64, 64);

        frame(0.25f);
        // The points are spelled out because a vector does not convert to an initializer_list. A
        // case therefore needs at least four probes, and a fifth would be ignored.
        expectProbes({c.probes[0], c.probes[1], c.probes[2], c.probes[3]});
        // Starts the next case from a new manager with the loader added again and screen 1 up, the
        // same steps that startScreens takes.
        ScreenManager::reset();
        ScreenManager::addScreenLoader(SharedPtr<Callback>(new Callback(&loadQuadrantScreen)), 50);
        ScreenManager::pushScreen(1);
        ScreenManager::update(0.0f);
    }
}

// The frames add up to 0.25, 0.5, 0.5625, 0.75 and 1.0 s. The slide has to be over at 1.0 s
// although the list asks for a pause of 0.5 s, which would otherwise move the end to 1.5 s.
TEST_F(SlideGLTest, NewScreensArriveFromTheSideTheMaskCameFromAndAPauseChangesNothing)
{
    PropertyList properties;
    properties.setValueForKey(Transition::tk_slideDirection, Property(1));
    properties.setValueForKey(Transition::tk_color, Property(kBlue));
    properties.setValueForKey(Transition::tk_pauseLength, Property(0.5f));
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges(TransitionLoader::TT_SLIDE, 1.0f, properties);

    frame(0.25f);
    expectProbes({{50, 10, kRed}, {10, 10, kBlue}});
    // The first update past half reports the middle; the mask covers all.
    frame(0.25f);
    EXPECT_EQ(ScreenManager::mCurrentTransitionPhase, static_cast<uint32_t>(Transition::TP_MIDDLE));
    expectProbes({{2, 2, kBlue}, {61, 61, kBlue}, {32, 32, kBlue}});

    // The flush swaps the screens, the slide captures them and pulls them in
    // from the left while the mask leaves to the right.
    frame(0.0625f);
    // ASSERT, because the probes that follow mean nothing unless screen 2 is on top. At 0.75 s its
    // picture is halfway in, so its right half, cyan over black, shows on the left.
    ASSERT_EQ(ScreenManager::peekTop()->mName, 2u);
    frame(0.1875f);
    expectProbes({{10, 10, kCyan}, {10, 50, kBlack}, {50, 10, kBlue}, {50, 50, kBlue}});

    frame(0.25f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    expectProbes({{10, 10, kGreen}, {50, 10, kCyan}});
}

// Without frame buffer objects there is no picture of the screens to slide:
// the mask still covers and uncovers, and the screens change as usual.
TEST_F(SlideGLTest, WithoutFrameBufferObjectsOnlyTheMaskSlides)
{
    // Takes effect for the rest of the test by its scope, and has to exist before the commit,
    // which is where the slide tries its capture and logs the failure.
    TestSupport::NoFramebufferObjects unlisted;
    PropertyList properties;
    properties.setValueForKey(Transition::tk_slideDirection, Property(1));
    properties.setValueForKey(Transition::tk_color, Property(kBlue));
    ScreenManager::pushScreen(2);
    testing::internal::CaptureStderr();
    ScreenManager::commitScreenChanges(TransitionLoader::TT_SLIDE, 1.0f, properties);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no frame buffer objects"), std::string::npos) << log;

    frame(0.25f);
    expectProbes({{10, 10, kBlue}, {10, 50, kBlue}});
    frame(0.25f);
    expectProbes({{2, 2, kBlue}, {61, 61, kBlue}});
    // Four more frames bring the clock to 1.5 s, well past the 1 s slide, so this checks the
    // outcome and not the exact moment it ends.
    for (int i = 0; i < 4; ++i)
        frame(0.25f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    EXPECT_EQ(ScreenManager::peekTop()->mName, 2u);
    // GL keeps an error flag until it is read, so one look at the end also catches errors raised
    // by the earlier frames.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
