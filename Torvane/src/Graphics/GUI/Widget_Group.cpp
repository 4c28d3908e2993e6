/*
 * Moves and scales a set of widgets as one. Each child is kept with its offset from the group at
 * the time it was added, and scaling places the children anew from those offsets. The group itself
 * draws nothing and reports no action.
 */
#include "Graphics/GUI/Widget_Group.h"

#include "Utilities/StringHelper.h"

namespace Torvane {

Widget_Group::Widget_Group(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_GROUP, position, size, WO_PORTRAIT, 1)
{
}

Widget_Group::~Widget_Group() = default;

void Widget_Group::addWidget(Widget* widget)
{
    mChildren.insert(WidgetInfo{widget, widget->getLocalPosition() - getLocalPosition()});
}

Widget* Widget_Group::getWidget(int id)
{
    // Children are matched by name, not by id: 7 finds the child named "7".
    const std::string name = StringHelper::intToStr(id);
    for (const WidgetInfo& child : mChildren) {
        if (name == child.widget->getName())
            return child.widget;
    }
    return nullptr;
}

void Widget_Group::setLocalPosition(const Vector2& position)
{
    // Read before anything moves, so the distances are those of the old layout.
    const Vector2 groupWorld = getWorldPosition();
    for (const WidgetInfo& child : mChildren)
        child.widget->setLocalPosition(position + (child.widget->getWorldPosition() - groupWorld));
    Widget::setLocalPosition(position);
}

void Widget_Group::applyPositionOffset(const Vector2& offset)
{
    for (const WidgetInfo& child : mChildren)
        child.widget->applyPositionOffset(offset);
    Widget::applyPositionOffset(offset);
}

void Widget_Group::setLocalScale(const Vector2& scale)
{
    // The group's scale must change first, because _placeChildren reads it: an offset of 10 at
    // scale 2 places the child 20 away.
    Widget::setLocalScale(scale);
    _placeChildren();
    for (const WidgetInfo& child : mChildren)
        child.widget->setLocalScale(scale);
}

void Widget_Group::applyScaleOffset(const Vector2& offset)
{
    Widget::applyScaleOffset(offset);
    _placeChildren();
    for (const WidgetInfo& child : mChildren)
        child.widget->applyScaleOffset(offset);
}

void Widget_Group::_placeChildren()
{
    for (const WidgetInfo& child : mChildren)
        child.widget->setLocalPosition(getLocalPosition() + child.offset * getLocalScale());
}

void Widget_Group::draw(SpriteBatch*) {}

bool Widget_Group::update(float, WidgetActionRet&)
{
    return false;
}

} // namespace Torvane
