/*
 * Checks how goals travel from a level file to the game state and from there to a verdict. The
 * fixture registers a spout kind whose hooks let the level loader create drains, recognise the
 * goal and collect goal drains in the world. One test loads several levels into a single world and
 * reads the goal tracker after each; the other steps a loaded level until it is lost or won. Kinds
 * and requirements have to be in place before a level is loaded.
 */
#include "Interactive/Spout.h"
#include "World/GameState.h"
#include "WorldLevelFixture.h"

namespace {

using Rururuvo::GameState;
using Rururuvo::Spout;
using namespace WorldLevelSupport;

// Spouts of the level are real spouts; a "Goal" entry is the goal and the
// spout linked to it becomes a goal drain.
class WorldGoalsTest : public WorldLevelFixture {
protected:
    void SetUp() override
    {
        WorldLevelFixture::SetUp();
        Rururuvo::ObjectKind spout;
        spout.create = [](Rururuvo::World& w, const Rururuvo::LevelObjectEntry& e) -> InteractiveObject* {
            auto* s = new Spout(e.position, e.angle, e.scale, w.mFluids.get(), Spout::SPOUT_DRAIN);
            // The goal hooks below read these properties from the finished object, so without the
            // copy no spout would count as a goal.
            s->mProperties = e.properties;
            return s;
        };
        // Linking does nothing here: the tests need the goal relation, not a flow between spouts.
        spout.connectSpout = [](InteractiveObject*, InteractiveObject*, float, int) {};
        spout.isGoal = [](const InteractiveObject* o) { return o->mProperties.getValueForKey("Goal") != nullptr; };
        // A goal without a preset yields an empty string, so the caller always gets a string.
        spout.goalPreset = [](const InteractiveObject* o) {
            const Torvane::Property* preset = o->mProperties.getValueForKey("GoalPreset");
            return preset ? preset->asString() : std::string();
        };
        spout.makeGoalDrain = [](Rururuvo::World& w, InteractiveObject* drain) {
            // The cast holds because create above makes nothing but Spout objects for this kind.
            w.mGoalDrains.push_back(static_cast<Spout*>(drain));
        };
        Rururuvo::ObjectKinds::registerKind("spout", spout);
    }

    // The drain names the goal in ConnectedSpout0, and that link is what puts it among the goal
    // drains; the goal itself is only the marked end.
    static std::string goalLevel(const std::string& preset)
    {
        const std::string type = property("Type", "spout");
        return object("goal", at(0, 0), type + property("Goal", "1") + property("GoalPreset", preset)) +
               object("drain", at(5, 0), type + property("ConnectedSpout0", "goal"));
    }
};

// Reusing the world shows that nothing leaks from one load to the next: after "nodig ducks:2" the
// second case expects digging allowed and -1, meaning no duck requirement. A level without goals
// gets the ducks-only preset and the secondary-goals flag.
TEST_F(WorldGoalsTest, TheLevelReaderInitialisesTheTrackerAndLoadingHandsItTheRequirements)
{
    struct Case {
        std::string body;
        std::string requirements;
        GameState::StatePreset preset;
        size_t goals;
        bool noDig;
        const char* room;
    };
    // One world loads them in turn, as the editor's does.
    for (const Case& c : {Case{goalLevel("Tolvek"), "nodig ducks:2", GameState::PRESET_TOLVEK, 1, true,
                               "/Textures/Tolvek_Room.png"},
                          Case{goalLevel("Pobble"), "", GameState::PRESET_POBBLE, 1, false, "/Textures/room.png"},
                          Case{"", "nodig", GameState::PRESET_DUCKS_ONLY, 0, true, "/Textures/room.png"},
                          Case{"", "", GameState::PRESET_DUCKS_ONLY, 0, false, "/Textures/room.png"}}) {
        SCOPED_TRACE(c.requirements + " " + std::to_string(c.preset));
        if (!world)
            world.reset(new Rururuvo::World(0.8f, 40));
        serve(WorldTestSupport::filled(40, 30, '.'));
        files->add(kLevelFile, levelFile(c.body));
        std::string words = c.requirements;
        // Set before the load, because loading passes the requirements on to the game state.
        world->setLevelRequirements(words);
        world->loadLevel(kLevel, Torvane::SharedPtr<Torvane::Callback>());
        GameState& state = *world->mGameState;
        EXPECT_EQ(state.mPreset, c.preset);
        EXPECT_EQ(state.mGoals.size(), c.goals);
        EXPECT_EQ(state.mSecondaryGoalsOnly, c.goals == 0);
        EXPECT_EQ(state.mNoDig, c.noDig);
        EXPECT_EQ(state.mDucksRequired, c.requirements.find("ducks:2") != std::string::npos ? 2 : -1);
        EXPECT_EQ(state.mFluids, world->mFluids.get());
        ASSERT_TRUE(world->mRoomTexture);
        EXPECT_EQ(world->mRoomTexture->getFileName(), c.room);
    }
}

// With water everywhere the level is still open after one step; with none it is lost at once for
// lack of fluid. Each update passes exactly one step's time, so each runs one step.
TEST_F(WorldGoalsTest, ALoadedLevelReachesItsVerdictThroughTheFrame)
{
    for (bool water : {true, false}) {
        SCOPED_TRACE(water);
        loadLevel(goalLevel("Pobble"), WorldTestSupport::filled(40, 30, water ? 'w' : '.'));
        ASSERT_EQ(loadedCalls, 1);
        ASSERT_EQ(world->mGoalDrains.size(), 1u);
        GameState& state = *world->mGameState;
        world->update(RururuvoConstants::PhysicsUpdateRate);
        EXPECT_FALSE(state.isGameWon());
        EXPECT_EQ(state.isGameOver(), !water);
        if (!water) {
            EXPECT_EQ(state.mLoseReason, GameState::LR_OUT_OF_FLUID);
            continue;
        }
        // Reports 20 water particles at the goal drain by calling the state's callback directly,
        // without waiting for a real flow. The callback only records them: the win appears after
        // the next update.
        Spout::AddParticlesCallbackParameters record{world->mGoalDrains[0], RururuvoConstants::FT_WATER, 20};
        state._addParticleCallback(&record);
        EXPECT_FALSE(state.isGameWon());
        world->update(RururuvoConstants::PhysicsUpdateRate);
        EXPECT_TRUE(state.isGameWon());
        EXPECT_FALSE(state.isGameOver());
    }
}

} // namespace
