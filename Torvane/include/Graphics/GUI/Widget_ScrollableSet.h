#pragma once

#include "Graphics/GUI/Widget_Scrollable.h"

#include <vector>

namespace Torvane {

class Widget_Group;
class Widget_Slider;

// Lays Widget_Group pages side by side and pages through them horizontally,
// snapping to the nearest page; a quick fling turns one page. A linked
// slider shows the page and sets it. Like the scrollable group it lets a
// landing finger go to the widgets inside and takes it once it moves. Draws
// nothing and reports nothing.
class Widget_ScrollableSet : public Widget_Scrollable {
public:
    Widget_ScrollableSet(int id, Vector2 position, Vector2 size);
    ~Widget_ScrollableSet() override;

    // Not owned; placed to the right of the pages added before it.
    void addGroup(Widget_Group* page);
    // Jumps to the page, clamped to the pages there are.
    void setIndex(int index);
    int getCurrentIndex() const;
    // Jumps to `from`, waits a quarter of the time, then eases to `to`.
    void dollyFromTo(int from, int to, float seconds);
    void setDistanceBetween(float distance);
    void linkSlider(Widget_Slider* slider);
    // Called by the linked slider when a finger moved it.
    void sliderMoved(Widget_Slider* slider);

    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;

    void _updateFinger(bool start) override;
    // Shows the offset on the linked slider unless a finger holds it.
    void _updateSlider();
    void _fingerReleased() override;
    // page count - 1, the number of page steps; 0 for fewer than two pages.
    int _lastIndex() const;

    int mCurrentIndex;
    int mIndexAtTouch;
    int mPageCount;
    // Horizontal movement of every page from its home.
    float mOffset;
    float mLastDelta;
    float mDistanceBetween;
    float mTimeSinceRelease;
    float mVelocity;
    float mFriction;
    // -1 while no dolly runs.
    int mDollyTarget;
    float mDollyTime;
    float mDollyDuration;
    std::vector<Widget_Group*> mPages;
    std::vector<int> mPageHomeX;
    Widget_Slider* mLinkedSlider;
    // The pages moved or the page changed in the last update.
    bool mMoving;
};

} // namespace Torvane
