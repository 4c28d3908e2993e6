/*
 * Checks the readings TiltKeys gives for held arrow keys, with one nextReading call per frame.
 * Held arrows give a reading each frame, letting go of the last gives a single upright one, and
 * after that nothing comes until a key is pressed.
 */
#include "Host/TiltKeys.h"

#include <gtest/gtest.h>

#include <vector>

using Rururuvo::TiltKeys;

namespace {

// One reading per frame; a frame without one shows as {9, 9, 9}.
std::vector<TiltKeys::Reading> frames(TiltKeys& keys, int count)
{
    std::vector<TiltKeys::Reading> readings;
    for (int i = 0; i < count; ++i)
        readings.push_back(keys.nextReading().value_or(TiltKeys::Reading{9, 9, 9}));
    return readings;
}

void expectReadings(const std::vector<TiltKeys::Reading>& actual, const std::vector<TiltKeys::Reading>& expected)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, not the test that called
    // it.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << "frame " << i;
        EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << "frame " << i;
        EXPECT_FLOAT_EQ(actual[i].z, expected[i].z) << "frame " << i;
    }
}

const TiltKeys::Reading kNone{9, 9, 9};
const TiltKeys::Reading kUpright{0, -1, 0};

} // namespace

TEST(TiltKeys, WithoutArrowsNothingIsSent)
{
    TiltKeys keys;
    expectReadings(frames(keys, 3), {kNone, kNone, kNone});
    // Releasing keys that were not held must not set off the upright reading.
    keys.release(TiltKeys::LEFT);
    keys.releaseAll();
    expectReadings(frames(keys, 1), {kNone});
}

TEST(TiltKeys, HeldArrowsTiltAndReleasingTheLastSendsUprightOnce)
{
    TiltKeys keys;
    keys.press(TiltKeys::LEFT);
    // Each arrow moves upright (0, -1, 0) by half a unit: LEFT takes x to -0.5, and UP then takes
    // y to -0.5.
    expectReadings(frames(keys, 2), {{-0.5f, -1, 0}, {-0.5f, -1, 0}});
    keys.press(TiltKeys::UP);
    expectReadings(frames(keys, 1), {{-0.5f, -0.5f, 0}});
    keys.release(TiltKeys::LEFT);
    expectReadings(frames(keys, 1), {{0, -0.5f, 0}});
    keys.release(TiltKeys::UP);
    expectReadings(frames(keys, 3), {kUpright, kNone, kNone});

    keys.press(TiltKeys::RIGHT);
    keys.press(TiltKeys::DOWN);
    keys.press(TiltKeys::LEFT);
    // LEFT and RIGHT cancel out at x 0, while DOWN takes y to -1.5.
    expectReadings(frames(keys, 1), {{0, -1.5f, 0}});
    keys.releaseAll();
    expectReadings(frames(keys, 2), {kUpright, kNone});
}
