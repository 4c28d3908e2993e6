/*
 * Checks how the editor turns finger input on its canvas into moves, twists, zooms and picks. Each
 * test opens the links level, places the two finger records itself and sends events straight to
 * the editor's handler, so no real touch input is involved. Down and tap events carry their
 * position in the event, while drags and pinches are read from the fingers attached to the canvas,
 * which must therefore be set before the event goes out. Expected distances follow from the 320 x
 * 480 screen showing 64 x 96 world units, or 5 points to the unit.
 */
#include "EditorFixture.h"

#include "Graphics/GUI/FingerInfo.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_Label.h"

#include <cmath>

namespace {

using EditorTest::EditorFixture;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;
using Torvane::Vector2;
using Torvane::Widget_Canvas;

const float kDegree = 0.017453292f;

// Feeds the editor canvas events with fingers the test moves itself.
class Screen_EditorGesturesGLTest : public EditorFixture {
protected:
    // The canvas holds plain pointers to finger members of this test object, so they are detached
    // before the base class takes the editor down. The check covers a test that ended before it
    // had an editor.
    void TearDown() override
    {
        if (editor) {
            canvas()->mFirstFinger = nullptr;
            canvas()->mSecondFinger = nullptr;
        }
        EditorFixture::TearDown();
    }

    Widget_Canvas* canvas() { return dynamic_cast<Widget_Canvas*>(widget(0)); }

    void event(int kind, Vector2 position = Vector2())
    {
        Torvane::Widget::WidgetActionRet ret;
        ret.valInt1 = kind;
        ret.valFloat1 = position.x;
        ret.valFloat2 = position.y;
        editor->handleEvent(0, ret, canvas());
    }

    // Current and last position start out equal, so the press itself counts as no movement. The
    // second finger is left as it was: after a pinch it stays attached until a test clears it.
    void down(Vector2 at)
    {
        first.curPosition = first.lastPosition = at;
        canvas()->mFirstFinger = &first;
        event(Widget_Canvas::CE_DOWN, at);
    }

    void dragTo(Vector2 to)
    {
        // The old position has to be saved before it is overwritten, since the difference between
        // the two is the movement of this drag.
        first.lastPosition = first.curPosition;
        first.curPosition = to;
        event(Widget_Canvas::CE_DRAG);
    }

    // One two-finger event: the first finger stays at `pivot`, the second
    // moves from `from` to `to`.
    void twoFingers(Vector2 pivot, Vector2 from, Vector2 to)
    {
        first.curPosition = first.lastPosition = pivot;
        second.lastPosition = from;
        second.curPosition = to;
        canvas()->mFirstFinger = &first;
        canvas()->mSecondFinger = &second;
        event(Widget_Canvas::CE_PINCH);
    }

    // Where a world point shows on the 320 x 480 screen.
    Vector2 screenOf(Vector2 world) const
    {
        // The vertical term is subtracted because world y grows upward and screen y downward. With
        // the camera at (0, 0) and a 64 x 96 view, world (6.4, 9.6) shows at (192, 192).
        return Vector2((world.x - editor->mCameraPos.x) / editor->mCameraSize.x * 320.0f + 160.0f,
                       240.0f - (world.y - editor->mCameraPos.y) / editor->mCameraSize.y * 480.0f);
    }

    std::string label() { return dynamic_cast<Torvane::Widget_Label*>(widget(1000))->mText; }

    Torvane::FingerInfo first;
    Torvane::FingerInfo second;
};

TEST_F(Screen_EditorGesturesGLTest, DragMovesTheSelectionElseTheRoomOrTheView)
{
    Screen_Editor& e = openLinks();
    InteractiveObject* spout = object("spoutA");
    const Vector2 start = spout->getWorldPosition();
    const Vector2 boxStart = spout->mAABB.Min;
    select({"spoutA"});
    down(Vector2(100, 100));
    dragTo(Vector2(132, 52));
    const Vector2 moved = spout->getWorldPosition() - start;
    // The finger went 32 points right and 48 up: 32 / 320 * 64 = 6.4 and 48 / 480 * 96 = 9.6 world
    // units.
    EXPECT_NEAR(moved.x, 6.4f, 1e-4f);
    EXPECT_NEAR(moved.y, 9.6f, 1e-4f);
    EXPECT_NEAR(spout->mAABB.Min.x - boxStart.x, 6.4f, 1e-3f) << "its shape follows";

    // Snapping lands the grabbed centre on half cells of the world's grid.
    e.mSnap = true;
    down(Vector2(100, 100));
    dragTo(Vector2(117, 93));
    const float half = e.mWorld->mGrid->absCellSize.x / 2.0f;
    // std::remainder measures to the nearest multiple, so a coordinate a hair below a half-cell
    // line gives almost 0 and not almost a whole half cell, as fmod would.
    for (float coordinate : {spout->getWorldPosition().x, spout->getWorldPosition().y})
        EXPECT_NEAR(std::remainder(coordinate, half), 0.0f, 1e-4f) << coordinate;
    const Vector2 corner = e._snapPosition(Vector2(3.3f, 7.1f), true);
    const Vector2 cell = e.mWorld->mGrid->cellSize;
    const Vector2 fromOrigin = (corner - e.mWorld->mGrid->origin) / cell;
    EXPECT_NEAR(fromOrigin.x, std::round(fromOrigin.x), 1e-3f) << "a mystery cave lands on cell corners";
    EXPECT_NEAR(fromOrigin.y, std::round(fromOrigin.y), 1e-3f);
    e.mSnap = false;

    // With nothing selected the world follows the finger.
    select({});
    const Vector2 camera = e.mCameraPos;
    down(Vector2(100, 100));
    dragTo(Vector2(132, 52));
    // The camera goes against the finger, which is what makes the world appear to go with it.
    EXPECT_NEAR(e.mCameraPos.x, camera.x - 6.4f, 1e-4f);
    EXPECT_NEAR(e.mCameraPos.y, camera.y - 9.6f, 1e-4f);

    // A tap near the room marker picks it; a drag then moves the room.
    e.mWorld->setRoomPosition(Vector2(-20, -30));
    // The tap is 4.9 units above the marker, just inside its reach of 5.
    ASSERT_TRUE(e.selectObject(Vector2(-20, -25.1f), nullptr));
    EXPECT_TRUE(e.mRoomSelected);
    down(Vector2(100, 100));
    dragTo(Vector2(132, 52));
    EXPECT_NEAR(e.mWorld->mRoomPosition.x, -13.6f, 1e-4f);
    EXPECT_NEAR(e.mWorld->mRoomPosition.y, -20.4f, 1e-4f);
    event(Widget_Canvas::CE_RELEASE);
    EXPECT_FALSE(e.mRoomSelected) << "lifting the finger lets the marker go";

    // A paste or track placement owns the canvas.
    e.mPlacementMode = 2;
    const Vector2 held = e.mCameraPos;
    down(Vector2(100, 100));
    dragTo(Vector2(200, 300));
    twoFingers(Vector2(10, 10), Vector2(100, 10), Vector2(300, 10));
    // The tap is aimed right at spoutA, so an empty selection afterwards shows that the tap was
    // ignored and did not merely miss.
    event(Widget_Canvas::CE_TAP, screenOf(object("spoutA")->getWorldPosition()));
    EXPECT_EQ(e.mCameraPos, held);
    EXPECT_TRUE(e.mSelection.empty());
}

TEST_F(Screen_EditorGesturesGLTest, TwistsTurnTheSelectionAndSnapTheTotal)
{
    Screen_Editor& e = openLinks();
    e.mSnap = true;
    const Vector2 pivot(100, 240);
    // Gives a point 100 screen points from the pivot at the given angle. The distance between the
    // fingers never changes, so these events are pure twists without any pinch.
    const auto turned = [&](float degrees) { return pivot + Vector2(100, 0).rotated(degrees * kDegree); };

    // Several objects: 2 degrees round to nothing, 2.6 to 5, all about their centre.
    select({"spoutA", "spoutB"});
    InteractiveObject* a = object("spoutA");
    InteractiveObject* b = object("spoutB");
    const Vector2 startA = a->getWorldPosition();
    const Vector2 startB = b->getWorldPosition();
    const Vector2 centre = (startA + startB) * 0.5f;
    twoFingers(pivot, turned(0), turned(2));
    EXPECT_NEAR(a->getWorldAngle(), 0.0f, 1e-5f);
    EXPECT_NEAR(a->getWorldPosition().x, startA.x, 1e-4f);
    // This event adds only 0.6 degrees, which would round to nothing by itself. The step to 5
    // comes from the running total of 2.6, so the unrounded angle has to survive from one event to
    // the next.
    twoFingers(pivot, turned(2), turned(2.6f));
    EXPECT_NEAR(std::fabs(a->getWorldAngle()), 5.0f * kDegree, 1e-4f);
    EXPECT_NEAR(a->getWorldAngle(), b->getWorldAngle(), 1e-6f);
    // Equal distances to the centre together with a changed position prove a turn about the common
    // centre; objects spinning in place would pass the angle checks alone.
    EXPECT_NEAR(a->getWorldPosition().distance(centre), startA.distance(centre), 1e-3f);
    EXPECT_NEAR(b->getWorldPosition().distance(centre), startB.distance(centre), 1e-3f);
    EXPECT_GT(a->getWorldPosition().distance(startA), 0.1f);

    // One object: the total is rounded, so 12 degrees turned by 1 gives 15.
    select({"plate_c"});
    InteractiveObject* plate = object("plate_c");
    Screen_Editor::_turnObject(plate, 12.0f * kDegree);
    select({"plate_c"});
    // Makes the next pinch begin a new twist, so its 1 degree is added to the plate's own 12 and
    // not to the 2.6 from above. The sum of 13 rounds to 15.
    e.mRotating = false;
    twoFingers(pivot, turned(0), turned(1));
    EXPECT_NEAR(plate->getWorldAngle(), 15.0f * kDegree, 1e-4f);
    EXPECT_TRUE(e.mRotating);
    first.lastPosition = first.curPosition = pivot;
    canvas()->mSecondFinger = nullptr;
    event(Widget_Canvas::CE_DRAG);
    EXPECT_FALSE(e.mRotating) << "a drag after a twist starts from where the twist left";
}

TEST_F(Screen_EditorGesturesGLTest, PinchZoomsTheViewWithNothingSelected)
{
    Screen_Editor& e = openLinks();
    ASSERT_EQ(e.mCameraSize, Vector2(64, 96));
    twoFingers(Vector2(100, 240), Vector2(200, 240), Vector2(210, 240));
    // The width shrinks by the spread's share of the screen, 64 * (1 - 10 / 320) = 62, and the
    // height keeps the same ratio. Scaling by the finger distances, 100 / 110, would give about
    // 58.2 instead.
    EXPECT_FLOAT_EQ(e.mCameraSize.x, 62.0f) << "spreading 10 points on 320 gives 31/32 of the width";
    EXPECT_FLOAT_EQ(e.mCameraSize.y, 93.0f);
}

TEST_F(Screen_EditorGesturesGLTest, TapsPickTheTopmostShownObjectAndItsGroup)
{
    Screen_Editor& e = openLinks();
    EXPECT_EQ(label(), "No Selection [15]");

    // Where two overlap, the later entry (drawn on top) wins.
    InteractiveObject* lower = object("gappy");
    InteractiveObject* upper = object("three");
    Screen_Editor::_moveObject(upper, lower->getWorldPosition());
    event(Widget_Canvas::CE_TAP, screenOf(lower->getWorldPosition()));
    EXPECT_EQ(e.mSelectionOrder, (std::vector<InteractiveObject*>{upper}));
    EXPECT_EQ(label(), "three [1]");
    // With a starting object given, the find is added to the selection instead of replacing it,
    // and the label goes on naming the object selected first.
    EXPECT_TRUE(e.selectObject(lower->getWorldPosition(), upper)) << "searching on below the given one";
    EXPECT_EQ(e.mSelectionOrder, (std::vector<InteractiveObject*>{upper, lower}));
    EXPECT_EQ(label(), "three [2]");

    // Hidden or filtered out: never.
    Screen_Editor::_moveObject(upper, lower->getWorldPosition() + Vector2(30, 0));
    e._entryOf(lower)->visible = false;
    // The upper object now stands 30 units aside, so only the hidden one is left here. A search
    // that finds nothing also empties the selection.
    EXPECT_FALSE(e.selectObject(lower->getWorldPosition(), nullptr));
    EXPECT_TRUE(e.mSelection.empty());
    e._entryOf(lower)->visible = true;
    lower->mPlatinumType = InteractiveObject::PT_NORMAL;
    e.mPlatinumView = 2;
    EXPECT_FALSE(e.selectObject(lower->getWorldPosition(), nullptr)) << "a normal object in the platinum view";
    e.mPlatinumView = 1;
    EXPECT_TRUE(e.selectObject(lower->getWorldPosition(), nullptr));
    e.mPlatinumView = 0;

    // A group member brings its group; tapping it again leaves it alone.
    select({});
    InteractiveObject* plate = object("plate_b");
    EXPECT_TRUE(e.selectObject(plate->getWorldPosition(), nullptr));
    EXPECT_EQ(e.mSelection.size(), 3u);
    // Only the count is compared, which leaves open which of the three plates the label names.
    EXPECT_EQ(label().substr(label().size() - 4), " [3]");
    EXPECT_TRUE(e.selectObject(plate->getWorldPosition(), nullptr));
    EXPECT_EQ(e.mSelectionOrder, (std::vector<InteractiveObject*>{plate}));

    // A hidden group member stays out.
    select({});
    e._entryOf(object("plate_c"))->visible = false;
    e.selectObject(plate, true);
    EXPECT_EQ(e.mSelection.count(object("plate_c")), 0u);
    EXPECT_EQ(e.mSelection.size(), 2u);

    // The room marker within 5 units, with no object there.
    e.mWorld->setRoomPosition(Vector2(-20, -30));
    EXPECT_TRUE(e.selectObject(Vector2(-15.1f, -30), nullptr));
    EXPECT_TRUE(e.mRoomSelected);
    EXPECT_TRUE(e.mSelection.empty());
    // At 5.1 units the marker is out of reach, where 4.9 above was still a hit, and the miss also
    // drops the earlier room selection.
    EXPECT_FALSE(e.selectObject(Vector2(-14.9f, -30), nullptr));
    EXPECT_FALSE(e.mRoomSelected);
    EXPECT_EQ(label(), "No Selection [15]");
}

TEST_F(Screen_EditorGesturesGLTest, AFansVacuumAreaIsNotTheFan)
{
    Screen_Editor& e = openLinks();
    InteractiveObject* fan = object("fan");
    ASSERT_GE(fan->mVacuumShapeIndex, 0);
    ASSERT_LT(fan->mVacuumShapeIndex, static_cast<int>(fan->mGlobalShapes.size()));
    // A point of the vacuum area that no other shape of the fan covers.
    const auto& area = fan->mGlobalShapes[static_cast<size_t>(fan->mVacuumShapeIndex)];
    Vector2 inside;
    bool found = false;
    // Tries points on the line from each corner to the one half way round the outline; with four
    // corners and i = 1 that is the diagonal to corner 3. An empty outline skips the loop, so the
    // modulo never divides by zero, and the assertion below stops the test.
    for (size_t i = 0; i < area.size() && !found; ++i) {
        for (float t : {0.2f, 0.5f, 0.8f}) {
            const Vector2 p = area[i] + (area[(i + area.size() / 2) % area.size()] - area[i]) * t;
            int shape = -1;
            if (fan->shapeContains(p, fan->mVacuumShapeIndex) && fan->contains(p, shape) &&
                shape == fan->mVacuumShapeIndex) {
                inside = p;
                found = true;
                break;
            }
        }
    }
    ASSERT_TRUE(found);
    // The return value is not checked, because another object may lie at this point; all that
    // matters is that the fan is not picked.
    e.selectObject(inside, nullptr);
    EXPECT_EQ(e.mSelection.count(fan), 0u);
    EXPECT_TRUE(e.selectObject(fan->getWorldPosition(), nullptr)) << "its body still picks it";
    EXPECT_EQ(e.mSelection.count(fan), 1u);
}

} // namespace
