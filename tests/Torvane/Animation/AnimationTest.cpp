/*
 * Tests a single Animation without a manager: how its time moves under each playback mode, when
 * markers and events fire, and how its tracks are applied, copied and rewound. The numeric track
 * writes the ramp curve into a float, so that float shows the time at which the tracks were
 * applied. A second fixture adds a sprite with flip-books, to check the tracks that start them.
 * Each test plays its animation and then steps it by chosen amounts, comparing the bits that
 * update returns with the time, the log and the track output.
 */
#include "AnimationTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/NumericAnimationTrack.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Graphics/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Torvane;
using AnimationTestSupport::EventLog;

namespace {

class AnimationTest : public AnimationTestSupport::AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        addCurve("/Curves/ramp.xml", {{0.0f, 0.0f}, {1.0f, 1.0f}});
    }

    // An animation of length 1 whose track writes its apply time into `value`.
    std::unique_ptr<Animation> rampAnimation(const std::string& name = "ramp")
    {
        // There is no manager behind these animations, so events arrive only through the callback
        // set below and the tests own the object themselves.
        std::unique_ptr<Animation> animation(new Animation(name, nullptr));
        NumericAnimationTrack* track = new NumericAnimationTrack();
        track->setTarget(&value);
        track->loadCurve("/Curves/ramp.xml");
        animation->addNumericTrack(track);
        animation->setEventCallback(events.callback());
        return animation;
    }

    // Starts outside the curve's range of 0 to 1, so a track that was never applied cannot pass
    // for one that was.
    float value = -100.0f;
    EventLog events;
};

// One call of update and what must hold right after it. bits is the exact return value, so an
// event that was not expected fails the check as well.
struct Step {
    float dt;
    unsigned int bits;
    float time;
    bool playing;
    bool forward;
};

// loops counts the repeats after the first pass: 0 plays once through, 1 once more, and -1 goes on
// without end.
struct PlaybackCase {
    const char* name;
    AnimationPlaybackMode mode;
    int loops;
    std::vector<Step> steps;
};

TEST_F(AnimationTest, PlaybackModesWrapBounceAndFinishByTheirLoopCounts)
{
    // A wrap keeps the overshoot: 0.6 + 0.6 = 1.2 becomes 0.2. A bounce mirrors it: 0.65 + 0.65 =
    // 1.3 becomes 0.7 on the way back, without an event, since the far end is only half of a
    // ping-pong round. Coming back past 0 either turns forward again, 0.7 - 1.3 = -0.6 becoming
    // 0.6 with a looped event, or finishes. A finishing time is left as it is, so it may lie past
    // 1 or below 0.
    const std::vector<PlaybackCase> cases = {
        {"once", APM_ONCE, 0,
         {{0.6f, 0, 0.6f, true, true}, {0.6f, AET_FINISHED, 1.2f, false, true}, {0.6f, 0, 1.2f, false, true}}},
        {"loop once more, then finish past the end", APM_LOOP, 1,
         {{0.6f, 0, 0.6f, true, true},
          {0.6f, AET_LOOPED, 0.2f, true, true},
          {0.6f, 0, 0.8f, true, true},
          {0.6f, AET_FINISHED, 1.4f, false, true}}},
        {"loop without end", APM_LOOP, -1,
         {{0.7f, 0, 0.7f, true, true}, {0.7f, AET_LOOPED, 0.4f, true, true}, {0.7f, AET_LOOPED, 0.1f, true, true}}},
        {"ping-pong without returns", APM_PINGPONG, 0,
         {{0.65f, 0, 0.65f, true, true},
          {0.65f, 0, 0.7f, true, false},
          {0.65f, 0, 0.05f, true, false},
          {0.65f, AET_FINISHED, -0.6f, false, false}}},
        {"ping-pong with one return", APM_PINGPONG, 1,
         {{1.3f, 0, 0.7f, true, false},
          {1.3f, AET_LOOPED, 0.6f, true, true},
          {0.65f, 0, 0.75f, true, false},
          {0.9f, AET_FINISHED, -0.15f, false, false}}},
    };
    for (const PlaybackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new animation for each case, so that no time, direction or loop count carries over
        // from the case before.
        std::unique_ptr<Animation> animation = rampAnimation();
        ASSERT_FLOAT_EQ(animation->getLength(), 1.0f);
        animation->play(c.mode, 0.0f, c.loops, ABM_SET);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            EXPECT_EQ(animation->update(step.dt, 1.0f, false), step.bits);
            EXPECT_NEAR(animation->getTime(), step.time, 1e-5f);
            EXPECT_EQ(animation->isPlaying(), step.playing);
            EXPECT_EQ(animation->isForward(), step.forward);
            // The ramp curve holds its end values outside [0, 1].
            EXPECT_NEAR(value, std::min(1.0f, std::max(0.0f, step.time)), 1e-5f) << "the tracks follow the play time";
        }
    }
}

TEST_F(AnimationTest, EventCallbackHearsBeganLoopsAndTheEnd)
{
    std::unique_ptr<Animation> animation = rampAnimation();
    // The four steps of 0.6 give 0.6, then 1.2 wrapped to 0.2, then 0.8, then 1.4. The second
    // therefore loops and the fourth finishes, with one loop played and none left.
    animation->play(APM_LOOP, 0.0f, 1, ABM_SET);
    for (int i = 0; i < 4; ++i)
        animation->update(0.6f, 1.0f, false);
    const std::vector<EventLog::Entry> expected = {
        {animation.get(), -1, AET_BEGAN}, {animation.get(), -1, AET_LOOPED}, {animation.get(), -1, AET_FINISHED}};
    EXPECT_EQ(events.entries, expected);
    EXPECT_EQ(animation->getLoopsPlayed(), 1);
    EXPECT_EQ(animation->getLoopsRemaining(), 0);
}

TEST_F(AnimationTest, MarkersFireInTimeOrderAndStartOverAfterAWrap)
{
    std::unique_ptr<Animation> animation = rampAnimation();
    // Added out of time order on purpose. The two markers at 0.5 must keep the order in which they
    // were added, so the ids come out as 1, 2, 3.
    animation->addMarker(0.8f, 3);
    animation->addMarker(0.5f, 1);
    animation->addMarker(0.5f, 2);
    animation->play(APM_LOOP, 0.0f, -1, ABM_SET);
    events.entries.clear();

    EXPECT_EQ(animation->update(0.9f, 1.0f, false), static_cast<unsigned int>(AET_MARKER));
    EXPECT_EQ(animation->getMarkersHit(), (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(events.entries.size(), 3u);
    // For a marker, the value in the log is the marker's id; other events carry -1 there.
    EXPECT_EQ(events.entries[0].value, 1);
    EXPECT_EQ(events.entries[2].value, 3);

    EXPECT_EQ(animation->update(0.05f, 1.0f, false), 0u);
    EXPECT_TRUE(animation->getMarkersHit().empty()) << "the list holds only this update's markers";

    // 0.95 + 0.6 wraps to 0.55: the wrap rewinds the markers, but markers are
    // only checked before the wrap, so the ones at 0.5 wait for the next update.
    EXPECT_EQ(animation->update(0.6f, 1.0f, false), static_cast<unsigned int>(AET_LOOPED));
    // No time passes here. The update only catches up with the markers between the wrap and 0.55,
    // which shows that they are delayed by one update and not lost.
    EXPECT_EQ(animation->update(0.0f, 1.0f, false), static_cast<unsigned int>(AET_MARKER));
    EXPECT_EQ(animation->getMarkersHit(), (std::vector<int32_t>{1, 2}));
}

TEST_F(AnimationTest, StartingPartWaySkipsEarlierMarkersButFiresOneAtTheStart)
{
    std::unique_ptr<Animation> animation = rampAnimation();
    animation->addMarker(0.3f, 1);
    animation->addMarker(0.5f, 2);
    animation->addMarker(0.7f, 3);
    animation->play(APM_ONCE, 0.5f, 0, ABM_SET);
    // The first update fires the marker at the start time even with a step of 0, while the one at
    // 0.3 counts as already passed. The next update goes from 0.5 to 0.8 and meets the one at 0.7.
    EXPECT_EQ(animation->update(0.0f, 1.0f, false), static_cast<unsigned int>(AET_MARKER));
    EXPECT_EQ(animation->getMarkersHit(), std::vector<int32_t>{2});
    animation->update(0.3f, 1.0f, false);
    EXPECT_EQ(animation->getMarkersHit(), std::vector<int32_t>{3});
}

TEST_F(AnimationTest, ForcedFpsAppliesTheTracksAtWholeFrames)
{
    struct Case {
        float fps;
        bool snap;
        float applyTime;
    };
    // Snapping without an fps has no frames to snap to.
    const Case cases[] = {{10.0f, true, 0.3f}, {10.0f, false, 0.37f}, {0.0f, true, 0.37f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fps " << c.fps << " snap " << c.snap);
        std::unique_ptr<Animation> animation = rampAnimation();
        animation->setFps(c.fps);
        animation->setSnapToFrames(c.snap);
        animation->play(APM_ONCE, 0.0f, 0, ABM_SET);
        animation->update(0.37f, 1.0f, false);
        // Only the time given to the tracks is snapped. The play time keeps its full precision, or
        // steps shorter than a frame would never add up.
        EXPECT_FLOAT_EQ(animation->getTime(), 0.37f);
        EXPECT_NEAR(animation->getApplyTime(), c.applyTime, 1e-6f);
        EXPECT_NEAR(value, c.applyTime, 1e-6f);
    }
}

TEST_F(AnimationTest, PausedAnimationHoldsItsPoseAndTime)
{
    std::unique_ptr<Animation> animation = rampAnimation();
    animation->play(APM_ONCE, 0.0f, 0, ABM_SET);
    animation->update(0.4f, 1.0f, false);
    animation->pause();
    EXPECT_EQ(events.entries.back().type, AET_PAUSED);

    // An obviously wrong value shows that the paused update still writes: 0.4 from the curve times
    // the weight 0.5 gives 0.2. A paused animation can thus still take part in a blend.
    value = 99.0f;
    EXPECT_EQ(animation->update(0.3f, 0.5f, false), 0u);
    EXPECT_FLOAT_EQ(animation->getTime(), 0.4f);
    EXPECT_FLOAT_EQ(value, 0.2f) << "applied at the held time with this update's weight";
}

TEST_F(AnimationTest, PlayAfterAPingPongEndedOnItsWayBackRunsForward)
{
    std::unique_ptr<Animation> animation = rampAnimation();
    animation->play(APM_PINGPONG, 0.0f, 0, ABM_SET);
    // 1.5 bounces to 0.5 on the way back, and a further 1.0 takes it below 0, so the run ends with
    // its direction still backward.
    animation->update(1.5f, 1.0f, false);
    animation->update(1.0f, 1.0f, false);
    ASSERT_FALSE(animation->isPlaying());
    ASSERT_FALSE(animation->isForward());

    // play has to reset the direction. With the old one kept, a step of 0.25 from 0 would move the
    // time below zero.
    animation->play(APM_LOOP, 0.0f, 0, ABM_SET);
    EXPECT_TRUE(animation->isForward());
    animation->update(0.25f, 1.0f, false);
    EXPECT_FLOAT_EQ(animation->getTime(), 0.25f);
}

TEST_F(AnimationTest, CopyKeepsThePlayingStateWithTracksOfItsOwn)
{
    std::unique_ptr<Animation> original = rampAnimation();
    original->addMarker(0.9f, 7);
    original->play(APM_LOOP, 0.0f, 3, ABM_ADD);
    // 1.2 wraps to 0.2 and uses one of the three loops, leaving two.
    original->update(1.2f, 1.0f, false);
    ASSERT_EQ(original->getLoopsPlayed(), 1);

    std::unique_ptr<Animation> copy(new Animation(*original));
    EXPECT_EQ(copy->getName(), "ramp");
    EXPECT_FLOAT_EQ(copy->getTime(), original->getTime());
    // The copy takes over the loops still to go but counts the played ones from zero.
    EXPECT_EQ(copy->getLoopsRemaining(), 2);
    EXPECT_EQ(copy->getLoopsPlayed(), 0);
    EXPECT_EQ(copy->getBlendMode(), ABM_ADD);
    EXPECT_TRUE(copy->isPlaying());
    ASSERT_EQ(copy->getNumericTracks().size(), 1u);
    // The track objects must differ, because each animation deletes its own, while the loaded
    // curve is shared between them.
    EXPECT_NE(copy->getNumericTracks()[0], original->getNumericTracks()[0]);
    EXPECT_EQ(copy->getNumericTracks()[0]->getCurve(), original->getNumericTracks()[0]->getCurve());

    // The original goes before the copy is used, so any pointer the copy still had into it would
    // show up here. The blend mode is add, so value is cleared to give the sum a known base.
    original.reset();
    value = 0.0f;
    // The copy goes on from 0.2 to 0.9, which reaches the marker at 0.9 and adds 0.9 to the
    // cleared value.
    copy->update(0.7f, 1.0f, false);
    EXPECT_EQ(copy->getMarkersHit(), std::vector<int32_t>{7});
    EXPECT_NEAR(value, 0.9f, 1e-5f) << "the copied track still drives the shared target (added)";
}

class AnimationSpriteTest : public AnimationTest {
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        sprite.addAnimation(AnimationTestSupport::stillFlipBook("stand"));
        sprite.addAnimation(AnimationTestSupport::stillFlipBook("walk"));
        sprite.addAnimation(AnimationTestSupport::stillFlipBook("jump"));
    }

    // The animation takes over the track, and the returned pointer is only for looking at it.
    // Events are numbered in the order of adding: 0 is stand, 1 is walk, 2 is jump. The names must
    // match the flip-books added in SetUp.
    SpriteAnimationTrack* addTrack(Animation& animation)
    {
        SpriteAnimationTrack* track = new SpriteAnimationTrack(&sprite);
        track->addSpriteAnimationEvent(0.0f, "stand", false, 0.0f, false);
        track->addSpriteAnimationEvent(0.4f, "walk", false, 0.0f, false);
        track->addSpriteAnimationEvent(0.8f, "jump", false, 0.0f, false);
        animation.addSpriteTrack(track);
        return track;
    }

    std::string currentFlipBook() const
    {
        // Before the first event has fired there is no current flip-book, and the result is an
        // empty string.
        return sprite.getCurrentAnimation() ? sprite.getCurrentAnimation()->getName() : "";
    }

    // The tracks keep a pointer to this sprite, so it has to outlive the animations that the tests
    // create.
    Sprite sprite{"sprite", Vector2(), 0.0f, Vector2(1.0f, 1.0f), 0};
};

TEST_F(AnimationSpriteTest, StartingPartWayFiresTheFlipBooksDueByThenEveryTime)
{
    std::unique_ptr<Animation> animation = rampAnimation();
    SpriteAnimationTrack* track = addTrack(*animation);

    animation->play(APM_ONCE, 0.5f, 0, ABM_SET);
    // At 0.5 both stand and walk are due. walk is the later one and stays, and as its own time is
    // 0.4 it starts 0.1 in.
    EXPECT_EQ(track->getLastEvent(), 1);
    EXPECT_EQ(currentFlipBook(), "walk");
    EXPECT_NEAR(sprite.getCurrentAnimation()->getTime(), 0.1f, 1e-6f) << "a late event starts where it would be";

    animation->update(0.6f, 1.0f, false);
    EXPECT_EQ(currentFlipBook(), "jump");

    // A second start part-way in must not depend on where the first run got to.
    animation->play(APM_ONCE, 0.5f, 0, ABM_SET);
    // The first run left the track at event 2. If play did not rewind it, no event up to 0.5 would
    // count as new and jump would stay.
    EXPECT_EQ(currentFlipBook(), "walk");
}

TEST_F(AnimationSpriteTest, LoopRewindsTheSpriteTracks)
{
    std::unique_ptr<Animation> animation = rampAnimation();
    addTrack(*animation);
    animation->play(APM_LOOP, 0.0f, -1, ABM_SET);
    animation->update(0.0f, 1.0f, false);
    EXPECT_EQ(currentFlipBook(), "stand");
    animation->update(0.9f, 1.0f, false);
    EXPECT_EQ(currentFlipBook(), "jump");
    // 0.9 + 0.2 wraps to 0.1, and stand starts within the same update. Markers behave differently:
    // those between 0 and the wrapped time wait for the next update.
    animation->update(0.2f, 1.0f, false);
    EXPECT_EQ(currentFlipBook(), "stand");

    animation->setSpriteTracksOff(true);
    // This step brings the time to about 0.4, where walk is due, so it is the switch that keeps
    // stand in place.
    animation->update(0.3f, 1.0f, false);
    EXPECT_EQ(currentFlipBook(), "stand") << "a fading animation starts no flip-books";
}

TEST_F(AnimationSpriteTest, CopyPropertiesOfTheSameAnimationTakesTheSpriteTrackPositions)
{
    std::unique_ptr<Animation> animation = rampAnimation("walkCycle");
    SpriteAnimationTrack* track = addTrack(*animation);
    std::unique_ptr<Animation> copy(new Animation(*animation));
    // Only the copy is played. The original has not started, so whatever it shows after
    // copyProperties must have come from the copy.
    copy->play(APM_ONCE, 0.0f, 0, ABM_SET);
    copy->update(0.5f, 1.0f, false);

    animation->copyProperties(*copy);
    // By 0.5 the copy's track had fired stand and walk, which leaves its last event at 1.
    EXPECT_EQ(track->getLastEvent(), 1);
    EXPECT_FLOAT_EQ(animation->getTime(), 0.5f);
    EXPECT_TRUE(animation->isPlaying());

    std::unique_ptr<Animation> other = rampAnimation("other");
    addTrack(*other);
    other->copyProperties(*copy);
    // A last event of -1 means that none has fired. Track positions are taken over by index, which
    // makes sense only between animations with the same tracks, and the name is what decides that.
    EXPECT_EQ(other->getSpriteTracks()[0]->getLastEvent(), -1) << "another animation's tracks do not match ours";
    // The name itself is copied as well, so the comparison has to come before the name is
    // overwritten. A second copyProperties from the same source would then find equal names.
    EXPECT_EQ(other->getName(), "walkCycle");
}

} // namespace
