#pragma once

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <string>

namespace Rururuvo {

// Numbers that level and object files feed into positions, sizes, angles,
// speeds, radii and counts. An infinite, NaN or absurdly large number would
// hang angle loops, overflow float-to-int casts or ask for endless work, so
// it is refused where it is read and the reader's default stands.
class ContentNumbers {
public:
    // Above this magnitude no number of a level or object means anything.
    static constexpr float LIMIT = 1.0e6f;

    static bool isUsable(float value);
    static bool isUsable(const Torvane::Vector2& value);

    // Drops every entry whose leading numbers include an unusable one, or
    // whose count exceeds its key's own limit, with an ERROR naming the
    // file, the key and the value; the reader then keeps its default. Gives
    // the entries dropped.
    static Torvane::PropertyList dropUnusable(Torvane::PropertyList& properties, const std::string& file);

    // `value` when usable; otherwise logs (naming the file and what it is)
    // and gives `fallback`.
    static float usable(float value, float fallback, const std::string& file, const char* what);
    static Torvane::Vector2 usable(const Torvane::Vector2& value, const Torvane::Vector2& fallback,
                                   const std::string& file, const char* what);

    // An angle in radians brought into (-pi, pi] in one step, whatever its
    // size; a non-finite angle gives 0.
    static float wrapAngle(float radians);
};

} // namespace Rururuvo
