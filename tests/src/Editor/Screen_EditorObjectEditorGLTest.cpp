/*
 * Drives the object editor screen by calling its event handler directly and then reading its
 * members, with no real touch input in between. Object files come from the strings below through
 * the base fixture; openObject builds a screen on one of them and the other helpers act on that
 * current screen. Gestures are sequences: a helper sets the shared finger records and sends drag
 * or pinch reports from the fixture's own canvas, until a release ends the gesture. Button
 * commands work on the selected shape and its picked points. Saving is checked in the written text
 * and by opening the stored file again.
 */
#include "EditorStoreFixture.h"

#include "Editor/Screen_EditorObjectEditor.h"
#include "Graphics/GUI/FingerInfo.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_PushButton.h"

#include <cmath>

namespace {

using EditorTest::EditorStoreFixture;
using EditorTest::readPath;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_EditorObjectEditor;
using Torvane::Vector2;

const float kPi = 3.14159265f;

// A five-point shape and a second one, two sprites, two defaults (given out
// of order) and a floater's extra elements.
const char* const kPentagon = R"(<?xml version="1.0"?>
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="0 0"/><Point pos="1 0"/><Point pos="1 1"/><Point pos="0.5 1.5"/><Point pos="0 1"/></Shape>
    <Shape><Point pos="3 3"/><Point pos="4 3"/><Point pos="4 4"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/rock_plate.sprite" pos="0 0" angle="0" gridSize="2 1" visible="true"/>
    <Sprite gridSize="1 1" filename="/Sprites/rock_plate.sprite" pos="0.5 0.5" angle="90" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Zeta" value="2"/>
    <Property name="Alpha" value="one"/>
  </DefaultProperties>
  <UVs><UV pos="1 0.5"/><UV pos="0 0.5"/></UVs>
  <VertIndices><Vert index="0"/></VertIndices>
</InteractiveObject>
)";

// Both lists are present but empty and there is no sprite list at all; the save test expects
// exactly that shape of file back.
const char* const kEmpty = R"(<?xml version="1.0"?>
<InteractiveObject><Shapes/><DefaultProperties/></InteractiveObject>
)";

// Holds one current screen and a canvas that is passed to it as the sender of gestures. The canvas
// points at the two finger members, so a test moves a finger by writing to first or second before
// it sends the report.
class Screen_EditorObjectEditorGLTest : public EditorStoreFixture {
protected:
    // The base set-up comes first because files belongs to the base fixture. The canvas has the
    // 320 x 480 size and the centre (160, 240) that onScreen and drag count with.
    void SetUp() override
    {
        EditorStoreFixture::SetUp();
        files->add("/Objects/pentagon.hs", kPentagon);
        files->add("/Objects/empty.hs", kEmpty);
        canvas = std::make_unique<Torvane::Widget_Canvas>(0, Vector2(160, 240), Vector2(320, 480));
        canvas->mFirstFinger = &first;
        canvas->mSecondFinger = &second;
    }

    // Screen and canvas go before the base fixture is taken down. Resetting the canvas here also
    // ends it before the fingers it points at, which are declared after it and would otherwise be
    // destroyed first.
    void TearDown() override
    {
        screen.reset();
        canvas.reset();
        EditorStoreFixture::TearDown();
    }

    // Loads the property list before entering, since the "Object" key names the file to open.
    // Another call replaces the screen, so a reference returned earlier must not be used after it.
    Screen_EditorObjectEditor& openObject(const std::string& path)
    {
        screen = std::make_unique<Screen_EditorObjectEditor>();
        Torvane::PropertyList keys;
        keys.setValueForKey("Object", Torvane::Property(path));
        screen->loadPropertyList(keys);
        screen->enter();
        return *screen;
    }

    // Hands the press straight to handleEvent with whatever getWidget finds for the id. One test
    // uses it on a screen that was never entered.
    void pressButton(int id)
    {
        screen->handleEvent(id, Torvane::Widget::WidgetActionRet(), screen->mWidgetMgr->getWidget(id));
    }

    // The kind travels in valInt1 and the position in the two floats. Drags and pinches leave the
    // position at its default, because their movement lies in first and second.
    void canvasEvent(int kind, Vector2 position = Vector2())
    {
        Torvane::Widget::WidgetActionRet ret;
        ret.valInt1 = kind;
        ret.valFloat1 = position.x;
        ret.valFloat2 = position.y;
        screen->handleEvent(0, ret, canvas.get());
    }

    // The screen point of a world point under the view as it opens (12 x 18
    // units over 320 x 480 pixels, centred on the origin).
    static Vector2 onScreen(const Vector2& world)
    {
        // World (1.2, 0.3) gives 160 + 32 = 192 and 240 - 8 = 232; y is subtracted because screen
        // rows run downwards. The scale is fixed, so tap before changing mCameraSize or
        // mCameraPos.
        return Vector2(160.0f + world.x * 320.0f / 12.0f, 240.0f - world.y * 480.0f / 18.0f);
    }

    void tapPoint(const Vector2& world) { canvasEvent(Torvane::Widget_Canvas::CE_TAP, onScreen(world)); }

    // One finger dragged by a world movement: the first report starts the
    // gesture, the second moves.
    void drag(const Vector2& worldMovement)
    {
        // Scales by the view as it is now, so a world movement keeps its meaning after the camera
        // size changes: 0.25 across a 16-unit view is 0.25 * 320 / 16 = 5 pixels. Equal last and
        // current positions make the first report carry no movement.
        const Vector2 view = screen->mCameraSize;
        first.lastPosition = first.curPosition = Vector2(100, 100);
        canvasEvent(Torvane::Widget_Canvas::CE_DRAG);
        first.curPosition = first.lastPosition + Vector2(worldMovement.x * 320.0f / view.x,
                                                         -worldMovement.y * 480.0f / view.y);
        canvasEvent(Torvane::Widget_Canvas::CE_DRAG);
    }

    // Two fingers 100 pixels apart, then turned by degrees on the screen.
    void twist(float degrees)
    {
        // The first finger stays put and the second circles it at a radius of 100 pixels, so the
        // distance is unchanged and the pinch carries a turn without any spread. The sine is added
        // to a y that runs down, which makes positive degrees clockwise on the screen.
        first.lastPosition = first.curPosition = Vector2(100, 100);
        second.lastPosition = second.curPosition = Vector2(200, 100);
        canvasEvent(Torvane::Widget_Canvas::CE_PINCH);
        const float r = degrees * kPi / 180.0f;
        second.curPosition = Vector2(100.0f + 100.0f * std::cos(r), 100.0f + 100.0f * std::sin(r));
        canvasEvent(Torvane::Widget_Canvas::CE_PINCH);
    }

    // Goes through mObject and indexes without a check, so it needs an object that opened and a
    // shape that exists; a refused path leaves mObject null.
    const InteractiveObject::Polygon& shape(int index) const
    {
        return screen->mObject->mShapes[static_cast<size_t>(index)];
    }

    std::unique_ptr<Screen_EditorObjectEditor> screen;
    std::unique_ptr<Torvane::Widget_Canvas> canvas;
    Torvane::FingerInfo first;
    Torvane::FingerInfo second;
};

// Rounds before printing and then adds zero, which turns a negative zero into a positive one.
// Without that, -0.00003 would print as "-0.0000" and fail against "0.0000".
std::string text(const Vector2& v)
{
    char out[48];
    const auto round = [](float f) { return std::round(f * 10000.0f) / 10000.0f + 0.0f; };
    std::snprintf(out, sizeof out, "%.4f %.4f", round(v.x), round(v.y));
    return out;
}

// Joins the points with ", " in their stored order, so one string comparison covers their number,
// order and positions. An empty polygon gives an empty string.
std::string text(const InteractiveObject::Polygon& polygon)
{
    std::string out;
    for (const Vector2& point : polygon)
        out += (out.empty() ? "" : ", ") + text(point);
    return out;
}

TEST_F(Screen_EditorObjectEditorGLTest, TapsPickPointsAndSnappedDragsLandOnTenths)
{
    Screen_EditorObjectEditor& e = openObject("/Objects/pentagon.hs");
    ASSERT_NE(e.mObject, nullptr);
    EXPECT_EQ(e.mSelectedShape, 0);
    EXPECT_EQ(text(e.mCameraSize), "12.0000 18.0000");

    // Point 1 at (1, 0) is about 0.36 away and point 2 at (1, 1) about 0.73, so the tap falls to
    // point 1.
    tapPoint(Vector2(1.2f, 0.3f));
    EXPECT_EQ(e.mSelectedPoints, (std::set<int>{1})) << "the nearest point within half a unit";
    // The nearest corner, (1, 1), is about 1.41 away. The miss must leave the earlier pick
    // standing instead of clearing it.
    tapPoint(Vector2(2.0f, 2.0f));
    EXPECT_EQ(e.mSelectedPoints, (std::set<int>{1})) << "too far from every point";
    tapPoint(Vector2(1.0f, 0.1f));
    EXPECT_TRUE(e.mSelectedPoints.empty()) << "a second tap lets the point go";

    // 20 pixels a unit: the drags below move by exact pixels.
    e.mCameraSize = Vector2(16.0f, 24.0f);
    // Snapping takes the result to the nearest tenth: 0.04 falls to 0 and -0.16 goes to -0.2. The
    // halfway values go away from zero on both sides, 0.25 to 0.3 and -0.25 to -0.3.
    const struct {
        bool snap;
        Vector2 movement;
        const char* point;
    } cases[] = {
        {false, Vector2(0.25f, 0.0f), "0.2500 0.0000"},   {true, Vector2(0.25f, 0.0f), "0.3000 0.0000"},
        {true, Vector2(0.04f, -0.16f), "0.0000 -0.2000"}, {true, Vector2(-0.25f, 0.0f), "-0.3000 0.0000"},
    };
    for (const auto& c : cases) {
        // The point is put back by hand, because the case before has moved it; updateShapes
        // follows, as after the other direct writes to mShapes in these tests.
        e.mObject->mShapes[0][0] = Vector2(0.0f, 0.0f);
        e.mObject->updateShapes();
        e.mSnap = c.snap;
        e.mSelectedPoints = {0};
        drag(c.movement);
        EXPECT_EQ(text(shape(0)[0]), c.point) << c.movement.x << " " << c.movement.y;
        EXPECT_EQ(text(shape(0)[1]), "1.0000 0.0000") << "points not picked stay";
        EXPECT_EQ(e.mGestureMode, Screen_EditorObjectEditor::GM_MOVE);
        // Without the release the next case's first report would count as a continuation of this
        // gesture, not as the start of a new one.
        canvasEvent(Torvane::Widget_Canvas::CE_RELEASE);
        EXPECT_EQ(e.mGestureMode, Screen_EditorObjectEditor::GM_NONE);
    }
    // The last case leaves point 0 at x = -0.3, further left than the other points of both shapes,
    // so it alone sets this edge.
    EXPECT_FLOAT_EQ(e.mObject->mAABB.Min.x, -0.3f) << "the box follows the shapes";
}

TEST_F(Screen_EditorObjectEditorGLTest, TwistsTurnPickedPointsAboutTheirMeanAndSnapToFiveDegrees)
{
    Screen_EditorObjectEditor& e = openObject("/Objects/pentagon.hs");
    // Snapped turns go to the nearest five degrees: 7 becomes 5 and 8 becomes 10, with the sign
    // reversed. The last case shows the reversal by itself, without snapping.
    const struct {
        bool snap;
        float degrees;
        float applied;
    } cases[] = {
        // The screen's y runs down: a turn the screen shows clockwise turns the points the other way.
        {true, 7.0f, -5.0f}, {true, 8.0f, -10.0f}, {true, -7.0f, 5.0f}, {false, 7.0f, -7.0f},
    };
    for (const auto& c : cases) {
        e.mObject->mShapes[0][0] = Vector2(0.0f, 0.0f);
        e.mObject->mShapes[0][1] = Vector2(1.0f, 0.0f);
        e.mObject->updateShapes();
        e.mSnap = c.snap;
        e.mSelectedPoints = {0, 1};
        twist(c.degrees);
        const float r = c.applied * kPi / 180.0f;
        // The mean of (0, 0) and (1, 0) is (0.5, 0), so both points circle it at a radius of 0.5.
        // For an applied -5 degrees point 1 lands on (0.9981, -0.0436) and point 0 on the opposite
        // side.
        EXPECT_EQ(text(shape(0)[1]), text(Vector2(0.5f + 0.5f * std::cos(r), 0.5f * std::sin(r)))) << c.degrees;
        EXPECT_EQ(text(shape(0)[0]), text(Vector2(0.5f - 0.5f * std::cos(r), -0.5f * std::sin(r)))) << c.degrees;
        canvasEvent(Torvane::Widget_Canvas::CE_RELEASE);
    }

    // With the rotation lock on, spreading the fingers scales about the origin.
    e.mObject->mShapes[0][1] = Vector2(1.0f, 0.0f);
    e.mObject->updateShapes();
    e.mSnap = false;
    // Point 0 still lies where the last twist left it. That does no harm, since it is not picked
    // and the scaling is about the origin, not about a mean.
    e.mSelectedPoints = {1};
    pressButton(Screen_EditorObjectEditor::EW_ROTATION_LOCK);
    EXPECT_TRUE(e.mRotationLock);
    first.lastPosition = first.curPosition = Vector2(100, 100);
    second.lastPosition = second.curPosition = Vector2(200, 100);
    canvasEvent(Torvane::Widget_Canvas::CE_PINCH);
    // The fingers go from 100 to 140 pixels apart on the same row, so there is a spread but no
    // turn.
    second.curPosition = Vector2(240, 100);
    canvasEvent(Torvane::Widget_Canvas::CE_PINCH);
    // 40 pixels of 320 over a 12-unit view, a tenth of it: 0.15 more.
    EXPECT_EQ(text(shape(0)[1]), "1.1500 0.0000");
}

TEST_F(Screen_EditorObjectEditorGLTest, ShapeAndPointCommands)
{
    Screen_EditorObjectEditor& e = openObject("/Objects/pentagon.hs");
    // Both indices refer to the shape as it was before the command. Removing 1 first moves the old
    // point 4 to index 3, so a removal that ignored the shift would drop (0, 1) and keep (0.5,
    // 1.5).
    e.mSelectedPoints = {1, 3};
    pressButton(Screen_EditorObjectEditor::EW_DELETE_POINTS);
    EXPECT_EQ(text(shape(0)), "0.0000 0.0000, 1.0000 1.0000, 0.0000 1.0000") << "the former 0, 2 and 4";
    EXPECT_TRUE(e.mSelectedPoints.empty());

    // Point 2 is the last of three, so its successor is point 0: halfway between (0, 1) and (0, 0)
    // lies (0, 0.5). The new point becomes the only pick.
    e.mSelectedPoints = {2};
    pressButton(Screen_EditorObjectEditor::EW_INSERT_POINT);
    EXPECT_EQ(text(shape(0)), "0.0000 0.0000, 1.0000 1.0000, 0.0000 1.0000, 0.0000 0.5000")
        << "after the last: halfway to point 0, appended";
    EXPECT_EQ(e.mSelectedPoints, (std::set<int>{3}));
    e.mSelectedPoints = {0, 1};
    pressButton(Screen_EditorObjectEditor::EW_INSERT_POINT);
    EXPECT_EQ(shape(0).size(), 4u) << "inserting needs exactly one picked point";

    // The button has two effects: with part of the points picked it picks the whole shape, and
    // with all of them picked it clears the pick.
    pressButton(Screen_EditorObjectEditor::EW_PICK_ALL);
    EXPECT_EQ(e.mSelectedPoints, (std::set<int>{0, 1, 2, 3}));
    pressButton(Screen_EditorObjectEditor::EW_PICK_ALL);
    EXPECT_TRUE(e.mSelectedPoints.empty());

    // Next shape runs 0, 1, then none; a drag then pans the view.
    e.mSelectedPoints = {0};
    // Picks are indices into the selected shape, so they are cleared when the selection moves on;
    // index 0 would otherwise mean a point of another shape.
    pressButton(Screen_EditorObjectEditor::EW_NEXT_SHAPE);
    EXPECT_EQ(e.mSelectedShape, 1);
    EXPECT_TRUE(e.mSelectedPoints.empty());
    pressButton(Screen_EditorObjectEditor::EW_NEXT_SHAPE);
    EXPECT_EQ(e.mSelectedShape, -1);
    const std::string before = text(shape(0)) + " / " + text(shape(1));
    // At the 12 x 18 view this is 40 pixels right and 80 down. The camera goes the opposite way,
    // which makes the picture follow the finger, and the shapes keep their coordinates.
    drag(Vector2(1.5f, -3.0f));
    EXPECT_EQ(text(e.mCameraPos), "-1.5000 3.0000");
    EXPECT_EQ(text(shape(0)) + " / " + text(shape(1)), before);
    // Two fingers without a shape zoom, keeping the aspect.
    first.lastPosition = first.curPosition = Vector2(100, 100);
    // A single report is enough here, unlike the pinches on picked points, which take two. The
    // fingers are 60 pixels further apart, so the width goes from 12 to 9.75 and the height to 1.5
    // times that, 14.625.
    second.lastPosition = Vector2(200, 100);
    second.curPosition = Vector2(260, 100);
    canvasEvent(Torvane::Widget_Canvas::CE_PINCH);
    EXPECT_EQ(text(e.mCameraSize), text(Vector2(12.0f - 12.0f * 60.0f / 320.0f, (12.0f - 12.0f * 60.0f / 320.0f) * 1.5f)));
    pressButton(Screen_EditorObjectEditor::EW_NEXT_SHAPE);
    EXPECT_EQ(e.mSelectedShape, 0);

    // Deleting selects no neighbour: the selection becomes -1 although another shape moves up to
    // index 0. That is why a second press right after it deletes nothing.
    pressButton(Screen_EditorObjectEditor::EW_DELETE_SHAPE);
    EXPECT_EQ(e.mSelectedShape, -1);
    ASSERT_EQ(e.mObject->mShapes.size(), 1u);
    EXPECT_EQ(text(shape(0)), "3.0000 3.0000, 4.0000 3.0000, 4.0000 4.0000");
    pressButton(Screen_EditorObjectEditor::EW_DELETE_SHAPE);
    EXPECT_EQ(e.mObject->mShapes.size(), 1u) << "nothing selected, nothing deleted";

    // An object without shapes: nothing selected; a new shape is the triangle, picked.
    Screen_EditorObjectEditor& empty = openObject("/Objects/empty.hs");
    EXPECT_EQ(empty.mSelectedShape, -1);
    pressButton(Screen_EditorObjectEditor::EW_ADD_SHAPE);
    EXPECT_EQ(empty.mSelectedShape, 0);
    EXPECT_EQ(text(shape(0)), "0.0000 2.0000, 2.0000 -2.0000, -2.0000 -2.0000");
}

TEST_F(Screen_EditorObjectEditorGLTest, SaveKeepsSpritesAndOtherElementsAndReadsBackTheSameShapes)
{
    Screen_EditorObjectEditor& e = openObject("/Objects/pentagon.hs");
    // Point 3 is the one with y = 1.5, so its absence can be seen in the saved text by looking for
    // that number.
    e.mSelectedPoints = {3};
    pressButton(Screen_EditorObjectEditor::EW_DELETE_POINTS);
    pressButton(Screen_EditorObjectEditor::EW_SAVE);
    const std::string written = store + "/Objects/pentagon.hs";
    EXPECT_EQ(uploads(), std::vector<std::string>{written + " -> Content/Objects/pentagon.hs"});
    const std::string saved = readPath(written);
    // Points are written anew with six decimals, while sprites and the extra elements keep their
    // text, including the second sprite's unusual attribute order. Properties come out sorted by
    // name, Alpha before Zeta, though the source has them the other way round.
    for (const char* part :
         {"<Sprite filename=\"/Sprites/rock_plate.sprite\" pos=\"0 0\" angle=\"0\" gridSize=\"2 1\" visible=\"true\"/>",
          "<Sprite gridSize=\"1 1\" filename=\"/Sprites/rock_plate.sprite\" pos=\"0.5 0.5\" angle=\"90\" "
          "isBackground=\"true\"/>",
          "<Point pos=\"1.000000 1.000000\"/>",
          "<Property name=\"Alpha\" value=\"one\"/>\n    <Property name=\"Zeta\" value=\"2\"/>",
          "<UVs>", "<UV pos=\"1 0.5\"/>", "<VertIndices>", "<Vert index=\"0\"/>"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << "\n" << saved;
    EXPECT_EQ(saved.find("1.500000"), std::string::npos) << "the deleted point";
    EXPECT_LT(saved.find("<Shapes>"), saved.find("<Sprites>"));
    EXPECT_LT(saved.find("<Sprites>"), saved.find("<DefaultProperties>"));

    // Read back through the store, which is searched before the content.
    const std::vector<InteractiveObject::Polygon> shapes = e.mObject->mShapes;
    // Both are copies, because openObject below destroys the screen that e refers to. With the
    // content file removed, the second opening can find the object in the store alone.
    const auto records = e.mSpriteRecords;
    files->remove("/Objects/pentagon.hs");
    Screen_EditorObjectEditor& again = openObject("/Objects/pentagon.hs");
    ASSERT_EQ(again.mObject->mShapes.size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i)
        EXPECT_EQ(text(again.mObject->mShapes[i]), text(shapes[i])) << i;
    EXPECT_EQ(again.mSpriteRecords, records);
    EXPECT_EQ(again.mObject->mProperties["Zeta"].asString(), "2");

    // An empty object writes both lists, and no sprites.
    openObject("/Objects/empty.hs");
    pressButton(Screen_EditorObjectEditor::EW_SAVE);
    const std::string empty = readPath(store + "/Objects/empty.hs");
    EXPECT_NE(empty.find("<Shapes/>"), std::string::npos) << empty;
    EXPECT_NE(empty.find("<DefaultProperties/>"), std::string::npos) << empty;
    EXPECT_EQ(empty.find("Sprites"), std::string::npos) << empty;
}

TEST_F(Screen_EditorObjectEditorGLTest, ObjectNamesThatWouldLeaveTheObjectsFolderAreRefused)
{
    // The file does exist under this path, so a null object has to come from the check of the name
    // and not from a failed read.
    files->add("/Objects/../x.hs", kPentagon);
    // The paths cover a parent step, two places outside the folder, a wrong extension, a
    // backslash, a missing leading slash and an empty name.
    for (const char* path : {"/Objects/../x.hs", "/x.hs", "/Levels/pentagon.hs", "/Objects/pentagon.xml",
                             "/Objects/a\\b.hs", "Objects/pentagon.hs", "/Objects/"}) {
        Screen_EditorObjectEditor& e = openObject(path);
        EXPECT_EQ(e.mObject, nullptr) << path;
        EXPECT_TRUE(e.mObjectPath.empty()) << path;
        // With no object loaded the commands have to do nothing: no file, no upload and no
        // selection.
        pressButton(Screen_EditorObjectEditor::EW_SAVE);
        pressButton(Screen_EditorObjectEditor::EW_ADD_SHAPE);
        pressButton(Screen_EditorObjectEditor::EW_NEXT_SHAPE);
        EXPECT_EQ(e.mSelectedShape, -1) << path;
    }
    EXPECT_TRUE(uploads().empty());
    EXPECT_FALSE(std::filesystem::exists(root + "/x.hs"));
    EXPECT_FALSE(std::filesystem::exists(store + "/x.hs"));

    // No "Object" at all: nothing is loaded, and the buttons still flip
    // their flags when the layout has no such widgets.
    screen = std::make_unique<Screen_EditorObjectEditor>();
    screen->loadPropertyList(Torvane::PropertyList());
    EXPECT_EQ(screen->mObject, nullptr);
    pressButton(Screen_EditorObjectEditor::EW_SNAP);
    pressButton(Screen_EditorObjectEditor::EW_ROTATION_LOCK);
    EXPECT_TRUE(screen->mSnap && screen->mRotationLock);
}

TEST_F(Screen_EditorObjectEditorGLTest, SnapAndLockButtonsShowTheirState)
{
    Screen_EditorObjectEditor& e = openObject("/Objects/pentagon.hs");
    // The cast gives null both for a missing widget and for one of another class, hence the
    // assertion before the textures are read.
    auto* snap = dynamic_cast<Torvane::Widget_PushButton*>(e.mWidgetMgr->getWidget(8));
    auto* lock = dynamic_cast<Torvane::Widget_PushButton*>(e.mWidgetMgr->getWidget(9));
    ASSERT_TRUE(snap && lock);
    auto* textures = Torvane::TextureManager::getManager();
    // Comparing addresses works as long as the manager returns the same texture object for the
    // same name. The pointer outlives its temporary owner here, so compare it but do not read
    // through it.
    const auto image = [textures](const char* name) {
        return textures->getTexture(name, Torvane::SharedPtr<Torvane::Callback>(),
                                    Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false)
            .get();
    };
    pressButton(8);
    pressButton(9);
    EXPECT_EQ(snap->mNormalTexture.get(), image("/Textures/editor_snap_on.png"));
    EXPECT_EQ(lock->mNormalTexture.get(), image("/Textures/editor_rotationlock_on.png"));
    pressButton(8);
    pressButton(9);
    EXPECT_EQ(snap->mNormalTexture.get(), image("/Textures/editor_snap_off.png"));
    EXPECT_EQ(lock->mNormalTexture.get(), image("/Textures/editor_rotationlock_off.png"));
}

} // namespace
