#pragma once

#include "Graphics/GUI/Widget.h"

#include <set>

namespace Torvane {

// An invisible container that moves and scales a set of widgets with itself.
// The members stay owned by their widget manager.
class Widget_Group : public Widget {
public:
    struct WidgetInfo {
        Widget* widget;
        // Member position minus group position when it was added.
        Vector2 offset;
        bool operator<(const WidgetInfo& other) const { return widget < other.widget; }
    };

    Widget_Group(int id, Vector2 position, Vector2 size);
    ~Widget_Group() override;

    // A widget already in the group keeps its first offset.
    void addWidget(Widget* widget);
    Widget* getWidget(int id);

    // Members keep their place relative to the group; nested groups carry
    // their own members along.
    void setLocalPosition(const Vector2& position) override;
    void applyPositionOffset(const Vector2& offset) override;
    void setLocalScale(const Vector2& scale) override;
    void applyScaleOffset(const Vector2& offset) override;
    void draw(SpriteBatch* batch) override;
    bool update(float elapsed, WidgetActionRet& ret) override;

    std::set<WidgetInfo> mChildren;

private:
    // Puts every member at the group's position plus its offset times the group's scale.
    void _placeChildren();
};

} // namespace Torvane
