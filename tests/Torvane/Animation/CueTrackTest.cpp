/*
 * Checks tracks that start other animations at given times, first on a bare animation manager and
 * then on a skeleton actor. A cue fires when the applied time is strictly past it, and one apply
 * fires at most one cue, so tests call apply repeatedly with a late time to step through a list.
 * The index of the last fired cue is the track's position: rewind and skipTo move it without
 * starting anything. Results are read from the current animation, and in the manager tests also
 * from the logged events.
 */
#include "AnimationTestSupport.h"

#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/AnimationCueAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Animation/SkeletalAnimation/SkeletonActorCueAnimationTrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Torvane;

namespace {

class AnimationCueTrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c"})
            manager.createAnimation(name);
        manager.addListener(this, events.callback());
    }

    // The log is declared after the manager and so is destroyed first. Removing the listener here
    // keeps the manager from holding a callback into a dead log.
    void TearDown() override { manager.removeListener(this); }

    std::string current() const
    {
        const Animation* animation = manager.getCurrentAnimation();
        return animation ? animation->getName() : "";
    }

    // Counts every start since the listener was added. The current name alone cannot show that the
    // same animation was started a second time.
    size_t began() const
    {
        size_t count = 0;
        for (AnimationEventType type : events.types())
            count += type == AET_BEGAN ? 1 : 0;
        return count;
    }

    AnimationManager manager;
    AnimationTestSupport::EventLog events;
};

TEST_F(AnimationCueTrackTest, DueCuesFireOnePerApplyInOrder)
{
    AnimationCueAnimationTrack track(&manager);
    EXPECT_EQ(track.getLength(), 0.0f);
    track.addAnimationEvent(0.1f, "a", APM_ONCE, 0);
    track.addAnimationEvent(0.2f, "b", APM_LOOP, 3);
    track.addAnimationEvent(0.3f, "c", APM_ONCE, 0);
    EXPECT_FLOAT_EQ(track.getLength(), 0.3f);
    EXPECT_EQ(track.getEventCount(), 3u);

    const char* expected[] = {"a", "b", "c", "c"};
    for (size_t i = 0; i < 4; ++i) {
        track.apply(1.0f);
        EXPECT_EQ(current(), expected[i]) << "apply " << i;
        // The expected counts are 1, 2, 3 and 3: all cues are due from the start, but each apply
        // takes one, and the fourth finds none left.
        EXPECT_EQ(began(), std::min<size_t>(i + 1, 3));
        if (i == 1) {
            EXPECT_EQ(manager.getCurrentAnimation()->getPlaybackMode(), APM_LOOP);
            EXPECT_EQ(manager.getCurrentAnimation()->getLoopsRemaining(), 3);
        }
    }
    EXPECT_EQ(track.getLastEvent(), 2);
}

TEST_F(AnimationCueTrackTest, ACueFiresOnlyOnceTimeHasPassedIt)
{
    AnimationCueAnimationTrack track(&manager);
    track.addAnimationEvent(0.0f, "a", APM_ONCE, 0);
    track.addAnimationEvent(0.5f, "b", APM_ONCE, 0);
    track.apply(0.0f);
    EXPECT_EQ(current(), "") << "a cue at 0 waits until the time has moved past 0";
    track.apply(0.01f);
    EXPECT_EQ(current(), "a");
    // 0.5 is exact in binary, so this really tests equality and not a rounding difference.
    track.apply(0.5f);
    EXPECT_EQ(current(), "a") << "strictly below";
    track.apply(0.51f);
    EXPECT_EQ(current(), "b");
}

TEST_F(AnimationCueTrackTest, AnAnimationAppliesItsCuesRewindsThemOnLoopAndSkipsThemOnALateStart)
{
    Animation director("director", nullptr);
    auto* track = new AnimationCueAnimationTrack(&manager);
    track->addAnimationEvent(0.1f, "a", APM_ONCE, 0);
    track->addAnimationEvent(0.25f, "b", APM_ONCE, 0);
    track->addAnimationEvent(0.4f, "c", APM_ONCE, 0);
    director.addAnimationCueTrack(track);
    EXPECT_EQ(track->getAnimation(), &director);
    EXPECT_FLOAT_EQ(director.getLength(), 0.4f);

    director.play(APM_LOOP, 0.0f, -1, ABM_SET);
    director.update(0.15f, 1.0f, false);
    EXPECT_EQ(current(), "a");
    // The time goes from 0.15 to 0.45, past the length of 0.4. The cues at 0.25 and 0.4 are not
    // fired on the way round, which is why only two starts are counted after "a" plays again.
    director.update(0.3f, 1.0f, false);  // past the end: wraps to 0.05 and the cues start over
    EXPECT_EQ(track->getLastEvent(), -1);
    director.update(0.1f, 1.0f, false);
    EXPECT_EQ(current(), "a");
    EXPECT_EQ(began(), 2u);

    Animation copy(director);
    ASSERT_EQ(copy.getAnimationCueTracks().size(), 1u);
    // A copied animation gets tracks that point back to the copy, not to the original.
    EXPECT_EQ(copy.getAnimationCueTracks()[0]->getAnimation(), &copy);

    // Starting at 0.2 passes over the cue at 0.1 without firing it. The next update reaches 0.3,
    // so the cue at 0.25 is the one that plays.
    director.play(APM_ONCE, 0.2f, 0, ABM_SET);
    EXPECT_EQ(track->getLastEvent(), 0) << "the cue before the start is passed over";
    director.update(0.1f, 1.0f, false);
    EXPECT_EQ(current(), "b");
    EXPECT_EQ(began(), 3u);
}

TEST_F(AnimationCueTrackTest, RewindAndSkipChooseTheNextCueWithoutFiring)
{
    AnimationCueAnimationTrack track(&manager);
    for (const auto& cue : std::vector<std::pair<float, const char*>>{{0.1f, "a"}, {0.2f, "b"}, {0.3f, "c"}})
        track.addAnimationEvent(cue.first, cue.second, APM_ONCE, 0);

    struct Row {
        float startTime;
        int lastEvent;
        const char* next;
    };
    // skipTo leaves the last cue strictly before the given time as the last event, so a cue
    // exactly at 0.2 is still to come. It can also move backwards: the second row ends with "b"
    // fired and index 1, and the third row returns to 0.
    const Row rows[] = {{0.0f, -1, "a"}, {0.15f, 0, "b"}, {0.2f, 0, "b"}, {0.25f, 1, "c"}, {5.0f, 2, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.startTime);
        track.skipTo(row.startTime);
        EXPECT_EQ(track.getLastEvent(), row.lastEvent);
        const size_t before = began();
        track.apply(10.0f);
        if (*row.next) {
            EXPECT_EQ(current(), row.next);
            EXPECT_EQ(began(), before + 1);
        } else {
            EXPECT_EQ(began(), before) << "nothing left to fire";
        }
    }
    track.rewind();
    track.apply(10.0f);
    EXPECT_EQ(current(), "a");
}

const char* const kRig = R"(<Skeleton name="rig" animations="/Actors/rig_animations.xml">
  <Bone name="root"/>
</Skeleton>)";

const char* const kRigAnimations = R"(<Animations>
  <Animation name="walk"><NodeAnimationTrack node="root" angleRelCurvePath="/Curves/one.xml"/></Animation>
  <Animation name="idle"><NodeAnimationTrack node="root" angleRelCurvePath="/Curves/one.xml"/></Animation>
</Animations>)";

// The actor's names are capitalised and map to the skeleton's lower-case ones. The tests read
// "Walk" from the actor but "walk" from the skeleton's current animation.
const char* const kActor = R"(<AnimationList><Animations>
  <Animation name="Walk" armatureName="walk"/>
  <Animation name="Idle" armatureName="idle"/>
</Animations></AnimationList>)";

class SkeletonActorCueTrackTest : public AnimationTestSupport::AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        Skeleton::resetPendingRequests();
        // The files have to be in place before the actor loads them, since the rig refers to its
        // animations by path and those refer to the curve.
        files.add("/Actors/rig.xml", kRig);
        files.add("/Actors/rig_animations.xml", kRigAnimations);
        files.add("/Actors/actor.xml", kActor);
        // The curve lasts one second, so the cues' start time of 0.25 falls inside both
        // animations.
        addCurve("/Curves/one.xml", {{0.0f, 0.0f}, {1.0f, 1.0f}});
        actor.reset(new SkeletonActor());
        actor->loadSkeletonWithAnimationDescriptions("hero", "/Actors/rig.xml", "/Actors/actor.xml");
        actor->init(Vector2(0, 0), "", Vector2(1, 1), false);
    }

    void TearDown() override
    {
        // The actor goes first, while the managers it was loaded through are still in place.
        actor.reset();
        Skeleton::resetPendingRequests();
        AnimationFixture::TearDown();
    }

    // All cues share the same mode, loop count, sound state and start time, so that the play test
    // can check that each value reaches the actor. A pause cue carries them too.
    static SkeletonActorCueAnimationTrack::CueAnimationEvent cue(uint32_t kind, float time, const char* name,
                                                                 bool pauseAfterStart = false, bool crossFade = false)
    {
        return SkeletonActorCueAnimationTrack::CueAnimationEvent{
            kind, time, name, APM_LOOP, 2, SkeletonActor::SOUND_STATE_OFF, 0.25f, pauseAfterStart, crossFade};
    }

    // Needs an actor whose skeleton is loaded. The result is null until something has been played.
    Animation* current() { return actor->getSkeleton()->getAnimationManager().getCurrentAnimation(); }

    std::unique_ptr<SkeletonActor> actor;
};

TEST_F(SkeletonActorCueTrackTest, CuesPlayAndPauseTheActorOnePerApply)
{
    SkeletonActorCueAnimationTrack track(actor.get());
    track.addEvent(cue(SkeletonActorCueAnimationTrack::KIND_PLAY, 0.1f, "Walk"));
    track.addEvent(cue(SkeletonActorCueAnimationTrack::KIND_PAUSE, 0.2f, ""));
    track.addEvent(cue(SkeletonActorCueAnimationTrack::KIND_PLAY, 0.3f, "Idle", true));
    // A kind with no action still uses up its turn: the index moves to 3 while "idle" stays
    // current.
    track.addEvent(cue(7, 0.4f, "Walk"));
    track.addEvent(cue(SkeletonActorCueAnimationTrack::KIND_PLAY, 0.5f, "Walk", false, true));

    track.apply(0.1f);
    EXPECT_EQ(current(), nullptr) << "not yet past the first cue";

    track.apply(10.0f);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(actor->getCurrentAnimationName(), "Walk");
    EXPECT_TRUE(current()->isPlaying());
    EXPECT_FLOAT_EQ(current()->getTime(), 0.25f) << "started at the cue's start time";
    EXPECT_EQ(current()->getPlaybackMode(), APM_LOOP);
    EXPECT_EQ(current()->getLoopsRemaining(), 2);
    EXPECT_EQ(actor->getSoundState(), SkeletonActor::SOUND_STATE_OFF);

    track.apply(10.0f);
    EXPECT_EQ(current()->getName(), "walk");
    EXPECT_FALSE(current()->isPlaying()) << "kind 1 pauses";
    EXPECT_EQ(actor->getLastEvent(), AET_PAUSED) << "the pause reaches the actor";

    track.apply(10.0f);
    EXPECT_EQ(current()->getName(), "idle");
    EXPECT_FALSE(current()->isPlaying()) << "paused right after it started";

    track.apply(10.0f);
    EXPECT_EQ(track.getLastEvent(), 3);
    EXPECT_EQ(current()->getName(), "idle") << "other kinds do nothing";

    track.apply(10.0f);
    EXPECT_EQ(current()->getName(), "walk");
    // The new animation is already the current one while the cross-fade is running.
    EXPECT_TRUE(actor->getSkeleton()->getAnimationManager().isCrossFading()) << "the cue's cross-fade is passed on";
}

TEST_F(SkeletonActorCueTrackTest, CuesForAnActorWithoutSkeletonDoNothing)
{
    SkeletonActor bare;
    SkeletonActorCueAnimationTrack track(&bare);
    track.addEvent(cue(SkeletonActorCueAnimationTrack::KIND_PAUSE, 0.0f, ""));
    // With pauseAfterStart set, the pause after a start is requested without a skeleton as well.
    // Both cues are still used up, so the index ends at 1.
    track.addEvent(cue(SkeletonActorCueAnimationTrack::KIND_PLAY, 0.0f, "Walk", true));
    track.apply(1.0f);
    track.apply(1.0f);
    EXPECT_EQ(track.getLastEvent(), 1);
}

} // namespace
