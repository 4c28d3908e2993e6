/*
 * Drives the level editor, the object editor and the palette with hand-made SDL mouse events. An
 * event goes through the input router, then a frame advances the router's clock and the screens,
 * and the tests compare the resulting world state with values worked out from pixels and the
 * camera. The fixture's clock is shared by all the helpers, so time passes only when frames are
 * run. World points are turned into window points just before they are clicked, because the camera
 * may have moved since.
 */
#include "InputRouter.h"

#include "src/Editor/EditorFixture.h"

#include "Letterbox.h"

#include "Editor/EditorCameraProjection.h"
#include "Editor/Screen_EditorObjectEditor.h"
#include "Editor/Screen_EditorObjectSelect.h"
#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/ScreenCapture.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenLoader.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using EditorTest::EditorFixture;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;
using Rururuvo::Desktop::InputRouter;
using Torvane::ScreenManager;
using Torvane::Vector2;

// Angles are in radians; this is one degree.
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
        // Installed before the push below, which asks for a screen by number.
        Rururuvo::ScreenLoader::install();
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property("/Levels/links.png"));
        ScreenManager::pushScreen(8, keys);
        ScreenManager::commitScreenChanges();
        frames(2);
        // Null when the top screen is of another type. windowOf dereferences it, so tests that use
        // it assert it first.
        e = dynamic_cast<Screen_Editor*>(ScreenManager::peekTop());
        router.setWindowSize(320, 480);
        // The modifier state is global to SDL, so it is cleared before and after each test to keep
        // a held Shift from leaking into the next one.
        SDL_SetModState(KMOD_NONE);
    }

    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        ScreenManager::reset();
        Rururuvo::ScreenLoader::reset();
        EditorFixture::TearDown();
    }

    // Each round moves the router's clock by 16 ms and the screens by a sixtieth of a second. The
    // router goes first, so what it passes on is there for the screens' update in the same round.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            mNow += 16;
            router.update(mNow);
            ScreenManager::update(1.0f / 60.0f);
        }
    }

    // One frame follows each event, so no two events arrive at the same clock time.
    void handle(const SDL_Event& event)
    {
        router.handle(event);
        frames(1);
    }

    // SDL mouse positions are whole pixels, so rounding can shift the point by up to half a pixel.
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
        // Stamped from the same clock that frames hands to the router, so the two times are
        // comparable.
        event.wheel.timestamp = mNow;
        event.wheel.mouseX = static_cast<int>(std::lround(at.x));
        event.wheel.mouseY = static_cast<int>(std::lround(at.y));
        return event;
    }

    // Where a world point shows in the window.
    Vector2 windowOf(Vector2 world) const
    {
        // The camera's centre lands on (160, 240), and y is flipped because the world's y points
        // up. With a camera 10 wide and 15 high, a point 2.5 to the right and 3.75 above the
        // centre shows at (240, 120).
        return Vector2((world.x - e->mCameraPos.x) / e->mCameraSize.x * 320.0f + 160.0f,
                       240.0f - (world.y - e->mCameraPos.y) / e->mCameraSize.y * 480.0f);
    }

    void click(Vector2 at)
    {
        handle(motion(at));
        handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at));
        handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at));
    }

    // The button is held still for 20 frames, 320 ms on the clock, before the pointer moves in
    // quarter steps. From (160, 240) to (200, 280) it passes (170, 250), (180, 260) and (190,
    // 270). The last motion already reaches the end point, so the release adds no movement.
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

// The steps build on each other: the click supplies the selection that is dragged and turned, and
// clearing it makes the wheel and the right button act on the camera.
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
    // 40 of 320 pixels is an eighth of the camera's width. The 30 pixels upwards are negative in
    // the window but a positive sixteenth of the camera's height in the world.
    EXPECT_NEAR(moved.x, 40.0f / 320.0f * e->mCameraSize.x, 0.05f);
    EXPECT_NEAR(moved.y, 30.0f / 480.0f * e->mCameraSize.y, 0.05f);

    // Shift and the wheel turn it by 5 degrees a step.
    const float angle = plate->getWorldAngle();
    // A wheel event carries no modifiers, so Shift is set in SDL's global state just for this
    // event.
    SDL_SetModState(KMOD_LSHIFT);
    handle(wheel(1, windowOf(plate->getWorldPosition())));
    SDL_SetModState(KMOD_NONE);
    frames(20);
    // Only the size of the turn is checked, not its direction.
    EXPECT_NEAR(std::fabs(plate->getWorldAngle() - angle), 5.0f * kDegree, 0.2f * kDegree);
    EXPECT_NEAR(plate->getWorldPosition().x, start.x + moved.x, 1e-3f) << "one object turns in place";

    // With nothing selected the wheel zooms and the right button pans.
    e->selectObject(nullptr, false);
    const Vector2 size = e->mCameraSize;
    handle(wheel(1, Vector2(160, 240)));
    frames(20);
    EXPECT_LT(e->mCameraSize.x, size.x) << "spreading fingers zoom in";
    // The view must keep the 480 / 320 shape while zooming.
    EXPECT_NEAR(e->mCameraSize.y / e->mCameraSize.x, 1.5f, 1e-4f);
    const Vector2 zoomed = e->mCameraSize;
    const Vector2 position = e->mCameraPos;
    drag(SDL_BUTTON_RIGHT, Vector2(160, 240), Vector2(200, 280));
    EXPECT_EQ(e->mCameraSize, zoomed);
    // The picture follows the pointer, so the camera goes the other way: 40 pixels right move it
    // left by an eighth of its width, and 40 pixels down move it up by a twelfth of its height.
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
    // The corners below are taken from shape 0, so it has to be the selected one.
    ASSERT_EQ(shapes->mSelectedShape, 0);
    InteractiveObject* object = shapes->mObject;
    const Vector2 corner = object->transformPoint(object->mShapes[0][0]);
    const Vector2 next = object->transformPoint(object->mShapes[0][1]);
    // This screen has a camera of its own, so windowOf, which uses the level editor's, does not
    // apply. The camera is read at each call, not when the lambda is made.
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
    // Compared exactly, since an untouched corner should not change even by rounding.
    EXPECT_EQ(object->transformPoint(object->mShapes[0][1]), next) << "the other corners stay";
}

// The centre of the pixels a palette preview inks, drawn alone as the
// palette draws it into the 320 x 480 design area (y downwards).
Vector2 inkCentre(Rururuvo::Screen_EditorObjectSelect& palette, InteractiveObject* preview)
{
    // Clearing alpha to 0 lets the scan below recognise drawn pixels by their alpha alone.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    palette.mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    Rururuvo::setCameraProjection(palette.mCameraPos, palette.mCameraSize);
    Rururuvo::Blending::premultiplied();
    preview->drawBackground(&palette.mSpriteBatch, false, 0.2f);
    preview->draw(&palette.mSpriteBatch);
    // The batch has to be flushed before the pixels are read, or its queued quads would be
    // missing.
    palette.mSpriteBatch.flush();
    const std::vector<uint8_t> pixels = Torvane::ScreenCapture::readPixels(0, 0, 320, 480);
    // The bounds start inside out, so the first inked pixel sets all four. If nothing is inked,
    // right stays below left and the result is (-1, -1), which the caller's range check rejects.
    int left = 320, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x)
            if (pixels[(static_cast<size_t>(y) * 320 + x) * 4 + 3] > 16) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left)
        return Vector2(-1.0f, -1.0f);
    // The added 1 counts the full width of the last pixel: columns 100 to 139 cover 100 to 140, so
    // the centre is 120.
    return Vector2((left + right + 1) * 0.5f, (top + bottom + 1) * 0.5f);
}

// The palette over the editor, as its Add button opens it, clicked with the
// mouse in windows of several shapes, the letterbox around the design area:
// a click at the middle of the bomb's picture adds a bomb, also after the
// view was dragged.
TEST_F(EditorInputGLTest, AClickOnTheMiddleOfThePalettesBombAddsABombInEveryWindow)
{
    ASSERT_NE(e, nullptr);
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(std::string(CONTENT_DIR) + "/Objects"))
        if (item.path().extension() == ".hs")
            names.push_back(item.path().filename().string());
    // Directory iteration has no set order, so sorting keeps the listing the same on every run.
    std::sort(names.begin(), names.end());
    Torvane::Message listing(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDropboxFiles);
    // The listing's keys are the indices as text, from "0" on, with the number of names under
    // "count".
    for (size_t i = 0; i < names.size(); ++i)
        listing.mProperties.setValueForKey(std::to_string(i), Torvane::Property(names[i]));
    listing.mProperties.setValueForKey("count", Torvane::Property(static_cast<int>(names.size())));

    // The drag is in design units and is scaled to window pixels below; its sign gives the
    // direction, positive being downwards.
    const struct {
        int width;
        int height;
        float drag;
    } windows[] = {{320, 480, 0.0f}, {640, 960, 0.0f}, {1280, 800, 0.0f}, {480, 720, 0.0f},
                   {1280, 800, 20.0f}, {400, 1000, -8.0f}};
    for (const auto& window : windows) {
        SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height) + ", dragged " +
                     std::to_string(window.drag));
        // Set before any event, because the router needs the current window size to place the
        // mouse in the design area.
        router.setWindowSize(window.width, window.height);
        ScreenManager::pushScreen(9);
        ScreenManager::commitScreenChanges();
        frames(2);
        auto* palette = dynamic_cast<Rururuvo::Screen_EditorObjectSelect*>(ScreenManager::peekTop());
        ASSERT_NE(palette, nullptr);
        palette->messageRx(listing);
        ASSERT_EQ(palette->mPreviews.count("/Objects/bomb.hs"), 1u);

        const Rururuvo::Desktop::Viewport area =
            Rururuvo::Desktop::Letterbox::fit(window.width, window.height);
        // Window pixels per design unit. In the 640 x 960 window this is 2, so a design point
        // (100, 50) is clicked at (200, 100).
        const float scale = static_cast<float>(area.width) / 320.0f;
        const Vector2 origin(static_cast<float>(area.x), static_cast<float>(area.y));
        if (window.drag != 0.0f) {
            // Dragged from the middle, then left to come to rest.
            const Vector2 middle = origin + Vector2(160.0f, 240.0f) * scale;
            drag(SDL_BUTTON_LEFT, middle, middle + Vector2(0.0f, window.drag * scale));
            frames(300);
            // Dragging down raises the camera's y and dragging up lowers it, so the product is
            // positive either way.
            EXPECT_GT(palette->mCameraPos.y * window.drag, 0.0f) << "the view moved with the drag";
        }
        // Measured only once the view has come to rest, since the bomb's picture moves with it and
        // an earlier centre would be stale.
        const Vector2 centre = inkCentre(*palette, palette->mPreviews["/Objects/bomb.hs"]);
        ASSERT_TRUE(centre.x > 0.0f && centre.y > 0.0f && centre.x < 320.0f && centre.y < 480.0f)
            << "the bomb shows";

        // Bombs from earlier windows stay in the level, so the count is compared with its value
        // just before the click.
        const size_t before = e->mObjects.size();
        click(origin + centre * scale);
        frames(2);
        ASSERT_EQ(e->mObjects.size(), before + 1) << "at the bomb's middle " << centre.x << " " << centre.y;
        EXPECT_EQ(e->mObjects.back().file, "/Objects/bomb.hs");
        const std::string name = e->mObjects.back().object->getName();
        // A prefix test, which leaves room for a suffix after "Bomb".
        EXPECT_EQ(name.rfind("Bomb", 0), 0u) << name;
        // The next round pushes its palette over the editor again, so this one must have gone.
        EXPECT_EQ(ScreenManager::peekTop(), e) << "the palette closed";
    }
}

} // namespace
