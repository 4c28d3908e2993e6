/*
 * Checks the easing functions against a table of known curve points, and the lookups that turn a
 * type, a function or a name with a direction into one another. The table drives both the curve
 * test and the type mapping test, so a new easing needs one row there to be covered by both.
 * Lookups that find no match are expected to fall back to the linear tween.
 */
#include "Animation/Tweens.h"

#include <gtest/gtest.h>

using Torvane::Tweens;

namespace {

// One easing function with the type that must map to it and the points its curve must pass
// through.
struct Shape {
    const char* name;
    Tweens::EasingFunction function;
    Tweens::Type type;
    // Fraction of the change reached at a quarter, half and three quarters.
    float quarter;
    float half;
    float threeQuarters;
};

// With t as the fraction of time, an ease-in of power n is t^n and the ease-out is 1 - (1 - t)^n.
// For the quadratic at a quarter that gives 0.0625 and 0.4375. The two-part forms squeeze one
// curve into each half: in-out gives 0.5 * 0.5^2 = 0.125, and out-in gives 0.5 * (1 - 0.5^2) =
// 0.375.
const Shape kShapes[] = {
    {"linear", Tweens::linearTween, Tweens::LINEAR, 0.25f, 0.5f, 0.75f},
    {"quadraticIn", Tweens::quadraticEaseIn, Tweens::QUADRATIC_EASE_IN, 0.0625f, 0.25f, 0.5625f},
    {"quadraticOut", Tweens::quadraticEaseOut, Tweens::QUADRATIC_EASE_OUT, 0.4375f, 0.75f, 0.9375f},
    {"quadraticInOut", Tweens::quadraticEaseInOut, Tweens::QUADRATIC_EASE_IN_OUT, 0.125f, 0.5f, 0.875f},
    {"quadraticOutIn", Tweens::quadraticEaseOutIn, Tweens::QUADRATIC_EASE_OUT_IN, 0.375f, 0.5f, 0.625f},
    {"cubicIn", Tweens::cubicEaseIn, Tweens::CUBIC_EASE_IN, 0.015625f, 0.125f, 0.421875f},
    {"cubicOut", Tweens::cubicEaseOut, Tweens::CUBIC_EASE_OUT, 0.578125f, 0.875f, 0.984375f},
    {"cubicInOut", Tweens::cubicEaseInOut, Tweens::CUBIC_EASE_IN_OUT, 0.0625f, 0.5f, 0.9375f},
    {"cubicOutIn", Tweens::cubicEaseOutIn, Tweens::CUBIC_EASE_OUT_IN, 0.4375f, 0.5f, 0.5625f},
    {"quarticIn", Tweens::quarticEaseIn, Tweens::QUARTIC_EASE_IN, 0.00390625f, 0.0625f, 0.31640625f},
    {"quarticOut", Tweens::quarticEaseOut, Tweens::QUARTIC_EASE_OUT, 0.68359375f, 0.9375f, 0.99609375f},
    {"quarticInOut", Tweens::quarticEaseInOut, Tweens::QUARTIC_EASE_IN_OUT, 0.03125f, 0.5f, 0.96875f},
    {"quarticOutIn", Tweens::quarticEaseOutIn, Tweens::QUARTIC_EASE_OUT_IN, 0.46875f, 0.5f, 0.53125f},
    {"quinticIn", Tweens::quinticEaseIn, Tweens::QUINTIC_EASE_IN, 0.0009765625f, 0.03125f, 0.2373046875f},
    {"quinticOut", Tweens::quinticEaseOut, Tweens::QUINTIC_EASE_OUT, 0.7626953125f, 0.96875f, 0.9990234375f},
    {"quinticInOut", Tweens::quinticEaseInOut, Tweens::QUINTIC_EASE_IN_OUT, 0.015625f, 0.5f, 0.984375f},
    {"quinticOutIn", Tweens::quinticEaseOutIn, Tweens::QUINTIC_EASE_OUT_IN, 0.484375f, 0.5f, 0.515625f},
};

TEST(TweensTest, EveryFunctionRunsFromBeginToBeginPlusChange)
{
    // Distinct begin, change and duration catch a swapped argument.
    const float b = 2.0f;
    // A negative change makes the value fall from 2 to -2. The quadratic ease-in at a quarter, for
    // example, must give 2 - 4 * 0.0625 = 1.75.
    const float c = -4.0f;
    const float d = 3.0f;
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        EXPECT_NEAR(shape.function(0.0f, b, c, d), b, 1e-5f);
        EXPECT_NEAR(shape.function(0.25f * d, b, c, d), b + c * shape.quarter, 1e-5f);
        EXPECT_NEAR(shape.function(0.5f * d, b, c, d), b + c * shape.half, 1e-5f);
        EXPECT_NEAR(shape.function(0.75f * d, b, c, d), b + c * shape.threeQuarters, 1e-5f);
        EXPECT_NEAR(shape.function(d, b, c, d), b + c, 1e-5f);
    }
}

TEST(TweensTest, TimesOutsideTheStretchAreNotClamped)
{
    // The parabola of the quadratic ease-out turns back to the start at 2d.
    EXPECT_NEAR(Tweens::quadraticEaseOut(4.0f, 1.0f, 3.0f, 2.0f), 1.0f, 1e-5f);
    // Before the start the line simply continues backwards: 0 + 2 * (-1 / 1) = -2. Callers that
    // need the value to stay within the range must limit the time themselves.
    EXPECT_NEAR(Tweens::linearTween(-1.0f, 0.0f, 2.0f, 1.0f), -2.0f, 1e-5f);
}

TEST(TweensTest, TypesMapBothWays)
{
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(Tweens::getEasingFunctionForTweenType(shape.type), shape.function);
        EXPECT_EQ(Tweens::getTweenTypeForEasingFunction(shape.function), shape.type);
    }
    // Numbers outside the known types must still yield a callable function.
    for (int type : {-1, 17, 255}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Tweens::getEasingFunctionForTweenType(static_cast<Tweens::Type>(type)), Tweens::linearTween);
    }
    // A lambda without captures converts to a plain function pointer, giving an address the lookup
    // does not know. LINEAR is therefore also the answer for an unknown function, not only for
    // linearTween.
    auto notAnEasing = [](float, float, float, float) { return 0.0f; };
    EXPECT_EQ(Tweens::getTweenTypeForEasingFunction(notAnEasing), Tweens::LINEAR);
}

// Only the sign of the direction matters, so -3 acts like -1. Negative picks ease-in, or in-out
// for the "dual" names; positive picks ease-out, or out-in. A direction of 0 and names that differ
// in case or spacing give the linear tween.
TEST(TweensTest, NamesAndDirectionsChooseTheFunction)
{
    struct Case {
        const char* name;
        int direction;
        Tweens::EasingFunction expected;
    };
    const Case cases[] = {
        {"quadratic", -1, Tweens::quadraticEaseIn},
        {"quadratic", 1, Tweens::quadraticEaseOut},
        {"cubic", -3, Tweens::cubicEaseIn},
        {"cubic", 2, Tweens::cubicEaseOut},
        {"quartic", -1, Tweens::quarticEaseIn},
        {"quartic", 1, Tweens::quarticEaseOut},
        {"quintic", -1, Tweens::quinticEaseIn},
        {"quintic", 1, Tweens::quinticEaseOut},
        {"dual quadratic", -1, Tweens::quadraticEaseInOut},
        {"dual quadratic", 1, Tweens::quadraticEaseOutIn},
        {"dual cubic", -1, Tweens::cubicEaseInOut},
        {"dual cubic", 1, Tweens::cubicEaseOutIn},
        {"dual quartic", -1, Tweens::quarticEaseInOut},
        {"dual quartic", 1, Tweens::quarticEaseOutIn},
        {"dual quintic", -1, Tweens::quinticEaseInOut},
        {"dual quintic", 1, Tweens::quinticEaseOutIn},
        {"cubic", 0, Tweens::linearTween},
        {"Cubic", 1, Tweens::linearTween},
        {"dual  cubic", 1, Tweens::linearTween},
        {"", -1, Tweens::linearTween},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.direction));
        EXPECT_EQ(Tweens::getEasingFunctionForString(c.name, c.direction), c.expected);
    }
}

} // namespace
