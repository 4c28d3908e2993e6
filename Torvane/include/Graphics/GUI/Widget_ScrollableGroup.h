#pragma once

#include "Graphics/GUI/Widget_Scrollable.h"

namespace Torvane {

class Widget_Group;

// An invisible window that drags a larger Widget_Group inside its own box,
// with momentum, a rubber band at the edges and animated moves ("dollies")
// to a child or to a relative position. A finger that lands on it still goes
// to the widgets inside; the window takes it over once it starts to move.
// Draws nothing and reports nothing.
class Widget_ScrollableGroup : public Widget_Scrollable {
public:
    Widget_ScrollableGroup(int id, Vector2 position, Vector2 size);
    ~Widget_ScrollableGroup() override;

    // Not owned; also fits the scroll limits to the group's size.
    void setGroup(Widget_Group* group);
    // 0 on an axis stops movement along it.
    void setDirectionMask(Vector2 mask);
    // Jumps so that the child of that id is in the middle (as far as the
    // limits allow).
    void snapTo(int widgetId);
    // Each component -1..1: (-1, -1) shows the group's top-left end, (1, 1)
    // its bottom-right end.
    void snapTo(Vector2 relative);
    void dollyTo(int widgetId, float seconds);
    void dollyTo(Vector2 relative, float seconds);

    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;

    Vector2 _widgetPositionToOffset(int widgetId);
    Vector2 _relativePositionToOffset(const Vector2& relative);
    void _dollyFromTo(const Vector2& from, const Vector2& to, float seconds);
    void _updateFinger(bool start) override;
    Vector2 _clampOffset(const Vector2& offset) const;
    void _fingerReleased() override;

    Widget_Group* mGroup;
    Vector2 mGroupSize;
    Vector2 mMaxOffset;
    Vector2 mMinOffset;
    // How far the group is moved from its anchor.
    Vector2 mOffset;
    Vector2 mLastDelta;
    // The group is placed at anchor + offset.
    Vector2 mAnchor;
    float mTimeCoasting;
    // Points per second.
    Vector2 mVelocity;
    float mFriction;
    Vector2 mDirectionMask;
    // -1 while no dolly runs.
    float mDollyTime;
    float mDollyDuration;
    Vector2 mDollyFrom;
    Vector2 mDollyTo;
    // Points past an edge beyond which the group stops following the finger.
    int mOverscrollLimit;
};

} // namespace Torvane
