#pragma once

#include <string>

namespace Torvane {

// Easing functions f(t, b, c, d): t is the time since the start of the eased
// stretch, b the start value, c the change over the stretch, d its duration.
// None limits t to [0, d]; outside it the polynomials simply continue.
class Tweens {
public:
    typedef float (*EasingFunction)(float t, float b, float c, float d);

    // Stored in binary curve collections: the numbers must never change.
    enum Type : int {
        LINEAR = 0,
        QUADRATIC_EASE_IN = 1,
        QUADRATIC_EASE_OUT = 2,
        QUADRATIC_EASE_IN_OUT = 3,
        QUADRATIC_EASE_OUT_IN = 4,
        CUBIC_EASE_IN = 5,
        CUBIC_EASE_OUT = 6,
        CUBIC_EASE_IN_OUT = 7,
        CUBIC_EASE_OUT_IN = 8,
        QUARTIC_EASE_IN = 9,
        QUARTIC_EASE_OUT = 10,
        QUARTIC_EASE_IN_OUT = 11,
        QUARTIC_EASE_OUT_IN = 12,
        QUINTIC_EASE_IN = 13,
        QUINTIC_EASE_OUT = 14,
        QUINTIC_EASE_IN_OUT = 15,
        QUINTIC_EASE_OUT_IN = 16,
    };

    static float linearTween(float t, float b, float c, float d);

    static float quadraticEaseIn(float t, float b, float c, float d);
    static float quadraticEaseOut(float t, float b, float c, float d);
    static float quadraticEaseInOut(float t, float b, float c, float d);
    static float quadraticEaseOutIn(float t, float b, float c, float d);

    static float cubicEaseIn(float t, float b, float c, float d);
    static float cubicEaseOut(float t, float b, float c, float d);
    static float cubicEaseInOut(float t, float b, float c, float d);
    static float cubicEaseOutIn(float t, float b, float c, float d);

    static float quarticEaseIn(float t, float b, float c, float d);
    static float quarticEaseOut(float t, float b, float c, float d);
    static float quarticEaseInOut(float t, float b, float c, float d);
    static float quarticEaseOutIn(float t, float b, float c, float d);

    static float quinticEaseIn(float t, float b, float c, float d);
    static float quinticEaseOut(float t, float b, float c, float d);
    static float quinticEaseInOut(float t, float b, float c, float d);
    static float quinticEaseOutIn(float t, float b, float c, float d);

    // Types 1..16 index the table; every other value gives linearTween.
    static EasingFunction getEasingFunctionForTweenType(Type type);
    // 0 for linearTween and for any function that is not one of ours.
    static Type getTweenTypeForEasingFunction(EasingFunction function);
    // A family name ("cubic", "dual quartic", ...) and a direction: below 0
    // eases in (or in-out for the dual families), above 0 eases out (or
    // out-in); 0 and unknown names are linear.
    static EasingFunction getEasingFunctionForString(const std::string& name, int direction);
};

} // namespace Torvane
