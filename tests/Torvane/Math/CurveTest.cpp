/*
 * Checks the curve types by their values: evaluation between the keys, the loop rules that answer
 * times before the first and after the last key, the refusal of unordered keys, and building
 * curves from XML text and binary data. The curves are small, so an expected value can be worked
 * out by hand from the keys given beside it. The fixture silences the log, because refused keys
 * and unusable XML are part of what is tested.
 */
#include "CurveTestSupport.h"

#include "Math/BezierCurve.h"
#include "Math/HermiteCurve.h"
#include "Math/LinearCurve.h"
#include "Math/TweenedLinearCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Torvane;
using CurveTestSupport::curveFromXml;
using CurveTestSupport::key;

namespace {

class CurveTest : public CurveTestSupport::QuietLog {};

// 10 t on [0, 1], then 10 + 20 (t - 1) on [1, 2]: two slopes, so mirrored and
// shifted reads give different values.
std::unique_ptr<LinearCurve> twoSlopeLinear(CurveLoopType pre, CurveLoopType post)
{
    std::unique_ptr<LinearCurve> curve(new LinearCurve());
    curve->addCurveKey(key(0.0f, 0.0f));
    curve->addCurveKey(key(1.0f, 10.0f));
    curve->addCurveKey(key(2.0f, 30.0f));
    curve->computeTangents();
    curve->setPreLoop(pre);
    curve->setPostLoop(post);
    return curve;
}

TEST_F(CurveTest, LoopRulesBeforeAndAfterTheKeys)
{
    struct Case {
        CurveLoopType loop;
        float time;
        float expected;
    };
    // The keys span 2 and rise by 30. Cycle at 5.5 is 1.5 into cycle 2 and reads 10 + 20 * 0.5 =
    // 20. CycleOffset adds 30 per cycle: 4.5 gives 5 + 2 * 30 = 65, and -0.5 is 1.5 into cycle -1,
    // so 20 - 30 = -10. Oscillate at 2.5 is 0.5 into cycle 1, mirrored to 1.5, again 20.
    const Case cases[] = {
        // On the keys no loop applies.
        {CurveLoopType::Cycle, 0.0f, 0.0f},
        {CurveLoopType::Cycle, 2.0f, 30.0f},
        {CurveLoopType::Constant, -1.0f, 0.0f},
        {CurveLoopType::Constant, 3.0f, 30.0f},
        {CurveLoopType::Cycle, 2.5f, 5.0f},
        {CurveLoopType::Cycle, 5.5f, 20.0f},
        {CurveLoopType::Cycle, -0.5f, 20.0f},
        {CurveLoopType::CycleOffset, 2.5f, 35.0f},
        {CurveLoopType::CycleOffset, 4.5f, 65.0f},
        {CurveLoopType::CycleOffset, -0.5f, -10.0f},
        // Odd cycles run backwards from the last key, also cycle -1.
        {CurveLoopType::Oscillate, 2.5f, 20.0f},
        {CurveLoopType::Oscillate, 4.5f, 5.0f},
        {CurveLoopType::Oscillate, -0.5f, 5.0f},
        {CurveLoopType::Oscillate, -2.5f, 20.0f},
        // Each end continues in the direction of its own segment.
        {CurveLoopType::Linear, 3.0f, 50.0f},
        {CurveLoopType::Linear, -1.0f, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "loop " << static_cast<int>(c.loop) << " at " << c.time);
        EXPECT_NEAR(twoSlopeLinear(c.loop, c.loop)->evaluate(c.time), c.expected, 1e-4f);
    }
}

TEST_F(CurveTest, LinearLoopsExtrapolateAlongTheEndSegments)
{
    std::unique_ptr<LinearCurve> curve(new LinearCurve());
    curve->addCurveKey(key(0.0f, 0.0f));
    curve->addCurveKey(key(1.0f, 2.0f));
    curve->computeTangents();
    curve->setPreLoop(CurveLoopType::Linear);
    curve->setPostLoop(CurveLoopType::Linear);
    EXPECT_FLOAT_EQ(curve->evaluate(2.0f), 4.0f);
    EXPECT_FLOAT_EQ(curve->evaluate(-1.0f), -2.0f);
}

TEST_F(CurveTest, CycleOffsetAddsTheRiseExceptOnTweenedCurves)
{
    HermiteCurve hermite;
    hermite.addCurveKey(key(0.0f, 0.0f));
    hermite.addCurveKey(key(1.0f, 10.0f));
    hermite.setPostLoop(CurveLoopType::CycleOffset);
    // Time 1.5 lies in cycle 1 and 2.25 in cycle 2, so the rise of 10 is added once and twice.
    EXPECT_NEAR(hermite.evaluate(1.5f), hermite.evaluate(0.5f) + 10.0f, 1e-4f);
    EXPECT_NEAR(hermite.evaluate(2.25f), hermite.evaluate(0.25f) + 20.0f, 1e-4f);
    // With both tangents 0 the value is 10 * (3 u^2 - 2 u^3), which at u = 0.25 is 10 * (0.1875 -
    // 0.03125).
    EXPECT_NEAR(hermite.evaluate(0.25f), 1.5625f, 1e-5f);

    std::unique_ptr<Curve> tweened = curveFromXml(R"(<Curve type="TweenedLinear"><PostLoop value="CycleOffset"/>
        <Keys><Key position="0" value="0"/><Key position="1" value="10"/></Keys></Curve>)");
    ASSERT_TRUE(tweened);
    // The time wraps to 0.5 and 0.25 as before, but no rise is added: 5 and not 15, 2.5 and not
    // 22.5.
    EXPECT_NEAR(tweened->evaluate(1.5f), 5.0f, 1e-4f);
    EXPECT_NEAR(tweened->evaluate(2.25f), 2.5f, 1e-4f);
}

TEST_F(CurveTest, NoKeysOrOneKeyIgnoreTheLoops)
{
    for (CurveLoopType loop : {CurveLoopType::Constant, CurveLoopType::Cycle, CurveLoopType::CycleOffset,
                               CurveLoopType::Oscillate, CurveLoopType::Linear}) {
        LinearCurve empty;
        HermiteCurve single;
        // The tangents of 3 must have no effect: with one key there is no segment to extend, not
        // even for the Linear loop.
        single.addCurveKey(key(2.0f, 7.0f, 3.0f, 3.0f));
        for (Curve* curve : {static_cast<Curve*>(&empty), static_cast<Curve*>(&single)}) {
            curve->setPreLoop(loop);
            curve->setPostLoop(loop);
        }
        for (float t : {-5.0f, 2.0f, 9.0f}) {
            EXPECT_EQ(empty.evaluate(t), 0.0f);
            EXPECT_EQ(single.evaluate(t), 7.0f);
        }
    }
    EXPECT_EQ(LinearCurve().getLastTime(), 0.0f);
}

TEST_F(CurveTest, StepKeyHoldsItsValueUntilTheNextKey)
{
    HermiteCurve curve;
    // Step is set on the key that opens the segment; with Smooth the value at 0.5 would be 7.
    curve.addCurveKey(key(0.0f, 5.0f, 0.0f, 0.0f, CurveContinuity::Step));
    curve.addCurveKey(key(1.0f, 9.0f));
    EXPECT_EQ(curve.evaluate(0.0f), 5.0f);
    EXPECT_EQ(curve.evaluate(0.5f), 5.0f);
    EXPECT_EQ(curve.evaluate(0.999f), 5.0f);
    EXPECT_EQ(curve.evaluate(1.0f), 9.0f);
}

TEST_F(CurveTest, HermiteUsesStoredTangents)
{
    HermiteCurve curve;
    // The segment uses the first key's outgoing tangent, 4, and the second key's incoming one, -4.
    // Scaled by the span of 2 they would give 0.5 + 1 + 1 = 2.5 in place of 1.5.
    curve.addCurveKey(key(0.0f, 0.0f, 0.0f, 4.0f));
    curve.addCurveKey(key(2.0f, 1.0f, -4.0f, 0.0f));
    // u = 0.5: 1 * 0.5 + 4 * 0.125 + (-4) * (-0.125), tangents unscaled by the span.
    EXPECT_NEAR(curve.evaluate(1.0f), 1.5f, 1e-6f);
}

TEST_F(CurveTest, KeysOutOfOrderAreRefused)
{
    LinearCurve curve;
    curve.addCurveKey(key(0.0f, 0.0f));
    curve.addCurveKey(key(1.0f, 10.0f));
    // The fixture mutes errors, so the threshold is lowered for as long as the message is being
    // captured.
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_ERROR;
    // An equal position, an earlier one and NaN. Comparisons with NaN are false, so a test for
    // position <= last alone would let it in.
    for (float position : {1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        ::testing::internal::CaptureStderr();
        curve.addCurveKey(key(position, 99.0f));
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("keys must be added in order! last is [1.000000]"), std::string::npos) << log;
    }
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_FATAL;
    EXPECT_EQ(curve.getNumKeys(), 2u);
    EXPECT_EQ(curve.getLastTime(), 1.0f);
    EXPECT_FLOAT_EQ(curve.getTimeRange(), 1.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 5.0f);

    // A tweened curve keeps one easing per accepted key, so it still
    // evaluates every segment.
    std::unique_ptr<Curve> tweened = curveFromXml(R"(<Curve type="tweenedlinear"><Keys>
        <Key position="0" value="0" tween="quadratic" tweenValue="-1"/>
        <Key position="0" value="50" tween="cubic" tweenValue="1"/>
        <Key position="1" value="10"/></Keys></Curve>)");
    ASSERT_TRUE(tweened);
    EXPECT_EQ(tweened->getNumKeys(), 2u);
    EXPECT_NEAR(tweened->evaluate(0.5f), 2.5f, 1e-5f);
}

TEST_F(CurveTest, FindSegment)
{
    LinearCurve curve;
    curve.addCurveKey(key(0.0f, 0.0f));
    curve.addCurveKey(key(1e-11f, 1.0f));
    curve.addCurveKey(key(2.0f, 3.0f));
    struct Case {
        float time;
        int from;
        int to;
        float u;
    };
    // The first two keys are 1e-11 apart. At 1 the parameter is about 1 / 2, and 3 lies past the
    // last key, so both indices name that key.
    const Case cases[] = {
        {0.0f, 0, 1, 0.0f},    // keys closer than 1e-10: parameter 0
        {1.0f, 1, 2, 0.5f},
        {2.0f, 1, 2, 1.0f},    // a key's own time ends the scan there
        {3.0f, 2, 2, 3.0f},    // past the keys: the time itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        int from = -1;
        int to = -1;
        EXPECT_NEAR(curve.findSegment(c.time, from, to), c.u, 1e-6f);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
}

TEST_F(CurveTest, CyclingACurveWithoutTimeSpanHoldsTheEndValues)
{
    // Two keys at one position can only come from a binary file; the cycle
    // rules must not divide by the empty span.
    CurveTestSupport::Bytes body;
    // Written in the order the constructor reads: key count, keys, the two loop rules, then two
    // floats.
    body.u32(2).key(1.0f, 3.0f).key(1.0f, 8.0f);
    body.u32(static_cast<uint32_t>(CurveLoopType::Cycle)).u32(static_cast<uint32_t>(CurveLoopType::Oscillate));
    body.f32(0.0f).f32(std::numeric_limits<float>::infinity());
    unsigned int offset = 0;
    LinearCurve curve(body.data().data(), offset);
    // The constructor moves offset past what it read; any other value means that the layout above
    // and the reader disagree.
    EXPECT_EQ(offset, body.data().size());
    EXPECT_EQ(curve.evaluate(0.0f), 3.0f);
    EXPECT_EQ(curve.evaluate(5.0f), 8.0f);
    EXPECT_EQ(curve.evaluate(1e30f), 8.0f);
}

TEST_F(CurveTest, HugeTimesStayDefined)
{
    auto curve = twoSlopeLinear(CurveLoopType::Oscillate, CurveLoopType::CycleOffset);
    // Around 5e29 cycles fit no 64-bit integer, so whether the cycle is odd can't be found through
    // a plain cast.
    EXPECT_TRUE(std::isfinite(curve->evaluate(-1e30f)));
    // Infinity is allowed: 1.5e38 cycles times a rise of 30 exceeds the float range. NaN is not.
    EXPECT_FALSE(std::isnan(curve->evaluate(3e38f)));
}

TEST_F(CurveTest, RangesSpanTheKeys)
{
    HermiteCurve curve;
    curve.addCurveKey(key(-1.0f, 4.0f, -6.0f, 2.0f));
    curve.addCurveKey(key(3.0f, -2.0f, 1.0f, 9.0f));
    EXPECT_EQ(curve.getMinMaxKeyPosition(), std::make_pair(-1.0f, 3.0f));
    EXPECT_EQ(curve.getMinMaxKeyValue(), std::make_pair(-2.0f, 4.0f));
    // Tangents count here too: -6 and 9 lie outside the key values, -2 to 4.
    EXPECT_EQ(curve.getMinMaxNonTimeValue(), std::make_pair(-6.0f, 9.0f));
}

TEST_F(CurveTest, HermiteXml)
{
    // Five words make a key: position, value, tangent in, tangent out, continuity. The trailing 7
    // 8 is an incomplete third key and is dropped.
    std::unique_ptr<Curve> curve = curveFromXml(R"(<XnaContent><Asset Type="Framework:Curve">
        <PreLoop>Oscillate</PreLoop><PostLoop>CycleOffset</PostLoop>
        <Keys>0 1 0 0 Step 2 5 0.5 -1.5 Smooth 7 8</Keys></Asset></XnaContent>)");
    ASSERT_TRUE(curve);
    EXPECT_NE(dynamic_cast<HermiteCurve*>(curve.get()), nullptr);
    ASSERT_EQ(curve->getNumKeys(), 2u);
    EXPECT_EQ(curve->getPreLoop(), CurveLoopType::Oscillate);
    EXPECT_EQ(curve->getPostLoop(), CurveLoopType::CycleOffset);
    EXPECT_EQ(curve->getKey(0).continuity, CurveContinuity::Step);
    EXPECT_EQ(curve->getKey(1).continuity, CurveContinuity::Smooth);
    EXPECT_EQ(curve->getKey(1).tangentIn, 0.5f);
    EXPECT_EQ(curve->getKey(1).tangentOut, -1.5f);
    EXPECT_EQ(curve->evaluate(1.0f), 1.0f);
}

TEST_F(CurveTest, XmlFilesThatHoldNoCurve)
{
    // An Asset or Curve element has to name a known type; keys alone, as in the second and fourth
    // text, do not make a curve.
    const char* texts[] = {
        R"(<Other/>)",
        R"(<XnaContent><Asset><Keys>0 1 0 0 Smooth</Keys></Asset></XnaContent>)",
        R"(<XnaContent><Asset Type="Framework:Texture"/></XnaContent>)",
        R"(<Curve><Keys><Key position="0" value="1"/></Keys></Curve>)",
        R"(<Curve type="spline"/>)",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(curveFromXml(text));
    }
    EXPECT_EQ(Curve::loadFromXml(nullptr), nullptr);
    // No Asset at all: an empty curve.
    std::unique_ptr<Curve> empty = curveFromXml("<XnaContent/>");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getNumKeys(), 0u);
}

TEST_F(CurveTest, CurveXmlKinds)
{
    // The type word is matched in any case, unlike the loop words, and the Other element between
    // the keys is skipped.
    std::unique_ptr<Curve> linear = curveFromXml(R"(<Curve type="LINEAR"><PreLoop value="Linear"/>
        <PostLoop value="cycle"/><Keys><Key position="0" value="1"/><Other/><Key position="2"/></Keys></Curve>)");
    ASSERT_TRUE(linear);
    EXPECT_NE(dynamic_cast<LinearCurve*>(linear.get()), nullptr);
    EXPECT_EQ(linear->getPreLoop(), CurveLoopType::Linear);
    EXPECT_EQ(linear->getPostLoop(), CurveLoopType::Constant); // loop words are case-sensitive
    ASSERT_EQ(linear->getNumKeys(), 2u);
    EXPECT_EQ(linear->getKey(1).value, 0.0f); // missing value reads as 0
    // The slope is -0.5, from 1 to 0 over 2; extended back by 2 it gives 1 + 1.
    EXPECT_FLOAT_EQ(linear->evaluate(-2.0f), 2.0f);

    std::unique_ptr<Curve> tweened = curveFromXml(R"(<Curve type="tweenedLinear"><Keys>
        <Key position="0" value="0" tween="quadratic" tweenValue="-0.9"/>
        <Key position="1" value="10" tween="quadratic" tweenValue="-1.5"/>
        <Key position="3" value="0"/></Keys></Curve>)");
    auto* tw = dynamic_cast<TweenedLinearCurve*>(tweened.get());
    ASSERT_NE(tw, nullptr);
    EXPECT_EQ(tw->getEasingFunction(0), Tweens::linearTween); // -0.9 truncates to 0
    EXPECT_EQ(tw->getEasingFunction(1), Tweens::quadraticEaseIn);
    EXPECT_EQ(tw->getEasingFunction(2), Tweens::linearTween);
    // Each entry describes the way to the next key: 0 - 10 in value, 3 - 1 in time. The last key
    // has no next one and gets change 0 and duration 1.
    EXPECT_EQ(tw->getDuration(1).change, -10.0f);
    EXPECT_EQ(tw->getDuration(1).duration, 2.0f);
    EXPECT_EQ(tw->getDuration(2).change, 0.0f);
    EXPECT_EQ(tw->getDuration(2).duration, 1.0f);
    EXPECT_NEAR(tw->evaluate(0.5f), 5.0f, 1e-5f);
    // Halfway through the second segment, with quadratic ease-in: 0.5 * 0.5 = 0.25 of the fall.
    EXPECT_NEAR(tw->evaluate(2.0f), 10.0f - 10.0f * 0.25f, 1e-5f);

    std::unique_ptr<Curve> bezier = curveFromXml(R"(<Curve type="Bezier"><Keys>
        <Key position="0" value="0" handle_right="0.3 1"/>
        <Key position="1" value="1" handle_left="0.7 1" handle_right="1.2 3"/></Keys></Curve>)");
    ASSERT_TRUE(bezier);
    EXPECT_NE(dynamic_cast<BezierCurve*>(bezier.get()), nullptr);
    EXPECT_EQ(bezier->getKey(1).getRightHandleX(), 1.2f);
    EXPECT_EQ(bezier->getKey(1).getRightHandleY(), 3.0f);
    // y of the cubic through 0, 1, 1, 1 at u = 0.5; handle x does not bend time.
    EXPECT_NEAR(bezier->evaluate(0.5f), 0.875f, 1e-6f);
    // The upper bound comes from the right handle's y of 3, though no segment follows that key.
    EXPECT_EQ(bezier->getMinMaxNonTimeValue(), std::make_pair(0.0f, 3.0f));
}

TEST_F(CurveTest, NumbersParseInTheCLocaleAndJunkReadsAsZero)
{
    std::unique_ptr<Curve> curve = curveFromXml(R"(<Curve type="linear"><Keys>
        <Key position=" +1.5e0" value="abc"/><Key position="2.5xyz" value="1e99"/></Keys></Curve>)");
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->getNumKeys(), 2u);
    EXPECT_EQ(curve->getKey(0).position, 1.5f);
    EXPECT_EQ(curve->getKey(0).value, 0.0f);
    EXPECT_EQ(curve->getKey(1).position, 2.5f);
    // 1e99 is beyond the float range and reads as 0, not infinity.
    EXPECT_EQ(curve->getKey(1).value, 0.0f);
}

} // namespace
