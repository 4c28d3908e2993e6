/*
 * Checks what the world does to fluids, particles, rays and sounds once a level is running. The
 * tests load an open 60 by 40 level, write straight into the world's terrain, object list or
 * fluids, call one world method and compare the outcome with numbers worked out by hand. Distances
 * rest on a cell size of 0.8 units. The sound tests build on the same fixture but first start the
 * sound manager with a generated sound list, because the world's loops must find their groups when
 * a level loads.
 */
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Interactive/YSwitch.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "World/GameState.h"
#include "WorldFixture.h"

#include <cmath>

namespace {

using Rururuvo::GridCell;
using Rururuvo::InteractiveObject;
using Rururuvo::World;
using Torvane::SharedPtr;
using Torvane::SoundEffectInstance;
using Torvane::Vector2;
using WorldTestSupport::filled;
namespace RC = RururuvoConstants;

class WorldLevelEffectsTest : public WorldTestSupport::WorldFixture {
protected:
    World& loadEmpty()
    {
        World& w = load(filled(60, 40, '.'));
        EXPECT_EQ(loadedCalls, 1);
        return w;
    }

    // Reads the grid of the current world, so a level has to be loaded before this is called.
    Vector2 centre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }

    // A square object of half side `half`, owned by the world.
    InteractiveObject* square(const Vector2& at, float half)
    {
        // A scale of 1 keeps the shape's own units equal to world units, so an object with half
        // side 1 reaches exactly 1 unit from its centre. The corners are set by hand, which is why
        // updateShapes has to follow.
        auto* object = new InteractiveObject(at, 0.0f, Vector2(1.0f, 1.0f), true, false);
        object->mShapes = {{Vector2(-half, -half), Vector2(-half, half), Vector2(half, half), Vector2(half, -half)}};
        object->updateShapes();
        world->mObjects.push_back(object);
        return object;
    }

    void rock(int x, int y) { world->mMaterialGrid->at(x, y).material = RC::MT_ROCK; }
};

TEST_F(WorldLevelEffectsTest, BlastPushesEveryKindAwayWithinItsRadiusOnly)
{
    loadEmpty();
    Rururuvo::Fluids& fluids = *world->mFluids;
    const Vector2 c(1.0f, -3.0f);
    struct Case {
        int kind;
        Vector2 offset;
        Vector2 force;
    };
    // The push has full strength along the unit vector from the blast to the particle, with no
    // falloff. Offset (1.5, 2) has length 2.5 and direction (0.6, 0.8), so 400 gives (240, 320),
    // and a particle 4.9 away still gets 400. At exactly 5 the force is zero, so the radius itself
    // is outside. A particle on the centre has no direction and stays unpushed.
    const Case cases[] = {
        {RC::FT_WATER, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)},
        {RC::FT_LAVA, Vector2(1.5f, 2.0f), Vector2(240.0f, 320.0f)},
        {RC::FT_STEAM, Vector2(0.0f, -4.9f), Vector2(0.0f, -400.0f)},
        {RC::FT_MUD, Vector2(-5.0f, 0.0f), Vector2(0.0f, 0.0f)},
        {RC::FT_CONTAMINATED_WATER, Vector2(6.0f, 0.0f), Vector2(0.0f, 0.0f)},
    };
    // The returned slots index the particle list of that fluid kind, not one common list, so the
    // check below needs both the kind and the slot.
    std::vector<int> slots;
    for (const Case& c2 : cases)
        slots.push_back(fluids.addParticle(c2.kind, 1.0f, c + c2.offset, 50.0f));
    world->_applyBombForce(c, 5.0f, 400.0f);
    for (size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        const Torvane::FluidParticle& p =
            fluids.getParticlesForFluid(cases[i].kind)->mParticles[static_cast<size_t>(slots[i])];
        EXPECT_NEAR(p.mForce.x, cases[i].force.x, 1e-3);
        EXPECT_NEAR(p.mForce.y, cases[i].force.y, 1e-3);
    }
}

TEST_F(WorldLevelEffectsTest, RayCastsThroughObjectsAndTerrain)
{
    loadEmpty();
    // The list names materials the ray should ignore. Empty, it lets rock stop the ray.
    std::vector<RC::MaterialType> none;
    World::RaycastResults results{};
    const Vector2 from = centre(10, 20);

    // Starting inside solid terrain: the start cell, at the start's offset.
    rock(10, 20);
    // The offset stays within the start cell, whose half width is 0.4. The reported point is still
    // the cell's centre, and the distance is the offset's length, about 0.112. That is below the
    // minDistance of 0.5 used in the second cast, so there the same rock no longer counts.
    const Vector2 inside = from + Vector2(0.1f, 0.05f);
    EXPECT_TRUE(world->raycast(inside, centre(20, 20), 0.0f, SharedPtr<Torvane::Callback>(), none, results));
    EXPECT_EQ(results.material, RC::MT_ROCK);
    EXPECT_EQ(results.object, nullptr);
    EXPECT_EQ(results.point, from);
    EXPECT_NEAR(results.distance, std::sqrt(0.1f * 0.1f + 0.05f * 0.05f), 1e-5);
    // Nearer than minDistance: passed by.
    EXPECT_FALSE(world->raycast(inside, centre(20, 20), 0.5f, SharedPtr<Torvane::Callback>(), none, results));
    // Clears the start cell again, or the rays below would stop where they begin.
    world->mMaterialGrid->at(10, 20).material = RC::MT_EMPTY;

    // The cell the ray ends in is never examined.
    rock(20, 20);
    // A miss still fills the results: the point is the ray's target and the distance is the ray's
    // length plus 0.01, here 10 cells of 0.8 and so 8.01.
    EXPECT_FALSE(world->raycast(from, centre(20, 20), 0.0f, SharedPtr<Torvane::Callback>(), none, results));
    EXPECT_EQ(results.point, centre(20, 20));
    EXPECT_NEAR(results.distance, 10 * 0.8f + 0.01f, 1e-4);
    // Cell 19 is the last one before the target and is examined, which puts the hit at 9 * 0.8 =
    // 7.2.
    rock(19, 20);
    EXPECT_TRUE(world->raycast(from, centre(20, 20), 0.0f, SharedPtr<Torvane::Callback>(), none, results));
    EXPECT_EQ(results.point, centre(19, 20));
    EXPECT_NEAR(results.distance, 9 * 0.8f, 1e-4);

    // An object before the rock wins: the walk stops at the object.
    InteractiveObject* plate = square(centre(14, 20), 1.0f);
    const Vector2 far = centre(30, 20);
    EXPECT_TRUE(world->raycast(from, far, 0.0f, SharedPtr<Torvane::Callback>(), none, results));
    EXPECT_EQ(results.object, plate);
    EXPECT_EQ(results.material, RC::MT_EMPTY);
    EXPECT_NEAR(results.distance, 4 * 0.8f - 1.0f, 1e-4);
    EXPECT_NEAR(results.point.x, centre(14, 20).x - 1.0f, 1e-4);

    // Rock before the object wins.
    rock(12, 20);
    EXPECT_TRUE(world->raycast(from, far, 0.0f, SharedPtr<Torvane::Callback>(), none, results));
    EXPECT_EQ(results.object, nullptr);
    EXPECT_EQ(results.point, centre(12, 20));
    EXPECT_NEAR(results.distance, 2 * 0.8f, 1e-4);

    // Ignored rock and a filtered object let the ray through to nothing.
    struct Filter {
        std::vector<InteractiveObject*> asked;
        void ask(void* parameters)
        {
            auto* question = static_cast<World::RaycastFilterParameters*>(parameters);
            asked.push_back(question->object);
            question->ignore = true;
        }
    } filter;
    // The callback keeps a plain pointer to the local filter. It is declared after the filter and
    // so goes away first.
    SharedPtr<Torvane::Callback> filterCallback(new Torvane::MemberCallback<Filter>(&filter, &Filter::ask));
    std::vector<RC::MaterialType> rockKinds = {RC::MT_ROCK};
    // The ignore list covers terrain only: with the rocks passed over and no filter, the plate
    // still stops the ray.
    EXPECT_TRUE(world->raycast(from, far, 0.0f, SharedPtr<Torvane::Callback>(), rockKinds, results));
    EXPECT_EQ(results.object, plate);
    EXPECT_FALSE(world->raycast(from, far, 0.0f, filterCallback, rockKinds, results));
    // The plate is asked about exactly once, although the ray has several cells to cross while
    // inside it.
    EXPECT_EQ(filter.asked, std::vector<InteractiveObject*>{plate});
    EXPECT_EQ(results.object, nullptr);
    EXPECT_EQ(results.point, far);
    EXPECT_NEAR(results.distance, 20 * 0.8f + 0.01f, 1e-4);
}

// A vacuum's rays stop two units past the first wall they meet and pass
// through algae.
TEST_F(WorldLevelEffectsTest, VacuumRaysEndPastTheWallTheyMeetAndPassThroughAlgae)
{
    // The using declarations let the test call the two vacuum steps one at a time, without running
    // a whole update.
    class Blower : public InteractiveObject {
    public:
        explicit Blower(const Vector2& at) : InteractiveObject(at, 0.0f, Vector2(1.0f, 1.0f), true, false)
        {
            // The body takes shape index 0, so the vacuum zone built later has to land at index 1.
            mShapes = {{Vector2(-0.5f, -0.5f), Vector2(-0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, -0.5f)}};
            updateShapes();
        }
        using InteractiveObject::_buildVaccuum;
        using InteractiveObject::_castVacuumRays;
    };
    struct Case {
        const char* name;
        RC::MaterialType wall;
        float reach;
    };
    // The wall's cell is four cells (3.2 units) from the rays' start.
    for (const Case& c : {Case{"rock", RC::MT_ROCK, 3.2f + 2.0f}, Case{"algae", RC::MT_ALGAE, 8.0f},
                          Case{"nothing", RC::MT_EMPTY, 8.0f}}) {
        SCOPED_TRACE(c.name);
        loadEmpty();
        // The wall is a column eleven cells high, centred on the blower's row, so rays that slant
        // up or down a little meet it too.
        for (int y = 15; y <= 25; ++y)
            world->mMaterialGrid->at(14, y).material = c.wall;
        // The blower lives on the stack and must not go into mObjects, whose entries belong to the
        // world. Its mWorld is therefore set by hand, before the rays are cast.
        Blower blower(centre(10, 20));
        blower.mWorld = world.get();
        Torvane::PropertyList keys;
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"VacuumOn", "1"},
                                         {"VacuumMinAngle", "-1"},
                                         {"VacuumMaxAngle", "1"},
                                         {"VacuumNumRaycasts", "2"}})
            keys.setValueForKey(key, Torvane::Property(std::string(value)));
        // The order matters: the properties switch the vacuum on and set its angles, building the
        // zone then uses them, and casting moves the zone's arc points.
        blower.setProperties(keys);
        blower._buildVaccuum();
        // Stops the test here if no zone was built, since the code below reads the shape at index
        // 1.
        ASSERT_EQ(blower.mVacuumShapeIndex, 1);
        blower._castVacuumRays();
        const InteractiveObject::Polygon& zone = blower.mGlobalShapes[1];
        ASSERT_EQ(zone.size(), 5u) << "one centre and four arc points";
        // Point 0 is the centre the rays start from, so the lengths are measured from point 1 on.
        // The fan is narrow enough for one expected length to fit each ray within 0.02.
        for (size_t i = 1; i < zone.size(); ++i)
            EXPECT_NEAR((zone[i] - zone[0]).length(), c.reach, 0.02f) << "ray " << i;
    }
}

TEST_F(WorldLevelEffectsTest, MysteryPoofIsARingOfEightAndTheBabySplashFortyPuffs)
{
    loadEmpty();
    Torvane::ParticleSet& puffs = *world->mTopParticles;
    const Vector2 at(2.0f, -4.0f);
    world->makeMysteryPoof(at, 2.0f);
    // An assertion and not an expectation, because the loop indexes eight particles.
    ASSERT_EQ(puffs.mNumParticles, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Torvane::Particle& p = puffs.mParticles[static_cast<size_t>(i)];
        // Neighbours are 45 degrees apart. For i = 2 the direction is (0, 1), so the puff sits at
        // (2, 3), 7 units from the centre at (2, -4).
        const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
        const Vector2 direction(std::cos(a), std::sin(a));
        EXPECT_NEAR(p.mPos.x, at.x + 7.0f * direction.x, 1e-4);
        EXPECT_NEAR(p.mPos.y, at.y + 7.0f * direction.y, 1e-4);
        // A particle's speed is the gap between its present and previous position. Here it points
        // outwards, 0.3 per step, along the same direction as the puff's place on the ring.
        EXPECT_NEAR((p.mPos - p.mOldPos).x, 0.3f * direction.x, 1e-4);
        EXPECT_NEAR((p.mPos - p.mOldPos).y, 0.3f * direction.y, 1e-4);
        EXPECT_EQ(p.mTextureIndex, 56);
        // The size varies between puffs, so only its bounds are checked.
        EXPECT_GE(p.mSize.x, 5.0f);
        EXPECT_LE(p.mSize.x, 7.0f);
        EXPECT_FLOAT_EQ(p.mLifetime, 0.75f);
        // A tenth of the lifetime, the same ratio the splash puffs are held to below.
        EXPECT_FLOAT_EQ(p.mApexStart, 0.075f);
        EXPECT_EQ(p.mEndSize, Vector2(0.0f, 0.0f));
    }

    // Nothing has updated the set since the poof, so its eight puffs are still there and the forty
    // new ones fill slots 8 to 47.
    world->makeMysteryBabySplash(at);
    ASSERT_EQ(puffs.mNumParticles, 48);
    for (int i = 8; i < 48; ++i) {
        const Torvane::Particle& p = puffs.mParticles[static_cast<size_t>(i)];
        EXPECT_EQ(p.mPos, at);
        const float speed = (p.mPos - p.mOldPos).length();
        // The slack absorbs rounding: the speed comes from subtracting two positions that are much
        // larger than the difference.
        EXPECT_GE(speed, 0.04f - 1e-5f);
        EXPECT_LE(speed, 0.12f + 1e-5f);
        EXPECT_TRUE(p.mTextureIndex == 57 || p.mTextureIndex == 58);
        EXPECT_NEAR(p.mApexStart, p.mLifetime / 10.0f, 1e-5);
    }
}

// Every loop the world and its objects hold, and the tracker's stream.
class WorldSoundsTest : public WorldLevelEffectsTest {
protected:
    // The sound list and the loopback output must both be in place before init reads them, and
    // init must run before a test loads its level.
    void SetUp() override
    {
        WorldLevelEffectsTest::SetUp();
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 1.0f);
        // Built from a range because the wave data can hold zero bytes, which would cut short a
        // string made from a plain char pointer.
        files->add("/Sfx/tone.wav", std::string(tone.begin(), tone.end()));
        std::string list = "<SoundList>";
        // Each group loops the same tone. The tests tell loops apart by their instance and state,
        // not by what they sound like.
        for (int group : {1, 20, 21, 30, 31, 32, 42, 43, 44, 70, 71, 72, 73, 74, 113, 180, 201, 202, 250, 260, 261,
                          271, 285, 301, 60})
            list += "<Group id=\"" + std::to_string(group) +
                    "\" loop=\"true\"><Sound filename=\"/Sfx/tone.wav\"/></Group>";
        files->add("/Audio/sounds.xml", list + "</SoundList>");
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    }

    // The output setting is static and would otherwise carry over into later tests.
    void TearDown() override
    {
        WorldLevelEffectsTest::TearDown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
    }

    // Relies on the manager calling back before newSoundFromGroup returns: the callback points at
    // the local catcher, and a later call would find it gone. If no callback came, the result is
    // an empty pointer, so callers check it.
    static SharedPtr<SoundEffectInstance> newSound(int group)
    {
        struct Catch {
            SharedPtr<SoundEffectInstance> sound;
            void got(void* p) { sound = static_cast<Torvane::SoundManager::SoundInstanceLoadedParameters*>(p)->sound; }
        } caught;
        Torvane::SoundManager::getInstancePtr()->newSoundFromGroup(
            group, SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Catch>(&caught, &Catch::got)),
            Torvane::PropertyList());
        return caught.sound;
    }
};

TEST_F(WorldSoundsTest, SpoutParticlesAndYSwitchShakesKeepTheirLoopsRunning)
{
    loadEmpty();
    ASSERT_EQ(world->mSpoutSounds.size(), size_t(RC::NUM_FLUID_TYPES));
    // An eighth of a second is exact in binary, so four frames add up to exactly half a second
    // with no rounding.
    const float step = 0.125f;
    auto playing = [](const SharedPtr<SoundEffectInstance>& sound) {
        return sound && sound->getState() == SoundEffectInstance::SS_PLAYING;
    };
    for (int kind = 0; kind < RC::NUM_FLUID_TYPES; ++kind) {
        Rururuvo::Spout::SpoutCallbackParameters particle{nullptr, Rururuvo::Spout::SPOUT_PARTICLE, centre(10, 5),
                                                          kind, false, nullptr, false, false};
        world->_spoutStateChangeCallback(&particle);
        for (int frame = 0; frame < 3; ++frame) {
            world->_updateLoopingSounds(step);
            EXPECT_TRUE(playing(world->mSpoutSounds[kind])) << "kind " << kind << " frame " << frame;
        }
        // Comes 0.375 seconds after the first particle and restarts the half second. Three more
        // frames make 0.75 since the first, so the loop can only be playing because of this second
        // one; the fourth frame then pauses it.
        world->_spoutStateChangeCallback(&particle);
        for (int frame = 0; frame < 3; ++frame)
            world->_updateLoopingSounds(step);
        EXPECT_TRUE(playing(world->mSpoutSounds[kind])) << "a later particle holds the loop, kind " << kind;
        world->_updateLoopingSounds(step);
        EXPECT_EQ(world->mSpoutSounds[kind]->getState(), SoundEffectInstance::SS_PAUSED)
            << "half a second after the last particle, kind " << kind;
        // Kinds tried earlier have been paused by now and later ones have not started, so no other
        // loop may be playing.
        for (int other = 0; other < RC::NUM_FLUID_TYPES; ++other) {
            if (other == kind)
                continue;
            EXPECT_FALSE(playing(world->mSpoutSounds[other])) << "kind " << kind << " started " << other;
        }
    }

    auto shake = [&](int state, float seconds) {
        Rururuvo::YSwitch::YSwitchCallbackParameters r{nullptr, state, centre(10, 5), seconds, nullptr};
        world->_ySwitchStateChangeCallback(&r);
    };
    // Five frames make 0.625 seconds, just past 0.6. A puff that replaced the time would end the
    // loop in the first frame, times added up to 0.7 would carry it beyond the fifth, and counting
    // the 2 seconds would too.
    shake(Rururuvo::YSwitch::YSWITCH_SHAKE, 0.6f);
    shake(Rururuvo::YSwitch::YSWITCH_PUFF, 0.1f);
    shake(Rururuvo::YSwitch::YSWITCH_PASSED, 2.0f);
    for (int frame = 0; frame < 4; ++frame) {
        world->_updateLoopingSounds(step);
        EXPECT_TRUE(playing(world->mYSwitchSound)) << "frame " << frame;
    }
    world->_updateLoopingSounds(step);
    EXPECT_EQ(world->mYSwitchSound->getState(), SoundEffectInstance::SS_PAUSED)
        << "the longest shake sets the length; a passing particle is no shake";
}

TEST_F(WorldSoundsTest, StopSoundsPausesEveryLoopAndResumeBombsReachesEveryBomb)
{
    loadEmpty();
    std::vector<SharedPtr<SoundEffectInstance>> loops = {world->mDigSound, world->mDigLoopSound, world->mSwitchSound,
                                                         world->mCoalSound, world->mBalloonSounds[0],
                                                         world->mBalloonSounds[1], world->mSpoutStateSound,
                                                         world->mYSwitchSound, world->mPlopSounds[1]};
    for (auto* family : {&world->mMixSounds, &world->mAlgaeSounds, &world->mSpoutSounds, &world->mFanSounds})
        for (const SharedPtr<SoundEffectInstance>& sound : *family)
            if (sound)
                loops.push_back(sound);
    // Empty slots were skipped above, so the exact total makes sure a loop that failed to load is
    // noticed.
    EXPECT_EQ(loops.size(), 9u + 3u + 3u + 5u + 2u);

    std::vector<InteractiveObject*> bombs;
    for (int i = 0; i < 2; ++i) {
        InteractiveObject* bomb = square(centre(10 + 5 * i, 10), 1.0f);
        // The type is what makes a plain square count as a bomb when the world looks for fuses to
        // resume.
        bomb->mObjectType = InteractiveObject::OT_BOMB;
        bomb->mFuseSound = newSound(60);
        bombs.push_back(bomb);
        loops.push_back(bomb->mFuseSound);
    }
    world->mGameState->mStreamSound = newSound(20);
    loops.push_back(world->mGameState->mStreamSound);

    for (const SharedPtr<SoundEffectInstance>& sound : loops) {
        // Every loop is set playing first, so that a paused state afterwards can only come from
        // stopSounds.
        ASSERT_TRUE(sound);
        sound->play(1.0f);
    }
    // Starts the timers above zero, so the zeros checked below show a real reset.
    std::fill(world->mMixSoundTimers.begin(), world->mMixSoundTimers.end(), 0.5f);
    std::fill(world->mSpoutSoundTimers.begin(), world->mSpoutSoundTimers.end(), 0.5f);
    world->mDigLoopSoundTimer = 0.5f;

    world->stopSounds();
    for (size_t i = 0; i < loops.size(); ++i)
        EXPECT_EQ(loops[i]->getState(), SoundEffectInstance::SS_PAUSED) << "loop " << i;
    EXPECT_EQ(world->mMixSoundTimers, std::vector<float>(world->mMixSoundTimers.size(), 0.0f));
    EXPECT_EQ(world->mSpoutSoundTimers, std::vector<float>(world->mSpoutSoundTimers.size(), 0.0f));
    EXPECT_FLOAT_EQ(world->mDigLoopSoundTimer, 0.0f);

    world->resumeBombs();
    for (InteractiveObject* bomb : bombs)
        EXPECT_EQ(bomb->mFuseSound->getState(), SoundEffectInstance::SS_PLAYING);
    // Resuming is for fuses alone: an ordinary loop stays paused.
    EXPECT_EQ(world->mDigSound->getState(), SoundEffectInstance::SS_PAUSED);
}

} // namespace
