/*
 * Turns a set of loaded widgets into one tall group that scrolls vertically. The calls build on
 * each other: found() confirms the group and anchor, gathering collects members and tracks the
 * lowest edge, fit() sizes the group from that edge, join() attaches the members, and
 * addScrollView() wraps the group.
 */
#include "Screens/Galleries/GalleryPage.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

using Torvane::Vector2;
using Torvane::Widget;

// Either pointer may be null here, the group also when its id belongs to another widget type.
// fit() and join() use both unchecked, so found() must have returned true first.
GalleryPage::GalleryPage(Torvane::WidgetManager& widgets, int groupId, int anchorId)
    : mWidgets(widgets), mGroup(dynamic_cast<Torvane::Widget_Group*>(widgets.getWidget(groupId))),
      mAnchor(widgets.getWidget(anchorId)), mGroupId(groupId), mAnchorId(anchorId), mBottom(0.0f)
{
}

bool GalleryPage::found(const char* screenName, const char* layoutFile) const
{
    if (mGroup && mAnchor)
        return true;
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                            "%s: %s lacks group %d or anchor %d; the page does not scroll\n", screenName, layoutFile,
                            mGroupId, mAnchorId);
    return false;
}

void GalleryPage::gather(Widget* widget, bool lengthens)
{
    if (!widget)
        return;
    mMembers.push_back(widget);
    // Positions are centres, so a widget at y 600 with height 200 reaches down to 700. Members
    // that do not lengthen still scroll with the page.
    if (lengthens)
        mBottom = std::max(mBottom, widget->getWorldPosition().y + 0.5f * widget->getSize().y);
}

void GalleryPage::gatherRange(int first, int last, int except)
{
    // Both ends are included, missing ids are skipped, and the excepted widget joins without
    // lengthening the page.
    for (int id = first; id <= last; ++id)
        gather(mWidgets.getWidget(id), id != except);
}

float GalleryPage::fit(int backgroundId, float backgroundStretch)
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float top = mAnchor->getWorldPosition().y;
    // On a screen 800 high, an anchor at y 100 and a lowest edge of 1060 give a bottom of 1100, a
    // group height of 1000 and a centre at y 600.
    const float bottom = mBottom + 0.05f * screen.y;
    const Vector2 centre(0.5f * screen.x, 0.5f * (bottom + top));

    // The group carries its members when it moves, so it takes its place and
    // the members theirs before they join.
    mGroup->setLocalPosition(centre);
    mGroup->setBaseSize(Vector2(mGroup->mBaseSize.x, bottom - top));
    if (auto* background = dynamic_cast<Torvane::Widget_Label*>(mWidgets.getWidget(backgroundId))) {
        background->setLocalPosition(centre);
        background->setBaseSize(Vector2(mGroup->mBaseSize.x, backgroundStretch * (bottom - top)));
        background->setTile(Vector2(1.25f, 0.0f), 1.0f);
    }
    return bottom;
}

void GalleryPage::join()
{
    for (Widget* member : mMembers)
        mGroup->addWidget(member);
    mGroup->addWidget(mAnchor);
}

Torvane::Widget_ScrollableGroup* GalleryPage::addScrollView(int id, const Vector2& size)
{
    auto* view = new Torvane::Widget_ScrollableGroup(id, Torvane::ScreenCoord::sScreenSize * 0.5f, size);
    view->setGroup(mGroup);
    // Only the vertical axis is enabled, so dragging sideways does not move the page.
    view->setDirectionMask(Vector2(0.0f, 1.0f));
    mWidgets.addWidget(view, 0);
    return view;
}

} // namespace Rururuvo
