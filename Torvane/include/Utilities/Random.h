#pragma once

#include <cstdint>

namespace Torvane {

// The one random source of the engine and the game, in place of the C
// library's rand(): same range, but seedable and reproducible in tests.
// Not for secrets.
class Random {
public:
    static constexpr int MAX = 0x7FFFFFFF;

    static void seed(uint32_t seed);
    // 0..MAX, like rand().
    static int next();
    // a + (next() mod 10001) * (b - a) * 0.0001: 10001 steps from a to b.
    static float range(float a, float b);
    // next() mod n; 0 when n is not positive.
    static int index(int n);

private:
    static uint64_t sState;
};

} // namespace Torvane
