#pragma once

#include "Math/Vector2.h"

#include <vector>

namespace Torvane {
class Widget;
class WidgetManager;
class Widget_Group;
class Widget_ScrollableGroup;
} // namespace Torvane

namespace Rururuvo {

// The scrolled page every gallery builds: its widgets gathered into one group
// that runs from a top anchor to below the lowest of them, over a tiled
// background, inside a vertical scroll view.
class GalleryPage {
public:
    GalleryPage(Torvane::WidgetManager& widgets, int groupId, int anchorId);

    // False (and logged) when the layout lacks the group or the anchor: the
    // page then does not scroll.
    bool found(const char* screenName, const char* layoutFile) const;

    // A widget of the page; those that lengthen it also move its bottom.
    void gather(Torvane::Widget* widget, bool lengthens);
    // Every widget with an id in [first, last], all lengthening but `except`.
    void gatherRange(int first, int last, int except);

    // Places the group between the anchor and a margin below the content and
    // stretches the background tiles over `backgroundStretch` page heights.
    // Returns the page's bottom.
    float fit(int backgroundId, float backgroundStretch);
    // The gathered widgets, then the anchor, join the group.
    void join();
    // A vertical scroll view of the given size over the group, on layer 0.
    Torvane::Widget_ScrollableGroup* addScrollView(int id, const Torvane::Vector2& size);

    Torvane::Widget_Group* group() const { return mGroup; }

private:
    Torvane::WidgetManager& mWidgets;
    Torvane::Widget_Group* mGroup;
    Torvane::Widget* mAnchor;
    int mGroupId;
    int mAnchorId;
    std::vector<Torvane::Widget*> mMembers;
    float mBottom;
};

} // namespace Rururuvo
