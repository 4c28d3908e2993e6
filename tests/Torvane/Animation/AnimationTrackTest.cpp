/*
 * Checks how numeric, node and sprite tracks turn a time into a changed target. Numeric and node
 * tracks sample curves, scale them by a weight, and set or add the result, while sprite tracks
 * start flip-books as their event times come due. The fixtures supply small curves and a sprite
 * with three still flip-books, and the tests apply tracks directly or through an owning animation.
 * Sprite tracks remember the last event they fired, so a test has to rewind before it replays an
 * earlier time.
 */
#include "AnimationTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/NodeAnimationTrack.h"
#include "Animation/NumericAnimationTrack.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Graphics/Sprite.h"
#include "SceneGraph/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Torvane;

namespace {

class AnimationTrackTest : public AnimationTestSupport::AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // Each curve holds one constant value, so the sampled time does not affect the expected
        // results. What differs is the last key, which sets the length: 2 for seven.xml, 0.5 for
        // four.xml.
        addCurve("/Curves/three.xml", {{0.0f, 3.0f}, {1.0f, 3.0f}});
        addCurve("/Curves/minusTwoPointSeven.xml", {{0.0f, -2.7f}});
        addCurve("/Curves/huge.xml", {{0.0f, 1e12f}});
        addCurve("/Curves/seven.xml", {{0.0f, 7.0f}, {2.0f, 7.0f}});
        addCurve("/Curves/two.xml", {{0.0f, 2.0f}});
        addCurve("/Curves/four.xml", {{0.0f, 4.0f}, {0.5f, 4.0f}});
    }
};

TEST_F(AnimationTrackTest, NumericTrackSetsOrAddsWeightedValuesToFloatsAndTruncatedInts)
{
    struct Case {
        const char* curve;
        bool isInt;
        AnimationBlendMode blend;
        float weight;
        bool screenSpace;
        float start;
        float afterOne;
        float afterTwo;
    };
    // Every case is applied twice, which separates setting from adding. Half of 3 is 1.5, cut to 1
    // for an int: ABM_SET gives 1 both times, ABM_ADD gives 1 and then 2. Truncation goes towards
    // zero, so -2.7 becomes -2. Screen space negates the value: the float that starts at 1 goes to
    // -0.5 and then to -2.
    const Case cases[] = {
        {"/Curves/three.xml", true, ABM_ADD, 0.5f, false, 0.0f, 1.0f, 2.0f},
        {"/Curves/three.xml", true, ABM_SET, 0.5f, false, 9.0f, 1.0f, 1.0f},
        {"/Curves/three.xml", true, ABM_SET, 0.5f, true, 9.0f, -1.0f, -1.0f},
        {"/Curves/minusTwoPointSeven.xml", true, ABM_SET, 1.0f, false, 0.0f, -2.0f, -2.0f},
        {"/Curves/three.xml", false, ABM_SET, 0.5f, false, 9.0f, 1.5f, 1.5f},
        {"/Curves/three.xml", false, ABM_ADD, 0.5f, true, 1.0f, -0.5f, -2.0f},
        // Curves are data: a value beyond the int range is held at its end.
        {"/Curves/huge.xml", true, ABM_ADD, 1.0f, false, 0.0f, 2147483520.0f, 2147483647.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curve << (c.isInt ? " int" : " float") << " blend " << c.blend
                                        << " screen " << c.screenSpace);
        float f = c.start;
        int32_t i = static_cast<int32_t>(c.start);
        // A new track for each case, aimed at just one of the two locals.
        NumericAnimationTrack track;
        if (c.isInt)
            track.setTarget(&i);
        else
            track.setTarget(&f);
        track.loadCurve(c.curve);
        // The comma operator makes apply run before the target is read, and the conditional
        // converts the int to float, so both target types share one comparison.
        const float afterOne = (track.apply(c.blend, 0.5f, c.weight, 1.0f, c.screenSpace), c.isInt ? i : f);
        const float afterTwo = (track.apply(c.blend, 0.5f, c.weight, 1.0f, c.screenSpace), c.isInt ? i : f);
        EXPECT_FLOAT_EQ(afterOne, c.afterOne);
        EXPECT_FLOAT_EQ(afterTwo, c.afterTwo);
    }
}

TEST_F(AnimationTrackTest, CurvesArrivingLaterLengthenTheTracksAndTheirAnimation)
{
    // Holds the files back until deliver(), so the tracks join the animation before their curves
    // exist.
    files.deferred = true;
    Node node("node", 0);
    float value = 0.0f;
    Animation animation("late", nullptr);

    NumericAnimationTrack* numeric = new NumericAnimationTrack();
    numeric->setTarget(&value);
    numeric->loadCurve("/Curves/three.xml");
    animation.addNumericTrack(numeric);
    NodeAnimationTrack* nodeTrack = new NodeAnimationTrack(&node);
    nodeTrack->loadCurve(NTLA_ANGLE, "/Curves/seven.xml");
    nodeTrack->loadCurve(NTLP_POSITION, "/Curves/missing.xml", "/Curves/four.xml");
    animation.addNodeTrack(nodeTrack);
    EXPECT_FLOAT_EQ(animation.getLength(), 0.0f);

    // Until the curves arrive the default curve stands in with 0.
    animation.play(APM_ONCE, 0.0f, 0, ABM_SET);
    animation.update(0.1f, 1.0f, false);
    EXPECT_FLOAT_EQ(value, 0.0f);

    files.deliver();
    EXPECT_FLOAT_EQ(nodeTrack->getLength(), 2.0f);
    // The animation's length follows its tracks even though they were added with length 0. The
    // curves end at 1, 2 and 0.5, and the longest one decides.
    EXPECT_FLOAT_EQ(animation.getLength(), 2.0f);

    // The missing curve is refused and reads 0; the others drive the node.
    animation.update(0.1f, 1.0f, false);
    EXPECT_FLOAT_EQ(value, 3.0f);
    // x comes from the missing curve and y from four.xml, so one failed axis does not stop the
    // other.
    EXPECT_EQ(node.getLocalPosition(), Vector2(0.0f, 4.0f));
}

TEST_F(AnimationTrackTest, NodeTrackWrapsItsAngleAndTurnsItAroundInScreenSpace)
{
    Node node("node", 0);
    node.setLocalPosition(Vector2(3.0f, 4.0f));
    node.setLocalScale(Vector2(2.0f, 2.0f));
    NodeAnimationTrack track(&node);
    track.loadCurve(NTLA_ANGLE, "/Curves/seven.xml");
    // Only the channel that was given a curve is flagged, and position and scale are checked at
    // the end to have kept their values.
    EXPECT_EQ(track.getFlags(), static_cast<uint32_t>(NodeAnimationTrack::FLAG_ANGLE));

    // 7 radians is more than half a turn, so one full turn comes off and leaves about 0.717.
    // Screen space flips the sign, and adding half of 0.717 to -0.717 then gives about -0.358.
    track.apply(ABM_SET, 0.0f, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(node.getLocalAngle(), 7.0f - 6.2831855f);
    track.apply(ABM_SET, 0.0f, 1.0f, 1.0f, true);
    EXPECT_FLOAT_EQ(node.getLocalAngle(), -(7.0f - 6.2831855f));
    track.apply(ABM_ADD, 0.0f, 0.5f, 1.0f, false);
    EXPECT_FLOAT_EQ(node.getLocalAngle(), -0.5f * (7.0f - 6.2831855f));

    EXPECT_EQ(node.getLocalPosition(), Vector2(3.0f, 4.0f)) << "an angle track leaves position and scale alone";
    EXPECT_EQ(node.getLocalScale(), Vector2(2.0f, 2.0f));
}

// The range excludes -pi and includes pi, so -pi maps to pi. Several turns are removed as well:
// three turns plus 1 comes back as 1.
TEST_F(AnimationTrackTest, AnglesAreBroughtIntoTheHalfOpenTurnAroundZero)
{
    const float pi = 3.1415927f;
    const struct {
        float in;
        float out;
    } cases[] = {
        {7.0f, 7.0f - 6.2831855f}, {-7.0f, -7.0f + 6.2831855f}, {pi, pi}, {-pi, pi}, {1.0f, 1.0f},
        {3.0f * 6.2831855f + 1.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(NodeAnimationTrack::wrapAngle(c.in), c.out, 1e-5f) << c.in;

    // Far out a single turn no longer changes the value; it must still end.
    for (float far : {1e30f, -1e30f}) {
        // Neighbouring floats near 1e30 lie much further apart than a full turn, so no particular
        // angle can be expected and only the range is checked.
        const float wrapped = NodeAnimationTrack::wrapAngle(far);
        EXPECT_GT(wrapped, -pi);
        EXPECT_LE(wrapped, pi);
    }
}

TEST_F(AnimationTrackTest, NodeTrackSetsOrOffsetsPositionAndScaleByTheWeight)
{
    Node node("node", 0);
    NodeAnimationTrack track(&node);
    track.loadCurve(NTLP_POSITION, "/Curves/two.xml", "/Curves/four.xml");
    track.loadCurve(NTLP_SCALE, "/Curves/four.xml", "/Curves/two.xml");
    EXPECT_EQ(track.getFlags(), static_cast<uint32_t>(NodeAnimationTrack::FLAG_POSITION |
                                                      NodeAnimationTrack::FLAG_SCALE));

    // Half of the curve values (2, 4) and (4, 2) gives position (1, 2) and scale (2, 1). The
    // ABM_ADD pass below adds the same amounts again, so scale is offset by a sum, not multiplied.
    track.apply(ABM_SET, 0.0f, 0.5f, 1.0f, true);
    EXPECT_EQ(node.getLocalPosition(), Vector2(1.0f, 2.0f)) << "screen space does not mirror positions";
    EXPECT_EQ(node.getLocalScale(), Vector2(2.0f, 1.0f));
    track.apply(ABM_ADD, 0.0f, 0.5f, 1.0f, false);
    EXPECT_EQ(node.getLocalPosition(), Vector2(2.0f, 4.0f));
    EXPECT_EQ(node.getLocalScale(), Vector2(4.0f, 2.0f));

    NodeAnimationTrack set(&node);
    SharedPtr<Curve> x;
    SharedPtr<Curve> y;
    CurveManager::getManager()->getCurve(&x, "/Curves/four.xml", SharedPtr<Callback>());
    CurveManager::getManager()->getCurve(&y, "/Curves/seven.xml", SharedPtr<Callback>());
    set.setCurve(NTLP_POSITION, x, y);
    // With curves of different lengths on the two axes, the longer one counts: 2 from seven.xml
    // against 0.5 from four.xml.
    EXPECT_FLOAT_EQ(set.getLength(), 2.0f);
    set.apply(ABM_SET, 0.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(node.getLocalPosition(), Vector2(4.0f, 7.0f));
}

class SpriteTrackTest : public AnimationTrackTest {
protected:
    void SetUp() override
    {
        AnimationTrackTest::SetUp();
        for (const char* name : {"stand", "walk", "wave"})
            sprite.addAnimation(AnimationTestSupport::stillFlipBook(name));
        // A mode other than PM_LOOP is needed here, so that a looping event's override and its
        // later undoing can both be seen.
        sprite.getAnimation("walk")->mPlaybackMode = SpriteAnimation::PM_ONCE;
    }

    std::string current() const
    {
        return sprite.getCurrentAnimation() ? sprite.getCurrentAnimation()->getName() : "";
    }

    Sprite sprite{"hero", Vector2(), 0.0f, Vector2(1.0f, 1.0f), 0};
};

TEST_F(SpriteTrackTest, EventsFireWhenDueWithinATolerance)
{
    SpriteAnimationTrack track(&sprite);
    track.addSpriteAnimationEvent(0.0f, "stand", false, 0.0f, false);
    track.addSpriteAnimationEvent(1.0f, "walk", false, 0.0f, false);
    EXPECT_FLOAT_EQ(track.getLength(), 1.0f);

    // The event at 1 is still 1e-4 away, well outside the tolerance, so only the first one fires.
    track.apply(0.9999f);
    EXPECT_EQ(track.getLastEvent(), 0);
    EXPECT_EQ(current(), "stand");

    track.rewind();
    // Both events are due after the rewind and a single apply runs through them in order, ending
    // on the later one.
    track.apply(1.000005f);
    EXPECT_EQ(track.getLastEvent(), 1);
    EXPECT_EQ(current(), "walk");
    EXPECT_NEAR(sprite.getCurrentAnimation()->getTime(), 0.000005f, 1e-7f) << "started where it would be by now";
    EXPECT_FALSE(sprite.getAnimation("stand")->isPlaying()) << "each event stops the flip-book before it";

    track.rewind();
    track.apply(0.999995f);
    EXPECT_EQ(current(), "walk") << "an event less than 1e-5 s away counts as due";
}

TEST_F(SpriteTrackTest, SingleFrameAndLoopingEvents)
{
    SpriteAnimationTrack track(&sprite);
    track.addSpriteAnimationEvent(0.0f, "walk", true, 0.0f, false);
    track.addSpriteAnimationEvent(0.5f, "wave", false, 0.25f, true);
    track.addSpriteAnimationEvent(1.0f, "walk", false, 0.0f, false);

    track.apply(0.1f);
    EXPECT_EQ(sprite.getAnimation("walk")->mPlaybackMode, SpriteAnimation::PM_LOOP);

    track.apply(0.6f);
    SharedPtr<SpriteAnimation> wave = sprite.getAnimation("wave");
    EXPECT_EQ(current(), "wave");
    EXPECT_FALSE(wave->isPlaying()) << "a single frame is shown paused";
    // The event is 0.1 late, yet the time stays at 0.25 and does not become 0.35, since a single
    // frame does not advance.
    EXPECT_FLOAT_EQ(wave->getTime(), 0.25f) << "at its offset, however late";
    EXPECT_EQ(sprite.getAnimation("walk")->mPlaybackMode, SpriteAnimation::PM_ONCE) << "the saved mode is back";

    // A looping flip-book that is still running when the track starts over
    // gets its own mode back too.
    track.rewind();
    track.apply(0.0f);
    // Here the walk is restarted while its mode is still PM_LOOP. Saving that as the flip-book's
    // own mode would lose PM_ONCE, which the last check of this test would show.
    track.rewind();
    track.apply(0.0f);
    EXPECT_EQ(sprite.getAnimation("walk")->mPlaybackMode, SpriteAnimation::PM_LOOP);
    track.apply(0.6f);
    EXPECT_EQ(sprite.getAnimation("walk")->mPlaybackMode, SpriteAnimation::PM_ONCE);
}

TEST_F(SpriteTrackTest, MissingFlipBookIsReportedAndSkipped)
{
    Animation animation("walkCycle", nullptr);
    SpriteAnimationTrack* track = new SpriteAnimationTrack(&sprite);
    track->addSpriteAnimationEvent(0.0f, "stand", false, 0.0f, false);
    // The two absent names cover a looping event and a single-frame event.
    track->addSpriteAnimationEvent(0.2f, "run", true, 0.0f, false);
    track->addSpriteAnimationEvent(0.4f, "jump", false, 0.0f, true);
    track->addSpriteAnimationEvent(0.6f, "wave", false, 0.0f, false);
    animation.addSpriteTrack(track);

    // The fixture lets only fatal messages through, so the level is lowered for the expected
    // errors. TearDown puts the saved level back.
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_ERROR;
    testing::internal::CaptureStderr();
    track->apply(0.5f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("MISSING SYMBOL ANIMATION: run in Sprite 'hero' in Animation 'walkCycle'"), std::string::npos)
        << log;
    EXPECT_NE(log.find("MISSING SYMBOL ANIMATION: jump in Sprite 'hero'"), std::string::npos) << log;
    EXPECT_EQ(track->getLastEvent(), 2);
    // The failed events still count as fired and leave no flip-book current, not even the "stand"
    // that was started before them.
    EXPECT_EQ(track->getCurrent().get(), nullptr);

    track->apply(0.7f);
    EXPECT_EQ(current(), "wave") << "later events still fire";
}

} // namespace
