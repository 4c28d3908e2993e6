/*
 * Checks the iris transition's numbers without GL: where the blades sit, how their count is set,
 * and how angle and scale follow the time. Each test gets its iris from make(), calls setup with a
 * length and optional properties, and reads the members after setup or update. The screen is 320 x
 * 480, so its centre is (160, 240).
 */
#include "Math/ScreenCoord.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Iris.h"
#include "Utilities/PropertyList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Torvane;
using ::testing::HasSubstr;

namespace {

constexpr float kPi = 3.14159265f;

class IrisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        TransitionLoader::reset();
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreenSize; }

    // The loader returns a base pointer. The dynamic_cast confirms the type that the static_cast
    // below relies on, and the unique_ptr takes ownership.
    static std::unique_ptr<Transition_Iris> make()
    {
        Transition* transition = TransitionLoader::createTransition(TransitionLoader::TT_IRIS);
        EXPECT_NE(dynamic_cast<Transition_Iris*>(transition), nullptr);
        return std::unique_ptr<Transition_Iris>(static_cast<Transition_Iris*>(transition));
    }

    Vector2 mSavedScreenSize;
};

TEST_F(IrisTest, BladesSitEvenlyOnTheCircleThroughTheCorners)
{
    auto iris = make();
    iris->setup(0.5f);
    // Half the screen's diagonal, from the centre to a corner: the root of 25600 + 57600, about
    // 288.4.
    const float r = std::sqrt(160.0f * 160.0f + 240.0f * 240.0f);
    EXPECT_NEAR(Transition_Iris::radius(), r, 1e-3f);
    ASSERT_EQ(iris->mBlades.size(), 8u);
    // Angles folded into -pi..pi: blade 5 of 8 sits at -135 degrees.
    const float expectedAngles[8] = {0.0f, kPi / 4, kPi / 2, 3 * kPi / 4, kPi, -3 * kPi / 4, -kPi / 2, -kPi / 4};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Transition_Iris::BladeInfo& blade = iris->mBlades[i];
        EXPECT_NEAR(std::fabs(blade.angle), std::fabs(expectedAngles[i]), 1e-5f);
        // Blade 4 sits at half a turn, where pi and -pi mean the same direction and rounding may
        // choose either. Its sign is therefore not compared.
        if (i != 4) {
            EXPECT_NEAR(blade.angle, expectedAngles[i], 1e-5f);
        }
        // The anchor is the centre plus the radius along the blade's angle; blade 0 lies straight
        // to the right, at about (448.4, 240).
        EXPECT_NEAR(blade.anchor.x, 160.0f + r * std::cos(expectedAngles[i]), 1e-3f);
        EXPECT_NEAR(blade.anchor.y, 240.0f + r * std::sin(expectedAngles[i]), 1e-3f);
    }
}

TEST_F(IrisTest, BladeCountKeyRebuildsTheRingAndNeverGoesNegative)
{
    auto iris = make();
    // The cases share one iris, so each setup must replace the ring left by the one before. A
    // negative count gives no blades and logs an error.
    struct Case {
        int given;
        size_t blades;
    } cases[] = {{3, 3}, {0, 0}, {-4, 0}, {12, 12}};
    for (const Case& c : cases) {
        PropertyList properties;
        properties.setValueForKey(Transition::tk_irisBladeCount, Property(c.given));
        ::testing::internal::CaptureStderr();
        iris->setup(0.5f, properties);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(iris->mBlades.size(), c.blades) << c.given;
        if (c.given < 0) {
            EXPECT_THAT(log, HasSubstr("ERROR:"));
        }
    }
    // A run without the key keeps the last count.
    iris->setup(0.5f);
    // 12 comes from the last case above, which shows that the count outlives a run.
    EXPECT_EQ(iris->mBlades.size(), 12u);
}

TEST_F(IrisTest, ClosesTurningAndShrinkingHoldsForThePauseThenOpens)
{
    auto iris = make();
    PropertyList properties;
    // The pause is added to the 0.5 s: 0.25 s closing, 0.125 s held and 0.25 s opening make 0.625
    // s, or 20 steps.
    properties.setValueForKey(Transition::tk_pauseLength, Property(0.125f));
    properties.setValueForKey(Transition::tk_irisMaxAngle, Property(60.0f));
    iris->setup(0.5f, properties);

    // A power of two, so the sums are exact and the phase limits are hit on the step.
    const float step = 1.0f / 32.0f;
    // Each row goes on from where the one before it stopped. Angle runs from 0 to the 60 degrees
    // set above, and scale from 1.8 down to 1.0. With 7 of the 8 opening steps done, an eighth is
    // left: 60 / 8 = 7.5 and 1 + 0.8 / 8 = 1.1 short of its turn, which the scale mirrors as 1.8 -
    // 0.1 = 1.7.
    struct Expectation {
        int updates;
        unsigned int phase;
        float angle;
        float scale;
    } expectations[] = {
        {4, Transition::TP_IN, 30.0f, 1.4f},     // half of the covering quarter-second
        {4, Transition::TP_IN, 60.0f, 1.0f},     // covered
        {1, Transition::TP_MIDDLE, 60.0f, 1.0f},
        {3, Transition::TP_OUT, 60.0f, 1.0f},    // held through the pause
        {4, Transition::TP_OUT, 30.0f, 1.4f},    // halfway open
        {3, Transition::TP_OUT, 7.5f, 1.7f},
        {1, Transition::TP_DONE, 7.5f, 1.7f},    // done leaves the last picture
    };
    for (const Expectation& e : expectations) {
        unsigned int phase = 0;
        // Only the phase after the row's last update is compared.
        for (int i = 0; i < e.updates; ++i)
            phase = iris->update(step);
        SCOPED_TRACE(iris->mElapsed);
        EXPECT_EQ(phase, e.phase);
        EXPECT_NEAR(iris->mCurrentAngle, e.angle, 1e-3f);
        EXPECT_NEAR(iris->mCurrentScale, e.scale, 1e-4f);
    }
}

// Limiting the step keeps a slow frame from jumping over part of the movement. Negative frames
// count as zero, so time does not run backwards.
TEST_F(IrisTest, ALongFrameAdvancesAThirtiethOfASecondAtMost)
{
    auto iris = make();
    iris->setup(0.5f);
    struct Case {
        float frame;
        float advance;
    } cases[] = {{0.5f, 1.0f / 30.0f}, {1.0f / 30.0f, 1.0f / 30.0f}, {0.01f, 0.01f}, {-1.0f, 0.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        // Elapsed time adds up over the cases, so the difference is compared. The sum stays near
        // 0.077 s, inside the closing phase, which is why each update reports TP_IN.
        const float before = iris->mElapsed;
        EXPECT_EQ(iris->update(c.frame), static_cast<unsigned int>(Transition::TP_IN));
        EXPECT_NEAR(iris->mElapsed - before, c.advance, 1e-6f) << c.frame;
    }
}

} // namespace
