/*
 * Checks camera moves, zooms and shakes by stepping time by hand, then checks the controller that
 * plays queued movements on a camera. A move only advances when update is called, so the tests
 * choose step sizes that land on, or run past, the moments they examine. Both fixtures rely on one
 * static screen size of 320 by 480, from which a zoom derives its height: 1.5 times the width. In
 * the controller tests the camera is updated before the controller in each frame, so timings are
 * compared with a tolerance of a few frames.
 */
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Math/ScreenCoord.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Torvane::Camera;
using Torvane::CameraController;
using Torvane::ScreenCoord;
using Torvane::Vector2;

void expectNear(const Vector2& actual, const Vector2& expected, const char* what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screen size is shared by the whole process, so it is saved here and put back in
        // TearDown.
        mSavedScreen = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(320, 480);
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreen; }

    // Updates in steps of dt for `seconds` (rounded to whole steps).
    static void run(Camera& camera, float seconds, float dt = 0.1f)
    {
        // Rounding matters because a float quotient can fall just under a whole number, and
        // truncating 9.9999 would drop the last step.
        const int steps = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < steps; ++i)
            camera.update(dt);
    }

    Vector2 mSavedScreen;
};

TEST_F(CameraTest, DirectChangesAreRefusedWhileAnythingAnimates)
{
    Camera camera(Vector2(1, 2), Vector2(10, 15));
    EXPECT_TRUE(camera.isIdle());
    EXPECT_TRUE(camera.changePosition(Vector2(1, 1)));
    // changePosition adds an offset: (1, 2) plus (1, 1) gives (2, 3).
    EXPECT_EQ(camera.getPosition(), Vector2(2, 3));

    camera.dollyToPosition(Vector2(20, 20), 1.0f);
    EXPECT_FALSE(camera.setPosition(Vector2(5, 5)));
    EXPECT_FALSE(camera.setSize(Vector2(5, 5)));
    EXPECT_FALSE(camera.changePosition(Vector2(5, 5)));
    EXPECT_EQ(camera.getPosition(), Vector2(2, 3));
    EXPECT_EQ(camera.getSize(), Vector2(10, 15));
    // Ten steps of 0.1 s use up the one-second dolly, after which direct changes are accepted
    // again.
    run(camera, 1.0f);
    EXPECT_TRUE(camera.setPosition(Vector2(5, 5)));
    EXPECT_TRUE(camera.setSize(Vector2(6, 9)));
    EXPECT_EQ(camera.getPosition(), Vector2(5, 5));

    camera.shake(0.5f, 3, 1.0f);
    EXPECT_FALSE(camera.isAnimating()) << "a shake is not a move";
    EXPECT_FALSE(camera.setPosition(Vector2(0, 0))) << "but it still holds the camera";
}

TEST_F(CameraTest, MovesFollowTheirCurvesAndEndExactlyAtTheTarget)
{
    // Each row pairs a way to start an animation with the value it drives. The camera starts with
    // position and size at zero, so the expected midpoint is simply end times half, for example
    // (5, -10) for the dollies and (5, 7.5) for the zoom.
    const struct {
        const char* what;
        void (*start)(Camera&);
        float half;
        Vector2 (*read)(const Camera&);
        Vector2 end;
    } cases[] = {
        {"eased dolly", [](Camera& c) { c.dollyToPosition(Vector2(10, -20), 1.0f); }, 0.5f,
         [](const Camera& c) { return c.getPosition(); }, {10, -20}},
        {"linear dolly", [](Camera& c) { c.linearDollyToPosition(Vector2(10, -20), 1.0f); }, 0.5f,
         [](const Camera& c) { return c.getPosition(); }, {10, -20}},
        {"zoom", [](Camera& c) { c.zoomToWidth(10, 1.0f); }, 0.5f, [](const Camera& c) { return c.getSize(); },
         {10, 15}},
    };
    for (const auto& c : cases) {
        Camera camera(Vector2(0, 0), Vector2(0, 0));
        c.start(camera);
        EXPECT_TRUE(camera.isAnimating()) << c.what;
        camera.update(0.25f);
        camera.update(0.25f);
        // Halfway through, the eased and linear curves meet, so this point cannot tell them apart;
        // the quarter checks after the loop do.
        expectNear(c.read(camera), c.end * c.half, c.what);
        // Steps that do not divide the duration: the last one passes its end.
        for (int i = 0; i < 3; ++i)
            camera.update(0.2f);
        // The time now adds up to 1.1 s for a one-second move. The comparison is exact because the
        // end must be the target itself, not a value computed near it.
        EXPECT_EQ(c.read(camera), c.end) << c.what << ": no overshoot";
        EXPECT_TRUE(camera.isIdle()) << c.what;
        EXPECT_FALSE(camera.isAnimating()) << c.what;
    }

    Camera linear(Vector2(0, 0), Vector2(1, 1));
    linear.linearDollyToPosition(Vector2(8, 0), 1.0f);
    linear.update(0.25f);
    expectNear(linear.getPosition(), Vector2(2, 0), "linear at a quarter");
    Camera eased(Vector2(0, 0), Vector2(1, 1));
    eased.dollyToPosition(Vector2(8, 0), 1.0f);
    eased.update(0.25f);
    // The eased curve is (1 - cos(pi * t)) / 2. At a quarter it gives about 0.146, so x is about
    // 1.17 where the linear move has already reached 2.
    expectNear(eased.getPosition(), Vector2(8 * (1 - std::cos(3.1415927f / 4)) / 2, 0), "eased at a quarter");
}

TEST_F(CameraTest, ZeroDurationJumpsToTheTarget)
{
    // A step of zero with a duration of zero is the hard case: elapsed time divided by duration
    // would be 0 / 0, and the position would become NaN.
    for (float dt : {0.0f, 0.016f}) {
        Camera camera(Vector2(1, 1), Vector2(4, 6));
        camera.linearDollyToPosition(Vector2(7, 8), 0.0f);
        camera.zoomToWidth(20, 0.0f);
        camera.update(dt);
        EXPECT_EQ(camera.getPosition(), Vector2(7, 8)) << dt;
        EXPECT_EQ(camera.getSize(), Vector2(20, 30)) << dt;
        EXPECT_TRUE(camera.isIdle()) << dt;
        EXPECT_TRUE(std::isfinite(camera.getPosition().x));
    }
}

TEST_F(CameraTest, ShakesMoveOnlyVerticallyAndEndWhereTheyStarted)
{
    // The second row has a cycle count that is not whole and a step that does not divide the
    // duration: 0.9 s takes 13 steps of 0.07 s, the last of them passing the end. The shake must
    // still finish at its start height.
    const struct {
        const char* what;
        float magnitude, cycles, duration, dt;
        bool hurry;
    } cases[] = {
        {"shake", 0.5f, 12, 2.0f, 1.0f / 60, false},
        {"odd steps", 1.0f, 3.7f, 0.9f, 0.07f, false},
        {"hurried", 0.5f, 12, 2.0f, 1.0f / 60, true},
    };
    for (const auto& c : cases) {
        Camera camera(Vector2(3, 4), Vector2(10, 10));
        camera.shake(c.magnitude, c.cycles, c.duration);
        EXPECT_EQ(camera.getShakeOrigin(), Vector2(3, 4));
        if (c.hurry)
            camera.endAnimations(false);
        float highest = 4, lowest = 4;
        int steps = 0;
        // The step limit turns a shake that does not finish into a failed isIdle check instead of
        // a hang.
        while (!camera.isIdle() && steps < 1000) {
            camera.update(c.dt);
            EXPECT_EQ(camera.getPosition().x, 3.0f) << c.what;
            highest = std::max(highest, camera.getPosition().y);
            lowest = std::min(lowest, camera.getPosition().y);
            ++steps;
        }
        EXPECT_TRUE(camera.isIdle()) << c.what;
        EXPECT_NEAR(camera.getPosition().y, 4.0f, 1e-4f) << c.what;
        // Travel from lowest to highest point must exceed the magnitude, so the camera has to
        // swing to both sides of its start or well past it on one.
        EXPECT_GT(highest - lowest, c.magnitude) << c.what << ": it did shake";
        if (c.hurry) {
            // Hurrying runs time four times as fast: 120 steps of 1/60 s shrink to about 30, with
            // two spare for rounding.
            EXPECT_LE(steps, static_cast<int>(c.duration / c.dt / 4) + 2) << c.what;
        }
    }
}

TEST_F(CameraTest, AShakeComposesWithAMove)
{
    Camera camera(Vector2(0, 0), Vector2(10, 10));
    camera.linearDollyToPosition(Vector2(0, 10), 1.0f);
    camera.shake(0.5f, 4, 0.5f);
    // After 0.6 s the 0.5 s shake has run out but the one-second dolly has not. The next 0.5 s
    // finishes the dolly, which must end on its own target with nothing left over from the shake.
    run(camera, 0.6f);
    EXPECT_TRUE(camera.isAnimating());
    run(camera, 0.5f);
    EXPECT_TRUE(camera.isIdle());
    EXPECT_NEAR(camera.getPosition().y, 10.0f, 1e-4f);
}

TEST_F(CameraTest, HalfShakeRunsTheSecondHalfOfADoubleShake)
{
    Camera camera(Vector2(0, 0), Vector2(10, 10));
    camera.halfShake(1.5f, 4, 0.5f);
    int steps = 0;
    while (!camera.isIdle() && steps < 100) {
        camera.update(0.05f);
        ++steps;
    }
    EXPECT_EQ(steps, 10) << "0.5 s left of a 1 s shake";
    EXPECT_NEAR(camera.getPosition().y, 0.0f, 1e-4f);
}

TEST_F(CameraTest, EndingJumpsOrHurries)
{
    Camera camera(Vector2(0, 0), Vector2(10, 15));
    camera.linearDollyToPosition(Vector2(5, 5), 2.0f);
    camera.zoomToWidth(20, 2.0f);
    camera.update(0.5f);
    camera.endAnimations(true);
    EXPECT_EQ(camera.getPosition(), Vector2(5, 5));
    EXPECT_EQ(camera.getSize(), Vector2(20, 30));
    EXPECT_TRUE(camera.isIdle());

    camera.shake(1.0f, 5, 1.0f);
    // Five cycles in one second make each 0.2 s long, so 0.13 s stops partway through a cycle,
    // with the camera off its start height.
    camera.update(0.13f);
    EXPECT_NE(camera.getPosition().y, 5.0f);
    camera.endAnimations(true);
    EXPECT_EQ(camera.getPosition(), Vector2(5, 5)) << "a shake ends at its start";

    camera.dollyToPosition(Vector2(0, 0), 2.0f);
    camera.endAnimations(false);
    EXPECT_EQ(camera.getAnimSpeed(), 4.0f);
    // At four times the speed, 0.4 s covers 1.6 s of the dolly, so it is still running; another
    // 0.1 s brings it to 2 s. The speed then has to return to 1 or the next animation would be
    // hurried too.
    run(camera, 0.4f);
    EXPECT_FALSE(camera.isIdle());
    run(camera, 0.1f);
    EXPECT_TRUE(camera.isIdle()) << "a 2 s dolly ends after 0.5 s when hurried";
    EXPECT_EQ(camera.getPosition(), Vector2(0, 0));
    EXPECT_EQ(camera.getAnimSpeed(), 1.0f);

    camera.dollyToPosition(Vector2(9, 9), 1.0f);
    camera.update(0.5f);
    const Vector2 midway = camera.getPosition();
    camera.clearAnimations();
    EXPECT_TRUE(camera.isIdle());
    EXPECT_EQ(camera.getPosition(), midway) << "clearing leaves the camera where it stands";
}

TEST_F(CameraTest, ScreenAndWorldSizes)
{
    Camera camera(Vector2(0, 0), Vector2(16, 24));
    // Each axis scales by world size over screen size: 160 / 320 * 16 is 8, and 48 / 480 * 24 is
    // 2.4.
    expectNear(camera.screenSizeToWorldSize(Vector2(160, 48)), Vector2(8, 2.4f), "screen to world");
    expectNear(camera.worldSizeToScreenSize(Vector2(8, 2.4f)), Vector2(160, 48), "world to screen");
    camera.zoomToWidth(10, 1.0f);
    camera.endAnimations(true);
    EXPECT_EQ(camera.getSize(), Vector2(10, 15));
}

// Inherits the 320 by 480 screen, so the 32 by 48 starting view already has the screen's
// proportions.
class CameraControllerTest : public CameraTest {
protected:
    // Camera first, then the controller, as the level screen does.
    void frame(float dt)
    {
        camera.update(dt);
        controller.update(dt);
        time += dt;
    }

    // Declared before the controller, so it is destroyed after it and the pointer given to
    // initCamera stays valid for the controller's whole life.
    Camera camera{Vector2(0, 0), Vector2(32, 48)};
    CameraController controller;
    float time = 0.0f;
};

TEST_F(CameraControllerTest, PlaysQueuedMovementsWithTheirRests)
{
    controller.initCamera(&camera);
    EXPECT_FALSE(controller.isAnimating());
    // The numbers after the target and size are the move's duration, the delay before it and the
    // rest after it. The height of 99 is ignored: a width of 16 gives 16 * 1.5 = 24.
    controller.queueMovement(Vector2(10, 0), Vector2(16, 99), 1.0f, 0.0f, 1.0f, true);
    controller.queueMovement(Vector2(10, 20), Vector2(8, 99), 1.0f, 0.0f, 1.0f, false);
    EXPECT_TRUE(controller.isAnimating());

    const float dt = 0.05f;
    // A value of -1 means the event has not been seen. The expected times are about 1, 2, 3 and 4
    // s, well inside the 10 s that the loop allows.
    float arrivedFirst = -1, leftFirst = -1, arrivedSecond = -1, idleAt = -1;
    for (int i = 0; i < 200 && idleAt < 0; ++i) {
        frame(dt);
        const Vector2 p = camera.getPosition();
        if (arrivedFirst < 0 && p == Vector2(10, 0)) {
            arrivedFirst = time;
            EXPECT_EQ(camera.getSize(), Vector2(16, 24));
        }
        // Counts only after the first arrival, since the camera is also away from (10, 0) on its
        // way there.
        if (arrivedFirst >= 0 && leftFirst < 0 && p != Vector2(10, 0))
            leftFirst = time;
        if (arrivedSecond < 0 && p == Vector2(10, 20)) {
            arrivedSecond = time;
            EXPECT_EQ(camera.getSize(), Vector2(8, 12));
        }
        if (!controller.isAnimating())
            idleAt = time;
    }
    // These stop the test when an event was missed, before its -1 could enter the differences
    // below.
    ASSERT_GE(arrivedFirst, 0.0f);
    ASSERT_GE(leftFirst, 0.0f);
    ASSERT_GE(arrivedSecond, 0.0f);
    ASSERT_GE(idleAt, 0.0f);
    EXPECT_NEAR(arrivedFirst, 1.0f, 2 * dt);
    EXPECT_NEAR(leftFirst - arrivedFirst, 1.0f, 3 * dt) << "a second of rest between the moves";
    EXPECT_NEAR(arrivedSecond - leftFirst, 1.0f, 2 * dt);
    EXPECT_NEAR(idleAt - arrivedSecond, 1.0f, 3 * dt);
    EXPECT_TRUE(controller.isQueueIdle());
    EXPECT_EQ(camera.getPosition(), Vector2(10, 20));
}

TEST_F(CameraControllerTest, AStartedMovementOnlyHolds)
{
    controller.initCamera(&camera);
    // With a negative delay the movement counts as already started, so its target and size are not
    // applied and only the 0.5 s rest is played.
    controller.queueMovement(Vector2(50, 50), Vector2(1, 1), 1.0f, -1.0f, 0.5f, false);
    int frames = 0;
    while (controller.isAnimating() && frames < 100) {
        frame(0.1f);
        ++frames;
    }
    EXPECT_EQ(camera.getPosition(), Vector2(0, 0));
    EXPECT_EQ(camera.getSize(), Vector2(32, 48));
    EXPECT_EQ(frames, 6) << "five frames of rest, then removal";
}

TEST_F(CameraControllerTest, DelaysBeforeAMoveAndAfterAClearedQueue)
{
    controller.initCamera(&camera);
    controller.queueMovement(Vector2(5, 5), Vector2(32, 1), 0.5f, 2.0f, 0.0f, true);
    // This is 1.5 s into a 2 s delay. If clearing the queue kept that time, the new one-second
    // delay would be over at once.
    for (int i = 0; i < 15; ++i)
        frame(0.1f);
    EXPECT_EQ(camera.getPosition(), Vector2(0, 0)) << "still waiting";

    controller.clearQueue();
    EXPECT_FALSE(controller.isAnimating());
    controller.queueMovement(Vector2(5, 5), Vector2(32, 1), 0.5f, 1.0f, 0.0f, true);
    for (int i = 0; i < 9; ++i)
        frame(0.1f);
    EXPECT_EQ(camera.getPosition(), Vector2(0, 0)) << "the cut-short wait does not shorten the new one";
    // Brings the time since the new movement was queued to 1.9 s, past its 1 s delay and 0.5 s
    // move.
    for (int i = 0; i < 10; ++i)
        frame(0.1f);
    EXPECT_EQ(camera.getPosition(), Vector2(5, 5));
}

TEST_F(CameraControllerTest, RestoreSetMovementAndEnd)
{
    // Must come before initCamera, which records the camera's current position and size as the
    // ones restoreOrig returns to.
    camera.setPosition(Vector2(3, 4));
    controller.initCamera(&camera);
    EXPECT_EQ(controller.getOrigPosition(), Vector2(3, 4));
    EXPECT_EQ(controller.getOrigSize(), Vector2(32, 48));

    controller.queueMovement(Vector2(30, 30), Vector2(64, 1), 1.0f, 0.0f, 5.0f, false);
    frame(0.1f);
    // The camera updates first in a frame, so a move started by the controller's update gets its
    // first step only in the following frame.
    frame(0.3f);
    EXPECT_TRUE(camera.isAnimating());
    EXPECT_FALSE(controller.setMovement(Vector2(1, 1), Vector2(2, 2))) << "refused while the camera moves";
    EXPECT_NE(camera.getPosition(), Vector2(1, 1));

    // Ends the camera's move at its target but leaves the queue alone, so the 5 s rest still
    // counts as animating. restoreOrig below empties the queue as well.
    controller.endMovement(true);
    EXPECT_EQ(camera.getPosition(), Vector2(30, 30));
    EXPECT_EQ(camera.getSize(), Vector2(64, 96));
    EXPECT_TRUE(controller.isAnimating()) << "the queue still holds its rest";

    EXPECT_TRUE(controller.restoreOrig());
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(camera.getPosition(), Vector2(3, 4));
    EXPECT_EQ(camera.getSize(), Vector2(32, 48));

    EXPECT_TRUE(controller.setMovement(Vector2(1, 1), Vector2(2, 3)));
    EXPECT_EQ(camera.getPosition(), Vector2(1, 1));
    // setMovement takes the height as given, and here (2, 3) happens to match the screen's
    // proportions.
    EXPECT_EQ(camera.getSize(), Vector2(2, 3));
}

} // namespace
