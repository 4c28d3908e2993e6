/*
 * Checks an emitter that swallows steam particles and gives them back as timed water drops,
 * together with its pulsing glow and its icicle animations. The fixture loads an emitter over a
 * fresh particle pool; a test then hands it particles through touch(), steps update() by hand and
 * reads the drops back from the pool. The pool itself is not stepped, so a drop is seen where it
 * was spawned. Each make() replaces the pool, so an emitter from an earlier call must not be
 * updated after a new one is made.
 */
#include "Interactive/IcyHot.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "KindTestSupport.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

using KindTestSupport::Anim;
using Rururuvo::IcyHot;
using Rururuvo::ParticleDescription;
using Torvane::Vector2;

class IcyHotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed before each test makes the random draws repeat from run to run, which the
        // checks on drawn offsets rely on.
        Torvane::Random::seed(11);
        files.add("/Sprites/glow.sprite", KindTestSupport::spriteFile({Anim{"test", 1, 1.0f, "loop"}}));
        files.add("/Sprites/icicle.sprite",
                  KindTestSupport::spriteFile({Anim{"BODY", 1, 1.0f, "loop"}, Anim{"ICICLE_IDLE", 2, 4.0f, "loop"},
                                               Anim{"ICICLE_SHINE", 4, 4.0f, "once"}}));
    }

    std::unique_ptr<IcyHot> make(const Torvane::PropertyList& level, float angle = 0.0f, int pool = 64)
    {
        fluids.reset(new Rururuvo::Fluids(pool, Torvane::AABB(Vector2(-50, -50), Vector2(50, 50))));
        std::unique_ptr<IcyHot> emitter(new IcyHot(Vector2(1, 2), angle, Vector2(1, 1), fluids.get()));
        emitter->mStateCallback = reports.callback();
        // The order of the sprite entries matters: the tests read the glow as mSprites[0] and the
        // icicle as mSprites[1].
        files.load(*emitter,
                   "<Shapes>" + KindTestSupport::squareShape(1.0f) + "</Shapes><Sprites>" +
                       KindTestSupport::spriteEntry("/Sprites/glow.sprite", "0 0") +
                       KindTestSupport::spriteEntry("/Sprites/icicle.sprite", "0 0") + "</Sprites>",
                   level);
        return emitter;
    }

    // A particle of the kind inside the emitter; whether the emitter took it.
    bool touch(IcyHot& emitter, int fluid)
    {
        const int index = fluids->addParticle(fluid, 1.0f, Vector2(1.2f, 2.1f), Vector2(1.2f, 2.5f), 20.0f, 0.0f);
        bool remove = false;
        // The emitter only raises the flag; taking the particle out of the pool is left to the
        // caller, a part played here. A refused particle therefore stays in the pool until the
        // test removes it.
        emitter.particleHasCollided(fluids.get(), ParticleDescription(fluid, index, 1), 0, remove);
        if (remove)
            fluids->removeParticle(ParticleDescription(fluid, index, 1));
        return remove;
    }

    std::vector<Torvane::FluidParticle> water() const
    {
        std::vector<Torvane::FluidParticle> out;
        for (const Torvane::FluidParticle& p : fluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mParticles)
            if (p.mActive)
                out.push_back(p);
        return out;
    }

    // These live in the fixture so that they outlast the emitters, which are locals of the test
    // bodies and keep a plain pointer to the pool.
    KindTestSupport::Files files;
    std::unique_ptr<Rururuvo::Fluids> fluids;
    KindTestSupport::Reports<IcyHot::IcyHotCallbackParameters> reports;
};

Torvane::PropertyList keys(std::initializer_list<std::pair<const char*, Torvane::Property>> entries)
{
    Torvane::PropertyList list;
    for (const auto& entry : entries)
        list.setValueForKey(entry.first, entry.second);
    return list;
}

TEST_F(IcyHotTest, SteamIsTakenAtOnceAndDripsOutAsWaterStraightDownAtItsRate)
{
    // The second angle shows that turning the emitter does not turn the drops: both passes expect
    // the same vertical fall.
    for (float angle : {0.0f, 2.0f}) {
        SCOPED_TRACE(angle);
        reports.records.clear();
        std::unique_ptr<IcyHot> icicle =
            make(keys({{"ParticlesPerSecond", Torvane::Property(5)}, {"ParticleSpeed", Torvane::Property(3.0f)},
                       {"ObjectType", Torvane::Property("icicle")}}),
                 angle);
        EXPECT_FALSE(touch(*icicle, RururuvoConstants::FT_WATER));
        EXPECT_FALSE(touch(*icicle, RururuvoConstants::FT_MUD));
        // The refused water particle is still active and would be counted by water() as the first
        // drop.
        fluids->removeParticle(ParticleDescription(RururuvoConstants::FT_WATER, 0, 1));
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(touch(*icicle, RururuvoConstants::FT_STEAM));
        // Ten records for ten steam particles also means that the refused water and mud reported
        // nothing. The reported type is the water that will come out, not the steam that went in.
        ASSERT_EQ(reports.records.size(), 10u);
        for (const IcyHot::IcyHotCallbackParameters& r : reports.records) {
            EXPECT_EQ(r.state, IcyHot::ICYHOT_PARTICLE_HIT);
            EXPECT_EQ(r.fluidType, RururuvoConstants::FT_WATER);
            EXPECT_EQ(r.position, Vector2(1.2f, 2.1f));
        }
        EXPECT_EQ(icicle->mQueuedCount, 10);

        // Five a second: drop k appears about 12 k frames in.
        std::vector<int> appeared;
        // Ten drops at five a second need 2 s, or 120 frames, so 150 frames leave room for a late
        // one. Each new drop notes the frame it was first seen in.
        for (int frame = 1; frame <= 150; ++frame) {
            icicle->update(1.0f / 60.0f);
            while (appeared.size() < water().size())
                appeared.push_back(frame);
        }
        ASSERT_EQ(appeared.size(), 10u);
        for (size_t k = 0; k < appeared.size(); ++k)
            EXPECT_NEAR(appeared[k], 12 * static_cast<int>(k + 1), 1) << k;
        EXPECT_EQ(icicle->mQueuedCount, 0);
        for (const Torvane::FluidParticle& drop : water()) {
            EXPECT_FLOAT_EQ(drop.mOldPos.x, drop.mPos.x);
            // The gap between old and new position carries the speed: 3 units a second over a 1/60
            // s frame is 0.05, with the old position above the new one.
            EXPECT_NEAR(drop.mOldPos.y - drop.mPos.y, 3.0f / 60.0f, 1e-4f);
        }
    }
}

TEST_F(IcyHotTest, MouthProbabilitiesTakeConsecutiveRangesOfTheHundredDraws)
{
    // No pool is needed, as this emitter is never updated. Both ends of a range are inclusive:
    // 0.25 takes the 25 draws 0 to 24, the next 0.25 starts at 25, and 0.5 takes the 50 draws 50
    // to 99.
    IcyHot emitter(Vector2(0, 0), 0.0f, Vector2(1, 1), nullptr);
    for (float p : {0.25f, 0.25f, 0.5f})
        emitter.addOffsetToMouthWithProbability(Vector2(p, 0), p);
    EXPECT_EQ(emitter.mMouthRanges,
              (std::vector<std::pair<int, int>>{{0, 24}, {25, 49}, {50, 99}}));
}

TEST_F(IcyHotTest, ADrawNoMouthCoversReusesTheFramesLastOffset)
{
    // At 120 a second each 1/60 s frame releases two drops. The single mouth covers draws 0 to 49,
    // so about half of the draws hit no mouth.
    std::unique_ptr<IcyHot> emitter =
        make(keys({{"ParticlesPerSecond", Torvane::Property(120)}, {"SpawnOffset0", Torvane::Property(Vector2(10, 0))},
                   {"SpawnOffsetProbability0", Torvane::Property(0.5f)}}));
    ASSERT_EQ(emitter->mMouthRanges, (std::vector<std::pair<int, int>>{{0, 49}}));
    // Sixty queued drops are just enough for 30 frames of two.
    for (int i = 0; i < 60; ++i)
        touch(*emitter, RururuvoConstants::FT_STEAM);
    std::set<std::pair<float, float>> pairs;
    std::set<int> seen;
    for (int frame = 0; frame < 30; ++frame) {
        emitter->update(1.0f / 60.0f);
        std::vector<int> fresh;
        const auto& slots = fluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mParticles;
        // A slot counts as fresh only the first time it is seen active; water is never removed
        // here, so no slot is used twice.
        for (int i = 0; i < static_cast<int>(slots.size()); ++i)
            if (slots[static_cast<size_t>(i)].mActive && seen.insert(i).second)
                fresh.push_back(i);
        ASSERT_EQ(fresh.size(), 2u);
        std::sort(fresh.begin(), fresh.end());
        // Subtracting the emitter's x of 1 leaves the offset: 10 for the mouth, 0 for none. A pair
        // of 10 then 0 would mean that an uncovered draw had gone back to the centre.
        pairs.insert({slots[static_cast<size_t>(fresh[0])].mPos.x - 1.0f, slots[static_cast<size_t>(fresh[1])].mPos.x - 1.0f});
    }
    // The second drop of a frame left from the mouth or from where the first did.
    EXPECT_EQ(pairs.count({10.0f, 0.0f}), 0u);
    EXPECT_EQ(pairs.count({0.0f, 0.0f}), 1u);
    EXPECT_EQ(pairs.count({10.0f, 10.0f}), 1u);
    EXPECT_EQ(pairs.count({0.0f, 10.0f}), 1u);
}

TEST_F(IcyHotTest, AFullPoolKeepsTheWaterQueued)
{
    std::unique_ptr<IcyHot> emitter = make(keys({{"ParticlesPerSecond", Torvane::Property(60)}}), 0.0f, 4);
    for (int i = 0; i < 4; ++i)
        touch(*emitter, RururuvoConstants::FT_STEAM);
    for (int i = 0; i < 4; ++i)
        fluids->addParticle(RururuvoConstants::FT_WATER, 1.0f, Vector2(-30.0f + 3.0f * i, 0), 20.0f);
    // A whole second at 60 a second would release all four, but the four water particles fill the
    // pool, so neither the count nor the queue may shrink.
    emitter->update(1.0f);
    EXPECT_EQ(emitter->mQueuedCount, 4);
    EXPECT_EQ(emitter->mFluidQueue.size(), 4u);
    fluids->removeParticle(ParticleDescription(RururuvoConstants::FT_WATER, 0, 1));
    // One free slot lets exactly one drop out, and the queue goes from 4 to 3.
    emitter->update(1.0f / 60.0f);
    EXPECT_EQ(emitter->mQueuedCount, 3);
}

TEST_F(IcyHotTest, TheGlowPulsesBetween128And192Every10Seconds)
{
    std::unique_ptr<IcyHot> emitter = make(Torvane::PropertyList());
    EXPECT_GE(emitter->mGlowValue, 0.0f);
    EXPECT_LE(emitter->mGlowValue, 5.0f);
    int low = 255;
    int high = 0;
    std::vector<int> first;
    // 1200 frames are 20 s, two full periods. The second 600 are compared with the first, so the
    // random starting phase does not matter.
    for (int frame = 0; frame < 1200; ++frame) {
        emitter->update(1.0f / 60.0f);
        const int c = emitter->mSprites[0].sprite->mColor.a;
        low = std::min(low, c);
        high = std::max(high, c);
        if (frame < 600)
            first.push_back(c);
        else
            EXPECT_NEAR(c, first[static_cast<size_t>(frame - 600)], 1) << frame;
    }
    EXPECT_NEAR(low, 128, 1);
    EXPECT_NEAR(high, 192, 1);

    std::unique_ptr<IcyHot> plain = make(keys({{"ShowGlow", Torvane::Property(0)}}));
    // With the glow off, even 3 s of updates must leave the sprite's colour untouched.
    plain->update(3.0f);
    EXPECT_EQ(plain->mSprites[0].sprite->mColor, Torvane::Color::White);
}

TEST_F(IcyHotTest, OnlyAColdIcicleIdlesAndShines)
{
    struct Case {
        const char* temperature;
        const char* objectType;
        bool icicle;
    };
    // The last three cases each break one of the two conditions, the temperature or the object
    // type.
    for (const Case& c : {Case{"cold", "icicle", true}, Case{"Hot", "icicle", false}, Case{"cold", "heater", false},
                          Case{"cold", "", false}}) {
        SCOPED_TRACE(testing::Message() << c.temperature << " " << c.objectType);
        std::unique_ptr<IcyHot> emitter = make(keys(
            {{"TemperatureType", Torvane::Property(c.temperature)}, {"ObjectType", Torvane::Property(c.objectType)}}));
        EXPECT_EQ(emitter->isColdIcicle(), c.icicle);
        Torvane::Sprite* body = emitter->mSprites[1].sprite;
        // The name is taken before the first update too, so an icicle that started on BODY would
        // fail the exact set comparison after the 11 s run.
        std::set<std::string> shown{body->getCurrentAnimation()->getName()};
        for (int frame = 0; frame < 660; ++frame) {
            emitter->update(1.0f / 60.0f);
            shown.insert(body->getCurrentAnimation()->getName());
        }
        EXPECT_EQ(shown, c.icicle ? (std::set<std::string>{"ICICLE_IDLE", "ICICLE_SHINE"})
                                  : std::set<std::string>{"BODY"});
    }
}

} // namespace
