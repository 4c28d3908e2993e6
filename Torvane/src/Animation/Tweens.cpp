/*
 * Computes eased values and maps easing curves to numbers and names. In each curve t is the
 * elapsed time, b the start value, c the total change and d the duration, so t = 0 gives b and t =
 * d gives b + c; d must not be 0, and t is not clamped. The two tables hold the same sixteen
 * functions, one indexed by tween type and one searched by family name.
 */
#include "Animation/Tweens.h"

#include <cstring>

namespace Torvane {

namespace {

// The position is the Type value minus 1, in the order in, out, in-out, out-in for each power, so
// type 7 is cubicEaseInOut. Reordering would change what a Type selects.
const Tweens::EasingFunction kEasingTable[16] = {
    Tweens::quadraticEaseIn, Tweens::quadraticEaseOut, Tweens::quadraticEaseInOut, Tweens::quadraticEaseOutIn,
    Tweens::cubicEaseIn,     Tweens::cubicEaseOut,     Tweens::cubicEaseInOut,     Tweens::cubicEaseOutIn,
    Tweens::quarticEaseIn,   Tweens::quarticEaseOut,   Tweens::quarticEaseInOut,   Tweens::quarticEaseOutIn,
    Tweens::quinticEaseIn,   Tweens::quinticEaseOut,   Tweens::quinticEaseInOut,   Tweens::quinticEaseOutIn,
};

struct NamedFamily {
    const char* name;
    Tweens::EasingFunction in;
    Tweens::EasingFunction out;
};

// The dual rows put in-out in the in slot and out-in in the out slot, so a direction chooses
// between them as in the plain rows.
const NamedFamily kFamilies[] = {
    {"quadratic", Tweens::quadraticEaseIn, Tweens::quadraticEaseOut},
    {"cubic", Tweens::cubicEaseIn, Tweens::cubicEaseOut},
    {"quartic", Tweens::quarticEaseIn, Tweens::quarticEaseOut},
    {"quintic", Tweens::quinticEaseIn, Tweens::quinticEaseOut},
    {"dual quadratic", Tweens::quadraticEaseInOut, Tweens::quadraticEaseOutIn},
    {"dual cubic", Tweens::cubicEaseInOut, Tweens::cubicEaseOutIn},
    {"dual quartic", Tweens::quarticEaseInOut, Tweens::quarticEaseOutIn},
    {"dual quintic", Tweens::quinticEaseInOut, Tweens::quinticEaseOutIn},
};

} // namespace

float Tweens::linearTween(float t, float b, float c, float d)
{
    return c * t / d + b;
}

float Tweens::quadraticEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return b + c * u * u;
}

float Tweens::quadraticEaseOut(float t, float b, float c, float d)
{
    const float u = t / d;
    return b + c * u * (2.0f - u);
}

float Tweens::quadraticEaseInOut(float t, float b, float c, float d)
{
    // w runs from 0 to 2 and the halves meet at 1. With b = 0, c = 10 and d = 2, t = 0.5 gives w =
    // 0.5 and the value 1.25, and t = 1.5 gives 8.75.
    const float w = t / (d / 2.0f);
    const float h = c / 2.0f;
    if (w < 1.0f)
        return b + h * w * w;
    return b + h - h * (w - 1.0f) * (w - 3.0f);
}

float Tweens::quadraticEaseOutIn(float t, float b, float c, float d)
{
    const float w = t / (d / 2.0f);
    const float h = c / 2.0f;
    if (w < 1.0f)
        return b - h * w * (w - 2.0f);
    return b + h + h * (w - 1.0f) * (w - 1.0f);
}

float Tweens::cubicEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return b + c * u * u * u;
}

float Tweens::cubicEaseOut(float t, float b, float c, float d)
{
    const float v = t / d - 1.0f;
    return b + c * (v * v * v + 1.0f);
}

float Tweens::cubicEaseInOut(float t, float b, float c, float d)
{
    const float w = t / (d / 2.0f);
    const float h = c / 2.0f;
    if (w < 1.0f)
        return b + h * w * w * w;
    const float s = w - 2.0f;
    return b + h * (s * s * s + 2.0f);
}

float Tweens::cubicEaseOutIn(float t, float b, float c, float d)
{
    // s runs from -1 to 1, and an odd power keeps its sign, so one formula covers both halves.
    const float s = t / (d / 2.0f) - 1.0f;
    return b + c / 2.0f * (s * s * s + 1.0f);
}

float Tweens::quarticEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return b + c * u * u * u * u;
}

float Tweens::quarticEaseOut(float t, float b, float c, float d)
{
    const float v = t / d - 1.0f;
    // The fourth power is never negative, so it is subtracted: halfway, with b = 0 and c = 10, v
    // is -0.5 and the value 9.375.
    return b - c * (v * v * v * v - 1.0f);
}

float Tweens::quarticEaseInOut(float t, float b, float c, float d)
{
    const float w = t / (d / 2.0f);
    const float h = c / 2.0f;
    if (w < 1.0f)
        return b + h * w * w * w * w;
    const float s = w - 2.0f;
    return b - h * (s * s * s * s - 2.0f);
}

float Tweens::quarticEaseOutIn(float t, float b, float c, float d)
{
    const float w = t / (d / 2.0f);
    const float h = c / 2.0f;
    const float s = w - 1.0f;
    const float s4 = s * s * s * s;
    // An even power loses the sign of s, so the halves need separate formulas, unlike in the cubic
    // and quintic out-in curves.
    if (w < 1.0f)
        return b + h - h * s4;
    return b + h + h * s4;
}

float Tweens::quinticEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return b + c * u * u * u * u * u;
}

float Tweens::quinticEaseOut(float t, float b, float c, float d)
{
    const float v = t / d - 1.0f;
    return b + c * (v * v * v * v * v + 1.0f);
}

float Tweens::quinticEaseInOut(float t, float b, float c, float d)
{
    const float w = t / (d / 2.0f);
    const float h = c / 2.0f;
    if (w < 1.0f)
        return b + h * w * w * w * w * w;
    const float s = w - 2.0f;
    return b + h * (s * s * s * s * s + 2.0f);
}

float Tweens::quinticEaseOutIn(float t, float b, float c, float d)
{
    const float s = t / (d / 2.0f) - 1.0f;
    return b + c / 2.0f * (s * s * s * s * s + 1.0f);
}

Tweens::EasingFunction Tweens::getEasingFunctionForTweenType(Type type)
{
    const int index = static_cast<int>(type);
    // A number outside 1 to 16 gives the linear tween instead of reading past the table.
    if (index < 1 || index > 16)
        return linearTween;
    return kEasingTable[index - 1];
}

Tweens::Type Tweens::getTweenTypeForEasingFunction(EasingFunction function)
{
    for (int i = 0; i < 16; ++i) {
        if (kEasingTable[i] == function)
            return static_cast<Type>(i + 1);
    }
    // A function not in the table, linearTween included, is reported as LINEAR.
    return LINEAR;
}

// A negative direction picks the family's in slot, a positive one its out slot. Zero or an unknown
// name gives the linear tween; the name must match exactly, including case.
Tweens::EasingFunction Tweens::getEasingFunctionForString(const std::string& name, int direction)
{
    if (direction == 0)
        return linearTween;
    for (const NamedFamily& family : kFamilies) {
        if (name == family.name)
            return direction < 0 ? family.in : family.out;
    }
    return linearTween;
}

} // namespace Torvane
