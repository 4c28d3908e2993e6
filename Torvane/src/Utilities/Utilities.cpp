/*
 * Builds identifiers from the clock and random draws, and brings integers that may be out of range
 * into the range of int instead of letting them wrap.
 */
#include "Utilities/Utilities.h"

#include "Utilities/Clock.h"
#include "Utilities/NumberText.h"
#include "Utilities/Random.h"

#include <climits>
#include <ctime>

namespace Torvane {

std::string Utilities::generateGUID()
{
    const std::time_t now = Clock::now();
    std::tm utc{};
    gmtime_r(&now, &utc);
    const unsigned int r1 = static_cast<unsigned int>(Random::next());
    const unsigned int r2 = static_cast<unsigned int>(Random::next());
    const unsigned int r3 = static_cast<unsigned int>(Random::next());
    const unsigned int r4 = static_cast<unsigned int>(Random::next());
    const unsigned int r5 = static_cast<unsigned int>(Random::next());
    // Fills 32 bits from the top with UTC time: 4 for the month (0 to 11), 5 each for day and
    // hour, 6 each for minute and second. The last 6 come from r1.
    const unsigned int stamp = static_cast<unsigned int>(utc.tm_mon) << 28 |
                               static_cast<unsigned int>(utc.tm_mday) << 23 |
                               static_cast<unsigned int>(utc.tm_hour) << 18 |
                               static_cast<unsigned int>(utc.tm_min) << 12 |
                               static_cast<unsigned int>(utc.tm_sec) << 6 | r1 % 64;
    // tm_year counts from 1900, so 2024 prints as 007C. The remainders keep each draw within its
    // field's width.
    return NumberText::format("%08X-%04X-%04X-%04X-%06X%06X", stamp, static_cast<unsigned int>(utc.tm_year),
                              r2 % 65536, r3 % 65536, r4 % 16777216, r5 % 16777216);
}

int Utilities::clampedCount(long long stored)
{
    return stored < 0 ? 0 : stored > INT_MAX ? INT_MAX : static_cast<int>(stored);
}

int Utilities::saturatingAdd(int a, int b)
{
    // Widened before the addition, since overflow in int is undefined: INT_MAX + 1 becomes
    // 2147483648 here and is then cut to INT_MAX.
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

} // namespace Torvane
