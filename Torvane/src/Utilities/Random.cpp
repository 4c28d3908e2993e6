#include "Utilities/Random.h"

namespace Torvane {

uint64_t Random::sState = 1;

void Random::seed(uint32_t seed)
{
    sState = seed;
}

int Random::next()
{
    // 64-bit linear congruential step; the high bits are the well-mixed ones.
    sState = sState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>(sState >> 33);
}

float Random::range(float a, float b)
{
    return a + static_cast<float>(next() % 10001) * (b - a) * 0.0001f;
}

int Random::index(int n)
{
    if (n <= 0)
        return 0;
    return next() % n;
}

} // namespace Torvane
