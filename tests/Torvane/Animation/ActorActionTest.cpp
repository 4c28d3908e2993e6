/*
 * Builds a SkeletonActor from XML kept in memory files and checks the actions that its animations'
 * events trigger. The descriptions tie actor animations to armature animations; the tests start
 * one with playAnimation, step the clock with update, and then read the actor's props, emitters,
 * current animation or mixed sound to see which actions ran. The files have to be registered
 * before the actor loads them, and the actor has to be initialised before a test plays anything. A
 * second fixture reuses the first one's setup, then gives the same actor a sound description and
 * listens to the output of a loopback device.
 */
#include "AnimationTestSupport.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "IO/FH_StandardFileSystem.h"
#include "Sound/AudioDevice.h"
#include "Sound/AudioDeviceChannelGroup.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "Torvane/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Torvane;

namespace {

// The bone name root is what every track from rigAnimations refers to, and the animations path is
// the file that SetUp fills from that function. Renaming either here means changing it there too.
const char* const kRig = R"(<Skeleton name="rig" animations="/Actors/rig_animations.xml">
  <Bone name="root"><Sprite name="body" relativePath="/Actors/empty.sprite.xml" localLayer="0"/></Bone>
</Skeleton>)";

// One-second animations that turn the root bone.
std::string rigAnimations(const std::vector<std::string>& names)
{
    // Names are pasted in without escaping, so they must not contain quotes, ampersands or angle
    // brackets.
    std::string xml = "<Animations>";
    // Each animation uses the same curve, whose last key is at 1.0, so each one lasts one second
    // and an update of 1.1 from the start passes its end.
    for (const std::string& name : names)
        xml += "<Animation name=\"" + name + "\"><NodeAnimationTrack node=\"root\" angleRelCurvePath=\"/Curves/one.xml\"/></Animation>";
    return xml + "</Animations>";
}

// Most actions here set a prop's relative layer to 7, which shows that (and
// when) they ran: the test puts the layer back between steps.
const char* const kDescription = R"(<AnimationList>
  <Scenes><Scene name="Room"/></Scenes>
  <Groups>
    <Group name="Idle"><NextAnimationGroup name="Rest" crossFade="0"/></Group>
    <Group name="Rest"/>
  </Groups>
  <Animations>
    <Animation name="Wave" armatureName="wave">
      <Events>
        <Entry type="began|MARKER" time="0.25"><PropAction propName="p0" relativeLayer="7"/></Entry>
        <Entry type="marker"><PropAction propName="p1" relativeLayer="7"/></Entry>
        <Entry type="marker" time="0.5"><PropAction propName="p2" relativeLayer="7"/></Entry>
        <Entry type="looped|jumped"><PropAction propName="p3" relativeLayer="7"/></Entry>
        <Entry><PropAction propName="p4" relativeLayer="7"/></Entry>
        <Entry type="began"><PropAction relativeLayer="7"/><Unknown propName="p4" relativeLayer="7"/></Entry>
      </Events>
    </Animation>
    <Animation name="Chain" armatureName="chain">
      <Groups><Group name="Idle"/></Groups>
      <Events>
        <Entry type="finished">
          <SoundAction/>
          <AnimationAction animation="Jump" isSpecific="1" playOffset="0.25" loops="2" crossFade="0"/>
        </Entry>
      </Events>
    </Animation>
    <Animation name="Sounded" armatureName="sounded">
      <Groups><Group name="Idle"/></Groups>
      <Events>
        <Entry type="finished">
          <AnimationAction animation="Jump" isSpecific="1" crossFade="0"/>
          <SoundAction/>
        </Entry>
      </Events>
    </Animation>
    <Animation name="ToGroup" armatureName="togroup">
      <Events>
        <Entry type="began"><AnimationAction animation="Rest" playOffset="0.5" crossFade="0"/></Entry>
      </Events>
    </Animation>
    <Animation name="Rest" armatureName="rest"><Groups><Group name="Rest"/></Groups></Animation>
    <Animation name="Jump" armatureName="jump"/>
    <Animation name="Looper" armatureName="looper">
      <Events>
        <Entry type="began"><AnimationAction animation="Looper" isSpecific="1" crossFade="0"/></Entry>
      </Events>
    </Animation>
    <Animation name="Sparkle" armatureName="sparkle">
      <Events>
        <Entry type="began">
          <EmitterAction emitterIndex="0" active="1"/>
          <EmitterAction emitterIndex="1" active="1" numParticles="-1"/>
          <EmitterAction emitterIndex="-1" active="1"/>
          <EmitterAction emitterIndex="5" active="1"/>
          <EmitterAction active="1"/>
        </Entry>
      </Events>
    </Animation>
    <Animation name="Props" armatureName="props">
      <Events>
        <Entry type="began">
          <PropAction propName="p0" animationName="blink" playbackMode="LOOPS" numLoops="3" playOffset="0.5"
                      visible="0"/>
          <PropAction propName="p1"/>
          <PropAction propName="bare" visible="1"/>
          <PropAction propName="nobody" relativeLayer="7"/>
          <PropAction propName="scenic" relativeLayer="4"/>
        </Entry>
      </Events>
    </Animation>
  </Animations>
  <Props>
    <Prop name="p0" sprite="/Actors/empty.sprite.xml" type="skeleton"/>
    <Prop name="p1" sprite="/Actors/empty.sprite.xml" type="skeleton"/>
    <Prop name="p2" sprite="/Actors/empty.sprite.xml" type="skeleton"/>
    <Prop name="p3" sprite="/Actors/empty.sprite.xml" type="skeleton"/>
    <Prop name="p4" sprite="/Actors/empty.sprite.xml" type="skeleton"/>
    <Prop name="bare" sprite="/Actors/empty.sprite.xml"/>
    <Prop name="scenic" sprite="/Actors/empty.sprite.xml" type="scene" scenes="Room"/>
  </Props>
  <Emitters>
    <Emitter path="/Actors/sparks.xml"/>
    <Emitter path="/Actors/sparks.xml"/>
  </Emitters>
</AnimationList>)";

class ActorActionTest : public AnimationTestSupport::AnimationFixture {
protected:
    // The steps build on each other: the base fixture comes first, then every file the loader will
    // ask for, then loading, and init last.
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // This state is reached through the class and not through an actor, so it can outlive a
        // test. It is reset both here and in TearDown, which keeps tests from depending on their
        // order.
        Skeleton::resetPendingRequests();
        // A fixed seed makes anything drawn from Random come out the same in each run.
        Random::seed(99);
        files.add("/Actors/rig.xml", kRig);
        // This list needs an entry for each armatureName in kDescription. An animation added there
        // needs its lower-case partner here as well.
        files.add("/Actors/rig_animations.xml",
                  rigAnimations({"wave", "chain", "sounded", "togroup", "rest", "jump", "looper", "sparkle", "props"}));
        files.add("/Actors/empty.sprite.xml", "<Sprite/>");
        files.add("/Actors/sparks.xml", R"(<Emitter maxParticles="4"><Particles number="9"/></Emitter>)");
        files.add("/Actors/actor.xml", kDescription);
        addCurve("/Curves/one.xml", {{0.0f, 0.0f}, {1.0f, 1.0f}});
        actor.reset(new SkeletonActor());
        actor->loadSkeletonWithAnimationDescriptions("hero", "/Actors/rig.xml", "/Actors/actor.xml");
        // "Room" is also the scene named by the scenic prop, which is why that prop is active
        // before any action has run.
        actor->init(Vector2(0, 0), "Room", Vector2(1, 1), false);
    }

    // The actor goes first, while the files and other surroundings set up by the base fixture
    // still exist; the base teardown comes last.
    void TearDown() override
    {
        actor.reset();
        Skeleton::resetPendingRequests();
        AnimationFixture::TearDown();
    }

    // Uses at, so a misspelt prop name throws and fails the test instead of quietly adding an
    // empty entry.
    SkeletonActor::Prop* prop(const std::string& name) { return actor->getProps().at(name); }
    AnimationManager& manager() { return actor->getSkeleton()->getAnimationManager(); }

    // The props whose layer an action set since the last call; puts them back.
    std::set<std::string> takeTouched()
    {
        // Only the exact value 7 counts as touched. An action that sets another layer, such as the
        // 4 given to scenic, is not reported and is not put back. Because a touched layer returns
        // to 0, a second call straight after the first gives an empty set.
        std::set<std::string> touched;
        for (const auto& entry : actor->getProps()) {
            if (entry.second->relativeLayer == 7) {
                touched.insert(entry.first);
                entry.second->relativeLayer = 0;
            }
        }
        return touched;
    }

    // Collects names only, so a test can compare the active props with a plain set, whatever order
    // or pointers the actor holds.
    std::set<std::string> activeProps() const
    {
        std::set<std::string> names;
        for (const auto& entry : actor->getActiveProps())
            names.insert(entry.first);
        return names;
    }

    // Owned by the fixture. Pointers that tests take from it, to props, sprites, emitters or
    // animations, must not be used after TearDown resets it.
    std::unique_ptr<SkeletonActor> actor;
};

TEST_F(ActorActionTest, EventEntriesAreFiledUnderEachWordOfTheirType)
{
    // Tracing Wave's six entries: the first is filed under began and marker, the second and third
    // under marker, the fourth under looped only, as jumped is no known word. The fifth has no
    // type and is filed nowhere. The sixth is a began entry, but its PropAction lacks propName and
    // its other element is unknown, so it adds nothing.
    const auto& events = actor->getAnimations().at("Wave").eventActions;
    ASSERT_EQ(events.size(), 3u) << "began, marker and looped; unknown words are ignored";
    EXPECT_EQ(events.at(AET_BEGAN).size(), 1u) << "actions without their required attribute are skipped";
    EXPECT_EQ(events.at(AET_LOOPED).size(), 1u);
    const SkeletonActor::EventActionList& markers = events.at(AET_MARKER);
    ASSERT_EQ(markers.size(), 3u);
    // The first entry spells its second word MARKER, so this also shows that the case of a type
    // word does not matter.
    EXPECT_EQ(markers[0], events.at(AET_BEGAN)[0]) << "one action shared by both lists";
    std::vector<int> ids;
    for (const auto& action : markers)
        ids.push_back(action->mMarkerId);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2})) << "an entry without time still uses up an id";

    // The armature animation receives markers only for entries with a time. Id 1 belongs to the p1
    // entry, which has none, so no marker can call it and p1 never turns up in the playing test
    // below. The ids of the placed markers are therefore 0 and 2, not 0 and 1.
    const std::vector<Animation::Marker>& placed = manager().getAnimation("wave")->getMarkers();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_FLOAT_EQ(placed[0].time, 0.25f);
    EXPECT_EQ(placed[0].id, 0);
    EXPECT_FLOAT_EQ(placed[1].time, 0.5f);
    EXPECT_EQ(placed[1].id, 2);
}

TEST_F(ActorActionTest, ActionsRunOnBeganMarkerAndLoopedEvents)
{
    // The began action runs inside playAnimation, before any update. Expected times after the
    // updates that follow: 0.3 passes the marker at 0.25, 0.6 passes the one at 0.5, 1.1 wraps to
    // 0.1 and reports the loop, and 0.4 passes 0.25 once more.
    actor->playAnimation("Wave", 0.0f, APM_LOOP, 1, false);
    EXPECT_EQ(takeTouched(), (std::set<std::string>{"p0"}));
    EXPECT_EQ(actor->getLastEvent(), AET_BEGAN);

    actor->update(0.3f);
    EXPECT_EQ(takeTouched(), (std::set<std::string>{"p0"})) << "the began|marker entry runs again at its marker";
    EXPECT_EQ(actor->getLastEvent(), AET_BEGAN) << "markers leave the last event alone";

    actor->update(0.3f);
    EXPECT_EQ(takeTouched(), (std::set<std::string>{"p2"}));

    actor->update(0.5f);
    EXPECT_EQ(takeTouched(), (std::set<std::string>{"p3"}));
    EXPECT_EQ(actor->getLastEvent(), AET_LOOPED);

    actor->update(0.3f);
    EXPECT_EQ(takeTouched(), (std::set<std::string>{"p0"})) << "markers fire again after the loop";
}

TEST_F(ActorActionTest, FinishedEntryEndingInAnAnimationActionReplacesTheGroupChoice)
{
    // Chain belongs to the group Idle, whose next group is Rest, so without the animation action
    // Rest would follow. The action stands last in its finished entry, and that is what makes Jump
    // stay.
    actor->playAnimation("Chain", 0.0f, APM_ONCE, 0, false);
    actor->update(1.1f);
    EXPECT_EQ(actor->getCurrentAnimationName(), "Jump");
    const Animation* jump = manager().getCurrentAnimation();
    EXPECT_EQ(jump->getName(), "jump");
    // The time is exactly the playOffset. The 0.1 by which the update overshot Chain's end is not
    // carried into Jump.
    EXPECT_FLOAT_EQ(jump->getTime(), 0.25f);
    // The action names no playback mode; loops="2" alone makes this a looping play with two loops
    // to go.
    EXPECT_EQ(jump->getPlaybackMode(), APM_LOOP);
    EXPECT_EQ(jump->getLoopsRemaining(), 2);
    // Jump begins while Chain's finished event is being handled, so its began is the later of the
    // two and is what remains.
    EXPECT_EQ(actor->getLastEvent(), AET_BEGAN);

    // Here the last action is a sound, so the group choice still follows.
    actor->playAnimation("Sounded", 0.0f, APM_ONCE, 0, false);
    actor->update(1.1f);
    // Sounded has the same two kinds of action in the opposite order. Its animation action asks
    // for Jump, yet Rest is what ends up playing, so the position within the entry decides the
    // outcome.
    EXPECT_EQ(actor->getCurrentAnimationName(), "Rest");
}

TEST_F(ActorActionTest, AnimationActionPlaysAGroupFromItsStart)
{
    // The action has no isSpecific, so "Rest" is looked up as a group although an animation has
    // that name too. The group has one member, which leaves a random pick no choice.
    actor->playAnimation("ToGroup", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ(actor->getCurrentAnimationName(), "Rest");
    EXPECT_FLOAT_EQ(manager().getCurrentAnimation()->getTime(), 0.0f) << "the offset is for specific animations";
    EXPECT_EQ(manager().getCurrentAnimation()->getPlaybackMode(), APM_ONCE);
}

TEST_F(ActorActionTest, ActionsThatRestartTheirOwnAnimationStopAfterADepthLimit)
{
    // Errors must be let through by the logger, and the capture must start before playAnimation,
    // because the whole chain of restarts happens inside that one call.
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_ERROR;
    testing::internal::CaptureStderr();
    actor->playAnimation("Looper", 0.0f, APM_ONCE, 0, false);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("without end"), std::string::npos);
    // Hitting the limit ends only the restarting. The last start stands, so the actor is left with
    // a playing animation and not with nothing.
    EXPECT_EQ(actor->getCurrentAnimationName(), "Looper");
    EXPECT_TRUE(manager().getCurrentAnimation()->isPlaying());
}

TEST_F(ActorActionTest, EmitterActionsSwitchEmittersUntilTheNextAnimation)
{
    // The fixture's own init passed false as the last argument. With true, Sparkle's actions move
    // an emitter into screen space when it is not there yet.
    actor->init(Vector2(0, 0), "Room", Vector2(1, 1), true);
    ParticleEmitter* first = actor->getEmitters()[0];
    ParticleEmitter* second = actor->getEmitters()[1];
    // The two emitters start out different on purpose. The first has a recognisable count and is
    // not yet in screen space; the second is already there, so its gravity must not be turned
    // around.
    first->mEmissionsLeft = 42;
    first->mGravityScale = 1.0f;
    second->mScreenSpace = true;

    Logger::mMinimalSeverityToLog = Logger::SEVERITY_ERROR;
    testing::internal::CaptureStderr();
    actor->playAnimation("Sparkle", 0.0f, APM_ONCE, 0, false);
    const std::string errors = testing::internal::GetCapturedStderr();
    // There are two emitters, so index 5 is out of range. The bad entries come after the good
    // ones, and the checks below show that the good ones took effect.
    EXPECT_NE(errors.find("no emitter 5"), std::string::npos);

    EXPECT_TRUE(first->mActive);
    EXPECT_EQ(first->mEmissionsLeft, 42) << "without numParticles the count stays";
    EXPECT_TRUE(first->mScreenSpace);
    EXPECT_FLOAT_EQ(first->mGravityScale, -1.0f) << "gravity turns with the change of space";
    EXPECT_TRUE(second->mActive);
    EXPECT_EQ(second->mEmissionsLeft, -1) << "-1 is unlimited";
    EXPECT_FLOAT_EQ(second->mGravityScale, 1.0f) << "already in screen space";

    // Jump has no actions of its own, so it is the mere start of another animation that switches
    // both emitters off.
    actor->playAnimation("Jump", 0.0f, APM_ONCE, 0, false);
    EXPECT_FALSE(first->mActive);
    EXPECT_FALSE(second->mActive);
}

TEST_F(ActorActionTest, PropActionsShowPropsUntilTheNextAnimation)
{
    Sprite* p0 = prop("p0")->sprite;
    // Empty sprites have no flip-books, so these are added by hand to give the actions something
    // to stop and to start. The prop bare is left without.
    p0->addAnimation(AnimationTestSupport::stillFlipBook("rest"));
    p0->addAnimation(AnimationTestSupport::stillFlipBook("blink"));
    p0->playAnimation("rest");
    Sprite* p1 = prop("p1")->sprite;
    p1->addAnimation(AnimationTestSupport::stillFlipBook("rest"));
    const SharedPtr<SpriteAnimation> p1Rest = p1->playAnimation("rest");
    // The reference is taken before the action runs, because p0 then changes to blink and its
    // current animation would no longer be the one to check.
    const SharedPtr<SpriteAnimation> p0Rest = p0->getCurrentAnimation();
    EXPECT_EQ(activeProps(), (std::set<std::string>{"scenic"}));

    actor->playAnimation("Props", 0.0f, APM_ONCE, 0, false);
    // p0 counts as active although its action sets visible to 0. Being active and being visible
    // are separate states, and the check on mVisible below covers the second.
    EXPECT_EQ(activeProps(), (std::set<std::string>{"p0", "p1", "bare", "scenic"}));
    EXPECT_FALSE(p0Rest->isPlaying()) << "a prop that is shown stops its flip-book";
    const SharedPtr<SpriteAnimation> blink = p0->getCurrentAnimation();
    EXPECT_EQ(blink->getName(), "blink");
    EXPECT_TRUE(blink->isPlaying());
    EXPECT_EQ(blink->mPlaybackMode, SpriteAnimation::PM_LOOP);
    EXPECT_FALSE(p0->mVisible);
    EXPECT_FALSE(p1Rest->isPlaying()) << "shown without settings: stopped";
    EXPECT_TRUE(prop("bare")->sprite->mVisible) << "a sprite without flip-books is shown all the same";
    // The layer 4 differs from the usual 7 so that takeTouched, called next, can still expect an
    // empty set. The 7 in the same entry is meant for nobody, a prop that does not exist.
    EXPECT_EQ(prop("scenic")->relativeLayer, 4);
    EXPECT_EQ(takeTouched(), std::set<std::string>()) << "a missing prop is passed over";

    actor->playAnimation("Jump", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ(activeProps(), (std::set<std::string>{"scenic"})) << "scene props stay";
}

// Sound actions against a sound manager on a loopback device, over a content
// folder of its own behind the memory files.
class ActorSoundTest : public ActorActionTest {
protected:
    // Any sound manager left from an earlier test is dropped and the output type chosen before
    // this fixture asks for a manager. The base setup then creates the actor, which is loaded a
    // second time at the end with the sound description.
    void SetUp() override
    {
        SoundManager::teardown();
        SoundManager::sOutput = AUDIO_OUTPUT_LOOPBACK;
        TextManager::reset();
        PlatformManager::reset();
        ActorActionTest::SetUp();
        // mkdtemp replaces the trailing X characters in place, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/actorsound-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        mRoot = folder;
        std::filesystem::create_directories(mRoot + "/Sfx");
        std::filesystem::create_directories(mRoot + "/Audio");
        SoundTestSupport::writeFile(mRoot + "/Sfx/tone.wav", SoundTestSupport::sineWav(440.0f, 22050, 2.0f));
        // The group id 1 is what sound="1" in the actions below refers to.
        const std::string list = R"(<SoundList><Group id="1"><Sound filename="/Sfx/tone.wav"/></Group></SoundList>)";
        SoundTestSupport::writeFile(mRoot + "/Audio/sounds.xml", std::vector<char>(list.begin(), list.end()));
        // With this base path, "/Sfx/tone.wav" resolves to the file under mRoot. It has to be
        // added before init, which reads the sound list through a path of the same kind.
        FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mRoot, 1);
        SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);

        files.add("/Actors/sound.xml", R"(<AnimationList><Animations>
          <Animation name="Ding" armatureName="wave">
            <Events>
              <Entry type="began"><SoundAction sound="1"/></Entry>
              <Entry type="looped"><SoundAction sound="1" soundSpecific="0"/></Entry>
            </Events>
          </Animation>
          <Animation name="Voice" armatureName="chain">
            <Events><Entry type="began"><SoundAction soundFile="/Sfx/tone.wav" isVO="1"/></Entry></Events>
          </Animation>
          <Animation name="Quiet" armatureName="jump">
            <Events><Entry type="began"><SoundAction sound="1" soundFile="/Sfx/tone.wav"/><SoundAction/></Entry></Events>
          </Animation>
        </Animations></AnimationList>)");
        actor->loadSkeletonWithAnimationDescriptions("hero", "/Actors/rig.xml", "/Actors/sound.xml");
    }

    // The actor goes before the sound manager that its actions use, and the folder goes last, once
    // nothing plays from it. The output type is set back so that later tests do not get a loopback
    // device.
    void TearDown() override
    {
        ActorActionTest::TearDown();
        SoundManager::teardown();
        SoundManager::sOutput = AUDIO_OUTPUT_AUTO;
        TextManager::reset();
        std::filesystem::remove_all(mRoot);
    }

    // Whether anything sounds in the next 50 ms of the mix.
    bool audible()
    {
        AudioDevice* device = SoundManager::getInstancePtr()->getAudioDevice();
        AudioDeviceSoftwareFormat format;
        device->getSoftwareFormat(&format);
        // One twentieth of a second: at 44100 Hz that is 2205 frames, or 4410 samples with two
        // channels. Rendering is done by this call, so no real time has to pass, but each call
        // also moves the mix on by that much.
        const int frames = format.sampleRate / 20;
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        EXPECT_EQ(AUDIO_OK, device->renderLoopback(mixed.data(), frames));
        // Samples are 16-bit, so 100 is a low bar on a scale that reaches 32767: above silence,
        // yet far below a clear tone.
        return SoundTestSupport::rms(mixed) > 100.0;
    }

    std::string mRoot;
};

TEST_F(ActorSoundTest, SoundStateGatesSoundActions)
{
    struct Row {
        SkeletonActor::AnimationSoundState state;
        bool onBegan;
        bool onLooped;
    };
    // The looped column tells the states apart: ON and FIRST_PASS both sound on began, but only ON
    // sounds again after the wrap.
    const Row rows[] = {
        {SkeletonActor::SOUND_STATE_ON, true, true},
        {SkeletonActor::SOUND_STATE_OFF, false, false},
        {SkeletonActor::SOUND_STATE_FIRST_PASS, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        SoundManager::getInstancePtr()->stopSounds();
        actor->playAnimation("Ding", row.state, 0.0f, APM_LOOP, -1, false);
        EXPECT_EQ(audible(), row.onBegan) << "began";
        // Silences the tone started by began. Otherwise it could still be in the mix and be taken
        // for one started by the loop.
        SoundManager::getInstancePtr()->stopSounds();
        actor->update(1.1f);
        EXPECT_EQ(audible(), row.onLooped) << "looped";
    }
}

TEST_F(ActorSoundTest, SoundFilesPlayAndEmptyActionsStaySilent)
{
    actor->playAnimation("Voice", SkeletonActor::SOUND_STATE_ON, 0.0f, APM_ONCE, 0, false);
    SoundManager::getInstancePtr()->stopSounds();
    EXPECT_TRUE(audible()) << "isVO plays on the voice channels, which stopSounds leaves alone";
    // As stopSounds does not reach the voice channels, they are stopped through their own group.
    // The tone could otherwise still be heard by the last check of this test.
    SoundManager::getInstancePtr()->getVoiceChannelGroup()->stop();

    const auto& quiet = actor->getAnimations().at("Quiet").eventActions.at(AET_BEGAN);
    ASSERT_EQ(quiet.size(), 2u) << "a SoundAction without sound or file is kept";
    // The cast relies on the first action in the Quiet entry being a SoundAction, and on actions
    // keeping the order they have in the XML.
    const auto& group = static_cast<const SkeletonActor::SoundActionData&>(*quiet[0]);
    EXPECT_EQ(group.mSource, SkeletonActor::SoundActionData::SOURCE_GROUP) << "\"sound\" wins over \"soundFile\"";
    // The action gives no soundSpecific, and -1 is how that shows. Ding's looped entry gives 0
    // instead, which names one sound of the group.
    EXPECT_EQ(group.mSoundIndex, -1);
    actor->playAnimation("Quiet", SkeletonActor::SOUND_STATE_OFF, 0.0f, APM_ONCE, 0, false);
    EXPECT_FALSE(audible());
}

} // namespace
