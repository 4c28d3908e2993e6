/*
 * Drives an AnimationManager through plain plays, cross-fades, listener calls and replaced
 * animations, and checks the result in two floats and a log of events. Animations write to the
 * floats through numeric tracks with simple curves, so an expected value can be worked out by hand
 * from the play time and the fade weight. Most tests create their animations first, start one,
 * step the manager with update and clear the log where earlier events would get in the way.
 */
#include "AnimationTestSupport.h"

#include "Animation/AnimationManager.h"
#include "Animation/NumericAnimationTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Torvane;
using AnimationTestSupport::EventLog;

namespace {

class AnimationManagerTest : public AnimationTestSupport::AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // The ramp's value equals its time, which makes the applied time readable. The other
        // curves are flat, so any change in what they produce comes from blending alone.
        addCurve("/Curves/ramp.xml", {{0.0f, 0.0f}, {1.0f, 1.0f}});
        addCurve("/Curves/ten.xml", {{0.0f, 10.0f}, {1.0f, 10.0f}});
        addCurve("/Curves/twenty.xml", {{0.0f, 20.0f}, {1.0f, 20.0f}});
        addCurve("/Curves/five.xml", {{0.0f, 5.0f}, {1.0f, 5.0f}});
        // The address of the log is also the key by which a test can remove it again.
        manager.addListener(&events, events.callback());
    }

    // The returned pointer belongs to the manager. It becomes invalid as soon as another animation
    // is stored under the same name.
    Animation* create(const std::string& name, const std::string& curve, float* target)
    {
        Animation* animation = manager.createAnimation(name);
        drive(animation, curve, target);
        return animation;
    }

    // Called again on the same animation, this adds a further track, so one animation can drive
    // several targets. The animation takes over the track, while the target is only pointed at.
    void drive(Animation* animation, const std::string& curve, float* target)
    {
        NumericAnimationTrack* track = new NumericAnimationTrack();
        track->setTarget(target);
        track->loadCurve(curve);
        animation->addNumericTrack(track);
    }

    AnimationManager manager;
    EventLog events;
    float value = 0.0f;
    float other = 0.0f;
};

TEST_F(AnimationManagerTest, PlayAppliesTheStartPoseAndReportsBeganBeforeTheStartEvents)
{
    Animation* ramp = create("ramp", "/Curves/ramp.xml", &value);
    ramp->addMarker(0.5f, 4);
    // The start time lies exactly on the marker, which therefore fires within the play call, after
    // began. No update is needed for the pose either.
    manager.playAnimation("ramp", 0.5f, APM_ONCE, 0);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(events.entries, (std::vector<EventLog::Entry>{{ramp, -1, AET_BEGAN}, {ramp, 4, AET_MARKER}}));

    manager.update(0.3f);
    events.entries.clear();
    // The time had reached 0.8. After the restart at 0 only began is reported, as the marker at
    // 0.5 is still ahead.
    manager.playAnimation("ramp", APM_ONCE, 0);
    EXPECT_FLOAT_EQ(ramp->getTime(), 0.0f) << "playing the current animation restarts it";
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_EQ(events.types(), std::vector<AnimationEventType>{AET_BEGAN});

    manager.pauseCurrentAnimation();
    EXPECT_EQ(events.entries.back(), (EventLog::Entry{ramp, -1, AET_PAUSED}));
    EXPECT_FALSE(ramp->isPlaying());
}

TEST_F(AnimationManagerTest, CrossFadeBlendsOutgoingAndIncomingByTheFadedTime)
{
    create("a", "/Curves/ten.xml", &value);
    Animation* b = create("b", "/Curves/twenty.xml", &value);
    drive(b, "/Curves/five.xml", &other);
    manager.playAnimation("a", APM_LOOP, -1);
    manager.crossFade("b", 0.0f, 0.25f, APM_LOOP, -1);
    EXPECT_TRUE(manager.isCrossFading());
    EXPECT_EQ(manager.getCurrentAnimation(), b);
    EXPECT_EQ(b->getBlendMode(), ABM_ADD);

    // value: a sets 10 x (1 - f), b adds 20 x f. other: only b adds 5 x f,
    // on top of what it had.
    const float expectedValue[] = {14.0f, 18.0f};
    // With f = 0.1 / 0.25 = 0.4, value is 10 x 0.6 + 20 x 0.4 = 14 and other is 0 + 5 x 0.4 = 2.
    // With f = 0.8 they are 2 + 16 = 18 and 2 + 5 x 0.8 = 6. value starts afresh each time because
    // a sets it, whereas nothing sets other, so it piles up.
    const float expectedOther[] = {2.0f, 6.0f};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        manager.update(0.1f);
        EXPECT_NEAR(value, expectedValue[i], 1e-4f);
        EXPECT_NEAR(other, expectedOther[i], 1e-4f);
    }

    manager.update(0.1f);
    EXPECT_FALSE(manager.isCrossFading()) << "fade time 0.3 is past 0.25";
    EXPECT_NEAR(value, 18.0f, 1e-4f) << "the update that ends the fade applies nothing";
    EXPECT_EQ(b->getBlendMode(), ABM_SET);

    // Now b sets instead of adding, so other drops from the piled-up 6 to the curve's own 5.
    manager.update(0.1f);
    EXPECT_FLOAT_EQ(value, 20.0f);
    EXPECT_FLOAT_EQ(other, 5.0f);
}

TEST_F(AnimationManagerTest, CrossFadeIntoItselfFadesInACopyThatHandsItsStateBack)
{
    Animation* ramp = create("ramp", "/Curves/ramp.xml", &value);
    manager.playAnimation("ramp", APM_LOOP, -1);
    manager.update(0.6f);
    events.entries.clear();

    // One animation object has a single play time and cannot fade out and in at once, hence the
    // copy. It is also the copy that appears in the began event, so a listener comparing pointers
    // will not see ramp here.
    manager.crossFade("ramp", 0.0f, 0.25f, APM_LOOP, -1);
    Animation* copy = manager.getCurrentAnimation();
    ASSERT_NE(copy, ramp);
    EXPECT_TRUE(manager.isCurrentACopy());
    EXPECT_EQ(manager.getFadingAnimation(), ramp);
    EXPECT_EQ(events.entries, (std::vector<EventLog::Entry>{{copy, -1, AET_BEGAN}}));

    manager.update(0.1f);
    EXPECT_FLOAT_EQ(ramp->getTime(), 0.7f) << "the original plays on from where it was";
    EXPECT_FLOAT_EQ(copy->getTime(), 0.1f);
    EXPECT_NEAR(value, 0.7f * 0.6f + 0.1f * 0.4f, 1e-5f);

    // A second fade into itself while the copy fades in: the original takes
    // the copy's state and fades out, the same copy starts over.
    manager.crossFade("ramp", 0.0f, 0.25f, APM_LOOP, -1);
    EXPECT_EQ(manager.getCurrentAnimation(), copy);
    // The 0.1 is the copy's time before it was started over; ramp's own 0.7 is given up.
    EXPECT_FLOAT_EQ(ramp->getTime(), 0.1f);

    // Two updates bring the fade to 0.2 and the copy to time 0.2. The third takes the fade to 0.3,
    // past 0.25, which ends it without moving the play time, so ramp takes over at 0.2 and not at
    // 0.3.
    manager.update(0.1f);
    manager.update(0.1f);
    manager.update(0.1f);
    EXPECT_FALSE(manager.isCrossFading());
    EXPECT_FALSE(manager.isCurrentACopy());
    EXPECT_EQ(manager.getCurrentAnimation(), ramp);
    EXPECT_FLOAT_EQ(ramp->getTime(), 0.2f) << "the copy's state carries on";
    EXPECT_EQ(ramp->getBlendMode(), ABM_SET);
}

TEST_F(AnimationManagerTest, CrossFadeWithNothingPlayingStartsAtOnceAtTheStartTime)
{
    Animation* ramp = create("ramp", "/Curves/ramp.xml", &value);
    // There is nothing to fade out, so this acts as a plain play at 0.5 with the pose applied at
    // once, and the fade length has no effect.
    manager.crossFade("ramp", 0.5f, 0.25f, APM_ONCE, 0);
    EXPECT_FALSE(manager.isCrossFading());
    EXPECT_EQ(manager.getCurrentAnimation(), ramp);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(events.entries, (std::vector<EventLog::Entry>{{ramp, -1, AET_BEGAN}})) << "began is reported once";
}

TEST_F(AnimationManagerTest, ZeroLengthFadeEndsAtTheNextUpdate)
{
    create("a", "/Curves/ten.xml", &value);
    create("b", "/Curves/twenty.xml", &value);
    manager.playAnimation("a", APM_LOOP, -1);
    manager.crossFade("b", 0.0f, 0.0f, APM_LOOP, -1);
    // Two updates are needed even with no time passing: the first ends the fade and applies
    // nothing, and the second lets b set its value.
    manager.update(0.0f);
    EXPECT_FALSE(manager.isCrossFading());
    manager.update(0.0f);
    EXPECT_FLOAT_EQ(value, 20.0f);
}

TEST_F(AnimationManagerTest, UpdateReportsLoopedAndFinishedBeforeTheMarkersPassed)
{
    Animation* ramp = create("ramp", "/Curves/ramp.xml", &value);
    ramp->addMarker(0.95f, 1);
    ramp->addMarker(0.97f, 2);
    manager.playAnimation("ramp", APM_LOOP, 1);
    manager.update(0.9f);
    events.entries.clear();

    // The time goes from 0.9 to 1.1, past both markers and then round to 0.1. The markers lie
    // before the wrap, yet the loop is reported first, so a listener cannot read the order of one
    // update as the order in time.
    manager.update(0.2f);
    EXPECT_EQ(events.entries, (std::vector<EventLog::Entry>{
                                  {ramp, -1, AET_LOOPED}, {ramp, 1, AET_MARKER}, {ramp, 2, AET_MARKER}}));

    events.entries.clear();
    // The single loop has been used up, so passing the end again finishes the animation instead of
    // wrapping it.
    manager.update(1.0f);
    EXPECT_EQ(events.entries, (std::vector<EventLog::Entry>{
                                  {ramp, -1, AET_FINISHED}, {ramp, 1, AET_MARKER}, {ramp, 2, AET_MARKER}}));
}

TEST_F(AnimationManagerTest, ListenersAreCalledInKeyOrderAndNotAfterTheyLeave)
{
    create("ramp", "/Curves/ramp.xml", &value);
    // Only the two listeners below should be called; the log plays no part in this test.
    manager.removeListener(&events);
    std::vector<int> calls;
    struct Listener {
        std::vector<int>* calls;
        int id;
        AnimationManager* manager;
        // Key of a listener to remove while the report is still going on, or null to remove none.
        void* dropOnCall;
        void onEvent(void*)
        {
            calls->push_back(id);
            if (dropOnCall)
                manager->removeListener(dropOnCall);
        }
    };
    // Elements of an array have rising addresses, which fixes the key order. They are added in
    // reverse below, so that a call order of 0 then 1 cannot come from the order of adding.
    Listener listeners[2] = {{&calls, 0, &manager, &listeners[1]}, {&calls, 1, &manager, nullptr}};
    manager.addListener(&listeners[1], SharedPtr<Callback>(new MemberCallback<Listener>(&listeners[1], &Listener::onEvent)));
    manager.addListener(&listeners[0], SharedPtr<Callback>(new MemberCallback<Listener>(&listeners[0], &Listener::onEvent)));

    listeners[0].dropOnCall = nullptr;
    manager.playAnimation("ramp", APM_ONCE, 0);
    EXPECT_EQ(calls, (std::vector<int>{0, 1})) << "the lower key address first";

    calls.clear();
    // Listener 0 now removes listener 1 before its turn. The report has to cope with its listener
    // list changing under it and must not call an entry that has just gone.
    listeners[0].dropOnCall = &listeners[1];
    manager.playAnimation("ramp", APM_ONCE, 0);
    EXPECT_EQ(calls, std::vector<int>{0}) << "a listener removed during the report is not called";
}

TEST_F(AnimationManagerTest, UnknownNamesAreRefusedWithoutChangingWhatPlays)
{
    Animation* ramp = create("ramp", "/Curves/ramp.xml", &value);
    EXPECT_EQ(manager.getAnimation("missing"), nullptr);
    manager.playAnimation("ramp", APM_LOOP, -1);
    manager.update(0.3f);
    events.entries.clear();

    // Neither call stops or restarts ramp, and neither reports an event: the name is checked
    // before anything about the current play is touched.
    manager.playAnimation("missing", APM_ONCE, 0);
    manager.crossFade("missing", 0.0f, 0.5f, APM_ONCE, 0);
    EXPECT_EQ(manager.getCurrentAnimation(), ramp);
    EXPECT_FALSE(manager.isCrossFading());
    EXPECT_FLOAT_EQ(ramp->getTime(), 0.3f);
    EXPECT_TRUE(events.entries.empty());
}

TEST_F(AnimationManagerTest, StoringUnderATakenNameReplacesAndDeletesTheOldAnimation)
{
    create("a", "/Curves/ten.xml", &value);
    create("b", "/Curves/twenty.xml", &value);
    manager.playAnimation("a", APM_LOOP, -1);
    manager.crossFade("b", 0.0f, 1.0f, APM_LOOP, -1);

    // The outgoing one goes: the fade ends and the incoming one sets alone.
    Animation* newA = create("a", "/Curves/five.xml", &other);
    // The first animation called a has been deleted by now, along with its part in the fade. From
    // here on only newA may be used for that name.
    EXPECT_EQ(manager.getAnimation("a"), newA);
    EXPECT_FALSE(manager.isCrossFading());
    EXPECT_EQ(manager.getCurrentAnimation()->getBlendMode(), ABM_SET);

    // The current one goes: nothing plays until the next play.
    Animation* newB = new Animation("b", nullptr);
    manager.addAnimation(newB);
    EXPECT_EQ(newB->getManager(), &manager);
    EXPECT_EQ(manager.getCurrentAnimation(), nullptr);
    // Updating with no current animation must do nothing. The following line stores the very
    // object that is already there, which must not be taken for a replacement, or it would be
    // deleted while still in use.
    manager.update(0.1f);
    manager.addAnimation(newB);
    EXPECT_EQ(manager.getAnimation("b"), newB) << "storing the same animation again keeps it";

    // A copy made for a fade into itself goes with the animation it copies.
    manager.playAnimation("a", APM_LOOP, -1);
    manager.crossFade("a", 0.0f, 1.0f, APM_LOOP, -1);
    ASSERT_TRUE(manager.isCurrentACopy());
    // This deletes newA, and the copy that was playing goes with it. The manager must drop its
    // current animation too, or the next update would use a deleted object.
    manager.createAnimation("a");
    EXPECT_EQ(manager.getCurrentAnimation(), nullptr);
    EXPECT_FALSE(manager.isCurrentACopy());
}

} // namespace
