#pragma once

#include "Graphics/GUI/Widget.h"

namespace Torvane {

// Reports every frame on which side of its centre the first finger is
// (valFloat1: +1, -1, or 0 without a finger, along the widget's horizontal
// axis) and how far two fingers pinched since the last move (valFloat2).
// Never grabbed in customise mode.
class Widget_ClassicControls : public Widget {
public:
    Widget_ClassicControls(int id, Vector2 position, Vector2 size);
    ~Widget_ClassicControls() override;

    void reset() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    FingerInfo* mFirstFinger;
    FingerInfo* mSecondFinger;

private:
    bool _takeFinger(FingerInfo* finger);
    void _dropFinger(FingerInfo* finger);
    float _side();
};

} // namespace Torvane
