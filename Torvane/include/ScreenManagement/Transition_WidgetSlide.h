#pragma once

#include "Math/AABB.h"
#include "ScreenManagement/Transition.h"

#include <map>

namespace Torvane {

class Widget;

// Draws no cover: slides the widgets of the top screens away while covering
// and the new top screens' widgets into place while uncovering, each widget
// starting as a sweeping box reaches it (staggered) or all in one block. The
// screens keep drawing their widgets; this only offsets them.
class Transition_Widget_Slide : public Transition {
public:
    Transition_Widget_Slide();

    void setup(float seconds) override;
    void setup(float seconds, const PropertyList& properties) override;
    unsigned int update(float elapsedSec) override;
    void draw() override;

    bool mIntroActive;
    bool mOutroPrepared;
    Vector2 mStart;
    Vector2 mMiddle;
    Vector2 mEnd;
    // Displacements in box sizes.
    Vector2 mInDirection;
    Vector2 mOutDirection;
    Vector2 mCurrent;
    AABB mSweepBox;
    int mHighestWidgetIndex;
    int mScreensInStack;
    bool mStagger;
    // -1 while waiting for the sweeping box, else seconds of movement left.
    std::map<Widget*, float> mWidgetCountdowns;

private:
    void _collectWidgets();
    void _setPositions(const AABB& widgetBox);
    void _moveSweepTo(const Vector2& current);
    void _setWidgetsMoving();
    void _moveWidgets(float elapsedSec);
    // Seconds one widget takes to move.
    float _moveTime() const;
    Vector2 _path(float s) const;
    // Puts every widget of the new screens in its place at once.
    void _finishWidgets();
};

} // namespace Torvane
