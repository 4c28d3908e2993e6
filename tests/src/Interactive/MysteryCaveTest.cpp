/*
 * Drives caves by hand and checks what they send through their state callback and when. The
 * fixture resets the class-wide snapshot around each test, and the collector copies each record,
 * so a test can read them after the update that sent them. Time passes only through the step given
 * to update.
 */
#include "Interactive/MysteryCave.h"

#include "KindTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rururuvo::MysteryCave;
using Torvane::Vector2;
using Report = MysteryCave::MysteryCaveCallbackParameters;

// Caves on their own, without a world: reports and timing only.
class MysteryCaveTest : public ::testing::Test {
protected:
    void SetUp() override { MysteryCave::resetSnapshot(); }
    void TearDown() override { MysteryCave::resetSnapshot(); }

    std::vector<int> states() const
    {
        std::vector<int> out;
        for (const Report& r : reports.records)
            out.push_back(r.state);
        return out;
    }

    KindTestSupport::Reports<Report> reports;
};

TEST_F(MysteryCaveTest, ASpawnerSendsAtMostOneSparkleAnUpdateKeepsTheRestAndStopsOnceTriggered)
{
    MysteryCave spawner(Vector2(4, 5), 0.75f, Vector2(1, 1));
    Torvane::PropertyList keys;
    keys.setValueForKey("ParticleSpawner", Torvane::Property(1));
    spawner.setProperties(keys);
    spawner.mStateCallback = reports.callback();

    // The spawn period is 0.15 s: 0.35 - 0.15 leaves 0.2, and the zero-length update below spends
    // another 0.15 of that, leaving 0.05.
    spawner.update(0.35f);
    ASSERT_EQ(reports.records.size(), 1u);
    EXPECT_EQ(reports.records[0].state, MysteryCave::CAVE_STREAM);
    EXPECT_EQ(reports.records[0].cave, &spawner);
    EXPECT_FLOAT_EQ(reports.records[0].angle, 0.75f);
    EXPECT_EQ(reports.records[0].position, Vector2(4, 5));
    EXPECT_NEAR(spawner.mSpawnTimer, 0.2f, 1e-6f);
    spawner.update(0.0f);
    EXPECT_EQ(reports.records.size(), 2u);
    EXPECT_NEAR(spawner.mSpawnTimer, 0.05f, 1e-6f);

    spawner.mTriggered = true;
    spawner.update(1.0f);
    EXPECT_EQ(reports.records.size(), 2u);
    EXPECT_FALSE(MysteryCave::sRockTexInit);
}

TEST_F(MysteryCaveTest, ACaveStampsOnceReportsTouchesUntilTriggeredThenPuffsEightTimesOverASecond)
{
    MysteryCave cave(Vector2(1, 1), 0.0f, Vector2(1, 1));
    cave.mStateCallback = reports.callback();
    // Starts as true so that the false checked below must have been written by the cave.
    bool remove = true;
    cave.particleHasCollided(nullptr, Rururuvo::ParticleDescription(1, 0, 1), 0, remove);
    EXPECT_FALSE(remove);
    cave.update(0.1f);
    cave.update(0.1f);
    EXPECT_EQ(states(), (std::vector<int>{MysteryCave::CAVE_OPENED, MysteryCave::CAVE_STAMP}));
    EXPECT_EQ(reports.records[1].cave, &cave);
    EXPECT_EQ(reports.records[0].cave, nullptr);

    reports.records.clear();
    cave.mTriggered = true;
    // This touch comes after triggering and must add no record, or the count of one below would be
    // two.
    cave.particleHasCollided(nullptr, Rururuvo::ParticleDescription(1, 0, 1), 0, remove);
    // One big step still makes one puff; the rest follow one an update.
    cave.update(0.5f);
    EXPECT_EQ(reports.records.size(), 1u);
    // 40 frames add about 0.67 s to the 0.5 s already passed, so the one-second reveal is over and
    // its progress stops at 1.
    for (int i = 0; i < 40; ++i)
        cave.update(1.0f / 60.0f);
    EXPECT_EQ(reports.records.size(), 8u);
    for (const Report& r : reports.records)
        EXPECT_EQ(r.state, MysteryCave::CAVE_SPARKLE);
    EXPECT_FLOAT_EQ(cave.mRevealProgress, 1.0f);
    EXPECT_EQ(cave.mPuffsLeft, 0);
}

} // namespace
