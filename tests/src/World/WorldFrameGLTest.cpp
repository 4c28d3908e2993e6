/*
 * Runs a loaded world through its frame phases and checks what each phase leaves behind. Levels
 * are drawn as rows of characters; a test loads one, adds probes, particles or touches, then calls
 * the phases one by one or all three through the frame helper, and reads the world's members
 * directly. Touches are queued first and take effect in preUpdate, objects and fluid steps move in
 * update, and postUpdate ends the frame. The music tests extend the same fixture with a sound
 * manager and a real track on disk. A level has to be loaded before anything is placed or stepped,
 * since the helpers work on the fixture's current world.
 */
#include "WorldFixture.h"
#include "WorldFrameProbe.h"

#include "IO/FH_StandardFileSystem.h"
#include "Torvane/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;
using WorldTestSupport::FrameProbe;

class WorldFrameGLTest : public WorldTestSupport::WorldFixture {
protected:
    // Lets a test write the expected objects in braces, so that their order is compared as well as
    // their identity.
    typedef std::vector<Rururuvo::InteractiveObject*> InteractiveObjectList;

    // World position of a cell's centre, used both to place probes and to aim fingers, so a touch
    // and a probe given the same cell meet exactly.
    Vector2 centre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }

    // The world owns the probe from here on and deletes it once it is flagged for removal, so a
    // test must not use the returned pointer after such an update.
    FrameProbe* place(const Vector2& at, float half)
    {
        auto* probe = new FrameProbe(at, half);
        world->mObjects.push_back(probe);
        return probe;
    }

    // Runs the phases in the order the world relies on: edits made by touches in preUpdate are
    // picked up by the later two phases of the same frame. Tests that look at the state between
    // phases call them singly instead.
    void frame(float dt)
    {
        world->preUpdate(dt);
        world->update(dt);
        world->postUpdate(dt);
    }

};

// update adds dt to an accumulator and runs one fixed step for each whole step it holds. With a
// step of 1/60 s, 0.01 stays below it, a second 0.01 makes 0.02, which gives one step and leaves
// about 0.00333 for the next frame.
TEST_F(WorldFrameGLTest, FixedStepsCarryTheRemainderIntoTheNextFrame)
{
    World& w = load(filled(80, 40, '.'));
    const Vector2 start = centre(40, 10);
    const int slot = w.mFluids->addParticle(RururuvoConstants::FT_WATER, 1.0f, start, start - Vector2(0.1f, 0.0f),
                                            50.0f, 0.0f);
    // A reference into the particle array, so the position read after each update is the live one.
    // It holds only while that array is not reallocated, hence no further particle is added in
    // this test.
    const Torvane::FluidParticle& particle = w.mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER)
                                                 ->mParticles[static_cast<size_t>(slot)];

    w.update(0.01f);
    EXPECT_EQ(particle.mPos, start) << "no step in the first frame";
    EXPECT_FLOAT_EQ(w.mStepAccumulator, 0.01f);
    w.update(0.01f);
    EXPECT_NE(particle.mPos, start) << "one step in the second";
    EXPECT_NEAR(w.mStepAccumulator, 0.0033333f, 1e-6f);

    // Two steps, not three: the single-precision remainder stays just below a step.
    w.mStepAccumulator = 0.0f;
    // 0.05 less one step is about 0.033333, less another 0.016666664, just under the step of 1/60.
    // The exact comparison pins this float result, which a change in the order of the subtractions
    // could alter.
    w.update(0.05f);
    EXPECT_EQ(w.mStepAccumulator, 0.016666664f);
    EXPECT_LT(w.mStepAccumulator, RururuvoConstants::PhysicsUpdateRate);
}

// Fluids take the tilt as given, while objects take it normalised: (3, 4) has length 5 and becomes
// (0.6, 0.8). On ordinary levels objects keep gravity (0, -1), and the mystery flag overrules the
// bonus flag.
TEST_F(WorldFrameGLTest, TiltTurnsFluidsAlwaysAndObjectsOnlyOnOpenBonusLevels)
{
    struct Case {
        const char* name;
        bool bonus;
        bool mystery;
        Vector2 tilt;
        Vector2 objectGravity;
    };
    // The last case guards the normalisation: a zero tilt must give zero gravity, not a division
    // by zero and not a fall back to (0, -1).
    const Case cases[] = {
        {"bonus level", true, false, Vector2(3, 4), Vector2(0.6f, 0.8f)},
        {"ordinary level", false, false, Vector2(3, 4), Vector2(0, -1)},
        {"mystery bonus level", true, true, Vector2(3, 4), Vector2(0, -1)},
        {"no tilt on a bonus level", true, false, Vector2(0, 0), Vector2(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        FrameProbe* probe = place(centre(40, 20), 1.0f);
        w.mBonusLevel = c.bonus;
        w.mMysteryLevel = c.mystery;
        // The probe must be in the world and the level flags set before this call, because it
        // hands gravity to the objects at once; no frame runs before the checks.
        w.setAccelerometer(c.tilt);
        EXPECT_EQ(w.mFluids->mGravityDirection, c.tilt);
        EXPECT_NEAR(probe->mGravity.x, c.objectGravity.x, 1e-6f);
        EXPECT_NEAR(probe->mGravity.y, c.objectGravity.y, 1e-6f);
    }
}

// An object flagged during its own update is deleted in that same update. The lists below hold
// plain pointers to it, so each has to drop its entry or it would dangle, and the touch owner and
// the child's parent link have to be cleared too.
TEST_F(WorldFrameGLTest, AnObjectThatFlagsItselfLeavesTheFrameAndEveryWorldList)
{
    World& w = load(filled(80, 40, 'D'));
    const Vector2 at = centre(40, 20);
    FrameProbe* keeper = place(centre(10, 10), 1.0f);
    FrameProbe* leaver = place(at, 1.0f);
    FrameProbe* child = place(centre(60, 10), 1.0f);
    leaver->addChild(child);
    bool deleted = false;
    // The probe's destructor sets this flag, which is how the test learns of the deletion without
    // touching the freed object.
    leaver->deleted = &deleted;
    // The kind lists name kind objects, which start with their base.
    w.mLitBombs.push_back(reinterpret_cast<Rururuvo::Bomb*>(leaver));
    // Only the address matters in these entries: the probe is none of these kinds, so nothing may
    // call it through them before the removal.
    w.mIcyHots.push_back(reinterpret_cast<Rururuvo::IcyHot*>(leaver));
    w.mSwitches.push_back(reinterpret_cast<Rururuvo::Switch*>(leaver));
    w.mSwitchAnims[reinterpret_cast<Rururuvo::Switch*>(leaver)] = World::SwitchAnimInfo{0.0f, 1};
    w.mStarSeeds.push_back(reinterpret_cast<Rururuvo::StarSeed*>(leaver));

    w.handleTouchDown(0, at);
    w.preUpdate(1.0f / 60.0f);
    // The finger landed on the probe's square, so the object gets the touch and the dirt beneath
    // stays whole.
    ASSERT_EQ(w.mTouchOwners.at(0).object, leaver);
    EXPECT_EQ(material(40, 20), RururuvoConstants::MT_DIRT) << "an owned finger does not dig";

    leaver->removeOnUpdate = true;
    w.update(1.0f / 60.0f);
    EXPECT_TRUE(deleted);
    // The survivors keep their order, and the child outlives its parent: removal detaches children
    // and does not delete them.
    EXPECT_EQ(w.mObjects, (InteractiveObjectList{keeper, child}));
    EXPECT_EQ(w.mTouchOwners.at(0).ownerKind, World::OWNER_TERRAIN);
    EXPECT_EQ(w.mTouchOwners.at(0).object, nullptr);
    EXPECT_TRUE(w.mLitBombs.empty());
    EXPECT_TRUE(w.mIcyHots.empty());
    EXPECT_TRUE(w.mSwitches.empty());
    EXPECT_TRUE(w.mSwitchAnims.empty());
    EXPECT_TRUE(w.mStarSeeds.empty());
    EXPECT_EQ(child->getParent(), nullptr);
    // One update call for one frame: taking an element out of the list during the pass must
    // neither skip the keeper nor visit it twice.
    EXPECT_EQ(keeper->updates, 1);
    w.postUpdate(1.0f / 60.0f);

    // The finger it held now digs.
    w.handleTouchMoved(0, at, at + Vector2(0.5f, 0.0f));
    w.preUpdate(1.0f / 60.0f);
    EXPECT_EQ(material(40, 20), RururuvoConstants::MT_EMPTY);
}

// Follows the dirty flags through a frame: digging in preUpdate sets them, the rest of the frame
// recomputes the collision status of the changed cells, and the next preUpdate clears them.
TEST_F(WorldFrameGLTest, TheFrameRebuildsOnlyTheBlocksTheFrameChanged)
{
    World& w = load(filled(80, 40, 'D'));
    ASSERT_EQ(cell(40, 20).collisionStatus, World::CS_INSIDE);
    frame(1.0f / 60.0f);
    EXPECT_TRUE(dirtyBlocks().empty()) << "a frame without edits rebuilds nothing";

    w.handleTouchDown(0, centre(40, 20));
    w.preUpdate(1.0f / 60.0f);
    // Taken between preUpdate and update, when the dig has flagged its blocks and nothing has
    // reset them yet.
    const std::vector<GridCell> flagged = dirtyBlocks();
    ASSERT_FALSE(flagged.empty());
    w.update(1.0f / 60.0f);
    w.postUpdate(1.0f / 60.0f);
    // Around the hole the dirt now has an outline; the cells of the hole are open.
    EXPECT_EQ(cell(40, 20).collisionStatus, World::CS_OPEN);
    int edges = 0;
    // Scans row 20 ten cells to each side of the touched column. The test asks only for some edge
    // cell, so it does not depend on the width of the hole.
    for (int x = 30; x <= 50; ++x)
        edges += cell(x, 20).collisionStatus == World::CS_EDGE ? 1 : 0;
    EXPECT_GT(edges, 0);
    w.preUpdate(1.0f / 60.0f);
    EXPECT_TRUE(dirtyBlocks().empty()) << "the flags live for one frame";
}

class WorldMysteryMusicGLTest : public WorldFrameGLTest {
protected:
    // The order matters: the track, its search path and the sound list must exist before init,
    // which reads the list, and the output has to be chosen before init as well. mkdtemp replaces
    // the X characters in place, so the pattern must be a writable array.
    void SetUp() override
    {
        WorldFrameGLTest::SetUp();
        // Music streams from disk, so its track lives in a folder of its own.
        char pattern[] = "/tmp/world-music-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        std::filesystem::create_directories(mFolder + "/Music");
        SoundTestSupport::writeFile(mFolder + "/Music/tune.wav", SoundTestSupport::sineWav(440.0f, 8000, 0.5f));
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mFolder, 1);
        files->add("/Audio/sounds.xml",
                   std::string("<SoundList><Music>"
                               "<Group id=\"6\"><Track filename=\"/Music/tune.wav\"/></Group>"
                               "</Music></SoundList>"));
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 8000);
    }

    // Puts the shared output setting back for later tests. This runs even when SetUp stopped at
    // its assertion, in which case mFolder is still empty and there is nothing to delete.
    void TearDown() override
    {
        WorldFrameGLTest::TearDown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
    }

    std::string mFolder;

    // Group now playing, or -1 when there is none; the track above belongs to group 6.
    static int32_t playing() { return Torvane::SoundManager::getInstancePtr()->getCurrentMusicGroup(); }
};

// The limit is strict: fifteen updates of 0.5 s make exactly 7.5 and stay silent, the sixteenth
// makes 8.0 and starts the group, the seventeenth brings the timer to 8.5. Without the mystery
// flag or with music off the timer never leaves zero.
TEST_F(WorldMysteryMusicGLTest, MysteryLevelsAskForTheirMusicEveryFrameAfterSevenAndAHalfSeconds)
{
    struct Case {
        const char* name;
        bool mystery;
        bool musicOn;
        bool plays;
        float timer;
    };
    const Case cases[] = {
        {"mystery level, music on", true, true, true, 8.5f},
        {"mystery level, music off", true, false, false, 0.0f},
        {"ordinary level", false, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        // The sound manager outlives each world, so music started by the previous case would
        // otherwise still count as playing here.
        Torvane::SoundManager::getInstancePtr()->stopMusic();
        w.mMysteryLevel = c.mystery;
        Rururuvo::GameSettings::musicOn = c.musicOn;
        for (int i = 0; i < 15; ++i)
            w.update(0.5f);
        EXPECT_EQ(playing(), -1) << "nothing at 7.5 s";
        w.update(0.5f);
        EXPECT_EQ(playing(), c.plays ? 6 : -1);
        // Asked again in every later frame.
        Torvane::SoundManager::getInstancePtr()->stopMusic();
        w.update(0.5f);
        EXPECT_EQ(playing(), c.plays ? 6 : -1);
        EXPECT_FLOAT_EQ(w.mMusicTimer, c.timer);
    }
}

// A basin whose water rests on a dirt plug above coal and algae.
std::vector<std::string> basinLevel()
{
    std::vector<std::string> rows = filled(80, 40, '.');
    for (int y = 5; y <= 31; ++y) {
        for (int x = 5; x <= 35; ++x) {
            // Rock at columns 5 and 35 and in row 31, with the top left open. The wall is tested
            // first, so the water, dirt and bottom rows fill only columns 6 to 34: 14 cells of
            // coal and 15 of algae in row 30.
            const bool wall = x == 5 || x == 35 || y == 31;
            char c = '.';
            if (wall)
                c = 'R';
            else if (y >= 8 && y <= 15)
                c = 'w';
            else if (y >= 16 && y <= 19)
                c = 'D';
            else if (y == 30)
                c = x < 20 ? 'C' : 'A';
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
        }
    }
    return rows;
}

struct PlayResult {
    uint64_t hash = 1469598103934665603ull;
    int steam = 0;
    int water = 0;
    int algaeCells = 0;
    int strokes = 0;
};

// Folds bytes into the running hash by xor and then multiplication, so the order of the bytes
// counts as well as their values. Floats go in bit by bit, which makes equality of two hashes an
// exact comparison.
void mix(uint64_t& hash, const void* bytes, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
}

// Compares two runs within one process instead of a stored hash, so a platform with other float
// results still passes as long as it repeats itself.
TEST_F(WorldFrameGLTest, ASeededLevelWithScriptedStrokesPlaysTheSameTwice)
{
    auto play = [this]() {
        // Seeded before the load, so random numbers drawn while loading are repeated as well as
        // those of the frames.
        Torvane::Random::seed(5);
        World& w = load(basinLevel());
        const float dt = 1.0f / 60.0f;
        // One stroke across the plug, then the water runs down to the coal and the algae.
        for (int f = 0; f < 300; ++f) {
            // The finger goes down at column 8, moves one column a frame to column 32 and lifts at
            // 33, all in row 18 inside the plug. After frame 25 the position is no longer used,
            // and the remaining frames of the 5 s let the water fall.
            const Vector2 a = centre(8 + f, 18);
            if (f == 0)
                w.handleTouchDown(0, a);
            else if (f < 25)
                w.handleTouchMoved(0, centre(7 + f, 18), a);
            else if (f == 25)
                w.handleTouchUp(0, a);
            frame(dt);
        }
        PlayResult result;
        for (int type = 0; type < RururuvoConstants::NUM_FLUID_TYPES; ++type) {
            for (const Torvane::FluidParticle& p : w.mFluids->getParticlesForFluid(type)->mParticles) {
                // Inactive slots may hold leftovers of spent particles, so only live ones count.
                // Particles are mixed in slot order, so a run that filled its slots differently
                // also shows up.
                if (!p.mActive)
                    continue;
                mix(result.hash, &p.mPos, sizeof p.mPos);
                mix(result.hash, &type, sizeof type);
            }
        }
        for (int y = 0; y < w.mGrid->rows; ++y) {
            for (int x = 0; x < w.mGrid->columns; ++x) {
                const uint8_t m = cell(x, y).material;
                mix(result.hash, &m, 1);
                result.algaeCells += m == RururuvoConstants::MT_ALGAE ? 1 : 0;
            }
        }
        result.steam = w.mFluids->getParticlesForFluid(RururuvoConstants::FT_STEAM)->mNumParticles;
        result.water = w.mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mNumParticles;
        result.strokes = w.mDigStrokes;
        return result;
    };
    const PlayResult first = play();
    const PlayResult second = play();
    EXPECT_EQ(first.hash, second.hash);
    // Down, 24 moves and up count as one stroke. The basin starts with 15 algae cells, so more
    // than 15 proves growth.
    EXPECT_EQ(first.strokes, 1);
    EXPECT_GT(first.steam, 0) << "water boiled on the coal";
    EXPECT_GT(first.algaeCells, 15) << "water fed the algae";
}

} // namespace
