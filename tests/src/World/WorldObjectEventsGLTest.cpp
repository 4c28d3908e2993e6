/*
 * Loads a small generated level through the test fixture, then hands the world's report handlers
 * structs filled in by hand, the way a spout, bomb or duck would report, and checks what changed:
 * terrain cells, particle counts, sound timers, object lists, queued screens and the goal
 * counters. A typical test builds object markup, calls loadLevel, fetches the loaded objects by
 * name with find, sends one or more reports and compares counts taken before and after. Object
 * kinds, screens, transitions, game settings and the cave snapshot are process-wide, so the
 * fixture resets them on both sides of a test. The kinds must be registered before a level is
 * read, and the shape files must be served before an object refers to them.
 */
#include "Game/GameSettings.h"
#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/DirtyWall.h"
#include "Interactive/Fan.h"
#include "Interactive/IcyHot.h"
#include "Interactive/MysteryCave.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Base/ScreenTypes.h"
#include "World/GameState.h"
#include "WorldLevelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// What the world does with the objects' reports.
namespace {

using Rururuvo::GridCell;
using Rururuvo::InteractiveObject;
using Rururuvo::StarSeed;
using Rururuvo::World;
using Torvane::ScreenManager;
using Torvane::Vector2;
using namespace WorldLevelSupport;
namespace RC = RururuvoConstants;

// Builds a shape file with one square outline centred on the origin, going round its four corners
// in order. squareFile(0.5f) gives corners from -0.500000 to 0.500000. The minus signs are put in
// front of the printed number, so half has to be positive; a negative value would print a double
// minus.
std::string squareFile(float half)
{
    // std::to_string always prints six decimals, which is plenty for the halves used here but
    // would turn a very small half into zero.
    const std::string h = std::to_string(half);
    return "<?xml version=\"1.0\"?>\n<InteractiveObject><Shapes><Shape><Point pos=\"-" + h + " -" + h +
           "\"/><Point pos=\"" + h + " -" + h + "\"/><Point pos=\"" + h + " " + h + "\"/><Point pos=\"-" + h + " " +
           h + "\"/></Shape></Shapes></InteractiveObject>";
}

// The column comes first here, while the terrain rows are indexed by row first: cellAt(17, 15)
// lies on rows[15][17].
std::string cellAt(int x, int y) { return "<GridLocation value=\"" + std::to_string(x) + "," + std::to_string(y) + "\"/>"; }

// Adds object kinds, screen handling and two shape files to the shared world fixture. The helpers
// below reach into the world's members directly, so a renamed list or particle set breaks them at
// compile time.
class WorldObjectEventsGLTest : public WorldTestSupport::WorldFixture {
protected:
    // The base fixture goes first because the file store is used further down. The kinds are reset
    // before they are registered, and the screen loader is added after the manager's reset, so
    // that the test starts from exactly this setup.
    void SetUp() override
    {
        WorldTestSupport::WorldFixture::SetUp();
        Rururuvo::MysteryCave::resetSnapshot();
        Rururuvo::ObjectKinds::reset();
        Rururuvo::registerObjectKinds();
        Rururuvo::GameSettings::resetState();
        ScreenManager::reset();
        Torvane::TransitionLoader::reset();
        ScreenManager::addScreenLoader(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&noScreen)), 50);
        files->add("/Objects/box.hs", squareFile(0.5f));
        files->add("/Objects/big.hs", squareFile(3.0f));
    }
    // The base fixture is torn down before the shared registries are reset, so they are still
    // filled while the base fixture does its own cleanup. The same statics as in SetUp are
    // cleared, which keeps one test's state out of the next.
    void TearDown() override
    {
        WorldTestSupport::WorldFixture::TearDown();
        Rururuvo::ObjectKinds::reset();
        Rururuvo::MysteryCave::resetSnapshot();
        ScreenManager::reset();
        Torvane::TransitionLoader::reset();
        Rururuvo::GameSettings::resetState();
    }

    // Answers a load request with no screen at all, so a queued push can be inspected without
    // building a real screen. The cast is unchecked: this may only be installed where the manager
    // passes ScreenLoadParams.
    static void noScreen(void* request) { static_cast<ScreenManager::ScreenLoadParams*>(request)->screen = nullptr; }

    // Markup for an object with the small square shape. The extra text is appended as it stands,
    // so it must already be made of property elements.
    static std::string box(const char* type, const std::string& more = "")
    {
        return property("Type", type) + property("Filename", "/Objects/box.hs") + more;
    }

    // Serves the terrain and the level file first, since the load reads both, and then runs the
    // load to its end. The checks are EXPECT, not ASSERT, because ASSERT returns without a value
    // and cannot stand in a function that returns a reference; a failed load is therefore reported
    // while the test carries on.
    World& loadLevel(const std::vector<std::string>& rows, const std::string& objects)
    {
        serve(rows);
        files->add(kLevelFile, levelFile(objects));
        World& w = startLoad(30);
        EXPECT_EQ(loadedCalls, 1);
        EXPECT_EQ(w.mPendingLoads, 0);
        return w;
    }

    // Looks an object up by its name in the level file and returns the first match, or null. The
    // cast to T is unchecked, so the caller must name the kind that the level gave that object.
    template <typename T = InteractiveObject>
    T* find(const char* name) const
    {
        for (InteractiveObject* o : world->mObjects)
            if (std::string(o->getName()) == name)
                return static_cast<T*>(o);
        return nullptr;
    }

    // The -1 tells a particle set that does not exist from one that exists and is empty.
    int effects() const { return world->mEffectParticles ? world->mEffectParticles->mNumParticles : -1; }
    int topEffects() const { return world->mTopParticles ? world->mTopParticles->mNumParticles : -1; }
    Vector2 cellCentre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }
};

// Every kind leaves the level reader with the world's handlers in its slots;
// a slot left empty would silence the kind for good.
TEST_F(WorldObjectEventsGLTest, EveryKindReportsToTheWorld)
{
    using Slot = std::function<bool(InteractiveObject*)>;
    // The callback slots are members of the concrete kinds, under differing names, so each row
    // brings its own cast and test. A row's lambda must cast to the kind its type string creates.
    struct Case {
        const char* name;
        const char* type;
        Slot wired;
    };
    const std::vector<Case> cases = {
        {"spout", "spout", [](InteractiveObject* o) { return bool(static_cast<Rururuvo::Spout*>(o)->mStateCallback); }},
        {"fork", "yswitch",
         [](InteractiveObject* o) {
             // This kind has two separate slots, and both must be filled for the row to pass; the
             // fan below is the same.
             auto* y = static_cast<Rururuvo::YSwitch*>(o);
             return bool(y->mStateCallback) && bool(y->mSwitchedCallback);
         }},
        {"bomb", "bomb", [](InteractiveObject* o) { return bool(static_cast<Rururuvo::Bomb*>(o)->mCallback); }},
        {"lever", "switch",
         [](InteractiveObject* o) { return bool(static_cast<Rururuvo::Switch*>(o)->mStateCallback); }},
        {"item", "collectible",
         [](InteractiveObject* o) { return bool(static_cast<Rururuvo::Collectible*>(o)->mCallback); }},
        {"icicle", "icyhot",
         [](InteractiveObject* o) { return bool(static_cast<Rururuvo::IcyHot*>(o)->mStateCallback); }},
        {"wall", "dirtywall",
         [](InteractiveObject* o) { return bool(static_cast<Rururuvo::DirtyWall*>(o)->mCallback); }},
        {"hider", "algaehider",
         [](InteractiveObject* o) { return bool(static_cast<Rururuvo::AlgaeHider*>(o)->mCallback); }},
        {"fan", "fan",
         [](InteractiveObject* o) {
             auto* f = static_cast<Rururuvo::Fan*>(o);
             return bool(f->mStateCallback) && bool(f->mParticleCallback);
         }},
        {"cave", "mysterycave",
         [](InteractiveObject* o) { return bool(static_cast<Rururuvo::MysteryCave*>(o)->mStateCallback); }},
        {"duck", "star", [](InteractiveObject* o) { return bool(static_cast<StarSeed*>(o)->mStateCallback); }},
    };
    // Lays the eleven objects out in row 10, at columns 2, 4 and so on up to 22, which fits the 30
    // columns of the level. A few more rows in the table would run off the right edge.
    std::string objects;
    int x = 2;
    for (const Case& c : cases) {
        objects += object(c.name, cellAt(x, 10), box(c.type));
        x += 2;
    }
    loadLevel(WorldTestSupport::filled(30, 20, '.'), objects);
    for (const Case& c : cases) {
        // The null check has to stop the test, as the row's lambda would dereference the pointer.
        InteractiveObject* o = find(c.name);
        ASSERT_NE(o, nullptr) << c.type;
        EXPECT_TRUE(c.wired(o)) << c.type << " has an empty callback slot";
    }
}

// Sends particle reports straight to the handler and reads the timer kept per fluid. An unmuted
// report puts that fluid's timer at 0.5, even when an earlier sound is still holding, while update
// counts it down.
TEST_F(WorldObjectEventsGLTest, SpoutSplashesSoundOncePerHalfSecondAndAMutedSpoutKeepsTheTimer)
{
    loadLevel(WorldTestSupport::filled(30, 20, '.'), object("pipe", cellAt(10, 5), box("spout")));
    auto* spout = find<Rururuvo::Spout>("pipe");
    // Stands in for the spout: the position stays the same, and only the fluid and the mute flag
    // vary between reports.
    auto report = [&](int fluid, bool mute) {
        Rururuvo::Spout::SpoutCallbackParameters r{spout, Rururuvo::Spout::SPOUT_PARTICLE, cellCentre(10, 5), fluid,
                                                   mute, nullptr, false, false};
        world->_spoutStateChangeCallback(&r);
    };
    const int before = effects();
    report(RC::FT_WATER, false);
    EXPECT_FLOAT_EQ(world->mSpoutSoundTimers[RC::FT_WATER], 0.5f);
    EXPECT_EQ(effects(), before + 1) << "one splash";
    // A quarter of a second is half of the hold, so the timer must be lower but still above zero.
    // The test brackets the value and does not demand exactly 0.25.
    world->update(0.25f);
    const float left = world->mSpoutSoundTimers[RC::FT_WATER];
    EXPECT_LT(left, 0.5f);
    EXPECT_GT(left, 0.0f) << "the second particle comes while the first one's sound still holds";
    report(RC::FT_WATER, false);
    EXPECT_FLOAT_EQ(world->mSpoutSoundTimers[RC::FT_WATER], 0.5f);

    // Seeds a value that a sounding spout would overwrite with 0.5, so an unchanged -1 proves the
    // muted report left the timer alone.
    world->mSpoutSoundTimers[RC::FT_MUD] = -1.0f;
    report(RC::FT_MUD, true);
    EXPECT_FLOAT_EQ(world->mSpoutSoundTimers[RC::FT_MUD], -1.0f) << "a muted spout neither sounds nor holds the sound";

    // While objects still load, spouts are not heard from.
    world->mPendingLoads = 1;
    const int quiet = effects();
    report(RC::FT_LAVA, false);
    EXPECT_EQ(effects(), quiet);
    world->mPendingLoads = 0;
}

// The finished mystery drain queues a forced pop and then a push of the level screen, whose Level
// property is the current image path with __m put in before .png. So x.png becomes x__m.png, while
// a.pn, which lacks that ending, is passed on unchanged.
TEST_F(WorldObjectEventsGLTest, AMysteriousDrainStartsTheMarkedLevelImage)
{
    loadLevel(WorldTestSupport::filled(30, 20, '.'), object("pipe", cellAt(10, 5), box("spout")));
    struct Case {
        const char* image;
        const char* expected;
    };
    for (const Case& c : {Case{"/Levels/x.png", "/Levels/x__m.png"}, Case{"x.png", "x__m.png"}, Case{"a.pn", "a.pn"}}) {
        // The manager is emptied on each pass because exact list sizes are checked below; entries
        // from the previous image would add up. The null loader is then installed again, as in
        // SetUp.
        ScreenManager::reset();
        ScreenManager::addScreenLoader(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&noScreen)), 50);
        world->mLevelImagePath = c.image;
        Rururuvo::Spout::SpoutCallbackParameters r{find<Rururuvo::Spout>("pipe"), Rururuvo::Spout::SPOUT_MYSTERY_DONE,
                                                   Vector2(0, 0), -1, false, nullptr, false, false};
        world->_spoutStateChangeCallback(&r);
        // The size is asserted because the next lines index both entries. The order matters too:
        // the old screen's pop must come ahead of the new screen's push.
        ASSERT_EQ(ScreenManager::mPrepList.size(), 2u) << c.image;
        EXPECT_EQ(ScreenManager::mPrepList[0].operation, ScreenManager::SO_FORCED_POP);
        EXPECT_EQ(ScreenManager::mPrepList[1].operation, ScreenManager::SO_PUSH);
        EXPECT_EQ(ScreenManager::mPrepList[1].screenName, static_cast<unsigned int>(Rururuvo::ST_WaterTest));
        const Torvane::PropertyList& pushed = ScreenManager::mPrepList[1].properties;
        ASSERT_NE(pushed.getValueForKey("Level"), nullptr);
        EXPECT_EQ(pushed.getValueForKey("Level")->asString(), c.expected);
        ASSERT_EQ(ScreenManager::mTransitions.size(), 1u);
        EXPECT_FLOAT_EQ(ScreenManager::mTransitions[0]->mDuration, 0.5f);
        EXPECT_FLOAT_EQ(ScreenManager::mTransitions[0]->mPauseLength, 0.1f);
    }
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelName, "???");
    EXPECT_FALSE(Rururuvo::GameSettings::currentLevelIsBonus);
}

// A bomb's blast clears the terrain, sets off bombs within twice its radius,
// kills ducks within its radius and spares those beyond.
TEST_F(WorldObjectEventsGLTest, ABombBlastChainsKillsAndSpares)
{
    std::vector<std::string> rows = WorldTestSupport::filled(40, 20, '.');
    // Fills the whole of row 15, so the blast has terrain to dig at its centre and the same kind
    // of terrain to spare further along.
    for (int x = 0; x < 40; ++x)
        rows[15][static_cast<size_t>(x)] = 'D';
    World& w = loadLevel(rows, object("bomb", cellAt(10, 15), box("bomb")) +
                                   object("chained", cellAt(17, 15), box("bomb")) +
                                   object("far", cellAt(30, 15), box("bomb")) +
                                   object("near", cellAt(12, 12), box("star")) +
                                   object("spared", cellAt(10, 8), box("star")));
    auto* bomb = find<Rururuvo::Bomb>("bomb");
    // Five cells: "near" lies within, "spared" and "chained" between one
    // and two radii, "far" beyond.
    const float r = 5.0f * w.mGrid->absCellSize.x;
    // Counted in cells from the bomb at 10,15 with a radius of 5: "near" is about 3.6 away (2
    // across, 3 up), "spared" and "chained" are 7 away, and "far" is 20 away, past the chain limit
    // of 10. Moving an object or changing the radius must keep these bands.
    bomb->mBlastRadius = r;
    const Vector2 at = bomb->getWorldPosition();
    const GridCell centre = w.mGrid->getCellForPos(at);
    // Read before the blast, to compare with afterwards. Eight cells is outside the digging radius
    // of 5 but inside the chain reach of 10, so this cell also shows that terrain is cleared by
    // the single radius.
    const int dirtBeyond = material(centre.x + 8, centre.y);
    // The bomb is reported lit first, so that it really is on the lit list; otherwise the check
    // that the explosion removes it would prove nothing.
    Rururuvo::Bomb::BombCallbackParameters lit{bomb, Rururuvo::Bomb::BOMB_LIT, at, r, 1000.0f};
    w._bombStateChangeCallback(&lit);
    ASSERT_EQ(w.mLitBombs.size(), 1u);
    Rururuvo::Bomb::BombCallbackParameters blast{bomb, Rururuvo::Bomb::BOMB_EXPLODE, at, r, 1000.0f};
    w._bombStateChangeCallback(&blast);

    // The list need not be empty, because the chained bomb may have been lit by the same blast.
    // What counts is that the exploded bomb is no longer at its head.
    EXPECT_TRUE(w.mLitBombs.empty() || w.mLitBombs[0] != bomb) << "the exploded bomb leaves the lit list";
    // Any state but idle will do, as the test asks whether the bomb was set off and not how far it
    // has got.
    EXPECT_NE(find<Rururuvo::Bomb>("chained")->mState, Rururuvo::Bomb::BOMB_IDLE);
    EXPECT_EQ(find<Rururuvo::Bomb>("far")->mState, Rururuvo::Bomb::BOMB_IDLE);
    EXPECT_EQ(find<StarSeed>("near")->mState, StarSeed::SEED_DEAD);
    EXPECT_EQ(find<StarSeed>("spared")->mState, StarSeed::SEED_NORMAL);
    EXPECT_EQ(material(centre.x, centre.y), RC::MT_EMPTY) << "the blast digs";
    EXPECT_EQ(material(centre.x + 8, centre.y), dirtBeyond) << "but only within its radius";
    EXPECT_GE(w.mEffectParticles->mNumParticles, 5) << "smoke";
}

// The goal tracker tells a bomb's blast from a mega duck's, which counts as
// a mixing explosion (so "onlybombs" fails on it).
TEST_F(WorldObjectEventsGLTest, BlastsCountByWhatMadeThem)
{
    World& w = loadLevel(WorldTestSupport::filled(40, 20, '.'),
                         object("bomb", cellAt(5, 5), box("bomb")) + object("mega", cellAt(30, 10), box("star")));
    auto* bomb = find<Rururuvo::Bomb>("bomb");
    auto* mega = find<StarSeed>("mega");
    // The type is set by hand after loading, which leaves the rest of the duck as an ordinary star
    // object.
    mega->mStarType = StarSeed::STARTYPE_MEGA;
    const int bombs = w.mGameState->mBombExplosions;
    const int mixing = w.mGameState->mMixingExplosions;
    Rururuvo::Bomb::BombCallbackParameters blast{bomb, Rururuvo::Bomb::BOMB_EXPLODE, bomb->getWorldPosition(), 1.0f,
                                                 100.0f};
    w._bombStateChangeCallback(&blast);
    EXPECT_EQ(w.mGameState->mBombExplosions, bombs + 1);
    EXPECT_EQ(w.mGameState->mMixingExplosions, mixing);
    // The empty braces zero the whole struct, so the fields not assigned below have defined values
    // when the handler reads them.
    StarSeed::StarSeedCallbackParameters r{};
    r.star = mega;
    r.state = StarSeed::STAR_MEGA_BLAST;
    r.position = mega->getWorldPosition();
    r.radius = 1.0f;
    r.power = 100.0f;
    r.pitch = 1.0f;
    w._starSeedStateChangeCallback(&r);
    // Still one above the starting count, so the mega blast did not also count as a bomb.
    EXPECT_EQ(w.mGameState->mBombExplosions, bombs + 1);
    EXPECT_EQ(w.mGameState->mMixingExplosions, mixing + 1);
    EXPECT_EQ(mega->mState, StarSeed::SEED_NORMAL) << "its own blast spares the mega duck";
}

// On a tilting bonus level the ducks turn toward the tilt; elsewhere they keep still.
TEST_F(WorldObjectEventsGLTest, DucksFollowTheTiltOnlyOnTiltingLevels)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'),
                         object("duck", cellAt(10, 10), box("star")) + object("bomb", cellAt(20, 10), box("bomb")));
    auto* duck = find<StarSeed>("duck");
    // The expected angle is measured from a tilt of (0, -1), which gives 0. A tilt of (1, 0) gives
    // a quarter turn, and (-1, 0) gives three quarters, 1.5 pi, not minus half pi. Outside bonus
    // levels, and on a bonus level that is also a mystery level, the duck must be left untouched.
    struct Case {
        bool bonus;
        bool mystery;
        Vector2 tilt;
        bool follows;
        float angle;
    };
    const float pi = 3.14159265f;
    for (const Case& c : {Case{false, false, Vector2(1, 0), false, 0.0f}, Case{true, true, Vector2(1, 0), false, 0.0f},
                          Case{true, false, Vector2(1, 0), true, pi / 2.0f},
                          Case{true, false, Vector2(0, -1), true, 0.0f},
                          Case{true, false, Vector2(-1, 0), true, 1.5f * pi}}) {
        // Cleared on each pass so that a result left over from an earlier row cannot pass for this
        // row's.
        duck->mFollowTilt = false;
        duck->mTiltAngle = 0.0f;
        w.mBonusLevel = c.bonus;
        w.mMysteryLevel = c.mystery;
        w.setAccelerometer(c.tilt);
        EXPECT_EQ(duck->mFollowTilt, c.follows) << c.tilt.x << "," << c.tilt.y;
        EXPECT_NEAR(duck->mTiltAngle, c.angle, 1e-5f) << c.tilt.x << "," << c.tilt.y;
    }
    // The duck turns toward the tilt over its updates.
    w.mBonusLevel = true;
    w.mMysteryLevel = false;
    w.setAccelerometer(Vector2(1, 0));
    const float before = duck->getWorldAngle();
    // Runs one second of the duck's own updates. The target is pi / 2, and the upper bound below
    // leaves half a radian of room for overshoot.
    for (int i = 0; i < 60; ++i)
        duck->update(1.0f / 60.0f);
    EXPECT_GT(duck->getWorldAngle(), before);
    EXPECT_LT(duck->getWorldAngle(), pi / 2.0f + 0.5f);
}

// Only poison drinkers trail the poison sparkle; the platinum show walks the
// special ducks, whatever plain duck the file names first.
TEST_F(WorldObjectEventsGLTest, OnlyPoisonDucksTrailAndTheShowListHoldsOnlySpecialDucks)
{
    // The ducks stand far apart, "plain" and "poison" 23 columns from each other, so it is clear
    // which duck a trail particle belongs to.
    World& w = loadLevel(
        WorldTestSupport::filled(30, 20, '.'),
        object("plain", cellAt(3, 10), box("star", property("AllowedFluid", "water"))) +
            object("poison", cellAt(26, 10), box("star", property("AllowedFluid", "contaminatedwater"))) +
            object("baby", cellAt(15, 3), box("star", property("StarType", "baby"))));
    auto* plain = find<StarSeed>("plain");
    auto* poison = find<StarSeed>("poison");
    auto* baby = find<StarSeed>("baby");
    ASSERT_TRUE(plain && poison && baby);
    // In this level mStars takes all three ducks, while the other two lists pick by property: the
    // poison drinker goes in one and the baby in the other. The plain duck, though named first, is
    // in neither.
    EXPECT_EQ(w.mStarSeeds, std::vector<StarSeed*>{poison});
    EXPECT_EQ(w.mSpecialDucks, std::vector<StarSeed*>{baby});
    EXPECT_EQ(w.mStars.size(), 3u);

    ASSERT_TRUE(w.mEffectParticles && w.mHazeParticles);
    // Two seconds of frame effects alone, without the full world update.
    for (int frame = 0; frame < 120; ++frame)
        w._updateFrameEffects(1.0f / 60.0f);
    // Trail particles are recognised by their texture index, 52 or 53, and inactive slots are
    // passed over. Each must be nearer to the poison duck than to either other duck. The count is
    // kept because the loop would pass just as well if it found no trail at all.
    int trails = 0;
    for (const Torvane::Particle& p : w.mEffectParticles->mParticles) {
        if (!p.mActive || (p.mTextureIndex != 52 && p.mTextureIndex != 53))
            continue;
        ++trails;
        const float toPoison = (p.mPos - poison->getWorldPosition()).length();
        for (StarSeed* other : {plain, baby})
            EXPECT_LT(toPoison, (p.mPos - other->getWorldPosition()).length()) << "a trail beside " << other->getName();
    }
    EXPECT_GT(trails, 0) << "the poison duck trails";
}

// A world that loads its next level keeps nothing of the last one's objects:
// the frames between the two loads would reach deleted objects.
TEST_F(WorldObjectEventsGLTest, ASecondLoadLeavesNoPointerToTheFirstLevelsObjects)
{
    // The level is made to fill as many lists as possible by loading alone: the icicle, the baby
    // duck, the region and the bonus property each leave a trace that the second load has to
    // clear.
    const std::string icicle = property("TemperatureType", "cold") + property("ObjectType", "icicle");
    const std::string region = "<Region tlCell=\"1,1\" brCell=\"4,4\"><Properties>" + property("Gravity", "1") +
                               "</Properties></Region>";
    const std::string levelProperties = "<Properties>" + property("BonusLevel", "1") + "</Properties>";
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'),
                         object("icicle", cellAt(5, 5), box("icyhot", icicle)) +
                             object("bomb", cellAt(20, 10), box("bomb")) +
                             object("lever", cellAt(10, 10), box("switch")) +
                             object("duck", cellAt(15, 5), box("star", property("StarType", "baby"))) + region +
                             levelProperties);
    auto* bomb = find<Rururuvo::Bomb>("bomb");
    auto* lever = find<Rururuvo::Switch>("lever");
    ASSERT_TRUE(bomb && lever);
    // Loading does not light a bomb or turn a switch on, so these two lists are filled through
    // reports.
    Rururuvo::Bomb::BombCallbackParameters lit{bomb, Rururuvo::Bomb::BOMB_LIT, bomb->getWorldPosition(), 3.0f, 1.0f};
    w._bombStateChangeCallback(&lit);
    Rururuvo::Switch::SwitchCallbackParameters on{lever, Rururuvo::Switch::SWITCH_ON};
    w._switchStateChangeCallback(&on);
    // These checks make sure there is something to lose; without them the empty lists after the
    // second load would prove nothing.
    ASSERT_EQ(w.mIcyHots.size(), 1u);
    ASSERT_EQ(w.mLitBombs.size(), 1u);
    ASSERT_EQ(w.mSwitches.size(), 1u);
    ASSERT_EQ(w.mRegions.size(), 1u);
    ASSERT_EQ(w.mSpecialDucks.size(), 1u);
    ASSERT_TRUE(w.mBonusLevel);

    serve(WorldTestSupport::filled(30, 20, '.'));
    // The second load gets no completion callback. The lists are checked before any frame has run,
    // so the clearing has to happen inside this call and not when the new level arrives.
    w.loadLevel(kLevel, Torvane::SharedPtr<Torvane::Callback>());
    EXPECT_TRUE(w.mObjects.empty());
    EXPECT_TRUE(w.mIcyHots.empty());
    EXPECT_TRUE(w.mLitBombs.empty());
    EXPECT_TRUE(w.mSwitches.empty());
    EXPECT_TRUE(w.mSwitchAnims.empty());
    EXPECT_TRUE(w.mRegions.empty());
    EXPECT_TRUE(w.mStars.empty());
    EXPECT_TRUE(w.mSpecialDucks.empty());
    EXPECT_EQ(w.mLevelProperties.getValueForKey("BonusLevel"), nullptr);
    EXPECT_FALSE(w.mBonusLevel);
    EXPECT_FALSE(w.mMysteryLevel);
    // No expectation follows these frames; they have to run through with the first level's objects
    // gone.
    for (int frame = 0; frame < 10; ++frame)
        w.update(1.0f / 60.0f);
}

// Filling at a spout keeps the filling loop of what comes in alive; other
// reports that are no pop leave the balloon whole.
TEST_F(WorldObjectEventsGLTest, ABalloonFillingAtASpoutPicksItsLoop)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'), "");
    // The balloon lives on the test's stack and is not one of the world's objects; the reports
    // carry its address.
    Rururuvo::WaterBalloon balloon(cellCentre(10, 10), 0.0f, Vector2(1, 1));
    using Reason = Rururuvo::WaterBalloon::WaterBalloonCallbackReason;
    struct Case {
        Reason reason;
        int fluid;
        int loop;
        float timer;
    };
    w.mBalloonSoundTimer = 0.0f;
    // The timer is zeroed before each row, but the loop in use carries over. Steam comes first and
    // sets loop 1, water must bring it back to 0, and the last two rows, though they carry steam,
    // must leave that 0 and the zero timer as they are. Reordering the rows would change what they
    // prove.
    for (const Case& c : {Case{Rururuvo::WaterBalloon::WBCR_FILLED_AT_SPOUT, RC::FT_STEAM, 1, 0.75f},
                          Case{Rururuvo::WaterBalloon::WBCR_FILLED_AT_SPOUT, RC::FT_WATER, 0, 0.75f},
                          Case{Rururuvo::WaterBalloon::WBCR_FILLED, RC::FT_STEAM, 0, 0.0f},
                          Case{Rururuvo::WaterBalloon::WBCR_DETACHED, RC::FT_STEAM, 0, 0.0f}}) {
        w.mBalloonSoundTimer = 0.0f;
        Rururuvo::WaterBalloon::WaterBalloonCallbackParameters r{&balloon, c.reason, {}, c.fluid};
        w._waterBalloonCallback(&r);
        EXPECT_EQ(w.mBalloonSoundInUse, c.loop) << c.reason;
        EXPECT_FLOAT_EQ(w.mBalloonSoundTimer, c.timer) << c.reason;
        EXPECT_FALSE(balloon.mRemoveMe) << c.reason;
    }
}

// A switch is listed while it is on, at most once however often it reports, and a repeated release
// is harmless. The names given to the goal tracker are kept after the release.
TEST_F(WorldObjectEventsGLTest, SwitchesKeepTheLoopListAndTheTrackerLearnsTheirNames)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'),
                         object("flip", cellAt(5, 5), box("switch", property("SwitchType", "flip"))) +
                             object("button", cellAt(15, 5), box("switch", property("SwitchType", "momentary"))));
    auto* flip = find<Rururuvo::Switch>("flip");
    auto* button = find<Rururuvo::Switch>("button");
    // Each call is one state report from the given switch; the switch object itself is not moved.
    auto send = [&](Rururuvo::Switch* s, int state) {
        Rururuvo::Switch::SwitchCallbackParameters r{s, state};
        w._switchStateChangeCallback(&r);
    };
    send(flip, Rururuvo::Switch::SWITCH_ON);
    send(flip, Rururuvo::Switch::SWITCH_ON);
    send(button, Rururuvo::Switch::SWITCH_ON);
    EXPECT_EQ(w.mSwitches.size(), 2u) << "each switch once";
    EXPECT_EQ(w.mSwitchAnims.count(flip), 1u);
    EXPECT_EQ(w.mSwitchAnims.count(button), 0u) << "only flip switches pulse";
    send(button, Rururuvo::Switch::SWITCH_OFF);
    send(button, Rururuvo::Switch::SWITCH_OFF);
    ASSERT_EQ(w.mSwitches.size(), 1u) << "a second release changes nothing";
    EXPECT_EQ(w.mSwitches[0], flip);
    // "button" is still here although it was switched off, and "flip" appears once although it
    // reported twice.
    EXPECT_EQ(w.mGameState->mUsedSwitchNames, (std::set<std::string>{"flip", "button"}));
}

// A flip and the state reports go through two separate handlers. Of the state reports, a shake
// extends the sound timer to the longer of the two values.
TEST_F(WorldObjectEventsGLTest, YSwitchShakesAndFlipsAreRecorded)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'), object("fork", cellAt(10, 5), box("yswitch")));
    auto* fork = find<Rururuvo::YSwitch>("fork");
    const int flips = w.mGameState->mYSwitchFlips;
    Rururuvo::YSwitch::YSwitchSwitchedParameters flipped{fork};
    w._ySwitchSwitchedCallback(&flipped);
    EXPECT_EQ(w.mGameState->mYSwitchFlips, flips + 1);
    const int before = effects();
    // The timer goes to 0.4 with the shake, stays there for the puff's shorter 0.2, and ignores
    // the 0.9 because a passed particle is not a shake. A plain overwrite would end at 0.2 or 0.9.
    for (auto [state, shake] : {std::pair<int, float>{Rururuvo::YSwitch::YSWITCH_SHAKE, 0.4f},
                                {Rururuvo::YSwitch::YSWITCH_PUFF, 0.2f},
                                {Rururuvo::YSwitch::YSWITCH_PASSED, 0.9f}}) {
        Rururuvo::YSwitch::YSwitchCallbackParameters r{fork, state, fork->getWorldPosition(), shake, nullptr};
        w._ySwitchStateChangeCallback(&r);
    }
    EXPECT_FLOAT_EQ(w.mYSwitchSoundTimer, 0.4f) << "the longest shake holds the loop; a passing particle is no shake";
    EXPECT_EQ(effects(), before + 1) << "only the puff splashes";
}

// Fans share two loops, index 0 for blowing and index 1 for draining, and mFanSoundStates counts
// how many users each has.
TEST_F(WorldObjectEventsGLTest, FanLoopsCountTheirUsersAndRampDownWhenTheLastStops)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'), object("fan", cellAt(10, 5), box("fan")));
    // The sounds themselves are null, so the counting and the timers are tested without audio. The
    // timers start at -1, which makes the 0 set by the last stop visible.
    w.mFanSounds.assign(2, Torvane::SharedPtr<Torvane::SoundEffectInstance>());
    w.mFanSoundTimers.assign(2, -1.0f);
    w.mFanSoundStates.assign(2, 0);
    auto send = [&](bool drain, bool on) {
        Rururuvo::Fan::FanCallbackParameters r{find("fan"), drain, on};
        w._fanCallback(&r);
    };
    // Two drain starts and one blowing start give the counts 1 and 2. The drain stops then take
    // index 1 from 2 to 1, to 0 and to -1; the timer changes at 0 and keeps that value after the
    // extra stop.
    send(true, true);
    send(true, true);
    send(false, true);
    EXPECT_EQ(w.mFanSoundStates, (std::vector<int>{1, 2}));
    send(true, false);
    EXPECT_FLOAT_EQ(w.mFanSoundTimers[1], -1.0f) << "one user still runs the drain loop";
    send(true, false);
    EXPECT_FLOAT_EQ(w.mFanSoundTimers[1], 0.0f) << "the last one ramps it down";
    send(true, false);
    EXPECT_EQ(w.mFanSoundStates[1], -1);
    EXPECT_FLOAT_EQ(w.mFanSoundTimers[1], 0.0f);
}

// The handlers that only add effect particles add them to their own set.
TEST_F(WorldObjectEventsGLTest, EffectOnlyReportsAddTheirParticle)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'),
                         object("icicle", cellAt(5, 5), box("icyhot")) + object("wall", cellAt(15, 5), box("dirtywall")));
    // Each row reads its own particle set, since the reports feed different ones: top, effect or
    // background. An added value of 0 marks a report that must be ignored.
    struct Case {
        const char* what;
        std::function<void()> report;
        std::function<int()> count;
        int added;
    };
    const Vector2 p = cellCentre(10, 10);
    const std::vector<Case> cases = {
        {"icy-hot hit",
         [&] {
             Rururuvo::IcyHot::IcyHotCallbackParameters r{Rururuvo::IcyHot::ICYHOT_PARTICLE_HIT, p, RC::FT_WATER};
             w._icyHotStateChangeCallback(&r);
         },
         [&] { return topEffects(); }, 1},
        {"icy-hot other state",
         [&] {
             // A state other than the particle hit, sent with the same position and fluid, must
             // add nothing.
             Rururuvo::IcyHot::IcyHotCallbackParameters r{0, p, RC::FT_WATER};
             w._icyHotStateChangeCallback(&r);
         },
         [&] { return topEffects(); }, 0},
        {"dirty wall",
         [&] {
             // The wall's centre is p, its angle is 0.5 radians and its size is 4 by 2; the check
             // after the loop relies on these numbers.
             Rururuvo::DirtyWall::DirtyWallCallbackParameters r{p, 0.5f, Vector2(4.0f, 2.0f)};
             w._dirtyWallStateChangeCallback(&r);
         },
         [&] { return topEffects(); }, 1},
        {"cave sparkle",
         [&] {
             Rururuvo::MysteryCave::MysteryCaveCallbackParameters r{Rururuvo::MysteryCave::CAVE_SPARKLE, p, nullptr, 0};
             w._mysteryCaveStateChangeCallback(&r);
         },
         [&] { return effects(); }, 1},
        {"cave stream",
         [&] {
             Rururuvo::MysteryCave::MysteryCaveCallbackParameters r{Rururuvo::MysteryCave::CAVE_STREAM, p, nullptr, 0};
             w._mysteryCaveStateChangeCallback(&r);
         },
         [&] { return w.mBackgroundParticles->mNumParticles; }, 1},
    };
    for (const Case& c : cases) {
        const int before = c.count();
        c.report();
        EXPECT_EQ(c.count(), before + c.added) << c.what;
    }
    // The dirt lands inside the wall's turned rectangle.
    const Torvane::Particle* last = nullptr;
    // Picks out the dirt by its texture index, 59, and skips slots that have no lifetime left.
    for (const auto& particle : w.mTopParticles->mParticles)
        if (particle.mTextureIndex == 59 && particle.mLifetime > 0.0f)
            last = &particle;
    ASSERT_NE(last, nullptr);
    const Vector2 d = last->mPos - p;
    // Turning the offset by -0.5 undoes the wall's angle, so it can be held against half the size,
    // 2 by 1. For example, an offset of about (1.755, 0.959) turns back to (2, 0), right on the
    // edge; the small slack covers float rounding.
    const float c = std::cos(-0.5f), s = std::sin(-0.5f);
    const Vector2 local(d.x * c - d.y * s, d.x * s + d.y * c);
    EXPECT_LE(std::fabs(local.x), 2.0f + 1e-4f);
    EXPECT_LE(std::fabs(local.y), 1.0f + 1e-4f);
}

// The same report is sent twice, first with no listener and then with one, so both paths through
// the handler are run.
TEST_F(WorldObjectEventsGLTest, CollectibleSparklesAndTellsTheListener)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'),
                         object("item", cellAt(10, 5), box("collectible", property("CollectibleID", "7"))));
    // Copies the parameters on arrival, because the pointer it is given is only known to be good
    // during the call.
    struct Listener {
        std::vector<World::CollectibleCollectedParameters> heard;
        void onCollected(void* p) { heard.push_back(*static_cast<World::CollectibleCollectedParameters*>(p)); }
    } listener;
    auto* item = find<Rururuvo::Collectible>("item");
    // Before a listener is set, the report must still start the poof countdown and must not trip
    // over the empty callback.
    Rururuvo::Collectible::CollectibleCallbackParameters r{item};
    w._collectibleCollected(&r);
    EXPECT_EQ(w.mCollectiblePoofCountdown, 2);
    w.mCollectibleCallback = Torvane::SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<Listener>(&listener, &Listener::onCollected));
    w._collectibleCollected(&r);
    // One entry and not two, as the first report came before the listener was attached.
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].collectibleID, 7);
    EXPECT_EQ(listener.heard[0].position, item->getWorldPosition());
    EXPECT_FALSE(listener.heard[0].isFood);
}

TEST_F(WorldObjectEventsGLTest, AlgaeCellsGoAndABurntHiderLeavesARockCore)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'),
                         object("hider", cellAt(10, 10), property("Type", "algaehider") + property("Filename", "/Objects/big.hs") +
                                                            property("AlgaeCount", "4")));
    auto* hider = find<Rururuvo::AlgaeHider>("hider");
    const GridCell cell(3, 3);
    // The cell's material and its dot are both set up by hand, because the removal has to clear
    // the two together.
    w.mMaterialGrid->at(3, 3).material = RC::MT_ALGAE;
    w._addAlgaeDot(cell);
    Rururuvo::AlgaeHider::AlgaeHiderCallbackParameters quiet{Rururuvo::AlgaeHider::ALGAE_CELL_REMOVED, hider,
                                                             Vector2(0, 0), cell, true};
    const int before = effects();
    w._algaeHiderCallback(&quiet);
    EXPECT_EQ(material(3, 3), RC::MT_EMPTY);
    EXPECT_EQ(w.mAlgaeDots.count(cell), 0u);
    EXPECT_EQ(effects(), before) << "a quiet removal shows nothing";

    // Burning: the middle turns to rock, the corners of the box empty out.
    const Torvane::AABB box = hider->mAABB;
    // The corner cells are put in order with min and max below, as the grid's row order need not
    // follow the direction of the world's y axis.
    const GridCell a = w.mGrid->getCellForPos(box.Min);
    const GridCell b = w.mGrid->getCellForPos(box.Max);
    // The whole box starts as algae, so the rock in the middle and the empty corner can only come
    // from the handler.
    for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
        for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
            w.mMaterialGrid->at(x, y).material = RC::MT_ALGAE;
    // The report gives a zero position and cell 0,0, yet the results are checked around the hider
    // itself, which is what the handler must go by.
    Rururuvo::AlgaeHider::AlgaeHiderCallbackParameters burnt{Rururuvo::AlgaeHider::ALGAE_BURNED, hider, Vector2(0, 0),
                                                             GridCell(0, 0), true};
    w._algaeHiderCallback(&burnt);
    const GridCell middle = w.mGrid->getCellForPos(hider->getWorldPosition());
    EXPECT_EQ(material(middle.x, middle.y), RC::MT_ROCK);
    EXPECT_EQ(material(std::min(a.x, b.x), std::min(a.y, b.y)), RC::MT_EMPTY);
}

// The report names no cave, so the handler cannot single one out: the spout and both caves must
// react.
TEST_F(WorldObjectEventsGLTest, AnOpenedCaveFadesInEverySpoutAndOpensEveryCave)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'),
                         object("pipe", cellAt(5, 5), box("spout")) + object("a", cellAt(10, 10), box("mysterycave")) +
                             object("b", cellAt(20, 10), box("mysterycave")));
    Rururuvo::MysteryCave::MysteryCaveCallbackParameters r{Rururuvo::MysteryCave::CAVE_OPENED, Vector2(0, 0), nullptr,
                                                           0.0f};
    w._mysteryCaveStateChangeCallback(&r);
    EXPECT_TRUE(find<Rururuvo::Spout>("pipe")->mFadeIn);
    EXPECT_TRUE(find<Rururuvo::MysteryCave>("a")->mTriggered);
    EXPECT_TRUE(find<Rururuvo::MysteryCave>("b")->mTriggered);
}

// Checks that a cave's platinum type decides whether its stamp reaches the terrain. The platinum
// cave is refused in normal play but stamped in the editor, and the normal cave is stamped in
// play.
TEST_F(WorldObjectEventsGLTest, ACaveStampsItsMaterialOnlyInThePlayMode)
{
    World& w = loadLevel(WorldTestSupport::filled(30, 20, '.'), object("cave", cellAt(10, 10), property("Type", "mysterycave") + property("Filename", "/Objects/big.hs")));
    auto* cave = find<Rururuvo::MysteryCave>("cave");
    // The material is set by hand, so the cell can be told from the empty terrain around it.
    cave->mMaterialType = RC::MT_ROCK;
    const GridCell middle = w.mGrid->getCellForPos(cave->getWorldPosition());
    struct Case {
        InteractiveObject::PlatinumType platinum;
        bool editor;
        bool stamped;
    };
    for (const Case& c : {Case{InteractiveObject::PT_NORMAL, false, true},
                          Case{InteractiveObject::PT_PLATINUM, false, false},
                          Case{InteractiveObject::PT_PLATINUM, true, true}}) {
        cave->mPlatinumType = c.platinum;
        w.mEditorMode = c.editor;
        // Emptied on each pass, otherwise the first row's stamp would still be there when the
        // second row expects none.
        w.mMaterialGrid->at(middle.x, middle.y).material = RC::MT_EMPTY;
        Rururuvo::MysteryCave::MysteryCaveCallbackParameters r{Rururuvo::MysteryCave::CAVE_STAMP,
                                                               cave->getWorldPosition(), cave, 0.0f};
        w._mysteryCaveStateChangeCallback(&r);
        EXPECT_EQ(material(middle.x, middle.y) == RC::MT_ROCK, c.stamped) << c.platinum << " " << c.editor;
        // Twelve columns to the right is still on the 30-column level but well outside the shape,
        // whose half width is 3 units.
        EXPECT_EQ(material(middle.x + 12, middle.y), RC::MT_EMPTY) << "only inside the cave's shape";
    }
    // Switches the editor flag off again, so the fixture tears down a world in its usual mode.
    w.mEditorMode = false;
}

} // namespace
