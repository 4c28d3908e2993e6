/*
 * Checks how a skeleton actor reads its description and then places itself, shows props and plays
 * animations, all from XML held in strings. The fixture registers that XML under paths, load()
 * builds the actor from it, and the tests call init and the play methods before they look at the
 * actor and its AnimationManager. Two sets of names run side by side: the actor's animation names
 * such as "Walk" and the skeleton's armature names such as "walk". Random numbers and pending
 * skeleton requests are shared state, so SetUp seeds the one and clears the other.
 */
#include "AnimationTestSupport.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Torvane;

namespace {

// Sprites without flip-books, so nothing needs GL. Every animation turns the
// root bone over one second.
const char* const kRig = R"(<Skeleton name="rig" animations="/Actors/rig_animations.xml">
  <Bone name="root">
    <Bone name="arm" localPos="4 0"/>
    <Sprite name="body" relativePath="/Actors/empty.sprite.xml" localLayer="0"/>
  </Bone>
</Skeleton>)";

// Builds one track per name, all on the same curve, so the animations differ in name only and each
// lasts the one second that the curve spans.
std::string rigAnimations(const std::vector<std::string>& names)
{
    std::string xml = "<Animations>";
    for (const std::string& name : names)
        xml += "<Animation name=\"" + name + "\"><NodeAnimationTrack node=\"root\" angleRelCurvePath=\"/Curves/one.xml\"/></Animation>";
    return xml + "</Animations>";
}

// Mixes valid entries with ones the loader must drop or tolerate, such as an element that is not a
// Scene, an undeclared group, an animation without a name and a bone that does not exist. Bits are
// handed out in order of declaration, so moving or inserting a scene or group changes the numbers
// the tests expect. Idle names Walk ahead of Walk's own element and must still get its bit.
const char* const kDescription = R"(<AnimationList>
  <Scenes>
    <Scene name="Room"/>
    <Scene name="Stage"/>
    <Unnamed/>
    <Scene name="Garden"/>
  </Scenes>
  <Groups>
    <Group name="Idle">
      <NextAnimationGroup name="Idle"/>
      <NextAnimationGroup name="Walk" probability="3" loops="2" crossFade="0"/>
      <NextAnimationGroup name="Nowhere"/>
    </Group>
    <Group name="None"/>
    <Group name="Walk">
      <NextAnimationGroup name="none"/>
    </Group>
    <Group name="Sit">
      <NextAnimationGroup name="None"/>
    </Group>
  </Groups>
  <Animations>
    <Animation name="Idle" armatureName="idle">
      <Groups><Group name="Idle"/></Groups>
    </Animation>
    <Animation name="IdleStage" armatureName="idle2">
      <Scenes><Scene name="Stage"/></Scenes>
      <Groups><Group name="Idle"/></Groups>
    </Animation>
    <Animation name="Walk" armatureName="walk" canCrossFade="0">
      <Scenes><Scene name="Room"/><Scene name="Garden"/></Scenes>
      <Groups><Group name="Walk"/><Group name="Idle"/></Groups>
    </Animation>
    <Animation name="Sit" armatureName="sit" canCrossFade="2">
      <Scenes><Scene name="Attic"/></Scenes>
      <Groups><Group name="Sit"/><Group name="Ghost"/></Groups>
    </Animation>
    <Animation armatureName="idle"/>
  </Animations>
  <Props>
    <Prop name="hat" sprite="/Actors/empty.sprite.xml" type="skeleton" bone="arm" relativePos="1 2" relativeLayer="2"/>
    <Prop name="badge" sprite="/Actors/empty.sprite.xml" type="skeleton" relativePos="0 3"/>
    <Prop sprite="/Actors/empty.sprite.xml" type="scene" scenes="Stage|Garden" relativePos="5 6"
          startAnimation="shine" relativeScale="1 1"/>
    <Prop name="ghost" sprite="/Actors/empty.sprite.xml" type="skeleton" bone="tail"/>
    <Prop name="free" sprite="/Actors/empty.sprite.xml" relativePos="2 3" visible="0"/>
    <Prop name="nosprite"/>
    <Prop sprite="/Actors/empty.sprite.xml" type="scene|skeleton" scenes="Room"/>
  </Props>
  <Emitters>
    <Emitter path="/Actors/sparks.xml" baseNode="arm">
      <EmitterZone position="1 1" radius="2" ringparticles="3"/>
      <EmitterZone radius="4"/>
    </Emitter>
    <Emitter path="/Actors/sparks.xml" baseNode="nothing"/>
    <Emitter baseNode="arm"/>
  </Emitters>
</AnimationList>)";

// After "a" the group A follows once in four, B three times in four; after
// "b" the chain ends.
const char* const kWeights = R"(<AnimationList>
  <Groups>
    <Group name="A">
      <NextAnimationGroup name="A" probability="1" crossFade="0"/>
      <NextAnimationGroup name="B" probability="3" loops="2" crossFade="0"/>
    </Group>
    <Group name="B"><NextAnimationGroup name="none"/></Group>
    <Group name="none"/>
  </Groups>
  <Animations>
    <Animation name="a" armatureName="idle"><Groups><Group name="A"/></Groups></Animation>
    <Animation name="b" armatureName="walk"><Groups><Group name="B"/></Groups></Animation>
  </Animations>
</AnimationList>)";

class SkeletonActorTest : public AnimationTestSupport::AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // Requests left by another test must not reach this one, so they are cleared here and
        // again in TearDown.
        Skeleton::resetPendingRequests();
        Random::seed(1234);
        files.add("/Actors/rig.xml", kRig);
        // The names must match the armatureName values in the descriptions, and the path must
        // match the animations attribute of the rig.
        files.add("/Actors/rig_animations.xml", rigAnimations({"idle", "idle2", "walk", "sit"}));
        files.add("/Actors/empty.sprite.xml", "<Sprite/>");
        files.add(
            "/Actors/sparks.xml",
            R"(<Emitter maxParticles="8"><EmitterZones><EmitterZone position="0 0"/></EmitterZones><Particles number="5"/></Emitter>)");
        files.add("/Actors/actor.xml", kDescription);
        files.add("/Actors/weights.xml", kWeights);
        // Rises from 0 to 1 over one second, which gives the tests their animation length of 1.0.
        addCurve("/Curves/one.xml", {{0.0f, 0.0f}, {1.0f, 1.0f}});
    }

    void TearDown() override
    {
        // The actor is released while the fixture's services are still up; as a member it would
        // otherwise live on until after TearDown.
        actor.reset();
        Skeleton::resetPendingRequests();
        AnimationFixture::TearDown();
    }

    // Reuses an existing actor, so a second call reloads in place and references returned earlier
    // stay valid. A test that wants a fresh actor resets the member first.
    SkeletonActor& load(const std::string& description = "/Actors/actor.xml")
    {
        if (!actor)
            actor.reset(new SkeletonActor());
        actor->loadSkeletonWithAnimationDescriptions("hero", "/Actors/rig.xml", description);
        return *actor;
    }

    AnimationManager& manager() { return actor->getSkeleton()->getAnimationManager(); }

    // Gives the armature name the skeleton is playing, or an empty string when it plays nothing.
    // Tests set it against the actor's own animation name to see that both sides agree.
    std::string skeletonAnimation()
    {
        const Animation* current = manager().getCurrentAnimation();
        return current ? current->getName() : "";
    }

    std::set<std::string> activeProps() const
    {
        std::set<std::string> names;
        for (const auto& entry : actor->getActiveProps())
            names.insert(entry.first);
        return names;
    }

    // Looks the prop up anew on each call, which matters after a reload has rebuilt the props. A
    // name that was not loaded makes at() throw.
    Sprite* propSprite(const std::string& name) { return actor->getProps().at(name)->sprite; }

    // Runs `action` with error lines let through and returns what it wrote.
    template <typename Action>
    std::string errorsOf(Action action)
    {
        Logger::mMinimalSeverityToLog = Logger::SEVERITY_ERROR;
        // GoogleTest allows one stderr capture at a time, so an action must not call errorsOf
        // itself.
        testing::internal::CaptureStderr();
        action();
        const std::string written = testing::internal::GetCapturedStderr();
        // Sets FATAL whatever the level was before, so error lines after this call are no longer
        // let through.
        Logger::mMinimalSeverityToLog = Logger::SEVERITY_FATAL;
        return written;
    }

    std::unique_ptr<SkeletonActor> actor;
};

// Compares in order as well as by field, since the place of a choice in the list follows the
// description.
bool sameChoices(const std::vector<SkeletonActor::AnimationGroupData>& actual,
                 const std::vector<SkeletonActor::AnimationGroupData>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        if (a.nextGroup != e.nextGroup || a.loops != e.loops || a.probability != e.probability ||
            a.crossFade != e.crossFade)
            return false;
    }
    return true;
}

TEST_F(SkeletonActorTest, DescriptionDeclaresScenesGroupsAndAnimations)
{
    SkeletonActor& a = load();
    ASSERT_TRUE(a.isLoaded());
    ASSERT_NE(a.getSkeleton(), nullptr);

    // Room, Stage and Garden take 1, 2 and 4: the element called Unnamed between them uses up no
    // bit.
    const std::map<std::string, unsigned int> scenes{{"Room", 1}, {"Stage", 2}, {"Garden", 4}, {"Attic", 0}};
    EXPECT_EQ(a.getSceneBits(), scenes) << "an undeclared scene named by an animation counts as no bit";
    const std::map<std::string, int> groups{{"Idle", 1}, {"None", 0}, {"Walk", 2}, {"Sit", 4}, {"Ghost", 0}};
    EXPECT_EQ(a.getGroupBits(), groups) << "\"None\" takes no bit and the groups after it count on";

    // The fifth Animation element has no name and is left out of both lists, so an index means the
    // same animation in each.
    EXPECT_EQ(a.getAnimationNames(), (std::vector<std::string>{"Idle", "IdleStage", "Walk", "Sit"}));
    EXPECT_EQ(a.getArmatureNames(), (std::vector<std::string>{"idle", "idle2", "walk", "sit"}));
    EXPECT_EQ(a.getAnimationIndices().at("Walk"), 2);

    struct Expected {
        const char* name;
        int groupBits;
        unsigned int sceneBits;
        bool canCrossFade;
    };
    // Walk is in the groups Walk and Idle, 2 | 1 = 3, and in the scenes Room and Garden, 1 | 4 =
    // 5. Idle lists no scenes and so gets all of them, while Sit names just the undeclared Attic
    // and ends up with none. Sit's canCrossFade of "2" reads as false.
    const Expected animations[] = {
        {"Idle", 1, SkeletonActor::ALL_SCENES, true},
        {"IdleStage", 1, 2, true},
        {"Walk", 3, 5, false},
        {"Sit", 4, 0, false},
    };
    for (const Expected& e : animations) {
        const SkeletonActor::AnimationData& data = a.getAnimations().at(e.name);
        EXPECT_EQ(data.groupBits, e.groupBits) << e.name;
        EXPECT_EQ(data.sceneBits, e.sceneBits) << e.name;
        EXPECT_EQ(data.canCrossFade, e.canCrossFade) << e.name;
    }

    // Walk carries two group bits and so stands in two lists; Sit's undeclared Ghost has no bit
    // and adds no list.
    const std::map<int, std::vector<std::string>> lists{{1, {"Idle", "IdleStage", "Walk"}}, {2, {"Walk"}}, {4, {"Sit"}}};
    EXPECT_EQ(a.getGroupAnimations(), lists);

    const auto& next = a.getNextGroups();
    ASSERT_EQ(next.size(), 3u);
    EXPECT_TRUE(sameChoices(next.at(1), {{1, 0, 1, true}, {2, 2, 3, false}}))
        << "defaults: loops 0, probability 1, crossFade on; an undeclared group is dropped";
    EXPECT_TRUE(next.at(2).empty()) << "\"none\" is not exactly the declared \"None\"";
    // Sit uses the declared spelling "None", so it keeps one choice, whose group is 0.
    EXPECT_TRUE(sameChoices(next.at(4), {{0, 0, 1, true}}));
}

TEST_F(SkeletonActorTest, PropsHangWhereTheirTypeSays)
{
    std::string errors;
    errors = errorsOf([&] { load(); });
    SkeletonActor& a = *actor;
    Skeleton* skeleton = a.getSkeleton();
    EXPECT_NE(errors.find("tail"), std::string::npos) << "a missing bone is logged";

    std::set<std::string> names;
    for (const auto& entry : a.getProps())
        names.insert(entry.first);
    // Of the seven Prop elements, ghost is dropped for its missing bone and nosprite for its
    // missing sprite. Both still count towards the index, so the last unnamed prop is prop6 and
    // not prop4.
    EXPECT_EQ(names, (std::set<std::string>{"badge", "free", "hat", "prop2", "prop6"}))
        << "unnamed props are named by their index among all Prop elements";

    const SkeletonActor::Prop* hat = a.getProps().at("hat");
    EXPECT_EQ(hat->sprite->getParent(), skeleton->getBone("arm"));
    EXPECT_EQ(hat->sprite->getLocalPosition(), Vector2(1, 2));
    EXPECT_EQ(hat->flags, SkeletonActor::Prop::FLAG_SKELETON);
    EXPECT_EQ(hat->relativeLayer, 2);
    EXPECT_EQ(hat->sprite->getLocalScale(), Vector2(1, 1));

    // A skeleton prop without a bone attribute hangs on the skeleton itself.
    EXPECT_EQ(propSprite("badge")->getParent(), skeleton);
    EXPECT_EQ(propSprite("badge")->getLocalPosition(), Vector2(0, 3));

    const SkeletonActor::Prop* scenic = a.getProps().at("prop2");
    EXPECT_EQ(scenic->sprite->getParent(), nullptr);
    EXPECT_EQ(scenic->flags, SkeletonActor::Prop::FLAG_SCENE);
    // Stage and Garden, 2 | 4 = 6.
    EXPECT_EQ(scenic->sceneBits, 6u);
    EXPECT_EQ(scenic->startAnimation, "shine");
    EXPECT_EQ(scenic->sprite->getLocalPosition(), Vector2(5, 6));
    EXPECT_EQ(scenic->sprite->getLocalScale(), Vector2(1, -1)) << "relativeScale mirrors vertically";

    EXPECT_EQ(a.getProps().at("prop6")->flags, SkeletonActor::Prop::FLAG_SKELETON | SkeletonActor::Prop::FLAG_SCENE);
    EXPECT_FALSE(propSprite("free")->mVisible);
    EXPECT_TRUE(propSprite("hat")->mVisible);

    // A free prop is placed once, from the skeleton's placement at load.
    a.init(Vector2(10, 20), "", Vector2(2, 3), false);
    // The actor object stays the same, so the reference still holds while skeleton and props are
    // rebuilt; pointers taken from them earlier are not used again. The free prop's offset (2, 3)
    // is scaled by (2, 3) and moved by (10, 20): 10 + 2 * 2 = 14 and 20 + 3 * 3 = 29.
    load();
    EXPECT_NE(a.getSkeleton(), nullptr);
    EXPECT_EQ(propSprite("free")->getParent(), nullptr);
    EXPECT_EQ(propSprite("free")->getLocalPosition(), Vector2(14, 29));
    EXPECT_EQ(propSprite("hat")->getParent(), a.getSkeleton()->getBone("arm")) << "props follow the new skeleton";
    EXPECT_EQ(a.getProps().size(), 5u);
}

TEST_F(SkeletonActorTest, EmittersLoadWithExtraZonesOnTheirBaseNodes)
{
    SkeletonActor& a = load();
    // The third Emitter element has no path and yields no emitter.
    ASSERT_EQ(a.getEmitters().size(), 2u);
    ParticleEmitter* onArm = a.getEmitters()[0];
    EXPECT_EQ(onArm->getParent(), a.getSkeleton()->getBone("arm"));
    EXPECT_EQ(onArm->mEmissionsLeft, 5) << "the emitter file was read";
    ASSERT_EQ(onArm->mZones.size(), 2u) << "the file's zone, then the one with a position";
    // The description's second zone has a radius but no position and is skipped, so index 1 is the
    // zone at (1, 1).
    EXPECT_EQ(onArm->mZones[1].position, Vector2(1, 1));
    EXPECT_FLOAT_EQ(onArm->mZones[1].radius, 2.0f);
    EXPECT_EQ(onArm->mZones[1].ringParticles, 3);
    EXPECT_EQ(a.getEmitters()[1]->getParent(), nullptr) << "an unknown base node leaves the emitter free";
}

TEST_F(SkeletonActorTest, MissingFilesLeaveALoadedActorThatPlaysNothing)
{
    files.add("/Actors/wrong_root.xml", "<Animations/>");
    struct Row {
        const char* skeleton;
        const char* description;
        size_t animations;
    };
    // Skeleton and description fail independently: without the skeleton file the four animations
    // are still listed, and without a usable description the list is empty. The last row's file
    // exists, but its root is Animations where AnimationList is needed.
    const Row rows[] = {
        {"/Actors/missing.xml", "/Actors/actor.xml", 4},
        {"/Actors/rig.xml", "/Actors/missing.xml", 0},
        {"/Actors/rig.xml", "/Actors/wrong_root.xml", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.skeleton) + " " + row.description);
        std::unique_ptr<SkeletonActor> a(new SkeletonActor());
        errorsOf([&] { a->loadSkeletonWithAnimationDescriptions("hero", row.skeleton, row.description); });
        EXPECT_TRUE(a->isLoaded());
        EXPECT_EQ(a->getAnimationNames().size(), row.animations);
        a->init(Vector2(1, 1), "", Vector2(1, 1), false);
        // The calls have only to return; their log lines are captured to keep the output quiet and
        // are not checked.
        errorsOf([&] {
            a->playAnimation("Idle", 0.0f, APM_LOOP, -1, true);
            a->playAnimationFromGroup("Idle", SkeletonActor::SOUND_STATE_ON, APM_ONCE, 0, true);
        });
        a->update(0.1f);
        EXPECT_EQ(a->getAnimationLength("Idle"), 0.0f);
    }
}

TEST_F(SkeletonActorTest, InitBeforeTheDescriptionTakesEffectOnceItIsRead)
{
    actor.reset(new SkeletonActor());
    // With no description read yet, "Stage" cannot be turned into a bit, so init is recorded and
    // the actor stays unplaced until load() carries it out.
    actor->init(Vector2(7, 8), "Stage", Vector2(2, 2), true);
    EXPECT_FALSE(actor->isPlaced());

    load();
    EXPECT_TRUE(actor->isPlaced());
    EXPECT_EQ(actor->getCurrentScene(), 2u);
    EXPECT_EQ(activeProps(), (std::set<std::string>{"prop2"}));
    EXPECT_EQ(actor->getSkeleton()->getLocalPosition(), Vector2(7, 8));
    EXPECT_EQ(actor->getSkeleton()->getLocalScale(), Vector2(2, -2)) << "screen space mirrors y";

    // The recorded init is carried out again by every later description load.
    actor->setPosition(Vector2(0, 0));
    // The move to (0, 0) just before shows that the recorded init, not the latest position, wins
    // after a reload.
    load();
    EXPECT_EQ(actor->getSkeleton()->getLocalPosition(), Vector2(7, 8));
    EXPECT_EQ(activeProps(), (std::set<std::string>{"prop2"}));
}

TEST_F(SkeletonActorTest, InitChoosesTheSceneAndShowsItsSceneProps)
{
    struct Row {
        const char* scene;
        unsigned int bits;
        std::set<std::string> active;
    };
    // An empty scene name stands for all scenes. Attic is accepted although it was never declared,
    // because an animation mentions it, but its 0 bits match no prop.
    const Row rows[] = {
        {"", SkeletonActor::ALL_SCENES, {"prop2", "prop6"}},
        {"Stage", 2, {"prop2"}},
        {"Room", 1, {"prop6"}},
        {"Attic", 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        actor.reset();
        load();
        // The prop starts on "rest", so a change to "shine", its startAnimation, proves that init
        // has shown it. Both flip-books must be in place before init, since that call makes the
        // switch.
        propSprite("prop2")->addAnimation(AnimationTestSupport::stillFlipBook("rest"));
        propSprite("prop2")->addAnimation(AnimationTestSupport::stillFlipBook("shine"));
        propSprite("prop2")->setAnimation("rest");

        actor->init(Vector2(3, 4), row.scene, Vector2(1, 1), true);
        EXPECT_EQ(actor->getCurrentScene(), row.bits);
        EXPECT_EQ(activeProps(), row.active);
        const bool shown = row.active.count("prop2") != 0;
        EXPECT_EQ(propSprite("prop2")->getCurrentAnimation()->getName(), shown ? "shine" : "rest");
        // The last argument of init is true here: it flips the sprite of every prop, shown or not,
        // and puts the skeleton in screen space.
        for (const auto& entry : actor->getProps())
            EXPECT_TRUE(entry.second->sprite->mFlip) << entry.first;
        EXPECT_TRUE(actor->getSkeleton()->getScreenSpace());
        EXPECT_EQ(actor->getSkeleton()->getLocalAngle(), 0.0f);
    }
}

TEST_F(SkeletonActorTest, InitWithAnUnknownSceneIsLoggedAndRefused)
{
    load();
    // Cellar appears nowhere in the description, unlike Attic in the test above, so the whole init
    // is refused and neither placement, scene nor props change.
    const std::string errors = errorsOf([&] { actor->init(Vector2(5, 5), "Cellar", Vector2(1, 1), false); });
    EXPECT_NE(errors.find("Cellar"), std::string::npos);
    EXPECT_FALSE(actor->isPlaced());
    EXPECT_EQ(actor->getCurrentScene(), SkeletonActor::ALL_SCENES);
    EXPECT_TRUE(actor->getActiveProps().empty());
}

TEST_F(SkeletonActorTest, CrossFadesOnlyWhereTheAnimationAndTheCallerAllowIt)
{
    struct Row {
        const char* name;
        bool asked;
        bool fades;
    };
    // Each row starts from Sit, which gives a fade something to leave. Walk and Sit do not allow
    // fading, so asking for it has no effect; Idle allows it but fades only when asked.
    const Row rows[] = {
        {"Idle", true, true},
        {"Idle", false, false},
        {"Walk", true, false},
        {"Sit", true, false},
        {"IdleStage", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.asked ? " asked" : " not asked"));
        // A new actor per row keeps the fade of one row out of the next.
        actor.reset();
        load();
        actor->init(Vector2(0, 0), "", Vector2(1, 1), false);
        actor->playAnimation("Sit", 0.0f, APM_LOOP, -1, false);
        actor->playAnimation(row.name, 0.0f, APM_LOOP, -1, row.asked);
        EXPECT_EQ(skeletonAnimation(), actor->getArmatureNameForAnimation(row.name));
        EXPECT_EQ(actor->getCurrentAnimationName(), row.name);
        EXPECT_EQ(manager().isCrossFading(), row.fades);
        if (row.fades) {
            // The first step stays inside the half second at 0.45 s, the second passes its end at
            // 0.55 s.
            actor->update(0.45f);
            EXPECT_TRUE(manager().isCrossFading()) << "the fade lasts half a second";
            actor->update(0.1f);
            EXPECT_FALSE(manager().isCrossFading());
        }
    }
}

TEST_F(SkeletonActorTest, StartTimeIsWhereTheAnimationStarts)
{
    load();
    actor->init(Vector2(0, 0), "", Vector2(1, 1), false);
    actor->playAnimation("Walk", SkeletonActor::SOUND_STATE_FIRST_PASS, 0.4f, APM_ONCE, 0, true);
    EXPECT_FLOAT_EQ(manager().getCurrentAnimation()->getTime(), 0.4f);
    EXPECT_EQ(actor->getSoundState(), SkeletonActor::SOUND_STATE_FIRST_PASS);
    actor->playAnimation("Idle", 0.25f, APM_LOOP, 3, false);
    EXPECT_FLOAT_EQ(manager().getCurrentAnimation()->getTime(), 0.25f);
    // The loop count is still the 3 that was passed in, as no pass has been completed yet.
    EXPECT_EQ(manager().getCurrentAnimation()->getLoopsRemaining(), 3);
    EXPECT_EQ(actor->getSoundState(), SkeletonActor::SOUND_STATE_FIRST_PASS) << "the short form keeps the state";
}

TEST_F(SkeletonActorTest, UnknownNamesAreLoggedAndRefused)
{
    load();
    actor->init(Vector2(0, 0), "", Vector2(1, 1), false);
    // Something must already be playing, so that a refused call can be seen to leave it alone.
    actor->playAnimation("Walk", 0.0f, APM_LOOP, -1, false);

    struct Row {
        const char* what;
        std::function<void()> call;
        const char* logged;
    };
    // The group "None" is declared, but its bit is 0 and no animation list exists for that, so "0"
    // is the text looked for in the log. Index 9 lies beyond the four animations.
    const Row rows[] = {
        {"animation", [&] { actor->playAnimation("Dance", 0.0f, APM_ONCE, 0, false); }, "Dance"},
        {"group",
         [&] { actor->playAnimationFromGroup("Dance", SkeletonActor::SOUND_STATE_ON, APM_ONCE, 0, false); },
         "Dance"},
        {"group without list",
         [&] { actor->playAnimationFromGroup("None", SkeletonActor::SOUND_STATE_ON, APM_ONCE, 0, false); }, "0"},
        {"index", [&] { actor->_playAnimation(9, SkeletonActor::SOUND_STATE_ON, 0.0f, APM_ONCE, 0, false); }, "9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string errors = errorsOf(row.call);
        EXPECT_NE(errors.find(row.logged), std::string::npos) << errors;
        EXPECT_EQ(actor->getCurrentAnimationName(), "Walk");
        EXPECT_EQ(skeletonAnimation(), "walk");
    }
}

TEST_F(SkeletonActorTest, GroupPlayStaysInTheCurrentSceneOrReplaysTheCurrentAnimation)
{
    load();
    actor->init(Vector2(0, 0), "Room", Vector2(1, 1), false);
    actor->playAnimationFromGroup("Walk", SkeletonActor::SOUND_STATE_ON, APM_ONCE, 0, false);
    // Walk is alone in its group, so the choice is certain: index 2.
    EXPECT_EQ(actor->getCurrentAnimation(), 2);

    std::set<std::string> chosen;
    // Idle, IdleStage and Walk share this group, but IdleStage has just the bit of the Stage, 2,
    // which does not meet the Room's 1. The draw is repeated often because both remaining names
    // have to turn up for the sets to be equal.
    for (int i = 0; i < 60; ++i) {
        actor->playAnimationFromGroup("Idle", SkeletonActor::SOUND_STATE_ON, APM_ONCE, 0, false);
        chosen.insert(actor->getCurrentAnimationName());
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"Idle", "Walk"})) << "IdleStage lies outside the room";

    // Walk lies outside the stage, Sit in no scene at all.
    actor->init(Vector2(0, 0), "Stage", Vector2(1, 1), false);
    for (const char* group : {"Walk", "Sit"}) {
        SCOPED_TRACE(group);
        actor->playAnimation("IdleStage", 0.0f, APM_LOOP, -1, false);
        // Moving on to 0.3 s first makes the restart visible as a time of 0.
        actor->update(0.3f);
        actor->playAnimationFromGroup(group, SkeletonActor::SOUND_STATE_OFF, APM_ONCE, 0, false);
        EXPECT_EQ(actor->getCurrentAnimationName(), "IdleStage");
        EXPECT_FLOAT_EQ(manager().getCurrentAnimation()->getTime(), 0.0f) << "replayed from the start";
        // The replay takes over the mode and sound state of the group call; the animation had been
        // started with APM_LOOP.
        EXPECT_EQ(manager().getCurrentAnimation()->getPlaybackMode(), APM_ONCE);
        EXPECT_EQ(actor->getSoundState(), SkeletonActor::SOUND_STATE_OFF);
    }

    // Before any animation there is nothing to fall back on.
    actor.reset();
    load();
    actor->init(Vector2(0, 0), "Stage", Vector2(1, 1), false);
    actor->playAnimationFromGroup("Walk", SkeletonActor::SOUND_STATE_ON, APM_ONCE, 0, false);
    // An index of -1 means that no animation has been chosen, and the skeleton is left without one
    // too.
    EXPECT_EQ(actor->getCurrentAnimation(), -1);
    EXPECT_EQ(manager().getCurrentAnimation(), nullptr);
}

TEST_F(SkeletonActorTest, FinishedAnimationIsFollowedByAWeightedGroupChoice)
{
    load("/Actors/weights.xml");
    actor->init(Vector2(0, 0), "", Vector2(1, 1), false);
    int followedByB = 0;
    // Weights of 1 and 3 make B follow in 3 / 4 of the runs, 600 out of 800. The tolerance of 0.05
    // accepts 560 to 640, a little over three standard deviations to each side, so fewer runs
    // would need a wider one.
    const int runs = 800;
    for (int i = 0; i < runs; ++i) {
        actor->playAnimation("a", 0.0f, APM_ONCE, 0, false);
        // The step of 1.1 s runs past the one-second animation, so the follower is chosen and
        // started inside this update.
        actor->update(1.1f);
        const std::string next = actor->getCurrentAnimationName();
        ASSERT_TRUE(next == "a" || next == "b") << next;
        ASSERT_TRUE(manager().getCurrentAnimation()->isPlaying()) << "the following animation has started";
        if (next == "b") {
            ++followedByB;
            EXPECT_EQ(manager().getCurrentAnimation()->getPlaybackMode(), APM_LOOP) << "loops 2 plays looped";
            EXPECT_EQ(manager().getCurrentAnimation()->getLoopsRemaining(), 2);
        }
    }
    EXPECT_NEAR(followedByB / static_cast<double>(runs), 0.75, 0.05);

    // "none" ends the chain: the finished animation stays current.
    actor->playAnimation("b", 0.0f, APM_ONCE, 0, false);
    // Group B offers just "none", so the same step past the end starts nothing.
    actor->update(1.1f);
    EXPECT_EQ(actor->getCurrentAnimationName(), "b");
    EXPECT_FALSE(manager().getCurrentAnimation()->isPlaying());
}

TEST_F(SkeletonActorTest, PlayNextAnimationStepsTheTestCursorWithWrapping)
{
    load();
    actor->init(Vector2(0, 0), "", Vector2(1, 1), false);
    // The value returned is the armature name. Sit belongs to no scene and is played all the same,
    // so the cursor does not filter by scene.
    EXPECT_EQ(actor->playNextAnimation(false, APM_ONCE, false), "sit") << "a fresh actor steps back to the last";
    EXPECT_EQ(actor->getTestAnimationIndex(), 3);
    EXPECT_EQ(skeletonAnimation(), "sit");
    // The loop count is -1 even though the mode asked for is APM_ONCE.
    EXPECT_EQ(manager().getCurrentAnimation()->getLoopsRemaining(), -1);
    EXPECT_EQ(actor->playNextAnimation(true, APM_LOOP, false), "idle") << "forward wraps to the first";
    EXPECT_EQ(actor->playNextAnimation(true, APM_LOOP, false), "idle2");

    // A cursor at -1 stands before the first entry, so one step forward lands on index 0.
    actor->setTestAnimationIndex(-1);
    actor->setTestFlags(1);
    EXPECT_EQ(actor->playNextAnimation(true, APM_LOOP, false), "idle");
    EXPECT_EQ(actor->getTestFlags(), 1);

    // Without animations there is no index to wrap to, and the result is an empty string.
    SkeletonActor empty;
    EXPECT_EQ(empty.playNextAnimation(true, APM_LOOP, false), "");
}

TEST_F(SkeletonActorTest, LengthsColoursAndPosition)
{
    load();
    EXPECT_FLOAT_EQ(actor->getAnimationLength("Walk"), 1.0f);
    EXPECT_EQ(actor->getAnimationLength("walk"), 0.0f) << "armature names are not animation names";
    EXPECT_EQ(actor->getArmatureNameForAnimation("IdleStage"), "idle2");
    EXPECT_EQ(actor->getArmatureNameForAnimation("Nope"), "");
    // Searches the armature names, so "Walk", which is an animation name, is not found.
    EXPECT_EQ(actor->_getAnimationNameIndex("walk"), 2);
    EXPECT_EQ(actor->_getAnimationNameIndex("Walk"), -1);

    // The hat gets a colour of its own first, so that setColor reaching the props would show.
    propSprite("hat")->mColor = Color(1, 2, 3, 4);
    actor->setColor(Color(10, 20, 30, 255));
    EXPECT_EQ(actor->getSkeleton()->getSprite("body")->mColor, Color(10, 20, 30, 255));
    EXPECT_EQ(propSprite("hat")->mColor, Color(1, 2, 3, 4)) << "props keep their colours";

    actor->setPosition(Vector2(9, 9));
    EXPECT_EQ(actor->getSkeleton()->getLocalPosition(), Vector2(9, 9));
    // Skeleton position, arm offset and the hat's own offset add up: 9 + 4 + 1 = 14 and 9 + 0 + 2
    // = 11.
    EXPECT_EQ(propSprite("hat")->getWorldPosition(), Vector2(14, 11)) << "skeleton props move along";
}

TEST(SkeletonActorLifetime, AnActorWithoutSkeletonIsDestroyedCleanly)
{
    // This test has no fixture to look after the log level, so it saves the level, raises it to
    // keep error lines out and puts it back at the end.
    const int32_t savedSeverity = Logger::mMinimalSeverityToLog;
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_FATAL;
    std::unique_ptr<SkeletonActor> actor(new SkeletonActor());
    // Nothing has been loaded, so each of these calls has to manage without a skeleton and must
    // leave the actor unloaded.
    actor->init(Vector2(1, 2), "Room", Vector2(1, 1), false);
    actor->playAnimation("Idle", 0.0f, APM_ONCE, 0, true);
    actor->update(0.1f);
    actor->clearProps();
    EXPECT_EQ(actor->getSkeleton(), nullptr);
    EXPECT_FALSE(actor->isLoaded());
    actor.reset();
    Logger::mMinimalSeverityToLog = savedSeverity;
}

TEST(CharacterManagerTest, KeepsOneActorPerId)
{
    // The manager is one shared instance, so it is reset before the test and again at its end to
    // keep actors from carrying over.
    CharacterManager::reset();
    CharacterManager* characters = CharacterManager::getInstancePtr();
    EXPECT_EQ(CharacterManager::getInstancePtr(), characters);

    SkeletonActor* first = characters->createSkeletonActorWithID(0);
    ASSERT_NE(first, nullptr);
    // The position marks this actor, so that the refused second creation can be shown neither to
    // replace nor to reset it.
    first->setPosition(Vector2(3, 3));
    EXPECT_EQ(characters->createSkeletonActorWithID(0), nullptr) << "an id in use";
    EXPECT_EQ(characters->getSkeletonActorWithID(0), first);
    EXPECT_EQ(characters->getSkeletonActorWithID(0)->getPosition(), Vector2(3, 3)) << "left alone";
    EXPECT_NE(characters->createSkeletonActorWithID(1), nullptr);

    // The result tells whether an actor was there to remove: false for an id never used and for
    // one already removed.
    EXPECT_FALSE(characters->removeSkeletonActorWithID(7));
    EXPECT_TRUE(characters->removeSkeletonActorWithID(0));
    EXPECT_EQ(characters->getSkeletonActorWithID(0), nullptr);
    EXPECT_FALSE(characters->removeSkeletonActorWithID(0));
    // Id 1 is untouched by the removals and is the one actor left.
    EXPECT_EQ(characters->getActors().size(), 1u);
    CharacterManager::reset();
}

} // namespace
