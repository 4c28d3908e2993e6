/*
 * Reads and writes numbers by the rules of the "C" locale, so the decimal point stays a point
 * whatever the user's settings. The scanners read whitespace-separated numbers and return how many
 * they stored; format holds a ScopedCLocale while it prints.
 */
#include "Utilities/NumberText.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace Torvane {

namespace {

locale_t cNumericLocale()
{
    // Created once and kept for the life of the process.
    static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return sLocale;
}

// Switches this thread to the "C" locale for the guard's lifetime.
class ScopedCLocale {
public:
    // uselocale changes only the calling thread and returns its former locale, which the
    // destructor puts back on each way out.
    ScopedCLocale() : mPrevious(uselocale(cNumericLocale())) {}
    ~ScopedCLocale() { uselocale(mPrevious); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t mPrevious;
};

} // namespace

int NumberText::scanInts(const char* text, int32_t* out, int count)
{
    if (!text)
        return 0;
    const char* cursor = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long value = std::strtol(cursor, &end, 10);
        // No number was found, so out[i] and later entries keep the caller's defaults. "7, 8"
        // stores 7 and returns 1, as the comma stops the second read.
        if (end == cursor)
            return i;
        // Where long has 64 bits, 3000000000 gets this far and is limited to 2147483647 instead of
        // wrapping.
        if (value > INT32_MAX)
            out[i] = INT32_MAX;
        else if (value < INT32_MIN)
            out[i] = INT32_MIN;
        else
            out[i] = static_cast<int32_t>(value);
        cursor = end;
    }
    return count;
}

int NumberText::scanFloats(const char* text, float* out, int count)
{
    if (!text)
        return 0;
    const char* cursor = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const float value = strtof_l(cursor, &end, cNumericLocale());
        if (end == cursor)
            return i;
        out[i] = value;
        cursor = end;
    }
    return count;
}

std::string NumberText::format(const char* format, ...)
{
    ScopedCLocale cLocale;
    char small[64];
    va_list args;
    va_start(args, format);
    const int needed = std::vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (needed < 0)
        return std::string();
    // The count excludes the terminator, so 63 characters still fit and 64 need the large buffer.
    if (static_cast<size_t>(needed) < sizeof(small))
        return std::string(small, static_cast<size_t>(needed));
    std::vector<char> large(static_cast<size_t>(needed) + 1);
    // The first vsnprintf used up the arguments, so they are started again.
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    return std::string(large.data(), static_cast<size_t>(needed));
}

std::string NumberText::formatFloat(float value)
{
    // %g keeps six significant digits: 0.5 gives "0.5", 1234567 gives "1.23457e+06".
    return format("%g", static_cast<double>(value));
}

} // namespace Torvane
