#include "InputRouter.h"

#include "src/Editor/EditorFixture.h"

#include "Graphics/GLHeaders.h"
#include "Editor/Screen_EditorObjectEditor.h"
#include "Screens/Base/ScreenLoader.h"

#include <SDL.h>

#include <cmath>

namespace {

using EditorTest::EditorFixture;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;
using Rururuvo::Desktop::InputRouter;
using Torvane::ScreenManager;
using Torvane::Vector2;

const float kDegree = 0.017453292f;

// The editor as the game opens it (screen 8 from the game's factory), driven
// by the desktop's mouse through the input router; the window is the 320 x
// 480 design area itself.
class EditorInputGLTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        Rururuvo::ScreenLoader::reset();
        Rururuvo::ScreenLoader::install();
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property("/Levels/links.png"));
        ScreenManager::pushScreen(8, keys);
        ScreenManager::commitScreenChanges();
        frames(2);
        e = dynamic_cast<Screen_Editor*>(ScreenManager::peekTop());
        router.setWindowSize(320, 480);
        SDL_SetModState(KMOD_NONE);
    }

    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        ScreenManager::reset();
        Rururuvo::ScreenLoader::reset();
        EditorFixture::TearDown();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            mNow += 16;
            router.update(mNow);
            ScreenManager::update(1.0f / 60.0f);
        }
    }

    void handle(const SDL_Event& event)
    {
        router.handle(event);
        frames(1);
    }

    static SDL_Event button(Uint32 type, Uint8 which, Vector2 at)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = which;
        event.button.x = static_cast<int>(std::lround(at.x));
        event.button.y = static_cast<int>(std::lround(at.y));
        return event;
    }

    static SDL_Event motion(Vector2 at)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = static_cast<int>(std::lround(at.x));
        event.motion.y = static_cast<int>(std::lround(at.y));
        return event;
    }

    SDL_Event wheel(int steps, Vector2 at)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = steps;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.timestamp = mNow;
        event.wheel.mouseX = static_cast<int>(std::lround(at.x));
        event.wheel.mouseY = static_cast<int>(std::lround(at.y));
        return event;
    }

    // Where a world point shows in the window.
    Vector2 windowOf(Vector2 world) const
    {
        return Vector2((world.x - e->mCameraPos.x) / e->mCameraSize.x * 320.0f + 160.0f,
                       240.0f - (world.y - e->mCameraPos.y) / e->mCameraSize.y * 480.0f);
    }

    void click(Vector2 at)
    {
        handle(motion(at));
        handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at));
        handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at));
    }

    void drag(Uint8 which, Vector2 from, Vector2 to)
    {
        handle(button(SDL_MOUSEBUTTONDOWN, which, from));
        frames(20);
        for (int step = 1; step <= 4; ++step)
            handle(motion(from + (to - from) * (static_cast<float>(step) / 4.0f)));
        handle(button(SDL_MOUSEBUTTONUP, which, to));
    }

    Screen_Editor* e = nullptr;
    InputRouter router{InputRouter::WindowActions()};
    uint32_t mNow = 1000;
};

TEST_F(EditorInputGLTest, TheMouseSelectsDragsZoomsTurnsAndPans)
{
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->mLoaded);
    InteractiveObject* plate = e->_getObject("conv");
    ASSERT_NE(plate, nullptr);

    // A click selects.
    click(windowOf(plate->getWorldPosition()));
    EXPECT_EQ(e->mSelection.count(plate), 1u);

    // A drag moves the selection by the world distance under the mouse.
    const Vector2 start = plate->getWorldPosition();
    const Vector2 from = windowOf(start);
    drag(SDL_BUTTON_LEFT, from, from + Vector2(40, -30));
    const Vector2 moved = plate->getWorldPosition() - start;
    EXPECT_NEAR(moved.x, 40.0f / 320.0f * e->mCameraSize.x, 0.05f);
    EXPECT_NEAR(moved.y, 30.0f / 480.0f * e->mCameraSize.y, 0.05f);

    // Shift and the wheel turn it by 5 degrees a step.
    const float angle = plate->getWorldAngle();
    SDL_SetModState(KMOD_LSHIFT);
    handle(wheel(1, windowOf(plate->getWorldPosition())));
    SDL_SetModState(KMOD_NONE);
    frames(20);
    EXPECT_NEAR(std::fabs(plate->getWorldAngle() - angle), 5.0f * kDegree, 0.2f * kDegree);
    EXPECT_NEAR(plate->getWorldPosition().x, start.x + moved.x, 1e-3f) << "one object turns in place";

    // With nothing selected the wheel zooms and the right button pans.
    e->selectObject(nullptr, false);
    const Vector2 size = e->mCameraSize;
    handle(wheel(1, Vector2(160, 240)));
    frames(20);
    EXPECT_LT(e->mCameraSize.x, size.x) << "spreading fingers zoom in";
    EXPECT_NEAR(e->mCameraSize.y / e->mCameraSize.x, 1.5f, 1e-4f);
    const Vector2 zoomed = e->mCameraSize;
    const Vector2 position = e->mCameraPos;
    drag(SDL_BUTTON_RIGHT, Vector2(160, 240), Vector2(200, 280));
    EXPECT_EQ(e->mCameraSize, zoomed);
    EXPECT_NEAR(e->mCameraPos.x, position.x - 40.0f / 320.0f * zoomed.x, 0.05f);
    EXPECT_NEAR(e->mCameraPos.y, position.y + 40.0f / 480.0f * zoomed.y, 0.05f);

    // The level with the selection's links, as the desktop shows it.
    click(windowOf(e->_getObject("ysw")->getWorldPosition()));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The world and the widgets, as the game draws its two layers.
    ScreenManager::mLayerCount = 2;
    ScreenManager::draw(15);
    EXPECT_TRUE(gl().savePNG("editor_input.png"));
}

// The object editor over the level editor, as its Edit button opens it: a
// click picks a corner of the shape and a drag then moves that corner.
TEST_F(EditorInputGLTest, AClickedCornerOfTheObjectEditorFollowsADrag)
{
    Torvane::PropertyList keys;
    keys.setValueForKey("Object", Torvane::Property("/Objects/rock_plate.hs"));
    ScreenManager::pushScreen(10, keys);
    ScreenManager::commitScreenChanges();
    frames(2);
    auto* shapes = dynamic_cast<Rururuvo::Screen_EditorObjectEditor*>(ScreenManager::peekTop());
    ASSERT_NE(shapes, nullptr);
    ASSERT_NE(shapes->mObject, nullptr);
    ASSERT_EQ(shapes->mSelectedShape, 0);
    InteractiveObject* object = shapes->mObject;
    const Vector2 corner = object->transformPoint(object->mShapes[0][0]);
    const Vector2 next = object->transformPoint(object->mShapes[0][1]);
    const auto window = [shapes](Vector2 world) {
        return Vector2((world.x - shapes->mCameraPos.x) / shapes->mCameraSize.x * 320.0f + 160.0f,
                       240.0f - (world.y - shapes->mCameraPos.y) / shapes->mCameraSize.y * 480.0f);
    };

    click(window(corner));
    ASSERT_EQ(shapes->mSelectedPoints, std::set<int>{0}) << "the click picks the corner";
    drag(SDL_BUTTON_LEFT, window(corner), window(corner) + Vector2(40, -30));
    const Vector2 moved = object->transformPoint(object->mShapes[0][0]) - corner;
    EXPECT_NEAR(moved.x, 40.0f / 320.0f * shapes->mCameraSize.x, 0.05f);
    EXPECT_NEAR(moved.y, 30.0f / 480.0f * shapes->mCameraSize.y, 0.05f);
    EXPECT_EQ(object->transformPoint(object->mShapes[0][1]), next) << "the other corners stay";
}

} // namespace
