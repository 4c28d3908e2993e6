#pragma once

#include <cstdint>
#include <string>

namespace Torvane {

// Number <-> text in the "C" numeric locale, whatever the process locale.
// The scanners follow the C scanning rules of a format such as "%d %d":
// white space is skipped, each number is read as far as it goes, reading
// stops at the first number that does not parse, and the rest is ignored.
class NumberText {
public:
    // Return how many numbers were read; out[i] is left alone beyond that.
    // Integers beyond the 32-bit range are limited to it.
    static int scanInts(const char* text, int32_t* out, int count);
    static int scanFloats(const char* text, float* out, int count);

    // printf into a string with a point as the decimal separator.
    static std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // General notation with six significant digits, as "%g" writes it.
    static std::string formatFloat(float value);
};

} // namespace Torvane
