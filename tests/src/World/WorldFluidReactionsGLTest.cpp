/*
 * Checks what happens when particles of two fluid kinds meet in a World, from conversion and
 * wetting of mud to explosions on lava. Every case starts from a new fluid container with the pair
 * callbacks registered, then places particles by hand. Some tests run a real fluid step, so that
 * contact detection picks the callback; others hand a made-up batch of contact records straight to
 * one callback. Results are read from the particle slots and from state on the World that outlives
 * a single case, such as the water-lost flag, the mix sound timers and the material grid.
 */
#include "World/GameState.h"
#include "WorldFixture.h"

#include <algorithm>
#include <array>

namespace {

using Rururuvo::Fluids;
using Rururuvo::GridCell;
using Rururuvo::ParticleDescription;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;
namespace RC = RururuvoConstants;

// A loaded empty level whose fluids are replaced per case by fresh ones
// with the world's pairs registered.
class WorldFluidReactionsTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        load(filled(60, 40, '.'));
        ASSERT_EQ(loadedCalls, 1);
    }

    // The container is swapped first and the pairs are registered second, because the callbacks
    // belong to the container and go away with the old one. The flag and the timers live on the
    // World and would carry over from case to case if they were not cleared here.
    void freshFluids()
    {
        world->mFluids.reset(new Fluids(400, world->mWorldBounds));
        world->_setupFluidCollisions();
        world->mWaterLost = false;
        std::fill(world->mMixSoundTimers.begin(), world->mMixSoundTimers.end(), 0.0f);
    }

    // The same point is passed as current and previous position, so the particle starts at rest.
    // The variant is not an argument of addParticle and is written into the slot afterwards. The
    // returned description can go into a contact record or back into particle().
    ParticleDescription add(int kind, const Vector2& at, float dryness = 0.0f, int variant = 0)
    {
        const int slot = world->mFluids->addParticle(kind, 1.0f, at, at, 50.0f, dryness);
        particle(kind, slot).mVariant = variant;
        return ParticleDescription(kind, slot, 1);
    }

    Torvane::FluidParticle& particle(int kind, int slot)
    {
        return world->mFluids->getParticlesForFluid(kind)->mParticles[static_cast<size_t>(slot)];
    }
    Torvane::FluidParticle& particle(const ParticleDescription& d) { return particle(d.fluidType, d.index); }

    // Indexed by kind number. Read against the cases below, the order is steam, water, mud,
    // contaminated water, lava, so {0, 1, 1, 0, 0} means one water and one mud particle.
    std::array<int, 5> counts() const
    {
        std::array<int, 5> live{};
        for (int kind = 0; kind < 5; ++kind)
            live[static_cast<size_t>(kind)] = world->mFluids->getParticlesForFluid(kind)->mNumParticles;
        return live;
    }

    // Live particles of one kind, by a field.
    template <typename Field>
    std::vector<float> values(int kind, Field field) const
    {
        std::vector<float> out;
        for (const Torvane::FluidParticle& p : world->mFluids->getParticlesForFluid(kind)->mParticles)
            if (p.mActive)
                out.push_back(static_cast<float>(field(p)));
        // Which slots the survivors sit in does not matter to the rules tested, so the values are
        // put in ascending order; expected lists must be written sorted too.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Advances the fluids alone by one physics step, so nothing else in World::update can change
    // the outcome.
    void step() { world->mFluids->update(RC::PhysicsUpdateRate); }

    // Builds the argument a pair callback receives, which lets a test choose the exact contacts
    // without relying on contact detection.
    static Fluids::FluidCollisionCallbackParameters batch(std::vector<Fluids::FluidCollisionRecord> records)
    {
        Fluids::FluidCollisionCallbackParameters parameters;
        parameters.records = std::move(records);
        return parameters;
    }
};

TEST_F(WorldFluidReactionsTest, TouchingKindsReactInOneStep)
{
    const float dry = 1.0f;
    struct Case {
        const char* name;
        int kindA;
        float drynessA;
        int variantA;
        int kindB;
        float drynessB;
        int variantB;
        bool waterTurnsIntoMud;
        bool cement;
        std::array<int, 5> counts;
        std::vector<float> mudVariants;
        // Checked when given: mud dries a little in every step.
        std::vector<float> mudDryness;
        bool waterLost;
        float mudMix;
    };
    // In the two rows of water on dry mud, the mud goes from dryness 1 to 0 and the timer is set
    // to 0.75. With waterTurnsIntoMud off, the water particle survives; with it on, the result is
    // two mud particles, both at dryness 0.
    const Case cases[] = {
        {"water + contaminated", RC::FT_WATER, 0, 0, RC::FT_CONTAMINATED_WATER, 0, 0, true, true, {0, 0, 0, 2, 0},
         {}, {}, true, 0.0f},
        {"contaminated + mud, cement", RC::FT_CONTAMINATED_WATER, 0, 0, RC::FT_MUD, 0, 0, true, true,
         {0, 0, 2, 0, 0}, {0, 1}, {}, false, 0.0f},
        {"contaminated + mud, no cement", RC::FT_CONTAMINATED_WATER, 0, 0, RC::FT_MUD, 0, 0, true, false,
         {0, 0, 2, 0, 0}, {0, 0}, {}, false, 0.0f},
        {"marked mud + mud, no cement", RC::FT_MUD, 0, 1, RC::FT_MUD, 0, 0, true, false, {0, 0, 2, 0, 0}, {1, 1},
         {}, false, 0.0f},
        {"water + dry mud, water stays", RC::FT_WATER, 0, 0, RC::FT_MUD, dry, 0, false, true, {0, 1, 1, 0, 0}, {0},
         {0}, false, 0.75f},
        {"water + dry mud, water turns", RC::FT_WATER, 0, 0, RC::FT_MUD, dry, 0, true, true, {0, 0, 2, 0, 0},
         {0, 0}, {0, 0}, false, 0.75f},
        {"steam + dry mud", RC::FT_STEAM, 0, 0, RC::FT_MUD, dry, 0, true, true, {1, 0, 1, 0, 0}, {0}, {0}, false,
         0.0f},
        {"steam + water: no pair", RC::FT_STEAM, 0, 0, RC::FT_WATER, 0, 0, true, true, {1, 1, 0, 0, 0}, {}, {},
         false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshFluids();
        // Set again in every case, since freshFluids does not assign the rule flags itself.
        world->mFluidRuleFlags = World::FluidRuleFlags{c.waterTurnsIntoMud, c.cement};
        add(c.kindA, Vector2(0.0f, 0.0f), c.drynessA, c.variantA);
        // At 0.4 apart the two particles are close enough to count as touching within the single
        // step below.
        add(c.kindB, Vector2(0.4f, 0.0f), c.drynessB, c.variantB);
        step();
        EXPECT_EQ(counts(), c.counts);
        EXPECT_EQ(values(RC::FT_MUD, [](const Torvane::FluidParticle& p) { return p.mVariant; }), c.mudVariants);
        if (!c.mudDryness.empty()) {
            EXPECT_EQ(values(RC::FT_MUD, [](const Torvane::FluidParticle& p) { return p.mDryness; }), c.mudDryness);
        }
        EXPECT_EQ(world->mWaterLost, c.waterLost);
        EXPECT_FLOAT_EQ(world->mMixSoundTimers[2], c.mudMix);
    }
}

// The wetter particle keeps its value and the drier one loses a twentieth of the gap: for 0.2 and
// 0.8 the gap is 0.6, so 0.8 drops by 0.03 to 0.77. Equal values have no gap and stay put. The
// cases with a and b swapped show that the order within a record does not matter.
TEST_F(WorldFluidReactionsTest, TheDrierMudMovesFivePercentTowardTheWetter)
{
    struct Case {
        float a, b, expectedA, expectedB;
    };
    for (const Case& c : {Case{0.2f, 0.8f, 0.2f, 0.77f}, Case{0.8f, 0.2f, 0.77f, 0.2f}, Case{0.5f, 0.5f, 0.5f, 0.5f},
                          Case{0.0f, 1.0f, 0.0f, 0.95f}}) {
        freshFluids();
        const ParticleDescription a = add(RC::FT_MUD, Vector2(0.0f, 0.0f), c.a);
        const ParticleDescription b = add(RC::FT_MUD, Vector2(0.4f, 0.0f), c.b);
        auto parameters = batch({{a, b, Vector2(0.2f, 0.0f)}});
        // Called directly instead of through step(), because mud also dries a little in a step and
        // that would blur the exact values.
        world->_fluidCollisionCallbackMudVsMud(&parameters);
        EXPECT_FLOAT_EQ(particle(a).mDryness, c.expectedA);
        EXPECT_FLOAT_EQ(particle(b).mDryness, c.expectedB);
    }
}

// Wraps a registered behaviour's callback to log its calls.
struct CallLog : Torvane::Callback {
    CallLog(std::vector<std::string>* log, std::string name, Torvane::SharedPtr<Torvane::Callback> inner)
        : mLog(log), mName(std::move(name)), mInner(inner)
    {
    }
    // The entry is written before the call is passed on, so the log keeps the order in which
    // callbacks start. It holds the name and the number of records, for example "water-lava 1" for
    // a batch with one contact.
    void invoke(void* data) override
    {
        const auto* parameters = static_cast<Fluids::FluidCollisionCallbackParameters*>(data);
        mLog->push_back(mName + " " + std::to_string(parameters->records.size()));
        mInner->invoke(data);
    }
    // Borrowed, so the list has to exist for as long as fluid steps may invoke this callback.
    std::vector<std::string>* mLog;
    std::string mName;
    // Shares ownership of the wrapped callback, which would otherwise lose its owner when the
    // behaviour's pointer is replaced by the wrapper.
    Torvane::SharedPtr<Torvane::Callback> mInner;
};

TEST_F(WorldFluidReactionsTest, WaterAndMudOnLavaCallTheSharedHandlerTwiceAndConvertNothing)
{
    freshFluids();
    // The names below are matched to behaviours by index, so the count must be exactly eight
    // before the loop indexes them. Registering pairs in another order would put wrong names in
    // the log.
    ASSERT_EQ(world->mFluids->mCollisionBehaviors.size(), 8u);
    std::vector<std::string> calls;
    const char* names[8] = {"water-contaminated", "water-lava", "contaminated-lava", "mud-contaminated",
                            "mud-lava",           "mud-mud",    "water-mud",         "steam-mud"};
    for (size_t i = 0; i < 8; ++i) {
        auto& behavior = *world->mFluids->mCollisionBehaviors[i];
        // The old callback is handed to the wrapper before the assignment replaces it, so the
        // game's own handler still runs behind the log.
        behavior.mCallback = Torvane::SharedPtr<Torvane::Callback>(new CallLog(&calls, names[i], behavior.mCallback));
    }
    // The two pairs lie about 20 units apart, so the water cannot reach the mud and each lava
    // particle meets one partner.
    add(RC::FT_WATER, Vector2(-10.0f, 0.0f));
    add(RC::FT_LAVA, Vector2(-9.6f, 0.0f));
    add(RC::FT_MUD, Vector2(10.0f, 0.0f));
    add(RC::FT_LAVA, Vector2(10.4f, 0.0f));
    const int effectsBefore = world->mEffectParticles->mNumParticles;
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"water-lava 1", "mud-lava 1"}));
    // Same numbers as were placed: one water, one mud and two lava. The contacts show only in the
    // flag, the timer and the effect particles.
    EXPECT_EQ(counts(), (std::array<int, 5>{0, 1, 1, 0, 2}));
    EXPECT_TRUE(world->mWaterLost);
    EXPECT_FLOAT_EQ(world->mMixSoundTimers[4], 0.75f);
    EXPECT_FLOAT_EQ(world->mMixSoundTimers[2], 0.0f);
    EXPECT_EQ(world->mEffectParticles->mNumParticles - effectsBefore, 6);
}

TEST_F(WorldFluidReactionsTest, ContaminatedWaterOnLavaExplodes)
{
    // The pass without effects must come last, since the effect set it drops is not created again.
    for (bool withEffects : {true, false}) {
        SCOPED_TRACE(withEffects);
        freshFluids();
        if (!withEffects)
            world->mEffectParticles.reset();
        // Dirt, rock and coal in a band through the blast.
        for (int y = 15; y < 25; ++y)
            for (int x = 5; x < 65; ++x)
                world->mMaterialGrid->at(x, y).material = x < 35 ? RC::MT_DIRT : RC::MT_ROCK;
        // This cell is right beside the blast centre at (35, 20), so its survival shows that coal
        // is spared and not merely out of range.
        world->mMaterialGrid->at(36, 20).material = RC::MT_COAL;
        std::vector<bool> shakeFlags;
        struct Shake {
            std::vector<bool>* flags;
            void got(void* p) { flags->push_back(*static_cast<bool*>(p)); }
        } shake{&shakeFlags};
        // The callback holds a plain pointer to the local shake object, which is why it is cleared
        // again at the end of the pass.
        world->mBombCallback =
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Shake>(&shake, &Shake::got));
        // Puts the explosion count back to the start, so that both passes can expect exactly 3.
        world->mGameState->reset();

        const Vector2 c = world->mGrid->getCellPos(GridCell(35, 20));
        const Vector2 contacts[3] = {c, c + Vector2(0.5f, 0.0f), c + Vector2(1.0f, 0.0f)};
        const ParticleDescription nearA = add(RC::FT_CONTAMINATED_WATER, c + Vector2(0.2f, 0.1f));
        const ParticleDescription nearB = add(RC::FT_LAVA, c + Vector2(0.3f, -0.1f));
        // Named in no record but only 1.7 from the third contact. It must vanish as well, so the
        // blast removes fluid by distance and not just the pair that met.
        const ParticleDescription nearOther = add(RC::FT_STEAM, contacts[2] + Vector2(0.0f, 1.7f));
        // Three units to the left of the blast: far enough to survive, near enough to be pushed.
        // The expected force is negative in x, away from the contacts.
        const ParticleDescription pushed = add(RC::FT_WATER, c + Vector2(-3.0f, 0.0f));
        const ParticleDescription farAway = add(RC::FT_MUD, c + Vector2(0.0f, 7.0f));
        // All three records name the same pair. Each still counts as an explosion, giving 3, while
        // the shake callback fires once for the whole batch.
        auto parameters = batch({{nearA, nearB, contacts[0]}, {nearA, nearB, contacts[1]}, {nearA, nearB, contacts[2]}});
        const int effectsBefore = withEffects ? world->mEffectParticles->mNumParticles : 0;
        world->_fluidCollisionCallbackContaminatedVsLava(&parameters);
        // One small shake for the batch.
        EXPECT_EQ(shakeFlags, std::vector<bool>(1, false));
        EXPECT_FALSE(particle(nearA).mActive);
        EXPECT_FALSE(particle(nearB).mActive);
        EXPECT_FALSE(particle(nearOther).mActive);
        EXPECT_TRUE(particle(pushed).mActive);
        EXPECT_TRUE(particle(farAway).mActive);
        EXPECT_NEAR(particle(pushed).mForce.x, -1200.0f, 1e-2);
        EXPECT_EQ(particle(farAway).mForce, Vector2(0.0f, 0.0f));
        EXPECT_EQ(world->mGameState->mMixingExplosions, 3);

        // solidNear counts cells within 5 units that kept their dirt or rock, and solidFar counts
        // cells beyond 8 units that were emptied; both must be 0. Cells between 5 and 8 units are
        // deliberately not judged.
        int solidNear = 0;
        int solidFar = 0;
        for (int y = 15; y < 25; ++y) {
            for (int x = 5; x < 65; ++x) {
                const float d = (world->mGrid->getCellPos(GridCell(x, y)) - c).length();
                const int m = material(x, y);
                if (d < 5.0f && m != RC::MT_EMPTY && m != RC::MT_COAL)
                    ++solidNear;
                if (d > 8.0f && m == RC::MT_EMPTY)
                    ++solidFar;
            }
        }
        EXPECT_EQ(solidNear, 0);
        EXPECT_EQ(material(36, 20), RC::MT_COAL);
        EXPECT_EQ(solidFar, 0);
        if (withEffects) {
            const int added = world->mEffectParticles->mNumParticles - effectsBefore;
            EXPECT_GE(added, 30);
        }
        world->mBombCallback = Torvane::SharedPtr<Torvane::Callback>();
    }
}

} // namespace
