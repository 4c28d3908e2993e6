/*
 * Checks that a group carries its members along when it is moved or scaled. A change of position
 * shifts each member by the same difference, through nested groups too, while a change of scale
 * stretches each member's distance from the group's position as well as its size.
 */
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"

#include <gtest/gtest.h>

namespace {

using Torvane::Vector2;
using Torvane::Widget_Group;
using Torvane::Widget_Label;

TEST(WidgetGroupTest, MovingKeepsTheMembersLayoutAndNestedGroupsFollow)
{
    Widget_Group group(1, Vector2(100, 100), Vector2(10, 10));
    Widget_Label a(2, Vector2(90, 100), Vector2(5, 5));
    Widget_Label b(3, Vector2(130, 120), Vector2(5, 5));
    Widget_Group inner(4, Vector2(100, 50), Vector2(5, 5));
    Widget_Label c(5, Vector2(110, 40), Vector2(5, 5));
    inner.addWidget(&c);
    group.addWidget(&a);
    group.addWidget(&b);
    // Adding a member twice must not list it twice, or each move would shift it by double the
    // distance.
    group.addWidget(&a);
    group.addWidget(&inner);
    EXPECT_EQ(group.mChildren.size(), 3u);

    group.setLocalPosition(Vector2(0, 0));
    EXPECT_EQ(a.getLocalPosition(), Vector2(-10, 0));
    EXPECT_EQ(b.getLocalPosition(), Vector2(30, 20));
    EXPECT_EQ(inner.getLocalPosition(), Vector2(0, -50));
    EXPECT_EQ(c.getLocalPosition(), Vector2(10, -60));

    group.applyPositionOffset(Vector2(1, 2));
    EXPECT_EQ(group.getLocalPosition(), Vector2(1, 2));
    EXPECT_EQ(b.getLocalPosition(), Vector2(31, 22));
    EXPECT_EQ(c.getLocalPosition(), Vector2(11, -58));

    EXPECT_EQ(group.getWidget(3), &b);
    EXPECT_EQ(group.getWidget(5), nullptr) << "only direct members";
}

TEST(WidgetGroupTest, ScalingSpreadsTheMembersFromTheGroupPosition)
{
    Widget_Group group(1, Vector2(100, 100), Vector2(10, 10));
    Widget_Label a(2, Vector2(110, 90), Vector2(5, 5));
    group.addWidget(&a);

    // The label sits at (10, -10) from the group, which becomes (20, -30) and so (120, 70).
    group.setLocalScale(Vector2(2, 3));
    EXPECT_EQ(a.getLocalPosition(), Vector2(120, 70));
    EXPECT_EQ(a.getLocalScale(), Vector2(2, 3));
    EXPECT_EQ(a.getSize(), Vector2(10, 15));

    // The offset is added to the scale: (2, 3) + (-1, -2) is (1, 1), which must bring back the
    // first layout.
    group.applyScaleOffset(Vector2(-1, -2));
    EXPECT_EQ(a.getLocalPosition(), Vector2(110, 90));
    EXPECT_EQ(a.getLocalScale(), Vector2(1, 1));
}

} // namespace
