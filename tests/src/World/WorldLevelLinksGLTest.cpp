/*
 * Checks how a loading world joins objects by the names in their properties, and what it derives
 * from them: shower head, fluid flags, teleport stops and the duck's file. Each test writes a
 * small level, loads it and compares the carriers' logs, the shared events list and the world's
 * fields. The loader handles the objects first and the links afterwards, so a link may name an
 * object that stands later in the file. Entries without a "Type" are the counterexamples: they get
 * no test hooks, so links they carry must leave no trace.
 */
#include "WorldLevelFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace WorldLevelSupport;
using Strings = std::vector<std::string>;
using Rururuvo::World;
using Torvane::Vector2;

class WorldLevelLinksGLTest : public WorldLevelFixture {
protected:
    void SetUp() override
    {
        // The base SetUp() empties the registry, so the kinds are registered after it.
        WorldLevelFixture::SetUp();
        registerTestKinds();
    }
};

TEST_F(WorldLevelLinksGLTest, SpoutLinksMakeOneShowerHeadAndTheGoalDrain)
{
    const std::string spout = property("Type", "spout");
    // The pipe's link 0 has a probability but no port and logs "0.25 0"; link 1 has a port but no
    // probability and logs "1 2", so the defaults are probability 1 and port 0, and "right" is
    // port 2. There is no link 2, so link 3 is not reached. "plain" has no type, so its link must
    // not be followed.
    World& w = loadLevel(
        room(10, 20) +
        object("pipe", "",
               spout + property("Goal", "1") + property("GoalPreset", "Pobble") +
                   property("ConnectedSpout0", "POBBLE_SPOUT") + property("ConnectedSpoutProbability0", "0.25") +
                   property("ConnectedSpout1", "relay") + property("ConnectedYSwitchPort1", "right") +
                   property("ConnectedSpout3", "relay")) +
        object("relay", "", spout + property("ConnectedSpout0", "POBBLE_SPOUT") + property("ConnectedSpout1", "nobody")) +
        object("plain", "", property("ConnectedSpout0", "relay")));

    EXPECT_EQ(loadedCalls, 1);
    int heads = 0;
    // Adds 1 for each object with that name. named() would stop at the first and hide a second
    // head.
    for (InteractiveObject* o : w.mObjects)
        heads += std::string(o->getName()) == "POBBLE_SPOUT";
    ASSERT_EQ(heads, 1) << "the second link reuses the first shower head";
    const InteractiveObject* head = named("POBBLE_SPOUT");
    EXPECT_EQ(head->mObjectType, InteractiveObject::OT_SPOUT);
    // The head hangs at an offset of (-4, 8) from the room: (10 - 4, 20 + 8).
    EXPECT_EQ(head->getLocalPosition(), Vector2(6, 28));
    EXPECT_EQ(as(head)->entryFile, "/Objects/pobble_shower_head.hs");
    EXPECT_EQ(head->mWorld, &w);

    // The parentheses around the expected list are needed: the preprocessor does not treat braces
    // as grouping, so the commas inside would split the macro's arguments.
    EXPECT_EQ(logOf("pipe"), (Strings{"spout POBBLE_SPOUT 0.25 0", "spout relay 1 2"}))
        << "probability and port travel with their number; the series stops at the gap";
    EXPECT_EQ(logOf("relay"), (Strings{"spout POBBLE_SPOUT 1 0"})) << "a link to no object is skipped";
    EXPECT_TRUE(logOf("plain").empty());
    // All loaded lines come before the goal drains. Both drains stem from the pipe's two links, in
    // link order; the relay is no goal carrier, so its own link to the head adds no third line.
    // "plain" has no test kind and leaves no event.
    EXPECT_EQ(events, (Strings{"loaded pipe", "loaded relay", "loaded POBBLE_SPOUT", "goal drain POBBLE_SPOUT",
                               "goal drain relay"}))
        << "a goal carrier makes the other end the counted drain";
    EXPECT_EQ(w.mCharacterName, "Pobble");
}

TEST_F(WorldLevelLinksGLTest, ShowerHeadsFollowTheRoomAndTheGoalPreset)
{
    // A null file means that neither a shower head nor a character may exist; the position is then
    // unused.
    struct Case {
        const char* name;
        std::string level;
        const char* file;
        Vector2 position;
    };
    // This pipe links to the head by name while plainPipe does not, yet plainPipe gets one too
    // when there is a room. Without a room even the named link produces none, and the bonus
    // property suppresses the head although the room is there.
    const std::string tolvekPipe = object("pipe", "",
                                          property("Type", "spout") + property("GoalPreset", "Tolvek") +
                                              property("ConnectedSpout0", "POBBLE_SPOUT"));
    const std::string plainPipe = object("pipe", "", property("Type", "spout"));
    const std::string bonus = "<Properties>" + property("BonusLevel", "1") + "</Properties>";
    // With the room at (10, 20), the Tolvek head sits at an offset of (7.5, 5.85) and the default
    // one at (-4, 8).
    for (const Case& c : {Case{"tolvek", room(10, 20) + tolvekPipe, "/Objects/shower_head_tolvek.hs",
                               Vector2(17.5f, 25.85f)},
                          Case{"default", room(10, 20) + plainPipe, "/Objects/pobble_shower_head.hs", Vector2(6, 28)},
                          Case{"no room", tolvekPipe, nullptr, Vector2()},
                          Case{"bonus", room(10, 20) + plainPipe + bonus, nullptr, Vector2()}}) {
        events.clear();
        loadLevel(c.level);
        const InteractiveObject* head = named("POBBLE_SPOUT");
        if (!c.file) {
            EXPECT_FALSE(head) << c.name;
            EXPECT_EQ(world->mCharacter, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(head) << c.name;
        EXPECT_EQ(as(head)->entryFile, c.file) << c.name;
        // Compared with a tolerance, since 25.85 has no exact float value.
        EXPECT_NEAR(head->getLocalPosition().x, c.position.x, 1e-4f) << c.name;
        EXPECT_NEAR(head->getLocalPosition().y, c.position.y, 1e-4f) << c.name;
    }
}

TEST_F(WorldLevelLinksGLTest, OtherLinksReachTheirKindsAndSkipWhatDoesNotFit)
{
    // In the switch's series number 1 exists and merely its target is missing, so number 2 is
    // still read. That differs from a missing number, which ends a spout series. "door" and
    // "plainSpout" have no type and carry link keys that must have no effect.
    World& w = loadLevel(
        object("switch", "", property("Type", "switch") + property("ConnectedObject0", "door") +
                                 property("ConnectedObject1", "gone") + property("ConnectedObject2", "door")) +
        object("door", "", property("ConnectedObject0", "switch") + property("ConnectedSpout", "drain")) +
        object("spout", "", property("Type", "spout") + property("ConnectedConverter", "converter")) +
        object("converter", "", property("Type", "fluidconverter")) +
        object("plainSpout", "", property("ConnectedConverter", "converter")) +
        object("balloon", "", property("Type", "waterballoon") + property("ConnectedSpout", "spout")) +
        object("fan", "", property("Type", "fan") + property("ConnectedSpout", "drain")) +
        object("drain", "", property("Type", "spout")));

    EXPECT_EQ(logOf("switch"), (Strings{"object door", "object door"}))
        << "the unknown name is skipped, the series goes on past it";
    EXPECT_TRUE(logOf("door").empty()) << "a plain object drives nothing and its \"ConnectedSpout\" is ignored";
    EXPECT_EQ(logOf("spout"), (Strings{"converter converter"}));
    // The same "ConnectedSpout" key reaches a different hook for each carrier: attachToSpout for
    // the balloon and connectDrain for the fan.
    EXPECT_EQ(logOf("balloon"), (Strings{"hangs on spout"}));
    EXPECT_EQ(logOf("fan"), (Strings{"drain drain"}));
    // The converter hook answers 2, 4, 7 and -1. The array has slots 0 to 4, so slots 2 and 4 are
    // set and the other two values must not write outside it.
    EXPECT_EQ(w.mConverterFluids, (std::array<uint8_t, 5>{0, 0, 1, 0, 1}))
        << "kinds the converter makes, invalid ones left out; a plain carrier adds nothing";
}

TEST_F(WorldLevelLinksGLTest, ADroppedObjectLeavesNoLinkAndNoName)
{
    // The platinum object is dropped in normal play. Links run in both directions, from the pipe
    // to it and back, so each half of the check would catch a link made before the drop. Its
    // TouchFluid of 2 would show up as slot 2.
    World& w = loadLevel(
        object("pipe", "", property("Type", "spout") + property("ConnectedSpout0", "platinumSpout")) +
        object("platinumSpout", "",
               property("Type", "spout") + property("PlatinumType", "platinum") +
                   property("Filename", "/Objects/plate.hs") + property("ConnectedSpout0", "pipe") +
                   property("TouchFluid", "2")) +
        object("", "", property("Type", "spout")));

    EXPECT_EQ(w.mObjects.size(), 2u);
    EXPECT_FALSE(named("platinumSpout"));
    EXPECT_TRUE(named("1")) << "the dropped object used up no number";
    EXPECT_TRUE(logOf("pipe").empty()) << "a link to a dropped object is skipped";
    EXPECT_EQ(events, (Strings{"loaded pipe", "dropped platinumSpout", "loaded 1"})) << "no load steps, no links";
    EXPECT_EQ(w.mTouchSpoutFluids, (std::array<uint8_t, 5>{})) << "its flags are not set either";
}

TEST_F(WorldLevelLinksGLTest, EndlessSpoutsMarkTheirFluids)
{
    // Fluid 3 sets touch slot 3 and fluid 1 sets open slot 1. The values 9 and -1 of "odd" lie
    // outside slots 0 to 4 and must change nothing.
    World& w = loadLevel(object("touch", "", property("Type", "spout") + property("TouchFluid", "3")) +
                         object("open", "", property("Type", "spout") + property("OpenFluid", "1")) +
                         object("odd", "", property("Type", "spout") + property("TouchFluid", "9") +
                                               property("OpenFluid", "-1")));
    EXPECT_EQ(w.mTouchSpoutFluids, (std::array<uint8_t, 5>{0, 0, 0, 1, 0}));
    EXPECT_EQ(w.mOpenSpoutFluids, (std::array<uint8_t, 5>{0, 1, 0, 0, 0}));
}

TEST_F(WorldLevelLinksGLTest, VacuumFansTakeTheTubesThatOverlapThem)
{
    // The tubes have no "Type", so they are plain objects; connectPump asks them for no more than
    // their name.
    files->add("/Objects/fan_vacuum_tube.hs", kPlate);
    const std::string tube = property("Filename", "/Objects/fan_vacuum_tube.hs") + property("Parent", "fan");
    // "near" is 1 unit from the fan and overlaps its 2 unit plate, "far" is 10 units away. "calm"
    // is just as close to the fan as "near" but has no Vacuum key, so it must not take a tube.
    World& w = loadLevel(object("fan", at(10, 10), property("Type", "fan") + property("Vacuum", "1") +
                                                      property("Filename", "/Objects/plate.hs")) +
                         object("near", at(11, 10), tube) + object("far", at(20, 10), tube) +
                         object("calm", at(10, 11), property("Type", "fan") + property("Filename", "/Objects/plate.hs")));
    EXPECT_EQ(logOf("fan"), (Strings{"pump near"}));
    EXPECT_TRUE(logOf("calm").empty());
    // Both tubes name the fan as parent. The one taken as a pump is detached, the other stays
    // attached, and neither is removed from the world.
    EXPECT_EQ(named("near")->getParent(), nullptr) << "a pump leaves its parent";
    EXPECT_EQ(named("far")->getParent(), named("fan"));
    EXPECT_EQ(w.mObjects.size(), 4u);
}

TEST_F(WorldLevelLinksGLTest, TeleportEntriesBecomeStopsOrTheBabyTarget)
{
    const std::string duck = property("Type", "star");
    // The first entry numbered 4 finds no duck with that number and is placed itself. The two
    // later ones find it and become its stops in file order, the capital T of "Teleport" making no
    // difference. Number 9 has no loop, so its position becomes the baby's target, and the later
    // "plain stop" does not move that target.
    World& w = loadLevel(
        object("loop", at(1, 1), duck + property("StarType", "teleport") + property("TeleportID", "4")) +
        object("stop", at(2, 2),
               duck + property("StarType", "Teleport") + property("TeleportID", "4") +
                   property("TeleportWaitTime", "1.5") + property("TeleportMoveTime", "2") +
                   property("TeleportMoveEase", "in") + property("Burst", "0") + property("CutsRock", "1")) +
        object("baby", at(3, 3), duck + property("StarType", "baby")) +
        object("other", at(4, 4), duck + property("StarType", "teleport") + property("TeleportID", "9")) +
        object("plain stop", at(5, 5), duck + property("StarType", "teleport") + property("TeleportID", "4")));

    std::string kept;
    for (InteractiveObject* o : w.mObjects)
        kept += std::string(o->getName()) + ";";
    EXPECT_EQ(kept, "loop;baby;") << "entries that found a duck place nothing";
    const std::vector<Rururuvo::TeleportStop>& stops = as(named("loop"))->stops;
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].position, Vector2(2, 2));
    EXPECT_FLOAT_EQ(stops[0].waitTime, 1.5f);
    EXPECT_FLOAT_EQ(stops[0].moveTime, 2.0f);
    EXPECT_EQ(stops[0].ease, InteractiveObject::ME_IN);
    EXPECT_FALSE(stops[0].burst);
    EXPECT_TRUE(stops[0].cutsRock);
    // This entry has no timing, ease or burst keys, so it shows what a stop gets without them:
    // wait 4, ease out, burst on.
    EXPECT_FLOAT_EQ(stops[1].waitTime, 4.0f) << "defaults";
    EXPECT_EQ(stops[1].ease, InteractiveObject::ME_OUT);
    EXPECT_TRUE(stops[1].burst);
    EXPECT_EQ(w.mBabyDuckTarget, Vector2(4, 4)) << "the baby comes before a loop of that number";
}

TEST_F(WorldLevelLinksGLTest, RequirementWordsSwapTheDuckFile)
{
    // The requirement words, the file written in the level and the file the duck must end up with.
    // "pobbleducks" leads to the normal duck, even from the poison file or beside "tolvekducks";
    // "tolvekducks" in turn wins over "halloweenducks".
    struct Case {
        std::string words;
        const char* file;
        const char* becomes;
    };
    for (const Case& c : {Case{"", "/Objects/star.hs", "/Objects/star.hs"},
                          Case{"tolvekducks", "/Objects/star.hs", "/Objects/star_poison.hs"},
                          Case{"tolvekducks pobbleducks", "/Objects/star.hs", "/Objects/star.hs"},
                          Case{"pobbleducks", "/Objects/star_poison.hs", "/Objects/star.hs"},
                          Case{"halloweenducks", "/Objects/star.hs", "/Objects/star_halloween.hs"},
                          Case{"tolvekducks halloweenducks", "/Objects/star.hs", "/Objects/star_poison.hs"}}) {
        // Repeats the steps of loadLevel() by hand, because the words must be set after the world
        // is created and before it loads. No call is counted, so an empty callback will do.
        serve(WorldTestSupport::filled(40, 30, '.'));
        files->add(kLevelFile, levelFile(object("duck", "", property("Type", "star") + property("Filename", c.file))));
        world.reset(new Rururuvo::World(0.8f, 40));
        std::string words = c.words;
        world->setLevelRequirements(words);
        world->loadLevel(kLevel, Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback()));
        ASSERT_TRUE(named("duck")) << c.words;
        // Compares the file name the object was given; no duck file is added here, so the test
        // does not depend on its contents.
        EXPECT_EQ(named("duck")->mFileName, c.becomes) << c.words;
    }
}

} // namespace
