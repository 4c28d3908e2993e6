/*
 * Checks what a widget does by itself: its bounding box, drawing angle, type names, ids, layer and
 * its default answers to fingers. Most tests build a bare widget on the stack with no manager,
 * change it through its setters and read the derived values back at once, since no update is
 * needed to refresh them. Only the layer test brings in a WidgetManager, because a widget's layer
 * also feeds the manager's layer count.
 */
#include "GUITestSupport.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Torvane::AABB;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::WidgetOrientation;
using Torvane::WidgetType;

// Adds nothing to Widget but a short constructor, so the answers tested through it are the base
// class's own.
class PlainWidget : public Widget {
public:
    PlainWidget(int id, Vector2 position, Vector2 size, WidgetOrientation orientation)
        : Widget(id, Torvane::WT_LABEL, position, size, orientation, 1)
    {
    }
};

void expectBox(const AABB& box, Vector2 min, Vector2 max)
{
    EXPECT_TRUE(box.Valid);
    EXPECT_FLOAT_EQ(box.Min.x, min.x);
    EXPECT_FLOAT_EQ(box.Min.y, min.y);
    EXPECT_FLOAT_EQ(box.Max.x, max.x);
    EXPECT_FLOAT_EQ(box.Max.y, max.y);
}

TEST(WidgetTest, BoundingBoxSwapsWidthAndHeightOnlyInLandscape)
{
    struct Case {
        WidgetOrientation orientation;
        Vector2 min, max;
    };
    // The size is 40 by 20 around (100, 100). Upright, that is 20 to each side and 10 up and down;
    // in landscape the two are swapped, giving x 90 to 110 and y 80 to 120.
    const Case cases[] = {
        {Torvane::WO_PORTRAIT_DOWN, {80, 90}, {120, 110}},
        {Torvane::WO_PORTRAIT, {80, 90}, {120, 110}},
        {Torvane::WO_LANDSCAPE_DOWN, {90, 80}, {110, 120}},
        {Torvane::WO_LANDSCAPE_UP, {90, 80}, {110, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        PlainWidget widget(1, Vector2(100, 100), Vector2(40, 20), c.orientation);
        expectBox(widget.mAABB, c.min, c.max);
    }
}

TEST(WidgetTest, BoundingBoxFollowsPositionScaleAndBaseSize)
{
    PlainWidget widget(1, Vector2(100, 100), Vector2(40, 20), Torvane::WO_PORTRAIT);

    // The scale doubles the width to 80, so the box reaches 40 to each side of x 100. The box is
    // recomputed inside the setter.
    widget.setLocalScale(Vector2(2, 1));
    EXPECT_EQ(widget.getSize(), Vector2(80, 20));
    expectBox(widget.mAABB, {60, 90}, {140, 110});

    widget.applyPositionOffset(Vector2(10, -10));
    expectBox(widget.mAABB, {70, 80}, {150, 100});

    // The new base size is still multiplied by the scale set before: 10 by 10 becomes 20 by 10
    // around (110, 90).
    widget.setBaseSize(Vector2(10, 10));
    expectBox(widget.mAABB, {100, 85}, {120, 95});

    widget.setLocalPosition(Vector2(0, 0));
    expectBox(widget.mAABB, {-10, -5}, {10, 5});
}

TEST(WidgetTest, DrawingAngleAddsTheOrientationAndWrapsOnce)
{
    struct Case {
        WidgetOrientation orientation;
        float worldDegrees;
        float expectedDegrees;
    };
    // The orientation adds 0 for portrait, 90 for landscape up, 180 for portrait down and 270 for
    // landscape down. Then a full turn is added or taken off at most once, so -400 ends at -40 and
    // is still negative.
    const Case cases[] = {
        {Torvane::WO_LANDSCAPE_UP, 300, 30},     // 390 wraps down
        {Torvane::WO_PORTRAIT_DOWN, -190, 350},  // -10 wraps up
        {Torvane::WO_PORTRAIT, 45, 45},
        {Torvane::WO_LANDSCAPE_DOWN, 0, 270},
        {Torvane::WO_PORTRAIT, -400, -40},       // one step only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldDegrees);
        PlainWidget widget(1, Vector2(0, 0), Vector2(1, 1), c.orientation);
        widget.setRotation(c.worldDegrees);
        // _getAngle returns radians; the factor is 180 / pi.
        EXPECT_NEAR(widget._getAngle() * 57.295776f, c.expectedDegrees, 1e-3);
    }
}

TEST(WidgetTest, TypeNamesAreExactAndCaseSensitive)
{
    WidgetType type = Torvane::WT_GROUP;
    EXPECT_TRUE(Widget::getWidgetTypeFromString("WT_LABEL", type));
    EXPECT_EQ(type, Torvane::WT_LABEL);
    EXPECT_TRUE(Widget::getWidgetTypeFromString("WT_FINGER_CATCHER", type));
    EXPECT_EQ(type, Torvane::WT_FINGER_CATCHER);

    // Set to a known value first, to show that a failed lookup leaves the caller's variable
    // untouched. The return value is the only sign of failure.
    type = Torvane::WT_GROUP;
    EXPECT_FALSE(Widget::getWidgetTypeFromString("wt_label", type));
    EXPECT_FALSE(Widget::getWidgetTypeFromString("WT_NUMBER_SPINNER", type));
    EXPECT_EQ(type, Torvane::WT_GROUP);
    // Pins the number of known names, so adding or removing a type name means changing this count
    // too.
    EXPECT_EQ(Widget::widgetEnumMap.size(), 18u);
}

TEST(WidgetTest, IdIsTheDecimalNodeName)
{
    PlainWidget widget(1234, Vector2(0, 0), Vector2(1, 1), Torvane::WO_PORTRAIT);
    EXPECT_STREQ(widget.getName(), "1234");
    EXPECT_EQ(widget.getWidgetNameAsInt(), 1234);
    // The id in the name and getId() are separate values; the latter is -1 while no manager has
    // taken the widget.
    EXPECT_EQ(widget.getId(), -1);

    PlainWidget negative(-1, Vector2(0, 0), Vector2(1, 1), Torvane::WO_PORTRAIT);
    EXPECT_EQ(negative.getWidgetNameAsInt(), -1);
    negative.setName("abc");
    // A name that isn't a number reads as 0, which can't be told apart from a widget really named
    // "0".
    EXPECT_EQ(negative.getWidgetNameAsInt(), 0);
}

TEST(WidgetTest, LayerRaisesTheManagersLayerCountButNeverLowersIt)
{
    Torvane::WidgetManager manager(nullptr, Vector2(320, 480));
    // Created with new because the manager takes it over at addWidget below; the test must not
    // delete it.
    PlainWidget* loose = new PlainWidget(1, Vector2(0, 0), Vector2(1, 1), Torvane::WO_PORTRAIT);
    loose->setLayer(9);
    EXPECT_EQ(manager.mLayerCount, 1) << "a widget without a manager touches no count";
    loose->setLayer(1);

    manager.addWidget(loose, 0);
    // Adding the widget raises the count for the layer it already has: layer 1 needs a count of 2.
    EXPECT_EQ(manager.mLayerCount, 2);
    // Set by hand to show that a layer change on an added widget reaches the manager as well:
    // layer 5 raises the count to 6, and going back to layer 1 leaves it there.
    manager.mLayerCount = 3;
    loose->setLayer(5);
    EXPECT_EQ(manager.mLayerCount, 6);
    loose->setLayer(1);
    EXPECT_EQ(manager.mLayerCount, 6);
    EXPECT_EQ(loose->getLayer(), 1);
}

TEST(WidgetTest, PlainWidgetRefusesFingersAndLetsGoOfHeldOnes)
{
    PlainWidget widget(1, Vector2(0, 0), Vector2(10, 10), Torvane::WO_PORTRAIT);
    Torvane::FingerInfo finger;
    Widget::WidgetActionRet ret;
    // By default a widget takes no finger and agrees to release one at each question, so a
    // subclass that wants to hold fingers must override both sides. The false from update means
    // that there is no event to report.
    EXPECT_FALSE(widget.acceptNewFingerDown(0, &finger));
    EXPECT_FALSE(widget.acceptNewFingerEntered(0, &finger));
    EXPECT_TRUE(widget.releaseFingerMoved(0, &finger));
    EXPECT_TRUE(widget.releaseFingerStayed(0, &finger));
    EXPECT_TRUE(widget.releaseFingerLeft(0, &finger));
    EXPECT_FALSE(widget.update(0.1f, ret));
}

TEST(WidgetTest, UnknownFontLeavesNoFont)
{
    PlainWidget widget(1, Vector2(0, 0), Vector2(10, 10), Torvane::WO_PORTRAIT);
    widget.setFont("no-such-font");
    // The requested name is kept even though no font was found, so a set name doesn't prove that
    // there is a font; mFont has to be checked.
    EXPECT_EQ(widget.mFontName, "no-such-font");
    EXPECT_EQ(widget.mFont, nullptr);
}

} // namespace
