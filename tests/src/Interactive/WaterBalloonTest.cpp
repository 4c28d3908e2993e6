/*
 * Fills, mixes, touches, stretches and pops a balloon loaded from an octagon in memory, and
 * compares the reasons it reports with the particles it holds. Particles are mostly added straight
 * to the balloon; a fluids object appears only where lava touches it or where its content is
 * released. One spout serves as the partner for attaching, and both sides of that link are checked
 * when it ends. Each load discards the earlier reports and the earlier balloon, so a test must
 * detach a hanging balloon before it loads the next.
 */
#include "Interactive/WaterBalloon.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/Spout.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rururuvo::InteractiveObject;
using Rururuvo::Spout;
using Rururuvo::WaterBalloon;
using Torvane::Vector2;
using Reason = WaterBalloon::WaterBalloonCallbackReason;

// A clockwise octagon of radius 1; vertex 0 (the mouth) at (1, 0).
std::string octagon()
{
    std::string points;
    for (int i = 0; i < 8; ++i) {
        // The negative step of an eighth of a turn makes the order clockwise: vertex 0 is (1, 0)
        // and vertex 1 about (0.707, -0.707).
        const float a = -static_cast<float>(i) * 0.78539816f;
        char point[64];
        std::snprintf(point, sizeof point, "<Point pos=\"%.7f %.7f\"/>", static_cast<double>(std::cos(a)),
                      static_cast<double>(std::sin(a)));
        points += point;
    }
    return "<?xml version=\"1.0\"?>\n<InteractiveObject><Shapes><Shape>" + points +
           "</Shape></Shapes></InteractiveObject>";
}

// A copy of the callback data, so the particle list can still be examined when the balloon has
// changed or is gone.
struct Report {
    Reason reason;
    std::vector<WaterBalloon::WaterBalloonStoredParticle> particles;
    int fluidType;
};

class WaterBalloonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::TextureManager::reset();
        // The default property callbacks are shared between objects of all tests, so they are
        // cleared on both sides of each one.
        InteractiveObject::resetDefaultPropertiesCallbacks();
        files.reset(new TestSupport::FreshMemoryFiles());
        files->add("/Objects/balloon.hs", octagon());
    }
    void TearDown() override
    {
        // Destroyed here, while the spout it may hang on still exists; the spout is a fixture
        // member and goes later.
        balloon.reset();
        InteractiveObject::resetDefaultPropertiesCallbacks();
        Torvane::TextureManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    WaterBalloon& load(const Torvane::PropertyList& level = Torvane::PropertyList())
    {
        reports.clear();
        // The octagon has radius 1 and a new balloon starts at scale 2.35, whatever the 0.8 passed
        // here. Its mouth vertex is therefore at 10 + 2.35 = 12.35, where the spout's centre is.
        balloon.reset(new WaterBalloon(Vector2(10, 10), 0.0f, Vector2(0.8f, 0.8f)));
        // Bound to the fixture and set before init, so reports sent during loading reach the list.
        balloon->mCallback = Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<WaterBalloonTest>(this, &WaterBalloonTest::_report));
        balloon->init("/Objects/balloon.hs", level, Torvane::SharedPtr<Torvane::Callback>());
        return *balloon;
    }

    std::vector<Reason> reasons() const
    {
        std::vector<Reason> out;
        for (const Report& r : reports)
            out.push_back(r.reason);
        return out;
    }

    void _report(void* data)
    {
        const auto* p = static_cast<WaterBalloon::WaterBalloonCallbackParameters*>(data);
        // Relies on the balloon being stored in the fixture before it can report, which is why
        // load assigns it first and calls init afterwards.
        EXPECT_EQ(p->balloon, balloon.get());
        reports.push_back(Report{p->reason, p->particles, p->fluidType});
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    std::unique_ptr<WaterBalloon> balloon;
    std::vector<Report> reports;
    // Its mouth (no offset: the spout's centre) is where the balloon's mouth vertex starts.
    Spout spout{Vector2(12.35f, 10), 0.0f, Vector2(1, 1), nullptr, Spout::SPOUT_OPEN};
};

Torvane::PropertyList props(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Torvane::PropertyList list;
    for (const auto& e : entries)
        list.setValueForKey(e.first, Torvane::Property(e.second));
    return list;
}

TEST_F(WaterBalloonTest, GrowsFromFifteenToFiftyAndDropsOffItsSpoutWhenFull)
{
    WaterBalloon& b = load();
    b.attachToSpout(&spout);
    EXPECT_EQ(spout.mAttachedBalloon, &b);
    // add is the number put in by this step, scale the one expected for the running total.
    struct Step {
        unsigned int add;
        float scale;
    };
    // The totals are 15, 16, 35 and 49. Up to 15 the scale stays at 2.35; from there to 50 it
    // grows evenly by 1.65 over 35 particles. At 49 that is 2.35 + 1.65 * 34 / 35, which is one
    // step short of 4.
    for (const Step& s : {Step{15, 2.35f}, Step{1, 2.35f + 1.65f / 35.0f}, Step{19, 2.35f + 1.65f * 20.0f / 35.0f},
                          Step{14, 4.0f - 1.65f / 35.0f}}) {
        b.addFluidParticles(RururuvoConstants::FT_WATER, 0.25f, s.add);
        EXPECT_NEAR(b.getLocalScale().x, s.scale, 1e-5f) << b.mStoredParticles.size() << " stored";
        EXPECT_EQ(b.mAttachedSpout, &spout);
    }
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[1].reason, WaterBalloon::WBCR_FILLED_AT_SPOUT);
    EXPECT_EQ(reports[1].particles.size(), 1u) << "a fill reports what it added";
    EXPECT_EQ(reports[1].fluidType, RururuvoConstants::FT_WATER);
    EXPECT_FLOAT_EQ(reports[1].particles[0].mDryness, 0.25f);

    reports.clear();
    // 49 are stored, so only one of the five fits. The report below therefore lists one particle,
    // not the five asked for.
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 5);
    EXPECT_EQ(b.mStoredParticles.size(), 50u) << "only what fits is taken";
    EXPECT_NEAR(b.getLocalScale().x, 4.0f, 1e-5f);
    // The fill is reported before the detachment, and both sides of the link are cleared.
    EXPECT_EQ(reasons(), (std::vector<Reason>{WaterBalloon::WBCR_FILLED_AT_SPOUT, WaterBalloon::WBCR_DETACHED}));
    EXPECT_EQ(reports[0].particles.size(), 1u);
    EXPECT_EQ(b.mAttachedSpout, nullptr);
    EXPECT_EQ(spout.mAttachedBalloon, nullptr);

    reports.clear();
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 3);
    EXPECT_TRUE(reports.empty()) << "a full balloon takes and reports nothing";
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(WaterBalloonTest, FillFractionWithEqualLimitsIsAllOrNothing)
{
    WaterBalloon& b = load(props({{"MinParticles", "10"}, {"MaxParticles", "10"}}));
    // With equal limits the usual fraction would divide by 10 - 10 = 0. The result is 0 below the
    // limit and 1 from it on.
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 9);
    EXPECT_EQ(b.getCapacityInterpVal(), 0.0f);
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 1);
    EXPECT_EQ(b.getCapacityInterpVal(), 1.0f);

    // Limits lowered below what it holds: nothing more goes in.
    b.mMaxParticles = 4;
    reports.clear();
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 2);
    EXPECT_EQ(b.mStoredParticles.size(), 10u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(WaterBalloonTest, InitialParticlesAreReadInPairsBeforeTheLimitsOfTheSameList)
{
    // The pairs add 10 + 3 = 13 particles, one more than the new limit, and keep them, since the
    // limit does not trim what is already stored. The last word has no number after it.
    WaterBalloon& b = load(props({{"InitialParticles", "water 10 steam 3 mud"}, {"MaxParticles", "12"}}));
    EXPECT_EQ(b.numParticlesOfFluidType(RururuvoConstants::FT_WATER), 10);
    EXPECT_EQ(b.numParticlesOfFluidType(RururuvoConstants::FT_STEAM), 3) << "the limit of 12 comes after the pairs";
    EXPECT_FALSE(b.containsFluidType(RururuvoConstants::FT_MUD)) << "an unpaired word adds nothing";
    EXPECT_EQ(b.mMaxParticles, 12u);
}

TEST_F(WaterBalloonTest, ContaminatedWaterTurnsWaterAndMudButMudDoesNotMix)
{
    WaterBalloon& b = load();
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.5f, 3);
    b.addFluidParticles(RururuvoConstants::FT_MUD, 0.7f, 2);
    b.addFluidParticles(RururuvoConstants::FT_STEAM, 0.1f, 1);
    // One contaminated particle turns the three waters and two muds, so 3 + 2 + 1 = 6 are
    // contaminated.
    b.addFluidParticles(RururuvoConstants::FT_CONTAMINATED_WATER, 0.9f, 1);
    EXPECT_EQ(b.numParticlesOfFluidType(RururuvoConstants::FT_CONTAMINATED_WATER), 6);
    EXPECT_EQ(b.numParticlesOfFluidType(RururuvoConstants::FT_STEAM), 1) << "steam stays steam";
    int wet = 0;
    // Adds one for each contaminated particle with a dryness of zero. The one added with 0.9 is
    // not among them, which leaves five.
    for (const auto& p : b.mStoredParticles)
        wet += p.mFluidType == RururuvoConstants::FT_CONTAMINATED_WATER && p.mDryness == 0.0f;
    EXPECT_EQ(wet, 5) << "the turned water and mud are wet; the contaminated particle added keeps its dryness";

    b.addFluidParticles(RururuvoConstants::FT_MUD, 0.3f, 2);
    EXPECT_EQ(b.numParticlesOfFluidType(RururuvoConstants::FT_MUD), 2) << "mud does not mix";
    // Adding water to a balloon that holds contaminated water starts the mixing again. It turns
    // itself and the two muds that had stayed apart: 6 + 2 + 1 = 9.
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.3f, 1);
    EXPECT_EQ(b.numParticlesOfFluidType(RururuvoConstants::FT_CONTAMINATED_WATER), 6 + 2 + 1)
        << "water does, taking the mud with it";
    EXPECT_EQ(reports.back().particles[0].mFluidType, RururuvoConstants::FT_WATER)
        << "the report names what was added";
}

TEST_F(WaterBalloonTest, LavaPopsItWhetherAddedOrTouching)
{
    WaterBalloon& b = load();
    b.attachToSpout(&spout);
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 4);
    reports.clear();
    b.addFluidParticles(RururuvoConstants::FT_LAVA, 0.0f, 1);
    // The ooze is reported first and still carries the four waters; the detachment follows.
    EXPECT_EQ(reasons(), (std::vector<Reason>{WaterBalloon::WBCR_OOZE, WaterBalloon::WBCR_DETACHED}));
    EXPECT_EQ(reports[0].particles.size(), 4u);
    EXPECT_EQ(b.mStoredParticles.size(), 4u) << "the lava is not stored";
    EXPECT_TRUE(b.mRemoveMe);
    EXPECT_EQ(spout.mAttachedBalloon, nullptr);

    // Loading destroys the first balloon, so b must not be used from here on. It had already let
    // go of the spout.
    WaterBalloon& touched = load();
    Rururuvo::Fluids fluids(10, Torvane::AABB(Vector2(-50, -50), Vector2(50, 50)));
    // The particle sits at the balloon's centre. The handler receives its index and sets remove
    // when the particle is used up.
    const int lava = fluids.addParticle(RururuvoConstants::FT_LAVA, 1.0f, Vector2(10, 10), Vector2(10, 10), 0.0f, 0.0f);
    bool remove = false;
    touched.particleHasCollided(&fluids, Rururuvo::ParticleDescription(RururuvoConstants::FT_LAVA, lava, 1), 0, remove);
    EXPECT_EQ(reasons(), (std::vector<Reason>{WaterBalloon::WBCR_OOZE}));
    EXPECT_TRUE(remove) << "the lava particle is consumed";
    EXPECT_TRUE(touched.mRemoveMe);
    // Reset by hand, because the handler only reports through this flag and a leftover true would
    // hide that the second call did nothing.
    remove = false;
    touched.particleHasCollided(&fluids, Rururuvo::ParticleDescription(RururuvoConstants::FT_LAVA, lava, 1), 0, remove);
    EXPECT_FALSE(remove) << "a popped balloon ignores fluid";
    EXPECT_EQ(reports.size(), 1u);
}

// held is the time between touch and release. A tap of 0.4 s still counts and 0.6 s does not, so
// the limit lies between them; it is separate from the 0.33 s after which the touch slop is gone.
TEST_F(WaterBalloonTest, ShortTapPopsAFreeBalloonAndFreesAHangingOne)
{
    struct Case {
        bool attached;
        float held;
        std::vector<Reason> expected;
        bool removed;
    };
    const Case cases[] = {
        {false, 0.4f, {WaterBalloon::WBCR_FINGER}, true},
        {false, 0.6f, {}, false},
        {true, 0.4f, {WaterBalloon::WBCR_DETACHED}, false},
        {true, 0.6f, {}, false},
    };
    for (const Case& c : cases) {
        // Without gravity a free balloon does not fall away from the touch point during the frames
        // it is held.
        WaterBalloon& b = load(props({{"GravityScale", "0"}}));
        b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 3);
        if (c.attached)
            b.attachToSpout(&spout);
        // Cleared after filling and attaching, so only what the touch itself causes is compared.
        reports.clear();
        EXPECT_FLOAT_EQ(b.getTouchRadiusSlop(), 4.5f);
        b.handleTouchDown(Vector2(10, 10));
        // 0.4 s makes 24 frames and 0.6 s makes 36. Both go beyond 0.33 s, so the slop is zero in
        // every row.
        const int frames = static_cast<int>(std::lround(c.held * 60.0f));
        for (int i = 0; i < frames; ++i)
            b.update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(b.getTouchRadiusSlop(), 0.0f) << "held beyond 0.33 s";
        b.handleTouchUp(Vector2(10, 10));
        EXPECT_EQ(reasons(), c.expected) << "attached " << c.attached << " held " << c.held;
        EXPECT_EQ(b.mRemoveMe, c.removed);
        // -1 marks that no touch is in progress, and it is restored after a long hold as well as
        // after a tap.
        EXPECT_EQ(b.mTouchTime, -1.0f);
        if (c.expected == std::vector<Reason>{WaterBalloon::WBCR_FINGER}) {
            EXPECT_EQ(reports[0].particles.size(), 3u);
        }
        // Takes a still hanging balloon off the shared spout before the next load destroys it, so
        // the spout keeps no pointer to it.
        b.attachToSpout(nullptr);
    }
}

TEST_F(WaterBalloonTest, SteamFillingThreeQuartersLiftsItByTheWholeAmount)
{
    WaterBalloon& b = load();
    EXPECT_FLOAT_EQ(b.mBaseGravityScale, 2.0f);
    b.addFluidParticles(RururuvoConstants::FT_STEAM, 0.0f, 19);
    // Three quarters of the capacity of 50 is 37.5, and steam takes off up to 2.5. With 19
    // particles that gives 2 - 2.5 * 19 / 37.5, about 0.733.
    EXPECT_NEAR(b.mGravityScale, 2.0f - 2.5f * 19.0f / 37.5f, 1e-5f);
    b.addFluidParticles(RururuvoConstants::FT_STEAM, 0.0f, 19);
    // 38 / 37.5 is more than one and is held at one, so the lift stops at 2 - 2.5 = -0.5, a
    // negative scale that makes the balloon rise.
    EXPECT_FLOAT_EQ(b.mGravityScale, -0.5f) << "38 of 50 is past three quarters";
    // Water does not weaken the lift: the steam is measured against the capacity and not against
    // the total stored.
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 5);
    EXPECT_FLOAT_EQ(b.mGravityScale, -0.5f);
}

TEST_F(WaterBalloonTest, StartsUnstretchedAndPopsWhenFourPointsAreFarFromTheirPlaces)
{
    WaterBalloon& b = load(props({{"GravityScale", "0"}}));
    for (int i = 0; i < 30; ++i)
        b.update(1.0f / 60.0f);
    EXPECT_TRUE(reports.empty()) << "a balloon at rest is not stretched";
    // The mouth distance equals the starting scale, as the mouth vertex lies at radius 1. Half of
    // it, 1.175, is the stretch threshold for the cases below.
    EXPECT_NEAR(b.mMouthDistance, 2.35f, 1e-5f);

    // Points pushed 2 out from the centre against a threshold of half the
    // mouth distance; 0, 4, 2 (and 6) keep the centre near where it was.
    struct Case {
        std::vector<int> points;
        bool pops;
    };
    for (const Case& c : {Case{{0, 4, 2}, false}, Case{{0, 4, 2, 6}, true}}) {
        WaterBalloon& s = load(props({{"GravityScale", "0"}}));
        // An update of zero length brings the new balloon up to date before its points are moved,
        // without letting time pass.
        s.update(0.0f);
        for (int i : c.points) {
            Torvane::Particle& p = s.mPointMasses->mParticles[static_cast<size_t>(i)];
            const Vector2 out = (p.mPos - s.getWorldPosition()).normalised() * 2.0f;
            // Current and old position move together. Their difference acts as the velocity, so
            // the points are displaced without being given a speed.
            p.mPos += out;
            p.mOldPos += out;
        }
        s.update(0.0f);
        EXPECT_EQ(s.mRemoveMe, c.pops) << c.points.size() << " points";
        // Three points beyond the threshold are tolerated, and the fourth pops the balloon with a
        // single report.
        EXPECT_EQ(reasons(), c.pops ? std::vector<Reason>{WaterBalloon::WBCR_STRETCHED} : std::vector<Reason>{});
    }
}

TEST_F(WaterBalloonTest, PopReleasesARowByRowBlockAtRestWithDampedRelease)
{
    WaterBalloon& b = load(props({{"GravityScale", "0"}}));
    // Nine waters and then one mud: the order matters, because the block is filled in storage
    // order and the mud ends up in the tenth cell.
    b.addFluidParticles(RururuvoConstants::FT_WATER, 0.0f, 9);
    b.addFluidParticles(RururuvoConstants::FT_MUD, 0.4f, 1);
    b.update(0.0f);
    b.attachToSpout(&spout);
    // Box and centre are read before the pop, since the expected cells are computed from the
    // balloon as it was at that moment.
    const Vector2 size = b.mAABB.Max - b.mAABB.Min;
    const Vector2 centre = b.getWorldPosition();
    Rururuvo::Fluids fluids(50, Torvane::AABB(Vector2(-50, -50), Vector2(50, 50)));
    reports.clear();
    b.pop(&fluids);

    // k = 4, k / 2 = 2: columns and rows at -2 .. 1 quarters of 0.95 of the box.
    Torvane::FluidParticleSet& water = *fluids.getParticlesForFluid(RururuvoConstants::FT_WATER);
    Torvane::FluidParticleSet& mud = *fluids.getParticlesForFluid(RururuvoConstants::FT_MUD);
    EXPECT_EQ(water.mNumParticles, 9);
    ASSERT_EQ(mud.mNumParticles, 1);
    std::vector<Vector2> cells;
    for (int e = 0; e < 9; ++e)
        cells.push_back(water.mParticles[static_cast<size_t>(e)].mPos);
    cells.push_back(mud.mParticles[0].mPos);
    // Ten particles need a 4 by 4 grid, as 3 by 3 has only nine cells. The mud, e = 9, falls in
    // column 1 and row 2: one cell left of the centre in x and level with it in y.
    for (int e = 0; e < 10; ++e) {
        const int i = e % 4;
        const int j = e / 4;
        EXPECT_NEAR(cells[static_cast<size_t>(e)].x, centre.x + (i - 2) * 0.95f * size.x / 4.0f, 1e-4f) << e;
        EXPECT_NEAR(cells[static_cast<size_t>(e)].y, centre.y + (j - 2) * 0.95f * size.y / 4.0f, 1e-4f) << e;
    }
    EXPECT_EQ(mud.mParticles[0].mPos, mud.mParticles[0].mOldPos) << "released at rest";
    EXPECT_FLOAT_EQ(mud.mParticles[0].mDryness, 0.4f);
    // One damping entry per released particle, each with its own factor and number of steps.
    EXPECT_EQ(fluids.mDampingList.size(), 10u);
    EXPECT_FLOAT_EQ(fluids.mDampingList.front().factor, 0.1f);
    EXPECT_EQ(fluids.mDampingList.front().steps, 8);
    EXPECT_TRUE(b.mStoredParticles.empty());
    // A direct call to pop adds no reason of its own; the only report is that the balloon left its
    // spout.
    EXPECT_EQ(reasons(), (std::vector<Reason>{WaterBalloon::WBCR_DETACHED}));
}

} // namespace
