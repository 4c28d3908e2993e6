/*
 * Opens the animation test screen over real characters, steps through animations and actors by
 * button id, and checks the screen's members and then its pixels. Two indexes move separately: the
 * actor row and the animation within the actor, and changing the row leaves no animation chosen
 * until the next step. The camera test builds its screens directly, since it needs
 * loadPropertyList alone. The last test draws the rows one after another through GL and judges
 * them by counting pixels.
 */
#include "support/PictureCheck.h"
#include "support/ScreenGLFixture.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Editor/Screen_AnimationTest.h"
#include "Graphics/Camera.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/Texture.h"
#include "Screens/Base/ScreenTypes.h"

#include <gtest/gtest.h>

#include <string>

using Rururuvo::Screen_AnimationTest;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// The animation test screen over the shipped characters, opened as the main
// menu's developer button opens it.
class AnimationTestScreenGLTest : public ShippedContent::ScreenGLTest {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    // A camera of 64 by 96 has the same 2:3 shape as the 320 by 480 pixels that EveryRowIsDrawn
    // reads.
    Screen_AnimationTest* screen()
    {
        PropertyList properties;
        properties.setValueForKey("CameraSize", Property(Vector2(64.0f, 96.0f)));
        properties.setValueForKey("CameraPos", Property(Vector2(0.0f, 0.0f)));
        return open<Screen_AnimationTest>(Rururuvo::ST_AnimationTest, properties, 2);
    }

    static void press(Screen_AnimationTest* s, int id)
    {
        s->handleEvent(id, Torvane::Widget::WidgetActionRet(), nullptr);
    }

    static std::string label(Screen_AnimationTest* s) { return s->mNameLabel ? s->mNameLabel->mText : "?"; }

    // The cast gives null for a widget of another type, so callers assert the result before they
    // read it.
    static Torvane::Widget_Label* backdrop(Screen_AnimationTest* s, int id)
    {
        return dynamic_cast<Torvane::Widget_Label*>(s->mWidgetMgr->getWidget(id));
    }

    // No label and no background texture both give an empty string, which matches no expected
    // path.
    static std::string textureOf(Torvane::Widget_Label* label)
    {
        return label && label->mBGTexture ? label->mBGTexture->getFileName() : std::string();
    }
};

TEST_F(AnimationTestScreenGLTest, TheFirstStepPlaysTheFirstAnimationAndBackFromItTheLast)
{
    Screen_AnimationTest* s = screen();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->mActor, nullptr);
    const std::vector<std::string>& names = s->mActor->getArmatureNames();
    // With fewer than two names the first and the last would be the same, and names[1] below would
    // not exist.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(s->mActor->getTestAnimationIndex(), 0);
    EXPECT_EQ(s->mActor->getCurrentAnimation(), 0);
    EXPECT_EQ(label(s), names.front());
    EXPECT_EQ(s->mActor->getSkeleton()->getLayer(), Screen_AnimationTest::ACTOR_LAYER);

    // Going back from index 0 wraps to the last one, and the step after it wraps to 0 again. With
    // five animations that would be 0, 4, 0.
    press(s, Screen_AnimationTest::PREVIOUS_BUTTON);
    EXPECT_EQ(label(s), names.back());
    EXPECT_EQ(s->mActor->getCurrentAnimation(), static_cast<int>(names.size()) - 1);
    press(s, Screen_AnimationTest::NEXT_BUTTON);
    EXPECT_EQ(label(s), names.front());

    // A replay starts the same animation again and leaves the name.
    press(s, Screen_AnimationTest::NEXT_BUTTON);
    // Lets the animation get under way, so that the replay is asked for partway through it.
    runFrames(10);
    press(s, Screen_AnimationTest::REPLAY_BUTTON);
    EXPECT_EQ(s->mActor->getCurrentAnimation(), 1);
    EXPECT_EQ(label(s), names[1]);
}

TEST_F(AnimationTestScreenGLTest, ActorRowsWrapBothWaysAndTheDuckHidesTheRoomForGood)
{
    Screen_AnimationTest* s = screen();
    ASSERT_NE(s, nullptr);
    Torvane::Widget_Label* room = backdrop(s, Screen_AnimationTest::BACKDROP_LABEL);
    Torvane::Widget_Label* overlay = backdrop(s, Screen_AnimationTest::OVERLAY_LABEL);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(overlay, nullptr);

    // The steps build on each other, so their order counts. The rows run 1, 2, 0 forwards and 2, 1
    // backwards, wrapping once each way. Row 2 leaves the room texture as it finds it:
    // Tolvek_Room.png when coming from row 1, room.png when coming from row 0. It also hides both
    // backdrops, and the later return to row 1 does not bring them back.
    const struct {
        int button;
        uint32_t row;
        const char* room;
        bool shown;
    } steps[] = {
        {Screen_AnimationTest::NEXT_ACTOR_BUTTON, 1, "/Textures/Tolvek_Room.png", true},
        {Screen_AnimationTest::NEXT_ACTOR_BUTTON, 2, "/Textures/Tolvek_Room.png", false},
        {Screen_AnimationTest::NEXT_ACTOR_BUTTON, 0, "/Textures/room.png", false},
        {Screen_AnimationTest::PREVIOUS_ACTOR_BUTTON, 2, "/Textures/room.png", false},
        {Screen_AnimationTest::PREVIOUS_ACTOR_BUTTON, 1, "/Textures/Tolvek_Room.png", false},
    };
    for (const auto& step : steps) {
        // Taken before the press, because the old animation name has to stay on the label while
        // the new actor plays nothing.
        const std::string before = label(s);
        press(s, step.button);
        runFrames(1);
        SCOPED_TRACE(step.row);
        EXPECT_EQ(s->mActorIndex, step.row);
        ASSERT_NE(s->mActor, nullptr);
        EXPECT_NE(s->mActor->getSkeleton(), nullptr) << Screen_AnimationTest::SKELETON_ACTORS[step.row].skeleton;
        EXPECT_EQ(s->mActor->getTestAnimationIndex(), -1) << "nothing plays until the next step";
        EXPECT_EQ(label(s), before);
        EXPECT_EQ(textureOf(room), step.room);
        EXPECT_EQ(room->mVisible, step.shown);
        EXPECT_EQ(overlay->mVisible, step.shown);
    }
    // One step on from index -1 is 0, so the new actor begins with its first animation.
    press(s, Screen_AnimationTest::NEXT_BUTTON);
    EXPECT_EQ(label(s), s->mActor->getArmatureNames().front());
}

TEST_F(AnimationTestScreenGLTest, TheCameraKeepsTheScreensAspect)
{
    // The screen size is static and would carry over into later tests. An ASSERT between here and
    // the restoring line at the end could return early and skip it, so the checks are all EXPECT.
    const Vector2 saved = Torvane::ScreenCoord::sScreenSize;
    Torvane::ScreenCoord::sScreenSize = Vector2(640.0f, 960.0f);
    Screen_AnimationTest s;
    PropertyList properties;
    properties.setValueForKey("CameraSize", Property(Vector2(10.0f, 30.0f)));
    properties.setValueForKey("CameraPos", Property(Vector2(3.0f, 4.0f)));
    s.loadPropertyList(properties);
    // The height is kept and the width follows the screen: 30 * 640 / 960 = 20, whatever width was
    // asked for.
    EXPECT_FLOAT_EQ(s.mCamera->getSize().x, 20.0f);
    EXPECT_FLOAT_EQ(s.mCamera->getSize().y, 30.0f);
    EXPECT_FLOAT_EQ(s.mCamera->getPosition().x, 3.0f);

    Screen_AnimationTest untouched;
    untouched.loadPropertyList(PropertyList());
    // Without any keys the camera still has the screen's shape: 24 * 640 / 960 = 16.
    EXPECT_FLOAT_EQ(untouched.mCamera->getSize().x, 16.0f);
    EXPECT_FLOAT_EQ(untouched.mCamera->getSize().y, 24.0f);
    Torvane::ScreenCoord::sScreenSize = saved;
}

TEST_F(AnimationTestScreenGLTest, EveryRowIsDrawn)
{
    Screen_AnimationTest* s = screen();
    ASSERT_NE(s, nullptr);
    // Each pass ends by stepping to the next actor, so three passes draw rows 0, 1 and 2.
    for (uint32_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // An actor that was just switched to plays nothing, so an animation has to be started
        // before there is a pose to draw.
        press(s, Screen_AnimationTest::NEXT_BUTTON);
        runFrames(20);
        // Black matters here: lit below counts each sampled pixel with a colour channel above
        // zero.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        s->draw(0);
        s->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        int placeholder = 0;
        int lit = 0;
        // Every second pixel both ways makes 160 * 240 = 38400 samples, so the 2000 lit ones asked
        // for are a little over 5 % of the picture.
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 320; x += 2) {
                const TestSupport::Pixel p = gl().pixel(x, y);
                placeholder += TestSupport::isPlaceholderMagenta(p.r, p.g, p.b);
                lit += (p.r | p.g | p.b) != 0;
            }
        // Placeholder pixels would count as lit too, so they are ruled out separately.
        EXPECT_EQ(placeholder, 0);
        EXPECT_GT(ShippedContent::distinctColours(gl(), 4), 20u);
        // The character stands in the middle of the screen.
        EXPECT_GT(lit, 2000);
        gl().savePNG("animation_test_row" + std::to_string(row) + ".png");
        press(s, Screen_AnimationTest::NEXT_ACTOR_BUTTON);
        runFrames(1);
    }
}

} // namespace
