/*
 * Drives a GameState through its callbacks and update() and checks the verdicts, counts,
 * requirement settings and sounds that come out. The fixture builds a World with live fluids and
 * takes the state from it, so particles, coal, converters and touch spouts set on the world act on
 * the verdict. A typical case runs init() with hand-made drains and ducks, feeds them through
 * offer() and report(), and calls update() before it reads isGameWon() or isGameOver(). Sounds are
 * checked by rendering the loopback device or by reading a channel's frequency.
 */
#include "Game/GameSettings.h"
#include "Interactive/Spout.h"
#include "Interactive/IcyHot.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "World/GameState.h"
#include "World/World.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Rururuvo::GameSettings;
using Rururuvo::GameState;
using Rururuvo::InteractiveObject;
using Rururuvo::Spout;
using Rururuvo::StarSeed;
using Rururuvo::World;
using Torvane::Vector2;
namespace RC = RururuvoConstants;

// Shared by the generated tones, the sound manager and pitchOf(), which divides by it, so a sound
// played at its natural speed reads as pitch 1.
constexpr int kSampleRate = 16000;

// A world with live fluids but no terrain, its tracker and hand-made
// drains and ducks; sound groups 20, 21 and 50 to 54 are tones of their
// own pitch on the loopback device.
class GameStateTest : public ::testing::Test {
protected:
    // The order matters: the tone files and their list have to be in the memory files before the
    // sound manager is initialised from them, and the state can be fetched only once the world
    // exists.
    void SetUp() override
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::ValueTweaker::reset();
        // A fixed seed makes the random choices repeat from run to run.
        Torvane::Random::seed(1);
        GameSettings::resetState();
        Torvane::SoundManager::teardown();
        files.reset(new TestSupport::FreshMemoryFiles());
        std::string list = "<SoundList>";
        for (int group : {20, 21, 50, 51, 52, 53, 54}) {
            const std::string name = "/Sfx/tone" + std::to_string(group) + ".wav";
            const std::vector<char> tone = SoundTestSupport::sineWav(toneOf(group), kSampleRate, 2.0f);
            files->add(name, std::string(tone.begin(), tone.end()));
            list += "<Group id=\"" + std::to_string(group) + "\"" + (group == 20 ? " loop=\"true\"" : "") +
                    "><Sound filename=\"" + name + "\"/></Group>";
        }
        files->add("/Audio/sounds.xml", list + "</SoundList>");
        // Chosen before init() so that the device is a loopback one, which heardFrequency() needs
        // to render the mix by hand.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", kSampleRate);

        world.reset(new World(0.8f, 80));
        world->mFluids.reset(new Rururuvo::Fluids(400, Torvane::AABB(Vector2(-100, -100), Vector2(100, 100))));
        state = world->mGameState.get();
    }

    // The world goes first because its lists and its state may still point to the test's objects.
    // The global settings changed in SetUp are put back, so that tests of other fixtures in the
    // same program don't inherit the loopback output or the muted log.
    void TearDown() override
    {
        world.reset();
        objects.clear();
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        files.reset();
        Torvane::ValueTweaker::reset();
        GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    // Groups 20 and 21 share 440 Hz. From group 50 on each step adds 200 Hz, so 50 gives 300, 52
    // gives 700 and 54 gives 1100.
    static float toneOf(int group) { return group < 50 ? 440.0f : 300.0f + 200.0f * (group - 50); }

    // The drain is handed the fluid store of the moment, so a test that replaces world->mFluids
    // makes its drains afterwards.
    Spout* drain()
    {
        objects.emplace_back(new Spout(Vector2(0, 0), 0.0f, Vector2(1, 1), world->mFluids.get(), Spout::SPOUT_DRAIN));
        return static_cast<Spout*>(objects.back().get());
    }

    // The defaults give a normal duck that wants water and has no platinum bit. The returned
    // pointer stays valid while more objects are added, since the vector holds owning pointers and
    // moves those, not the ducks.
    StarSeed* duck(int allowedFluid = RC::FT_WATER, int starType = StarSeed::STARTYPE_NORMAL,
                   InteractiveObject::PlatinumType platinum = InteractiveObject::PT_NORMAL)
    {
        objects.emplace_back(new StarSeed(Vector2(0, 0), 0.0f, Vector2(1, 1)));
        auto* star = static_cast<StarSeed*>(objects.back().get());
        star->mAllowedFluid = allowedFluid;
        star->mStarType = starType;
        star->mPlatinumType = platinum;
        return star;
    }

    // Lays the particles one unit apart along the x axis from the origin, which keeps the small
    // counts used here well inside the fluid's box of 100 units each way.
    void addParticles(int kind, int count)
    {
        for (int i = 0; i < count; ++i)
            world->mFluids->addParticle(kind, 1.0f, Vector2(static_cast<float>(i), 0.0f), 50.0f);
    }

    // What the drain is told it may take.
    int offer(Spout* spout, int kind, int count)
    {
        // The callback answers by rewriting the count in the record. A count left as it was means
        // the fluid is taken, 0 means it is refused, and a wrong fluid can come back larger: 1 of
        // mud returns as 3 in a Pobble drain.
        Spout::AddParticlesCallbackParameters record{spout, static_cast<RC::FluidType>(kind), count};
        state->_addParticleCallback(&record);
        return record.count;
    }

    void report(StarSeed* star, bool filled, bool failed)
    {
        StarSeed::StarGoalCallbackParameters record{star, filled, failed};
        state->_starChangeCallback(&record);
    }

    void requirements(std::string words) { state->setAdditionalRequirements(words); }

    // The dominant frequency of the next tenth of a second of output, 0 when silent.
    static double heardFrequency()
    {
        // Rendering moves the output on, so two calls in a row hear two successive stretches of
        // sound, and a call whose result is dropped serves to flush what was playing.
        Torvane::AudioDevice* device = Torvane::SoundManager::getInstancePtr()->getAudioDevice();
        Torvane::AudioDeviceSoftwareFormat format;
        device->getSoftwareFormat(&format);
        const int frames = format.sampleRate / 10;
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        device->renderLoopback(mixed.data(), frames);
        // The samples of the channels are interleaved, so stepping by the channel count picks out
        // the first channel alone. Analysing the mix as it stands would give a wrong frequency.
        std::vector<int16_t> left;
        for (size_t i = 0; i < mixed.size(); i += static_cast<size_t>(format.outputChannels))
            left.push_back(mixed[i]);
        // A level below 50, on a scale that reaches 32767, counts as silence; a frequency measured
        // on such faint samples would mean nothing.
        return SoundTestSupport::rms(left) < 50.0 ? 0.0 : SoundTestSupport::toneFrequency(left, format.sampleRate);
    }

    // The channel reports samples per second, so 24000 at the rate of 16000 is pitch 1.5.
    static float pitchOf(const Torvane::SharedPtr<Torvane::SoundEffectInstance>& sound)
    {
        float frequency = 0.0f;
        sound->getChannel().getFrequency(&frequency);
        return frequency / static_cast<float>(kSampleRate);
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    std::unique_ptr<World> world;
    // Stands in the world's list of cold icicles where a case needs one.
    Rururuvo::IcyHot icicle{Vector2(0, 0), 0.0f, Vector2(1, 1), nullptr};
    // Owned by the world, and so not valid once TearDown has dropped it.
    GameState* state = nullptr;
    // Keeps each spout and duck alive until TearDown, also those of earlier rounds of a loop,
    // because the state is given plain pointers to them.
    std::vector<std::unique_ptr<InteractiveObject>> objects;
};

// The drain needs 20 and holds at most 30. With 19 the level is still open and one more wins it;
// filling on to the maximum keeps the win and counts as an overflow of 30 - 20 = 10.
TEST_F(GameStateTest, PobbleDrainFillsWithWaterAndRefusesWhatOverflowsItsMaximum)
{
    Spout* goal = drain();
    // Water left in the world keeps the unfilled drain from being lost for want of fluid.
    addParticles(RC::FT_WATER, 5);
    state->init("Pobble", {goal}, {});
    EXPECT_EQ(state->mPreset, GameState::PRESET_POBBLE);

    EXPECT_EQ(offer(goal, RC::FT_WATER, 19), 19);
    state->update(0.0f);
    EXPECT_FALSE(state->isGameWon());
    EXPECT_EQ(offer(goal, RC::FT_WATER, 1), 1);
    state->update(0.0f);
    EXPECT_TRUE(state->isGameWon());

    // A batch that doesn't fit is refused whole, not cut down: 20 + 11 would make 31, so nothing
    // is taken and the amount stays at 20, while 20 + 10 reaches 30 exactly.
    EXPECT_EQ(offer(goal, RC::FT_WATER, 11), 0);
    EXPECT_FLOAT_EQ(state->mGoals[0].current, 20.0f);
    EXPECT_EQ(offer(goal, RC::FT_WATER, 10), 10);
    EXPECT_EQ(offer(goal, RC::FT_WATER, 1), 0);
    state->update(0.0f);
    EXPECT_TRUE(state->isGameWon());
    EXPECT_FALSE(state->isGameOver());
    EXPECT_EQ(state->getGoalOverflow(), 10);
}

// Steam is turned away without a sound or a failure. The other wrong fluids fail the drain, set a
// lose reason and play a tone of their own, yet add nothing to the amount. Which fluid is wrong
// depends on the character: water fills a Pobble drain but fails a Tolvek one.
TEST_F(GameStateTest, WrongFluidsInAGoalDrain)
{
    struct Case {
        const char* character;
        int kind;
        int expectedCount;
        bool failed;
        int loseReason;
        int soundGroup;
    };
    for (const Case& c : {Case{"Pobble", RC::FT_STEAM, 0, false, 0, 0}, Case{"Pobble", RC::FT_MUD, 3, true, 7, 52},
                          Case{"Pobble", RC::FT_LAVA, 3, true, 7, 54},
                          Case{"Pobble", RC::FT_CONTAMINATED_WATER, 3, true, 6, 53},
                          Case{"Tolvek", RC::FT_WATER, 6, true, 4, 51},
                          Case{"Tolvek", RC::FT_STEAM, 0, false, 0, 0}}) {
        SCOPED_TRACE(std::string(c.character) + " kind " + std::to_string(c.kind));
        Torvane::SoundManager::getInstancePtr()->stopSounds();
        // Renders away what the previous case may have left, so that the tone measured below
        // belongs to this case.
        heardFrequency();
        Spout* goal = drain();
        state->reset();
        state->init(c.character, {goal}, {});
        // Starting from 0, the counter must equal the count handed back for the single offer, so a
        // refused particle adds nothing and mud in a Pobble drain adds 3.
        state->mParticlesSinceSound = 0;
        EXPECT_EQ(offer(goal, c.kind, 1), c.expectedCount);
        EXPECT_EQ(state->mGoals[0].failed, c.failed);
        EXPECT_FLOAT_EQ(state->mGoals[0].current, 0.0f);
        EXPECT_EQ(state->mLoseReason, c.loseReason);
        EXPECT_EQ(state->mParticlesSinceSound, c.expectedCount);
        // The tones of these groups lie 200 Hz apart, so a tolerance of 15 can't confuse one with
        // another.
        if (c.soundGroup)
            EXPECT_NEAR(heardFrequency(), toneOf(c.soundGroup), 15.0);
        else
            EXPECT_EQ(heardFrequency(), 0.0);
    }
}

// For a wrong fluid the limit is the required 20, not the maximum of 30. With 15 of water inside,
// 6 of mud would make 21 and is refused without failing the drain, while 5 makes exactly 20, fails
// it and comes back as 7.
TEST_F(GameStateTest, AWrongFluidBeyondTheRequiredAmountIsRefused)
{
    Spout* goal = drain();
    state->init(GameState::PRESET_POBBLE, {goal}, {});
    EXPECT_EQ(offer(goal, RC::FT_WATER, 15), 15);
    EXPECT_EQ(offer(goal, RC::FT_MUD, 6), 0);
    EXPECT_FALSE(state->mGoals[0].failed);
    EXPECT_EQ(offer(goal, RC::FT_MUD, 5), 7);
    EXPECT_TRUE(state->mGoals[0].failed);
}

TEST_F(GameStateTest, OneFailedDrainOfTwoDecidesNothingUntilItIsFilledAfterAll)
{
    Spout* first = drain();
    Spout* second = drain();
    addParticles(RC::FT_WATER, 3);
    state->init(GameState::PRESET_POBBLE, {first, second}, {});
    offer(first, RC::FT_WATER, 20);
    offer(second, RC::FT_MUD, 1);
    state->update(0.1f);
    EXPECT_FALSE(state->isGameWon());
    EXPECT_FALSE(state->isGameOver());
    // The mud failed this drain but added nothing to its amount, so it still takes the full 20 of
    // water, and filling it outweighs the earlier failure.
    EXPECT_EQ(offer(second, RC::FT_WATER, 20), 20);
    state->update(0.1f);
    EXPECT_TRUE(state->isGameWon());
    EXPECT_FALSE(state->isGameOver());
}

TEST_F(GameStateTest, BothDrainsFailedLosesWithTheDrainsReason)
{
    Spout* first = drain();
    Spout* second = drain();
    // With live water left, the loss below can come only from the failed drains and not from
    // running out of fluid.
    addParticles(RC::FT_WATER, 3);
    state->init(GameState::PRESET_POBBLE, {first, second}, {});
    offer(first, RC::FT_CONTAMINATED_WATER, 1);
    offer(second, RC::FT_CONTAMINATED_WATER, 1);
    state->update(0.1f);
    EXPECT_TRUE(state->isGameOver());
    EXPECT_EQ(state->mLoseReason, GameState::LR_WRONG_FLUID_CONTAMINATED);
}

// The level is lost once nothing in the world can still become the goal's fluid. Coal turns water
// into steam and an icicle turns steam into water, so contaminated water can serve a water drain
// only where both are present. A converter counts only if something can feed it: a live particle,
// a touch spout or a particle waiting in a spout's queue.
TEST_F(GameStateTest, OutOfFluid)
{
    // With steamDuck set the goal is a single duck that wants steam, otherwise a Pobble drain that
    // wants water. A kind of -1 means that the source is absent.
    struct Case {
        const char* name;
        bool steamDuck;
        std::vector<int> liveKinds;
        bool coal;
        int converterKind;
        int touchSpoutKind;
        bool lost;
        // The defaults let the cases without an icicle or a queued particle leave these two out.
        bool icicle = false;
        int queuedKind = -1;
    };
    for (const Case& c : {
             Case{"nothing left", false, {RC::FT_LAVA}, false, -1, -1, true},
             Case{"water left", false, {RC::FT_WATER}, false, -1, -1, false},
             Case{"steam duck, no coal", true, {RC::FT_WATER}, false, -1, -1, true},
             Case{"steam duck over coal", true, {RC::FT_WATER}, true, -1, -1, false},
             Case{"infinite touch spout of the goal", false, {}, false, -1, RC::FT_WATER, false},
             Case{"converter fed by particles", false, {RC::FT_MUD}, false, RC::FT_WATER, -1, false},
             Case{"converter fed by a touch spout", false, {}, false, RC::FT_WATER, RC::FT_LAVA, false},
             Case{"converter with nothing to feed it", false, {}, false, RC::FT_WATER, -1, true},
             Case{"steam and no icicle", false, {RC::FT_STEAM}, false, -1, -1, true},
             Case{"steam an icicle drips as water", false, {RC::FT_STEAM}, false, -1, -1, false, true},
             Case{"contaminated over coal, no icicle", false, {RC::FT_CONTAMINATED_WATER}, true, -1, -1, true},
             Case{"contaminated over coal, an icicle", false, {RC::FT_CONTAMINATED_WATER}, true, -1, -1, false, true},
             Case{"converter fed by a queued particle", false, {}, false, RC::FT_WATER, -1, false, false, RC::FT_MUD},
             Case{"queued particle and no converter", false, {}, false, -1, -1, true, false, RC::FT_MUD},
         }) {
        SCOPED_TRACE(c.name);
        // Each source is emptied before the case adds its own; water left over from the case
        // before, for one, would keep a lost level open.
        world->mFluids.reset(new Rururuvo::Fluids(400, Torvane::AABB(Vector2(-100, -100), Vector2(100, 100))));
        world->mCoalDots.clear();
        world->mConverterFluids.fill(0);
        world->mTouchSpoutFluids.fill(0);
        world->mIcyHots.clear();
        if (c.icicle)
            world->mIcyHots.push_back(&icicle);
        for (int kind : c.liveKinds)
            addParticles(kind, 2);
        if (c.coal)
            world->mCoalDots[Rururuvo::GridCell(1, 1)] = World::CoalDot();
        if (c.converterKind >= 0)
            world->mConverterFluids[static_cast<size_t>(c.converterKind)] = 1;
        if (c.touchSpoutKind >= 0)
            world->mTouchSpoutFluids[static_cast<size_t>(c.touchSpoutKind)] = 1;
        world->mObjects.clear();
        // A queued particle isn't among the live fluids yet, so the spout that holds it is put on
        // the world's object list. The two queue cases have no live particles, which leaves the
        // queue as the only possible feed.
        if (c.queuedKind >= 0) {
            Spout* waiting = drain();
            waiting->mParticleQueue.push(Spout::QueuedParticle{c.queuedKind, 0.0f});
            world->mObjects.push_back(waiting);
        }
        // Clears the verdict and the lose reason of the previous case, as an open level is
        // expected to report LR_NONE.
        state->reset();
        if (c.steamDuck)
            state->init(GameState::PRESET_DUCKS_ONLY, {}, {duck(RC::FT_STEAM)});
        else
            state->init(GameState::PRESET_POBBLE, {drain()}, {});
        state->update(0.1f);
        EXPECT_EQ(state->isGameOver(), c.lost);
        EXPECT_EQ(state->mLoseReason, c.lost ? GameState::LR_OUT_OF_FLUID : GameState::LR_NONE);
        // The spouts belong to the test.
        world->mObjects.clear();
    }
}

TEST_F(GameStateTest, ASwitchReportNamesItAsUsed)
{
    Rururuvo::Switch used(Vector2(0, 0), 0.0f, Vector2(1, 1));
    used.setName("lever");
    // The null sender comes first and must leave no trace, not even an empty name, since the set
    // has to hold just the lever at the end. Switching off counts as use too.
    for (Rururuvo::Switch* sender : {static_cast<Rururuvo::Switch*>(nullptr), &used}) {
        Rururuvo::Switch::SwitchCallbackParameters record{sender, Rururuvo::Switch::SWITCH_OFF};
        state->_switchChangeCallback(&record);
    }
    EXPECT_EQ(state->mUsedSwitchNames, std::set<std::string>{"lever"});
}

TEST_F(GameStateTest, DucksOnlyLevels)
{
    // Without ducks there is nothing to win: the level is never won.
    state->init(GameState::PRESET_DUCKS_ONLY, {}, {});
    state->update(0.0f);
    state->update(1.0f);
    EXPECT_FALSE(state->isGameWon());
    EXPECT_FALSE(state->mGameLost);

    state->reset();
    StarSeed* a = duck(RC::FT_WATER);
    StarSeed* b = duck(RC::FT_MUD);
    // Both wanted fluids stay available, so the verdict rests on the ducks' reports and not on a
    // lack of fluid.
    addParticles(RC::FT_WATER, 1);
    addParticles(RC::FT_MUD, 1);
    state->init(GameState::PRESET_DUCKS_ONLY, {}, {a, b, duck(RC::FT_WATER)});
    // Each wanted fluid is listed once, in the order of its first duck, although two of the three
    // ducks want water.
    EXPECT_EQ(state->mGoalFluids, (std::vector<RC::FluidType>{RC::FT_WATER, RC::FT_MUD}));
    report(a, true, false);
    state->update(0.0f);
    EXPECT_FALSE(state->isGameWon());
    report(b, false, true);
    state->update(0.0f);
    EXPECT_FALSE(state->isGameWon());
    // The third duck was made inside the init() call, so it is reached through the state's own
    // list, which keeps the order the ducks were given in.
    report(state->mSecondaryGoals[2].star, false, true);
    state->update(0.0f);
    // Every duck has decided and one was filled: won.
    EXPECT_TRUE(state->isGameWon());
    EXPECT_FALSE(state->isGameOver());
    // A kind of -1 counts all ducks: one filled and two failed, of which one wanted mud.
    EXPECT_EQ(state->getNumSecondaryGoalSuccesses(-1), 1);
    EXPECT_EQ(state->getNumSecondaryGoalFailures(-1), 2);
    EXPECT_EQ(state->getNumSecondaryGoalFailures(RC::FT_MUD), 1);
}

// Seventeen ducks go in. The 13 platinum ones and the mega duck, which carries both bits, make 14
// on the duck-lock list; the mega duck again and the three normal ones make 4 on the shown list.
TEST_F(GameStateTest, DuckListsAndTheirCounts)
{
    // Pobble: normal ducks on the shown list, platinum ones on the duck-lock list.
    std::vector<StarSeed*> ducks;
    for (int i = 0; i < 13; ++i)
        ducks.push_back(duck(RC::FT_WATER, StarSeed::STARTYPE_NORMAL, InteractiveObject::PT_PLATINUM));
    ducks.push_back(duck(RC::FT_MUD, StarSeed::STARTYPE_MEGA, InteractiveObject::PT_BOTH));
    ducks.push_back(duck(RC::FT_MUD, StarSeed::STARTYPE_BABY, InteractiveObject::PT_NORMAL));
    ducks.push_back(duck(RC::FT_MUD, StarSeed::STARTYPE_TELEPORT, InteractiveObject::PT_NORMAL));
    ducks.push_back(duck(RC::FT_LAVA, StarSeed::STARTYPE_NORMAL, InteractiveObject::PT_NORMAL));
    state->init(GameState::PRESET_POBBLE, {drain()}, ducks);

    ASSERT_EQ(state->mSecondaryGoals.size(), 4u);
    EXPECT_EQ(state->mPlatinumSecondaryGoals.size(), 14u);
    std::vector<int> types;
    for (const GameState::SecondaryGoal& goal : state->mSecondaryGoals)
        types.push_back(goal.goalType);
    // A special duck is typed by its kind and not by its fluid: mega, baby and teleport give 5, 6
    // and 7 although all three want mud. A normal duck is typed by the fluid it wants.
    EXPECT_EQ(types, (std::vector<int>{5, 6, 7, RC::FT_LAVA}));
    EXPECT_TRUE(state->mSecondaryGoals[1].isBaby);
    // The counts stop at a ceiling below the list's size: 3 for the 4 shown ducks and, under duck
    // lock, 12 for the 14 on that list or for the 13 that want water. getNumSecondaryGoals() stays
    // at 3 in either mode.
    EXPECT_EQ(state->getNumSecondaryGoals(), 3);
    EXPECT_EQ(state->getNumSecondaryGoalsOfType(-1), 3);
    EXPECT_EQ(state->getNumSecondaryGoalsOfType(6), 1);

    world->mDuckLock = true;
    EXPECT_EQ(state->getNumSecondaryGoalsOfType(-1), 12);
    EXPECT_EQ(state->getNumSecondaryGoalsOfType(RC::FT_WATER), 12);
    EXPECT_EQ(state->getNumSecondaryGoals(), 3);
    // This duck is on the duck-lock list alone, so the report must reach that list, and the
    // success count must be taken from it while duck lock is on.
    report(ducks[0], true, false);
    EXPECT_TRUE(state->mPlatinumSecondaryGoals[0].filled);
    EXPECT_EQ(state->getNumSecondaryGoalSuccesses(-1), 1);

    // Tolvek: every duck with either bit is on the duck-lock list.
    world->mDuckLock = false;
    // Running init() again without a reset() replaces the list and doesn't add to it: the size is
    // 17, not 14 + 17.
    state->init(GameState::PRESET_TOLVEK, {drain()}, ducks);
    EXPECT_EQ(state->mPlatinumSecondaryGoals.size(), ducks.size());
    // The mystery storyline always plays the duck-lock list.
    GameSettings::currentStoryline = RC::ST_MYSTERY;
    EXPECT_EQ(state->getNumSecondaryGoalsOfType(-1), 12);
}

// The drains are summed before the 20 that each needs is taken off, so one drain's shortfall uses
// up another's surplus: 27.6 + 14 - 40 = 1.6 gives 1. For 19.5 - 20 = -0.5 the result is 0, where
// rounding down would give -1.
TEST_F(GameStateTest, GoalOverflowTruncatesTowardZero)
{
    struct Case {
        std::vector<float> currents;
        int overflow;
    };
    for (const Case& c : {Case{{27.6f}, 7}, Case{{20.0f}, 0}, Case{{19.5f}, 0}, Case{{27.6f, 14.0f}, 1},
                          Case{{10.0f, 30.0f}, 0}}) {
        std::vector<Spout*> drains;
        for (size_t i = 0; i < c.currents.size(); ++i)
            drains.push_back(drain());
        state->init(GameState::PRESET_POBBLE, drains, {});
        // Written straight into the goals because offer() passes whole counts and couldn't produce
        // an amount such as 27.6.
        for (size_t i = 0; i < c.currents.size(); ++i)
            state->mGoals[i].current = c.currents[i];
        EXPECT_EQ(state->getGoalOverflow(), c.overflow);
    }
}

TEST_F(GameStateTest, RequirementWords)
{
    // For the numeric limits -1 means that the level sets no such rule, which differs from 0, a
    // rule with the value zero.
    struct Case {
        std::string words;
        int ducks;
        int explosions;
        float winWait;
        bool waitForWin;
        bool noDig;
        bool onlyBombs;
        bool onlyMixing;
        std::vector<std::string> noSpouts;
        size_t loseFluids;
        int ySwitchMax;
    };
    // Numbers follow the C prefixes, so 0x10 is 16 and 010 is 8, and a value that isn't a number
    // gives 0. A word with an empty or absent value leaves its rule at -1. Of onlybombs and
    // onlymixing the later one wins. Names are matched by case, so Nodig does nothing, and unknown
    // words are skipped, as is the unknown fluid ooze, which leaves two of the three lose fluids.
    for (const Case& c : {
             Case{"ducks:2 nospout:a,b nodig", 2, -1, -1.0f, true, true, false, false, {"a", "b"}, 0, -1},
             Case{"ducks:x", 0, -1, -1.0f, true, false, false, false, {}, 0, -1},
             Case{"ducks:0x10  explosions:010", 16, 8, -1.0f, true, false, false, false, {}, 0, -1},
             Case{"ducks: explosions winwait:2.5 waitforwin:2", -1, -1, 2.5f, false, false, false, false, {}, 0, -1},
             Case{"onlybombs onlymixing", -1, -1, -1.0f, true, false, false, true, {}, 0, -1},
             Case{"onlymixing onlybombs", -1, -1, -1.0f, true, false, true, false, {}, 0, -1},
             Case{"losefluid:lava,ooze,water yswitchcount:3 Nodig whatever:1", -1, -1, -1.0f, true, false, false,
                  false, {}, 2, 3},
         }) {
        SCOPED_TRACE(c.words);
        // Puts the fields back to their defaults, so that those the words don't name can be
        // checked as well.
        state->reset();
        requirements(c.words);
        EXPECT_EQ(state->mDucksRequired, c.ducks);
        EXPECT_EQ(state->mExplosionsRequired, c.explosions);
        EXPECT_FLOAT_EQ(state->mWinWait, c.winWait);
        EXPECT_EQ(state->mWaitForWin, c.waitForWin);
        EXPECT_EQ(state->mNoDig, c.noDig);
        EXPECT_EQ(state->mOnlyBombs, c.onlyBombs);
        EXPECT_EQ(state->mOnlyMixing, c.onlyMixing);
        EXPECT_EQ(state->mNoSpoutNames, c.noSpouts);
        EXPECT_EQ(state->mLoseFluids.size(), c.loseFluids);
        EXPECT_EQ(state->mYSwitchCountMax, c.ySwitchMax);
    }
}

TEST_F(GameStateTest, ChallengeRequirementsDecideTheVerdict)
{
    Spout* goal = drain();
    StarSeed* ducks[3] = {duck(), duck(), duck()};
    addParticles(RC::FT_WATER, 3);
    // Begins each section afresh: reset() drops the rules and verdict of the one before, init()
    // sets up the same drain and three ducks, and the words are applied last.
    auto start = [&](const std::string& words) {
        state->reset();
        state->init(GameState::PRESET_POBBLE, {goal}, {ducks[0], ducks[1], ducks[2]});
        requirements(words);
    };
    // Gives the drain exactly its required 20 and lets no time pass, so a result seen afterwards
    // isn't due to a wait that ran out.
    auto fillGoal = [&] {
        offer(goal, RC::FT_WATER, 20);
        state->update(0.0f);
    };

    // Exactly two ducks: won with the goals, failed by a third.
    start("ducks:2");
    report(ducks[0], true, false);
    report(ducks[1], true, false);
    EXPECT_FALSE(state->isGameWon());
    fillGoal();
    EXPECT_TRUE(state->isGameWon());
    EXPECT_FALSE(state->isGameOver());
    // No update() comes between this report and the checks, so the win must turn into a loss on
    // the report alone.
    report(ducks[2], true, false);
    EXPECT_FALSE(state->isGameWon());
    EXPECT_TRUE(state->isGameOver());
    EXPECT_EQ(state->mLoseReason, GameState::LR_REQUIREMENTS_FAILED);

    // Two ducks needed and two of three lost: failed at once.
    start("ducks:2");
    // One lost duck leaves two, which is still enough. The second loss leaves one, and the
    // required two are out of reach.
    report(ducks[0], false, true);
    EXPECT_FALSE(state->isGameOver());
    report(ducks[1], false, true);
    EXPECT_TRUE(state->isGameOver());

    // Only bombs may explode: one mixing explosion fails it at once.
    start("explosions:1 onlybombs");
    // The second argument tells the kinds apart: null is an explosion from mixing, an object is a
    // bomb. The drain stands in for the bomb further down, since only its presence matters here.
    state->_notifyExplosion(Vector2(0, 0), nullptr);
    EXPECT_TRUE(state->isGameOver());
    start("explosions:1 onlybombs");
    state->_notifyExplosion(Vector2(0, 0), goal);
    fillGoal();
    EXPECT_TRUE(state->isGameWon());
    EXPECT_FALSE(state->isGameOver());
    // An ignored explosion leaves the count short, and with no wait the
    // time is up as soon as the goals are won.
    start("explosions:1 ignoremixing");
    state->_notifyExplosion(Vector2(0, 0), nullptr);
    EXPECT_FALSE(state->isGameOver());
    fillGoal();
    EXPECT_FALSE(state->isGameWon());
    EXPECT_TRUE(state->isGameOver());

    // No digging.
    start("nodig");
    fillGoal();
    EXPECT_TRUE(state->isGameWon());
    // A stroke made after the win still takes it back, again without an update().
    world->mDigStrokes = 1;
    EXPECT_FALSE(state->isGameWon());
    EXPECT_TRUE(state->isGameOver());
    // The strokes belong to the world and not to the state, so reset() in the next section isn't
    // relied on to clear them.
    world->mDigStrokes = 0;

    // Spouts and switches that must stay unused.
    start("nospout:pipe");
    // The name has to be set before the activity is reported, because the report is matched
    // against the forbidden names.
    goal->setName("pipe");
    state->_notifySpoutActivity(goal);
    EXPECT_TRUE(state->isGameOver());
    goal->setName("");
}

TEST_F(GameStateTest, WinWaitDelaysTheWinAndAFluidThatMustBeGoneFailsWhenTimeIsUp)
{
    for (bool lavaLeft : {false, true}) {
        SCOPED_TRACE(lavaLeft);
        world->mFluids.reset(new Rururuvo::Fluids(400, Torvane::AABB(Vector2(-100, -100), Vector2(100, 100))));
        addParticles(RC::FT_WATER, 3);
        if (lavaLeft)
            addParticles(RC::FT_LAVA, 1);
        Spout* goal = drain();
        state->reset();
        state->init(GameState::PRESET_POBBLE, {goal}, {});
        requirements("winwait:2.5 waitforwin:1 losefluid:lava");
        offer(goal, RC::FT_WATER, 20);
        // Registers the filled drain with no time passing, so the wait is measured from here. Four
        // steps of 0.5 make 2.0 and leave the level undecided; the fifth reaches 2.5, and only
        // then does the leftover lava count against the player.
        state->update(0.0f);
        for (int i = 0; i < 4; ++i) {
            state->update(0.5f);
            EXPECT_FALSE(state->isGameWon());
            EXPECT_FALSE(state->isGameOver());
        }
        state->update(0.5f);
        EXPECT_EQ(state->isGameWon(), !lavaLeft);
        EXPECT_EQ(state->isGameOver(), lavaLeft);
        EXPECT_EQ(state->mLoseReason, lavaLeft ? GameState::LR_REQUIREMENTS_FAILED : GameState::LR_NONE);
    }
}

TEST_F(GameStateTest, ResetForgetsTheLastLevelsRules)
{
    requirements("ducks:2 nospout:a losefluid:lava nodig winwait:3 waitforwin:0 explosions:1 yswitchcount:0");
    // Together with the words above, the next lines leave something behind in each field checked
    // below: an active spout, a popped balloon and the ducks-only mode that init() sets.
    state->_notifySpoutActivity(drain());
    state->mBalloonPopReasons["b"] = 0;
    state->init(GameState::PRESET_DUCKS_ONLY, {}, {});
    state->reset();
    EXPECT_FALSE(state->hasRequirements());
    EXPECT_TRUE(state->mActiveSpoutNames.empty());
    EXPECT_TRUE(state->mBalloonPopReasons.empty());
    EXPECT_TRUE(state->mWaitForWin);
    EXPECT_FLOAT_EQ(state->mWinWait, -1.0f);
    EXPECT_FALSE(state->mSecondaryGoalsOnly);
}

TEST_F(GameStateTest, GoalSounds)
{
    struct Case {
        int loseReason;
        float fill;
        float pitch;
    };
    // The drain is half full in all cases, so the pitch changes with the lose reason alone: 1.5
    // while nothing is wrong, 0.8 for reason 6, 0.6 for reason 7 and 1 for reason 3.
    for (const Case& c : {Case{0, 0.5f, 1.5f}, Case{6, 0.5f, 0.8f}, Case{7, 0.5f, 0.6f}, Case{3, 0.5f, 1.0f}}) {
        SCOPED_TRACE(c.loseReason);
        Spout* goal = drain();
        addParticles(RC::FT_WATER, 1);
        state->reset();
        state->init(GameState::PRESET_POBBLE, {goal}, {});
        state->mGoals[0].current = c.fill * state->mGoals[0].maximum;
        state->mLoseReason = c.loseReason;
        // With the cooldown at 0 the fill sound may start at once; playing it sets the cooldown to
        // 0.1.
        state->mSoundCooldown = 0.0f;
        // Two particles are enough for the fill sound but not for the stream, which is found still
        // stopped after the loop.
        state->mParticlesSinceSound = 2;
        // Stops the sound of the round before, so that a playing state can come only from the
        // update below.
        if (state->mFillSound)
            state->mFillSound->stop();
        state->audioUpdate(0.0f, 0);
        ASSERT_TRUE(state->mFillSound);
        EXPECT_EQ(state->mFillSound->getState(), Torvane::SoundEffectInstance::SS_PLAYING);
        EXPECT_NEAR(pitchOf(state->mFillSound), c.pitch, 1e-4);
        EXPECT_FLOAT_EQ(state->mSoundCooldown, 0.1f);
        EXPECT_EQ(state->mParticlesSinceSound, 0);
    }

    // More than two particles: the stream plays, and pauses 0.25 s after the last.
    state->mSoundCooldown = 0.0f;
    state->mGoals[0].current = 0.0f;
    ASSERT_TRUE(state->mStreamSound);
    EXPECT_EQ(state->mStreamSound->getState(), Torvane::SoundEffectInstance::SS_STOPPED);
    state->mParticlesSinceSound = 3;
    state->audioUpdate(0.0f, 0);
    EXPECT_EQ(state->mStreamSound->getState(), Torvane::SoundEffectInstance::SS_PLAYING);
    EXPECT_NEAR(pitchOf(state->mStreamSound), 1.0f, 1e-4);
    // No new particles arrive from here on. Two steps of 0.1 make 0.2 s and the stream plays on;
    // the third makes 0.3, past the limit of 0.25, and pauses it.
    state->audioUpdate(0.1f, 0);
    state->audioUpdate(0.1f, 0);
    EXPECT_EQ(state->mStreamSound->getState(), Torvane::SoundEffectInstance::SS_PLAYING);
    state->audioUpdate(0.1f, 0);
    EXPECT_EQ(state->mStreamSound->getState(), Torvane::SoundEffectInstance::SS_PAUSED);
    // A fresh batch of particles must wake the paused stream again within the same update.
    state->mParticlesSinceSound = 5;
    state->audioUpdate(0.1f, 0);
    EXPECT_EQ(state->mStreamSound->getState(), Torvane::SoundEffectInstance::SS_PLAYING);
}

} // namespace
